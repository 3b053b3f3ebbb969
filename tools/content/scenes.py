"""The wide screens' pictures: the island map with its habitats, the upgrades built on it and
their buttons, the main menu's landscape and title, the habitat scenes and the camera's frame.

They share one way of drawing: layered silhouettes lit from the upper left, a soft shadow under
everything that stands, a dark outline round what the player must pick out, and speckle
textures cheap enough to keep the pack's build quick. Every picture is drawn from a seed, so a
build draws the same pack each time.
"""
import math
import random

import cairo

from draw import PALETTE, colour, luminance, shade, vertical
from shapes import rounded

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


# ------------------------------------------------------------------ upgrades on the island
# Each draws in a 64 x 64 box standing on its lower middle (32, 56); its name is the upgrade's.

def _u_flowerbed(ctx, rng):
    shadow(ctx, 32, 52, 24, 6)
    ellipse(ctx, 32, 48, 24, 9)
    fill(ctx, "#7b5a3a", True)
    outline(ctx)
    grass_tufts(ctx, 12, 42, 52, 54, 14, "#5c9e3c", rng, (5, 9))
    flowers(ctx, 13, 36, 51, 50, 14, rng, ("#ff7fa0", "#ffd54f", "#ffffff", "#ce93d8"), 2.6)


def _u_hives(ctx, rng):
    for x, s in ((18, 0.8), (34, 1.0), (50, 0.8)):
        shadow(ctx, x + 3, 54, 10 * s, 3)
        for k in range(4):
            ellipse(ctx, x, 52 - k * 7 * s, (10 - k * 1.6) * s, 4.5 * s)
            fill(ctx, shade(colour("#e0a838"), -0.06 * k), True)
            outline(ctx, 1.1)
        door(ctx, x - 2.5 * s, 47, 5 * s, 5 * s, "ink")
    for k in range(3):
        ellipse(ctx, 24 + k * 10, 16 + (k % 2) * 6, 2.4, 1.8)
        fill(ctx, "#ffcc33", True)
        outline(ctx, 0.8)


def _u_hedge(ctx, rng):
    shadow(ctx, 33, 54, 27, 5)
    for k in range(6):
        ctx.arc(8 + k * 9.6, 44 - (k % 2) * 3, 9, 0, 2 * math.pi)
    ctx.rectangle(2, 40, 60, 13)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(2.4)
    ctx.stroke_preserve()
    ctx.set_source(vertical(30, 54, shade(colour("#4f9a45"), 0.2), shade(colour("#4f9a45"), -0.3)))
    ctx.fill()
    flowers(ctx, 6, 36, 58, 50, 8, rng, ("#ffffff", "#f8bbd0"), 1.6)


def _u_pond(ctx, rng):
    water_patch(ctx, 32, 44, 25, 11, rng)
    reeds(ctx, 10, 46, 16, rng)
    reeds(ctx, 54, 44, 14, rng)


def _u_stonewall(ctx, rng):
    shadow(ctx, 33, 54, 28, 5)
    for row in range(3):
        for k in range(5):
            x = 4 + k * 11.5 + (row % 2) * 5
            if x > 54:
                continue
            rounded(ctx, x, 42 - row * 8, 11, 8, 3)
            ctx.set_source(lit(ctx, x, 0, x + 11, 8, "#a09a8e", 0.2, -0.25))
            ctx.fill_preserve()
            outline(ctx, 1.1)


def _u_barn(ctx, rng):
    shadow(ctx, 34, 55, 26, 5)
    wall(ctx, 10, 30, 44, 25, "#c0392b")
    roof(ctx, 10, 54, 31, 12, "#6d4c41", 4)
    ctx.rectangle(25, 38, 14, 17)
    fill(ctx, "#f5e6c8", True)
    outline(ctx, 1.2)
    for a, b in (((25, 38), (39, 55)), ((39, 38), (25, 55))):
        ctx.move_to(*a)
        ctx.line_to(*b)
    outline(ctx, 1.2)
    window(ctx, 29, 20, 6)


def _u_orchard(ctx, rng):
    for x, y, s in ((18, 44, 10), (46, 42, 10), (32, 56, 11)):
        round_tree(ctx, x, y, s, rng, "#5fa84a", fruit="#e53935")


def _u_windmill(ctx, rng):
    shadow(ctx, 33, 56, 14, 4)
    ctx.move_to(24, 56)
    ctx.line_to(28, 24)
    ctx.line_to(38, 24)
    ctx.line_to(42, 56)
    ctx.close_path()
    ctx.set_source(lit(ctx, 24, 24, 42, 56, "#efe3c8", 0.1, -0.25))
    ctx.fill_preserve()
    outline(ctx)
    roof(ctx, 27, 39, 25, 15, "#8d4a32", 2)
    door(ctx, 30, 45, 6, 11)
    ctx.save()
    ctx.translate(33, 23)
    for k in range(4):
        ctx.save()
        ctx.rotate(math.pi / 4 + k * math.pi / 2)
        ctx.rectangle(-2, -19, 6, 17)
        fill(ctx, "#f7f1e3", True)
        outline(ctx, 1.1)
        ctx.restore()
    ctx.arc(0, 0, 2.6, 0, 2 * math.pi)
    fill(ctx, "#5d4037", True)
    outline(ctx, 1)
    ctx.restore()


def _u_saplings(ctx, rng):
    for x in (14, 32, 50):
        shadow(ctx, x + 2, 52, 6, 2)
        post(ctx, x, 36, 52, 1.6)
        round_tree(ctx, x, 46, 6, rng, "#7cc057", trunk=False)
    ctx.rectangle(6, 50, 52, 4)
    fill(ctx, "#7b5a3a")


def _u_bridge(ctx, rng):
    ellipse(ctx, 32, 50, 30, 8)
    fill(ctx, "#5aa9c9")
    water_lines(ctx, 4, 46, 56, 54, 5, rng, 0.6, (6, 12))
    ctx.move_to(4, 44)
    ctx.curve_to(20, 30, 44, 30, 60, 44)
    ctx.line_to(60, 48)
    ctx.curve_to(44, 36, 20, 36, 4, 48)
    ctx.close_path()
    ctx.set_source(lit(ctx, 4, 30, 60, 48, "#a1724a", 0.2, -0.2))
    ctx.fill_preserve()
    outline(ctx)
    for x in (12, 22, 32, 42, 52):
        y = 44 - 14 * (1 - ((x - 32) / 28.0) ** 2) + 2
        post(ctx, x, y - 9, y, 2.2)
    ctx.move_to(10, 33)
    ctx.curve_to(22, 24, 42, 24, 54, 33)
    outline(ctx, 2.2, "#7b5233")


def _u_birdboxes(ctx, rng):
    for x, y in ((18, 30), (46, 26)):
        post(ctx, x, y + 6, 56, 3)
        wall(ctx, x - 7, y - 2, 14, 14, "#b07a4a")
        roof(ctx, x - 7, x + 7, y - 1, y - 9, "#6d8f3a", 2)
        ctx.arc(x, y + 4, 2.4, 0, 2 * math.pi)
        fill(ctx, "ink")
    ellipse(ctx, 32, 14, 4, 3)
    fill(ctx, "#4a7fc1", True)
    outline(ctx, 1)


def _u_forestpath(ctx, rng):
    ctx.move_to(20, 60)
    ctx.curve_to(26, 44, 40, 40, 36, 24)
    ctx.line_to(44, 24)
    ctx.curve_to(50, 40, 38, 46, 40, 60)
    ctx.close_path()
    fill(ctx, "#c9a66b", True)
    outline(ctx, 1.2)
    for k in range(5):
        ellipse(ctx, 28 + k * 2.5 + rng.uniform(-2, 2), 56 - k * 7, 4, 2)
        fill(ctx, "#9e8a74", True)
        outline(ctx, 0.8)
    pine(ctx, 12, 48, 34)
    pine(ctx, 54, 44, 30)


def _u_hut(ctx, rng):
    shadow(ctx, 33, 55, 24, 5)
    wall(ctx, 13, 32, 38, 23, "#9a6b43")
    for k in range(4):
        ctx.move_to(13, 37 + k * 5)
        ctx.line_to(51, 37 + k * 5)
    outline(ctx, 0.8, (0.3, 0.2, 0.1, 0.6))
    roof(ctx, 13, 51, 33, 14, "#3e7a3a", 4)
    door(ctx, 28, 42, 8, 13)
    window(ctx, 17, 38, 6)
    ctx.rectangle(42, 14, 5, 10)
    fill(ctx, "#8a8078", True)
    outline(ctx, 1)


def _u_mushrooms(ctx, rng):
    for x, y, s, c in ((20, 52, 1.0, "#e53935"), (40, 54, 1.3, "#e53935"), (52, 50, 0.8, "#d68b3a")):
        shadow(ctx, x + 2, y, 8 * s, 2.5 * s)
        ctx.rectangle(x - 2.5 * s, y - 10 * s, 5 * s, 10 * s)
        fill(ctx, "#f7f1e3", True)
        outline(ctx, 1)
        ctx.arc(x, y - 9 * s, 9 * s, math.pi, 2 * math.pi)
        ctx.close_path()
        ctx.set_source(lit(ctx, x - 9 * s, y - 18 * s, x + 9 * s, y - 9 * s, c))
        ctx.fill_preserve()
        outline(ctx, 1.2)
        for dx, dy in ((-4, -13), (2, -15), (5, -11)):
            ctx.arc(x + dx * s, y + dy * s, 1.4 * s, 0, 2 * math.pi)
            fill(ctx, "white")
    grass_tufts(ctx, 8, 50, 60, 58, 8, "#4f8a3a", rng, (4, 8))


def _u_watchtower(ctx, rng):
    shadow(ctx, 33, 57, 16, 4)
    for a, b in ((20, 57), (46, 57)):
        ctx.move_to(a, b)
        ctx.line_to(a + (6 if a < 30 else -6), 26)
    outline(ctx, 3.4, "#6d4c41")
    ctx.move_to(21, 50)
    ctx.line_to(44, 34)
    ctx.move_to(45, 50)
    ctx.line_to(22, 34)
    outline(ctx, 1.8, "#8d6e63")
    wall(ctx, 20, 18, 26, 9, "#a1724a")
    roof(ctx, 18, 48, 18, 4, "#3e7a3a", 2)


def _u_oak(ctx, rng):
    round_tree(ctx, 32, 58, 18, rng, "#3f8a3a")


def _u_reedbed(ctx, rng):
    ellipse(ctx, 32, 52, 26, 6)
    fill(ctx, "#5aa9c9")
    for x in (12, 24, 36, 50):
        reeds(ctx, x, 54, rng.uniform(26, 36), rng)


def _u_jetty(ctx, rng):
    ellipse(ctx, 32, 46, 30, 13)
    fill(ctx, "#5aa9c9")
    water_lines(ctx, 6, 40, 52, 54, 6, rng, 0.6, (6, 12))
    ctx.move_to(4, 46)
    ctx.line_to(50, 30)
    ctx.line_to(56, 36)
    ctx.line_to(10, 52)
    ctx.close_path()
    ctx.set_source(lit(ctx, 4, 30, 56, 52, "#b98a5a", 0.2, -0.2))
    ctx.fill_preserve()
    outline(ctx)
    for k in range(1, 5):
        ctx.move_to(4 + k * 10, 46 - k * 3.4)
        ctx.line_to(10 + k * 10, 52 - k * 3.4)
    outline(ctx, 0.8)
    for x, y in ((12, 52), (52, 36), (30, 46)):
        post(ctx, x, y - 6, y + 5, 2.6)


def _u_fishladder(ctx, rng):
    for k in range(4):
        x, y = 6 + k * 13, 24 + k * 8
        rounded(ctx, x, y, 16, 30 - k * 6, 2)
        ctx.set_source(lit(ctx, x, y, x + 16, y + 20, "#a09a8e"))
        ctx.fill_preserve()
        outline(ctx, 1.2)
        ctx.rectangle(x + 2, y - 3, 12, 4)
        fill(ctx, "#6fc3df", True)
        outline(ctx, 0.8)
    ctx.move_to(40, 22)
    ctx.curve_to(44, 14, 52, 14, 54, 20)
    outline(ctx, 2.2, "#6fa8c9")
    ellipse(ctx, 48, 16, 5, 2.4)
    fill(ctx, "#c47f5a", True)
    outline(ctx, 0.8)


def _u_birdhide(ctx, rng):
    shadow(ctx, 33, 55, 24, 5)
    for x in (16, 48):
        post(ctx, x, 42, 56, 3)
    wall(ctx, 12, 22, 40, 22, "#7d8f4a")
    ctx.rectangle(18, 28, 28, 5)
    fill(ctx, "ink")
    roof(ctx, 12, 52, 23, 10, "#6d4c41", 3)
    reeds(ctx, 8, 58, 22, rng)
    reeds(ctx, 56, 58, 20, rng)


def _u_boathouse(ctx, rng):
    ellipse(ctx, 32, 52, 31, 8)
    fill(ctx, "#5aa9c9")
    wall(ctx, 12, 26, 40, 24, "#2f6f8f")
    roof(ctx, 12, 52, 27, 8, "#c0392b", 4)
    ctx.move_to(20, 50)
    ctx.line_to(20, 36)
    ctx.arc(32, 36, 12, math.pi, 2 * math.pi)
    ctx.line_to(44, 50)
    ctx.close_path()
    fill(ctx, "#1d3c4f", True)
    outline(ctx, 1)
    ctx.move_to(22, 47)
    ctx.curve_to(26, 53, 38, 53, 42, 47)
    ctx.close_path()
    fill(ctx, "#f5e6c8", True)
    outline(ctx, 1)


def _u_lilies(ctx, rng):
    water_patch(ctx, 32, 44, 27, 13, rng)
    for x, y in ((20, 42), (38, 48), (44, 38), (26, 50)):
        ctx.move_to(x, y)
        ctx.arc(x, y, 5.5, 0.4, 2 * math.pi - 0.1)
        ctx.close_path()
        fill(ctx, "#5fa84a", True)
        outline(ctx, 0.9)
    for x, y in ((22, 40), (44, 36)):
        for k in range(6):
            a = k * math.pi / 3
            ellipse(ctx, x + 2.5 * math.cos(a), y + 2.5 * math.sin(a) - 1, 2.2, 1.6)
            fill(ctx, "#f8bbd0", True)
            outline(ctx, 0.6)


def _u_willow(ctx, rng):
    shadow(ctx, 34, 58, 20, 5)
    ctx.move_to(30, 58)
    ctx.curve_to(31, 46, 29, 36, 32, 24)
    ctx.line_to(36, 24)
    ctx.curve_to(35, 36, 37, 46, 38, 58)
    ctx.close_path()
    fill(ctx, "#6d4c41", True)
    outline(ctx, 1)
    ctx.arc(34, 24, 16, math.pi, 2 * math.pi)
    fill(ctx, "#7fae4a", True)
    outline(ctx, 1.6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(13):
        x = 16 + k * 3
        ctx.move_to(x, 22 + abs(k - 6) * 0.6)
        ctx.curve_to(x - 1, 34, x + 1, 40, x - 1 + rng.uniform(-1, 1), 50 - abs(k - 6) * 1.5)
        ctx.set_source_rgba(*shade(colour("#8fbf55"), rng.uniform(-0.25, 0.15)))
        ctx.set_line_width(2.6)
        ctx.stroke()


def _u_pavilion(ctx, rng):
    ellipse(ctx, 32, 52, 28, 7)
    fill(ctx, "#5aa9c9")
    ellipse(ctx, 32, 48, 20, 5)
    fill(ctx, "#e8dcc0", True)
    outline(ctx, 1.2)
    for x in (16, 27, 37, 48):
        post(ctx, x, 28, 48, 3, "#f5efe0")
    ctx.move_to(10, 30)
    ctx.curve_to(20, 20, 26, 12, 32, 6)
    ctx.curve_to(38, 12, 44, 20, 54, 30)
    ctx.close_path()
    ctx.set_source(lit(ctx, 10, 6, 54, 30, "#2e8b7a"))
    ctx.fill_preserve()
    outline(ctx)


def _u_dunefence(ctx, rng):
    ctx.move_to(2, 56)
    ctx.curve_to(20, 40, 44, 40, 62, 56)
    ctx.close_path()
    fill(ctx, "#e8c98a")
    for k in range(7):
        x = 6 + k * 8.5
        ctx.move_to(x, 50 - math.sin(k / 6 * math.pi) * 6)
        ctx.line_to(x + 1, 28 - math.sin(k / 6 * math.pi) * 6 + rng.uniform(-2, 2))
    outline(ctx, 3, "#8d6e4a")
    ctx.move_to(4, 36)
    ctx.curve_to(22, 26, 42, 26, 60, 36)
    outline(ctx, 1.2, "#5d4037")
    grass_tufts(ctx, 6, 48, 58, 56, 8, "#8fa84a", rng, (6, 12))


def _u_marram(ctx, rng):
    ctx.move_to(2, 58)
    ctx.curve_to(18, 38, 46, 38, 62, 58)
    ctx.close_path()
    ctx.set_source(vertical(38, 58, colour("#f1d9a0"), colour("#d9b877")))
    ctx.fill()
    grass_tufts(ctx, 8, 44, 56, 58, 16, "#9ab04a", rng, (10, 20), 1.6)


def _u_beachhuts(ctx, rng):
    for k, c in enumerate(("#e57373", "#4fc3f7", "#ffd54f")):
        x = 4 + k * 19
        shadow(ctx, x + 10, 56, 10, 3)
        wall(ctx, x, 32, 17, 23, "#fbf3df")
        for s in range(3):
            ctx.rectangle(x + 1 + s * 6, 33, 3, 21)
        fill(ctx, c)
        ctx.rectangle(x, 32, 17, 23)
        outline(ctx)
        roof(ctx, x, x + 17, 33, 22, shade(colour(c), -0.3), 2)
        door(ctx, x + 5, 42, 7, 13)


def _u_lighthouse(ctx, rng):
    shadow(ctx, 34, 58, 14, 4)
    ctx.move_to(24, 58)
    ctx.line_to(28, 18)
    ctx.line_to(38, 18)
    ctx.line_to(42, 58)
    ctx.close_path()
    ctx.save()
    ctx.clip_preserve()
    fill(ctx, "#fbf3df")
    for k in range(3):
        ctx.rectangle(20, 24 + k * 12, 28, 6)
    fill(ctx, "#d84335")
    ctx.restore()
    ctx.move_to(24, 58)
    ctx.line_to(28, 18)
    ctx.line_to(38, 18)
    ctx.line_to(42, 58)
    ctx.close_path()
    outline(ctx)
    ctx.set_source(radial(33, 13, 18, (1, 0.95, 0.6, 0.8), (1, 0.9, 0.5, 0)))
    ctx.paint()
    ctx.rectangle(27, 8, 12, 10)
    fill(ctx, "#ffe066", True)
    outline(ctx, 1.2)
    roof(ctx, 26, 40, 9, 2, "#37474f", 1)


def _u_shellpath(ctx, rng):
    ctx.move_to(4, 58)
    ctx.curve_to(20, 46, 38, 52, 60, 34)
    ctx.line_to(62, 42)
    ctx.curve_to(42, 58, 24, 54, 12, 62)
    ctx.close_path()
    fill(ctx, "#efe2c2", True)
    outline(ctx, 1)
    for k in range(7):
        t = k / 6.0
        x, y = 8 + t * 50, 58 - t * 18 + math.sin(t * 3) * 3
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(rng.uniform(-0.5, 0.5))
        ctx.move_to(0, 1.5)
        ctx.arc(0, 1.5, 4.2, math.pi * 1.05, math.pi * 1.95)
        ctx.close_path()
        fill(ctx, rng.choice(("#f8bbd0", "#ffe0b2", "#ffffff")), True)
        outline(ctx, 0.8)
        for a in (1.25, 1.5, 1.75):
            ctx.move_to(0, 1.5)
            ctx.line_to(3.6 * math.cos(a * math.pi), 1.5 + 3.6 * math.sin(a * math.pi))
        outline(ctx, 0.5)
        ctx.restore()


def _u_lookout(ctx, rng):
    shadow(ctx, 33, 58, 18, 4)
    for a in (18, 46):
        post(ctx, a, 26, 58, 3.4)
    ctx.move_to(19, 56)
    ctx.line_to(45, 30)
    ctx.move_to(45, 56)
    ctx.line_to(19, 30)
    outline(ctx, 1.8, "#8d6e63")
    ctx.rectangle(12, 24, 40, 5)
    fill(ctx, "#a1724a", True)
    outline(ctx, 1.2)
    ctx.rectangle(14, 12, 36, 12)
    outline(ctx, 1.6, "#6d4c41")
    ctx.move_to(10, 12)
    ctx.line_to(32, 3)
    ctx.line_to(54, 12)
    ctx.close_path()
    fill(ctx, "#e57373", True)
    outline(ctx)


def _u_sandgarden(ctx, rng):
    ellipse(ctx, 32, 50, 28, 9)
    fill(ctx, "#f1d9a0", True)
    outline(ctx, 1)
    for k in range(3):
        ellipse(ctx, 32, 50, 6 + k * 7, 2 + k * 2.3)
        outline(ctx, 0.8, (0.6, 0.45, 0.25, 0.6))
    rock(ctx, 18, 50, 6, rng)
    for x, y in ((44, 50), (28, 46)):
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.5
            ctx.move_to(x, y)
            ctx.line_to(x + 9 * math.cos(a), y + 9 * math.sin(a))
        outline(ctx, 3, "#4f8a5a")
        ctx.arc(x, y - 9, 2, 0, 2 * math.pi)
        fill(ctx, "#ff8a65")


def _u_chapel(ctx, rng):
    shadow(ctx, 34, 57, 22, 5)
    wall(ctx, 14, 32, 32, 24, "#f3ead6")
    roof(ctx, 14, 46, 33, 18, "#5d7fa8", 3)
    wall(ctx, 40, 20, 12, 36, "#f3ead6")
    roof(ctx, 40, 52, 21, 8, "#5d7fa8", 2)
    ctx.move_to(46, 8)
    ctx.line_to(46, 1)
    ctx.move_to(43, 4)
    ctx.line_to(49, 4)
    outline(ctx, 1.4)
    door(ctx, 24, 42, 9, 14)
    ctx.arc(46, 28, 2.6, 0, 2 * math.pi)
    fill(ctx, "#ffe9a0", True)
    outline(ctx, 1)


def _u_buoys(ctx, rng):
    ellipse(ctx, 32, 50, 30, 10)
    fill(ctx, "#3a9fc0")
    water_lines(ctx, 6, 44, 54, 56, 6, rng, 0.6, (5, 10))
    for x, y, c in ((16, 48, "#ff7043"), (34, 52, "#ffd54f"), (50, 46, "#ff7043")):
        ellipse(ctx, x, y, 6, 2.5)
        fill(ctx, (0, 0, 0, 0.2))
        ctx.move_to(x - 5, y)
        ctx.line_to(x - 3, y - 12)
        ctx.line_to(x + 3, y - 12)
        ctx.line_to(x + 5, y)
        ctx.close_path()
        fill(ctx, c, True)
        outline(ctx, 1.2)
        ctx.rectangle(x - 4, y - 7, 8, 2.4)
        fill(ctx, "white")


def _u_coral(ctx, rng):
    ellipse(ctx, 32, 52, 28, 8)
    fill(ctx, "#4fb5c9")
    for x, c in ((16, "#ff7f7f"), (32, "#ffb74d"), (48, "#f06292")):
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        for k in range(4):
            a = -math.pi / 2 + (k - 1.5) * 0.45
            ctx.move_to(x, 54)
            ln = rng.uniform(12, 20)
            mx, my = x + ln * 0.5 * math.cos(a), 54 + ln * 0.5 * math.sin(a)
            ctx.line_to(mx, my)
            ctx.line_to(mx + ln * 0.5 * math.cos(a - 0.3), my + ln * 0.5 * math.sin(a - 0.3))
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(5)
        ctx.stroke_preserve()
        ctx.set_source_rgba(*colour(c))
        ctx.set_line_width(3.2)
        ctx.stroke()


def _u_platform(ctx, rng):
    ellipse(ctx, 32, 53, 31, 8)
    fill(ctx, "#3a9fc0")
    water_lines(ctx, 2, 48, 58, 58, 5, rng, 0.6, (5, 10))
    for x in (14, 44):
        post(ctx, x, 30, 56, 3.4, "#8d6e63")
    ctx.rectangle(8, 26, 42, 6)
    fill(ctx, "#c8a06a", True)
    outline(ctx, 1.2)
    ctx.rectangle(40, 18, 22, 4)
    fill(ctx, "#fbf3df", True)
    outline(ctx, 1.2)
    ctx.move_to(14, 26)
    ctx.line_to(14, 12)
    ctx.line_to(22, 12)
    outline(ctx, 1.6, "#b0bec5")


def _u_rockpools(ctx, rng):
    for x, y, r in ((20, 46, 13), (44, 50, 11)):
        rock(ctx, x, y + 6, r * 1.1, rng)
        water_patch(ctx, x, y - 2, r * 0.7, r * 0.3, rng, "#2f8fb0", "#9ee0ee", "#8f8a80")
    _starfish(ctx, 30, 54, 4)


def _starfish(ctx, x, y, r):
    ctx.move_to(x + r, y)
    for k in range(1, 10):
        a = k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.45
        ctx.line_to(x + rr * math.cos(a - math.pi / 2), y + rr * math.sin(a - math.pi / 2))
    ctx.close_path()
    fill(ctx, "#ff8a50", True)
    outline(ctx, 0.8)


def _u_seawall(ctx, rng):
    ellipse(ctx, 32, 54, 31, 7)
    fill(ctx, "#3a9fc0")
    ctx.move_to(2, 52)
    ctx.line_to(6, 28)
    ctx.line_to(60, 28)
    ctx.line_to(62, 52)
    ctx.close_path()
    ctx.set_source(lit(ctx, 2, 28, 62, 52, "#a09a8e"))
    ctx.fill_preserve()
    outline(ctx)
    for row in range(3):
        for k in range(6):
            ctx.rectangle(4 + k * 10 + (row % 2) * 5, 30 + row * 7, 9, 6)
    outline(ctx, 0.7, (0.25, 0.22, 0.2, 0.7))
    ctx.move_to(0, 52)
    for k in range(8):
        ctx.curve_to(k * 8 + 2, 46, k * 8 + 6, 46, k * 8 + 8, 52)
    outline(ctx, 2, (1, 1, 1, 0.9))


def _u_tidegauge(ctx, rng):
    ellipse(ctx, 32, 52, 26, 8)
    fill(ctx, "#3a9fc0")
    ctx.rectangle(27, 8, 10, 48)
    fill(ctx, "#fbf3df", True)
    outline(ctx)
    for k in range(8):
        ctx.rectangle(27, 10 + k * 6, 5 if k % 2 else 8, 2.4)
    fill(ctx, "#d84335")
    ctx.move_to(10, 44)
    ctx.curve_to(18, 40, 24, 48, 32, 44)
    ctx.curve_to(40, 40, 46, 48, 54, 44)
    outline(ctx, 2, (1, 1, 1, 0.9))


def _u_kelp(ctx, rng):
    ellipse(ctx, 32, 54, 28, 7)
    fill(ctx, "#4fb5c9")
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(5):
        x = 12 + k * 10
        ctx.move_to(x, 58)
        ctx.curve_to(x - 8, 44, x + 8, 30, x + rng.uniform(-4, 4), 10 + rng.uniform(0, 12))
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(6)
        ctx.stroke_preserve()
        ctx.set_source_rgba(*shade(colour("#7a8f2a"), rng.uniform(-0.2, 0.2)))
        ctx.set_line_width(4)
        ctx.stroke()


def _u_station(ctx, rng):
    ellipse(ctx, 32, 55, 31, 7)
    fill(ctx, "#3a9fc0")
    for x in (14, 30, 46):
        post(ctx, x, 38, 58, 3, "#6d4c41")
    ctx.rectangle(6, 36, 50, 4)
    fill(ctx, "#a1724a", True)
    outline(ctx, 1)
    wall(ctx, 12, 18, 38, 18, "#fbf3df")
    roof(ctx, 12, 50, 19, 6, "#2f6f8f", 3)
    for x in (17, 39):
        window(ctx, x, 23, 7)
    ctx.arc(48, 8, 3, 0, 2 * math.pi)
    fill(ctx, "#ffd54f", True)
    outline(ctx, 1)


def _u_gate(ctx, rng):
    shadow(ctx, 33, 58, 28, 5)
    for x in (4, 44):
        wall(ctx, x, 14, 16, 44, "#b0a89a")
        for k in range(2):
            ctx.rectangle(x + k * 10, 8, 6, 7)
        fill(ctx, "#b0a89a", True)
        outline(ctx, 1.2)
    wall(ctx, 20, 24, 24, 34, "#a39b8d")
    ctx.move_to(24, 58)
    ctx.line_to(24, 40)
    ctx.arc(32, 40, 8, math.pi, 2 * math.pi)
    ctx.line_to(40, 58)
    ctx.close_path()
    fill(ctx, "#6d4c41", True)
    outline(ctx, 1.2)
    for x in (28, 32, 36):
        ctx.move_to(x, 34)
        ctx.line_to(x, 58)
    outline(ctx, 0.9)


def _u_castletower(ctx, rng):
    shadow(ctx, 33, 58, 18, 4)
    wall(ctx, 20, 20, 24, 38, "#b0a89a")
    for k in range(3):
        ctx.rectangle(18 + k * 10, 13, 7, 8)
    fill(ctx, "#b0a89a", True)
    outline(ctx, 1.2)
    ctx.rectangle(18, 20, 28, 3)
    fill(ctx, "#8f877a", True)
    outline(ctx, 1)
    door(ctx, 28, 44, 8, 14)
    window(ctx, 29, 28, 6)
    ctx.move_to(32, 13)
    ctx.line_to(32, 0)
    outline(ctx, 1.2)
    ctx.move_to(32, 1)
    ctx.line_to(44, 4)
    ctx.line_to(32, 7)
    ctx.close_path()
    fill(ctx, "#d84335", True)
    outline(ctx, 1)


UPGRADES = {
    "flowerbed": _u_flowerbed, "hives": _u_hives, "hedge": _u_hedge, "pond": _u_pond,
    "stonewall": _u_stonewall, "barn": _u_barn, "orchard": _u_orchard, "windmill": _u_windmill,
    "saplings": _u_saplings, "bridge": _u_bridge, "birdboxes": _u_birdboxes, "forestpath": _u_forestpath,
    "hut": _u_hut, "mushrooms": _u_mushrooms, "watchtower": _u_watchtower, "oak": _u_oak,
    "reedbed": _u_reedbed, "jetty": _u_jetty, "fishladder": _u_fishladder, "birdhide": _u_birdhide,
    "boathouse": _u_boathouse, "lilies": _u_lilies, "willow": _u_willow, "pavilion": _u_pavilion,
    "dunefence": _u_dunefence, "marram": _u_marram, "beachhuts": _u_beachhuts, "lighthouse": _u_lighthouse,
    "shellpath": _u_shellpath, "lookout": _u_lookout, "sandgarden": _u_sandgarden, "chapel": _u_chapel,
    "buoys": _u_buoys, "coral": _u_coral, "platform": _u_platform, "rockpools": _u_rockpools,
    "seawall": _u_seawall, "tidegauge": _u_tidegauge, "kelp": _u_kelp, "station": _u_station,
    "gate": _u_gate, "castletower": _u_castletower,
}


def fam_upgrade(ctx, w, h, p):
    """One upgrade as it stands built on the island (and in its offer): 'what' names it."""
    ctx.scale(w / 64.0, h / 64.0)
    UPGRADES[p["what"]](ctx, random.Random(p.get("what")))


def fam_upgrade_badge(ctx, w, h, p):
    """An upgrade button: a round wooden medallion; 'state' normal, over, down or off."""
    state = p.get("state", "normal")
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    face = {"normal": "#f6e7c1", "over": "#fff3c4", "down": "#e3c98a", "off": "#c9c3b8"}[state]
    rim = {"normal": "#a8743f", "over": "#e0a030", "down": "#8a5a2c", "off": "#8a8478"}[state]
    ctx.arc(cx + 1.5, cy + 2.5, r, 0, 2 * math.pi)
    fill(ctx, (0, 0, 0, 0.3))
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(lit(ctx, cx - r, cy - r, cx + r, cy + r, rim, 0.3, -0.3))
    ctx.fill_preserve()
    outline(ctx, 1.8)
    ctx.arc(cx, cy, r * 0.8, 0, 2 * math.pi)
    ctx.set_source(radial(cx - r * 0.3, cy - r * 0.4, r * 1.3, shade(colour(face), 0.35), colour(face)))
    ctx.fill_preserve()
    outline(ctx, 1.2, shade(colour(rim), -0.3))


def fam_upgrade_plus(ctx, w, h, p):
    """The button's small green 'build' mark: a plus on a leaf-green coin."""
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 1.5
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(lit(ctx, cx - r, cy - r, cx + r, cy + r, "#5cb85c", 0.3, -0.3))
    ctx.fill_preserve()
    outline(ctx, 1.4)
    for dx, dy in ((1, 0), (0, 1)):
        ctx.move_to(cx - dx * r * 0.5, cy - dy * r * 0.5)
        ctx.line_to(cx + dx * r * 0.5, cy + dy * r * 0.5)
    outline(ctx, r * 0.34, "white")


# ------------------------------------------------------------------ the island map

SEA = colour("#2a7fa3")


def _region_texture(ctx, v, cx, cy, rx, ry, rng):
    x0, y0, x1, y1 = cx - rx * 1.2, cy - ry * 1.2, cx + rx * 1.2, cy + ry * 1.2
    if v == 1:  # meadow: light grass, mown stripes, wild flowers, a hedgerow rim
        ctx.set_source(radial(cx - rx * 0.3, cy - ry * 0.4, rx * 1.5, colour("#b5dc7a"), colour("#7fbf55")))
        ctx.paint()
        for k in range(-6, 7):
            ctx.move_to(x0, cy + k * 24)
            ctx.curve_to(cx - rx * 0.3, cy + k * 24 - 14, cx + rx * 0.3, cy + k * 24 + 14, x1, cy + k * 24)
            ctx.set_source_rgba(1, 1, 0.8, 0.08)
            ctx.set_line_width(11)
            ctx.stroke()
        speckle(ctx, x0, y0, x1, y1, 900, [colour("#5c9e3c"), colour("#d8f0a0")], rng)
        grass_tufts(ctx, x0, y0, x1, y1, 260, "#5c9e3c", rng, (4, 9), 1.1)
        flowers(ctx, x0, y0, x1, y1, 120, rng, size=1.8)
    elif v == 2:  # forest: a canopy of crowns, darker under them
        ctx.set_source_rgba(*colour("#2f5f33"))
        ctx.paint()
        crowns = [(rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(13, 22)) for _ in range(150)]
        for x, y, r in sorted(crowns, key=lambda c: c[1]):
            if rng.random() < 0.3:
                pine(ctx, x, y + r * 0.9, r * 2.4, "#2e6b45")
                continue
            ctx.arc(x + r * 0.25, y + r * 0.3, r, 0, 2 * math.pi)
            fill(ctx, (0.08, 0.18, 0.08, 0.5))
            ctx.arc(x, y, r, 0, 2 * math.pi)
            c = colour(rng.choice(("#4f9a45", "#3f8a3a", "#5fa84a", "#467f3a")))
            ctx.set_source(radial(x - r * 0.4, y - r * 0.5, r * 1.5, shade(c, 0.3), shade(c, -0.3)))
            ctx.fill_preserve()
            outline(ctx, 1.0, (0.1, 0.2, 0.08, 0.6))
    elif v == 3:  # wetland: marsh grass round a lake with reeds and lily pads
        ctx.set_source(radial(cx, cy, rx * 1.3, colour("#8fbf6a"), colour("#6f9f4a")))
        ctx.paint()
        speckle(ctx, x0, y0, x1, y1, 700, [colour("#4f7f3a"), colour("#b8d890")], rng)
        lrng = random.Random(33)
        blob(ctx, cx + 6, cy + 4, rx * 0.68, ry * 0.62, lrng, 0.1)
        fill(ctx, "#c8b27a")
        lrng = random.Random(33)
        blob(ctx, cx + 6, cy + 4, rx * 0.64, ry * 0.57, lrng, 0.1)
        ctx.set_source(radial(cx - rx * 0.2, cy - ry * 0.3, rx, colour("#7fd0e6"), colour("#2a7fa3")))
        ctx.fill_preserve()
        outline(ctx, 1.4, (0.2, 0.3, 0.25, 0.8))
        water_lines(ctx, cx - rx * 0.5, cy - ry * 0.4, cx + rx * 0.4, cy + ry * 0.45, 30, rng, 0.4, (8, 24))
        for _ in range(16):
            a = rng.uniform(0, 2 * math.pi)
            x, y = cx + 6 + rx * 0.5 * math.cos(a), cy + 4 + ry * 0.45 * math.sin(a)
            ctx.move_to(x, y)
            ctx.arc(x, y, rng.uniform(3.5, 6), a + 0.3, a + 2 * math.pi - 0.2)
            ctx.close_path()
            fill(ctx, "#5fa84a", True)
            outline(ctx, 0.7)
        for _ in range(40):
            a = rng.uniform(0, 2 * math.pi)
            rr = rng.uniform(0.68, 0.95)
            reeds(ctx, cx + rx * rr * math.cos(a), cy + ry * rr * math.sin(a) + 6, rng.uniform(12, 20), rng)
    elif v == 4:  # dunes: wind ripples, shaded dune crests, marram tufts
        ctx.set_source(radial(cx - rx * 0.3, cy - ry * 0.3, rx * 1.5, colour("#f6dfa6"), colour("#d8b26a")))
        ctx.paint()
        for k in range(9):
            y = y0 + k * (y1 - y0) / 8 + rng.uniform(-8, 8)
            ctx.move_to(x0, y)
            ctx.curve_to(cx - rx * 0.5, y - 26, cx + rx * 0.2, y + 18, x1, y - 10)
            ctx.line_to(x1, y + 12)
            ctx.curve_to(cx + rx * 0.2, y + 34, cx - rx * 0.5, y - 6, x0, y + 16)
            ctx.close_path()
            ctx.set_source_rgba(0.62, 0.45, 0.22, 0.18)
            ctx.fill()
            ctx.move_to(x0, y)
            ctx.curve_to(cx - rx * 0.5, y - 26, cx + rx * 0.2, y + 18, x1, y - 10)
            ctx.set_source_rgba(1, 0.97, 0.85, 0.5)
            ctx.set_line_width(1.6)
            ctx.stroke()
        speckle(ctx, x0, y0, x1, y1, 900, [colour("#b8904e"), colour("#fff3d0")], rng, (0.8, 1.8))
        for _ in range(45):
            grass_tufts(ctx, *(lambda x, y: (x - 6, y - 3, x + 6, y + 3))(rng.uniform(x0, x1), rng.uniform(y0, y1)),
                        5, "#93a84a", rng, (8, 15), 1.3)
    elif v == 5:  # reef lagoon: turquoise shallows over sand, coral heads, rocks, a sandy rim
        import island
        ctx.set_source(radial(cx - rx * 0.2, cy - ry * 0.3, rx * 1.3, colour("#8ee3e0"), colour("#2a8fb5")))
        ctx.paint()
        for width, c in ((44, (0.95, 0.87, 0.62, 0.55)), (30, (0.95, 0.87, 0.62, 1)), (20, (0.55, 0.85, 0.8, 0.8)),
                         (12, (1, 1, 1, 0.55))):
            island.region(ctx, v)
            ctx.set_source_rgba(*c)
            ctx.set_line_width(width)
            ctx.stroke()
        for _ in range(26):
            x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
            blob(ctx, x, y, rng.uniform(8, 18), rng.uniform(5, 10), rng, 0.25, 14)
            ctx.set_source_rgba(*colour(rng.choice(("#ff8a80", "#ffb74d", "#f48fb1", "#ba68c8")))[:3], 0.55)
            ctx.fill()
        water_lines(ctx, x0, y0, x1, y1, 60, rng, 0.45, (10, 30))
        for _ in range(14):  # rocks along the rim
            a = rng.uniform(0, 2 * math.pi)
            rock(ctx, cx + rx * 0.92 * math.cos(a), cy + ry * 0.92 * math.sin(a), rng.uniform(6, 11), rng, "#8a8f8a")
    else:  # castle hill: rocky grass, cobbles and a winding road
        ctx.set_source(radial(cx - rx * 0.3, cy - ry * 0.4, rx * 1.4, colour("#a8b88a"), colour("#7d8a6a")))
        ctx.paint()
        speckle(ctx, x0, y0, x1, y1, 500, [colour("#6f7a5a"), colour("#d8d0b8")], rng)
        ctx.move_to(cx - rx, cy + ry * 0.9)
        ctx.curve_to(cx - rx * 0.2, cy + ry * 0.6, cx + rx * 0.4, cy + ry * 0.7, cx, cy + 10)
        ctx.set_source_rgba(*colour("#d8c8a0"))
        ctx.set_line_width(10)
        ctx.stroke()
        grass_tufts(ctx, x0, y0, x1, y1, 120, "#6f8a4a", rng, (5, 10))
        for _ in range(12):
            rock(ctx, rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(4, 9), rng, "#9a958a")
        for _ in range(7):  # shrubs round the hill's foot
            a = rng.uniform(0, 2 * math.pi)
            round_tree(ctx, cx + rx * 0.85 * math.cos(a), cy + ry * 0.85 * math.sin(a) + 8, rng.uniform(7, 10), rng,
                       "#5f8f4a", trunk=False)


def fam_island_scene(ctx, w, h, p):
    """The island from above over the map's shapes: a deep sea with its shallows, the beach,
    and each location drawn as its habitat, edged and shaded."""
    import island
    rng = random.Random(p.get("seed", "island"))
    ctx.set_source(vertical(0, h, shade(SEA, 0.1), shade(SEA, -0.35)))
    ctx.paint()
    water_lines(ctx, 0, 0, w, h, 140, rng, 0.22, (14, 40))
    for k, (grow, alpha) in enumerate(((34, 0.12), (24, 0.18), (14, 0.28))):  # the shallows
        island.land(ctx)
        ctx.set_source_rgba(0.55, 0.9, 0.88, alpha)
        ctx.set_line_width(grow * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke()
    island.land(ctx)
    ctx.set_source_rgba(1, 1, 1, 0.7)  # surf
    ctx.set_line_width(7)
    ctx.stroke()
    island.land(ctx)
    ctx.set_source(vertical(0, h, colour("#f4dea8"), colour("#e0c07e")))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    speckle(ctx, 0, 0, w, h, 2500, [colour("#c8a060"), colour("#fff4d8")], rng, (0.8, 1.8))
    island.land(ctx)
    ctx.set_source_rgba(0.55, 0.42, 0.25, 0.35)  # wet sand at the waterline
    ctx.set_line_width(10)
    ctx.stroke()
    # paths between the habitats and up to the castle
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for a, b in ((1, 2), (2, 3), (1, 4), (4, 5), (5, 6), (3, 6), (2, 5)):
        (xa, ya), (xb, yb) = island.region_centre(a), island.region_centre(b)
        ctx.move_to(xa, ya)
        ctx.curve_to(xa + (xb - xa) * 0.3, ya + 30, xb - (xb - xa) * 0.3, yb - 30, xb, yb)
        ctx.set_source_rgba(0.78, 0.62, 0.38, 0.8)
        ctx.set_line_width(9)
        ctx.stroke()
    for v, cx, cy, rx, ry, _ in island.REGIONS:
        ctx.save()  # soft drop shadow of the region's rim on the sand
        ctx.translate(3, 5)
        island.region(ctx, v)
        ctx.set_source_rgba(0.3, 0.2, 0.05, 0.3)
        ctx.fill()
        ctx.restore()
        ctx.save()
        island.region(ctx, v)
        ctx.clip()
        _region_texture(ctx, v, cx, cy, rx, ry, random.Random(v * 101))
        island.region(ctx, v)  # shading towards the lower right, light on the upper left
        g = cairo.LinearGradient(cx - rx, cy - ry, cx + rx, cy + ry)
        g.add_color_stop_rgba(0, 1, 1, 0.9, 0.16)
        g.add_color_stop_rgba(0.5, 1, 1, 1, 0)
        g.add_color_stop_rgba(1, 0.1, 0.1, 0.0, 0.22)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
        island.region(ctx, v)
        ctx.set_source_rgba(0.25, 0.2, 0.1, 0.55)
        ctx.set_line_width(2.2)
        ctx.stroke()
    # palms and rocks on the beach, between the habitats
    for x, y in ((95, 430), (515, 395), (930, 300), (430, 690), (820, 620), (150, 640)):
        if island_value(x, y) == 0:
            _palm(ctx, x, y, rng)
    ctx.restore()
    for x, y in ((40, 700), (985, 120), (60, 110)):  # a few rocks out at sea
        rock(ctx, x, y, 11, rng, "#6f7a7a")
        ctx.arc(x, y - 3, 16, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.2)
        ctx.set_line_width(2)
        ctx.stroke()
    _boat(ctx, 960, 700)


def island_value(x, y):
    import island
    surface = cairo.ImageSurface(cairo.FORMAT_A8, 1, 1)
    ctx = cairo.Context(surface)
    for v, *_ in reversed(island.REGIONS):
        island.region(ctx, v)
        if ctx.in_fill(x, y):
            return v
        ctx.new_path()
    return 0


def _palm(ctx, x, y, rng):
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


def _boat(ctx, x, y):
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


def fam_castle(ctx, w, h, p):
    """The castle on its hill: a grey ruin, or lit and flagged once the artefact is whole."""
    lit_up = p.get("lit") == "1"
    rng = random.Random(7)
    s = w / 120.0
    ctx.scale(s, s)
    stone = "#c9bfae" if lit_up else "#8f8a84"
    shadow(ctx, 62, 104, 50, 8)
    wall(ctx, 18, 56, 84, 46, stone)
    for k in range(7):
        ctx.rectangle(18 + k * 12.5, 49, 8, 8)
    fill(ctx, stone, True)
    outline(ctx, 1.4)
    for x in (10, 88):
        wall(ctx, x, 34, 22, 68, stone)
        roof(ctx, x, x + 22, 35, 14, "#c0392b" if lit_up else "#5f5a55", 2)
    wall(ctx, 48, 22, 24, 80, stone)
    roof(ctx, 48, 72, 23, 0, "#c0392b" if lit_up else "#5f5a55", 2)
    door(ctx, 53, 78, 14, 24)
    for x, y in ((16, 50), (94, 50), (56, 38)):
        ctx.rectangle(x, y, 7, 9)
        fill(ctx, "#ffe066" if lit_up else "#3c3a38", True)
        outline(ctx, 1)
    if lit_up:
        ctx.set_source(radial(60, 60, 70, (1, 0.9, 0.5, 0.35), (1, 0.9, 0.5, 0)))
        ctx.paint()
    else:  # cracks and ivy on the ruin
        ctx.move_to(30, 60)
        ctx.line_to(36, 72)
        ctx.line_to(32, 82)
        ctx.move_to(80, 62)
        ctx.line_to(76, 74)
        outline(ctx, 1.2)
        for _ in range(14):
            ctx.arc(rng.uniform(14, 40), rng.uniform(60, 100), rng.uniform(2, 4), 0, 2 * math.pi)
            fill(ctx, "#4f7a3a")



# ------------------------------------------------------------------ the main menu
# The menu's water is laid in screen pixels (gamedata.xml: "faterfall" 896..946 x 372..622,
# "water_mainmenu" 812..1002 x 612..730): the cliff and the lake are drawn round those meshes,
# and the menu's front layer hides their straight edges.

FALL = (896, 372, 946, 622)
LAKE = (812, 612, 1002, 730)


def _lake_path(ctx, grow=0.0):
    """The lake round the water mesh: grow > 0 takes in its shore, grow < 0 stays inside it.
    Its right end curves back inside the screen (the shore there hides the mesh's end)."""
    x0, y0, x1, y1 = LAKE
    x1 = x1 + grow * 1.5
    x0, y0, y1 = x0 - grow, y0 - grow * 0.8, y1 + grow * 0.8
    ctx.move_to(x1 - 40, y0 - 4)
    ctx.curve_to(x1 - 100, y0 - 8, x0 + 50, y0 - 4, x0 + 14, y0 + 22)
    ctx.curve_to(x0 - 6, y0 + 50, x0 + 4, y1 - 18, x0 + 60, y1 + 2)
    ctx.curve_to(x0 + 120, y1 + 8, x1 - 90, y1 + 6, x1 - 40, y1)
    ctx.curve_to(x1 - 6, y1 - 6, x1 + 2, y0 + 24, x1 - 40, y0 - 4)
    ctx.close_path()


def _cliff_path(ctx, h):
    ctx.move_to(826, h)
    ctx.curve_to(830, 560, 842, 470, 856, 410)
    ctx.curve_to(864, 376, 876, 356, 890, 358)
    ctx.line_to(900, 372)
    ctx.line_to(942, 372)
    ctx.curve_to(956, 350, 972, 330, 990, 306)
    ctx.curve_to(1005, 296, 1020, 292, 1034, 292)
    ctx.line_to(1034, h)
    ctx.close_path()


def fam_menu_scene(ctx, w, h, p):
    """The main menu's landscape: a morning sky over the sea, the island's hills with woods,
    a cliff on the right whose waterfall feeds a lake, a big tree framing the left and a
    flowering meadow in front."""
    rng = random.Random("menu")
    sky(ctx, w, h * 0.5, colour("#6fb8e8"), colour("#fde7c0"), (840, 170, 34))
    ctx.rectangle(0, h * 0.5, w, h * 0.5)
    fill(ctx, "#fde7c0")
    for x, y, s in ((160, 250, 40), (420, 215, 30), (690, 262, 40), (980, 210, 28), (300, 300, 24)):
        cloud(ctx, x, y, s, rng, 0.85)
    # the sea at the horizon and a far island
    ctx.rectangle(0, 332, w, 60)
    ctx.set_source(vertical(332, 392, colour("#5aa9c9"), colour("#3d8fb5")))
    ctx.fill()
    water_lines(ctx, 0, 336, w, 388, 60, rng, 0.5, (8, 26))
    ctx.move_to(560, 334)
    ctx.curve_to(600, 306, 660, 300, 720, 334)
    fill(ctx, "#8fb8b0")
    # hills, far to near, with woods on the middle one
    far = ridge(ctx, w, h, 368, 14, rng, "#8cc07a", 6)
    for _ in range(26):
        x = rng.uniform(0, 820)
        round_tree(ctx, x, ridge_y(far, x) + 14, rng.uniform(7, 11), rng, "#5f9f55")
    mid = ridge(ctx, w, h, 430, 20, rng, "#74b060", 5)
    for _ in range(14):
        x = rng.uniform(0, 800)
        pine(ctx, x, ridge_y(mid, x) + 20, rng.uniform(34, 50), "#3f7f4f")
    # the meadow in front, calm under the buttons, flowers at its sides
    near = ridge(ctx, w, h, 520, 18, rng, "#8ccf6a", 5)
    ctx.move_to(380, h)  # a path up to the hills
    ctx.curve_to(460, 640, 560, 580, 520, ridge_y(near, 520) + 2)
    ctx.line_to(548, ridge_y(near, 548) + 2)
    ctx.curve_to(610, 590, 560, 660, 640, h)
    ctx.close_path()
    fill(ctx, "#e9d3a0")
    speckle(ctx, 0, 500, w, h, 1600, [colour("#5c9e3c"), colour("#d8f0a0")], rng)
    grass_tufts(ctx, 0, 540, 330, h, 160, "#4f9a3c", rng, (8, 18))
    grass_tufts(ctx, 690, 540, 830, h, 60, "#4f9a3c", rng, (8, 18))
    flowers(ctx, 140, 560, 330, 760, 70, rng, size=3.0)
    flowers(ctx, 690, 560, 800, 700, 26, rng, size=3.0)
    # the cliff and its waterfall
    _cliff_path(ctx, h)
    ctx.set_source(lit(ctx, 830, 300, 1024, 700, "#a39684", 0.2, -0.35))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    for k in range(9):  # rock strata
        y = 360 + k * 34
        ctx.move_to(820, y + rng.uniform(-6, 6))
        ctx.curve_to(900, y - 12, 960, y + 10, 1034, y - 4)
        ctx.set_source_rgba(0.3, 0.25, 0.2, 0.35)
        ctx.set_line_width(2)
        ctx.stroke()
    speckle(ctx, 820, 290, w, h, 900, [colour("#6f6456"), colour("#d8cfc0")], rng)
    ctx.restore()
    _cliff_path(ctx, h)
    outline(ctx, 2.4)
    ctx.move_to(858, 400)  # moss along the cliff's top
    ctx.curve_to(866, 372, 878, 356, 892, 360)
    ctx.move_to(946, 368)
    ctx.curve_to(960, 346, 974, 326, 990, 306)
    ctx.curve_to(1005, 296, 1020, 292, 1034, 292)
    outline(ctx, 8, "#5f9f45")
    for x, y, s in ((978, 316, 58), (1012, 300, 66), (868, 380, 40)):
        pine(ctx, x, y, s, "#2f6f4a")
    x0, y0, x1, y1 = FALL  # the fall itself, under the moving layers
    ctx.rectangle(x0, y0, x1 - x0, y1 - y0 + 12)
    ctx.set_source(vertical(y0, y1, colour("#d6f1fb"), colour("#8fd0ea")))
    ctx.fill()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(9):
        x = x0 + 4 + k * (x1 - x0 - 8) / 8
        ctx.move_to(x, y0)
        ctx.line_to(x + rng.uniform(-2, 2), y1)
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.3, 0.7))
        ctx.set_line_width(rng.uniform(1.5, 3))
        ctx.stroke()
    # the big tree on the left, its crown against the sky
    ctx.move_to(30, h)
    ctx.curve_to(48, 640, 40, 520, 64, 400)
    ctx.curve_to(80, 360, 120, 330, 150, 320)
    ctx.line_to(156, 332)
    ctx.curve_to(118, 350, 104, 400, 104, 470)
    ctx.curve_to(104, 600, 118, 700, 126, h)
    ctx.close_path()
    ctx.set_source(lit(ctx, 30, 320, 150, h, "#7b5a3a", 0.15, -0.35))
    ctx.fill_preserve()
    outline(ctx, 2.4)
    crowns = ((40, 320, 92), (150, 300, 70), (-10, 420, 70), (96, 250, 60))
    for cx, cy, r in crowns:
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(3)
        ctx.stroke_preserve()
        ctx.set_source(radial(cx - r * 0.4, cy - r * 0.5, r * 1.6, colour("#7fbf5a"), colour("#3f7f3a")))
        ctx.fill()
    for _ in range(40):
        cx, cy, r = rng.choice(crowns[:2] + crowns[3:])
        a, rr = rng.uniform(math.pi * 0.9, math.pi * 1.7), rng.uniform(0.3, 0.85)
        ellipse(ctx, cx + rr * r * math.cos(a), cy + rr * r * math.sin(a), rng.uniform(6, 10), rng.uniform(3, 5))
        ctx.set_source_rgba(0.78, 0.92, 0.55, 0.3)
        ctx.fill()
    # the lake at the cliff's foot: its shore round the water mesh, the water inside
    _lake_path(ctx, 22)
    fill(ctx, "#c9b48a")
    _lake_path(ctx, 4)
    ctx.set_source(vertical(LAKE[1], LAKE[3], colour("#4fa8cf"), colour("#21628a")))
    ctx.fill()
    water_lines(ctx, LAKE[0] + 30, LAKE[1] + 20, w - 20, LAKE[3] - 10, 30, rng, 0.45, (10, 30))


def fam_menu_front(ctx, w, h, p):
    """What stands in front of the menu's water: the rock edges the fall pours between, the
    foam at its foot and the lake's stony shore, which hide the meshes' straight edges."""
    rng = random.Random("front")
    ctx.translate(-float(p.get("left", "0")), -float(p.get("top", "0")))
    _fall_front(ctx, *FALL, rng, "#8f8270", 10)
    ctx.save()  # the shore ring over the water mesh's edges
    ctx.rectangle(700, 300, 400, 500)
    _lake_path(ctx, -10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    _lake_path(ctx, 24)
    ctx.set_source(vertical(LAKE[1], LAKE[3], colour("#cdb88e"), colour("#a8916a")))
    ctx.fill()
    ctx.restore()
    _lake_path(ctx, -10)
    ctx.set_source_rgba(0.3, 0.22, 0.12, 0.6)
    ctx.set_line_width(2)
    ctx.stroke()
    for t in range(16):  # pebbles along the shore
        u = t / 15.0
        x = LAKE[0] - 8 + math.sin(u * math.pi) * -8
        y = LAKE[1] + 8 + u * (LAKE[3] - LAKE[1])
        rock(ctx, x, y, rng.uniform(6, 10), rng, "#9a928a")
    for k in range(12):
        rock(ctx, LAKE[0] + 30 + k * 13, LAKE[3] + rng.uniform(8, 16), rng.uniform(6, 10), rng, "#9a928a")
    for k in range(9):
        rock(ctx, LAKE[0] + 40 + k * 15, LAKE[1] - rng.uniform(2, 10), rng.uniform(5, 8), rng, "#9a928a")
    for t in range(6):  # and round its right end
        a = -math.pi / 2 + t * math.pi / 5
        rock(ctx, 962 + 40 * math.cos(a), (LAKE[1] + LAKE[3]) / 2 + 66 * math.sin(a), rng.uniform(6, 9), rng, "#9a928a")
    for x, y in ((800, 650), (812, 716), (1010, 606)):
        reeds(ctx, x, y, 36, rng)


def fam_title(ctx, w, h, p):
    """The game's title as lettering: warm gradient letters with a thick outline, a light
    rim and a drop shadow, bobbing along a gentle arc, a leaf sprig on either side."""
    text = p.get("text", "Solvenna")
    size = float(p.get("font", "84"))
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    widths = [ctx.text_extents(ch).x_advance for ch in text]
    total = sum(widths) * 0.96
    x = (w - total) / 2
    base = h * 0.68
    letters = []
    for i, ch in enumerate(text):
        t = (i + 0.5) / len(text)
        dy = -math.sin(t * math.pi) * h * 0.08 + (3 if i % 2 else -3)
        letters.append((ch, x, base + dy, (t - 0.5) * 0.22))
        x += widths[i] * 0.96
    for leaf_x, flip in ((w * 0.5 - total / 2 - 16, -1), (w * 0.5 + total / 2 + 16, 1)):
        for k in range(3):
            ctx.save()
            ctx.translate(leaf_x, base - size * 0.25)
            ctx.rotate(flip * (0.5 + k * 0.5))
            ellipse(ctx, flip * 13, 0, 13, 5.5)
            ctx.restore()
            fill(ctx, "#5fae4a", True)
            outline(ctx, 2.2)

    def letters_path(dx=0, dy=0):
        for ch, lx, ly, rot in letters:
            ctx.save()
            ctx.translate(lx + dx, ly + dy)
            ctx.rotate(rot)
            ctx.move_to(0, 0)
            ctx.text_path(ch)
            ctx.restore()

    letters_path(4, 7)  # shadow
    ctx.set_source_rgba(0.1, 0.05, 0.0, 0.35)
    ctx.set_line_width(16)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    ctx.fill()
    letters_path()
    ctx.set_source_rgba(0.30, 0.18, 0.08, 1)
    ctx.set_line_width(14)
    ctx.stroke_preserve()
    ctx.set_source_rgba(1, 0.98, 0.9, 1)  # a cream rim between outline and fill
    ctx.set_line_width(6)
    ctx.stroke_preserve()
    g = cairo.LinearGradient(0, base - size * 0.8, 0, base)
    g.add_color_stop_rgba(0, 1.0, 0.86, 0.36, 1)
    g.add_color_stop_rgba(0.55, 0.98, 0.62, 0.20, 1)
    g.add_color_stop_rgba(1, 0.86, 0.36, 0.16, 1)
    ctx.set_source(g)
    ctx.fill()
    ctx.save()  # a glossy highlight on the letters' upper half
    letters_path()
    ctx.clip()
    ctx.rectangle(0, 0, w, base - size * 0.42)
    ctx.set_source_rgba(1, 1, 1, 0.28)
    ctx.fill()
    ctx.restore()



def fam_splash(ctx, w, h, p):
    """The start-up picture: the island at sunrise over the sea, the menu's lettered title
    above it."""
    ctx.set_source(vertical(0, h, colour("sky"), colour("sea")))
    ctx.paint()
    ctx.set_source(radial(w * 0.5, h * 0.62, h * 0.45, colour("sun")[:3] + (0.9,), colour("sun")[:3] + (0.0,)))
    ctx.paint()
    ctx.save()
    ctx.translate(w * 0.5, h * 0.72)
    ctx.scale(w * 0.32, h * 0.1)
    ctx.arc(0, 0, 1, math.pi, 2 * math.pi)
    ctx.restore()
    ctx.set_source(vertical(h * 0.62, h * 0.72, colour("leaf"), shade(colour("leaf"), -0.35)))
    ctx.fill()
    ctx.rectangle(0, h * 0.72, w, h * 0.28)
    ctx.set_source(vertical(h * 0.72, h, shade(colour("sea"), 0.1), shade(colour("sea"), -0.4)))
    ctx.fill()
    tw, th = int(w * 0.78), int(w * 0.78 * 136 / 560)
    ctx.save()
    ctx.translate((w - tw) / 2, h * 0.36 - th * 0.7)
    fam_title(ctx, tw, th, {"text": p.get("title", "Solvenna"), "font": str(84 * tw / 560.0)})
    ctx.restore()


def fam_credits_scene(ctx, w, h, p):
    """The credits' backdrop: the island at night, its castle lit, under stars and a moon that
    stands clear of the column the credits rise through; everything under that column stays
    dark enough for cream letters."""
    rng = random.Random("credits")
    ctx.set_source(vertical(0, h * 0.62, colour("#0f2036"), colour("#1d3b57")))
    ctx.paint()
    for _ in range(220):  # stars, fewer and fainter down the sky
        x, y = rng.uniform(0, w), rng.uniform(0, h * 0.58)
        ctx.arc(x, y, rng.uniform(0.6, 1.6), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.97, 0.85, rng.uniform(0.25, 0.8) * (1 - y / h))
        ctx.fill()
    mx, my = 880, 120  # the moon, right of the text
    ctx.set_source(radial(mx, my, 120, (1, 0.95, 0.75, 0.35), (1, 0.95, 0.75, 0)))
    ctx.paint()
    ctx.arc(mx, my, 38, 0, 2 * math.pi)
    ctx.set_source(radial(mx - 12, my - 12, 50, colour("#fffbe8"), colour("#e8dcb0")))
    ctx.fill()
    for dx, dy, r in ((-10, 6, 7), (12, -8, 5), (6, 16, 4)):
        ctx.arc(mx + dx, my + dy, r, 0, 2 * math.pi)
        ctx.set_source_rgba(0.75, 0.7, 0.55, 0.35)
        ctx.fill()
    # the sea, the moon's path on it kept to the right
    ctx.rectangle(0, h * 0.62, w, h * 0.38)
    ctx.set_source(vertical(h * 0.62, h, colour("#14304a"), colour("#081522")))
    ctx.fill()
    for k in range(40):
        y = h * 0.64 + k * 6.5
        half = 10 + k * 1.6
        ctx.move_to(mx - half + rng.uniform(-6, 6), y)
        ctx.line_to(mx + half + rng.uniform(-6, 6), y)
        ctx.set_source_rgba(1, 0.95, 0.75, 0.35 * (1 - k / 40.0))
        ctx.set_line_width(1.6)
        ctx.stroke()
    water_lines(ctx, 0, h * 0.64, w * 0.75, h, 50, rng, 0.15, (10, 30))
    # the island: dark hills with palms, the castle lit on its hill
    ctx.move_to(-10, h * 0.63)
    ctx.curve_to(120, h * 0.52, 300, h * 0.5, 420, h * 0.55)
    ctx.curve_to(520, h * 0.47, 640, h * 0.46, 720, h * 0.53)
    ctx.curve_to(800, h * 0.58, 900, h * 0.6, w + 10, h * 0.63)
    ctx.line_to(w + 10, h * 0.66)
    ctx.line_to(-10, h * 0.66)
    ctx.close_path()
    ctx.set_source(vertical(h * 0.46, h * 0.66, colour("#1f3a2c"), colour("#0f1f18")))
    ctx.fill()
    for x, s in ((90, 1.0), (190, 0.8), (770, 0.9)):  # palms
        y = h * 0.6 if x < 400 else h * 0.575
        ctx.move_to(x, y)
        ctx.curve_to(x + 4 * s, y - 30 * s, x + 10 * s, y - 50 * s, x + 16 * s, y - 62 * s)
        ctx.set_source_rgba(*colour("#0b1712")[:3], 1)
        ctx.set_line_width(5 * s)
        ctx.stroke()
        for a in (-2.6, -2.0, -1.2, -0.5, 0.1):
            ctx.move_to(x + 16 * s, y - 62 * s)
            ctx.curve_to(x + 16 * s + 20 * s * math.cos(a), y - 62 * s + 14 * s * math.sin(a) - 8 * s,
                         x + 16 * s + 34 * s * math.cos(a), y - 62 * s + 30 * s * math.sin(a),
                         x + 16 * s + 40 * s * math.cos(a), y - 62 * s + 34 * s * math.sin(a) + 10 * s)
            ctx.set_line_width(4 * s)
            ctx.stroke()
    ctx.move_to(800, h * 0.6)  # the castle's hill
    ctx.curve_to(830, h * 0.5, 930, h * 0.5, 960, h * 0.61)
    ctx.close_path()
    ctx.set_source(vertical(h * 0.5, h * 0.62, colour("#1f3a2c"), colour("#0f1f18")))
    ctx.fill()
    ctx.save()  # the castle, a silhouette with lit windows, right of the text's column
    ctx.translate(832, h * 0.5)
    for x0, wd, top in ((0, 24, -40), (20, 60, -22), (76, 24, -40), (38, 24, -62)):
        ctx.rectangle(x0, top, wd, 70 - top * 0.1)
        ctx.set_source_rgba(*colour("#0c1a14")[:3], 1)
        ctx.fill()
    for x, y in ((8, -30), (84, -30), (46, -50), (30, -8), (62, -8)):
        ctx.rectangle(x, y, 7, 10)
        ctx.set_source_rgba(1, 0.85, 0.45, 0.9)
        ctx.fill()
    ctx.restore()
    # a dark dune in front, its grass against the sea
    ctx.move_to(-10, h)
    ctx.line_to(-10, h * 0.9)
    ctx.curve_to(200, h * 0.86, 420, h * 0.93, 620, h * 0.91)
    ctx.curve_to(800, h * 0.89, 940, h * 0.86, w + 10, h * 0.88)
    ctx.line_to(w + 10, h)
    ctx.close_path()
    ctx.set_source(vertical(h * 0.86, h, colour("#1a2620"), colour("#0a100c")))
    ctx.fill()
    grass_tufts(ctx, 0, h * 0.9, w, h, 90, "#22362a", rng, (8, 18))


# ------------------------------------------------------------------ the habitat scenes
# Top-left 1024 x 768, behind the decorations (a row near y = 300), the animals (rows at
# y = 430, 530 and 630) and the water meshes of gamedata.xml: "waterfall_back1" 700..790 x
# 150..570 and "water_back1" 560..980 x 560..710 in the meadow, "waterfall_back5" 30..100 x
# 120..500 and "water_back2" 0..300 x 500..640 on the reef's shore.

def _fall_under(ctx, x0, y0, x1, y1, rng):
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


def _fall_front(ctx, x0, y0, x1, y1, rng, stone="#8f8270", reach=14):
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


def _pool_path(ctx, x0, y0, x1, y1, grow):
    x0, y0, x1, y1 = x0 - grow, y0 - grow * 0.7, x1 + grow, y1 + grow * 0.7
    r = min(60.0, (y1 - y0) / 2)
    ctx.move_to(x0 + r, y0)
    ctx.curve_to(x0 + (x1 - x0) * 0.4, y0 - 8, x1 - r, y0 + 6, x1 - r * 0.4, y0 + r * 0.3)
    ctx.curve_to(x1 + 6, y0 + r, x1, y1 - r * 0.5, x1 - r, y1)
    ctx.curve_to(x0 + (x1 - x0) * 0.6, y1 + 10, x0 + r, y1 + 4, x0 + r * 0.3, y1 - r * 0.4)
    ctx.curve_to(x0 - 6, y1 - r, x0, y0 + r * 0.3, x0 + r, y0)
    ctx.close_path()


def _pool_under(ctx, box, rng, deep="#2f7ea8", light="#6fc0dd", bank="#c9b48a"):
    _pool_path(ctx, *box, 22)
    fill(ctx, bank)
    _pool_path(ctx, *box, 4)
    ctx.set_source(vertical(box[1], box[3], colour(light), colour(deep)))
    ctx.fill()
    water_lines(ctx, box[0] + 20, box[1] + 14, box[2] - 20, box[3] - 10, 24, rng, 0.45, (10, 30))


def _pool_front(ctx, box, rng, bank="#b9a37a", stone="#9a928a"):
    _pool_path(ctx, *box, 24)
    _pool_path(ctx, *box, -10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.set_source(vertical(box[1], box[3], shade(colour(bank), 0.1), shade(colour(bank), -0.15)))
    ctx.fill()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    _pool_path(ctx, *box, -10)
    ctx.set_source_rgba(0.3, 0.22, 0.12, 0.6)
    ctx.set_line_width(2)
    ctx.stroke()
    x0, y0, x1, y1 = box
    n = int((x1 - x0) / 16)
    for k in range(n):
        rock(ctx, x0 + 10 + k * (x1 - x0 - 20) / max(1, n - 1), y1 + rng.uniform(8, 16), rng.uniform(6, 10), rng, stone)
        rock(ctx, x0 + 10 + k * (x1 - x0 - 20) / max(1, n - 1), y0 - rng.uniform(0, 8), rng.uniform(5, 8), rng, stone)


def _meadow(ctx, w, h, rng):
    sky(ctx, w, 300, colour("#7cc3ec"), colour("#e8f4e0"), (180, 90, 30))
    for x, y, s in ((120, 150, 30), (420, 80, 36), (600, 190, 24)):
        cloud(ctx, x, y, s, rng, 0.9)
    far = ridge(ctx, w, h, 250, 16, rng, "#9cc98a", 6)
    for _ in range(20):
        x = rng.uniform(0, 660)
        round_tree(ctx, x, ridge_y(far, x) + 10, rng.uniform(8, 12), rng, "#6aa860")
    mid = ridge(ctx, w, h, 300, 12, rng, "#8ccf6a", 5)
    speckle(ctx, 0, 290, w, h, 2200, [colour("#5c9e3c"), colour("#d8f0a0")], rng)
    for y0 in range(330, 760, 60):  # mown bands
        ctx.move_to(0, y0)
        ctx.curve_to(300, y0 - 16, 700, y0 + 16, w, y0)
        ctx.set_source_rgba(1, 1, 0.8, 0.07)
        ctx.set_line_width(26)
        ctx.stroke()
    grass_tufts(ctx, 0, 320, w, h, 420, "#4f9a3c", rng, (8, 20))
    flowers(ctx, 0, 330, w, h, 220, rng, size=3.0)
    # the rocky hill on the right, its waterfall and pines
    ctx.move_to(640, 620)
    ctx.curve_to(650, 400, 660, 220, 700, 150)
    ctx.line_to(790, 150)
    ctx.curve_to(830, 120, 900, 100, 960, 96)
    ctx.curve_to(1000, 94, 1020, 100, 1034, 104)
    ctx.line_to(1034, 620)
    ctx.close_path()
    ctx.set_source(lit(ctx, 640, 100, 1024, 620, "#a89a86", 0.2, -0.35))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    for k in range(12):
        y = 150 + k * 38
        ctx.move_to(640, y + rng.uniform(-6, 6))
        ctx.curve_to(760, y - 14, 900, y + 10, 1034, y - 6)
        ctx.set_source_rgba(0.3, 0.25, 0.2, 0.3)
        ctx.set_line_width(2)
        ctx.stroke()
    speckle(ctx, 640, 90, w, 620, 1200, [colour("#6f6456"), colour("#d8cfc0")], rng)
    ctx.restore()
    ctx.move_to(640, 620)
    ctx.curve_to(650, 400, 660, 220, 700, 150)
    ctx.move_to(790, 150)
    ctx.curve_to(830, 120, 900, 100, 960, 96)
    ctx.curve_to(1000, 94, 1020, 100, 1034, 104)
    outline(ctx, 2.4)
    ctx.move_to(790, 150)
    ctx.curve_to(830, 120, 900, 100, 960, 96)
    ctx.curve_to(1000, 94, 1020, 100, 1034, 104)
    outline(ctx, 8, "#6faa4a")
    for x, y, sz in ((700, 160, 50), (830, 132, 70), (990, 110, 80), (900, 120, 56), (1010, 470, 90), (880, 520, 70)):
        pine(ctx, x, y, sz, "#2f6f4a")
    _fall_under(ctx, 700, 150, 790, 570, rng)
    _pool_under(ctx, (560, 560, 980, 710), rng)


def _meadow_front(ctx, w, h, rng):
    _fall_front(ctx, 700, 150, 790, 570, rng)
    _pool_front(ctx, (560, 560, 980, 710), rng)
    for x, y in ((560, 600), (980, 580), (600, 724), (940, 728)):
        reeds(ctx, x, y, 40, rng)


def _forest(ctx, w, h, rng):
    ctx.set_source(vertical(0, h, colour("#cfe8c0"), colour("#5f8f4a")))
    ctx.paint()
    for k, (c, n, y, sz) in enumerate((("#9cc490", 22, 250, 150), ("#6f9f64", 16, 300, 210), ("#4a7a44", 11, 340, 280))):
        for _ in range(n):  # layers of trunks and crowns, paler (further in the haze) far away
            x = rng.uniform(-40, w + 40)
            tw = sz * 0.08
            ctx.rectangle(x - tw / 2, 0, tw, y + 10)
            fill(ctx, shade(colour(c), -0.3))
            if rng.random() < 0.55:
                for j in range(4):
                    half, top = sz * (0.32 - 0.06 * j), y - sz * (0.25 + 0.22 * j)
                    ctx.move_to(x - half, top + sz * 0.3)
                    ctx.line_to(x, top - sz * 0.12)
                    ctx.line_to(x + half, top + sz * 0.3)
                    ctx.close_path()
            else:
                for dx, dy, r in ((0, -0.5, 0.3), (-0.2, -0.35, 0.22), (0.2, -0.38, 0.22)):
                    ctx.arc(x + dx * sz, y + dy * sz, r * sz, 0, 2 * math.pi)
            ctx.set_source(vertical(y - sz, y, shade(colour(c), 0.15), shade(colour(c), -0.15)))
            ctx.fill()
        ctx.rectangle(0, 0, w, h)  # haze between the layers
        ctx.set_source_rgba(0.9, 0.96, 0.85, 0.07)
        ctx.fill()
    ctx.set_source(radial(560, -40, 520, (1, 0.97, 0.75, 0.55), (1, 0.97, 0.75, 0)))
    ctx.paint()
    for k in range(6):  # sun shafts
        x = 180 + k * 140
        ctx.move_to(x, -10)
        ctx.line_to(x + 60, -10)
        ctx.line_to(x + 260, h * 0.75)
        ctx.line_to(x + 150, h * 0.75)
        ctx.close_path()
        ctx.set_source(vertical(0, h * 0.75, (1, 0.98, 0.8, 0.15), (1, 0.98, 0.8, 0)))
        ctx.fill()
    floor = ridge(ctx, w, h, 330, 10, rng, "#6f9a45", 6)
    speckle(ctx, 0, 320, w, h, 2600, [colour("#4f6f30"), colour("#c8d890"), colour("#8a6a3a")], rng, (1.2, 3.2))
    # the brook across the clearing, under the moving water
    ctx.move_to(0, 352)
    ctx.curve_to(300, 344, 700, 362, w, 350)
    ctx.line_to(w, 432)
    ctx.curve_to(700, 440, 300, 424, 0, 434)
    ctx.close_path()
    ctx.set_source(vertical(350, 434, colour("#7fb8c0"), colour("#3f7f8a")))
    ctx.fill()
    for x in range(0, w, 34):
        rock(ctx, x + rng.uniform(-8, 8), 352 + rng.uniform(-4, 4), rng.uniform(6, 11), rng, "#8f8a7a")
        rock(ctx, x + rng.uniform(-8, 8), 440 + rng.uniform(-4, 4), rng.uniform(7, 12), rng, "#8f8a7a")
    grass_tufts(ctx, 0, 450, w, h, 360, "#4f7f30", rng, (8, 18))
    for _ in range(16):  # ferns
        x, y = rng.uniform(0, w), rng.uniform(460, h)
        for k in range(7):
            a = math.pi + k * math.pi / 6
            ctx.move_to(x, y)
            ctx.curve_to(x + 14 * math.cos(a), y + 14 * math.sin(a) - 6, x + 22 * math.cos(a), y + 22 * math.sin(a),
                         x + 28 * math.cos(a), y + 18 * math.sin(a) + 4)
        ctx.set_source_rgba(*colour("#3f7f3a"))
        ctx.set_line_width(4)
        ctx.stroke()
    for x, y in ((60, 768), (1000, 768)):  # big trunks framing the clearing
        ctx.rectangle(x - 40, -10, 80, y + 10)
        ctx.set_source(lit(ctx, x - 40, 0, x + 40, 0, "#6d4c35", 0.2, -0.45))
        ctx.fill_preserve()
        outline(ctx, 2.4)
        for k in range(8):
            yy = rng.uniform(0, h)
            ctx.move_to(x - 30, yy)
            ctx.curve_to(x - 10, yy + 10, x + 10, yy - 6, x + 30, yy + 4)
            ctx.set_source_rgba(0.2, 0.12, 0.06, 0.5)
            ctx.set_line_width(2)
            ctx.stroke()
    ctx.rectangle(0, 0, w, 46)  # the canopy's edge over everything
    ctx.set_source(vertical(0, 46, colour("#2f5f33"), colour("#3f7f3a")))
    ctx.fill()
    for k in range(40):
        ctx.arc(k * 27 + rng.uniform(-6, 6), 44 + rng.uniform(-6, 10), rng.uniform(16, 26), 0, 2 * math.pi)
        fill(ctx, shade(colour("#3f8a3a"), rng.uniform(-0.2, 0.15)))


def _lake(ctx, w, h, rng):
    sky(ctx, w, 280, colour("#8ccbe8"), colour("#f4ecd0"), (820, 110, 28))
    cloud(ctx, 260, 110, 40, rng, 0.9)
    cloud(ctx, 640, 70, 28, rng, 0.9)
    far = ridge(ctx, w, h, 236, 10, rng, "#8fb88a", 6, rim=False)
    for _ in range(40):
        x = rng.uniform(0, w)
        round_tree(ctx, x, ridge_y(far, x) + 16, rng.uniform(10, 16), rng, "#5f9a55")
    for x in (60, 420, 790):
        _willow(ctx, x, ridge_y(far, x) + 26, rng)
    # the lake, with the far trees mirrored in it
    ctx.rectangle(0, 262, w, 330)
    ctx.set_source(vertical(262, 592, colour("#6fb8d4"), colour("#2f7e9f")))
    ctx.fill()
    ctx.save()
    ctx.rectangle(0, 262, w, 90)
    ctx.clip()
    ctx.translate(0, 2 * 262)
    ctx.scale(1, -1)
    rr = random.Random(5)
    for _ in range(40):
        x = rr.uniform(0, w)
        ellipse(ctx, x, 262 - rr.uniform(8, 16), rr.uniform(12, 18), rr.uniform(6, 9))
        ctx.set_source_rgba(0.25, 0.45, 0.3, 0.22)
        ctx.fill()
    ctx.restore()
    water_lines(ctx, 0, 270, w, 590, 120, rng, 0.5, (14, 50))
    # the near shore in a curve, reeds along it, lily pads on the water
    ctx.move_to(0, 520)
    ctx.curve_to(260, 470, 520, 640, 800, 560)
    ctx.curve_to(900, 530, 980, 520, w + 10, 500)
    ctx.line_to(w + 10, h)
    ctx.line_to(0, h)
    ctx.close_path()
    ctx.set_source(vertical(480, h, colour("#9acb6a"), colour("#5f9a3a")))
    ctx.fill_preserve()
    ctx.set_source_rgba(0.4, 0.3, 0.15, 0.7)
    ctx.set_line_width(6)
    ctx.stroke()
    speckle(ctx, 0, 480, w, h, 1600, [colour("#4f7f30"), colour("#c8e0a0")], rng)
    grass_tufts(ctx, 0, 560, w, h, 260, "#4f8a30", rng, (8, 18))
    for _ in range(26):
        x, y = rng.uniform(0, w), rng.uniform(300, 520)
        ctx.move_to(x, y)
        ctx.save()
        ctx.translate(x, y)
        ctx.scale(1, 0.45)
        ctx.arc(0, 0, rng.uniform(9, 16), 0.4, 2 * math.pi - 0.1)
        ctx.line_to(0, 0)
        ctx.restore()
        fill(ctx, "#5fa84a", True)
        outline(ctx, 1)
    segments = (((0, 520), (260, 470), (520, 640), (800, 560)), ((800, 560), (900, 530), (980, 520), (w + 10, 500)))
    for p0, p1, p2, p3 in segments:  # reeds along the shore
        for k in range(12):
            t = (k + rng.uniform(0.1, 0.9)) / 12
            x = (1 - t) ** 3 * p0[0] + 3 * (1 - t) ** 2 * t * p1[0] + 3 * (1 - t) * t * t * p2[0] + t ** 3 * p3[0]
            y = (1 - t) ** 3 * p0[1] + 3 * (1 - t) ** 2 * t * p1[1] + 3 * (1 - t) * t * t * p2[1] + t ** 3 * p3[1]
            reeds(ctx, x, y + 6, rng.uniform(40, 64), rng)
    for x, y in ((150, 300), (330, 296), (520, 300), (700, 296), (880, 300)):  # islets the decorations stand on
        blob(ctx, x, y + 36, 56, 13, rng, 0.15)
        fill(ctx, "#c9b27a", True)
        outline(ctx, 1.2, (0.3, 0.25, 0.1, 0.6))
        blob(ctx, x - 4, y + 33, 46, 9, rng, 0.15)
        fill(ctx, "#8fbf5a")
        reeds(ctx, x - 48, y + 40, 26, rng)
        reeds(ctx, x + 50, y + 40, 22, rng)


def _willow(ctx, x, y, rng):
    """A willow on the far shore, its fronds hanging to the water."""
    shadow(ctx, x, y, 40, 6)
    ctx.rectangle(x - 5, y - 50, 10, 50)
    fill(ctx, "#6d4c41", True)
    outline(ctx, 1.2)
    ellipse(ctx, x, y - 62, 46, 24)
    ctx.set_source(radial(x - 14, y - 74, 60, colour("#a8d070"), colour("#6f9f40")))
    ctx.fill()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(22):
        sx = x - 44 + k * 4.2
        top = y - 62 + abs(sx - x) * 0.2
        ctx.move_to(sx, top)
        ctx.curve_to(sx - 2, top + 20, sx + 2, top + 40, sx + rng.uniform(-3, 3), y - rng.uniform(0, 10))
        ctx.set_source_rgba(*shade(colour("#8fbf55"), rng.uniform(-0.3, 0.15)))
        ctx.set_line_width(3)
        ctx.stroke()


def _dunes(ctx, w, h, rng):
    sky(ctx, w, 260, colour("#6fb8e8"), colour("#fff0cc"), (860, 80, 32))
    cloud(ctx, 200, 90, 30, rng, 0.9)
    cloud(ctx, 560, 140, 24, rng, 0.9)
    ctx.rectangle(0, 232, w, 60)
    ctx.set_source(vertical(232, 292, colour("#4fa0c8"), colour("#7fd0d8")))
    ctx.fill()
    water_lines(ctx, 0, 236, w, 290, 70, rng, 0.6, (10, 30))
    ctx.move_to(0, 290)  # surf on the beach
    for k in range(16):
        ctx.curve_to(k * 64 + 20, 282, k * 64 + 44, 282, k * 64 + 64, 290)
    outline(ctx, 4, (1, 1, 1, 0.85))
    ctx.rectangle(0, 290, w, 30)
    fill(ctx, "#e6cf98")
    for k, (y, amp, c) in enumerate(((300, 24, "#f1d9a0"), (380, 34, "#ecd095"), (470, 40, "#e8c98a"), (590, 44, "#e3c282"))):
        pts = ridge(ctx, w, h, y, amp, rng, c, 4, 0.2)
        ctx.save()  # the dune's lee shadow under its crest
        ctx.move_to(-10, h + 10)
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            ctx.line_to(xa, ya)
        ctx.line_to(pts[-1][0], pts[-1][1])
        ctx.line_to(w + 10, h + 10)
        ctx.close_path()
        ctx.clip()
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            ctx.move_to(xa, ya + 8)
            ctx.curve_to(xa + (xb - xa) * 0.45, ya + 8, xb - (xb - xa) * 0.45, yb + 8, xb, yb + 8)
        ctx.set_source_rgba(0.6, 0.42, 0.2, 0.18)
        ctx.set_line_width(16)
        ctx.stroke()
        for r in range(4):  # wind ripples
            yy = y + 30 + r * 18
            ctx.move_to(0, yy)
            ctx.curve_to(300, yy - 10 + rng.uniform(-4, 4), 700, yy + 10, w, yy)
            ctx.set_source_rgba(0.6, 0.45, 0.25, 0.16)
            ctx.set_line_width(1.5)
            ctx.stroke()
        ctx.restore()
        speckle(ctx, 0, y - amp, w, y + 140, 500, [colour("#b8904e"), colour("#fff3d0")], rng, (0.8, 1.8))
        for _ in range(10 + 6 * k):
            x = rng.uniform(0, w)
            yy = ridge_y(pts, x) + rng.uniform(4, 30)
            grass_tufts(ctx, x - 10, yy - 2, x + 10, yy + 2, 6, "#93a84a", rng, (10 + 4 * k, 20 + 6 * k), 1.5)
    # a boardwalk over the dunes down to the beach, driftwood and shells on the sand
    for k in range(26):
        t = k / 25.0
        x = 980 - t * 160 + math.sin(t * 5) * 30
        y = h + 10 - t * (h - 310)
        half = 46 - t * 36
        ctx.move_to(x - half, y)
        ctx.line_to(x + half, y)
        ctx.line_to(x + half * 0.97, y - 9 + t * 5)
        ctx.line_to(x - half * 0.97, y - 9 + t * 5)
        ctx.close_path()
        ctx.set_source(lit(ctx, x - half, y - 9, x + half, y, "#b98a5a", 0.15, -0.25))
        ctx.fill_preserve()
        outline(ctx, 1 + (1 - t))
    for x, y, ln in ((120, 712, 90), (700, 468, 60), (400, 306, 40)):
        ctx.move_to(x, y)
        ctx.curve_to(x + ln * 0.3, y - 6, x + ln * 0.7, y + 4, x + ln, y - 2)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(ln / 7 + 2)
        ctx.stroke_preserve()
        ctx.set_source_rgba(*colour("#c8b090"))
        ctx.set_line_width(ln / 7)
        ctx.stroke()
    for _ in range(30):
        x, y = rng.uniform(0, 900), rng.uniform(300, h)
        s = 2 + (y - 300) / 100
        ctx.move_to(x, y)
        ctx.arc(x, y, s, math.pi * 1.05, math.pi * 1.95)
        ctx.close_path()
        fill(ctx, rng.choice(("#f8bbd0", "#ffe0b2", "#ffffff")), True)
        outline(ctx, 0.6)


def _reef(ctx, w, h, rng):
    sky(ctx, w, 260, colour("#5fb0e8"), colour("#dff3f8"), (700, 70, 26))
    cloud(ctx, 420, 90, 30, rng, 0.9)
    cloud(ctx, 880, 150, 24, rng, 0.9)
    ctx.rectangle(0, 230, w, 100)  # the open sea and the reef's edge where it breaks
    ctx.set_source(vertical(230, 330, colour("#2f7fb0"), colour("#3fa8c8")))
    ctx.fill()
    water_lines(ctx, 0, 236, w, 330, 80, rng, 0.5, (10, 30))
    for x, hgt in ((860, 120), (960, 90), (600, 60)):  # sea stacks
        ctx.move_to(x - 40, 330)
        ctx.curve_to(x - 36, 300 - hgt * 0.6, x - 20, 300 - hgt, x, 300 - hgt)
        ctx.curve_to(x + 20, 300 - hgt, x + 34, 300 - hgt * 0.6, x + 40, 330)
        ctx.close_path()
        ctx.set_source(lit(ctx, x - 40, 200, x + 40, 330, "#9a8a78", 0.2, -0.35))
        ctx.fill_preserve()
        outline(ctx, 2)
    # the reef station far out: the scene's smoke rises from its chimney (560, 250)
    post(ctx, 540, 280, 330, 3, "#6d4c41")
    post(ctx, 590, 280, 330, 3, "#6d4c41")
    wall(ctx, 530, 262, 70, 22, "#fbf3df")
    roof(ctx, 530, 600, 263, 244, "#2f6f8f", 4)
    ctx.rectangle(556, 242, 8, 14)
    fill(ctx, "#8a8078", True)
    outline(ctx, 1.2)
    ctx.move_to(0, 330)  # surf along the reef
    for k in range(20):
        ctx.curve_to(k * 52 + 14, 322, k * 52 + 38, 322, k * 52 + 52, 330)
    outline(ctx, 5, (1, 1, 1, 0.85))
    # the clear lagoon over the reef
    ctx.rectangle(0, 332, w, h - 332)
    ctx.set_source(vertical(332, h, colour("#6fe0e0"), colour("#1f8fb0")))
    ctx.fill()
    for _ in range(14):  # sand patches and dark reef rock seen through the water
        x, y = rng.uniform(0, w), rng.uniform(360, h)
        sc = 0.5 + (y - 360) / 420.0
        blob(ctx, x, y, rng.uniform(50, 90) * sc, rng.uniform(14, 26) * sc, rng, 0.2, 16)
        ctx.set_source_rgba(*colour("#f1e0b0")[:3], 0.4)
        ctx.fill()
    for _ in range(16):
        x, y = rng.uniform(300, w), rng.uniform(380, h)
        sc = 0.5 + (y - 360) / 420.0
        blob(ctx, x, y, rng.uniform(40, 70) * sc, rng.uniform(12, 22) * sc, rng, 0.25, 16)
        ctx.set_source_rgba(0.12, 0.4, 0.45, 0.35)
        ctx.fill()
        for _ in range(5):  # coral heads on the rock
            cx, cy = x + rng.uniform(-40, 40) * sc, y + rng.uniform(-10, 8) * sc
            c = colour(rng.choice(("#ff8a80", "#ffb74d", "#f48fb1", "#ba68c8")))
            for k in range(5):
                ctx.arc(cx + rng.uniform(-8, 8) * sc, cy + rng.uniform(-5, 5) * sc, rng.uniform(3, 6) * sc, 0, 2 * math.pi)
            ctx.set_source_rgba(c[0], c[1], c[2], 0.7)
            ctx.fill()
    for _ in range(70):  # light rippling on the bottom
        x, y = rng.uniform(0, w), rng.uniform(350, h)
        ctx.move_to(x, y)
        ctx.curve_to(x + 8, y - 6, x + 18, y + 4, x + 28, y - 2)
        ctx.set_source_rgba(0.9, 1, 1, 0.3)
        ctx.set_line_width(1.6)
        ctx.stroke()
    water_lines(ctx, 0, 340, w, h, 80, rng, 0.35, (14, 50))
    # the cliff on the left, its waterfall into a rock pool
    _reef_cliff(ctx, h)
    ctx.close_path()
    ctx.set_source(lit(ctx, 0, 60, 340, h, "#9a8a78", 0.2, -0.4))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    for k in range(14):
        y = 100 + k * 44
        ctx.move_to(-10, y)
        ctx.curve_to(100, y - 14, 200, y + 12, 360, y - 4)
        ctx.set_source_rgba(0.3, 0.25, 0.2, 0.3)
        ctx.set_line_width(2)
        ctx.stroke()
    speckle(ctx, 0, 60, 360, h, 900, [colour("#6f6456"), colour("#d8cfc0")], rng)
    ctx.restore()
    ctx.new_path()
    _reef_cliff(ctx, h)
    outline(ctx, 2.4)
    ctx.move_to(-10, 70)
    ctx.curve_to(60, 60, 120, 80, 140, 120)
    ctx.move_to(96, 332)
    ctx.line_to(206, 334)
    outline(ctx, 8, "#6faa4a")
    _fall_under(ctx, 30, 120, 100, 500, rng)
    _pool_path(ctx, 0, 500, 300, 640, 22)  # a basin worn into the cliff's foot
    ctx.set_source(lit(ctx, 0, 470, 320, 660, "#7a6c5c", 0.1, -0.35))
    ctx.fill()
    _pool_path(ctx, 0, 500, 300, 640, 4)
    ctx.set_source(vertical(500, 640, colour("#7fe0e8"), colour("#1f8fb0")))
    ctx.fill()
    water_lines(ctx, 20, 514, 280, 630, 24, rng, 0.45, (10, 30))


def _reef_cliff(ctx, h):
    """The sea cliff: narrow over the rock pool at its foot, with a grassy ledge at y 332 and
    the rocks going on below the pool."""
    ctx.move_to(-10, h)
    ctx.line_to(-10, 70)
    ctx.curve_to(60, 60, 120, 80, 140, 120)
    ctx.curve_to(150, 200, 120, 280, 110, 326)
    ctx.line_to(200, 332)
    ctx.curve_to(210, 350, 150, 370, 124, 400)
    ctx.curve_to(110, 430, 112, 470, 120, 500)
    ctx.curve_to(220, 466, 330, 480, 346, 548)  # the ledge round the rock pool
    ctx.curve_to(360, 610, 350, 670, 300, 690)
    ctx.curve_to(260, 706, 230, 730, 200, h)


def _reef_front(ctx, w, h, rng):
    """The fall's rocks, and round its pool boulders of the cliff's stone, wet and weedy, with
    the surf breaking on the sea side: a rock pool of the shore, not a framed basin."""
    _fall_front(ctx, 30, 120, 100, 500, rng)
    x0, y0, x1, y1 = 0, 500, 300, 640
    ctx.save()  # the ledge's rock over the mesh's edges and corners, the pool left open
    ctx.rectangle(-10, 0, 400, h + 10)
    _pool_path(ctx, x0, y0, x1, y1, -10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    _reef_cliff(ctx, h)  # and within the ledge's own outline
    ctx.close_path()
    ctx.clip()
    ctx.rectangle(x0 - 8, y0 - 8, x1 - x0 + 16, y1 - y0 + 16)
    _pool_path(ctx, x0, y0, x1, y1, 24)
    ctx.set_source(lit(ctx, 0, 470, 340, 660, "#9a8a78", 0.2, -0.4))
    ctx.fill()
    speckle(ctx, 0, 480, 340, 660, 500, [colour("#6f6456"), colour("#d8cfc0")], rng)
    ctx.restore()
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - 4, (y1 - y0) / 2 - 2
    stones = []
    a = 0.0
    while a < 2 * math.pi:  # a ring of boulders over the mesh's edge, big and small in turn
        r = rng.uniform(6, 16)
        stones.append((cx + rx * math.cos(a) + rng.uniform(-4, 4), cy + ry * math.sin(a) + rng.uniform(-3, 3), r))
        a += r / max(rx, ry) * rng.uniform(1.3, 2.6)
    for x, y, r in sorted(stones, key=lambda v: v[1]):
        blob(ctx, x, y, r * 1.25, r * 0.85, rng, 0.22, 18)
        ctx.set_source(lit(ctx, x - r, y - r, x + r, y + r, shade(colour("#8a7c6a"), rng.uniform(-0.12, 0.08)),
                           0.25, -0.35))
        ctx.fill_preserve()
        outline(ctx, 1.6)
        ellipse(ctx, x - r * 0.3, y - r * 0.35, r * 0.45, r * 0.18)  # the wet shine
        ctx.set_source_rgba(1, 1, 1, 0.28)
        ctx.fill()
        if rng.random() < 0.45:  # weed at the waterline
            ellipse(ctx, x + rng.uniform(-r, r) * 0.5, y + r * 0.55, r * 0.6, r * 0.2)
            fill(ctx, (0.35, 0.55, 0.25, 0.8))
    for _ in range(40):  # the surf on the boulders facing the sea
        a = rng.uniform(-0.6, 1.2)
        x, y = cx + (rx + 10) * math.cos(a), cy + (ry + 8) * math.sin(a)
        ellipse(ctx, x, y, rng.uniform(5, 12), rng.uniform(2, 5))
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.5, 0.85))
        ctx.fill()


def _castle_yard(ctx, w, h, rng):
    sky(ctx, w, 420, colour("#f0a868"), colour("#ffe2a8"), (512, 300, 50), 0.9)
    for x, y, s in ((150, 120, 40), (820, 90, 46)):
        cloud(ctx, x, y, s, rng, 0.6)
    stone = "#c9b9a0"
    for x0, x1, top in ((40, 300, 250), (724, 984, 250)):  # walls and towers round the yard
        wall(ctx, x0, top, x1 - x0, 560 - top, stone)
        for k in range(int((x1 - x0) / 30)):
            ctx.rectangle(x0 + k * 30, top - 16, 18, 16)
        fill(ctx, stone, True)
        outline(ctx, 1.6)
    for x in (20, 280, 704, 964):
        wall(ctx, x, 150, 60, 410, shade(colour(stone), -0.05))
        roof(ctx, x, x + 60, 152, 70, "#b03a2e", 6)
        window(ctx, x + 24, 230, 12)
    wall(ctx, 370, 120, 284, 440, stone)  # the keep, its gate open to the artefact's hall
    roof(ctx, 370, 654, 122, 30, "#b03a2e", 10)
    ctx.move_to(452, 560)
    ctx.line_to(452, 380)
    ctx.arc(512, 380, 60, math.pi, 2 * math.pi)
    ctx.line_to(572, 560)
    ctx.close_path()
    ctx.set_source(radial(512, 420, 160, (1, 0.9, 0.55, 1), (0.55, 0.35, 0.18, 1)))
    ctx.fill_preserve()
    outline(ctx, 2.4)
    for x in (400, 600):
        ctx.rectangle(x, 200, 22, 40)
        fill(ctx, "#ffe9a0", True)
        outline(ctx, 1.4)
    for x in (330, 694):  # banners
        ctx.move_to(x, 160)
        ctx.line_to(x + 30, 160)
        ctx.line_to(x + 30, 250)
        ctx.line_to(x + 15, 236)
        ctx.line_to(x, 250)
        ctx.close_path()
        fill(ctx, "#2f6f8f", True)
        outline(ctx, 1.4)
    ctx.rectangle(0, 556, w, h - 556)  # the cobbled yard
    ctx.set_source(vertical(556, h, colour("#bfae92"), colour("#8f7f66")))
    ctx.fill()
    for row in range(10):
        y = 560 + row * (20 + row * 2)
        for k in range(int(w / (30 + row * 4)) + 2):
            x = k * (30 + row * 4) - (row % 2) * 15
            ellipse(ctx, x, y, 12 + row * 1.6, 6 + row * 0.8)
            ctx.set_source_rgba(0.35, 0.28, 0.2, 0.35)
            ctx.set_line_width(1.2)
            ctx.stroke()
    for x in (200, 824):
        rock(ctx, x, 640, 22, rng, "#a89a86")
    round_tree(ctx, 130, 700, 40, rng, "#5f9a4a")
    round_tree(ctx, 900, 710, 44, rng, "#5f9a4a")


SCENES = {"meadow": (_meadow, _meadow_front), "forest": (_forest, None), "lake": (_lake, None),
          "dunes": (_dunes, None), "reef": (_reef, _reef_front), "castle": (_castle_yard, None)}


def fam_habitat(ctx, w, h, p):
    """A habitat scene's backdrop ('scene' names it, in the scene's pixels); 'front' draws what
    stands in front of its water instead, the part of the scene from (left, top) on; 'whole'
    draws both."""
    under, front = SCENES[p.get("scene", "meadow")]
    ctx.translate(-float(p.get("left", "0")), -float(p.get("top", "0")))
    rng = random.Random(p.get("scene"))
    if not p.get("front"):
        under(ctx, 1024, 768, rng)
    if front and (p.get("front") or p.get("whole")):  # a wallpaper shows the scene whole
        front(ctx, 1024, 768, rng)


def fam_brook(ctx, w, h, p):
    """The forest brook's moving surface: translucent water with ripples and a bright upper bank
    line; the scene waves its lower edge."""
    g = cairo.LinearGradient(0, 0, 0, h)
    for at, a in ((0, 0.0), (0.15, 0.6), (0.8, 0.7), (1, 0.0)):  # soft banks above and below
        g.add_color_stop_rgba(at, 0.45, 0.72, 0.8, a)
    ctx.set_source(g)
    ctx.paint()
    water_lines(ctx, 0, h * 0.2, w, h * 0.8, 40, random.Random(3), 0.6, (10, 30))


def fam_camera_edge(ctx, w, h, p):
    """One side of the camera's frame: a soft dark vignette towards the screen's edge with a thin
    light line along the view and corner marks; 'side' top, bottom, left or right."""
    side = p.get("side", "top")
    g = {"top": cairo.LinearGradient(0, 0, 0, h), "bottom": cairo.LinearGradient(0, h, 0, 0),
         "left": cairo.LinearGradient(0, 0, w, 0), "right": cairo.LinearGradient(w, 0, 0, 0)}[side]
    g.add_color_stop_rgba(0, 0.06, 0.08, 0.1, 0.5)
    g.add_color_stop_rgba(1, 0.06, 0.08, 0.1, 0.0)
    ctx.set_source(g)
    ctx.paint()
    if side in ("top", "bottom"):  # the sides' shade goes on through the corners
        for x0, x1 in ((0, 70), (w, w - 70)):
            g = cairo.LinearGradient(x0, 0, x1, 0)
            g.add_color_stop_rgba(0, 0.06, 0.08, 0.1, 0.5)
            g.add_color_stop_rgba(1, 0.06, 0.08, 0.1, 0.0)
            ctx.set_source(g)
            ctx.rectangle(min(x0, x1), 0, 70, h)
            ctx.fill()
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.set_line_width(3)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if side in ("top", "bottom"):
        y = h - 6 if side == "top" else 6
        for x, d in ((w * 0.07, 1), (w * 0.93, -1)):
            ctx.move_to(x + d * 40, y)
            ctx.line_to(x, y)
            ctx.line_to(x, y + (-1 if side == "top" else 1) * 30)
        ctx.stroke()
        ctx.arc(w / 2, y, 4, 0, 2 * math.pi)
        ctx.fill()


def fam_mote(ctx, w, h, p):
    """A speck of pollen lit by the sun: what drifts up through the forest's light."""
    ctx.set_source(radial(w / 2, h / 2, w / 2, (1, 0.97, 0.75, 0.95), (1, 0.9, 0.5, 0)))
    ctx.paint()


def fam_dapple(ctx, w, h, p):
    """One frame of sunlight dappled by leaves, tiling both ways: soft flecks drifting on small
    circles, so that frame `frames` is frame 0 again (the forest's light, laid additively)."""
    t = 2 * math.pi * int(p.get("frame", "0")) / max(1, int(p.get("frames", "32")))
    rng = random.Random("dapple")
    for _ in range(11):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        orbit, phase = rng.uniform(w * 0.02, w * 0.06), rng.uniform(0, 2 * math.pi)
        r = rng.uniform(w * 0.06, w * 0.14)
        x += orbit * math.cos(t + phase)
        y += orbit * math.sin(t + phase)
        a = 0.35 + 0.25 * math.sin(t * 2 + phase)
        for dx in (-w, 0, w):
            for dy in (-h, 0, h):
                ctx.set_source(radial(x + dx, y + dy, r, (1, 0.97, 0.8, a), (1, 0.97, 0.8, 0)))
                ctx.arc(x + dx, y + dy, r, 0, 2 * math.pi)
                ctx.fill()


_WHOLE = {}  # (scene, width, height) -> the scene drawn once, for the puzzle's pieces


def _scene_picture(scene, w, h):
    """The habitat's scene, whole, scaled to cover w x h (cropped evenly), drawn once a build."""
    key = (scene, w, h)
    if key not in _WHOLE:
        surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        ctx = cairo.Context(surface)
        s = max(w / 1024.0, h / 768.0)
        ctx.translate((w - 1024 * s) / 2, (h - 768 * s) / 2)
        ctx.scale(s, s)
        fam_habitat(ctx, 1024, 768, {"scene": scene, "whole": "1"})
        _WHOLE[key] = surface
    return _WHOLE[key]


def fam_habitat_photo(ctx, w, h, p):
    """A habitat's picture for its jigsaw: its scene, or one piece (col, row; 0-based) of it
    cut cols x rows, so that the pieces tile the picture exactly."""
    cols, rows = int(p.get("cols", "1")), int(p.get("rows", "1"))
    c, r = int(p.get("col", "0")), int(p.get("row", "0"))
    ctx.set_source_surface(_scene_picture(p.get("scene", "meadow"), w * cols, h * rows), -c * w, -r * h)
    ctx.paint()
    if p.get("outline"):
        rounded(ctx, 1, 1, w - 2, h - 2, 6)
        ctx.set_source_rgba(1, 1, 1, 0.5)
        ctx.set_line_width(2)
        ctx.stroke()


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
    scene = _scene_picture(p.get("scene", "meadow"), w, h)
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


def fam_cloud_puff(ctx, w, h, p):
    """A puffy cloud for the menu's passing clouds: shaded underneath, soft at its rim."""
    rng = random.Random(p.get("seed", "puff"))
    puffs = [(w * 0.5, h * 0.58, h * 0.36)] + [(rng.uniform(0.22, 0.78) * w, rng.uniform(0.4, 0.62) * h,
                                                 rng.uniform(0.2, 0.3) * h) for _ in range(7)]
    ellipse(ctx, w * 0.5, h * 0.68, w * 0.4, h * 0.16)  # a flat base
    ctx.set_source_rgba(0.88, 0.92, 0.97, 1)
    ctx.fill()
    for cx, cy, r in puffs:  # the soft rim
        ctx.set_source(radial(cx, cy, r * 1.35, (1, 1, 1, 0.9), (1, 1, 1, 0)))
        ctx.arc(cx, cy, r * 1.35, 0, 2 * math.pi)
        ctx.fill()
    for cx, cy, r in puffs:
        ctx.set_source(radial(cx - r * 0.3, cy - r * 0.5, r * 1.3, (1, 1, 1, 1), (0.86, 0.9, 0.96, 1)))
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.fill()


def fam_butterfly(ctx, w, h, p):
    """The menu's butterfly from above, its wings 'open' or shut (seen edge on)."""
    c = colour(p.get("color", "#f4a261"))
    shut = p.get("pose") == "shut"
    cx, cy = w / 2, h / 2
    k = 0.35 if shut else 1.0
    for side in (-1, 1):
        for top, (rx, ry, dy) in ((True, (0.42, 0.32, -0.16)), (False, (0.3, 0.24, 0.2))):
            ellipse(ctx, cx + side * w * rx * 0.55 * k, cy + h * dy, w * rx * 0.5 * k, h * ry)
            ctx.set_source(radial(cx, cy, w * 0.5, shade(c, 0.25), shade(c, -0.25)))
            ctx.fill_preserve()
            outline(ctx, 1.0)
        if not shut:
            ctx.arc(cx + side * w * 0.27, cy - h * 0.2, w * 0.05, 0, 2 * math.pi)
            fill(ctx, "white")
    ellipse(ctx, cx, cy, w * 0.04, h * 0.3)
    fill(ctx, "ink")


def fam_plank(ctx, w, h, p):
    """A wooden plank bar (the island's top panel): grain, nail heads, a lit upper edge."""
    rng = random.Random("plank")
    ctx.set_source(vertical(0, h, colour("#8a6440"), colour("#5a3f28")))
    ctx.paint()
    for k in range(int(w / 200) + 1):  # boards
        x = k * 200 + rng.uniform(-20, 20)
        ctx.move_to(x, 0)
        ctx.line_to(x, h)
        ctx.set_source_rgba(0.2, 0.12, 0.05, 0.7)
        ctx.set_line_width(2)
        ctx.stroke()
        for y in (10, h - 10):
            ctx.arc(x + 10, y, 2.4, 0, 2 * math.pi)
            ctx.set_source_rgba(0.85, 0.8, 0.7, 0.8)
            ctx.fill()
    for _ in range(40):  # grain
        y = rng.uniform(4, h - 4)
        x = rng.uniform(0, w)
        ctx.move_to(x, y)
        ctx.curve_to(x + 40, y - 2, x + 80, y + 2, x + rng.uniform(100, 220), y)
        ctx.set_source_rgba(0.25, 0.15, 0.06, 0.35)
        ctx.set_line_width(1.2)
        ctx.stroke()
    ctx.rectangle(0, 0, w, 3)
    ctx.set_source_rgba(1, 0.9, 0.7, 0.35)
    ctx.fill()
    ctx.rectangle(0, h - 3, w, 3)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
