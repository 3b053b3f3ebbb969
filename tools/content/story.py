"""The story's pictures: its three people, drawn as characters with a face for each mood the
dialogs use, the places the dialogs stand in, the items they show, and the comic pages.

The places are the island's own scenes (tools/content/habitats.py), so a dialog or a comic page
shows the island the player knows; the items are the journal's own pictures.
"""
import math
import random

import cairo

import animals
import draw
import habitats
import island_scene
import scenes
from draw import colour, shade, vertical
from shapes import rounded

INK = scenes.INK

# who -> skin, hair, hair style, clothes, clothes' trim
PEOPLE = {
    "fich": ("#e8b48a", "#5a3a22", "short", "#4f8a4a", "#e9dcc0"),
    "katy": ("#f6d2b8", "#c2502a", "tail", "#2f8f9d", "#f3c04a"),
    "keeper": ("#d9a27a", "#d8d4cc", "beard", "#34507a", "#f1ede4"),
}


def _fill(ctx, c, preserve=False):
    ctx.set_source_rgba(*(colour(c) if isinstance(c, str) else c))
    (ctx.fill_preserve if preserve else ctx.fill)()


def _line(ctx, width=2.4, c=INK):
    ctx.set_source_rgba(*c)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def _oval(ctx, cx, cy, rx, ry):
    animals.oval(ctx, cx, cy, rx, ry)


def _lit(ctx, c, x0, y0, x1, y1, light=0.18, dark=-0.2):
    c = c if isinstance(c, str) else "#%02x%02x%02x" % tuple(int(v * 255) for v in c[:3])
    g = cairo.LinearGradient(x0, y0, x1, y1)
    g.add_color_stop_rgba(0, *shade(colour(c), light))
    g.add_color_stop_rgba(1, *shade(colour(c), dark))
    ctx.set_source(g)


def _body(ctx, who, clothes, trim):
    """Shoulders and chest in the box 0..300 x 0..400, the neck's foot at (150, 262)."""
    ctx.move_to(20, 400)
    ctx.curve_to(22, 320, 60, 282, 118, 268)
    ctx.line_to(182, 268)
    ctx.curve_to(240, 282, 278, 320, 280, 400)
    ctx.close_path()
    _lit(ctx, clothes, 40, 270, 260, 400)
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    _line(ctx, 3)
    if who == "fich":  # an open collar and a satchel strap
        for d in (-1, 1):
            ctx.move_to(150, 292)
            ctx.line_to(150 + d * 34, 266)
            ctx.line_to(150 + d * 46, 300)
            ctx.close_path()
            _fill(ctx, shade(colour(clothes), 0.22), True)
            _line(ctx, 2.2)
        ctx.move_to(92, 276)
        ctx.line_to(236, 400)
        ctx.line_to(262, 400)
        ctx.line_to(112, 270)
        ctx.close_path()
        _fill(ctx, "#8a5a34", True)
        _line(ctx, 2)
        for y in (318, 350, 382):
            ctx.arc(150, y, 4, 0, 2 * math.pi)
            _fill(ctx, trim)
    elif who == "katy":  # a round neck with a yellow scarf
        ctx.move_to(104, 272)
        ctx.curve_to(120, 300, 180, 300, 196, 272)
        ctx.curve_to(200, 262, 100, 262, 104, 272)
        _fill(ctx, trim, True)
        _line(ctx, 2.2)
        ctx.move_to(170, 290)
        ctx.curve_to(180, 320, 172, 344, 184, 368)
        ctx.line_to(198, 360)
        ctx.curve_to(190, 336, 194, 314, 186, 288)
        ctx.close_path()
        _fill(ctx, shade(colour(trim), -0.08), True)
        _line(ctx, 2)
    else:  # a fisherman's knitted jersey
        for y in range(300, 400, 16):
            ctx.move_to(40, y + 6)
            for x in range(40, 270, 16):
                ctx.line_to(x + 8, y)
                ctx.line_to(x + 16, y + 6)
            ctx.set_source_rgba(*shade(colour(clothes), 0.25)[:3], 0.6)
            ctx.set_line_width(2)
            ctx.stroke()
        ctx.move_to(110, 270)
        ctx.curve_to(124, 290, 176, 290, 190, 270)
        _line(ctx, 7, colour(trim))
    ctx.restore()


def _hair_back(ctx, who, hair):
    if who == "katy":  # the ponytail behind the head
        ctx.move_to(196, 110)
        ctx.curve_to(262, 120, 258, 220, 226, 268)
        ctx.curve_to(214, 228, 222, 180, 196, 150)
        ctx.close_path()
        _lit(ctx, hair, 190, 110, 260, 260)
        ctx.fill_preserve()
        _line(ctx, 2.4)
        ctx.arc(200, 126, 9, 0, 2 * math.pi)
        _fill(ctx, "#f3c04a", True)
        _line(ctx, 1.6)
    elif who == "keeper":
        pass
    else:
        _oval(ctx, 150, 138, 80, 78)
        _fill(ctx, hair)


def _hair_front(ctx, who, hair):
    if who == "fich":  # short, tousled, a quiff over the brow
        ctx.move_to(72, 150)
        ctx.curve_to(60, 90, 100, 52, 150, 54)
        ctx.curve_to(206, 52, 240, 92, 228, 152)
        ctx.curve_to(214, 124, 196, 108, 178, 104)
        ctx.curve_to(170, 120, 140, 124, 120, 112)
        ctx.curve_to(104, 120, 90, 128, 72, 150)
        ctx.close_path()
        _lit(ctx, hair, 80, 50, 220, 150)
        ctx.fill_preserve()
        _line(ctx, 2.6)
        for x0, x1 in ((110, 128), (150, 160), (184, 196)):
            ctx.move_to(x0, 70)
            ctx.curve_to(x0 + 4, 84, x1, 92, x1 + 4, 104)
            _line(ctx, 1.6, shade(colour(hair), 0.3))
    elif who == "katy":  # a side parting, a fringe swept to the left
        ctx.move_to(70, 176)
        ctx.curve_to(56, 96, 98, 50, 154, 52)
        ctx.curve_to(212, 54, 244, 100, 232, 176)
        ctx.curve_to(222, 140, 212, 118, 196, 108)
        ctx.curve_to(160, 126, 116, 128, 92, 120)
        ctx.curve_to(84, 140, 78, 156, 70, 176)
        ctx.close_path()
        _lit(ctx, hair, 80, 50, 220, 170)
        ctx.fill_preserve()
        _line(ctx, 2.6)
        ctx.move_to(120, 64)
        ctx.curve_to(140, 80, 150, 100, 140, 122)
        _line(ctx, 1.6, shade(colour(hair), 0.3))
    else:  # grey hair at the sides under a straw hat, and a beard
        for x in (82, 218):
            _oval(ctx, x, 146, 18, 34)
            _fill(ctx, hair, True)
            _line(ctx, 2)
        _oval(ctx, 150, 92, 118, 20)
        _fill(ctx, "#e4c77a", True)
        _line(ctx, 2.4)
        ctx.move_to(92, 92)
        ctx.curve_to(92, 40, 208, 40, 208, 92)
        ctx.close_path()
        _lit(ctx, "#e4c77a", 90, 40, 210, 92)
        ctx.fill_preserve()
        _line(ctx, 2.4)
        ctx.rectangle(94, 76, 112, 12)
        _fill(ctx, "#c0392b", True)
        _line(ctx, 1.6)


def _beard(ctx, hair):
    ctx.move_to(84, 176)
    ctx.curve_to(90, 250, 126, 276, 150, 276)
    ctx.curve_to(174, 276, 210, 250, 216, 176)
    ctx.curve_to(200, 200, 180, 206, 150, 206)
    ctx.curve_to(120, 206, 100, 200, 84, 176)
    ctx.close_path()
    _lit(ctx, hair, 90, 180, 210, 276, 0.1, -0.15)
    ctx.fill_preserve()
    _line(ctx, 2.2)


def _eyes(ctx, mood, who):
    y = 160
    for side, x in ((-1, 122), (1, 178)):
        if mood == "happy":  # closed in a smile
            ctx.move_to(x - 13, y + 3)
            ctx.curve_to(x - 6, y - 9, x + 6, y - 9, x + 13, y + 3)
            _line(ctx, 3.2)
            continue
        ry = 15 if mood == "surprised" else 12
        _oval(ctx, x, y, 11, ry)
        _fill(ctx, "white", True)
        _line(ctx, 2)
        look = 4 if mood == "thinking" else 0
        iris = "#4a7a3a" if who == "katy" else "#5a3a22" if who == "fich" else "#3f6b8f"
        _oval(ctx, x + look, y + (-3 if mood == "thinking" else 1), 7, 8)
        _fill(ctx, iris)
        ctx.arc(x + look, y + (-3 if mood == "thinking" else 1), 3.6, 0, 2 * math.pi)
        _fill(ctx, (0.08, 0.06, 0.05, 1))
        ctx.arc(x + look - 2.5, y - 3, 2.2, 0, 2 * math.pi)
        _fill(ctx, "white")
        if who == "katy":  # lashes
            ctx.move_to(x + side * 9, y - 9)
            ctx.line_to(x + side * 15, y - 14)
            _line(ctx, 2)


def _brows(ctx, mood, hair):
    c = shade(colour(hair), -0.25)
    for side, x in ((-1, 122), (1, 178)):
        if mood == "surprised":
            ctx.move_to(x - 14, 134)
            ctx.curve_to(x - 6, 124, x + 6, 124, x + 14, 134)
        elif mood == "worried":  # raised inside ends
            ctx.move_to(x - side * 14, 130 - 6)
            ctx.line_to(x + side * 14, 140)
        elif mood == "thinking":
            lift = -8 if side > 0 else 0
            ctx.move_to(x - 13, 140 + lift)
            ctx.curve_to(x - 5, 134 + lift, x + 5, 134 + lift, x + 13, 140 + lift)
        else:
            ctx.move_to(x - 13, 140)
            ctx.curve_to(x - 5, 133, x + 5, 133, x + 13, 140)
        _line(ctx, 4.2, c)


def _mouth(ctx, mood):
    if mood == "happy":  # open and laughing
        ctx.move_to(126, 212)
        ctx.curve_to(132, 244, 168, 244, 174, 212)
        ctx.close_path()
        _fill(ctx, "#8a2f2a", True)
        _line(ctx, 2.4)
        ctx.move_to(130, 214)
        ctx.line_to(170, 214)
        ctx.line_to(168, 220)
        ctx.line_to(132, 220)
        ctx.close_path()
        _fill(ctx, "white")
    elif mood == "surprised":
        _oval(ctx, 150, 222, 11, 14)
        _fill(ctx, "#8a2f2a", True)
        _line(ctx, 2.4)
    elif mood == "worried":
        ctx.move_to(132, 226)
        ctx.curve_to(140, 214, 160, 214, 168, 226)
        _line(ctx, 3)
    elif mood == "thinking":
        ctx.move_to(134, 222)
        ctx.curve_to(146, 226, 158, 220, 166, 214)
        _line(ctx, 3)
    else:  # a friendly smile
        ctx.move_to(128, 214)
        ctx.curve_to(138, 230, 162, 230, 172, 214)
        _line(ctx, 3)


def character(ctx, who, mood):
    """One of the story's people from the chest up, in the box 300 x 400: `who` fich, katy or
    keeper; `mood` norm, happy, surprised, worried or thinking."""
    skin, hair, _, clothes, trim = PEOPLE[who]
    ctx.save()
    ctx.translate(150, 396)  # a soft shadow where the picture meets what lies behind it
    ctx.scale(140, 14)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(0, 0, 0, 0.18)
    ctx.fill()
    _hair_back(ctx, who, hair)
    _body(ctx, who, clothes, trim)
    ctx.rectangle(128, 220, 44, 56)  # the neck
    _lit(ctx, skin, 128, 220, 172, 276, -0.05, -0.25)
    ctx.fill()
    for x in (76, 224):  # ears
        _oval(ctx, x, 170, 12, 18)
        _fill(ctx, shade(colour(skin), -0.06), True)
        _line(ctx, 2.2)
    ctx.move_to(150, 250)  # the head
    ctx.curve_to(100, 250, 76, 210, 76, 160)
    ctx.curve_to(76, 100, 110, 74, 150, 74)
    ctx.curve_to(190, 74, 224, 100, 224, 160)
    ctx.curve_to(224, 210, 200, 250, 150, 250)
    ctx.close_path()
    g = cairo.RadialGradient(130, 140, 10, 150, 170, 110)
    g.add_color_stop_rgba(0, *shade(colour(skin), 0.12))
    g.add_color_stop_rgba(1, *shade(colour(skin), -0.16))
    ctx.set_source(g)
    ctx.fill_preserve()
    _line(ctx, 2.8)
    for x in (112, 188):  # cheeks
        ctx.set_source(scenes.radial(x, 196, 18, (0.95, 0.45, 0.4, 0.45 if mood == "happy" else 0.3),
                                     (0.95, 0.45, 0.4, 0)))
        ctx.arc(x, 196, 18, 0, 2 * math.pi)
        ctx.fill()
    if who == "katy":  # freckles
        rng = random.Random(5)
        for _ in range(9):
            side = rng.choice((-1, 1))
            ctx.arc(150 + side * rng.uniform(18, 44), rng.uniform(178, 196), 1.5, 0, 2 * math.pi)
            _fill(ctx, (0.65, 0.38, 0.25, 0.7))
    if who == "keeper":
        _beard(ctx, hair)
    _eyes(ctx, mood, who)
    _brows(ctx, mood, hair)
    ctx.move_to(148, 168)  # the nose
    ctx.curve_to(142, 186, 142, 194, 152, 196)
    _line(ctx, 2.4, shade(colour(skin), -0.45))
    if who == "keeper":
        ctx.move_to(118, 206)  # a moustache over the mouth
        ctx.curve_to(134, 196, 150, 202, 150, 206)
        ctx.curve_to(150, 202, 166, 196, 182, 206)
        ctx.curve_to(166, 212, 150, 212, 150, 208)
        ctx.curve_to(150, 212, 134, 212, 118, 206)
        _fill(ctx, shade(colour(hair), -0.05), True)
        _line(ctx, 1.8)
    if who != "keeper" or mood in ("happy", "surprised"):
        _mouth(ctx, mood)
    _hair_front(ctx, who, hair)
    if mood == "thinking":  # a fist at the chin, the arm coming up from below
        ctx.move_to(172, 400)
        ctx.curve_to(176, 330, 178, 290, 184, 262)
        ctx.line_to(214, 268)
        ctx.curve_to(212, 300, 214, 340, 222, 400)
        ctx.close_path()
        _lit(ctx, clothes, 172, 262, 222, 400)
        ctx.fill_preserve()
        _line(ctx, 2.4)
        _oval(ctx, 192, 246, 24, 20)
        _lit(ctx, skin, 170, 226, 214, 266)
        ctx.fill_preserve()
        _line(ctx, 2.4)
        for y in (238, 248):
            ctx.move_to(174, y)
            ctx.line_to(188, y + 2)
            _line(ctx, 1.6, shade(colour(skin), -0.45))


def fam_character(ctx, w, h, p):
    """A speaker of the story ('who', 'mood'), scaled into the picture; 'flip' faces it left."""
    s = min(w / 300.0, h / 400.0)
    ctx.translate((w - 300 * s) / 2, h - 400 * s)
    if p.get("flip") == "1":
        ctx.translate(300 * s, 0)
        ctx.scale(-1, 1)
    ctx.scale(s, s)
    character(ctx, p.get("who", "fich"), p.get("mood", "norm"))


# ------------------------------------------------------------------ the places and the comics

HABITATS = {"meadow": 1, "forest": 2, "lake": 3, "dunes": 4, "reef": 5, "castle": 6}


def _castle(ctx, x, y, s, lit_up=False):
    """The island's castle standing at (x, y), s wide (the island's own picture of it)."""
    ctx.save()
    ctx.translate(x - s / 2, y - s * 104 / 120.0)
    island_scene.fam_castle(ctx, s, s, {"lit": "1" if lit_up else "0"})
    ctx.restore()


def _sea_view(ctx, w, h, rng, grey=False, dusk=False, lit_up=False):
    """The island seen from the sea: sky, clouds, the island's green hills with its trees, palms,
    beach and the castle on its hill, the sea in front. Returns the horizon's height."""
    if grey:
        scenes.sky(ctx, w, h * 0.6, "#8d9aa3", "#c9cfd2")
    elif dusk:
        scenes.sky(ctx, w, h * 0.6, "#5b6fa8", "#ffb36b", (w * 0.78, h * 0.46, h * 0.06), 0.9)
    else:
        scenes.sky(ctx, w, h * 0.6, "#6fb7e6", "#d9f0fa", (w * 0.82, h * 0.14, h * 0.05))
    for _ in range(3):
        scenes.cloud(ctx, rng.uniform(w * 0.05, w * 0.7), rng.uniform(h * 0.08, h * 0.26), h * 0.06, rng,
                     0.6 if grey else 0.95)
    horizon = h * 0.6
    ctx.rectangle(0, horizon, w, h - horizon)
    sea = colour("#7f8f96") if grey else colour("#2a7fa3")
    ctx.set_source(vertical(horizon, h, shade(sea, 0.25), shade(sea, -0.3)))
    ctx.fill()
    scenes.water_lines(ctx, 0, horizon + 6, w, h, 60, rng, 0.3, (12, 34))
    land = "#8f8c80" if grey else "#5aa04e"
    ctx.save()  # the island, its hills cut to a hump over the water
    ctx.move_to(w * 0.12, horizon + 4)
    ctx.curve_to(w * 0.2, horizon - h * 0.16, w * 0.38, horizon - h * 0.24, w * 0.52, horizon - h * 0.22)
    ctx.curve_to(w * 0.66, horizon - h * 0.2, w * 0.8, horizon - h * 0.12, w * 0.9, horizon + 4)
    ctx.close_path()
    ctx.clip()
    scenes.ridge(ctx, w, horizon + 6, horizon - h * 0.2, h * 0.03, rng, shade(colour(land), 0.1), 5)
    scenes.ridge(ctx, w, horizon + 6, horizon - h * 0.1, h * 0.02, rng, land, 6)
    ctx.restore()
    _castle(ctx, w * 0.56, horizon - h * 0.2, h * 0.2, lit_up)
    for k in range(9):
        x = w * (0.2 + 0.065 * k)
        if abs(x - w * 0.56) < h * 0.1:
            continue
        top = horizon - h * (0.2 - 0.28 * abs(k - 4) / 9.0) + h * 0.04
        if grey:
            ctx.move_to(x, top)
            ctx.line_to(x + rng.uniform(-3, 3), top - h * 0.05)
            ctx.line_to(x + 6, top - h * 0.07)
            scenes.outline(ctx, 2.2, (0.35, 0.33, 0.3, 1))
        elif k % 3 == 1:
            scenes.pine(ctx, x, top, h * 0.09)
        else:
            scenes.round_tree(ctx, x, top, h * 0.03, rng, rng.choice(("#4f9a45", "#6aae4a", "#3f8a40")))
    animals.oval(ctx, w * 0.51, horizon + 2, w * 0.41, h * 0.018)  # the beach
    ctx.set_source_rgba(*colour("#e6d29a"))
    ctx.fill()
    if not grey:
        scenes.palm(ctx, w * 0.18, horizon + 2, rng)
        scenes.palm(ctx, w * 0.86, horizon + 2, rng)
    return horizon


def _grey(ctx, w, h, amount=0.85, wash=(0.55, 0.58, 0.6, 0.35)):
    """Drains the colour out of what is drawn (the island without its creatures)."""
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_HSL_SATURATION)
    ctx.set_source_rgba(0.5, 0.5, 0.5, amount)
    ctx.paint()
    ctx.restore()
    ctx.set_source_rgba(*wash)
    ctx.paint()


def _animal(ctx, x, y, s, species, flip=False):
    """An island animal (tools/content/animals.py) standing at (x, y), s wide."""
    ctx.save()
    ctx.translate(x - s / 2, y - s * 0.75)
    if flip:
        ctx.translate(s, 0)
        ctx.scale(-1, 1)
    animals.draw(ctx, s, s * 0.75, species)
    ctx.restore()


def _scene(ctx, w, h, scene):
    """A habitat's scene covering w x h (the habitat scenes' own picture)."""
    ctx.set_source_surface(habitats.scene_picture(scene, w, h), 0, 0)
    ctx.paint()


def _person(ctx, x, y, s, who, mood, flip=False):
    """A person of the story, bottom centre at (x, y), s high."""
    ctx.save()
    ctx.translate(x - s * 0.375, y - s)
    fam_character(ctx, s * 0.75, s, {"who": who, "mood": mood, "flip": "1" if flip else "0"})
    ctx.restore()


def _letter(ctx, x, y, w, h, angle):
    """The islanders' letter: a sheet with its lines, a sketch of the island and a red seal."""
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    rounded(ctx, -w / 2 + 6, -h / 2 + 8, w, h, 6)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    rounded(ctx, -w / 2, -h / 2, w, h, 6)
    ctx.set_source(vertical(-h / 2, h / 2, colour("#fbf3dc"), colour("#eedcae")))
    ctx.fill_preserve()
    _line(ctx, 2.4)
    for k in range(6):
        y0 = -h / 2 + h * (0.14 + 0.08 * k)
        ctx.move_to(-w * 0.4, y0)
        ctx.line_to(w * (0.38 if k < 5 else 0.1), y0)
        _line(ctx, 2, (0.35, 0.3, 0.25, 0.6))
    cx, cy = -w * 0.08, h * 0.2  # the island sketched in ink
    animals.oval(ctx, cx, cy, w * 0.26, h * 0.13)
    ctx.set_source_rgba(0.6, 0.75, 0.45, 0.7)
    ctx.fill_preserve()
    _line(ctx, 1.8, (0.35, 0.3, 0.25, 0.9))
    ctx.move_to(cx + w * 0.05, cy - h * 0.03)
    ctx.line_to(cx + w * 0.09, cy + h * 0.01)
    ctx.move_to(cx + w * 0.09, cy - h * 0.03)
    ctx.line_to(cx + w * 0.05, cy + h * 0.01)
    _line(ctx, 2.4, colour("#c0392b"))
    ctx.arc(w * 0.3, h * 0.32, h * 0.08, 0, 2 * math.pi)
    ctx.set_source(scenes.radial(w * 0.29, h * 0.31, h * 0.08, colour("#e0503c"), colour("#9c2a1e")))
    ctx.fill_preserve()
    _line(ctx, 1.6)
    ctx.restore()


def _room(ctx, w, h, rng):
    """Inside the two friends' cottage: plank walls and a window on the sea and the island."""
    for k in range(int(w // 60) + 1):
        ctx.rectangle(k * 60, 0, 60, h)
        _lit(ctx, shade(colour("#b98a5a"), rng.uniform(-0.08, 0.08)), k * 60, 0, k * 60 + 60, h, 0.08, -0.12)
        ctx.fill_preserve()
        _line(ctx, 1.6, (0.35, 0.22, 0.12, 0.8))
    wx, wy, ww, wh = w * 0.32, h * 0.1, w * 0.36, h * 0.42
    ctx.save()
    rounded(ctx, wx, wy, ww, wh, 8)
    ctx.clip()
    ctx.translate(wx, wy)
    _sea_view(ctx, ww, wh, rng, grey=True)
    ctx.restore()
    rounded(ctx, wx, wy, ww, wh, 8)
    _line(ctx, 10, colour("#7a5230"))
    ctx.move_to(wx + ww / 2, wy)
    ctx.line_to(wx + ww / 2, wy + wh)
    ctx.move_to(wx, wy + wh / 2)
    ctx.line_to(wx + ww, wy + wh / 2)
    _line(ctx, 6, colour("#7a5230"))
    ctx.rectangle(0, h * 0.8, w, h * 0.2)  # the table
    ctx.set_source(vertical(h * 0.8, h, colour("#8a5a34"), colour("#5e3c22")))
    ctx.fill_preserve()
    _line(ctx, 2.4)


def _boat_big(ctx, x, y, s, rng):
    """A sailing boat, s long, its waterline at y, bringing the island's animals home."""
    ctx.move_to(x - s / 2, y - s * 0.12)
    ctx.line_to(x + s / 2, y - s * 0.12)
    ctx.curve_to(x + s * 0.42, y + s * 0.02, x + s * 0.36, y + s * 0.06, x + s * 0.3, y + s * 0.06)
    ctx.line_to(x - s * 0.34, y + s * 0.06)
    ctx.curve_to(x - s * 0.42, y + s * 0.04, x - s * 0.48, y - s * 0.04, x - s / 2, y - s * 0.12)
    ctx.close_path()
    _lit(ctx, "#9c6238", x - s / 2, y - s * 0.12, x + s / 2, y + s * 0.06)
    ctx.fill_preserve()
    _line(ctx, 2.6)
    ctx.move_to(x - s * 0.46, y - s * 0.06)
    ctx.line_to(x + s * 0.44, y - s * 0.06)
    _line(ctx, 3, colour("#f1ede4"))
    ctx.move_to(x, y - s * 0.12)
    ctx.line_to(x, y - s * 0.85)
    _line(ctx, 4, colour("#5e3c22"))
    ctx.move_to(x + 4, y - s * 0.82)
    ctx.curve_to(x + s * 0.3, y - s * 0.6, x + s * 0.36, y - s * 0.35, x + s * 0.38, y - s * 0.2)
    ctx.line_to(x + 4, y - s * 0.2)
    ctx.close_path()
    _lit(ctx, "#fbf3df", x, y - s * 0.8, x + s * 0.4, y - s * 0.2, 0.05, -0.15)
    ctx.fill_preserve()
    _line(ctx, 2.2)
    ctx.move_to(x - 4, y - s * 0.7)
    ctx.line_to(x - s * 0.3, y - s * 0.2)
    ctx.line_to(x - 4, y - s * 0.2)
    ctx.close_path()
    _fill(ctx, "#e9a13b", True)
    _line(ctx, 2.2)
    for k, sp in enumerate(("brown_hare", "hedgehog", "roe_deer", "mallard")):
        _animal(ctx, x - s * 0.4 + k * s * 0.13 + (s * 0.2 if k > 1 else 0), y - s * 0.1, s * 0.24, sp)


def comic(ctx, w, h, scene, rng):
    if scene in ("sea", "home", "thanks"):
        horizon = _sea_view(ctx, w, h, rng, dusk=scene == "thanks", lit_up=scene == "thanks")
        for k in range(4 if scene == "sea" else 7):
            ctx.save()
            gx, gy = rng.uniform(w * 0.05, w * 0.9), rng.uniform(h * 0.08, h * 0.3)
            ctx.translate(gx, gy)
            draw.fam_gull(ctx, 30, 14, {})
            ctx.restore()
        if scene == "sea":
            scenes.boat(ctx, w * 0.1, horizon + h * 0.12)
        if scene == "home":
            _boat_big(ctx, w * 0.72, horizon + h * 0.28, w * 0.42, rng)
        if scene == "thanks":
            _person(ctx, w * 0.2, h + 4, h * 0.5, "fich", "happy")
            _person(ctx, w * 0.8, h + 4, h * 0.5, "katy", "happy", True)
    elif scene in ("lush", "bare", "creatures"):
        place = "lake" if scene == "creatures" else "meadow"
        _scene(ctx, w, h, place)
        if scene == "bare":
            _grey(ctx, w, h)
            return
        crowd = {"meadow": (("brown_hare", 0.2, 0.86, 90), ("hedgehog", 0.45, 0.92, 70),
                            ("skylark", 0.62, 0.3, 60), ("red_admiral", 0.3, 0.55, 50),
                            ("field_mouse", 0.7, 0.9, 56), ("peacock", 0.52, 0.62, 44),
                            ("barn_owl", 0.08, 0.4, 70)),
                 "lake": (("mute_swan", 0.4, 0.66, 110), ("mallard", 0.62, 0.7, 80), ("grey_heron", 0.84, 0.88, 120),
                          ("otter", 0.2, 0.92, 110), ("kingfisher", 0.7, 0.4, 60), ("common_frog", 0.5, 0.95, 60),
                          ("dragonfly", 0.28, 0.45, 56))}[place]
        for k, (sp, fx, fy, size) in enumerate(crowd):
            _animal(ctx, w * fx, h * fy, 1.7 * size * w / 700.0, sp, k % 2 == 1)
    elif scene == "letter":
        _room(ctx, w, h, rng)
        _person(ctx, w * 0.18, h * 0.98, h * 0.62, "fich", "surprised")
        _person(ctx, w * 0.82, h * 0.98, h * 0.62, "katy", "worried", True)
        _letter(ctx, w * 0.5, h * 0.72, w * 0.36, h * 0.44, -0.06)
    elif scene == "pieces":
        ctx.set_source(vertical(0, h, colour("#8a5a34"), colour("#5e3c22")))  # a table
        ctx.paint()
        ctx.save()  # the island's map on old paper
        ctx.translate(w * 0.08, h * 0.06)
        ctx.rotate(-0.03)
        mw, mh = w * 0.7, h * 0.7
        ctx.rectangle(8, 10, mw, mh)
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.fill()
        ctx.rectangle(0, 0, mw, mh)
        ctx.clip()
        ctx.scale(mw / 1024.0, mh / 768.0)
        island_scene.fam_island_scene(ctx, 1024, 768, {})
        ctx.restore()
        ctx.save()
        ctx.translate(w * 0.08, h * 0.06)
        ctx.rotate(-0.03)
        ctx.set_operator(cairo.OPERATOR_HSL_SATURATION)
        ctx.rectangle(0, 0, mw, mh)
        ctx.set_source_rgba(0.6, 0.5, 0.4, 0.45)
        ctx.fill()
        ctx.restore()
        for k, (fx, fy, a) in enumerate(((0.74, 0.62, 0.3), (0.62, 0.8, -0.2), (0.86, 0.84, 0.1))):
            ctx.save()  # pieces of the artefact found so far
            ctx.translate(w * fx, h * fy)
            ctx.rotate(a)
            s = h * 0.2
            ctx.translate(-s / 2, -s / 2)
            _lying_piece(ctx, s, (k * 5) % 4 + 4 * (k % 3))
            ctx.restore()
    elif scene == "restored":
        ctx.scale(w / 1024.0, h / 768.0)
        island_scene.fam_island_scene(ctx, 1024, 768, {})
        _castle(ctx, 860, 470, 110, True)


def fam_comic(ctx, w, h, p):
    """A comic picture of the story ('scene'): sea (the island far out), lush (full of life),
    bare (its creatures gone), letter (the call for help), pieces (the map and the artefact's
    pieces), home (the animals brought back), restored, creatures, thanks (the ending)."""
    scene = p.get("scene", "sea")
    ctx.save()
    comic(ctx, w, h, scene, random.Random(p.get("seed", scene)))
    ctx.restore()
    rounded(ctx, 1.5, 1.5, w - 3, h - 3, 6)  # an inked panel edge, as a comic's
    _line(ctx, 3)



# ------------------------------------------------------------------ the dialogs

TAIL = 40  # the width of a balloon's tail beside its body


def fam_speech(ctx, w, h, p):
    """A speech balloon beside its speaker: the body, and a tail on the speaker's side ('tail'
    left or right) near the top, pointing out and down to the speaker's face."""
    left = p.get("tail", "left") == "left"
    x0, x1 = (TAIL, w - 3) if left else (3, w - TAIL)
    def body():
        rounded(ctx, x0, 3, x1 - x0, h - 8, 22)
    def tail():
        bx = x0 + 2 if left else x1 - 2
        tip = 3 if left else w - 3
        ctx.move_to(bx, 26)
        ctx.curve_to(bx + (tip - bx) * 0.5, 40, tip, 60, tip, 74)
        ctx.curve_to(bx + (tip - bx) * 0.2, 62, bx, 60, bx, 58)
        ctx.close_path()
    ctx.save()
    ctx.translate(3, 5)  # a soft shadow under both
    body()
    tail()
    ctx.set_source_rgba(0, 0, 0, 0.22)
    ctx.fill()
    ctx.restore()
    for shape in (body, tail):
        shape()
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(5)
        ctx.stroke()
    body()
    tail()
    ctx.set_source(vertical(0, h, colour("#fffdf6"), colour("#f6efdd")))
    ctx.fill()


def fam_dialog_place(ctx, w, h, p):
    """Where the last dialogs stand: the castle's yard, at dusk with its door shut ('dusk') or
    lit and dressed with bunting for the island's feast ('feast')."""
    rng = random.Random(p.get("mood", "dusk"))
    ctx.scale(w / 1024.0, h / 768.0)
    habitats.castle_yard(ctx, 1024, 768, rng)
    if p.get("mood") == "feast":
        ctx.set_source(scenes.radial(512, 420, 520, (1, 0.92, 0.6, 0.35), (1, 0.92, 0.6, 0)))
        ctx.paint()
        for row, (y0, sag) in enumerate(((150, 60), (210, 50))):  # bunting across the yard
            pts = [(x, y0 + sag * math.sin(math.pi * x / 1024.0)) for x in range(0, 1025, 16)]
            ctx.move_to(*pts[0])
            for q in pts[1:]:
                ctx.line_to(*q)
            _line(ctx, 2, (0.3, 0.22, 0.14, 1))
            for k, (x, y) in enumerate(pts[1:-1:3]):
                ctx.move_to(x - 12, y)
                ctx.line_to(x + 12, y)
                ctx.line_to(x, y + 26)
                ctx.close_path()
                _fill(ctx, ("#e74c3c", "#f1c40f", "#3498db", "#2ecc71")[(k + row) % 4], True)
                _line(ctx, 1.4)
    else:
        g = cairo.LinearGradient(0, 0, 0, 768)
        g.add_color_stop_rgba(0, 0.16, 0.16, 0.42, 0.55)
        g.add_color_stop_rgba(1, 0.24, 0.12, 0.2, 0.35)
        ctx.set_source(g)
        ctx.paint()
        for x, y in ((60, 40), (210, 70), (250, 170), (800, 40), (690, 120), (930, 20)):
            ctx.arc(x, y, 2, 0, 2 * math.pi)
            _fill(ctx, (1, 1, 0.9, 0.9))


def _lying_piece(ctx, s, k):
    """Piece k (0-based, row by row) of the 4 x 3 tablet in the box 0..s, lying on what is
    behind it: its shadow has the piece's own outline, rounded where it keeps the rim."""
    ctx.push_group()
    ctx.scale(s / 90.0, s / 90.0)
    draw.fam_artefact_piece(ctx, 90, 90, {"cols": "4", "rows": "3", "col": str(k % 4), "row": str(k // 4)})
    piece = ctx.pop_group()
    ctx.save()
    ctx.translate(s * 0.03, s * 0.04)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.mask(piece)
    ctx.restore()
    ctx.set_source(piece)
    ctx.paint()


def fam_item_card(ctx, w, h, p):
    """What a dialog shows: the journal's own picture of it ('artefact' the whole tablet, else
    piece 'piece' of the 4 x 3 tablet) on a glow, so that it reads over any scene."""
    ctx.set_source(scenes.radial(w / 2, h / 2, min(w, h) / 2, (1, 0.95, 0.7, 0.85), (1, 0.9, 0.6, 0)))
    ctx.paint()
    if p.get("artefact"):
        s = min(w * 0.8 / 360.0, h * 0.8 / 270.0)
        ctx.translate((w - 360 * s) / 2, (h - 270 * s) / 2)
        ctx.scale(s, s)
        draw.fam_artefact(ctx, 360, 270, {})
        return
    s = min(w, h) * 0.62
    ctx.translate((w - s) / 2, (h - s) / 2)
    _lying_piece(ctx, s, int(p.get("piece", "1")) - 1)


def fam_artefact_tray(ctx, w, h, p):
    """The journal's bed for the tablet: a recess cut into dark stone, split into its 4 x 3
    sockets, each with the faint carving of the piece that belongs there, so that an empty
    socket reads as missing and a found piece, lighter stone with gold, stands out in it."""
    rounded(ctx, 0, 0, w, h, min(w, h) * 0.08)
    ctx.set_source(vertical(0, h, colour("#4a3f36"), colour("#66584a")))
    ctx.fill()
    ctx.save()
    rounded(ctx, 6, 6, w - 12, h - 12, min(w, h) * 0.07)
    ctx.clip()
    m = 6.0  # the tablet lies inside the rim: its sockets are the pieces' own places
    iw, ih = w - 2 * m, h - 2 * m
    ctx.push_group()
    ctx.translate(m, m)
    draw.fam_artefact(ctx, iw, ih, {})
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(0.16)
    for k in range(1, 4):  # the sockets' grooves
        ctx.move_to(m + iw * k / 4.0, 0)
        ctx.line_to(m + iw * k / 4.0, h)
    for k in range(1, 3):
        ctx.move_to(0, m + ih * k / 3.0)
        ctx.line_to(w, m + ih * k / 3.0)
    _line(ctx, 4, (0.16, 0.12, 0.1, 0.9))
    for k in range(1, 4):
        ctx.move_to(m + iw * k / 4.0 + 2.5, 0)
        ctx.line_to(m + iw * k / 4.0 + 2.5, h)
    for k in range(1, 3):
        ctx.move_to(0, m + ih * k / 3.0 + 2.5)
        ctx.line_to(w, m + ih * k / 3.0 + 2.5)
    _line(ctx, 1.2, (1, 0.95, 0.85, 0.18))
    g = cairo.LinearGradient(0, 0, 0, h * 0.2)  # the recess' inner shadow along the top
    g.add_color_stop_rgba(0, 0, 0, 0, 0.45)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(g)
    ctx.paint()
    ctx.restore()
    rounded(ctx, 2, 2, w - 4, h - 4, min(w, h) * 0.08)
    _line(ctx, 4, (0.16, 0.12, 0.1, 1))

FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
