"""The finale's wall of the artefacts and the door in it, drawn with cairo.

The wall is old sandstone laid in courses, weathered, with moss in its joints and sand
drifted at its foot; a carved frame stands around the place of the door. The door is a
separate picture (it fades when it opens) with the keyhole where the key turns.
"""
import math
import random

import cairo

from shapes import rounded

SANDSTONE = [(0.80, 0.66, 0.47), (0.74, 0.60, 0.42), (0.85, 0.72, 0.52), (0.70, 0.55, 0.38), (0.78, 0.62, 0.40)]
MORTAR = (0.30, 0.22, 0.15)
MOSS = (0.36, 0.48, 0.22)
SAND = (0.91, 0.80, 0.57)


def _block(ctx, rng, x, y, w, h, tone):
    """One dressed stone: rounded a little by wear, lit from the top left."""
    r = min(w, h) * 0.12
    rounded(ctx, x, y, w, h, r)
    g = cairo.LinearGradient(x, y, x + w * 0.3, y + h)
    g.add_color_stop_rgb(0, *[min(1.0, c * 1.12) for c in tone])
    g.add_color_stop_rgb(1, *[c * 0.86 for c in tone])
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*MORTAR, 0.55)
    ctx.set_line_width(2.0)
    ctx.stroke()
    # lit top edge, shaded lower edge
    ctx.move_to(x + r, y + 2.5)
    ctx.line_to(x + w - r, y + 2.5)
    ctx.set_source_rgba(1, 0.95, 0.82, 0.35)
    ctx.set_line_width(2.0)
    ctx.stroke()
    ctx.move_to(x + r, y + h - 2.5)
    ctx.line_to(x + w - r, y + h - 2.5)
    ctx.set_source_rgba(*MORTAR, 0.35)
    ctx.stroke()
    # grain and pits of the weathered face
    for _ in range(int(w * h / 500)):
        px, py = rng.uniform(x + 4, x + w - 4), rng.uniform(y + 4, y + h - 4)
        ctx.arc(px, py, rng.uniform(0.6, 1.8), 0, 2 * math.pi)
        ctx.set_source_rgba(*MORTAR, rng.uniform(0.15, 0.35))
        ctx.fill()
    if rng.random() < 0.22:  # a crack running into the stone
        px, py = x + rng.uniform(0.2, 0.8) * w, y + (0 if rng.random() < 0.5 else h)
        ctx.move_to(px, py)
        for _ in range(4):
            px += rng.uniform(-10, 10)
            py += (h / 5) * (1 if py < y + h / 2 else -1)
            ctx.line_to(px, py)
        ctx.set_source_rgba(*MORTAR, 0.6)
        ctx.set_line_width(1.3)
        ctx.stroke()


def _moss(ctx, rng, x, y, spread):
    for _ in range(14):
        ctx.arc(x + rng.uniform(-spread, spread), y + rng.uniform(-spread * 0.35, spread * 0.35),
                rng.uniform(2.5, 6.5), 0, 2 * math.pi)
        c = [v * rng.uniform(0.8, 1.15) for v in MOSS]
        ctx.set_source_rgba(*c, 0.85)
        ctx.fill()


def wall(ctx, w, h, p):
    """The wall, the size of the screen; door="x y w h" leaves a carved frame around that
    place (the door's own picture lies over it)."""
    rng = random.Random(p.get("seed", "wall"))
    ctx.set_source_rgb(*MORTAR)
    ctx.paint()
    course = 56
    row = 0
    y = -12.0
    while y < h:
        x = -rng.uniform(10, 70) if row % 2 else -rng.uniform(60, 120)
        while x < w:
            bw = rng.uniform(96, 168)
            _block(ctx, rng, x + 2, y + 2, bw - 4, course - 4, rng.choice(SANDSTONE))
            if rng.random() < 0.12:
                _moss(ctx, rng, x + rng.uniform(0, bw), y + course - 2, 16)
            x += bw
        y += course
        row += 1
    if p.get("door"):
        dx, dy, dw, dh = [float(v) for v in p["door"].split()]
        _door_frame(ctx, rng, dx, dy, dw, dh)
    # sand drifted against the foot of the wall
    ctx.move_to(0, h)
    ctx.line_to(0, h - 70)
    for k in range(1, 9):
        ctx.curve_to(w * (k - 0.66) / 8, h - 70 - rng.uniform(0, 30), w * (k - 0.33) / 8, h - 60 + rng.uniform(-10, 15),
                     w * k / 8, h - 62 + rng.uniform(-18, 12))
    ctx.line_to(w, h)
    ctx.close_path()
    g = cairo.LinearGradient(0, h - 100, 0, h)
    g.add_color_stop_rgb(0, *SAND)
    g.add_color_stop_rgb(1, *[c * 0.8 for c in SAND])
    ctx.set_source(g)
    ctx.fill()
    for _ in range(260):
        ctx.arc(rng.uniform(0, w), rng.uniform(h - 55, h), rng.uniform(0.6, 1.6), 0, 2 * math.pi)
        ctx.set_source_rgba(0.55, 0.42, 0.26, rng.uniform(0.3, 0.6))
        ctx.fill()
    # torchlight on the middle, dusk in the corners
    g = cairo.RadialGradient(w / 2, h * 0.5, h * 0.15, w / 2, h * 0.5, w * 0.72)
    g.add_color_stop_rgba(0, 1.0, 0.85, 0.55, 0.12)
    g.add_color_stop_rgba(0.55, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(1, 0.08, 0.04, 0.02, 0.55)
    ctx.set_source(g)
    ctx.paint()


def _door_frame(ctx, rng, x, y, w, h):
    """Jambs and a lintel of larger carved stones around the door's place."""
    m = 34
    stone = (0.66, 0.52, 0.36)
    for k in range(5):  # jambs of five stones each side
        sy = y + k * h / 5
        for sx in (x - m, x + w):
            _block(ctx, rng, sx, sy + 1, m, h / 5 - 2, stone)
    _block(ctx, rng, x - m - 14, y - 58, w + 2 * m + 28, 58, (0.62, 0.48, 0.33))
    # the carved band of the lintel: a row of suns and waves
    for k in range(7):
        cx = x - m + (w + 2 * m) * (k + 0.5) / 7
        cy = y - 29
        if k % 2 == 0:
            ctx.arc(cx, cy, 9, 0, 2 * math.pi)
            for a in range(8):
                t = a * math.pi / 4
                ctx.move_to(cx + 11 * math.cos(t), cy + 11 * math.sin(t))
                ctx.line_to(cx + 16 * math.cos(t), cy + 16 * math.sin(t))
        else:
            ctx.move_to(cx - 16, cy + 4)
            ctx.curve_to(cx - 8, cy - 8, cx, cy + 8, cx + 8, cy - 4)
            ctx.curve_to(cx + 12, cy - 8, cx + 14, cy - 2, cx + 16, cy - 4)
        ctx.set_source_rgba(*MORTAR, 0.8)
        ctx.set_line_width(2.4)
        ctx.stroke()
    # shadow of the recess the door stands in
    ctx.rectangle(x - 4, y - 2, w + 8, h + 4)
    ctx.set_source_rgba(0.1, 0.06, 0.03, 0.95)
    ctx.fill()


def door(ctx, w, h, p):
    """The stone door: two leaves under a round arch, the artefact's sun carved over them and
    the keyhole at key="x y"."""
    rng = random.Random(p.get("seed", "door"))
    kx, ky = [float(v) for v in p.get("key", "%g %g" % (w / 2, h / 2)).split()]
    b = 6

    def outline():
        r = w / 2 - b
        ctx.move_to(b, h - b)
        ctx.line_to(b, b + r)
        ctx.arc(w / 2, b + r, r, math.pi, 2 * math.pi)
        ctx.line_to(w - b, h - b)
        ctx.close_path()

    outline()
    g = cairo.LinearGradient(0, 0, w, h)
    g.add_color_stop_rgb(0, 0.62, 0.50, 0.36)
    g.add_color_stop_rgb(1, 0.44, 0.34, 0.24)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*MORTAR)
    ctx.set_line_width(2 * b)
    ctx.stroke()
    ctx.save()
    outline()
    ctx.clip()
    for _ in range(900):  # the stone's grain
        ctx.arc(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.5, 1.6), 0, 2 * math.pi)
        ctx.set_source_rgba(*MORTAR, rng.uniform(0.1, 0.3))
        ctx.fill()
    # the seam between the leaves, and their panels
    ctx.move_to(w / 2, b + 40)
    ctx.line_to(w / 2, h)
    ctx.set_source_rgba(*MORTAR, 0.9)
    ctx.set_line_width(3)
    ctx.stroke()
    for x0 in (b + 18, w / 2 + 12):
        for y0, ph in ((h * 0.42, h * 0.2), (h * 0.7, h * 0.22)):
            ctx.rectangle(x0, y0, w / 2 - b - 30, ph)
            ctx.set_source_rgba(1, 0.92, 0.75, 0.18)
            ctx.set_line_width(3)
            ctx.stroke()
            ctx.rectangle(x0 + 2, y0 + 2, w / 2 - b - 30, ph)
            ctx.set_source_rgba(*MORTAR, 0.45)
            ctx.set_line_width(1.5)
            ctx.stroke()
    ctx.restore()
    # the artefact's sun in the arch
    cx, cy, r = w / 2, h * 0.2, w * 0.13
    for k in range(12):
        t = k * math.pi / 6
        ctx.move_to(cx + r * 1.15 * math.cos(t), cy + r * 1.15 * math.sin(t))
        ctx.line_to(cx + r * 1.6 * math.cos(t + 0.13), cy + r * 1.6 * math.sin(t + 0.13))
        ctx.line_to(cx + r * 1.6 * math.cos(t - 0.13), cy + r * 1.6 * math.sin(t - 0.13))
        ctx.close_path()
    ctx.set_source_rgb(0.80, 0.62, 0.28)
    ctx.fill_preserve()
    ctx.set_source_rgb(*MORTAR)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r)
    g.add_color_stop_rgb(0, 0.98, 0.84, 0.45)
    g.add_color_stop_rgb(1, 0.76, 0.55, 0.20)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*MORTAR)
    ctx.stroke()
    # studs along the leaves
    for y0 in (h * 0.36, h * 0.66, h * 0.94):
        for x0 in (b + 12, w / 2 - 10, w / 2 + 10, w - b - 12):
            ctx.arc(x0, y0, 4, 0, 2 * math.pi)
            ctx.set_source_rgb(0.72, 0.56, 0.26)
            ctx.fill_preserve()
            ctx.set_source_rgb(*MORTAR)
            ctx.set_line_width(1.2)
            ctx.stroke()
    # the keyhole in its golden ring
    ctx.arc(kx, ky, 30, 0, 2 * math.pi)
    ctx.set_source_rgb(0.84, 0.66, 0.26)
    ctx.fill_preserve()
    ctx.set_source_rgb(*MORTAR)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.arc(kx, ky - 6, 8, 0, 2 * math.pi)
    ctx.move_to(kx - 5, ky - 2)
    ctx.line_to(kx - 9, ky + 18)
    ctx.line_to(kx + 9, ky + 18)
    ctx.line_to(kx + 5, ky - 2)
    ctx.close_path()
    ctx.set_source_rgb(0.08, 0.05, 0.03)
    ctx.fill()
