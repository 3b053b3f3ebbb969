"""The main menu's pictures: its landscape with the waterfall and the lake, the layer in front
of their water, the passing clouds and the butterfly, and the credits' night backdrop."""
import math
import random

import cairo

from draw import colour, shade, vertical
from scenes import (cloud, ellipse, fall_front, fill, flowers, grass_tufts, INK, lit, outline, pine, radial,
                    reeds, ridge, ridge_y, rock, round_tree, sky, speckle, water_lines)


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
    fall_front(ctx, *FALL, rng, "#8f8270", 10)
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


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
