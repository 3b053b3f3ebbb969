"""The way the wide screens' pictures are drawn, and the pieces they share.

Layered silhouettes lit from the upper left, a soft shadow under everything that stands, a dark
outline round what the player must pick out, and speckle textures cheap enough to keep the
pack's build quick. Every picture is drawn from a seed, so a build draws the same pack each
time. The pictures themselves are drawn by island_scene (the island, its habitats and
upgrades), menu (the main menu and the credits), habitats (the habitat scenes), backdrops (the
level's backdrop and frame) and splash (the start-up picture and the title).
"""
import math

import cairo

from draw import colour, shade, vertical

INK = (0.20, 0.16, 0.12, 1.0)  # outlines: a warm dark brown, softer than black


def rgba(name):
    return colour(name) if isinstance(name, str) else tuple(name)


def fill(ctx, c, preserve=False):
    ctx.set_source_rgba(*rgba(c))
    (ctx.fill_preserve if preserve else ctx.fill)()


def outline(ctx, width=1.6, c=INK):
    ctx.set_source_rgba(*rgba(c))
    ctx.set_line_width(width)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def shadow(ctx, cx, cy, rx, ry, alpha=0.28):
    """A soft contact shadow: a few ellipses fading outwards."""
    for k in range(3):
        ellipse(ctx, cx, cy, rx * (1 + 0.18 * k), ry * (1 + 0.25 * k))
        ctx.set_source_rgba(0.10, 0.08, 0.04, alpha / (1.6 + k))
        ctx.fill()


def lit(ctx, x0, y0, x1, y1, c, light=0.25, dark=-0.25):
    """A gradient from the lit upper left to the shaded lower right."""
    g = cairo.LinearGradient(x0, y0, x1, y1)
    g.add_color_stop_rgba(0, *shade(rgba(c), light))
    g.add_color_stop_rgba(1, *shade(rgba(c), dark))
    return g


def radial(cx, cy, r, inner, outer):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    g.add_color_stop_rgba(0, *inner)
    g.add_color_stop_rgba(1, *outer)
    return g


def blob(ctx, cx, cy, rx, ry, rng, wobble=0.12, steps=28):
    """A smooth irregular closed shape (bushes, rocks, ponds)."""
    phases = [rng.uniform(0, 2 * math.pi) for _ in range(3)]
    pts = []
    for k in range(steps):
        a = 2 * math.pi * k / steps
        r = 1 + wobble * (math.sin(3 * a + phases[0]) * 0.6 + math.sin(5 * a + phases[1]) * 0.3
                          + math.sin(7 * a + phases[2]) * 0.2)
        pts.append((cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)))
    smooth_closed(ctx, pts)


def smooth_closed(ctx, pts):
    """A closed curve through the points (Catmull-Rom as Bezier pieces)."""
    n = len(pts)
    ctx.move_to(*pts[0])
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        ctx.curve_to(p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6,
                     p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6, p2[0], p2[1])
    ctx.close_path()


def speckle(ctx, x0, y0, x1, y1, count, colours, rng, size=(1.0, 2.6), alpha=(0.15, 0.45)):
    """Noise texture: small dots of the given colours."""
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        r = rng.uniform(*size)
        c = rng.choice(colours)
        ctx.rectangle(x, y, r, r * 0.8)
        ctx.set_source_rgba(c[0], c[1], c[2], rng.uniform(*alpha))
        ctx.fill()


def ridge(ctx, w, h, y, amp, rng, c, bumps=7, light=0.12, rim=True):
    """A hill line across the picture from y (+- amp), filled down to the bottom."""
    pts = [(0, y + rng.uniform(-amp, amp))]
    for k in range(1, bumps + 1):
        pts.append((w * k / bumps, y + rng.uniform(-amp, amp)))
    ctx.move_to(-10, h + 10)
    ctx.line_to(-10, pts[0][1])
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        ctx.curve_to(xa + (xb - xa) * 0.45, ya, xb - (xb - xa) * 0.45, yb, xb, yb)
    ctx.line_to(w + 10, pts[-1][1])
    ctx.line_to(w + 10, h + 10)
    ctx.close_path()
    top = min(p[1] for p in pts) - amp
    ctx.set_source(vertical(top, h, shade(rgba(c), light), shade(rgba(c), -0.2)))
    if rim:
        ctx.fill_preserve()
        ctx.set_source_rgba(1, 1, 0.85, 0.18)
        ctx.set_line_width(2)
        ctx.stroke()
    else:
        ctx.fill()
    return pts


def ridge_y(pts, x):
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        if xa <= x <= xb:
            t = (x - xa) / (xb - xa)
            t = t * t * (3 - 2 * t)
            return ya + (yb - ya) * t
    return pts[-1][1]


def sky(ctx, w, h, top, bottom, sun=None, glow=0.7):
    ctx.set_source(vertical(0, h, rgba(top), rgba(bottom)))
    ctx.paint()
    if sun:
        x, y, r = sun
        ctx.set_source(radial(x, y, r * 4, (1, 0.96, 0.75, glow * 0.6), (1, 0.9, 0.6, 0)))
        ctx.paint()
        ctx.arc(x, y, r, 0, 2 * math.pi)
        ctx.set_source(radial(x, y, r, (1, 0.99, 0.88, 1), (1, 0.88, 0.5, 1)))
        ctx.fill()


def cloud(ctx, cx, cy, s, rng, alpha=0.95):
    puffs = [(rng.uniform(-1.1, 1.1) * s, rng.uniform(-0.25, 0.1) * s, rng.uniform(0.35, 0.6) * s)
             for _ in range(6)]
    for dx, dy, r in puffs:  # shaded underside
        ctx.arc(cx + dx, cy + dy + r * 0.18, r, 0, 2 * math.pi)
        ctx.set_source_rgba(0.78, 0.84, 0.92, alpha * 0.9)
        ctx.fill()
    for dx, dy, r in puffs:
        ctx.arc(cx + dx - r * 0.08, cy + dy - r * 0.06, r * 0.9, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, alpha)
        ctx.fill()


def grass_tufts(ctx, x0, y0, x1, y1, count, c, rng, height=(6, 14), width=1.4):
    base = rgba(c)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        hgt = rng.uniform(*height) * (0.6 + 0.4 * (y - y0) / max(1, y1 - y0))
        col = shade(base, rng.uniform(-0.25, 0.25))
        for k in (-1, 0, 1):
            ctx.move_to(x + k * 1.5, y)
            ctx.curve_to(x + k * 2, y - hgt * 0.5, x + k * hgt * 0.35, y - hgt * 0.8, x + k * hgt * 0.45, y - hgt)
        ctx.set_source_rgba(*col)
        ctx.stroke()


def flowers(ctx, x0, y0, x1, y1, count, rng, palette=("#ffffff", "#ffd54f", "#f48fb1", "#ce93d8", "#ff8a65"),
            size=2.2):
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        c = colour(rng.choice(palette))
        r = size * rng.uniform(0.7, 1.3)
        for k in range(5):
            a = k * 2 * math.pi / 5
            ctx.arc(x + r * math.cos(a), y + r * math.sin(a), r * 0.8, 0, 2 * math.pi)
        ctx.set_source_rgba(*c)
        ctx.fill()
        ctx.arc(x, y, r * 0.55, 0, 2 * math.pi)
        ctx.set_source_rgba(0.95, 0.7, 0.15, 1)
        ctx.fill()


def round_tree(ctx, x, y, s, rng, c="#4f9a45", trunk=True, fruit=None):
    """A leafy tree standing at (x, y), s its crown radius."""
    shadow(ctx, x + s * 0.3, y, s * 0.9, s * 0.28)
    if trunk:
        ctx.move_to(x - s * 0.16, y)
        ctx.line_to(x - s * 0.08, y - s * 0.9)
        ctx.line_to(x + s * 0.08, y - s * 0.9)
        ctx.line_to(x + s * 0.16, y)
        ctx.close_path()
        fill(ctx, shade(colour("wood"), -0.1), True)
        outline(ctx, max(1, s * 0.06))
    cy = y - s * (1.3 if trunk else 0.8)
    puffs = [(0, 0, 1.0)] + [(rng.uniform(-0.6, 0.6), rng.uniform(-0.5, 0.35), rng.uniform(0.5, 0.7)) for _ in range(4)]
    for dx, dy, r in puffs:
        ctx.arc(x + dx * s, cy + dy * s, r * s, 0, 2 * math.pi)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(max(1.2, s * 0.12))
    ctx.stroke_preserve()
    ctx.set_source(radial(x - s * 0.4, cy - s * 0.5, s * 1.7, shade(rgba(c), 0.3), shade(rgba(c), -0.35)))
    ctx.fill()
    for _ in range(5):  # leaf highlights
        a = rng.uniform(math.pi * 0.9, math.pi * 1.6)
        rr = rng.uniform(0.2, 0.7) * s
        ctx.arc(x + rr * math.cos(a), cy + rr * math.sin(a), s * 0.18, 0, 2 * math.pi)
        ctx.set_source_rgba(*shade(rgba(c), 0.45)[:3], 0.5)
        ctx.fill()
    if fruit:
        for _ in range(5):
            ctx.arc(x + rng.uniform(-0.7, 0.7) * s, cy + rng.uniform(-0.5, 0.6) * s, max(1.2, s * 0.12), 0, 2 * math.pi)
            fill(ctx, fruit)


def pine(ctx, x, y, s, c="#2f6f4a", snow=False):
    """A fir standing at (x, y), s its height."""
    shadow(ctx, x + s * 0.12, y, s * 0.22, s * 0.07)
    ctx.rectangle(x - s * 0.035, y - s * 0.16, s * 0.07, s * 0.16)
    fill(ctx, shade(colour("wood"), -0.2))
    for k in range(3):
        top = y - s * (0.45 + 0.25 * k) - s * 0.3
        half = s * (0.3 - 0.07 * k)
        base = y - s * (0.12 + 0.25 * k)
        ctx.move_to(x, top)
        ctx.curve_to(x + half * 0.3, top + (base - top) * 0.5, x + half * 0.8, base - s * 0.04, x + half, base)
        ctx.line_to(x - half, base)
        ctx.curve_to(x - half * 0.8, base - s * 0.04, x - half * 0.3, top + (base - top) * 0.5, x, top)
        ctx.close_path()
        ctx.set_source(lit(ctx, x - half, top, x + half, base, c, 0.18, -0.3))
        ctx.fill_preserve()
        outline(ctx, max(0.8, s * 0.02))


def rock(ctx, x, y, s, rng, c="#8f8a80"):
    """A boulder resting at (x, y)."""
    shadow(ctx, x + s * 0.15, y, s * 0.9, s * 0.22)
    pts = []
    for k in range(7):
        a = math.pi + k * math.pi / 6
        r = s * rng.uniform(0.75, 1.05)
        pts.append((x + r * math.cos(a), y + min(0, r * math.sin(a) * 0.8)))
    ctx.move_to(*pts[0])
    for q in pts[1:]:
        ctx.line_to(*q)
    ctx.close_path()
    ctx.set_source(lit(ctx, x - s, y - s, x + s, y, c, 0.3, -0.3))
    ctx.fill_preserve()
    outline(ctx, max(0.8, s * 0.07))
    ctx.move_to(x - s * 0.5, y - s * 0.35)
    ctx.line_to(x - s * 0.1, y - s * 0.62)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.set_line_width(max(0.8, s * 0.08))
    ctx.stroke()


def reeds(ctx, x, y, s, rng, c="#7a8f3a"):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(5):
        dx = (k - 2) * s * 0.12 + rng.uniform(-1, 1) * s * 0.03
        top = y - s * rng.uniform(0.7, 1.0)
        lean = rng.uniform(-0.15, 0.15) * s
        ctx.move_to(x + dx, y)
        ctx.curve_to(x + dx, y - s * 0.4, x + dx + lean, top + s * 0.2, x + dx + lean, top)
        ctx.set_source_rgba(*shade(rgba(c), rng.uniform(-0.2, 0.15)))
        ctx.set_line_width(max(1, s * 0.05))
        ctx.stroke()
        if k % 2 == 0:  # bulrush heads
            ellipse(ctx, x + dx + lean * 0.9, top + s * 0.15, s * 0.045, s * 0.12)
            fill(ctx, "#6d4c2f")


def water_lines(ctx, x0, y0, x1, y1, count, rng, alpha=0.35, length=(10, 40)):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        ln = rng.uniform(*length)
        ctx.move_to(x, y)
        ctx.curve_to(x + ln * 0.3, y - 2, x + ln * 0.7, y - 2, x + ln, y)
        ctx.set_source_rgba(1, 1, 1, rng.uniform(alpha * 0.4, alpha))
        ctx.set_line_width(rng.uniform(1, 2.2))
        ctx.stroke()


def roof(ctx, x0, x1, base, top, c, overhang=3):
    ctx.move_to(x0 - overhang, base)
    ctx.line_to((x0 + x1) / 2, top)
    ctx.line_to(x1 + overhang, base)
    ctx.close_path()
    ctx.set_source(lit(ctx, x0, top, x1, base, c, 0.25, -0.25))
    ctx.fill_preserve()
    outline(ctx)


def wall(ctx, x, y, w, h, c):
    ctx.rectangle(x, y, w, h)
    ctx.set_source(lit(ctx, x, y, x + w, y + h, c, 0.15, -0.2))
    ctx.fill_preserve()
    outline(ctx)


def door(ctx, x, y, w, h, c="wood"):
    ctx.move_to(x, y + h)
    ctx.line_to(x, y + w / 2)
    ctx.arc(x + w / 2, y + w / 2, w / 2, math.pi, 2 * math.pi)
    ctx.line_to(x + w, y + h)
    ctx.close_path()
    fill(ctx, shade(colour(c), -0.25), True)
    outline(ctx, 1.2)


def window(ctx, x, y, s):
    ctx.rectangle(x, y, s, s)
    fill(ctx, "#ffe9a0", True)
    outline(ctx, 1.1)


def post(ctx, x, y0, y1, wdt=3.0, c="wood"):
    ctx.rectangle(x - wdt / 2, y0, wdt, y1 - y0)
    fill(ctx, shade(colour(c), -0.05), True)
    outline(ctx, 1.0)


def water_patch(ctx, cx, cy, rx, ry, rng, deep="#2f7ea8", light="#8fd8e8", rim="#d9c48a"):
    blob(ctx, cx, cy, rx + 3, ry + 2.5, rng, 0.08)
    fill(ctx, rim)
    blob(ctx, cx, cy, rx, ry, rng, 0.08)
    ctx.set_source(radial(cx - rx * 0.3, cy - ry * 0.4, max(rx, ry) * 1.4, rgba(light), rgba(deep)))
    ctx.fill_preserve()
    outline(ctx, 1.2)
    ellipse(ctx, cx - rx * 0.3, cy - ry * 0.3, rx * 0.35, ry * 0.18)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.fill()


def palm(ctx, x, y, rng):
    shadow(ctx, x + 10, y, 16, 5)
    ctx.move_to(x - 2, y)
    ctx.curve_to(x - 4, y - 14, x + 2, y - 24, x + 6, y - 34)
    ctx.set_source_rgba(*colour("#8d6e4a"))
    ctx.set_line_width(4)
    ctx.stroke()
    for k in range(6):
        a = -math.pi / 2 + (k - 2.5) * 0.75
        ctx.move_to(x + 6, y - 34)
        ctx.curve_to(x + 6 + 10 * math.cos(a), y - 40 + 10 * math.sin(a), x + 6 + 18 * math.cos(a),
                     y - 34 + 14 * math.sin(a) + 6, x + 6 + 20 * math.cos(a), y - 30 + 14 * math.sin(a) + 8)
        ctx.set_source_rgba(*colour("#3f8a3a"))
        ctx.set_line_width(4.5)
        ctx.stroke()


def boat(ctx, x, y):
    ctx.move_to(x - 22, y)
    ctx.line_to(x + 22, y)
    ctx.line_to(x + 14, y + 9)
    ctx.line_to(x - 14, y + 9)
    ctx.close_path()
    fill(ctx, "#8d5a3a", True)
    outline(ctx, 1.4)
    ctx.move_to(x, y - 2)
    ctx.line_to(x, y - 34)
    ctx.line_to(x + 18, y - 6)
    ctx.close_path()
    fill(ctx, "#fbf3df", True)
    outline(ctx, 1.4)


# ------------------------------------------------------------------ falls and pools
# A fall's mesh and a pool's water are laid by the game over these; what stands in front
# hides the meshes' straight edges.


def fall_under(ctx, x0, y0, x1, y1, rng):
    ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
    ctx.set_source(vertical(y0, y1, colour("#dff5fc"), colour("#9ad6ec")))
    ctx.fill()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(12):
        x = x0 + 3 + k * (x1 - x0 - 6) / 11
        ctx.move_to(x, y0)
        ctx.line_to(x + rng.uniform(-2, 2), y1)
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.3, 0.7))
        ctx.set_line_width(rng.uniform(1.5, 3.5))
        ctx.stroke()


def fall_front(ctx, x0, y0, x1, y1, rng, stone="#8f8270", reach=14):
    """Rocks along a fall's mesh, a mossy lip at its top and foam at its foot: they hide the
    mesh's straight edges."""
    for x, side in ((x0, -1), (x1, 1)):
        ctx.move_to(x - side * 4, y0 - 4)  # a wet dark band where the water meets the rock
        ctx.line_to(x - side * 4, y1)
        ctx.set_source_rgba(0.15, 0.2, 0.25, 0.35)
        ctx.set_line_width(8)
        ctx.stroke()
        y = y0 - 10
        while y < y1 - 30:
            hgt = rng.uniform(26, 48)
            inner = x - side * rng.uniform(2, 7)
            outer = x + side * reach
            ctx.move_to(outer, y)
            ctx.curve_to(inner, y + 2, inner - side * 2, y + hgt * 0.5, inner, y + hgt)
            ctx.line_to(outer, y + hgt + 4)
            ctx.close_path()
            ctx.set_source(lit(ctx, x - reach, y, x + reach, y + hgt, shade(colour(stone), rng.uniform(-0.1, 0.1)),
                               0.2, -0.3))
            ctx.fill_preserve()
            outline(ctx, 1.5)
            if rng.random() < 0.4:  # a tuft of moss on the stone
                ellipse(ctx, inner + side * 5, y + 4, 6, 3)
                fill(ctx, "#6f9f45")
            y += hgt - 4
    ctx.move_to(x0 - 10, y0 + 3)
    ctx.curve_to(x0 + 10, y0 - 8, x1 - 10, y0 - 8, x1 + 10, y0 + 3)
    outline(ctx, 6, "#6f9f45")
    for _ in range(34):
        ellipse(ctx, rng.uniform(x0 - 16, x1 + 16), y1 + rng.uniform(-6, 10), rng.uniform(7, 15), rng.uniform(3, 7))
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.5, 0.9))
        ctx.fill()


def pool_path(ctx, x0, y0, x1, y1, grow):
    x0, y0, x1, y1 = x0 - grow, y0 - grow * 0.7, x1 + grow, y1 + grow * 0.7
    r = min(60.0, (y1 - y0) / 2)
    ctx.move_to(x0 + r, y0)
    ctx.curve_to(x0 + (x1 - x0) * 0.4, y0 - 8, x1 - r, y0 + 6, x1 - r * 0.4, y0 + r * 0.3)
    ctx.curve_to(x1 + 6, y0 + r, x1, y1 - r * 0.5, x1 - r, y1)
    ctx.curve_to(x0 + (x1 - x0) * 0.6, y1 + 10, x0 + r, y1 + 4, x0 + r * 0.3, y1 - r * 0.4)
    ctx.curve_to(x0 - 6, y1 - r, x0, y0 + r * 0.3, x0 + r, y0)
    ctx.close_path()


def pool_under(ctx, box, rng, deep="#2f7ea8", light="#6fc0dd", bank="#c9b48a"):
    pool_path(ctx, *box, 22)
    fill(ctx, bank)
    pool_path(ctx, *box, 4)
    ctx.set_source(vertical(box[1], box[3], colour(light), colour(deep)))
    ctx.fill()
    water_lines(ctx, box[0] + 20, box[1] + 14, box[2] - 20, box[3] - 10, 24, rng, 0.45, (10, 30))


def pool_front(ctx, box, rng, bank="#b9a37a", stone="#9a928a"):
    pool_path(ctx, *box, 24)
    pool_path(ctx, *box, -10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.set_source(vertical(box[1], box[3], shade(colour(bank), 0.1), shade(colour(bank), -0.15)))
    ctx.fill()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    pool_path(ctx, *box, -10)
    ctx.set_source_rgba(0.3, 0.22, 0.12, 0.6)
    ctx.set_line_width(2)
    ctx.stroke()
    x0, y0, x1, y1 = box
    n = int((x1 - x0) / 16)
    for k in range(n):
        rock(ctx, x0 + 10 + k * (x1 - x0 - 20) / max(1, n - 1), y1 + rng.uniform(8, 16), rng.uniform(6, 10), rng, stone)
        rock(ctx, x0 + 10 + k * (x1 - x0 - 20) / max(1, n - 1), y0 - rng.uniform(0, 8), rng.uniform(5, 8), rng, stone)
