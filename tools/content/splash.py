"""The start-up picture and the game's lettered title, which the main menu shows too."""
import math

import cairo

from draw import colour, shade, vertical
from scenes import ellipse, fill, outline, radial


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


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
