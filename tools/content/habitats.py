"""The habitat scenes behind the animals, their moving water and light, the camera's frame, and
the scenes cut into the jigsaws' pieces."""
import math
import random

import cairo

from draw import colour, shade, vertical
from scenes import (blob, cloud, ellipse, fall_front, fall_under, fill, flowers, grass_tufts, INK, lit,
                    outline, pine, pool_front, pool_path, pool_under, post, radial, reeds, ridge, ridge_y,
                    rock, roof, round_tree, shadow, sky, speckle, wall, water_lines, window)
from shapes import rounded


# ------------------------------------------------------------------ the habitat scenes
# Top-left 1024 x 768, behind the decorations (a row near y = 300), the animals (rows at
# y = 430, 530 and 630) and the water meshes of gamedata.xml: "waterfall_back1" 700..790 x
# 150..570 and "water_back1" 560..980 x 560..710 in the meadow, "waterfall_back5" 30..100 x
# 120..500 and "water_back2" 0..300 x 500..640 on the reef's shore.


def _meadow(ctx, w, h, rng):
    sky(ctx, w, 300, colour("#7cc3ec"), colour("#e8f4e0"), (180, 90, 30))
    for x, y, s in ((120, 150, 30), (420, 80, 36), (600, 190, 24)):
        cloud(ctx, x, y, s, rng, 0.9)
    far = ridge(ctx, w, h, 250, 16, rng, "#9cc98a", 6)
    for _ in range(20):
        x = rng.uniform(0, 660)
        round_tree(ctx, x, ridge_y(far, x) + 10, rng.uniform(8, 12), rng, "#6aa860")
    ridge(ctx, w, h, 300, 12, rng, "#8ccf6a", 5)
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
    fall_under(ctx, 700, 150, 790, 570, rng)
    pool_under(ctx, (560, 560, 980, 710), rng)


def _meadow_front(ctx, w, h, rng):
    fall_front(ctx, 700, 150, 790, 570, rng)
    pool_front(ctx, (560, 560, 980, 710), rng)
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
    ridge(ctx, w, h, 330, 10, rng, "#6f9a45", 6)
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
    fall_under(ctx, 30, 120, 100, 500, rng)
    pool_path(ctx, 0, 500, 300, 640, 22)  # a basin worn into the cliff's foot
    ctx.set_source(lit(ctx, 0, 470, 320, 660, "#7a6c5c", 0.1, -0.35))
    ctx.fill()
    pool_path(ctx, 0, 500, 300, 640, 4)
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
    fall_front(ctx, 30, 120, 100, 500, rng)
    x0, y0, x1, y1 = 0, 500, 300, 640
    ctx.save()  # the ledge's rock over the mesh's edges and corners, the pool left open
    ctx.rectangle(-10, 0, 400, h + 10)
    pool_path(ctx, x0, y0, x1, y1, -10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    _reef_cliff(ctx, h)  # and within the ledge's own outline
    ctx.close_path()
    ctx.clip()
    ctx.rectangle(x0 - 8, y0 - 8, x1 - x0 + 16, y1 - y0 + 16)
    pool_path(ctx, x0, y0, x1, y1, 24)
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


def castle_yard(ctx, w, h, rng):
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
          "dunes": (_dunes, None), "reef": (_reef, _reef_front), "castle": (castle_yard, None)}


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


def scene_picture(scene, w, h):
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
    ctx.set_source_surface(scene_picture(p.get("scene", "meadow"), w * cols, h * rows), -c * w, -r * h)
    ctx.paint()
    if p.get("outline"):
        rounded(ctx, 1, 1, w - 2, h - 2, 6)
        ctx.set_source_rgba(1, 1, 1, 0.5)
        ctx.set_line_width(2)
        ctx.stroke()


FAMILIES = {name[4:]: fn for name, fn in globals().items() if name.startswith("fam_")}
