"""The level's backdrop (its habitat's scene out of focus behind the board) and its wooden
frame."""
import math
import random

import cairo

from draw import colour, luminance, shade, vertical
from habitats import scene_picture
from shapes import rounded


LEVEL_BACK_VEIL = (0.10, 0.08, 0.06)  # the dusk laid over a level's backdrop
LEVEL_BACK_LIGHT = 0.14  # a little under the luminance at which the floor tiles stand at 3:1


def _level_back_samples(surface, w, h):
    """The backdrop's pixels behind the board (its middle seven tenths: the game shows it at
    1.4 times), every eighth, each with how far it lies from the middle (0..1)."""
    data, stride = surface.get_data(), surface.get_stride()
    out = []
    for y in range(int(h * 0.15), int(h * 0.85), 8):
        for x in range(int(w * 0.15), int(w * 0.85), 8):
            i = y * stride + x * 4
            far = math.hypot(x - w / 2, y - h / 2) / (math.hypot(w, h) / 2)
            out.append(((data[i + 2] / 255.0, data[i + 1] / 255.0, data[i] / 255.0), far))
    return out


def _level_back_depth(samples, light):
    """The veil's opacity at the middle (0.8 of it at the corners) that brings nine in ten of the
    samples down to the given luminance, at least 0.2."""
    def ninth(depth):
        lum = []
        for rgb, far in samples:
            a = depth * (1 - 0.2 * far)
            lum.append(luminance([c * (1 - a) + v * a for c, v in zip(rgb, LEVEL_BACK_VEIL)]))
        lum.sort()
        return lum[len(lum) * 9 // 10]
    lo, hi = 0.2, 0.9
    if ninth(lo) <= light:
        return lo
    for _ in range(12):
        mid = (lo + hi) / 2
        lo, hi = (lo, mid) if ninth(mid) <= light else (mid, hi)
    return hi


def fam_level_back(ctx, w, h, p):
    """A level's backdrop: its habitat's scene ('scene') as if out of focus behind the board, its
    colours quietened and a dusk laid over it, deepest in the middle, where the board stands,
    so that the pale floor tiles stand at 3:1 over nine in ten of it (and light words at 4.5:1)."""
    scene = scene_picture(p.get("scene", "meadow"), w, h)
    for soft in (3.0, 2.0):  # down and up again, twice: a soft blur without ringing
        small = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w / soft), int(h / soft))
        sc = cairo.Context(small)
        sc.scale(1 / soft, 1 / soft)
        sc.set_source_surface(scene)
        sc.paint()
        scene = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        sc = cairo.Context(scene)
        sc.scale(soft, soft)
        sc.set_source_surface(small)
        sc.get_source().set_filter(cairo.FILTER_BILINEAR)
        sc.get_source().set_extend(cairo.EXTEND_PAD)
        sc.paint()
    sc.set_operator(cairo.OPERATOR_HSL_SATURATION)  # a little of the colour out
    sc.set_source_rgba(0.5, 0.5, 0.5, 0.15)
    sc.paint()
    scene.flush()
    depth = _level_back_depth(_level_back_samples(scene, w, h), LEVEL_BACK_LIGHT)
    ctx.set_source_surface(scene)
    ctx.paint()
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, math.hypot(w, h) / 2)
    g.add_color_stop_rgba(0, *LEVEL_BACK_VEIL, depth)
    g.add_color_stop_rgba(1, *LEVEL_BACK_VEIL, depth * 0.8)
    ctx.set_source(g)
    ctx.paint()


def _boards(ctx, x0, y0, x1, y1, rng, across=True, width=(150, 240)):
    """Wooden boards over a box, in the island's plank colours: seams between boards 'width'
    long, nail heads at their ends and a grain along them ('across': laid left to right)."""
    ctx.save()
    ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
    ctx.clip()
    if across:
        ctx.set_source(vertical(y0, y1, colour("#7d5a3a"), colour("#573c26")))
    else:
        g = cairo.LinearGradient(x0, 0, x1, 0)
        g.add_color_stop_rgba(0, *colour("#735235"))
        g.add_color_stop_rgba(1, *colour("#573c26"))
        ctx.set_source(g)
    ctx.paint()
    length, thick = (x1 - x0, y1 - y0) if across else (y1 - y0, x1 - x0)
    pos = -rng.uniform(0, width[0])
    while pos < length:  # the boards' ends and their nails
        end = pos + rng.uniform(*width)
        for a in (pos, end):
            tone = rng.uniform(-0.12, 0.08)
            if across:
                ctx.rectangle(x0 + a, y0, end - a if a == pos else 0, thick)
            else:
                ctx.rectangle(x0, y0 + a, thick, end - a if a == pos else 0)
            ctx.set_source_rgba(*shade(colour("#6d4c30"), tone)[:3], 0.25)
            ctx.fill()
        for b in (8, thick - 8):
            x, y = (x0 + end - 10, y0 + b) if across else (x0 + b, y0 + end - 10)
            ctx.arc(x, y, 2.3, 0, 2 * math.pi)
            ctx.set_source_rgba(0.85, 0.8, 0.7, 0.7)
            ctx.fill()
        if across:
            ctx.move_to(x0 + end, y0)
            ctx.line_to(x0 + end, y1)
        else:
            ctx.move_to(x0, y0 + end)
            ctx.line_to(x1, y0 + end)
        ctx.set_source_rgba(0.18, 0.11, 0.05, 0.75)
        ctx.set_line_width(2)
        ctx.stroke()
        pos = end
    for _ in range(int(length * thick / 700)):  # grain
        u, v = rng.uniform(-60, length), rng.uniform(3, thick - 3)
        run = rng.uniform(80, 200)
        pts = [(u, v), (u + run * 0.35, v + rng.uniform(-2, 2)), (u + run * 0.7, v + rng.uniform(-2, 2)),
               (u + run, v + rng.uniform(-1, 1))]
        pts = [(x0 + a, y0 + b) if across else (x0 + b, y0 + a) for a, b in pts]
        ctx.move_to(*pts[0])
        ctx.curve_to(*pts[1], *pts[2], *pts[3])
        ctx.set_source_rgba(0.22, 0.13, 0.05, rng.uniform(0.2, 0.4))
        ctx.set_line_width(rng.uniform(0.8, 1.6))
        ctx.stroke()
    ctx.restore()


def _lip(ctx, x0, y0, x1, y1, side):
    """The frame's edge towards the board ('side' of the box: r, t or b): a lit bevel and a dark
    groove, so that the board looks set into the wood."""
    ctx.save()
    ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
    ctx.clip()
    for depth, rgba in ((0, (0.12, 0.07, 0.03, 0.9)), (3, (0.12, 0.07, 0.03, 0.45)), (5, (1, 0.88, 0.65, 0.28)),
                        (7, (1, 0.88, 0.65, 0.12))):
        if side == "r":
            ctx.rectangle(x1 - depth - 3 if depth else x1 - 3, y0, 3 if depth else 3, y1 - y0)
        elif side == "t":
            ctx.rectangle(x0, y0 + depth, x1 - x0, 2 if depth else 3)
        else:
            ctx.rectangle(x0, y1 - depth - (2 if depth else 3), x1 - x0, 2 if depth else 3)
        ctx.set_source_rgba(*rgba)
        ctx.fill()
    ctx.restore()


def _socket(ctx, cx, cy, rx, ry, r=None):
    """A hollow cut into the wood (round when 'r' is given, else a rounded box rx x ry half
    sizes): dark inside, shaded from the upper left, lit on its lower right rim."""
    def path(dx=0.0, dy=0.0):
        if r is not None:
            ctx.arc(cx + dx, cy + dy, r, 0, 2 * math.pi)
        else:
            rounded(ctx, cx - rx + dx, cy - ry + dy, 2 * rx, 2 * ry, min(rx, ry) * 0.45)
    path(1.5, 1.5)
    ctx.set_source_rgba(1, 0.88, 0.65, 0.25)
    ctx.fill()
    path()
    ctx.set_source_rgba(0.20, 0.12, 0.06, 0.55)
    ctx.fill()
    ctx.save()
    path()
    ctx.clip()
    path(2.5, 2.5)
    ctx.set_source_rgba(0.08, 0.04, 0.02, 0.5)
    ctx.set_line_width(6)
    ctx.stroke()
    ctx.restore()


def fam_wood_frame(ctx, w, h, p):
    """One bar of the level's wooden frame ('part' top, left or bottom), in the planks of the
    island's top panel: boards along the bar, a bevelled lip towards the board, and hollows where
    the clock, the power-ups, the meter and the found map pieces sit (their places as the level
    screen's panels put them, in the bar's own pixels)."""
    part = p.get("part", "top")
    rng = random.Random("frame " + part)
    if part == "left":
        _boards(ctx, 0, 0, w, h, rng, across=False, width=(180, 300))
        _socket(ctx, 67, 76, 0, 0, 56)  # the clock
        for k in range(14):  # the power-ups' rack
            _socket(ctx, 40 + (k % 2) * 54, 186 + (k // 2) * 58, 0, 0, 25)
        ctx.rectangle(0, 0, w, 2)  # the joint under the top bar
        ctx.set_source_rgba(0.12, 0.07, 0.03, 0.8)
        ctx.fill()
        _lip(ctx, 0, 0, w, h, "r")
    elif part == "bottom":
        _boards(ctx, 0, 0, w, h, rng, width=(160, 260))
        _socket(ctx, 354, 39, 212, 20)  # the meter's groove
        _socket(ctx, 804, 44, 178, 31)  # the shelf of found map pieces
        ctx.rectangle(132, 0, 2, h)  # the left post's joint
        ctx.set_source_rgba(0.12, 0.07, 0.03, 0.8)
        ctx.fill()
        _lip(ctx, 134, 0, w, h, "t")
    else:
        _boards(ctx, 0, 0, w, h, rng)
        ctx.rectangle(0, 0, w, 3)
        ctx.set_source_rgba(1, 0.9, 0.7, 0.3)
        ctx.fill()
        _lip(ctx, 134, 0, w, h, "b")


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
