"""The island's animals, each drawn as itself, facing right.

Every drawing works in a 100 x 75 box scaled to the picture. The animals that walk a path
in their habitat scene (the scene turns them along it) are drawn from above, so that they
never show upside down; the others stand still and are drawn from the side. A dark outline
keeps each one readable at the photo's size.
"""
import math

import cairo

import shapes

INK = (0.13, 0.12, 0.12, 1.0)


def rgb(hexcode, a=1.0):
    v = hexcode.lstrip("#")
    return (int(v[0:2], 16) / 255.0, int(v[2:4], 16) / 255.0, int(v[4:6], 16) / 255.0, a)


def oval(ctx, cx, cy, rx, ry, angle=0.0):
    shapes.oval(ctx, cx, cy, rx, ry, angle)


def paint(ctx, fill, line=INK, width=1.4):
    shapes.paint(ctx, fill, line, width)


def poly(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def stroke(ctx, points, colour=INK, width=1.6):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.set_source_rgba(*colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def shade_rgb(c, f):
    """Lighter (f > 0) or darker (f < 0) of one colour."""
    r, g, b, a = c
    if f >= 0:
        return (r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a)
    return (r * (1 + f), g * (1 + f), b * (1 + f), a)


def eye(ctx, x, y, r=1.8, white=False):
    if white:
        oval(ctx, x, y, r * 1.7, r * 1.7)
        paint(ctx, (1, 1, 1, 1), None)
    oval(ctx, x, y, r, r)
    paint(ctx, INK, None)


# ------------------------------------------------------------------ seen from above

def butterfly(ctx, fore, hind, marks, tails=False):
    """Wings spread, the body along the middle, head to the right."""
    for side in (-1, 1):
        def y(d):
            return 37 + side * d
        if tails:
            stroke(ctx, [(28, y(26)), (16, y(35))], INK, 3.0)
        ctx.move_to(52, y(1))
        ctx.curve_to(50, y(20), 58, y(34), 74, y(33))
        ctx.curve_to(84, y(32), 88, y(22), 80, y(16))
        ctx.curve_to(72, y(8), 60, y(3), 52, y(1))
        ctx.close_path()
        paint(ctx, fore)
        ctx.move_to(48, y(1))
        ctx.curve_to(44, y(12), 40, y(30), 28, y(28))
        ctx.curve_to(18, y(26), 16, y(14), 24, y(8))
        ctx.curve_to(32, y(3), 42, y(2), 48, y(1))
        ctx.close_path()
        paint(ctx, hind)
    marks(ctx)
    oval(ctx, 50, 37, 16, 3.2)
    paint(ctx, INK, None)
    oval(ctx, 68, 37, 3.5, 3.5)
    paint(ctx, INK, None)
    for side in (-1, 1):
        stroke(ctx, [(70, 37), (86, 37 + side * 7)], INK, 1.0)
        oval(ctx, 86, 37 + side * 7, 1.4, 1.4)
        paint(ctx, INK, None)


def red_admiral(ctx):
    def marks(ctx):
        for side in (-1, 1):
            stroke(ctx, [(58, 37 + side * 22), (78, 37 + side * 24)], rgb("#e53b1f"), 4.5)
            for x, d in ((78, 29), (83, 25)):
                oval(ctx, x, 37 + side * d, 2.0, 2.0)
                paint(ctx, (1, 1, 1, 1), None)
            ctx.move_to(40, 37 + side * 25)
            ctx.curve_to(32, 37 + side * 29, 22, 37 + side * 24, 20, 37 + side * 16)
            ctx.set_source_rgba(*rgb("#e53b1f"))
            ctx.set_line_width(3.5)
            ctx.stroke()
    butterfly(ctx, rgb("#2b2522"), rgb("#2b2522"), marks)


def peacock(ctx):
    def marks(ctx):
        for side in (-1, 1):
            for (x, y, r) in ((76, 37 + side * 25, 6.0), (28, 37 + side * 20, 5.5)):
                oval(ctx, x, y, r, r)
                paint(ctx, rgb("#f4d03f"), None)
                oval(ctx, x, y, r * 0.62, r * 0.62)
                paint(ctx, rgb("#2e5aa8"), None)
                oval(ctx, x, y, r * 0.28, r * 0.28)
                paint(ctx, INK, None)
    butterfly(ctx, rgb("#b03a2e"), rgb("#8e2f25"), marks)


def swallowtail(ctx):
    def marks(ctx):
        for side in (-1, 1):
            for k in range(3):
                stroke(ctx, [(56 + k * 7, 37 + side * 5), (62 + k * 7, 37 + side * 30)], INK, 1.8)
            ctx.move_to(40, 37 + side * 24)
            ctx.curve_to(32, 37 + side * 28, 22, 37 + side * 24, 20, 37 + side * 16)
            ctx.set_source_rgba(*rgb("#2e5aa8"))
            ctx.set_line_width(2.6)
            ctx.stroke()
            oval(ctx, 40, 37 + side * 6, 2.2, 2.2)
            paint(ctx, rgb("#e74c3c"), None)
    butterfly(ctx, rgb("#f7dc6f"), rgb("#f4d03f"), marks, tails=True)


def ladybird(ctx):
    for side in (-1, 1):
        for x in (38, 50, 62):
            stroke(ctx, [(x, 37), (x - 4, 37 + side * 24)], INK, 1.6)
    oval(ctx, 76, 37, 8, 9)
    paint(ctx, INK, None)
    oval(ctx, 78, 31, 2.4, 2.4)
    paint(ctx, (1, 1, 1, 1), None)
    oval(ctx, 78, 43, 2.4, 2.4)
    paint(ctx, (1, 1, 1, 1), None)
    oval(ctx, 48, 37, 24, 20)
    paint(ctx, rgb("#d8251c"))
    stroke(ctx, [(24, 37), (72, 37)], INK, 1.4)
    for x, y in ((38, 27), (38, 47), (56, 24), (56, 50), (64, 37), (30, 37), (48, 37)):
        oval(ctx, x, y, 3.6, 3.6)
        paint(ctx, INK, None)


def beetle_top(ctx, shell, head, mandibles=False, spots=None):
    for side in (-1, 1):
        for x in (36, 48, 60):
            stroke(ctx, [(x, 37), (x - 6, 37 + side * 22), (x - 10, 37 + side * 26)], INK, 1.6)
    oval(ctx, 66, 37, 7, 8)
    paint(ctx, head)
    oval(ctx, 76, 37, 6, 6)
    paint(ctx, head)
    if mandibles:
        for side in (-1, 1):
            ctx.move_to(80, 37 + side * 3)
            ctx.curve_to(88, 37 + side * 12, 96, 37 + side * 11, 97, 37 + side * 3)
            ctx.set_source_rgba(*rgb("#7b3f1d"))
            ctx.set_line_width(3.2)
            ctx.stroke()
    else:
        for side in (-1, 1):
            stroke(ctx, [(80, 37 + side * 3), (92, 37 + side * 12)], INK, 1.0)
    oval(ctx, 42, 37, 22, 14)
    paint(ctx, shell)
    stroke(ctx, [(20, 37), (62, 37)], INK, 1.2)
    for x, y in spots or []:
        oval(ctx, x, y, 2.4, 2.4)
        paint(ctx, rgb("#f7f0c8"), None)


def stag_beetle(ctx):
    beetle_top(ctx, rgb("#5a2d12"), rgb("#2c1a10"), mandibles=True)


def tiger_beetle(ctx):
    beetle_top(ctx, rgb("#2f9e44"), rgb("#267a37"), spots=[(32, 28), (32, 46), (46, 26), (46, 48), (54, 31), (54, 43)])


def wood_ant(ctx):
    for side in (-1, 1):
        for x, d in ((50, -8), (54, 0), (58, 8)):
            stroke(ctx, [(x, 37), (x + d, 37 + side * 14), (x + d * 1.6, 37 + side * 24)], INK, 1.5)
        ctx.move_to(78, 37 + side * 3)
        ctx.curve_to(86, 37 + side * 14, 92, 37 + side * 12, 94, 37 + side * 16)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(1.3)
        ctx.stroke()
    oval(ctx, 30, 37, 16, 11)
    paint(ctx, rgb("#2a1d17"))
    oval(ctx, 54, 37, 9, 5.5)
    paint(ctx, rgb("#b5532a"))
    oval(ctx, 72, 37, 7.5, 7)
    paint(ctx, rgb("#2a1d17"))


def wasp_top(ctx):
    for side in (-1, 1):
        oval(ctx, 52, 37 + side * 12, 14, 6, side * 0.25)
        paint(ctx, rgb("#dfe9f2", 0.75), rgb("#6d7b86"), 1.0)
        for x in (54, 60, 66):
            stroke(ctx, [(x, 37), (x - 8, 37 + side * 18)], INK, 1.2)
    oval(ctx, 26, 37, 18, 5.5)
    paint(ctx, rgb("#211a17"))
    oval(ctx, 30, 37, 6, 5)
    paint(ctx, rgb("#e67e22"), None)
    stroke(ctx, [(44, 37), (56, 37)], INK, 2.4)
    oval(ctx, 62, 37, 7, 6)
    paint(ctx, rgb("#211a17"))
    oval(ctx, 74, 37, 5.5, 6)
    paint(ctx, rgb("#211a17"))
    for side in (-1, 1):
        stroke(ctx, [(78, 37 + side * 3), (92, 37 + side * 10)], INK, 1.2)


def dragonfly(ctx):
    for side in (-1, 1):
        oval(ctx, 64, 37 + side * 16, 6, 17, side * -0.15)
        paint(ctx, rgb("#d6ecf5", 0.8), rgb("#5d7f90"), 1.0)
        oval(ctx, 54, 37 + side * 16, 6, 17, side * 0.15)
        paint(ctx, rgb("#d6ecf5", 0.8), rgb("#5d7f90"), 1.0)
    ctx.rectangle(10, 34.5, 48, 5)
    paint(ctx, rgb("#2e86c1"))
    for x in range(14, 56, 7):
        stroke(ctx, [(x, 35), (x, 39)], INK, 1.0)
    oval(ctx, 62, 37, 6, 5)
    paint(ctx, rgb("#27ae60"))
    oval(ctx, 72, 37, 5, 6.5)
    paint(ctx, rgb("#1e8449"))


def damselfly(ctx):
    # wings held together over the slender body
    oval(ctx, 46, 37, 18, 4.5)
    paint(ctx, rgb("#e5f3fb", 0.85), rgb("#6f8d9c"), 1.0)
    ctx.rectangle(8, 35.5, 52, 3)
    paint(ctx, rgb("#3aa0e6"))
    for x in range(12, 58, 6):
        stroke(ctx, [(x, 35.5), (x, 38.5)], INK, 1.2)
    oval(ctx, 64, 37, 5, 4)
    paint(ctx, rgb("#3aa0e6"))
    oval(ctx, 71, 37, 3, 6)
    paint(ctx, rgb("#2f86c1"))
    for side in (-1, 1):
        stroke(ctx, [(64, 37), (70, 37 + side * 9)], INK, 1.0)


def pond_skater(ctx):
    for side in (-1, 1):
        stroke(ctx, [(58, 37), (66, 37 + side * 8), (76, 37 + side * 10)], INK, 1.4)
        stroke(ctx, [(50, 37), (40, 37 + side * 20), (30, 37 + side * 32)], INK, 1.3)
        stroke(ctx, [(46, 37), (30, 37 + side * 14), (6, 37 + side * 22)], INK, 1.3)
    # ripples where its feet press the water
    for x, y in ((30, 5), (30, 69), (6, 15), (6, 59)):
        oval(ctx, x, y, 4, 2.2)
        ctx.set_source_rgba(*rgb("#2a6f8f", 0.8))
        ctx.set_line_width(1.0)
        ctx.stroke()
    oval(ctx, 50, 37, 16, 3.6)
    paint(ctx, rgb("#4a3b2e"))
    oval(ctx, 68, 37, 3.4, 3)
    paint(ctx, rgb("#4a3b2e"))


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


def lizard_top(ctx, body, back, spots, stripe=None):
    ctx.move_to(4, 40)
    ctx.curve_to(14, 30, 24, 32, 34, 37)
    ctx.line_to(32, 41)
    ctx.curve_to(24, 38, 14, 38, 4, 40)
    ctx.close_path()
    paint(ctx, body)
    for side in (-1, 1):
        for x in (40, 62):
            stroke(ctx, [(x, 37), (x + 4, 37 + side * 13), (x + 10, 37 + side * 15)], body, 3.2)
            stroke(ctx, [(x, 37), (x + 4, 37 + side * 13), (x + 10, 37 + side * 15)], INK, 0.8)
    oval(ctx, 52, 37, 22, 8)
    paint(ctx, body)
    if stripe:
        oval(ctx, 52, 37, 18, 3.2)
        paint(ctx, stripe, None)
    oval(ctx, 80, 37, 9, 6.5)
    paint(ctx, body)
    for x, y, r in spots:
        oval(ctx, x, y, r, r * 0.8)
        paint(ctx, back, None)
    eye(ctx, 84, 33, 1.3)
    eye(ctx, 84, 41, 1.3)


def sand_lizard(ctx):
    lizard_top(ctx, rgb("#6fa64a"), rgb("#5a3d25"), [(40, 34, 2.5), (48, 40, 2.5), (56, 34, 2.5), (64, 40, 2.5)],
               stripe=rgb("#b68a52"))


def fire_salamander(ctx):
    lizard_top(ctx, rgb("#221e1c"), rgb("#f4c20d"),
               [(36, 33, 3.2), (46, 41, 3.6), (58, 33, 3.4), (66, 41, 3), (80, 33, 2.6), (20, 36, 2.4)])


def fish_top(ctx, body, back, spots):
    ctx.move_to(20, 37)
    ctx.line_to(4, 27)
    ctx.line_to(8, 37)
    ctx.line_to(4, 47)
    ctx.close_path()
    paint(ctx, back)
    for side in (-1, 1):
        poly(ctx, [(62, 37 + side * 6), (52, 37 + side * 18), (66, 37 + side * 9)])
        paint(ctx, back)
    ctx.move_to(16, 37)
    ctx.curve_to(34, 27, 70, 26, 92, 37)
    ctx.curve_to(70, 48, 34, 47, 16, 37)
    ctx.close_path()
    paint(ctx, body)
    for x, y in spots:
        oval(ctx, x, y, 2.4, 1.8)
        paint(ctx, rgb("#f2e6a0"), None)
    eye(ctx, 82, 33, 1.5)
    eye(ctx, 82, 41, 1.5)


def pike(ctx):
    fish_top(ctx, rgb("#6f8f3a"), rgb("#4f6a2a"), [(30, 34), (40, 40), (50, 33), (60, 40), (70, 34), (36, 35)])


def crab_top(ctx, shell, dark):
    for side in (-1, 1):
        for k, x in enumerate((34, 42, 50, 58)):
            stroke(ctx, [(x, 37 + side * 10), (x - 6, 37 + side * 22), (x - 12 + k, 37 + side * 30)], dark, 2.4)
        stroke(ctx, [(62, 37 + side * 12), (74, 37 + side * 24), (82, 37 + side * 18)], dark, 3.0)
        oval(ctx, 86, 37 + side * 16, 7, 4.5, side * 0.5)
        paint(ctx, shell)
        stroke(ctx, [(88, 37 + side * 16), (94, 37 + side * 13)], INK, 1.2)
    oval(ctx, 48, 37, 22, 16)
    paint(ctx, shell)
    for side in (-1, 1):
        stroke(ctx, [(68, 37 + side * 4), (74, 37 + side * 6)], INK, 1.4)
        eye(ctx, 74, 37 + side * 6, 1.8)
    ctx.move_to(32, 28)
    ctx.curve_to(44, 33, 52, 33, 62, 28)
    ctx.set_source_rgba(*dark)
    ctx.set_line_width(1.2)
    ctx.stroke()


def shore_crab(ctx):
    crab_top(ctx, rgb("#4f7a3a"), rgb("#2f4f24"))


def turtle_top(ctx):
    for side in (-1, 1):
        oval(ctx, 64, 37 + side * 22, 14, 5, side * 0.6)
        paint(ctx, rgb("#9c8b5a"))
        oval(ctx, 26, 37 + side * 17, 7, 4, side * -0.6)
        paint(ctx, rgb("#9c8b5a"))
    oval(ctx, 82, 37, 9, 7)
    paint(ctx, rgb("#a8955f"))
    eye(ctx, 86, 33, 1.3)
    eye(ctx, 86, 41, 1.3)
    oval(ctx, 46, 37, 28, 20)
    paint(ctx, rgb("#8a5a2b"))
    oval(ctx, 46, 37, 9, 7)
    paint(ctx, rgb("#a86d35"), rgb("#5a3a1a"), 1.0)
    for a in range(6):
        t = a * math.pi / 3
        oval(ctx, 46 + 17 * math.cos(t), 37 + 12 * math.sin(t), 7, 5)
        paint(ctx, rgb("#a86d35"), rgb("#5a3a1a"), 1.0)


def sea_urchin(ctx):
    for k in range(40):
        a = k * math.pi * 2 / 40
        stroke(ctx, [(50 + 16 * math.cos(a), 37 + 16 * math.sin(a)),
                     (50 + 33 * math.cos(a), 37 + 33 * math.sin(a) * 0.95)], rgb("#7d3c98"), 1.6)
    oval(ctx, 50, 37, 18, 18)
    paint(ctx, rgb("#c0607e"))
    for k in range(5):
        a = k * math.pi * 2 / 5
        stroke(ctx, [(50, 37), (50 + 16 * math.cos(a), 37 + 16 * math.sin(a))], rgb("#f3c0cf"), 1.6)


def moon_jellyfish(ctx):
    for k in range(16):
        a = k * math.pi * 2 / 16
        stroke(ctx, [(50 + 30 * math.cos(a), 37 + 30 * math.sin(a)),
                     (50 + 35 * math.cos(a + 0.12), 37 + 35 * math.sin(a + 0.12))], rgb("#9fb8d6", 0.9), 1.2)
    oval(ctx, 50, 37, 31, 31)
    paint(ctx, rgb("#dfe8f7", 0.9), rgb("#6d86a8"), 1.4)
    for k in range(4):
        a = k * math.pi / 2 + math.pi / 4
        oval(ctx, 50 + 11 * math.cos(a), 37 + 11 * math.sin(a), 6, 6)
        paint(ctx, rgb("#b07cc6"), rgb("#7d4e93"), 1.0)


def starfish(ctx):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = 34 if k % 2 == 0 else 12
        pts.append((50 + r * math.cos(a), 39 + r * math.sin(a)))
    poly(ctx, pts)
    paint(ctx, rgb("#e67e22"))
    for k in range(5):
        a = -math.pi / 2 + k * 2 * math.pi / 5
        for d in (8, 15, 22):
            oval(ctx, 50 + d * math.cos(a), 39 + d * math.sin(a), 1.6, 1.6)
            paint(ctx, rgb("#fbe3c5"), None)


# ------------------------------------------------------------------ seen from the side

def bird(ctx, body, belly, head, bill, legs=rgb("#6b5a4a"), bill_len=10, bill_down=0.0,
         neck=0.0, leg_len=10, tail=10, crest=False, upright=0.0, cap=None, wing=None, eye_ring=None,
         on_water=False, stripe=None, size=1.0):
    """A bird standing (or swimming) facing right."""
    ctx.save()
    ctx.translate(50, 40)
    ctx.scale(size, size)
    ctx.translate(-50, -40)
    by = 42 - leg_len * 0.5
    if on_water:
        by = 48
    hx, hy = 68 + neck * 0.35, by - 14 - neck
    if not on_water:
        for dx in (-4, 3):
            stroke(ctx, [(46 + dx, by + 8), (46 + dx, by + 10 + leg_len), (50 + dx, by + 11 + leg_len)], legs, 1.8)
    # tail
    poly(ctx, [(30, by - 2 - upright * 6), (30 - tail, by - 6 - upright * 10 + tail * 0.2),
               (30 - tail, by + 2 - upright * 6 + tail * 0.4), (32, by + 5)])
    paint(ctx, wing or body)
    # neck
    if neck > 0:
        ctx.move_to(58, by - 6)
        ctx.curve_to(hx - 8, by - 12, hx - 6, hy + 6, hx - 4, hy)
        ctx.line_to(hx + 5, hy + 2)
        ctx.curve_to(hx + 4, hy + 10, hx, by - 8, 66, by + 2)
        ctx.close_path()
        paint(ctx, head if cap is None else body)
    oval(ctx, 48, by, 22, 12, -upright * 0.7)
    paint(ctx, body)
    oval(ctx, 52, by + 5, 14, 6.5, -upright * 0.7)
    paint(ctx, belly, None)
    if wing:
        oval(ctx, 44, by - 2, 14, 7, -0.15 - upright * 0.6)
        paint(ctx, wing)
    # bill
    bx = hx + 7
    poly(ctx, [(bx - 1, hy - 2.2), (bx + bill_len, hy + bill_down), (bx - 1, hy + 2.6)])
    paint(ctx, bill, INK, 1.0)
    oval(ctx, hx, hy, 9, 8)
    paint(ctx, head)
    if cap:
        ctx.save()
        oval(ctx, hx, hy, 9, 8)
        ctx.clip()
        ctx.rectangle(hx - 10, hy - 10, 20, 7)
        ctx.set_source_rgba(*cap)
        ctx.fill()
        ctx.restore()
        oval(ctx, hx, hy, 9, 8)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(1.4)
        ctx.stroke()
    if crest:
        poly(ctx, [(hx - 5, hy - 6), (hx - 9, hy - 15), (hx + 1, hy - 7)])
        paint(ctx, head)
    if eye_ring:
        oval(ctx, hx + 3, hy - 1, 3.2, 3.2)
        paint(ctx, eye_ring, None)
    if stripe:
        stripe(ctx, by, hx, hy)
    eye(ctx, hx + 3, hy - 1, 1.6)
    if on_water:
        ctx.rectangle(12, by + 8, 80, 10)
        ctx.set_source_rgba(*rgb("#3b8bb5", 0.85))
        ctx.fill()
        for x in (18, 40, 64, 84):
            stroke(ctx, [(x - 5, by + 9), (x + 5, by + 9)], rgb("#d6eef8"), 1.2)
    ctx.restore()


def owl(ctx, body, face, rim):
    """An owl seen from the front, as owls are known."""
    poly(ctx, [(40, 66), (50, 72), (60, 66)])
    paint(ctx, body)
    oval(ctx, 50, 46, 20, 24)
    paint(ctx, body)
    oval(ctx, 50, 52, 12, 14)
    paint(ctx, rgb("#f5ead6"), None)
    for k in range(5):
        stroke(ctx, [(44 + k * 3, 46 + (k % 2) * 6), (45 + k * 3, 48 + (k % 2) * 6)], rgb("#8a6a4a"), 1.2)
    ctx.move_to(50, 18)
    ctx.curve_to(62, 10, 74, 18, 70, 30)
    ctx.curve_to(66, 40, 54, 42, 50, 44)
    ctx.curve_to(46, 42, 34, 40, 30, 30)
    ctx.curve_to(26, 18, 38, 10, 50, 18)
    ctx.close_path()
    paint(ctx, face, rim, 2.0)
    for x in (41, 59):
        oval(ctx, x, 28, 5, 5)
        paint(ctx, rgb("#1b1b1b"), None)
        oval(ctx, x + 1, 27, 1.2, 1.2)
        paint(ctx, (1, 1, 1, 1), None)
    poly(ctx, [(48, 33), (52, 33), (50, 39)])
    paint(ctx, rgb("#d9a441"), None)
    for x in (44, 56):
        stroke(ctx, [(x, 68), (x, 71)], rgb("#6b5a4a"), 2.0)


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


def frog(ctx, body, dark, warts=False, stripe=None):
    ctx.move_to(24, 56)
    ctx.curve_to(20, 34, 52, 24, 76, 38)
    ctx.curve_to(84, 44, 84, 52, 76, 56)
    ctx.close_path()
    paint(ctx, body)
    if stripe:
        ctx.move_to(28, 46)
        ctx.curve_to(40, 34, 58, 32, 74, 38)
        ctx.set_source_rgba(*stripe)
        ctx.set_line_width(2.4)
        ctx.stroke()
    # folded hind leg and front leg
    oval(ctx, 34, 54, 14, 7, -0.2)
    paint(ctx, body)
    stroke(ctx, [(24, 60), (46, 61)], dark, 2.6)
    stroke(ctx, [(66, 52), (68, 62), (74, 62)], dark, 2.4)
    if warts:
        for x, y in ((36, 40), (46, 36), (56, 36), (42, 46), (52, 44), (30, 50), (64, 42)):
            oval(ctx, x, y, 2.2, 2.0)
            paint(ctx, dark, None)
    else:
        for x, y in ((40, 40), (54, 38), (46, 48)):
            oval(ctx, x, y, 2.6, 2.0)
            paint(ctx, dark, None)
    oval(ctx, 70, 34, 5, 5)
    paint(ctx, body)
    oval(ctx, 71, 33.5, 2.8, 2.8)
    paint(ctx, rgb("#c08a2a") if warts else INK, None)
    oval(ctx, 71, 33.5, 1.2, 1.2)
    paint(ctx, INK, None)
    stroke(ctx, [(66, 46), (80, 46)], dark, 1.0)


def common_toad(ctx):
    frog(ctx, rgb("#9a7650"), rgb("#5e4429"), warts=True)


def natterjack(ctx):
    frog(ctx, rgb("#8c8a55"), rgb("#4f5a2e"), warts=True, stripe=rgb("#f2d43b"))


def common_frog(ctx):
    frog(ctx, rgb("#8fae4a"), rgb("#4f6327"))


def newt(ctx):
    ctx.move_to(6, 40)
    ctx.curve_to(20, 30, 44, 34, 58, 36)
    ctx.curve_to(70, 34, 84, 34, 90, 40)
    ctx.curve_to(84, 46, 70, 46, 58, 46)
    ctx.curve_to(40, 48, 20, 48, 6, 40)
    ctx.close_path()
    paint(ctx, rgb("#3d3a30"))
    # the male's jagged crest
    pts = [(16, 36)]
    for k in range(10):
        pts.append((18 + k * 4.5, 29 if k % 2 == 0 else 34))
    pts.append((64, 35))
    poly(ctx, pts)
    paint(ctx, rgb("#3d3a30"))
    oval(ctx, 52, 45, 16, 3)
    paint(ctx, rgb("#f08a1c"), None)
    for x in (44, 66):
        stroke(ctx, [(x, 45), (x - 2, 54), (x + 2, 55)], rgb("#3d3a30"), 2.4)
    for x, y in ((30, 40), (40, 39), (56, 40), (70, 39)):
        oval(ctx, x, y, 1.4, 1.4)
        paint(ctx, rgb("#1b1b1b"), None)
    eye(ctx, 82, 38, 1.5)


def snake(ctx, body, belly, pattern=None, width=7.0):
    ctx.move_to(6, 50)
    ctx.curve_to(18, 30, 30, 64, 46, 46)
    ctx.curve_to(60, 30, 70, 56, 84, 40)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(width + 2.4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    ctx.move_to(6, 50)
    ctx.curve_to(18, 30, 30, 64, 46, 46)
    ctx.curve_to(60, 30, 70, 56, 84, 40)
    ctx.set_source_rgba(*body)
    ctx.set_line_width(width)
    ctx.stroke()
    if pattern:
        pattern(ctx)
    oval(ctx, 88, 38, 7, 5, -0.4)
    paint(ctx, body)
    eye(ctx, 90, 36, 1.3)
    stroke(ctx, [(94, 38), (99, 40), (97, 42)], rgb("#c0392b"), 0.9)


def adder(ctx):
    def zigzag(ctx):
        pts = []
        for k in range(19):
            t = k / 18.0
            # along the same curve, roughly
            x = 8 + t * 76
            y = 46 - 9 * math.sin(t * 2 * math.pi * 1.3 + 0.9)
            pts.append((x, y + (2.5 if k % 2 else -2.5)))
        stroke(ctx, pts, rgb("#1e1a16"), 2.0)
    snake(ctx, rgb("#b9a27a"), None, zigzag, width=8.0)


def grasshopper(ctx):
    # hind leg: a long thigh and a shin folded under it
    poly(ctx, [(36, 44), (60, 34), (62, 38), (40, 48)])
    paint(ctx, rgb("#7cb342"))
    stroke(ctx, [(60, 36), (40, 56), (30, 58)], INK, 1.8)
    ctx.move_to(20, 44)
    ctx.curve_to(30, 34, 62, 32, 72, 38)
    ctx.curve_to(74, 44, 60, 48, 20, 48)
    ctx.close_path()
    paint(ctx, rgb("#8bc34a"))
    oval(ctx, 44, 40, 20, 3.2, -0.08)
    paint(ctx, rgb("#558b2f"), None)
    for x in (62, 68):
        stroke(ctx, [(x, 44), (x + 2, 54), (x + 5, 55)], INK, 1.4)
    oval(ctx, 78, 40, 7, 8)
    paint(ctx, rgb("#8bc34a"))
    eye(ctx, 80, 37, 1.6)
    ctx.move_to(82, 34)
    ctx.curve_to(86, 24, 90, 18, 98, 14)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.0)
    ctx.stroke()


def bee(ctx, body, band, width=1.0, fuzzy=False, tail=None):
    for side in (-0.4, 0.3):
        oval(ctx, 48, 22, 14, 7, side)
        paint(ctx, rgb("#e9f3fb", 0.75), rgb("#6d7b86"), 1.0)
    for x in (50, 58, 66):
        stroke(ctx, [(x, 44), (x - 4, 56), (x - 8, 60)], INK, 1.5)
    oval(ctx, 36, 40, 22 * width, 14 * width)
    paint(ctx, band)
    ctx.save()
    oval(ctx, 36, 40, 22 * width, 14 * width)
    ctx.clip()
    for x in (22, 34, 46):
        ctx.rectangle(x, 20, 5.5, 40)
        ctx.set_source_rgba(*body)
        ctx.fill()
    if tail:
        ctx.rectangle(10, 20, 10, 40)
        ctx.set_source_rgba(*tail)
        ctx.fill()
    ctx.restore()
    oval(ctx, 36, 40, 22 * width, 14 * width)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    if fuzzy:
        for k in range(26):
            a = k * 2 * math.pi / 26
            x, y = 36 + 22 * width * math.cos(a), 40 + 14 * width * math.sin(a)
            stroke(ctx, [(x, y), (x + 2.2 * math.cos(a), y + 2.2 * math.sin(a))], INK, 0.9)
    oval(ctx, 64, 38, 9, 8)
    paint(ctx, body)
    oval(ctx, 76, 40, 7, 7)
    paint(ctx, rgb("#2a221c"))
    eye(ctx, 79, 38, 1.8)
    stroke(ctx, [(80, 34), (88, 24), (92, 26)], INK, 1.2)


def honey_bee(ctx):
    bee(ctx, rgb("#3b2a1a"), rgb("#d99a2b"), width=0.85)


def bumblebee(ctx):
    bee(ctx, rgb("#1f1a17"), rgb("#f4c430"), width=1.1, fuzzy=True, tail=rgb("#f7f4ee"))


def fish(ctx, body, back, belly, pattern=None, length=1.0, fin=None):
    ctx.save()
    ctx.translate(50, 38)
    ctx.scale(length, 1.0)
    ctx.translate(-50, -38)
    poly(ctx, [(16, 38), (2, 26), (6, 38), (2, 50)])
    paint(ctx, back)
    if fin:
        fin(ctx)
    else:
        poly(ctx, [(44, 28), (52, 18), (60, 28)])
        paint(ctx, back)
    poly(ctx, [(46, 46), (52, 54), (58, 46)])
    paint(ctx, back)
    ctx.move_to(12, 38)
    ctx.curve_to(30, 20, 70, 20, 92, 36)
    ctx.curve_to(72, 54, 30, 54, 12, 38)
    ctx.close_path()
    paint(ctx, body)
    ctx.save()
    ctx.move_to(12, 38)
    ctx.curve_to(30, 20, 70, 20, 92, 36)
    ctx.curve_to(72, 54, 30, 54, 12, 38)
    ctx.clip()
    ctx.rectangle(0, 42, 100, 20)
    ctx.set_source_rgba(*belly)
    ctx.fill()
    if pattern:
        pattern(ctx)
    ctx.restore()
    ctx.move_to(12, 38)
    ctx.curve_to(30, 20, 70, 20, 92, 36)
    ctx.curve_to(72, 54, 30, 54, 12, 38)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    ctx.move_to(74, 28)
    ctx.curve_to(70, 34, 70, 42, 74, 46)
    ctx.set_line_width(1.0)
    ctx.stroke()
    eye(ctx, 82, 34, 2.0, white=True)
    ctx.restore()


def brown_trout(ctx):
    def spots(ctx):
        for x, y, c in ((30, 32, "#3b2a1a"), (40, 36, "#c0392b"), (50, 30, "#3b2a1a"), (58, 38, "#c0392b"),
                        (66, 31, "#3b2a1a"), (36, 42, "#3b2a1a"), (48, 42, "#c0392b")):
            oval(ctx, x, y, 2.2, 2.2)
            paint(ctx, rgb(c), None)
    fish(ctx, rgb("#b8a055"), rgb("#7a6a35"), rgb("#efe3b8"), spots)


def mackerel(ctx):
    def stripes(ctx):
        for k in range(8):
            ctx.move_to(22 + k * 7, 24)
            ctx.curve_to(26 + k * 7, 28, 20 + k * 7, 32, 25 + k * 7, 37)
            ctx.set_source_rgba(*rgb("#10222e"))
            ctx.set_line_width(2.0)
            ctx.stroke()
    fish(ctx, rgb("#2e7d87"), rgb("#1b4f5a"), rgb("#e8eef0"), stripes, length=1.0)


def dolphin(ctx):
    """A dolphin leaping: the rounded melon over a short beak, a curved fin on its back and the
    flukes of its tail spread flat."""
    def shape():
        ctx.move_to(14, 46)
        ctx.curve_to(28, 30, 52, 22, 74, 26)
        ctx.curve_to(80, 26, 84, 30, 86, 34)
        ctx.line_to(95, 37)
        ctx.curve_to(96, 39, 94, 40, 92, 40)
        ctx.line_to(84, 41)
        ctx.curve_to(70, 50, 40, 52, 14, 46)
        ctx.close_path()

    grey, belly = rgb("#7f8c99"), rgb("#d9dde2")
    ctx.move_to(46, 28)  # the curved fin on its back
    ctx.curve_to(46, 20, 42, 14, 36, 12)
    ctx.curve_to(44, 14, 54, 20, 58, 26)
    ctx.close_path()
    paint(ctx, rgb("#6c7885"))
    # the flukes, spread flat behind
    ctx.move_to(16, 45)
    ctx.curve_to(10, 40, 6, 36, 4, 30)
    ctx.curve_to(10, 34, 14, 38, 18, 42)
    ctx.curve_to(12, 46, 8, 52, 6, 58)
    ctx.curve_to(12, 54, 16, 50, 20, 47)
    ctx.close_path()
    paint(ctx, rgb("#6c7885"))
    shape()
    paint(ctx, grey)
    ctx.save()
    shape()
    ctx.clip()
    ctx.move_to(20, 46)
    ctx.curve_to(40, 40, 62, 36, 96, 39)
    ctx.line_to(96, 60)
    ctx.line_to(20, 60)
    ctx.close_path()
    ctx.set_source_rgba(*belly)
    ctx.fill()
    ctx.restore()
    shape()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    ctx.move_to(60, 42)  # the flipper
    ctx.curve_to(56, 48, 52, 52, 48, 54)
    ctx.curve_to(54, 52, 60, 48, 66, 43)
    ctx.close_path()
    paint(ctx, rgb("#6c7885"))
    stroke(ctx, [(84, 38.5), (93, 38.5)], INK, 0.9)  # the mouth along its beak
    eye(ctx, 78, 33, 1.6)


def seahorse(ctx):
    ctx.move_to(52, 16)
    ctx.curve_to(64, 16, 66, 30, 58, 40)
    ctx.curve_to(52, 48, 58, 58, 52, 64)
    ctx.curve_to(46, 70, 40, 64, 44, 60)
    ctx.curve_to(48, 56, 48, 62, 46, 62)
    ctx.curve_to(42, 56, 46, 48, 46, 42)
    ctx.curve_to(40, 34, 40, 20, 52, 16)
    ctx.close_path()
    paint(ctx, rgb("#e3a33a"))
    poly(ctx, [(58, 18), (72, 22), (72, 26), (60, 25)])
    paint(ctx, rgb("#e3a33a"))
    poly(ctx, [(44, 32), (34, 28), (38, 38)])
    paint(ctx, rgb("#f5cf7a"), INK, 1.0)
    for y in range(28, 60, 5):
        stroke(ctx, [(47, y), (53, y + 1)], rgb("#a56c1c"), 1.0)
    poly(ctx, [(48, 14), (50, 8), (54, 14)])
    paint(ctx, rgb("#e3a33a"))
    eye(ctx, 56, 20, 1.5)
    # seagrass it holds on to
    ctx.move_to(30, 75)
    ctx.curve_to(26, 60, 34, 50, 28, 36)
    ctx.set_source_rgba(*rgb("#3f8a3a"))
    ctx.set_line_width(3.0)
    ctx.stroke()


def octopus(ctx):
    for k in range(8):
        x = 22 + k * 8
        ctx.move_to(x + 4, 42)
        ctx.curve_to(x + 2, 56, x - 6 + (k % 2) * 10, 62, x + (k % 3 - 1) * 6, 72)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(6.2)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
        ctx.move_to(x + 4, 42)
        ctx.curve_to(x + 2, 56, x - 6 + (k % 2) * 10, 62, x + (k % 3 - 1) * 6, 72)
        ctx.set_source_rgba(*rgb("#c0504d"))
        ctx.set_line_width(4.0)
        ctx.stroke()
    oval(ctx, 54, 26, 20, 20)
    paint(ctx, rgb("#c0504d"))
    for x, y in ((46, 18), (58, 14), (64, 26), (50, 30)):
        oval(ctx, x, y, 2, 2)
        paint(ctx, rgb("#e8a09a"), None)
    for x in (46, 62):
        eye(ctx, x, 38, 2.2, white=True)


def lobster(ctx):
    body = rgb("#1f4e8c")
    for x in (44, 52, 60):
        stroke(ctx, [(x, 44), (x - 3, 56), (x - 6, 60)], INK, 1.6)
    poly(ctx, [(14, 40), (2, 30), (4, 40), (2, 50)])
    paint(ctx, body)
    for k in range(4):
        oval(ctx, 20 + k * 8, 40, 6, 7)
        paint(ctx, body)
    oval(ctx, 62, 38, 16, 9)
    paint(ctx, body)
    stroke(ctx, [(74, 34), (84, 24), (88, 22)], body, 3.0)
    stroke(ctx, [(74, 42), (84, 48), (88, 50)], body, 3.0)
    for y, a in ((20, -0.3), (52, 0.3)):
        oval(ctx, 92, y, 9, 5, a)
        paint(ctx, body)
    for dy in (-1, 1):
        ctx.move_to(78, 36)
        ctx.curve_to(90, 30 + dy * 4, 96, 40 + dy * 10, 100, 38 + dy * 14)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(0.9)
        ctx.stroke()
    eye(ctx, 76, 34, 1.5)


def hermit_crab(ctx):
    # the borrowed snail shell
    ctx.move_to(14, 56)
    ctx.curve_to(6, 30, 30, 10, 50, 26)
    ctx.curve_to(60, 36, 56, 56, 40, 60)
    ctx.close_path()
    paint(ctx, rgb("#e6cfa5"))
    ctx.move_to(40, 56)
    for k in range(30):
        t = k / 29.0
        a = t * 4.0 * math.pi
        r = 18 * (1 - t) + 2
        ctx.line_to(32 + r * math.cos(a), 38 + r * math.sin(a) * 0.9)
    ctx.set_source_rgba(*rgb("#9b7a4a"))
    ctx.set_line_width(1.4)
    ctx.stroke()
    for x in (58, 64, 70):
        stroke(ctx, [(x, 52), (x + 4, 62), (x + 8, 64)], rgb("#c0392b"), 2.6)
    oval(ctx, 62, 50, 10, 7)
    paint(ctx, rgb("#d35400"))
    oval(ctx, 78, 48, 8, 6)
    paint(ctx, rgb("#d35400"))
    stroke(ctx, [(66, 44), (68, 32)], INK, 1.2)
    stroke(ctx, [(70, 44), (74, 33)], INK, 1.2)
    eye(ctx, 68, 31, 1.8)
    eye(ctx, 74, 32, 1.8)


def anemone(ctx):
    ctx.move_to(32, 70)
    ctx.curve_to(30, 50, 34, 42, 36, 40)
    ctx.line_to(64, 40)
    ctx.curve_to(66, 42, 70, 50, 68, 70)
    ctx.close_path()
    paint(ctx, rgb("#b3202a"))
    for k in range(13):
        a = math.pi + k * math.pi / 12
        x0, y0 = 50 + 14 * math.cos(a), 40 + 4 * math.sin(a)
        x1, y1 = 50 + 32 * math.cos(a), 36 + 30 * math.sin(a)
        ctx.move_to(x0, y0)
        ctx.curve_to((x0 + x1) / 2 + 4, (y0 + y1) / 2, x1, y1 + 6, x1, y1)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(5.0)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
        ctx.move_to(x0, y0)
        ctx.curve_to((x0 + x1) / 2 + 4, (y0 + y1) / 2, x1, y1 + 6, x1, y1)
        ctx.set_source_rgba(*rgb("#e8505b"))
        ctx.set_line_width(3.2)
        ctx.stroke()
    for x in (38, 50, 62):
        oval(ctx, x, 44, 2.0, 2.0)
        paint(ctx, rgb("#3f7fd0"), None)
    ctx.rectangle(20, 70, 60, 5)
    ctx.set_source_rgba(*rgb("#6f6f6f"))
    ctx.fill()


def heron_stripe(ctx, by, hx, hy):
    stroke(ctx, [(hx - 1, hy - 2), (hx - 12, hy - 1)], INK, 2.2)


def eye_stripe(ctx, by, hx, hy):
    stroke(ctx, [(hx + 8, hy - 1), (hx - 8, hy)], INK, 2.4)


def woodpecker_marks(ctx, by, hx, hy):
    oval(ctx, 38, by - 2, 8, 4, -0.2)
    paint(ctx, (1, 1, 1, 1), None)
    oval(ctx, 30, by + 7, 5, 3)
    paint(ctx, rgb("#d62b2b"), None)


def mallard_marks(ctx, by, hx, hy):
    stroke(ctx, [(hx - 7, hy + 6), (hx + 1, hy + 8)], (1, 1, 1, 1), 2.2)


def jay_marks(ctx, by, hx, hy):
    for k in range(4):
        ctx.rectangle(40 + k * 3, by - 6, 3, 5)
        ctx.set_source_rgba(*(rgb("#2f6bd8") if k % 2 == 0 else INK))
        ctx.fill()


def kestrel_marks(ctx, by, hx, hy):
    for x, y in ((40, by - 4), (48, by - 6), (44, by + 1), (52, by - 1)):
        oval(ctx, x, y, 1.6, 1.2)
        paint(ctx, INK, None)


def gannet_marks(ctx, by, hx, hy):
    poly(ctx, [(28, by - 4), (40, by - 2), (32, by + 2)])
    paint(ctx, INK, None)


# ------------------------------------------------------------------ each its own shape

def _streaks(ctx, points, colour, length=2.6, width=1.1):
    for x, y in points:
        stroke(ctx, [(x, y), (x - length * 0.4, y + length)], colour, width)


def grass_tuft(ctx, x, y, spread=14, colour=rgb("#6f9a3a")):
    for k in range(7):
        t = (k - 3) / 3.0
        ctx.move_to(x + t * spread * 0.4, y)
        ctx.curve_to(x + t * spread * 0.6, y - 8, x + t * spread, y - 12, x + t * spread * 1.2, y - 16 + abs(t) * 5)
        ctx.set_source_rgba(*colour)
        ctx.set_line_width(1.6)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()


def meadow_pipit(ctx):
    """A slim, streaky pipit on a grass tuft, its long tail edged white and its hind claw long."""
    brown, buff, dark = rgb("#9a8257"), rgb("#f2e2bd"), rgb("#4a3a24")
    legs = rgb("#e3a98a")
    for dx in (-3, 3):
        stroke(ctx, [(50 + dx, 46), (51 + dx, 58), (56 + dx, 59)], legs, 1.5)
        stroke(ctx, [(51 + dx, 58), (44 + dx, 60)], legs, 1.2)  # the long hind claw
    grass_tuft(ctx, 52, 64, 16)
    poly(ctx, [(36, 41), (10, 50), (11, 54), (38, 46)])
    paint(ctx, rgb("#7d6a45"))
    stroke(ctx, [(11, 53), (36, 45)], (1, 1, 1, 1), 1.2)
    oval(ctx, 52, 40, 19, 8.5, -0.22)
    paint(ctx, brown)
    ctx.save()
    oval(ctx, 52, 40, 19, 8.5, -0.22)
    ctx.clip()
    oval(ctx, 58, 47, 16, 7, -0.22)
    ctx.set_source_rgba(*buff)
    ctx.fill()
    ctx.restore()
    _streaks(ctx, [(40, 36), (46, 33), (52, 31), (44, 38), (50, 35), (57, 32)], dark, 3.0, 1.2)
    _streaks(ctx, [(58, 40), (63, 38), (55, 43), (61, 43), (66, 41), (52, 45)], dark, 2.2, 1.3)
    oval(ctx, 71, 30, 7, 6.2)
    paint(ctx, brown)
    poly(ctx, [(77, 28.5), (87, 30.5), (77, 32)])
    paint(ctx, rgb("#5a4630"), INK, 0.8)
    stroke(ctx, [(66, 27), (75, 26.5)], buff, 1.4)  # pale brow
    eye(ctx, 73, 29.5, 1.4)


def skylark(ctx):
    """A skylark in song flight: hovering with broad wings raised, crest up, bill open, its
    tail spread and edged white."""
    body, buff, dark = rgb("#9c7a52"), rgb("#efe0c0"), rgb("#4e3b25")
    # the far wing, raised behind: broad, its tip fingered
    ctx.move_to(50, 36)
    ctx.curve_to(44, 26, 36, 14, 32, 6)
    ctx.curve_to(38, 6, 42, 8, 44, 10)
    ctx.curve_to(48, 12, 52, 18, 58, 34)
    ctx.close_path()
    paint(ctx, shade_rgb(body, -0.25))
    # the tail, spread in a fan below the body
    ctx.move_to(42, 46)
    ctx.line_to(28, 58)
    ctx.curve_to(32, 63, 38, 64, 42, 62)
    ctx.line_to(46, 50)
    ctx.close_path()
    paint(ctx, rgb("#7a5d3c"))
    stroke(ctx, [(28.5, 58.5), (31, 61.5)], (1, 1, 1, 1), 1.4)
    # legs hanging
    for dx in (0, 4):
        stroke(ctx, [(54 + dx, 48), (52 + dx, 56)], rgb("#c99a70"), 1.3)
    oval(ctx, 54, 42, 15, 8, -0.5)
    paint(ctx, body)
    ctx.save()
    oval(ctx, 54, 42, 15, 8, -0.5)
    ctx.clip()
    oval(ctx, 60, 48, 12, 6, -0.5)
    ctx.set_source_rgba(*buff)
    ctx.fill()
    ctx.restore()
    _streaks(ctx, [(60, 42), (64, 39), (57, 46)], dark, 2.2, 1.2)
    # the near wing, raised high, its trailing edge pale
    ctx.move_to(52, 38)
    ctx.curve_to(54, 24, 58, 10, 70, 4)
    ctx.curve_to(72, 12, 70, 26, 62, 38)
    ctx.close_path()
    paint(ctx, body)
    stroke(ctx, [(70, 5), (71, 14), (68, 26), (62, 37)], buff, 1.6)
    for k in range(3):
        stroke(ctx, [(56 + k * 3, 34 - k * 2), (60 + k * 3, 18 - k * 4)], dark, 0.9)
    # head with its crest raised, singing
    oval(ctx, 68, 32, 6.5, 6)
    paint(ctx, body)
    poly(ctx, [(64, 27), (62, 19), (69, 26)])
    paint(ctx, body)
    poly(ctx, [(73, 30), (81, 27), (74, 31.5)])
    paint(ctx, rgb("#6b5a45"), INK, 0.8)
    poly(ctx, [(73, 32.5), (80, 35), (74, 33.5)])
    paint(ctx, rgb("#6b5a45"), INK, 0.8)
    eye(ctx, 70, 30.5, 1.3)
    # its song
    for k, (x, y) in enumerate(((86, 24), (92, 30))):
        ctx.arc(x, y, 3 + k, -0.9, 0.9)
        ctx.set_source_rgba(*rgb("#6b5a45", 0.8))
        ctx.set_line_width(1.1)
        ctx.stroke()


def wren(ctx):
    """A tiny round wren on a mossy stone, its short tail cocked straight up."""
    body, dark, pale = rgb("#8a5a34"), rgb("#3e2716"), rgb("#c9a27a")
    oval(ctx, 52, 64, 20, 7)
    paint(ctx, rgb("#8d8f86"))
    oval(ctx, 48, 59, 12, 3.2)
    paint(ctx, rgb("#7aa04a"), None)
    for dx in (-3, 3):
        stroke(ctx, [(52 + dx, 50), (53 + dx, 58)], rgb("#a07a5a"), 1.5)
    # the tail, up and a little back, barred
    poly(ctx, [(40, 38), (33, 14), (39, 12), (46, 36)])
    paint(ctx, body)
    for y in (18, 23, 28, 33):
        stroke(ctx, [(35 + (y - 14) * 0.28, y), (40.5 + (y - 14) * 0.28, y - 1)], dark, 1.0)
    oval(ctx, 52, 42, 15, 11.5)
    paint(ctx, body)
    ctx.save()
    oval(ctx, 52, 42, 15, 11.5)
    ctx.clip()
    oval(ctx, 58, 49, 11, 6)
    ctx.set_source_rgba(*pale)
    ctx.fill()
    for k in range(6):  # barred wing and flank
        stroke(ctx, [(40 + k * 3.5, 38 + (k % 2)), (42 + k * 3.5, 42 + (k % 2))], dark, 1.0)
    ctx.restore()
    oval(ctx, 64, 34, 7, 6.5)
    paint(ctx, body)
    ctx.move_to(70, 33)
    ctx.curve_to(74, 33, 77, 34, 79, 36)
    ctx.curve_to(76, 35.5, 73, 35.5, 70, 35.5)
    ctx.close_path()
    paint(ctx, rgb("#4a3524"), INK, 0.8)
    stroke(ctx, [(59, 31), (69, 30.5)], rgb("#eadbc0"), 1.4)  # pale brow
    eye(ctx, 66, 33.5, 1.3)


def sand_martin(ctx):
    """A sand martin flying past its colony's bank: long swept wings, a short forked tail, a
    brown band across its white breast."""
    # the sandy bank and its burrows
    ctx.move_to(4, 72)
    ctx.line_to(6, 56)
    ctx.curve_to(30, 50, 70, 52, 96, 56)
    ctx.line_to(96, 72)
    ctx.close_path()
    paint(ctx, rgb("#d9b77a"))
    for x, y in ((22, 62), (42, 60), (62, 63), (80, 61)):
        oval(ctx, x, y, 4, 3)
        paint(ctx, rgb("#3b2a18"), None)
    back, white, band = rgb("#7a5f45"), rgb("#fbf8f2"), rgb("#8a6a4a")
    # far wing, swept back behind the body
    ctx.move_to(52, 30)
    ctx.curve_to(42, 20, 30, 14, 14, 12)
    ctx.curve_to(28, 20, 40, 28, 48, 34)
    ctx.close_path()
    paint(ctx, shade_rgb(back, -0.25))
    # forked tail
    poly(ctx, [(36, 36), (20, 32), (28, 37), (18, 42), (36, 40)])
    paint(ctx, back)
    oval(ctx, 52, 36, 17, 6, -0.05)
    paint(ctx, white)
    ctx.save()
    oval(ctx, 52, 36, 17, 6, -0.05)
    ctx.clip()
    ctx.rectangle(30, 26, 50, 8)
    ctx.set_source_rgba(*back)
    ctx.fill()
    ctx.rectangle(60, 33, 5, 10)
    ctx.set_source_rgba(*band)
    ctx.fill()
    ctx.restore()
    oval(ctx, 52, 36, 17, 6, -0.05)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    # near wing, long and pointed, swept back below
    ctx.move_to(54, 36)
    ctx.curve_to(46, 44, 34, 50, 18, 52)
    ctx.curve_to(32, 44, 42, 38, 48, 34)
    ctx.close_path()
    paint(ctx, back)
    oval(ctx, 70, 33, 5.5, 5)
    paint(ctx, back)
    poly(ctx, [(75, 32), (80, 33), (75, 34.5)])
    paint(ctx, rgb("#2a2a2a"), INK, 0.8)
    eye(ctx, 72, 32.5, 1.2)


def ringed_plover(ctx):
    """A ringed plover running on the shingle: round and short-billed, a black band across its
    white breast below a white collar, and a black mask."""
    for x, y, r in ((18, 66, 3), (30, 68, 2.2), (66, 67, 3.2), (80, 65, 2.4), (46, 69, 2)):
        oval(ctx, x, y, r * 1.3, r)
        paint(ctx, rgb("#b8ada0"), rgb("#7d7468"), 1.0)
    legs = rgb("#f0a030")
    stroke(ctx, [(46, 50), (42, 57), (33, 62)], legs, 1.8)  # the leg behind, pushing off
    stroke(ctx, [(53, 50), (58, 57), (60, 64), (65, 64)], legs, 1.8)
    poly(ctx, [(34, 40), (19, 41), (34, 46)])
    paint(ctx, rgb("#9c8566"))
    sandy = rgb("#b59a72")

    def shape():
        # back, crown and breast in one outline: the head sits on the body
        ctx.move_to(32, 44)
        ctx.curve_to(34, 34, 50, 31, 60, 30)
        ctx.curve_to(62, 22, 72, 19, 77, 24)
        ctx.curve_to(80, 28, 77, 34, 72, 36)
        ctx.curve_to(72, 46, 64, 52, 52, 52)
        ctx.curve_to(42, 52, 33, 49, 32, 44)
        ctx.close_path()

    shape()
    paint(ctx, sandy)
    ctx.save()
    shape()
    ctx.clip()
    ctx.set_source_rgba(1, 1, 1, 1)
    oval(ctx, 56, 51, 20, 8)  # white belly
    ctx.fill()
    oval(ctx, 68, 37, 7, 4)  # white collar
    ctx.fill()
    ctx.rectangle(66, 28.5, 14, 5)  # white cheek and throat
    ctx.fill()
    ctx.move_to(63, 36)
    ctx.curve_to(69, 39, 72, 42, 70, 48)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(4.2)
    ctx.stroke()
    ctx.restore()
    shape()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    stroke(ctx, [(64, 27.5), (78, 27.5)], INK, 2.6)  # the mask
    stroke(ctx, [(71, 21.5), (76.5, 23.5)], INK, 1.8)  # the band over the white forehead
    stroke(ctx, [(74.5, 24.8), (77.8, 26)], (1, 1, 1, 1), 1.2)
    poly(ctx, [(77.5, 26.5), (84, 28), (77.5, 30)])
    paint(ctx, rgb("#f08a1a"), INK, 0.8)
    poly(ctx, [(81.5, 27.2), (84, 28), (81.5, 28.9)])
    paint(ctx, INK, None)
    eye(ctx, 72, 27, 1.4, white=True)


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


def _bezier(p0, p1, p2, p3, t):
    u = 1 - t
    return (u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
            u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1])


def tube(ctx, curve, width, steps=40):
    """The outline of a body along a cubic curve, width(t) across at each point of it."""
    pts = [_bezier(*curve, t=k / steps) for k in range(steps + 1)]
    left, right = [], []
    for k, (x, y) in enumerate(pts):
        ax, ay = pts[max(k - 1, 0)]
        bx, by = pts[min(k + 1, steps)]
        dx, dy = bx - ax, by - ay
        n = math.hypot(dx, dy) or 1.0
        half = width(k / steps) / 2
        left.append((x - dy / n * half, y + dx / n * half))
        right.append((x + dy / n * half, y - dx / n * half))
    ctx.move_to(*left[0])
    for p in left[1:]:
        ctx.line_to(*p)
    for p in reversed(right):
        ctx.line_to(*p)
    ctx.close_path()
    return pts, left, right


def slow_worm(ctx):
    """A slow worm basking on dead leaves: a legless lizard, smooth and glossy bronze with a dark
    line low on its side, as thick as its head nearly to the blunt end of its tail."""
    for x, y, a in ((22, 60, 0.4), (48, 64, -0.2), (74, 60, 0.3), (36, 68, -0.6), (62, 69, 0.5)):
        oval(ctx, x, y, 9, 4, a)
        paint(ctx, rgb("#b7874a"), rgb("#7a5a30"), 1.0)
        stroke(ctx, [(x - 7 * math.cos(a), y - 7 * math.sin(a)), (x + 7 * math.cos(a), y + 7 * math.sin(a))],
               rgb("#7a5a30"), 0.8)
    curve = ((8, 54), (22, 40), (56, 32), (80, 44))
    pts, left, right = tube(ctx, curve, lambda t: 4.0 + 5.0 * min(1.0, t * 3))
    paint(ctx, rgb("#b8793a"))
    ctx.save()
    tube(ctx, curve, lambda t: 4.0 + 5.0 * min(1.0, t * 3))
    ctx.clip()
    # the dark line low on its flank and the gloss along its back
    stroke(ctx, [(x + (r[0] - x) * 0.55, y + (r[1] - y) * 0.55) for (x, y), r in zip(pts, left)][4:],
           rgb("#4a2e16"), 1.3)
    stroke(ctx, [(x + (r[0] - x) * 0.45, y + (r[1] - y) * 0.45) for (x, y), r in zip(pts, right)][6:-3],
           rgb("#f6ddb0", 0.9), 1.4)
    for k in range(6, len(pts) - 2, 3):  # rows of fine, smooth scales
        x, y = pts[k]
        oval(ctx, x, y, 0.8, 0.8)
        paint(ctx, rgb("#8a5426", 0.7), None)
    ctx.restore()
    # the head, no wider than the body, held a little up
    ctx.move_to(76, 39.5)
    ctx.curve_to(82, 37.5, 88, 38.5, 92, 42)
    ctx.curve_to(90, 46.5, 84, 49, 78, 48.5)
    ctx.close_path()
    paint(ctx, rgb("#b8793a"))
    stroke(ctx, [(80, 46.5), (91, 42.5)], rgb("#4a2e16"), 0.8)  # the mouth
    eye(ctx, 85, 41.6, 1.2)
    stroke(ctx, [(83.6, 40.4), (86.6, 40.4)], rgb("#4a2e16"), 0.8)  # its eyelid



SPECIES = {
    # habitat 1
    "red_admiral": red_admiral, "peacock": peacock, "swallowtail": swallowtail,
    "honey_bee": honey_bee, "bumblebee": bumblebee, "ladybird": ladybird, "grasshopper": grasshopper,
    "meadow_pipit": meadow_pipit,
    "skylark": skylark,
    "field_mouse": field_mouse,
    "hedgehog": hedgehog, "brown_hare": brown_hare, "common_toad": common_toad, "slow_worm": slow_worm,
    "barn_owl": lambda c: owl(c, rgb("#d9a75e"), rgb("#fbf6ec"), rgb("#b98547")),
    # habitat 2
    "stag_beetle": stag_beetle, "pine_marten": pine_marten, "badger": badger, "roe_deer": roe_deer,
    "wild_boar": wild_boar, "wood_ant": wood_ant,
    "woodpecker": lambda c: bird(c, rgb("#1f1f1f"), rgb("#f3efe6"), rgb("#1f1f1f"), rgb("#3a3a3a"),
                                 legs=rgb("#555555"), bill_len=10, tail=12, upright=0.6, stripe=woodpecker_marks,
                                 cap=rgb("#1f1f1f")),
    "jay": lambda c: bird(c, rgb("#c79a8a"), rgb("#e8cfc4"), rgb("#d6b0a2"), rgb("#2a2a2a"),
                          legs=rgb("#a88c7c"), bill_len=8, tail=13, wing=rgb("#2b2421"), stripe=jay_marks),
    "red_squirrel": red_squirrel,
    "tawny_owl": lambda c: owl(c, rgb("#8d5a2f"), rgb("#c59463"), rgb("#5a3519")),
    "fire_salamander": fire_salamander, "dormouse": dormouse, "fox": fox,
    "nuthatch": lambda c: bird(c, rgb("#6f8aa6"), rgb("#e6a56a"), rgb("#6f8aa6"), rgb("#333333"),
                               legs=rgb("#8a7a6a"), bill_len=9, tail=7, stripe=eye_stripe),
    "wren": wren,
    # habitat 3
    "dragonfly": dragonfly,
    "grey_heron": lambda c: bird(c, rgb("#9aa3ab"), rgb("#e9ecef"), rgb("#f1f3f5"), rgb("#e0b33a"),
                                 legs=rgb("#b8a36a"), bill_len=16, neck=14, leg_len=18, tail=8, stripe=heron_stripe,
                                 size=0.9),
    "mute_swan": lambda c: bird(c, rgb("#fbfbf8"), rgb("#fbfbf8"), rgb("#fbfbf8"), rgb("#ef7d1a"),
                                bill_len=9, neck=12, tail=8, on_water=True),
    "mallard": lambda c: bird(c, rgb("#a38a73"), rgb("#c9c1b4"), rgb("#1f7a3e"), rgb("#e6c73a"),
                              bill_len=10, bill_down=1.5, tail=8, on_water=True, stripe=mallard_marks,
                              wing=rgb("#7a6a5a")),
    "moorhen": lambda c: bird(c, rgb("#2e2f36"), rgb("#3a3b44"), rgb("#2e2f36"), rgb("#e0342c"),
                              legs=rgb("#b7c93a"), bill_len=7, tail=8, leg_len=12),
    "pike": pike, "beaver": beaver, "common_frog": common_frog, "newt": newt,
    "kingfisher": lambda c: bird(c, rgb("#1c8fc8"), rgb("#e8792e"), rgb("#1c8fc8"), rgb("#222222"),
                                 legs=rgb("#e0453a"), bill_len=14, tail=7, wing=rgb("#2bb3d9"), upright=0.3),
    "damselfly": damselfly, "pond_skater": pond_skater, "water_vole": water_vole, "otter": otter,
    "brown_trout": brown_trout,
    # habitat 4
    "sand_lizard": sand_lizard, "natterjack": natterjack,
    "oystercatcher": lambda c: bird(c, rgb("#1e1e1e"), rgb("#fbfbfb"), rgb("#1e1e1e"), rgb("#f06a1a"),
                                    legs=rgb("#f2a3a0"), bill_len=14, leg_len=12, tail=8, eye_ring=rgb("#e0342c")),
    "ringed_plover": ringed_plover,
    "little_tern": lambda c: bird(c, rgb("#dfe4e8"), rgb("#ffffff"), rgb("#ffffff"), rgb("#f2d43b"),
                                  legs=rgb("#f0a030"), bill_len=11, tail=16, cap=rgb("#1e1e1e"), leg_len=5),
    "sand_wasp": wasp_top, "tiger_beetle": tiger_beetle, "rabbit": rabbit,
    "kestrel": lambda c: bird(c, rgb("#b5612e"), rgb("#f0d9b5"), rgb("#8d97a3"), rgb("#3a3a3a"),
                              legs=rgb("#f2c13a"), bill_len=5, bill_down=3, tail=14, upright=0.5,
                              stripe=kestrel_marks),
    "adder": adder, "shore_crab": shore_crab, "grey_seal": grey_seal, "common_seal": common_seal,
    "sand_martin": sand_martin,
    "shore_wainscot": lambda c: moth(c),
    # habitat 5
    "sea_turtle": turtle_top,
    "gannet": lambda c: bird(c, rgb("#fbfbfb"), rgb("#fbfbfb"), rgb("#f0dd9a"), rgb("#b9c4cc"),
                             legs=rgb("#3a3a3a"), bill_len=13, tail=12, leg_len=5, stripe=gannet_marks),
    "cormorant": lambda c: bird(c, rgb("#1f2328"), rgb("#2c3138"), rgb("#1f2328"), rgb("#d8b04a"),
                                legs=rgb("#222222"), bill_len=11, bill_down=1, neck=8, tail=10, upright=0.6),
    "razorbill": lambda c: bird(c, rgb("#1b1b1f"), rgb("#fbfbfb"), rgb("#1b1b1f"), rgb("#1b1b1f"),
                                legs=rgb("#222222"), bill_len=6, upright=0.9, tail=6, leg_len=4),
    "starfish": starfish, "sea_urchin": sea_urchin, "hermit_crab": hermit_crab, "octopus": octopus,
    "seahorse": seahorse, "dolphin": dolphin, "jellyfish": moon_jellyfish, "lobster": lobster,
    "anemone": anemone, "mackerel": mackerel,
    "puffin": lambda c: puffin(c),
}


def moth(ctx):
    """A moth at rest, its pale wings folded roof-like along its body."""
    ctx.move_to(82, 34)
    ctx.curve_to(90, 22, 94, 18, 98, 16)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.0)
    ctx.stroke()
    poly(ctx, [(76, 34), (10, 30), (6, 50), (74, 46)])
    paint(ctx, rgb("#e4d3a8"))
    stroke(ctx, [(14, 40), (72, 40)], rgb("#a88c5a"), 1.4)
    for x in (30, 46, 60):
        oval(ctx, x, 36, 1.4, 1.4)
        paint(ctx, rgb("#6b5a3a"), None)
    oval(ctx, 80, 40, 7, 7)
    paint(ctx, rgb("#d8c597"))
    eye(ctx, 83, 38, 1.5)
    for x in (50, 60, 68):
        stroke(ctx, [(x, 47), (x - 2, 56)], INK, 1.2)
    # the marram stem it rests on
    stroke(ctx, [(0, 62), (100, 54)], rgb("#8aa04a"), 3.0)


def puffin(ctx):
    bird(ctx, rgb("#1b1b1f"), rgb("#fbfbfb"), rgb("#f3f1ee"), rgb("#f06a1a"), legs=rgb("#f06a1a"),
         bill_len=9, upright=0.9, tail=5, leg_len=5, cap=rgb("#1b1b1f"))
    # the bill's bands of colour
    stroke(ctx, [(76, 19), (77, 24)], rgb("#3a5fa8"), 2.0)
    stroke(ctx, [(79, 20), (80, 24)], rgb("#f2d43b"), 1.4)


# Clear pixels round every animal: a picture cut at its edge shows a straight line through
# the animal wherever the picture stands.
MARGIN = 3.0


def _paint(ctx, w, h, fn):
    ctx.save()
    ctx.scale(w / 100.0, h / 75.0)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    fn(ctx)
    ctx.restore()


def draw(ctx, w, h, species):
    """The animal in a w x h picture: where its drawing would reach closer to the edge than
    MARGIN, it is moved in, and made smaller when it is larger than the room."""
    fn = SPECIES.get(species)
    if fn is None:
        raise ValueError("no drawing for the animal \"%s\"" % species)
    probe = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
    _paint(cairo.Context(probe), w, h, fn)
    x, y, iw, ih = probe.ink_extents()
    room_w, room_h = w - 2 * MARGIN, h - 2 * MARGIN
    s = min(1.0, room_w / max(iw, 1e-6), room_h / max(ih, 1e-6))
    # scaled about its own middle, then pushed inside the room
    nw, nh = iw * s, ih * s
    left = min(max(x + (iw - nw) / 2, MARGIN), MARGIN + room_w - nw)
    top = min(max(y + (ih - nh) / 2, MARGIN), MARGIN + room_h - nh)
    ctx.save()
    ctx.translate(left - x * s, top - y * s)
    ctx.scale(s, s)
    _paint(ctx, w, h, fn)
    ctx.restore()
