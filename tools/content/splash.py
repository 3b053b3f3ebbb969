"""The start-up picture and the game's lettered title, which the main menu shows too."""
import math
import random

import cairo

from draw import colour, fam_gull, vertical
from island_scene import fam_castle
from scenes import (boat, cloud, ellipse, fill, outline, palm, pine, radial, ridge, rock, round_tree, speckle,
                    water_lines)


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
    """The start-up picture: the island at sunrise seen from the sea, as the comics first show
    it (its hills, trees, palms, beach and the castle on its hill), the sun coming up out of
    the sea beside it with its path of light on the water, and the menu's lettered title in
    the sky above."""
    rng = random.Random("splash")
    ctx.save()
    ctx.scale(w / 1024.0, h / 768.0)
    horizon = _dawn(ctx, rng)
    _island(ctx, horizon, rng)
    boat(ctx, 168, horizon + 118)
    for x, y, s in ((70, 92, 34), (128, 128, 26), (930, 104, 30), (884, 150, 24), (962, 372, 22)):
        ctx.save()
        ctx.translate(x, y)
        fam_gull(ctx, s, s * 0.46, {})
        ctx.restore()
    g = cairo.RadialGradient(512, 400, 380, 512, 400, 700)  # a soft vignette
    g.add_color_stop_rgba(0, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0.05, 0.08, 0.16, 0.35)
    ctx.set_source(g)
    ctx.paint()
    ctx.restore()
    tw, th = int(w * 0.78), int(w * 0.78 * 136 / 560)
    ctx.save()
    ctx.translate((w - tw) / 2, h * 0.36 - th * 0.7)
    fam_title(ctx, tw, th, {"text": p.get("title", "Solvenna"), "font": str(84 * tw / 560.0)})
    ctx.restore()


SUN = (214, 30)  # the sun's x and radius, its middle a little over the horizon


def _dawn(ctx, rng):
    """The sky at sunrise, clouds lit from under, the sea with the sun's path on it; returns the
    horizon's height."""
    horizon = 540
    g = cairo.LinearGradient(0, 0, 0, horizon)
    for at, c in ((0, "#3b6fae"), (0.45, "#86b4dc"), (0.8, "#f3d2a4"), (1, "#ffc98a")):
        g.add_color_stop_rgba(at, *colour(c))
    ctx.set_source(g)
    ctx.paint()
    sx, sr = SUN
    sy = horizon - sr * 0.35
    ctx.set_source(radial(sx, sy, 420, (1, 0.86, 0.55, 0.55), (1, 0.8, 0.5, 0)))
    ctx.paint()
    for x, y, s, a in ((96, 232, 34, 0.9), (986, 250, 28, 0.8), (104, 436, 20, 0.7), (1004, 452, 24, 0.7)):
        ctx.push_group()
        cloud(ctx, x, y, s, rng, a)
        puff = ctx.pop_group()
        ctx.set_source(puff)
        ctx.paint()
        ctx.set_source(vertical(y - s * 0.3, y + s * 0.6, (1, 0.72, 0.58, 0), (1, 0.72, 0.58, 0.6)))
        ctx.mask(puff)  # their undersides pink from the low sun
    ctx.arc(sx, sy, sr, 0, 2 * math.pi)
    ctx.set_source(radial(sx, sy, sr, (1, 0.98, 0.82, 1), (1, 0.78, 0.38, 1)))
    ctx.fill()
    ctx.rectangle(0, horizon, 1024, 768 - horizon)
    ctx.set_source(vertical(horizon, 768, colour("#4d93b8"), colour("#174a6c")))
    ctx.fill()
    ctx.rectangle(0, horizon, 1024, 18)  # the far water takes the sky's warmth
    ctx.set_source(vertical(horizon, horizon + 18, (1, 0.82, 0.6, 0.35), (1, 0.82, 0.6, 0)))
    ctx.fill()
    water_lines(ctx, 0, horizon + 8, 1024, 768, 90, rng, 0.3, (12, 40))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(46):  # the sun's path: short bright strokes, wider towards us
        u = k / 45.0
        y = horizon + 3 + u * u * (768 - horizon)
        half = 8 + u * 70
        x = sx + rng.uniform(-half, half)
        ln = rng.uniform(6, 16) + u * 30
        ctx.move_to(x - ln / 2, y)
        ctx.line_to(x + ln / 2, y)
        ctx.set_source_rgba(1, 0.9, 0.62, 0.85 - 0.5 * u)
        ctx.set_line_width(1.4 + u * 2.2)
        ctx.stroke()
    return horizon


def _island(ctx, horizon, rng):
    """The island from the sea: hills cut to a hump, lit from the sunrise on the left, trees on
    the crest, the castle on its hill, a beach with palms and surf, its reflection below."""
    x0, x1, top = 272, 948, horizon - 150

    def hump(dy=0.0):
        ctx.move_to(x0, horizon + 4 + dy)
        ctx.curve_to(x0 + 90, horizon - 120 + dy, x0 + 230, top + dy, 612, top + 6 + dy)
        ctx.curve_to(760, top + 16 + dy, 870, horizon - 96 + dy, x1, horizon + 4 + dy)
        ctx.close_path()

    ctx.save()  # the reflection, shaken by the water
    ctx.translate(0, horizon * 1.35 + 10)  # mirrored about the horizon, squashed
    ctx.scale(1, -0.35)
    hump()
    ctx.restore()
    ctx.set_source(vertical(horizon, horizon + 60, (0.12, 0.32, 0.22, 0.5), (0.12, 0.32, 0.22, 0.1)))
    ctx.fill()
    water_lines(ctx, x0 + 30, horizon + 10, x1 - 30, horizon + 50, 26, rng, 0.25, (14, 36))
    ctx.save()
    hump()
    ctx.clip()
    ridge(ctx, 1024, horizon + 8, top + 12, 8, rng, "#6fae58", 5)
    ridge(ctx, 1024, horizon + 8, top + 64, 10, rng, "#5aa04e", 6)
    ridge(ctx, 1024, horizon + 8, horizon - 34, 6, rng, "#4f9446", 7)
    g = cairo.LinearGradient(x0, 0, x1, 0)  # warm light on the sun's side, shade on the far one
    g.add_color_stop_rgba(0, 1, 0.82, 0.5, 0.3)
    g.add_color_stop_rgba(0.5, 1, 0.9, 0.7, 0)
    g.add_color_stop_rgba(1, 0.1, 0.15, 0.3, 0.28)
    ctx.set_source(g)
    ctx.paint()
    speckle(ctx, x0, top, x1, horizon, 700, [colour("#3f7f3a"), colour("#c8e0a0")], rng, (1.0, 2.4))
    ctx.restore()
    hump()
    outline(ctx, 2.0, (0.2, 0.3, 0.15, 0.6))
    castle_x = 640
    ctx.save()  # the castle on its hill, as the island shows it
    s = 112
    ctx.translate(castle_x - s / 2, top + 18 - s * 104 / 120.0)
    fam_castle(ctx, s, s, {})
    ctx.restore()
    crest = [(352, 0.62, "pine"), (404, 0.8, "tree"), (462, 0.9, "pine"), (522, 0.96, "tree"), (568, 0.99, "tree"),
             (716, 0.97, "pine"), (770, 0.9, "tree"), (826, 0.78, "pine"), (880, 0.6, "tree")]
    for x, up, kind in crest:
        y = horizon - (horizon - top - 10) * up + 14
        if kind == "pine":
            pine(ctx, x, y, 62 * (0.7 + 0.3 * up))
        else:
            round_tree(ctx, x, y, 15 * (0.7 + 0.3 * up), rng, rng.choice(("#4f9a45", "#6aae4a", "#3f8a40")))
    for x, y in ((430, horizon - 44), (560, horizon - 60), (690, horizon - 52), (800, horizon - 36)):
        round_tree(ctx, x, y, 12, rng, rng.choice(("#5aa24a", "#4f9a45")))
    ellipse(ctx, 610, horizon + 3, 350, 11)  # the beach
    ctx.set_source(vertical(horizon - 8, horizon + 14, colour("#f4dea8"), colour("#d9bd82")))
    ctx.fill()
    ellipse(ctx, 610, horizon + 9, 356, 8)  # surf along it
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.set_line_width(2.2)
    ctx.stroke()
    for x in (300, 350, 908):
        palm(ctx, x, horizon + 4, rng)
    for x, y, s in ((262, horizon + 12, 9), (958, horizon + 10, 11), (990, horizon + 18, 7)):
        rock(ctx, x, y, s, rng, "#7d7a72")


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
