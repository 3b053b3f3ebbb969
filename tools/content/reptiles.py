"""The reptiles and amphibians: lizards and the salamander from above; frogs, toads, the newt and
the adder from the side; the slow worm as a tube along a curve."""
import math

import cairo

from animal_drawing import eye, INK, oval, paint, poly, rgb, stroke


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
