"""The insects: butterflies, beetles, ants, the wasp, dragonflies, the pond skater seen from above;
the grasshopper, the bees and the moth from the side."""
import math

from animal_drawing import eye, INK, oval, paint, poly, rgb, stroke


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
