"""Path and paint primitives shared by every drawing module (they import nothing of ours)."""

import math


def rounded(ctx, x, y, w, h, r):
    """A rectangle with corners of radius r, no rounder than its sides allow."""
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def oval(ctx, cx, cy, rx, ry, angle=0.0):
    """An ellipse about (cx, cy), turned by angle; a flat one keeps a sliver of height."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def paint(ctx, fill, line, width):
    """Fills the current path, then outlines it unless line is None."""
    ctx.set_source_rgba(*fill)
    if line is None:
        ctx.fill()
        return
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.set_line_width(width)
    ctx.stroke()
