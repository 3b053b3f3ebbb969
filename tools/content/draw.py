"""Image families of the content pack, drawn with cairo.

Each family is one function that draws one picture from a few parameters onto a fresh
ARGB32 surface; the pack's look comes from the shared palette below. Pictures are written as
8-bit RGBA PNG (cairo's own writer), the form the engine's decoder takes.
"""
import math
import random

import cairo

import animals
import finale
from shapes import rounded  # noqa: F401  (drawn with as draw.rounded too)

# The finale's wall and door (tools/content/finale.py).
fam_final_wall = finale.wall
fam_final_door = finale.door

# The pack's palette: sea, sand, leaf and sunset tones.
PALETTE = {
    "ink": (0.16, 0.20, 0.24),
    "cream": (0.98, 0.95, 0.86),
    "sand": (0.90, 0.80, 0.58),
    "sand_dark": (0.74, 0.61, 0.40),
    "stone": (0.58, 0.59, 0.60),
    "stone_dark": (0.38, 0.39, 0.42),
    "leaf": (0.36, 0.66, 0.36),
    "sea": (0.16, 0.52, 0.66),
    "sky": (0.55, 0.80, 0.90),
    "sun": (0.98, 0.78, 0.30),
    "coral": (0.92, 0.42, 0.36),
    "plum": (0.56, 0.36, 0.64),
    "wood": (0.56, 0.38, 0.22),
    "white": (1.0, 1.0, 1.0),
    "black": (0.0, 0.0, 0.0),
    # one roof colour per island location
    "loc1": (0.90, 0.45, 0.45), "loc2": (0.96, 0.64, 0.38), "loc3": (0.49, 0.34, 0.76),
    "loc4": (0.94, 0.33, 0.31), "loc5": (0.31, 0.76, 0.97), "loc6": (1.0, 0.72, 0.30),
}


def colour(value):
    """A palette name, '#rrggbb' or '#rrggbbaa' -> (r, g, b, a)."""
    if value in PALETTE:
        return PALETTE[value] + (1.0,)
    v = value.lstrip("#")
    parts = [int(v[i:i + 2], 16) / 255.0 for i in range(0, len(v), 2)]
    return tuple(parts + [1.0] * (4 - len(parts)))


def shade(c, f):
    """Lighter (f > 0) or darker (f < 0) of one colour."""
    r, g, b, a = c
    if f >= 0:
        return (r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a)
    return (r * (1 + f), g * (1 + f), b * (1 + f), a)


def vertical(y0, y1, top, bottom):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *top)
    g.add_color_stop_rgba(1, *bottom)
    return g


def polygon(ctx, cx, cy, r, sides, start=-math.pi / 2, inner=None):
    points = []
    for i in range(sides * (2 if inner else 1)):
        a = start + i * math.pi * 2 / (sides * (2 if inner else 1))
        rr = inner if inner and i % 2 else r
        points.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


# ------------------------------------------------------------------ families
# Each takes (ctx, w, h, p) with p the element's attributes (strings) and draws the picture.

def fam_solid(ctx, w, h, p):
    ctx.set_source_rgba(*colour(p.get("color", "black")))
    ctx.paint()


def fam_gradient(ctx, w, h, p):
    """A backdrop: vertical gradient, optional soft hills and a sun."""
    ctx.set_source(vertical(0, h, colour(p.get("top", "sky")), colour(p.get("bottom", "sand"))))
    ctx.paint()
    rng = random.Random(p.get("seed", "1"))
    hills = int(p.get("hills", "0"))
    for i in range(hills):
        c = shade(colour(p.get("hill", "leaf")), -0.15 * i)
        y = h * (0.55 + 0.12 * i)
        ctx.move_to(0, h)
        ctx.line_to(0, y)
        for k in range(1, 9):
            ctx.curve_to(w * (k - 0.66) / 8, y - rng.uniform(10, 50), w * (k - 0.33) / 8, y + rng.uniform(-20, 20),
                         w * k / 8, y + rng.uniform(-25, 25))
        ctx.line_to(w, h)
        ctx.close_path()
        ctx.set_source_rgba(*c[:3], 0.85)
        ctx.fill()
    if p.get("sun"):
        g = cairo.RadialGradient(w * 0.8, h * 0.2, 0, w * 0.8, h * 0.2, h * 0.25)
        g.add_color_stop_rgba(0, *colour("sun")[:3], 0.9)
        g.add_color_stop_rgba(1, *colour("sun")[:3], 0.0)
        ctx.set_source(g)
        ctx.paint()


def fam_glow(ctx, w, h, p):
    """A soft round light fading to transparent."""
    c = colour(p.get("color", "white"))
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, min(w, h) / 2)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], float(p.get("alpha", "1")))
    g.add_color_stop_rgba(float(p.get("core", "0.2")), c[0], c[1], c[2], float(p.get("alpha", "1")) * 0.7)
    g.add_color_stop_rgba(1, c[0], c[1], c[2], 0)
    ctx.set_source(g)
    ctx.paint()


def fam_softrect(ctx, w, h, p):
    """A white square with soft edges (tinted by code)."""
    c = colour(p.get("color", "white"))
    # Many thin, faint layers: a few thick ones show as rings.
    for i in range(24):
        inset = i * min(w, h) / 56
        rounded(ctx, inset, inset, w - 2 * inset, h - 2 * inset, min(w, h) / 5)
        ctx.set_source_rgba(c[0], c[1], c[2], 0.055 * c[3])
        ctx.fill()


def fam_star(ctx, w, h, p):
    c = colour(p.get("color", "white"))
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
    g.add_color_stop_rgba(0, *c[:3], 1)
    g.add_color_stop_rgba(1, *c[:3], 0.2)
    polygon(ctx, w / 2, h / 2, w / 2 - 1, int(p.get("points", "5")), inner=w * float(p.get("inner", "0.18")))
    ctx.set_source(g)
    ctx.fill()


def fam_leaf(ctx, w, h, p):
    c = colour(p.get("color", "leaf"))
    ctx.move_to(w / 2, 2)
    ctx.curve_to(w - 2, h * 0.3, w * 0.8, h * 0.8, w / 2, h - 2)
    ctx.curve_to(w * 0.2, h * 0.8, 2, h * 0.3, w / 2, 2)
    ctx.set_source(vertical(0, h, shade(c, 0.3), shade(c, -0.2)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*shade(c, -0.4)[:3], 0.8)
    ctx.set_line_width(1)
    ctx.stroke()
    ctx.move_to(w / 2, 4)
    ctx.line_to(w / 2, h - 4)
    ctx.stroke()


def fam_water(ctx, w, h, p):
    """Translucent water that tiles both ways: a wash with soft brighter ripples."""
    c = colour(p.get("color", "sea"))
    ctx.set_source_rgba(c[0], c[1], c[2], float(p.get("alpha", "0.45")))
    ctx.paint()
    rng = random.Random(p.get("seed", "1"))
    for _ in range(int(p.get("ripples", "10"))):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        rw, rh = rng.uniform(w * 0.15, w * 0.4), rng.uniform(h * 0.03, h * 0.08)
        # drawn again one tile over where it crosses an edge, so the picture wraps
        for dx in (-w, 0, w):
            for dy in (-h, 0, h):
                ctx.save()
                ctx.translate(x + dx, y + dy)
                ctx.scale(rw, rh)
                ctx.arc(0, 0, 1, 0, 2 * math.pi)
                ctx.restore()
                ctx.set_source_rgba(1, 1, 1, 0.22)
                ctx.fill()


def fam_bubble(ctx, w, h, p):
    r = min(w, h) / 2 - 1
    g = cairo.RadialGradient(w * 0.4, h * 0.4, 0, w / 2, h / 2, r)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.1)
    g.add_color_stop_rgba(0.8, 0.8, 0.95, 1, 0.35)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.9)
    ctx.arc(w / 2, h / 2, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(w * 0.36, h * 0.34, r * 0.18, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.fill()


def fam_spiral(ctx, w, h, p):
    c = colour(p.get("color", "sun"))
    for k in range(8):
        a = k * math.pi / 4
        ctx.save()
        ctx.translate(w / 2, h / 2)
        ctx.rotate(a)
        ctx.scale(w / 4, h / 9)
        ctx.arc(1, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.set_source_rgba(*c[:3], 0.7)
        ctx.fill()
    ctx.arc(w / 2, h / 2, w / 8, 0, 2 * math.pi)
    ctx.set_source_rgba(*shade(c, -0.3)[:3], 1)
    ctx.fill()


def fam_chip(ctx, w, h, p):
    """A chip: one of eight shapes in its colour, with a highlight; frame 1 adds a shine."""
    c = colour(p.get("color", "coral"))
    shape = p.get("shape", "circle")
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    ctx.save()
    ctx.translate(1.5, 2.5)  # drop shadow
    _chip_path(ctx, shape, cx, cy, r)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    ctx.restore()
    _chip_path(ctx, shape, cx, cy, r)
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r * 1.1)
    g.add_color_stop_rgba(0, *shade(c, 0.55))
    g.add_color_stop_rgba(0.6, *c)
    g.add_color_stop_rgba(1, *shade(c, -0.35))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*shade(c, -0.5)[:3], 0.9)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.save()
    ctx.translate(cx - r * 0.3, cy - r * 0.42)
    ctx.scale(r * 0.32, r * 0.16)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.fill()
    for i in range(int(p.get("dots", "0"))):
        ctx.arc(cx + (i - (int(p["dots"]) - 1) / 2.0) * r * 0.45, cy + r * 0.45, r * 0.12, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.95)
        ctx.fill()
    if p.get("frame", "0") != "0":
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.45)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        _chip_path(ctx, shape, cx, cy, r)
        ctx.set_source(g)
        ctx.fill()


def _chip_path(ctx, shape, cx, cy, r):
    if shape == "circle":
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
    elif shape == "diamond":
        polygon(ctx, cx, cy, r, 4)
    elif shape == "square":
        rounded(ctx, cx - r * 0.82, cy - r * 0.82, r * 1.64, r * 1.64, r * 0.3)
    elif shape == "triangle":
        polygon(ctx, cx, cy + r * 0.15, r * 1.05, 3)
    elif shape == "hexagon":
        polygon(ctx, cx, cy, r, 6, start=0)
    elif shape == "star":
        polygon(ctx, cx, cy, r * 1.05, 5, inner=r * 0.5)
    elif shape == "drop":
        ctx.move_to(cx, cy - r)
        ctx.curve_to(cx + r * 0.9, cy - r * 0.1, cx + r * 0.9, cy + r, cx, cy + r)
        ctx.curve_to(cx - r * 0.9, cy + r, cx - r * 0.9, cy - r * 0.1, cx, cy - r)
        ctx.close_path()
    elif shape == "leaf":
        ctx.move_to(cx - r, cy + r * 0.6)
        ctx.curve_to(cx - r, cy - r, cx + r * 0.4, cy - r, cx + r, cy - r * 0.9)
        ctx.curve_to(cx + r * 0.9, cy + r * 0.4, cx + r * 0.2, cy + r, cx - r, cy + r * 0.6)
        ctx.close_path()
    else:
        raise ValueError("unknown chip shape " + shape)


def fam_tile(ctx, w, h, p):
    """A board tile: a rounded square of its material with speckles; crack > 0 draws cracks."""
    c = colour(p.get("color", "sand"))
    rng = random.Random(p.get("seed", p.get("color", "1")))
    rounded(ctx, 1, 1, w - 2, h - 2, 7)
    ctx.set_source(vertical(0, h, shade(c, 0.15), shade(c, -0.15)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*shade(c, -0.4)[:3], 0.7)
    ctx.set_line_width(1.2)
    ctx.stroke()
    for _ in range(int(p.get("speckles", "18"))):
        ctx.arc(rng.uniform(6, w - 6), rng.uniform(6, h - 6), rng.uniform(0.8, 2.4), 0, 2 * math.pi)
        ctx.set_source_rgba(*shade(c, rng.choice([-0.3, 0.3]))[:3], 0.6)
        ctx.fill()
    cracks = int(p.get("crack", "0")) + int(p.get("frame", "0")) * int(p.get("crackPerFrame", "0"))
    for k in range(cracks):
        x, y = w / 2 + rng.uniform(-8, 8), h / 2 + rng.uniform(-8, 8)
        ctx.move_to(x, y)
        for _ in range(4):
            x += rng.uniform(-12, 12)
            y += rng.uniform(-12, 12)
            ctx.line_to(x, y)
        ctx.set_source_rgba(0.1, 0.1, 0.1, 0.7)
        ctx.set_line_width(1.6)
        ctx.stroke()
    if p.get("mark"):
        ctx.arc(w / 2, h / 2, w * 0.18, 0, 2 * math.pi)
        ctx.set_source_rgba(*colour(p["mark"])[:3], 0.75)
        ctx.fill()


def fam_piece(ctx, w, h, p):
    """A covered map piece: a rolled parchment with a red cross."""
    rounded(ctx, 3, 3, w - 6, h - 6, 6)
    ctx.set_source(vertical(0, h, colour("cream"), colour("sand")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour("wood")[:3], 1)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.set_source_rgba(*colour("coral")[:3], 0.9)
    ctx.set_line_width(3)
    s = min(w, h) * 0.18
    ctx.move_to(w / 2 - s, h / 2 - s)
    ctx.line_to(w / 2 + s, h / 2 + s)
    ctx.move_to(w / 2 + s, h / 2 - s)
    ctx.line_to(w / 2 - s, h / 2 + s)
    ctx.stroke()


def fam_vine(ctx, w, h, p):
    """A creeper over a cell: a curling stem with leaves; root="1" a thick knotted root."""
    rng = random.Random(p.get("seed", "vine"))
    root = p.get("root") == "1"
    stem = shade(colour("wood"), -0.2) if root else shade(colour("leaf"), -0.35)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(3 if root else 2):
        ctx.move_to(rng.uniform(0.1, 0.3) * w, rng.uniform(0.7, 0.9) * h)
        ctx.curve_to(rng.uniform(0.2, 0.5) * w, rng.uniform(0.1, 0.4) * h,
                     rng.uniform(0.5, 0.8) * w, rng.uniform(0.6, 0.9) * h,
                     rng.uniform(0.7, 0.9) * w, rng.uniform(0.1, 0.3) * h)
        ctx.set_source_rgba(*stem[:3], 0.95)
        ctx.set_line_width((6 if root else 3) * max(1.0, w / 57.0))
        ctx.stroke()
    if root:
        ctx.arc(w / 2, h / 2, w * 0.16, 0, 2 * math.pi)
        ctx.set_source(vertical(h * 0.3, h * 0.7, shade(colour("wood"), 0.2), shade(colour("wood"), -0.3)))
        ctx.fill()
    for _ in range(4 if root else 6):
        x, y = rng.uniform(0.15, 0.85) * w, rng.uniform(0.15, 0.85) * h
        a = rng.uniform(0, 2 * math.pi)
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(a)
        ctx.scale(w * 0.11, w * 0.05)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.set_source_rgba(*shade(colour("leaf"), rng.uniform(-0.15, 0.25))[:3], 0.95)
        ctx.fill()


def fam_lock(ctx, w, h, p):
    """An obstacle over a row of cells: kind 0 a wooden gate, 1 a thorny bur, 2 a river, 3 a
    stone wall."""
    kind = int(p.get("kind", "0"))
    rng = random.Random("lock%d" % kind)
    if kind == 0:
        for x in range(4, w - 4, 14):
            rounded(ctx, x, 6, 10, h - 12, 3)
            ctx.set_source(vertical(0, h, shade(colour("wood"), 0.25), shade(colour("wood"), -0.2)))
            ctx.fill()
        for y in (h * 0.3, h * 0.62):
            ctx.rectangle(2, y, w - 4, 7)
            ctx.set_source_rgba(*shade(colour("wood"), -0.35))
            ctx.fill()
        _padlock(ctx, w / 2, h * 0.54, h * 0.36)
    elif kind == 1:
        rounded(ctx, 2, 8, w - 4, h - 16, 14)
        ctx.set_source(vertical(0, h, shade(colour("leaf"), -0.1), shade(colour("leaf"), -0.45)))
        ctx.fill()
        ctx.set_source_rgba(*shade(colour("wood"), -0.3))
        ctx.set_line_width(1.6)
        for _ in range(w // 4):
            x, y = rng.uniform(6, w - 6), rng.uniform(10, h - 10)
            a = rng.uniform(0, 2 * math.pi)
            ctx.move_to(x, y)
            ctx.line_to(x + 6 * math.cos(a), y + 6 * math.sin(a))
            ctx.stroke()
    elif kind == 2:
        rounded(ctx, 0, 4, w, h - 8, 10)
        ctx.set_source(vertical(0, h, shade(colour("sea"), 0.25), shade(colour("sea"), -0.2)))
        ctx.fill()
        ctx.set_source_rgba(1, 1, 1, 0.55)
        ctx.set_line_width(2)
        for y in (h * 0.35, h * 0.6):
            ctx.move_to(6, y)
            for x in range(6, w - 6, 12):
                ctx.curve_to(x + 3, y - 4, x + 9, y + 4, x + 12, y)
            ctx.stroke()
    else:
        rows = 3
        bh = (h - 8) / rows
        for r in range(rows):
            x = 2 - (bh if r % 2 else 0)
            while x < w - 2:
                bw = rng.uniform(bh * 1.2, bh * 2.0)
                x0, x1 = max(2, x), min(w - 2, x + bw)
                if x1 - x0 > 4:
                    rounded(ctx, x0 + 1, 4 + r * bh + 1, x1 - x0 - 2, bh - 2, 3)
                    ctx.set_source(vertical(0, h, shade(colour("stone"), 0.2), colour("stone_dark")))
                    ctx.fill()
                x += bw
    ctx.set_source_rgba(*colour("ink")[:3], 0.35)
    ctx.set_line_width(1.5)
    rounded(ctx, 1, 1, w - 2, h - 2, 8)
    ctx.stroke()


def _padlock(ctx, cx, cy, s):
    """A brass padlock s wide, its body centred at (cx, cy): what the gate's key opens."""
    ctx.new_path()
    ctx.arc(cx, cy - s * 0.3, s * 0.3, math.pi, 2 * math.pi)  # the shackle
    ctx.set_source_rgba(*colour("ink"))
    ctx.set_line_width(s * 0.22)
    ctx.stroke_preserve()
    ctx.set_source_rgba(0.78, 0.80, 0.82, 1)
    ctx.set_line_width(s * 0.12)
    ctx.stroke()
    rounded(ctx, cx - s / 2, cy - s * 0.34, s, s * 0.76, s * 0.14)
    ctx.set_source(vertical(cy - s * 0.34, cy + s * 0.42, shade(colour("sun"), 0.2), shade(colour("sun"), -0.35)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour("ink"))
    ctx.set_line_width(max(1.2, s * 0.06))
    ctx.stroke()
    ctx.arc(cx, cy - s * 0.04, s * 0.1, 0, 2 * math.pi)  # the keyhole
    ctx.move_to(cx - s * 0.06, cy)
    ctx.line_to(cx + s * 0.06, cy)
    ctx.line_to(cx + s * 0.09, cy + s * 0.24)
    ctx.line_to(cx - s * 0.09, cy + s * 0.24)
    ctx.close_path()
    ctx.set_source_rgba(*colour("ink"))
    ctx.fill()


def _flames(ctx, cx, base, s):
    """A fire s high standing on (cx, base): tongues of orange round a yellow heart."""
    for dx, hs, ws, c in ((-0.22, 0.7, 0.22, "coral"), (0.22, 0.75, 0.22, "coral"), (0, 1.0, 0.34, "#f08a2c"),
                          (0, 0.62, 0.2, "sun")):
        x = cx + dx * s
        ctx.move_to(x, base - hs * s)
        ctx.curve_to(x + ws * s * 0.4, base - hs * s * 0.6, x + ws * s * 1.1, base - hs * s * 0.25, x, base)
        ctx.curve_to(x - ws * s * 1.1, base - hs * s * 0.25, x - ws * s * 0.4, base - hs * s * 0.6, x,
                     base - hs * s)
        ctx.set_source_rgba(*colour(c))
        ctx.fill()


def fam_fireplace(ctx, w, h, p):
    """A ring of stones around crossed logs (the level's fire burns over it); lit="1" draws the
    fire itself and the warm light round it, as a night level shows a lit one."""
    if p.get("lit") == "1":
        g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
        g.add_color_stop_rgba(0, 1, 0.8, 0.4, 0.6)
        g.add_color_stop_rgba(1, 1, 0.8, 0.4, 0)
        ctx.set_source(g)
        ctx.paint()
    for k in range(10):
        a = k * 2 * math.pi / 10
        ctx.arc(w / 2 + w * 0.36 * math.cos(a), h / 2 + h * 0.36 * math.sin(a), w * 0.1, 0, 2 * math.pi)
        ctx.set_source(vertical(0, h, colour("stone"), colour("stone_dark")))
        ctx.fill()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(w * 0.1)
    ctx.set_source_rgba(*colour("wood"))
    for s in (-1, 1):
        ctx.move_to(w * 0.3, h / 2 + s * h * 0.15)
        ctx.line_to(w * 0.7, h / 2 - s * h * 0.15)
        ctx.stroke()
    if p.get("lit") == "1":
        _flames(ctx, w / 2, h * 0.62, h * 0.55)


def fam_night(ctx, w, h, p):
    """The night over a board: dark but for a round pool of light ('light' = "x y r") that
    fades out at its edge, as a lit fire place or the player's light leaves it."""
    x, y, r = (float(v) for v in p.get("light", "%g %g %g" % (w / 2, h / 2, min(w, h) / 2)).split())
    rounded(ctx, 0, 0, w, h, float(p.get("radius", "10")))
    g = cairo.RadialGradient(x, y, r * 0.45, x, y, r)
    g.add_color_stop_rgba(0, 0.04, 0.09, 0.2, 0)
    g.add_color_stop_rgba(1, 0.04, 0.09, 0.2, 0.88)
    ctx.set_source(g)
    ctx.fill()


def fam_wind(ctx, w, h, p):
    """Streaks of wind across the picture, soft at both ends."""
    rng = random.Random(p.get("seed", "wind"))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for _ in range(int(p.get("streaks", "14"))):
        y = rng.uniform(0.1, 0.9) * h
        x0 = rng.uniform(0, 0.5) * w
        x1 = x0 + rng.uniform(0.25, 0.5) * w
        g = cairo.LinearGradient(x0, 0, x1, 0)
        g.add_color_stop_rgba(0, 1, 1, 1, 0)
        g.add_color_stop_rgba(0.5, 1, 1, 1, 0.5)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.move_to(x0, y)
        ctx.curve_to(x0 + (x1 - x0) / 3, y - 12, x0 + 2 * (x1 - x0) / 3, y + 12, x1, y)
        ctx.set_source(g)
        ctx.set_line_width(rng.uniform(2, 5))
        ctx.stroke()


def fam_panel(ctx, w, h, p):
    """A rounded panel with a border and a soft vertical gradient."""
    c = colour(p.get("color", "cream"))
    radius = float(p.get("radius", "18"))
    b = float(p.get("border", "4"))
    rounded(ctx, b / 2, b / 2, w - b, h - b, radius)
    ctx.set_source(vertical(0, h, shade(c, 0.2), shade(c, -0.1)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour(p.get("edge", "wood"))[:3], 1)
    ctx.set_line_width(b)
    ctx.stroke()


def fam_button(ctx, w, h, p):
    """The button skin; state = normal, over, down, disabled or current (the chosen tab of a
    row: its own colour in a light rim inside a thick gold one)."""
    state = p.get("state", "normal")
    base = colour(p.get("color", "leaf"))
    grey = float(p.get("disabled", "0.6"))
    c = {"normal": base, "over": shade(base, 0.25), "down": shade(base, -0.2),
         "disabled": (grey, grey, grey, 1), "current": base}[state]
    dy = 2 if state == "down" else 0
    rounded(ctx, 2, 4, w - 4, h - 6, h / 2.5)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    rounded(ctx, 2, 1 + dy, w - 4, h - 6, h / 2.5)
    ctx.set_source(vertical(0, h, shade(c, 0.35), shade(c, -0.25)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*shade(c, -0.5)[:3], 1)
    ctx.set_line_width(2)
    ctx.stroke()
    rounded(ctx, 8, 4 + dy, w - 16, (h - 6) * 0.4, h / 5)
    ctx.set_source_rgba(1, 1, 1, 0.25)
    ctx.fill()
    if state == "current":
        rounded(ctx, 4.5, 3.5, w - 9, h - 11, h / 3)
        ctx.set_source_rgba(1, 0.98, 0.88, 0.95)
        ctx.set_line_width(3)
        ctx.stroke()
        rounded(ctx, 2, 1, w - 4, h - 6, h / 2.5)
        ctx.set_source_rgba(*colour("sun")[:3], 1)
        ctx.set_line_width(4)
        ctx.stroke()


def luminance(rgb):
    """Relative luminance of an (r, g, b) in 0..1, as readable-text contrast measures it."""
    def channel(c):
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb[:3]
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def worst_contrast(surface, text, left, top, right, bottom):
    """The contrast of the text colour against the opaque pixels of the surface's box that
    nine in ten of them reach (the measure the content checker applies)."""
    data = surface.get_data()
    stride = surface.get_stride()
    values = []
    for y in range(top, bottom, 3):
        for x in range(left, right, 3):
            i = y * stride + x * 4
            b, g, r, a = data[i], data[i + 1], data[i + 2], data[i + 3]
            if a < 200:
                continue
            values.append(contrast(text, (r / a, g / a, b / a)))
    values.sort()
    return values[len(values) // 10] if values else 21.0


def fam_ring(ctx, w, h, p):
    """A ring (clock ring, slider track end, check box)."""
    c = colour(p.get("color", "sun"))
    lw = float(p.get("width", "8"))
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - lw / 2 - 1, 0, 2 * math.pi)
    ctx.set_source_rgba(*c)
    ctx.set_line_width(lw)
    ctx.stroke()


def fam_disc(ctx, w, h, p):
    c = colour(p.get("color", "cream"))
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - 1, 0, 2 * math.pi)
    ctx.set_source(vertical(0, h, shade(c, 0.2), shade(c, -0.2)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour(p.get("edge", "wood"))[:3], 1)
    ctx.set_line_width(float(p.get("border", "2")))
    ctx.stroke()


def fam_check(ctx, w, h, p):
    ctx.move_to(w * 0.2, h * 0.55)
    ctx.line_to(w * 0.42, h * 0.78)
    ctx.line_to(w * 0.82, h * 0.22)
    ctx.set_source_rgba(*colour(p.get("color", "leaf")))
    ctx.set_line_width(w * 0.14)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def fam_cursor(ctx, w, h, p):
    """An arrow whose tip is the top-left pixel."""
    ctx.move_to(1, 1)
    ctx.line_to(1, h * 0.8)
    ctx.line_to(w * 0.28, h * 0.6)
    ctx.line_to(w * 0.5, h - 1)
    ctx.line_to(w * 0.64, h * 0.92)
    ctx.line_to(w * 0.44, h * 0.55)
    ctx.line_to(w * 0.75, h * 0.55)
    ctx.close_path()
    ctx.set_source_rgba(*colour("cream"))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour("ink"))
    ctx.set_line_width(1.5)
    ctx.stroke()


def fam_debris(ctx, w, h, p):
    """Flying bits of a broken tile; spread 0..1 moves them out and fades them."""
    c = colour(p.get("color", "sand"))
    t = float(p.get("spread", "0"))
    rng = random.Random(p.get("seed", "3"))
    for _ in range(10):
        a = rng.uniform(0, 2 * math.pi)
        d = (0.15 + 0.8 * t) * w / 2 * rng.uniform(0.6, 1.0)
        ctx.arc(w / 2 + d * math.cos(a), h / 2 + d * math.sin(a), rng.uniform(2, 5) * (1 - 0.5 * t), 0, 2 * math.pi)
        ctx.set_source_rgba(*shade(c, rng.uniform(-0.3, 0.2))[:3], 1 - t)
        ctx.fill()


def fam_edge(ctx, w, h, p):
    """A hole edge: a soft dark rim on the sides named by 'sides' (l, r, t, b) and rounded
    dark corners named by 'corners' (tl, tr, bl, br); 'taper' (t) fades the rims out towards
    the top, where the land beside them ends."""
    c = colour(p.get("color", "sand_dark"))
    band = w * 0.16
    # sides: letters l r t b, or the numbers 1..4 = right, bottom, left, top
    sides = "".join({"1": "r", "2": "b", "3": "l", "4": "t"}.get(ch, ch) for ch in p.get("sides", ""))
    if sides and p.get("taper") == "t":
        ctx.push_group()
    for s in sides:
        if s == "l":
            g = cairo.LinearGradient(0, 0, band, 0)
            rect = (0, 0, band, h)
        elif s == "r":
            g = cairo.LinearGradient(w, 0, w - band, 0)
            rect = (w - band, 0, band, h)
        elif s == "t":
            g = cairo.LinearGradient(0, 0, 0, band)
            rect = (0, 0, w, band)
        else:
            g = cairo.LinearGradient(0, h, 0, h - band)
            rect = (0, h - band, w, band)
        g.add_color_stop_rgba(0, *c[:3], 0.95)
        g.add_color_stop_rgba(1, *c[:3], 0.0)
        ctx.rectangle(*rect)
        ctx.set_source(g)
        ctx.fill()
    if sides and p.get("taper") == "t":
        ctx.pop_group_to_source()
        fade = cairo.LinearGradient(0, 0, 0, band * 2)
        fade.add_color_stop_rgba(0, 0, 0, 0, 0.0)
        fade.add_color_stop_rgba(1, 0, 0, 0, 1.0)
        ctx.mask(fade)
    for corner in p.get("corners", "").split():
        x = 0 if corner[1] == "l" else w
        y = 0 if corner[0] == "t" else h
        g = cairo.RadialGradient(x, y, 0, x, y, band * 1.4)
        g.add_color_stop_rgba(0, *c[:3], 0.95)
        g.add_color_stop_rgba(1, *c[:3], 0.0)
        ctx.arc(x, y, band * 1.4, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()


def fam_help_cells(ctx, w, h, p):
    """A few cells of a board for the help's pictures: `cols` x `rows` pale tiles in a tray."""
    cols, rows = int(p.get("cols", "4")), int(p.get("rows", "2"))
    cw, ch = (w - 8) / cols, (h - 8) / rows
    rounded(ctx, 1, 1, w - 2, h - 2, 10)
    ctx.set_source(vertical(0, h, shade(colour("wood"), 0.1), shade(colour("wood"), -0.2)))
    ctx.fill()
    for r in range(rows):
        for c in range(cols):
            rounded(ctx, 4 + c * cw + 2, 4 + r * ch + 2, cw - 4, ch - 4, 6)
            ctx.set_source(vertical(4 + r * ch, 4 + (r + 1) * ch, (0.93, 0.92, 0.88, 1), (0.82, 0.8, 0.75, 1)))
            ctx.fill_preserve()
            ctx.set_source_rgba(0.55, 0.5, 0.42, 1)
            ctx.set_line_width(1.2)
            ctx.stroke()


def fam_swap_arrow(ctx, w, h, p):
    """A double-headed arrow up and down: the swap of two cells above each other."""
    cx = w / 2
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.move_to(cx, 1.5)  # one outline round the shaft and both heads
    ctx.line_to(w - 2, h * 0.36)
    ctx.line_to(cx + w * 0.16, h * 0.36)
    ctx.line_to(cx + w * 0.16, h * 0.64)
    ctx.line_to(w - 2, h * 0.64)
    ctx.line_to(cx, h - 1.5)
    ctx.line_to(2, h * 0.64)
    ctx.line_to(cx - w * 0.16, h * 0.64)
    ctx.line_to(cx - w * 0.16, h * 0.36)
    ctx.line_to(2, h * 0.36)
    ctx.close_path()
    ctx.set_source(vertical(0, h, shade(colour("sun"), 0.2), shade(colour("sun"), -0.2)))
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour("ink"))
    ctx.set_line_width(2.4)
    ctx.stroke()


def fam_frame(ctx, w, h, p):
    """An empty rounded frame (a border drawn around something else)."""
    lw = float(p.get("border", "4"))
    rounded(ctx, lw / 2, lw / 2, w - lw, h - lw, float(p.get("radius", "8")))
    ctx.set_source_rgba(*colour(p.get("color", "sun")))
    ctx.set_line_width(lw)
    ctx.stroke()


def fam_map_border(ctx, w, h, p):
    """The edge of a map piece laid round a picture: a torn parchment rim and the map's small
    red cross in one corner, leaving the picture itself clear."""
    rng = random.Random(p.get("seed", "map"))
    lw = float(p.get("border", "6"))
    parchment = (0.93, 0.85, 0.66, 1)
    # the rim: a ragged band along the four sides
    outer, inner = [], []
    steps = 24
    for side in range(4):
        for i in range(steps):
            t = i / float(steps)
            jag = rng.uniform(0, lw * 0.45)
            x, y = [(t * w, 0), (w, t * h), (w - t * w, h), (0, h - t * h)][side]
            nx, ny = [(0, 1), (-1, 0), (0, -1), (1, 0)][side]
            outer.append((x + nx * jag * 0.3, y + ny * jag * 0.3))
            inner.append((x + nx * (lw + jag), y + ny * (lw + jag)))
    ctx.move_to(*outer[0])
    for q in outer[1:]:
        ctx.line_to(*q)
    ctx.close_path()
    ctx.move_to(*inner[0])
    for q in reversed(inner[1:]):
        ctx.line_to(*q)
    ctx.close_path()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.set_source_rgba(*parchment)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.55, 0.40, 0.22, 1)
    ctx.set_line_width(1.2)
    ctx.stroke()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    # the map's small red cross in the lower right corner, over the rim
    cx, cy, r = w - lw * 1.6, h - lw * 1.6, lw * 0.9
    for d in (1, -1):
        ctx.move_to(cx - r, cy - d * r)
        ctx.line_to(cx + r, cy + d * r)
    ctx.set_source_rgba(0.80, 0.12, 0.10, 1)
    ctx.set_line_width(max(1.5, lw / 2.5))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def fam_bar(ctx, w, h, p):
    """A horizontal bar filled to 'fill' (0..1): slider progress, meters."""
    rounded(ctx, 1, 1, w - 2, h - 2, h / 2 - 1)
    ctx.set_source_rgba(*shade(colour(p.get("back", "sand")), -0.3))
    ctx.fill()
    f = float(p.get("fill", "1"))
    if f > 0:
        rounded(ctx, 2, 2, max(h - 4, (w - 4) * f), h - 4, h / 2 - 2)
        c = colour(p.get("color", "leaf"))
        ctx.set_source(vertical(0, h, shade(c, 0.3), shade(c, -0.2)))
        ctx.fill()


def fam_photo_piece(ctx, w, h, p):
    """One piece (col, row; 0-based) of a habitat picture of cols x rows pieces: the whole
    picture is drawn and the piece's part of it kept, so the pieces tile it exactly."""
    cols, rows = int(p.get("cols", "1")), int(p.get("rows", "1"))
    c, r = int(p.get("col", "0")), int(p.get("row", "0"))
    ctx.translate(-c * w, -r * h)
    whole = dict(p)
    whole.setdefault("hills", "3")
    fam_gradient(ctx, w * cols, h * rows, whole)
    ctx.identity_matrix()
    if p.get("outline"):
        rounded(ctx, 1, 1, w - 2, h - 2, 6)
        ctx.set_source_rgba(1, 1, 1, 0.5)
        ctx.set_line_width(2)
        ctx.stroke()


def fam_region_border(ctx, w, h, p):
    """The outline of one location, drawn in its own bounding box."""
    import island
    v = int(p.get("region", "1"))
    x, y, _, _ = island.bounds(v)
    ctx.translate(-x, -y)
    island.land(ctx)  # the map's locations end at the shore
    ctx.clip()
    island.region(ctx, v)
    ctx.set_source_rgba(*colour(p.get("color", "#fff4d6")))
    ctx.set_line_width(float(p.get("width", "5")))
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def fam_animal(ctx, w, h, p):
    """An animal of the island drawn as itself ("species", tools/content/animals.py); without
    one, a small creature seen from above, facing right: body, head, eyes, legs or fins."""
    if "species" in p:
        animals.draw(ctx, w, h, p["species"])
        return
    c = colour(p.get("color", "coral"))
    kind = int(p.get("kind", "1"))
    line = shade(c, -0.5)
    ctx.set_line_width(1.5)
    cy = h * 0.5
    if kind % 5 == 3:  # a fish: a tail behind, a fin on each side
        ctx.move_to(w * 0.22, cy)
        ctx.line_to(w * 0.04, cy - h * 0.22)
        ctx.line_to(w * 0.04, cy + h * 0.22)
        ctx.close_path()
        for side in (-1, 1):
            ctx.move_to(w * 0.45, cy + side * h * 0.12)
            ctx.line_to(w * 0.36, cy + side * h * 0.36)
            ctx.line_to(w * 0.58, cy + side * h * 0.16)
            ctx.close_path()
        ctx.set_source_rgba(*shade(c, -0.2))
        ctx.fill()
    else:  # four legs, two on each side, and a short tail
        for lx in (0.3, 0.6):
            for side in (-1, 1):
                ctx.rectangle(w * lx, cy + (side * 0.14 - (0.22 if side < 0 else 0)) * h, w * 0.07, h * 0.22)
        ctx.move_to(w * 0.2, cy)
        ctx.line_to(w * 0.06, cy + h * 0.06)
        ctx.set_source_rgba(*line)
        ctx.fill()
        ctx.move_to(w * 0.2, cy)
        ctx.line_to(w * 0.06, cy + h * 0.06)
        ctx.stroke()
    ctx.save()
    ctx.translate(w * 0.48, cy)
    ctx.scale(w * 0.3, h * 0.24)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    g = cairo.RadialGradient(w * 0.45, cy, 0, w * 0.48, cy, w * 0.3)
    g.add_color_stop_rgba(0, *shade(c, 0.3))
    g.add_color_stop_rgba(1, *shade(c, -0.15))
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.stroke()
    hx, hr = w * 0.8, min(w, h) * 0.17
    ctx.arc(hx, cy, hr, 0, 2 * math.pi)
    ctx.set_source_rgba(*shade(c, 0.1))
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.stroke()
    for side in (-1, 1):
        ctx.arc(hx + hr * 0.35, cy + side * hr * 0.45, hr * 0.2, 0, 2 * math.pi)
        ctx.set_source_rgba(0.1, 0.1, 0.1, 1)
        ctx.fill()


def fam_gull(ctx, w, h, p):
    """A gull gliding, seen from below: two bent wings with dark tips."""
    ctx.move_to(w * 0.02, h * 0.35)
    ctx.curve_to(w * 0.2, h * 0.05, w * 0.38, h * 0.1, w * 0.5, h * 0.6)
    ctx.curve_to(w * 0.62, h * 0.1, w * 0.8, h * 0.05, w * 0.98, h * 0.35)
    ctx.curve_to(w * 0.8, h * 0.3, w * 0.62, h * 0.4, w * 0.5, h * 0.85)
    ctx.curve_to(w * 0.38, h * 0.4, w * 0.2, h * 0.3, w * 0.02, h * 0.35)
    ctx.close_path()
    ctx.set_source_rgba(0.98, 0.98, 0.97, 1)
    ctx.fill_preserve()
    ctx.set_source_rgba(*colour("ink")[:3], 0.9)
    ctx.set_line_width(1.2)
    ctx.stroke()
    for x in (0.06, 0.94):
        ctx.arc(w * x, h * 0.33, h * 0.1, 0, 2 * math.pi)
        ctx.set_source_rgba(*colour("ink")[:3], 1)
        ctx.fill()


def fam_artefact(ctx, w, h, p):
    """The whole artefact: a carved stone tablet of the island's old people. A gold sun with a
    turquoise eye in the middle, a ring of twelve carved signs (fish, bird, leaf, wave...)
    round it, spirals in the corners, a band of waves along the bottom and a border of studs,
    so that every twelfth of it, cut as a piece, shows a part of its own."""
    stone, dark = colour("stone"), colour("stone_dark")
    gold, turquoise, ink = colour("sun"), (0.20, 0.70, 0.68, 1), colour("ink")
    _tablet(ctx, w, h)
    ctx.set_source(vertical(0, h, shade(stone, 0.15), dark))
    ctx.fill_preserve()
    ctx.set_source_rgba(*ink[:3], 1)
    ctx.set_line_width(4)
    ctx.stroke()
    # the carved border: a groove and gold studs
    rounded(ctx, 14, 14, w - 28, h - 28, min(w, h) * 0.07)
    ctx.set_source_rgba(*shade(dark, -0.3)[:3], 0.9)
    ctx.set_line_width(3)
    ctx.stroke()
    straight = 4 + min(w, h) * 0.1  # where the rim's rounded corners end: the studs stay on it
    gap = min(w, h) * 0.085
    across, down = max(2, round((w - 2 * straight) / gap) + 1), max(2, round((h - 2 * straight) / gap) + 1)
    for k in range(across):
        for y in (9, h - 9):
            ctx.arc(straight + (w - 2 * straight) * k / (across - 1), y, 2.6, 0, 2 * math.pi)
            ctx.set_source_rgba(*gold[:3], 1)
            ctx.fill()
    for k in range(down):
        for x in (9, w - 9):
            ctx.arc(x, straight + (h - 2 * straight) * k / (down - 1), 2.6, 0, 2 * math.pi)
            ctx.set_source_rgba(*gold[:3], 1)
            ctx.fill()
    # spirals in the four corners
    for cx, cy in ((w * 0.1, h * 0.14), (w * 0.9, h * 0.14), (w * 0.1, h * 0.7), (w * 0.9, h * 0.7)):
        ctx.move_to(cx, cy)
        for i in range(60):
            a = i * 0.32
            r = 1 + i * 0.33 * min(w, h) / 270.0
            ctx.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
        ctx.set_source_rgba(*turquoise[:3], 1)
        ctx.set_line_width(3)
        ctx.stroke()
    # a band of waves along the bottom
    for row, c in ((0, turquoise), (1, colour("sea"))):
        y = h * (0.83 + row * 0.05)
        ctx.move_to(w * 0.05, y)
        for i in range(12):
            x0 = w * 0.05 + (w * 0.9) * i / 12.0
            x1 = w * 0.05 + (w * 0.9) * (i + 1) / 12.0
            ctx.curve_to(x0 + (x1 - x0) * 0.3, y - h * 0.04, x0 + (x1 - x0) * 0.7, y - h * 0.04, x1, y)
        ctx.set_source_rgba(*c[:3], 1)
        ctx.set_line_width(3.5)
        ctx.stroke()
    cx, cy, r = w / 2, h * 0.45, min(w, h) * 0.17
    # the ring of twelve signs
    for k in range(12):
        a = -math.pi / 2 + k * math.pi / 6
        sx, sy = cx + math.cos(a) * r * 2.15 * (w / h) ** 0.5, cy + math.sin(a) * r * 1.85
        ctx.save()
        ctx.translate(sx, sy)
        s = r * 0.28
        ctx.arc(0, 0, s * 1.3, 0, 2 * math.pi)
        ctx.set_source_rgba(*shade(dark, -0.2)[:3], 0.9)
        ctx.fill()
        ctx.set_source_rgba(*(gold if k % 2 == 0 else turquoise)[:3], 1)
        ctx.set_line_width(2.2)
        kind = k % 6
        if kind == 0:  # a fish
            ctx.move_to(-s, 0)
            ctx.curve_to(-s * 0.3, -s * 0.8, s * 0.5, -s * 0.6, s, 0)
            ctx.curve_to(s * 0.5, s * 0.6, -s * 0.3, s * 0.8, -s, 0)
            ctx.line_to(-s * 1.2, -s * 0.5)
            ctx.move_to(-s, 0)
            ctx.line_to(-s * 1.2, s * 0.5)
        elif kind == 1:  # a bird
            ctx.move_to(-s, -s * 0.2)
            ctx.curve_to(-s * 0.5, -s * 0.8, -s * 0.1, -s * 0.4, 0, s * 0.2)
            ctx.curve_to(s * 0.1, -s * 0.4, s * 0.5, -s * 0.8, s, -s * 0.2)
        elif kind == 2:  # a leaf
            ctx.move_to(-s, s * 0.6)
            ctx.curve_to(-s * 0.6, -s, s * 0.6, -s, s, -s * 0.6)
            ctx.curve_to(s * 0.6, s, -s * 0.6, s, -s, s * 0.6)
            ctx.move_to(-s, s * 0.6)
            ctx.line_to(s, -s * 0.6)
        elif kind == 3:  # a wave: two rippled lines, never read as the bird's wings
            for y in (-s * 0.35, s * 0.35):
                ctx.move_to(-s, y)
                ctx.curve_to(-s * 0.5, y - s * 0.5, -s * 0.5, y + s * 0.5, 0, y)
                ctx.curve_to(s * 0.5, y - s * 0.5, s * 0.5, y + s * 0.5, s, y)
        elif kind == 4:  # a star
            for i in range(4):
                a2 = i * math.pi / 4
                ctx.move_to(-math.cos(a2) * s, -math.sin(a2) * s)
                ctx.line_to(math.cos(a2) * s, math.sin(a2) * s)
        else:  # a mountain
            ctx.move_to(-s, s * 0.6)
            ctx.line_to(-s * 0.3, -s * 0.6)
            ctx.line_to(s * 0.1, 0)
            ctx.line_to(s * 0.5, -s * 0.4)
            ctx.line_to(s, s * 0.6)
            ctx.close_path()
        ctx.stroke()
        ctx.restore()
    # the sun with its rays and its eye
    for k in range(16):
        a = k * math.pi / 8
        ctx.move_to(cx + math.cos(a) * r * 1.1, cy + math.sin(a) * r * 1.1)
        ctx.line_to(cx + math.cos(a) * r * (1.45 if k % 2 == 0 else 1.3), cy + math.sin(a) * r * (1.45 if k % 2 == 0 else 1.3))
    ctx.set_source_rgba(*gold[:3], 1)
    ctx.set_line_width(5)
    ctx.stroke()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(vertical(cy - r, cy + r, gold, colour("coral")))
    ctx.fill_preserve()
    ctx.set_source_rgba(*ink[:3], 1)
    ctx.set_line_width(2.5)
    ctx.stroke()
    animals.oval(ctx, cx, cy, r * 0.55, r * 0.32)
    ctx.set_source_rgba(0.98, 0.95, 0.86, 1)
    ctx.fill()
    ctx.arc(cx, cy, r * 0.22, 0, 2 * math.pi)
    ctx.set_source_rgba(*turquoise[:3], 1)
    ctx.fill()
    ctx.arc(cx, cy, r * 0.09, 0, 2 * math.pi)
    ctx.set_source_rgba(*ink[:3], 1)
    ctx.fill()


def _tablet(ctx, w, h):
    """The artefact's outline, rim included (its rim is stroked on this path)."""
    rounded(ctx, 4, 4, w - 8, h - 8, min(w, h) * 0.1)


def fam_artefact_piece(ctx, w, h, p):
    """Piece (col, row; 0-based) of the artefact of cols x rows pieces, cut from the whole, in
    the box 0..w x 0..h of the current space: where it was broken off it shows its edge, where
    it keeps the tablet's rim it ends there, with nothing of the box outside the rim. In a strip
    without col and row, frame k is piece k, row by row."""
    cols, rows = int(p.get("cols", "1")), int(p.get("rows", "1"))
    c, r = int(p.get("col", "0")), int(p.get("row", "0"))
    if "frame" in p and "col" not in p:
        c, r = int(p["frame"]) % cols, int(p["frame"]) // cols
    ctx.save()
    ctx.rectangle(0, 0, w, h)
    ctx.clip()
    ctx.translate(-c * w, -r * h)
    fam_artefact(ctx, w * cols, h * rows, p)
    _tablet(ctx, w * cols, h * rows)
    ctx.clip()
    ctx.translate(c * w, r * h)
    rounded(ctx, 1, 1, w - 2, h - 2, 4)
    ctx.set_source_rgba(*colour("ink")[:3], 0.6)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.restore()


def fam_ladybird(ctx, w, h, p):
    """A ladybird seen from above, head to the right."""
    ctx.arc(w * 0.78, h / 2, h * 0.2, 0, 2 * math.pi)
    ctx.set_source_rgba(*colour("ink")[:3], 1)
    ctx.fill()
    ctx.save()
    ctx.translate(w * 0.45, h / 2)
    ctx.scale(w * 0.38, h * 0.42)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(0.85, 0.12, 0.1, 1)
    ctx.fill()
    ctx.move_to(w * 0.07, h / 2)
    ctx.line_to(w * 0.83, h / 2)
    ctx.set_source_rgba(*colour("ink")[:3], 1)
    ctx.set_line_width(1.5)
    ctx.stroke()
    for x, y in ((0.3, 0.3), (0.3, 0.7), (0.55, 0.25), (0.55, 0.75), (0.45, 0.5)):
        ctx.arc(w * x, h * y, h * 0.07, 0, 2 * math.pi)
        ctx.fill()


def _wedge(ctx, cx, cy, r, start, end):
    """A pie slice between two angles in turns, clockwise from twelve o'clock."""
    ctx.move_to(cx, cy)
    ctx.arc(cx, cy, r, (start - 0.25) * 2 * math.pi, (end - 0.25) * 2 * math.pi)
    ctx.close_path()


def fam_wedge(ctx, w, h, p):
    """One slice of the clock's sweep: from `start` to `end` turns, `radius` of the half size."""
    _wedge(ctx, w / 2, h / 2, min(w, h) / 2 * float(p.get("radius", "0.72")),
           float(p.get("start", "0")), float(p.get("end", "0.25")))
    ctx.set_source_rgba(*colour(p.get("color", "#d9a066")))
    ctx.fill()


def fam_clock(ctx, w, h, p):
    """A clock dial with its ring and the share `used` of its time swept."""
    fam_disc(ctx, w, h, {"color": "cream", "border": "4"})
    fam_wedge(ctx, w, h, {"start": "0", "end": p.get("used", "0.3"), "radius": "0.72"})
    fam_ring(ctx, w, h, {"color": "sun", "width": str(max(4, w // 10))})


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
