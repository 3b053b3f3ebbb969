"""The water's animals: the pike, crabs, the turtle, urchin, jellyfish and starfish from above;
the fish, the dolphin, seahorse, octopus, lobster, hermit crab and anemone from the side."""
import math

import cairo

from animal_drawing import eye, INK, oval, paint, poly, rgb, stroke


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
