"""The mammals: the hedgehog from above; the four-legged ones from the side, drawn from one body
plan; the seals, each its own shape."""
import math

from animal_drawing import eye, INK, oval, paint, poly, rgb, stroke


def hedgehog(ctx):
    for side in (-1, 1):
        for x in (34, 62):
            oval(ctx, x, 37 + side * 21, 4, 3)
            paint(ctx, rgb("#5b4636"))
    ctx.move_to(64, 22)
    ctx.curve_to(82, 26, 92, 34, 96, 37)
    ctx.curve_to(92, 40, 82, 48, 64, 52)
    ctx.close_path()
    paint(ctx, rgb("#c9a27a"))
    oval(ctx, 96, 37, 2.2, 2.2)
    paint(ctx, INK, None)
    eye(ctx, 78, 31, 1.5)
    eye(ctx, 78, 43, 1.5)
    oval(ctx, 42, 37, 28, 20)
    paint(ctx, rgb("#6e5440"))
    for k in range(60):
        a = k * 2.399
        r = math.sqrt((k + 0.5) / 60.0)
        x, y = 42 + 24 * r * math.cos(a), 37 + 17 * r * math.sin(a)
        stroke(ctx, [(x, y), (x - 5, y + 2 * math.sin(a))], rgb("#e8dccb"), 1.1)


def quadruped(ctx, body, belly=None, legs=None, head=None, length=30, height=13, leg_len=12,
              tail="short", ears="round", snout=6, tail_colour=None, ear_len=6, markings=None,
              neck=0.0, head_r=8.0, leg_w=4.0, back_hump=0.0):
    """A four-legged animal standing, facing right."""
    legs = legs or body
    head = head or body
    cx, cy = 48, 58 - leg_len - height
    x0, x1 = cx - length, cx + length
    for x in (x0 + 8, x0 + 14, x1 - 12, x1 - 6):
        ctx.rectangle(x - leg_w / 2, cy + height * 0.4, leg_w, leg_len + height * 0.6)
        paint(ctx, legs, INK, 1.0)
    tc = tail_colour or body
    if tail == "short":
        oval(ctx, x0 + 1, cy - 3, 4, 3)
        paint(ctx, tc)
    elif tail == "long":
        ctx.move_to(x0 + 2, cy - 2)
        ctx.curve_to(x0 - 12, cy - 2, x0 - 14, cy + 14, x0 - 22, cy + 16)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(2.8)
        ctx.stroke()
        ctx.move_to(x0 + 2, cy - 2)
        ctx.curve_to(x0 - 12, cy - 2, x0 - 14, cy + 14, x0 - 22, cy + 16)
        ctx.set_source_rgba(*tc)
        ctx.set_line_width(1.6)
        ctx.stroke()
    elif tail == "bushy":
        oval(ctx, x0 - 8, cy - 6, 13, 7, -0.5)
        paint(ctx, tc)
    elif tail == "brush":
        oval(ctx, x0 - 10, cy + 4, 15, 6, 0.4)
        paint(ctx, tc)
        oval(ctx, x0 - 21, cy + 9, 5, 4, 0.4)
        paint(ctx, rgb("#ffffff"), None)
    elif tail == "curl":
        ctx.move_to(x0 + 2, cy)
        ctx.curve_to(x0 - 18, cy - 6, x0 - 14, cy - 30, x0 + 2, cy - 24)
        ctx.curve_to(x0 + 4, cy - 20, x0 - 10, cy - 18, x0 - 6, cy - 8)
        ctx.close_path()
        paint(ctx, tc)
    elif tail == "flat":
        oval(ctx, x0 - 12, cy + height * 0.5, 13, 4.5, 0.2)
        paint(ctx, tc)
        for k in range(3):
            stroke(ctx, [(x0 - 20 + k * 6, cy + height * 0.5 - 2), (x0 - 18 + k * 6, cy + height * 0.5 + 2)],
                   rgb("#3b2a1d"), 0.9)
    elif tail == "thin":
        stroke(ctx, [(x0 + 2, cy - 2), (x0 - 8, cy + 8)], INK, 2.0)
    ctx.move_to(x0, cy)
    ctx.curve_to(x0, cy - height - back_hump, x1, cy - height, x1, cy)
    ctx.curve_to(x1, cy + height, x0, cy + height, x0, cy)
    ctx.close_path()
    paint(ctx, body)
    if belly:
        oval(ctx, cx + 2, cy + height * 0.55, length * 0.7, height * 0.38)
        paint(ctx, belly, None)
    hx, hy = x1 + head_r * 0.6, cy - height * 0.6 - neck
    if neck > 0:
        poly(ctx, [(x1 - 8, cy - 4), (hx - 3, hy - 3), (hx + 4, hy + 2), (x1 + 2, cy + 6)])
        paint(ctx, body)
    if ears == "round":
        for dx in (-3, 2):
            oval(ctx, hx + dx, hy - head_r * 0.9, ear_len * 0.55, ear_len * 0.55)
            paint(ctx, head)
    elif ears == "long":
        for dx, a in ((-4, -0.35), (1, -0.1)):
            oval(ctx, hx + dx, hy - head_r - ear_len * 0.55, 2.8, ear_len, a)
            paint(ctx, head)
    elif ears == "pointed":
        for dx in (-4, 2):
            poly(ctx, [(hx + dx - 3, hy - head_r * 0.6), (hx + dx, hy - head_r - ear_len), (hx + dx + 3, hy - head_r * 0.6)])
            paint(ctx, head)
    ctx.move_to(hx, hy - head_r * 0.8)
    ctx.curve_to(hx + head_r + snout, hy - 2, hx + head_r + snout, hy + head_r * 0.6, hx, hy + head_r * 0.85)
    ctx.curve_to(hx - head_r * 1.2, hy + head_r * 0.6, hx - head_r * 1.2, hy - head_r * 0.8, hx, hy - head_r * 0.8)
    ctx.close_path()
    paint(ctx, head)
    oval(ctx, hx + head_r + snout - 1.5, hy + 0.5, 1.8, 1.8)
    paint(ctx, INK, None)
    eye(ctx, hx + 2, hy - 2, 1.6)
    if markings:
        markings(ctx, hx, hy, cx, cy)


def field_mouse(ctx):
    quadruped(ctx, rgb("#9a6b43"), belly=rgb("#efe2cf"), length=20, height=10, leg_len=5, tail="long",
              ears="round", ear_len=11, snout=6, head_r=7, leg_w=3)


def dormouse(ctx):
    quadruped(ctx, rgb("#d9a043"), belly=rgb("#f6e7c4"), length=18, height=11, leg_len=5, tail="bushy",
              ears="round", ear_len=8, snout=3, head_r=8, leg_w=3)


def water_vole(ctx):
    quadruped(ctx, rgb("#6b4e36"), length=22, height=12, leg_len=5, tail="long", ears="round", ear_len=5,
              snout=3, head_r=8, leg_w=3.5)
    for x in (14, 40, 70):
        stroke(ctx, [(x - 6, 70), (x + 6, 70)], rgb("#3b8bb5"), 1.6)


def brown_hare(ctx):
    quadruped(ctx, rgb("#b27a45"), belly=rgb("#e9d4b4"), length=24, height=12, leg_len=12, tail="short",
              tail_colour=rgb("#333333"), ears="long", ear_len=13, snout=4, head_r=7.5, back_hump=6)


def rabbit(ctx):
    quadruped(ctx, rgb("#9c8a78"), belly=rgb("#ede4d8"), length=21, height=12, leg_len=7, tail="short",
              tail_colour=rgb("#ffffff"), ears="long", ear_len=10, snout=3, head_r=8, back_hump=8)


def red_squirrel(ctx):
    quadruped(ctx, rgb("#c1531f"), belly=rgb("#f2dcc0"), length=16, height=11, leg_len=7, tail="curl",
              ears="pointed", ear_len=7, snout=3, head_r=7.5, leg_w=3)


def fox(ctx):
    quadruped(ctx, rgb("#d9661c"), belly=rgb("#f7efe3"), legs=rgb("#2c2420"), length=26, height=10,
              leg_len=13, tail="brush", ears="pointed", ear_len=8, snout=9, head_r=7, leg_w=3.2)


def pine_marten(ctx):
    def bib(ctx, hx, hy, cx, cy):
        oval(ctx, hx - 4, hy + 7, 5, 4)
        paint(ctx, rgb("#f1c86b"), None)
    quadruped(ctx, rgb("#5b3a22"), legs=rgb("#3a2414"), length=28, height=8, leg_len=7, tail="bushy",
              ears="round", ear_len=7, snout=5, head_r=6.5, leg_w=3, markings=bib)


def badger(ctx):
    def face(ctx, hx, hy, cx, cy):
        for dy in (-3, 2.5):
            stroke(ctx, [(hx - 6, hy + dy), (hx + 11, hy + dy * 0.4 + 0.5)], INK, 2.6)
    quadruped(ctx, rgb("#8d8d8d"), legs=rgb("#222222"), head=rgb("#f4f4f4"), length=26, height=12,
              leg_len=7, tail="short", ears="round", ear_len=5, snout=9, head_r=7, leg_w=4.5, markings=face)


def roe_deer(ctx):
    def antlers(ctx, hx, hy, cx, cy):
        for dx in (-3, 1):
            stroke(ctx, [(hx + dx, hy - 7), (hx + dx - 1, hy - 18)], rgb("#6b4a2b"), 2.0)
            stroke(ctx, [(hx + dx - 1, hy - 13), (hx + dx + 4, hy - 16)], rgb("#6b4a2b"), 1.6)
        oval(ctx, cx - 19, cy - 1, 4.5, 5.5)  # the pale rump
        paint(ctx, rgb("#fbf6ef"), None)
    quadruped(ctx, rgb("#a8663a"), length=22, height=10, leg_len=20, tail="short", ears="pointed",
              ear_len=6, snout=6, head_r=6.5, neck=10, leg_w=2.8, markings=antlers)


def wild_boar(ctx):
    def tusk(ctx, hx, hy, cx, cy):
        stroke(ctx, [(hx + 10, hy + 4), (hx + 12, hy)], rgb("#f8f4e8"), 2.0)
        for k in range(8):
            stroke(ctx, [(cx - 20 + k * 6, cy - 11), (cx - 19 + k * 6, cy - 16)], rgb("#2b211b"), 1.4)
    quadruped(ctx, rgb("#4a3b30"), length=28, height=14, leg_len=8, tail="thin", ears="pointed", ear_len=6,
              snout=12, head_r=9, leg_w=4.5, back_hump=6, markings=tusk)


def beaver(ctx):
    quadruped(ctx, rgb("#7b4f2c"), length=22, height=14, leg_len=4, tail="flat", tail_colour=rgb("#4a3324"),
              ears="round", ear_len=4, snout=3, head_r=8, leg_w=5)
    ctx.rectangle(69, 34, 3, 4)
    paint(ctx, rgb("#f0a030"), None)


def otter(ctx):
    quadruped(ctx, rgb("#6d4b33"), belly=rgb("#c9a887"), length=28, height=8, leg_len=5, tail="thin",
              ears="round", ear_len=3.5, snout=4, head_r=7, leg_w=3.5)
    stroke(ctx, [(14, 44), (2, 54)], rgb("#6d4b33"), 4.5)


def common_seal(ctx):
    """A harbour seal hauled out on a rock in its banana pose, head and hind flippers raised;
    round-headed, short-muzzled, finely spotted."""
    oval(ctx, 52, 62, 40, 10)
    paint(ctx, rgb("#8a8378"))
    for x, y in ((30, 60), (58, 58), (72, 64)):
        stroke(ctx, [(x, y), (x + 8, y + 2)], rgb("#6e685e"), 1.2)
    body, dark = rgb("#9aa0a4"), rgb("#4d5459")
    poly(ctx, [(16, 40), (4, 26), (12, 30), (8, 20), (20, 36)])  # hind flippers, raised
    paint(ctx, dark)
    ctx.move_to(18, 38)
    ctx.curve_to(28, 56, 54, 58, 70, 44)
    ctx.curve_to(76, 38, 78, 30, 76, 24)
    ctx.curve_to(72, 20, 66, 24, 64, 32)
    ctx.curve_to(56, 42, 36, 44, 22, 34)
    ctx.close_path()
    paint(ctx, body)
    for x, y in ((28, 44), (34, 48), (42, 47), (48, 50), (40, 42), (56, 46), (62, 40), (52, 44), (66, 36)):
        oval(ctx, x, y, 1.2, 1.0)
        paint(ctx, dark, None)
    poly(ctx, [(56, 50), (52, 58), (62, 54)])
    paint(ctx, dark)
    # the round head with its short muzzle
    oval(ctx, 74, 22, 9, 8)
    paint(ctx, body)
    oval(ctx, 82, 25, 5, 4)
    paint(ctx, rgb("#b4b9bc"))
    eye(ctx, 76, 19.5, 2.2, white=False)
    oval(ctx, 76.6, 18.8, 0.7, 0.7)
    paint(ctx, (1, 1, 1, 1), None)
    stroke(ctx, [(85, 23.5), (86.5, 25), (85.5, 26)], INK, 0.9)  # the V nostril
    for dy in (-1, 1, 3):
        stroke(ctx, [(84, 27), (94, 26 + dy * 1.5)], rgb("#f0f0f0"), 0.7)


def grey_seal(ctx):
    """A grey seal lying flat on the sand, heavy and dark-blotched, its long head raised to show
    the straight "Roman" profile from crown to nose."""
    oval(ctx, 50, 63, 46, 8)
    paint(ctx, rgb("#dcc48e"), None)
    body, dark = rgb("#5f666b"), rgb("#2f3438")
    poly(ctx, [(12, 56), (2, 50), (6, 57), (2, 64)])
    paint(ctx, dark)
    ctx.move_to(10, 58)
    ctx.curve_to(16, 44, 40, 40, 62, 40)
    ctx.curve_to(68, 38, 70, 32, 72, 26)
    ctx.line_to(90, 34)
    ctx.curve_to(90, 38, 86, 40, 80, 41)
    ctx.curve_to(76, 48, 70, 58, 56, 62)
    ctx.curve_to(40, 64, 20, 63, 10, 58)
    ctx.close_path()
    paint(ctx, body)
    for x, y, rx, ry in ((24, 52, 4, 2.4), (36, 47, 5, 2.6), (46, 54, 3.5, 2.2), (54, 47, 4, 2.4), (62, 53, 3, 2)):
        oval(ctx, x, y, rx, ry, 0.3)
        paint(ctx, dark, None)
    # the long flat head: one straight line from the crown down to the nose
    stroke(ctx, [(71, 27), (90, 34.5)], INK, 1.4)
    oval(ctx, 89, 36, 1.4, 1.0)
    paint(ctx, INK, None)
    eye(ctx, 77, 31, 1.9)
    for dy in (0, 2):
        stroke(ctx, [(87, 38), (95, 40 + dy)], rgb("#dadada"), 0.7)
    poly(ctx, [(50, 58), (44, 66), (58, 62)])
    paint(ctx, dark)
