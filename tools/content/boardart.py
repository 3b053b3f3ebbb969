"""The board's own pictures: each resource's one picture, the chips that carry it, the power-up
and key item icons, the key chips and the board's tiles.

A resource's picture is drawn once ("respic") and shown as the same image wherever the
resource appears: laid over every chip that pays it, on the counters, the offers and in the
help. Power-ups are dark medallions with a gold rim showing what they do; key chips are
nailed wooden boards showing the tool that opens their lock, so that neither reads as a gem.
A tile shows its kind on its rim and corners, the part a chip leaves in sight.
"""
import math
import random

import cairo

import draw

INK = (0.16, 0.13, 0.11, 1.0)
CREAM = (0.99, 0.96, 0.88, 1.0)


def rgb(hexcode, a=1.0):
    return draw.colour(hexcode)[:3] + (a,)


def _fill(ctx, fill, line=INK, width=1.5):
    ctx.set_source_rgba(*fill)
    if line is None:
        ctx.fill()
        return
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.set_line_width(width)
    ctx.stroke()


def _oval(ctx, cx, cy, rx, ry, angle=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def _poly(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


# ------------------------------------------------------------------ resources

# The three resources the boards pay: timber, stone and shells.
RESOURCES = ("wood", "stone", "shell")


def _wood(ctx, s):
    """A log lying across, its cut end towards the viewer with the year rings."""
    bark, dark = rgb("#9a6434"), rgb("#5e3a1c")
    ctx.move_to(-0.30 * s, -0.26 * s)
    ctx.line_to(0.34 * s, -0.26 * s)
    ctx.curve_to(0.46 * s, -0.26 * s, 0.46 * s, 0.26 * s, 0.34 * s, 0.26 * s)
    ctx.line_to(-0.30 * s, 0.26 * s)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.26 * s, 0.26 * s, draw.shade(bark, 0.25), draw.shade(bark, -0.3)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    for y in (-0.12, 0.02, 0.14):  # the bark's grooves
        ctx.move_to(-0.12 * s, y * s)
        ctx.line_to(0.32 * s, (y + 0.02) * s)
        ctx.set_source_rgba(*dark)
        ctx.set_line_width(0.035 * s)
        ctx.stroke()
    _oval(ctx, -0.30 * s, 0, 0.15 * s, 0.26 * s)
    _fill(ctx, rgb("#f2cf8e"), INK, 0.06 * s)
    for k in (0.62, 0.3):
        _oval(ctx, -0.30 * s, 0, 0.15 * s * k, 0.26 * s * k)
        ctx.set_source_rgba(*rgb("#b9833f"))
        ctx.set_line_width(0.03 * s)
        ctx.stroke()


def _stone(ctx, s):
    """A cut stone block seen from above one corner: a light top, two shaded sides."""
    top = [(-0.38 * s, -0.12 * s), (0.02 * s, -0.30 * s), (0.40 * s, -0.14 * s), (0.0 * s, 0.04 * s)]
    left = [top[0], top[3], (0.0 * s, 0.34 * s), (-0.38 * s, 0.18 * s)]
    right = [top[3], top[2], (0.40 * s, 0.16 * s), (0.0 * s, 0.34 * s)]
    for face, c in ((left, "#8d949c"), (right, "#6c737b"), (top, "#c4cad0")):
        _poly(ctx, face)
        _fill(ctx, rgb(c), INK, 0.05 * s)
    ctx.move_to(-0.18 * s, 0.06 * s)  # a chisel mark and a crack
    ctx.line_to(-0.12 * s, 0.2 * s)
    ctx.move_to(0.24 * s, 0.02 * s)
    ctx.line_to(0.17 * s, 0.12 * s)
    ctx.line_to(0.22 * s, 0.22 * s)
    ctx.set_source_rgba(*rgb("#4a5057"))
    ctx.set_line_width(0.035 * s)
    ctx.stroke()


def _shell(ctx, s):
    """A scallop shell: a ribbed fan over a small hinge."""
    cx, cy = 0.0, 0.24 * s
    pts = []
    for k in range(9):
        a = math.pi + k * math.pi / 8
        pts.append((cx + 0.44 * s * math.cos(a), cy + 0.52 * s * math.sin(a)))
    ctx.move_to(cx, cy)
    ctx.line_to(*pts[0])
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):  # a scalloped edge
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        ctx.curve_to(mx + (mx - cx) * 0.12, my + (my - cy) * 0.12, mx + (mx - cx) * 0.12,
                     my + (my - cy) * 0.12, x1, y1)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.3 * s, cy, rgb("#ffd3c2"), rgb("#e9866f")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    for x, y in pts[1:-1]:  # the ribs
        ctx.move_to(cx, cy)
        ctx.line_to(cx + (x - cx) * 0.86, cy + (y - cy) * 0.86)
    ctx.set_source_rgba(*rgb("#b8553f"))
    ctx.set_line_width(0.035 * s)
    ctx.stroke()
    _poly(ctx, [(-0.14 * s, cy - 0.02 * s), (0.14 * s, cy - 0.02 * s), (0.08 * s, cy + 0.1 * s),
                (-0.08 * s, cy + 0.1 * s)])
    _fill(ctx, rgb("#e9866f"), INK, 0.05 * s)


def resource_picture(ctx, cx, cy, size, resource):
    """Resource 0, 1 or 2 centred at (cx, cy) in a box of size: a cream coin with a dark rim
    and the resource on it, so that it reads on a chip of any colour."""
    r = size / 2 - size * 0.04
    ctx.save()
    ctx.arc(cx + size * 0.03, cy + size * 0.05, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.28)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r)
    g.add_color_stop_rgba(0, 1, 1, 0.97, 1)
    g.add_color_stop_rgba(1, *draw.shade(CREAM, -0.12)[:3], 1)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(max(1.2, size * 0.06))
    ctx.stroke()
    ctx.translate(cx, cy)
    (_wood, _stone, _shell)[resource](ctx, size * 0.84)
    ctx.restore()


def fam_respic(ctx, w, h, p):
    """A resource's one picture ("resource" 0, 1 or 2)."""
    resource_picture(ctx, w / 2, h / 2, min(w, h), int(p.get("resource", "0")))


def fam_gem(ctx, w, h, p):
    """A chip's body: the chip family's shape and colour, its amount as pips along the bottom
    (the resource's picture is laid over it by the chip's movie)."""
    body = dict(p)
    body["dots"] = "0"
    draw.fam_chip(ctx, w, h, body)
    pips = int(p.get("dots", "0"))
    r = min(w, h) / 2 - 3
    for i in range(pips):
        x = w / 2 + (i - (pips - 1) / 2.0) * r * 0.42
        ctx.arc(x, h / 2 + r * 0.74, r * 0.11, 0, 2 * math.pi)
        _fill(ctx, (1, 1, 1, 1), INK, 1.0)


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
