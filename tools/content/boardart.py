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
import shapes

INK = (0.16, 0.13, 0.11, 1.0)
CREAM = (0.99, 0.96, 0.88, 1.0)


def rgb(hexcode, a=1.0):
    return draw.colour(hexcode)[:3] + (a,)


def _fill(ctx, fill, line=INK, width=1.5):
    shapes.paint(ctx, fill, line, width)


def _oval(ctx, cx, cy, rx, ry, angle=0.0):
    shapes.oval(ctx, cx, cy, rx, ry, angle)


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


# ------------------------------------------------------------------ power-ups and key items

def _medallion(ctx, w, h, inner):
    """A power-up's ground: a dark disc of its colour inside a gold rim."""
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 1.5
    ctx.arc(cx + 1, cy + 1.5, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(draw.vertical(cy - r, cy + r, rgb("#ffe7a0"), rgb("#b8801e")))
    ctx.fill()
    ri = r * 0.8
    ctx.arc(cx, cy, ri, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - ri * 0.3, cy - ri * 0.4, ri * 0.1, cx, cy, ri * 1.05)
    g.add_color_stop_rgba(0, *draw.shade(inner, 0.25))
    g.add_color_stop_rgba(1, *draw.shade(inner, -0.45))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*rgb("#6b4a12"))
    ctx.set_line_width(1.2)
    ctx.stroke()
    return cx, cy, ri


def _bolt(ctx, s):
    _poly(ctx, [(0.2 * s, -0.64 * s), (-0.44 * s, 0.1 * s), (-0.06 * s, 0.1 * s), (-0.22 * s, 0.64 * s),
                (0.44 * s, -0.14 * s), (0.06 * s, -0.14 * s)])
    ctx.set_source(draw.vertical(-0.6 * s, 0.6 * s, rgb("#fff8c0"), rgb("#ffc21a")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def _snowflake(ctx, s):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in ((0.2 * s, rgb("#1d4f7a")), (0.1 * s, rgb("#ffffff"))):
        for k in range(6):
            a = k * math.pi / 3 - math.pi / 2
            x, y = math.cos(a), math.sin(a)
            ctx.move_to(0, 0)
            ctx.line_to(x * 0.6 * s, y * 0.6 * s)
            for t, b in ((0.36, 0.2), (0.5, 0.13)):
                px, py = x * t * s, y * t * s
                for side in (-1, 1):
                    ax, ay = math.cos(a + side * 0.8), math.sin(a + side * 0.8)
                    ctx.move_to(px, py)
                    ctx.line_to(px + ax * b * s, py + ay * b * s)
        ctx.set_source_rgba(*colour)
        ctx.set_line_width(width)
        ctx.stroke()


def _cracked_ground(ctx, s):
    """A slab of earth split by a jagged crack, two clods jumping off it."""
    _poly(ctx, [(-0.6 * s, 0.05 * s), (0.6 * s, -0.05 * s), (0.56 * s, 0.42 * s), (-0.56 * s, 0.46 * s)])
    ctx.set_source(draw.vertical(-0.05 * s, 0.46 * s, rgb("#c58b4d"), rgb("#6e4322")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    ctx.move_to(-0.1 * s, 0.0)
    for x, y in ((0.06, 0.12), (-0.08, 0.22), (0.08, 0.32), (-0.02, 0.46)):
        ctx.line_to(x * s, y * s)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.09 * s)
    ctx.stroke()
    for x, y, r in ((-0.3, -0.28, 0.12), (0.28, -0.38, 0.09), (0.02, -0.5, 0.07)):
        _poly(ctx, [((x - r) * s, y * s), (x * s, (y - r) * s), ((x + r) * s, (y + r * 0.3) * s),
                    ((x + r * 0.2) * s, (y + r) * s)])
        _fill(ctx, rgb("#a26a36"), INK, 0.05 * s)
    for x in (-0.45, 0.45):  # shake lines
        ctx.move_to(x * s, -0.1 * s)
        ctx.line_to(x * s * 1.2, -0.3 * s)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()


def _funnel(ctx, s):
    """A tornado's funnel: rings narrowing downwards, bending as they go."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    rings = [(-0.5, 0.56), (-0.28, 0.44), (-0.06, 0.32), (0.16, 0.21), (0.36, 0.12), (0.52, 0.05)]
    for k, (y, rx) in enumerate(rings):
        x = 0.06 * math.sin(k * 1.1) * s
        _oval(ctx, x, y * s, rx * s, 0.09 * s)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(0.16 * s)
        ctx.stroke_preserve()
        ctx.set_source_rgba(*rgb("#e8f1f6"))
        ctx.set_line_width(0.08 * s)
        ctx.stroke()


def _wave(ctx, s):
    """A breaking wave curling over itself, white crest and a line of sea below."""
    ctx.move_to(-0.62 * s, 0.5 * s)
    ctx.curve_to(-0.6 * s, -0.1 * s, -0.2 * s, -0.58 * s, 0.22 * s, -0.52 * s)
    ctx.curve_to(0.58 * s, -0.46 * s, 0.62 * s, -0.1 * s, 0.42 * s, 0.0 * s)
    ctx.curve_to(0.3 * s, -0.2 * s, 0.05 * s, -0.2 * s, 0.02 * s, 0.05 * s)
    ctx.curve_to(0.0 * s, 0.25 * s, 0.3 * s, 0.4 * s, 0.62 * s, 0.5 * s)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.5 * s, 0.5 * s, rgb("#7fd6ff"), rgb("#1a6fb5")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    ctx.move_to(-0.36 * s, -0.16 * s)
    ctx.curve_to(-0.2 * s, -0.42 * s, 0.2 * s, -0.5 * s, 0.42 * s, -0.3 * s)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.set_line_width(0.1 * s)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def _cyclone(ctx, s):
    """A hurricane seen from above: a spiral of three arms round a calm eye."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in ((0.2 * s, INK), (0.11 * s, rgb("#f2f6f8"))):
        for arm in range(3):
            base = arm * 2 * math.pi / 3
            for i in range(30):
                t = i / 29.0
                a = base + t * 2.4
                r = (0.12 + 0.46 * t) * s
                (ctx.move_to if i == 0 else ctx.line_to)(r * math.cos(a), r * math.sin(a))
        ctx.set_source_rgba(*colour)
        ctx.set_line_width(width)
        ctx.stroke()
    ctx.arc(0, 0, 0.1 * s, 0, 2 * math.pi)
    _fill(ctx, rgb("#f2f6f8"), INK, 0.05 * s)


def _gusts(ctx, s):
    """A wind storm: three gusts curling at their ends."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    lines = [(-0.34, 0.5, 0.16), (0.0, 0.62, 0.2), (0.34, 0.4, 0.13)]
    for width, colour in ((0.2 * s, INK), (0.1 * s, rgb("#ffffff"))):
        for y, length, curl in lines:
            ctx.move_to(-0.58 * s, y * s)
            ctx.line_to((length - 0.58) * s + 0.3 * s, y * s)
            ctx.arc_negative((length - 0.28) * s, (y - curl) * s, curl * s, math.pi / 2, -math.pi * 0.9)
        ctx.set_source_rgba(*colour)
        ctx.set_line_width(width)
        ctx.stroke()


def _sprout(ctx, s):
    """Fertile soil: a sprout with two leaves out of a dark mound."""
    ctx.move_to(-0.6 * s, 0.5 * s)
    ctx.curve_to(-0.4 * s, 0.1 * s, 0.4 * s, 0.1 * s, 0.6 * s, 0.5 * s)
    ctx.close_path()
    _fill(ctx, rgb("#5b3b1f"), INK, 0.06 * s)
    for x, y in ((-0.3, 0.4), (0.05, 0.33), (0.3, 0.42)):
        ctx.arc(x * s, y * s, 0.04 * s, 0, 2 * math.pi)
        ctx.set_source_rgba(*rgb("#8a5f35"))
        ctx.fill()
    ctx.move_to(0, 0.26 * s)
    ctx.curve_to(0.02 * s, 0.0, -0.04 * s, -0.2 * s, 0.0, -0.36 * s)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.14 * s)
    ctx.stroke_preserve()
    ctx.set_source_rgba(*rgb("#6fc24a"))
    ctx.set_line_width(0.07 * s)
    ctx.stroke()
    for side in (-1, 1):
        ctx.move_to(0, -0.2 * s)
        ctx.curve_to(side * 0.2 * s, -0.5 * s, side * 0.5 * s, -0.42 * s, side * 0.56 * s, -0.34 * s)
        ctx.curve_to(side * 0.42 * s, -0.12 * s, side * 0.14 * s, -0.08 * s, 0, -0.2 * s)
        ctx.set_source(draw.vertical(-0.5 * s, -0.1 * s, rgb("#a6e36b"), rgb("#3f8f2e")))
        ctx.fill_preserve()
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(0.05 * s)
        ctx.stroke()


def _spyglass(ctx, s):
    """A vantage point: a spyglass pointing up and out, its lens glinting."""
    ctx.save()
    ctx.rotate(-0.6)
    for x0, x1, r, c in ((-0.62, -0.18, 0.12, "#7a4a22"), (-0.2, 0.22, 0.16, "#c9962f"), (0.2, 0.6, 0.21, "#7a4a22")):
        ctx.rectangle(x0 * s, -r * s, (x1 - x0) * s, 2 * r * s)
        ctx.set_source(draw.vertical(-r * s, r * s, draw.shade(rgb(c), 0.35), draw.shade(rgb(c), -0.3)))
        ctx.fill_preserve()
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(0.05 * s)
        ctx.stroke()
    _oval(ctx, 0.6 * s, 0, 0.07 * s, 0.21 * s)
    _fill(ctx, rgb("#bfe9ff"), INK, 0.05 * s)
    ctx.restore()
    draw.polygon(ctx, 0.42 * s, -0.46 * s, 0.16 * s, 4, inner=0.05 * s)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


def _key(ctx, s):
    """A gold key, bow up left, bit down right."""
    gold = (draw.vertical(-0.6 * s, 0.6 * s, rgb("#fff0a8"), rgb("#c98d16")))
    ctx.save()
    ctx.rotate(math.pi / 4)
    ctx.arc(0, -0.36 * s, 0.22 * s, 0, 2 * math.pi)
    ctx.new_sub_path()
    ctx.arc_negative(0, -0.36 * s, 0.09 * s, 2 * math.pi, 0)
    ctx.rectangle(-0.07 * s, -0.16 * s, 0.14 * s, 0.74 * s)
    ctx.rectangle(0.07 * s, 0.3 * s, 0.16 * s, 0.1 * s)
    ctx.rectangle(0.07 * s, 0.46 * s, 0.12 * s, 0.1 * s)
    ctx.set_source(gold)
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    ctx.restore()


def _machete(ctx, s):
    """A machete: a broad curved blade on a dark handle."""
    ctx.save()
    ctx.rotate(-math.pi / 4)
    ctx.move_to(-0.2 * s, -0.06 * s)
    ctx.line_to(0.5 * s, -0.12 * s)
    ctx.curve_to(0.66 * s, -0.1 * s, 0.66 * s, 0.12 * s, 0.5 * s, 0.16 * s)
    ctx.curve_to(0.2 * s, 0.2 * s, 0.0, 0.12 * s, -0.2 * s, 0.08 * s)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.12 * s, 0.2 * s, rgb("#f4f7f9"), rgb("#8f9ba5")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.05 * s)
    ctx.stroke()
    rounded = draw.rounded
    rounded(ctx, -0.62 * s, -0.08 * s, 0.44 * s, 0.18 * s, 0.06 * s)
    _fill(ctx, rgb("#5a3518"), INK, 0.05 * s)
    ctx.restore()


def _raft(ctx, s):
    """A raft: four logs lashed together, seen from above at a slant."""
    ctx.save()
    ctx.rotate(-0.25)
    for k in range(4):
        y = (-0.42 + k * 0.28) * s
        draw.rounded(ctx, -0.56 * s, y - 0.12 * s, 1.12 * s, 0.24 * s, 0.12 * s)
        ctx.set_source(draw.vertical(y - 0.12 * s, y + 0.12 * s, rgb("#d6a060"), rgb("#7e4f25")))
        ctx.fill_preserve()
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(0.05 * s)
        ctx.stroke()
    for x in (-0.32, 0.32):
        ctx.rectangle(x * s - 0.05 * s, -0.58 * s, 0.1 * s, 1.16 * s)
        _fill(ctx, rgb("#e9d9a8"), INK, 0.04 * s)
    ctx.restore()


def _pick(ctx, s):
    """A pick: an iron head curved over a wooden shaft."""
    ctx.save()
    ctx.rotate(math.pi / 4)
    draw.rounded(ctx, -0.06 * s, -0.4 * s, 0.12 * s, 1.0 * s, 0.05 * s)
    _fill(ctx, rgb("#9c6a3a"), INK, 0.05 * s)
    ctx.move_to(-0.62 * s, -0.16 * s)
    ctx.curve_to(-0.3 * s, -0.58 * s, 0.3 * s, -0.58 * s, 0.62 * s, -0.16 * s)
    ctx.curve_to(0.3 * s, -0.32 * s, -0.3 * s, -0.32 * s, -0.62 * s, -0.16 * s)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.5 * s, -0.2 * s, rgb("#d5dde3"), rgb("#6d7880")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    ctx.restore()


def _sack(ctx, s):
    """Extra resources: a full sack with a gold plus."""
    ctx.move_to(-0.2 * s, -0.3 * s)
    ctx.curve_to(-0.7 * s, 0.0, -0.6 * s, 0.56 * s, 0.0, 0.56 * s)
    ctx.curve_to(0.6 * s, 0.56 * s, 0.7 * s, 0.0, 0.2 * s, -0.3 * s)
    ctx.close_path()
    ctx.set_source(draw.vertical(-0.3 * s, 0.56 * s, rgb("#e9c98d"), rgb("#a87b3e")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    _poly(ctx, [(-0.22 * s, -0.3 * s), (0.22 * s, -0.3 * s), (0.3 * s, -0.56 * s), (-0.3 * s, -0.56 * s)])
    _fill(ctx, rgb("#c9a263"), INK, 0.05 * s)
    ctx.rectangle(-0.24 * s, -0.34 * s, 0.48 * s, 0.08 * s)
    _fill(ctx, rgb("#7a4a22"), INK, 0.03 * s)
    for (x0, y0, x1, y1) in ((-0.18, 0.18, 0.18, 0.18), (0.0, 0.0, 0.0, 0.36)):
        ctx.move_to(x0 * s, y0 * s)
        ctx.line_to(x1 * s, y1 * s)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.18 * s)
    ctx.stroke_preserve()
    ctx.set_source_rgba(*rgb("#ffd54f"))
    ctx.set_line_width(0.1 * s)
    ctx.stroke()


def _gift(ctx, s):
    """The special bonus: a wrapped present with a bow."""
    draw.rounded(ctx, -0.46 * s, -0.12 * s, 0.92 * s, 0.64 * s, 0.06 * s)
    ctx.set_source(draw.vertical(-0.12 * s, 0.52 * s, rgb("#ff8fb8"), rgb("#c2386e")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(0.06 * s)
    ctx.stroke()
    draw.rounded(ctx, -0.54 * s, -0.3 * s, 1.08 * s, 0.22 * s, 0.05 * s)
    _fill(ctx, rgb("#ff6fa2"), INK, 0.06 * s)
    ctx.rectangle(-0.08 * s, -0.3 * s, 0.16 * s, 0.82 * s)
    _fill(ctx, rgb("#ffe27a"), INK, 0.04 * s)
    for side in (-1, 1):
        _oval(ctx, side * 0.18 * s, -0.42 * s, 0.17 * s, 0.1 * s, side * 0.5)
        _fill(ctx, rgb("#ffe27a"), INK, 0.05 * s)


# name -> (ground colour, pictogram); the tools also mark the key chips of their kind
POWERUPS = {
    "Tornado": ("#6d7f96", _funnel), "Freeze": ("#3f8fd0", _snowflake),
    "Earthquake": ("#8a6a4a", _cracked_ground), "FertileSoil": ("#4f8f3a", _sprout),
    "VantagePoint": ("#7a5fa8", _spyglass), "TidalWave": ("#1f5f9a", _wave),
    "Hurricane": ("#4d6a7f", _cyclone), "Lightning": ("#40356e", _bolt),
    "WindStorm": ("#5f9fb0", _gusts), "ExtraResources": ("#3f7f5a", _sack),
    "SpecialBonus": ("#8a3f6e", _gift), "Key": ("#7f5a2a", _key),
    "Machete": ("#3f6f3a", _machete), "Raft": ("#2f6f8f", _raft), "Pick": ("#5f5f6f", _pick),
}
TOOLS = (_key, _machete, _raft, _pick)  # key chips and key items by kind: gate, bur, river, wall


def fam_powerup(ctx, w, h, p):
    """A power-up or key item icon ("power" as in POWERUPS): its pictogram on a medallion."""
    ground, picture = POWERUPS[p.get("power", "Tornado")]
    cx, cy, r = _medallion(ctx, w, h, rgb(ground))
    ctx.save()
    ctx.translate(cx, cy)
    picture(ctx, r * 1.3)
    ctx.restore()


def fam_keychip(ctx, w, h, p):
    """A key chip ("kind" 0..3): a nailed wooden board with the tool that opens its lock;
    frame 1 (hovered) glows."""
    kind = int(p.get("kind", "0"))
    m = 2.5
    draw.rounded(ctx, m + 1, m + 2, w - 2 * m, h - 2 * m, 5)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    draw.rounded(ctx, m, m, w - 2 * m, h - 2 * m, 5)
    ctx.set_source(draw.vertical(m, h - m, rgb("#d9a866"), rgb("#8a5a2c")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.6)
    ctx.stroke()
    for y in (h * 0.36, h * 0.64):  # the planks
        ctx.move_to(m + 2, y)
        ctx.line_to(w - m - 2, y)
    ctx.set_source_rgba(*rgb("#6b4220", 0.8))
    ctx.set_line_width(1.0)
    ctx.stroke()
    for x, y in ((m + 5, m + 5), (w - m - 5, m + 5), (m + 5, h - m - 5), (w - m - 5, h - m - 5)):
        ctx.arc(x, y, 1.8, 0, 2 * math.pi)
        _fill(ctx, rgb("#d8d8d8"), INK, 0.8)
    if p.get("frame", "0") != "0":
        g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
        g.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.6)
        g.add_color_stop_rgba(1, 1, 0.95, 0.7, 0)
        draw.rounded(ctx, m, m, w - 2 * m, h - 2 * m, 5)
        ctx.set_source(g)
        ctx.fill()
    ctx.save()
    ctx.translate(w / 2, h / 2)
    TOOLS[kind](ctx, min(w, h) * 0.52)
    ctx.restore()


# ------------------------------------------------------------------ tiles

# Seen around a chip: a chip covers the middle of its tile, so that each kind shows itself on
# its rim and in its corners (what a hint names of a tile, it names there).
TILE_GROUNDS = {
    "floor": "#d3cebf", "sand": "#e9c374", "stone": "#9ba1a7", "sandstone": "#b7683f",
    "bonus": "#e9c374", "extra": "#e9c374", "ice": "#d4effa", "turf": "#86b85c",
    "edged": "#e9c374", "root": "#6e4a2e", "glint": "#efd894",
}


def _tile_base(ctx, w, h, c, radius=7):
    draw.rounded(ctx, 1, 1, w - 2, h - 2, radius)
    ctx.set_source(draw.vertical(0, h, draw.shade(c, 0.12), draw.shade(c, -0.12)))
    ctx.fill()


def _tile_outline(ctx, w, h, c, radius=7):
    draw.rounded(ctx, 1, 1, w - 2, h - 2, radius)
    ctx.set_source_rgba(*draw.shade(c, -0.45)[:3], 0.85)
    ctx.set_line_width(1.4)
    ctx.stroke()


def _grains(ctx, w, h, c, rng, count):
    for _ in range(count):
        ctx.arc(rng.uniform(4, w - 4), rng.uniform(4, h - 4), rng.uniform(0.6, 1.4), 0, 2 * math.pi)
        ctx.set_source_rgba(*draw.shade(c, rng.choice([-0.3, 0.25]))[:3], 0.7)
        ctx.fill()


def _ripples(ctx, w, h, c):
    """Wind ripples across sand, in the corners and along the sides too."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(6):
        y = 5 + k * (h - 10) / 5.0
        ctx.move_to(3, y)
        for x in range(3, w - 3, 10):
            ctx.curve_to(x + 3, y - 2.5, x + 7, y - 2.5, x + 10, y)
        ctx.set_source_rgba(*draw.shade(c, -0.28)[:3], 0.55)
        ctx.set_line_width(1.3)
        ctx.stroke()


def _sparkle(ctx, x, y, r, colour=(1, 1, 1, 1)):
    draw.polygon(ctx, x, y, r, 4, start=0, inner=r * 0.28)
    ctx.set_source_rgba(*colour)
    ctx.fill()


def fam_boardtile(ctx, w, h, p):
    """A board tile of a kind (TILE_GROUNDS); the stone's second frame is cracked."""
    kind = p.get("kind", "sand")
    c = rgb(TILE_GROUNDS[kind])
    rng = random.Random("tile-" + kind)
    frame = int(p.get("frame", "0"))
    _tile_base(ctx, w, h, c)
    if kind == "floor":
        # a smooth paving slab: a bevel and nothing to break
        draw.rounded(ctx, 4, 4, w - 8, h - 8, 5)
        ctx.set_source_rgba(1, 1, 1, 0.35)
        ctx.set_line_width(1.5)
        ctx.stroke()
    elif kind in ("sand", "bonus", "extra", "edged", "glint"):
        _ripples(ctx, w, h, c)
        _grains(ctx, w, h, c, rng, 24)
    elif kind == "stone":
        # four cobbles in mortar
        for i in range(2):
            for j in range(2):
                x0, y0 = 3 + i * (w - 6) / 2.0, 3 + j * (h - 6) / 2.0
                draw.rounded(ctx, x0 + 1, y0 + 1, (w - 6) / 2.0 - 2, (h - 6) / 2.0 - 2, 6)
                ctx.set_source(draw.vertical(y0, y0 + h / 2, draw.shade(c, 0.3), draw.shade(c, -0.2)))
                ctx.fill_preserve()
                ctx.set_source_rgba(*draw.shade(c, -0.55)[:3], 0.9)
                ctx.set_line_width(1.2)
                ctx.stroke()
        if frame:
            for x0, y0, pts in ((3, 10, ((14, 18), (22, 14), (34, 24))), (54, 46, ((44, 40), (36, 44), (24, 36))),
                                (40, 3, ((42, 12), (50, 18))), (8, 54, ((14, 44), (10, 36)))):
                ctx.move_to(x0, y0)
                for x, y in pts:
                    ctx.line_to(x, y)
                ctx.set_source_rgba(0.1, 0.1, 0.12, 0.85)
                ctx.set_line_width(1.8)
                ctx.stroke()
    elif kind == "sandstone":
        # layered rock: bands of darker and lighter strata
        for k in range(7):
            y = 2 + k * (h - 4) / 7.0
            ctx.rectangle(1, y, w - 2, (h - 4) / 14.0)
            ctx.set_source_rgba(*draw.shade(c, -0.3 if k % 2 else 0.22)[:3], 0.7)
            ctx.fill()
        _grains(ctx, w, h, c, rng, 14)
    elif kind == "ice":
        for k in range(5):  # frosty facets
            x = rng.uniform(0, w)
            ctx.move_to(x, 1)
            ctx.line_to(x + rng.uniform(-14, 14), h - 1)
            ctx.set_source_rgba(1, 1, 1, 0.55)
            ctx.set_line_width(1.2)
            ctx.stroke()
        draw.rounded(ctx, 3, 3, w - 6, h - 6, 6)
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.set_line_width(3)
        ctx.stroke()
        for x, y in ((7, 7), (w - 7, h - 7)):
            _sparkle(ctx, x, y, 5)
    elif kind == "turf":
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        for _ in range(70):  # blades of grass, thick along the rim
            x, y = rng.uniform(3, w - 3), rng.uniform(6, h - 2)
            ctx.move_to(x, y)
            ctx.line_to(x + rng.uniform(-2, 2), y - rng.uniform(3, 6))
            ctx.set_source_rgba(*draw.shade(c, rng.choice([-0.35, 0.3]))[:3], 0.9)
            ctx.set_line_width(1.1)
            ctx.stroke()
    elif kind == "root":
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        for _ in range(6):
            ctx.move_to(rng.uniform(2, w - 2), rng.uniform(2, h - 2))
            ctx.curve_to(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0, w), rng.uniform(0, h),
                         rng.uniform(2, w - 2), rng.uniform(2, h - 2))
            ctx.set_source_rgba(*rgb("#c89a64", 0.9))
            ctx.set_line_width(2)
            ctx.stroke()
    if kind == "edged":
        # a crust of darker, harder sand round the rim
        draw.rounded(ctx, 3.5, 3.5, w - 7, h - 7, 6)
        ctx.set_source_rgba(*rgb("#8a5a2a", 0.95))
        ctx.set_line_width(5)
        ctx.stroke()
        draw.rounded(ctx, 6.5, 6.5, w - 13, h - 13, 4)
        ctx.set_source_rgba(1, 0.95, 0.8, 0.7)
        ctx.set_line_width(1.2)
        ctx.stroke()
    elif kind == "bonus":
        # the sun mark: a sunlit rim, and rays that reach past any chip into the corners
        glow = cairo.LinearGradient(0, 0, 0, h)
        glow.add_color_stop_rgba(0, *rgb("#ffd23a", 0.95))
        glow.add_color_stop_rgba(1, *rgb("#f08a1c", 0.95))
        draw.rounded(ctx, 3.5, 3.5, w - 7, h - 7, 6)
        ctx.set_source(glow)
        ctx.set_line_width(5)
        ctx.stroke()
        for k in range(12):
            a = k * math.pi / 6
            reach = 31 if k % 3 == 0 else 27
            corner = 36 if k % 3 == 1 else reach
            r1 = min(corner, 38)
            x0, y0 = w / 2 + 20 * math.cos(a), h / 2 + 20 * math.sin(a)
            ctx.move_to(w / 2 + 18 * math.cos(a - 0.12), h / 2 + 18 * math.sin(a - 0.12))
            ctx.line_to(w / 2 + r1 * math.cos(a), h / 2 + r1 * math.sin(a))
            ctx.line_to(w / 2 + 18 * math.cos(a + 0.12), h / 2 + 18 * math.sin(a + 0.12))
            ctx.close_path()
        ctx.set_source_rgba(*rgb("#f08a1c"))
        ctx.fill_preserve()
        ctx.set_source_rgba(*rgb("#9a4a0a"))
        ctx.set_line_width(1)
        ctx.stroke()
        ctx.arc(w / 2, h / 2, 19, 0, 2 * math.pi)
        _fill(ctx, rgb("#ffc93c"), rgb("#9a4a0a"), 1.2)
    elif kind == "extra":
        # a leaf in each corner, pointing out
        for cx, cy, a in ((9, 9, -3 * math.pi / 4), (w - 9, 9, -math.pi / 4), (9, h - 9, 3 * math.pi / 4),
                          (w - 9, h - 9, math.pi / 4)):
            ctx.save()
            ctx.translate(cx, cy)
            ctx.rotate(a)
            ctx.move_to(-8, 0)
            ctx.curve_to(-3, -6.5, 5, -6.5, 9, 0)
            ctx.curve_to(5, 6.5, -3, 6.5, -8, 0)
            ctx.close_path()
            ctx.restore()
            _fill(ctx, rgb("#4caf50"), rgb("#1f5f22"), 1.0)
    elif kind == "glint":
        # glints of mica on the rim, each a gold star with a white heart
        for x, y, r in ((8, 8, 9), (w - 8, 8, 7), (8, h - 8, 7), (w - 8, h - 8, 9), (w / 2, 5, 5.5),
                        (w / 2, h - 5, 5.5), (5, h / 2, 5.5), (w - 5, h / 2, 5.5), (w * 0.28, 4, 3.5),
                        (w * 0.72, h - 4, 3.5), (4, h * 0.72, 3.5), (w - 4, h * 0.28, 3.5)):
            glow = cairo.RadialGradient(x, y, 0, x, y, r * 1.3)
            glow.add_color_stop_rgba(0, 1, 1, 0.85, 0.9)
            glow.add_color_stop_rgba(1, 1, 1, 0.85, 0)
            ctx.arc(x, y, r * 1.3, 0, 2 * math.pi)
            ctx.set_source(glow)
            ctx.fill()
            draw.polygon(ctx, x, y, r, 4, start=0, inner=r * 0.3)
            _fill(ctx, rgb("#ffd23a"), rgb("#8a5a00"), 0.8)
            _sparkle(ctx, x, y, r * 0.45)
    _tile_outline(ctx, w, h, c)


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
