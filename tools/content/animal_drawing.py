"""What every animal is drawn with: the outline's ink, colours, ovals, polygons, strokes and eyes,
in the 100 x 75 box the animals work in."""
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
