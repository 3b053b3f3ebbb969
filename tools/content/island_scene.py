"""The island's pictures: the map with each location drawn as its habitat, the castle, the
upgrades built on the habitats with their buttons, and the plank of the island's top panel."""
import math
import random

import cairo

from draw import colour, shade, vertical
from scenes import (blob, boat, door, ellipse, fill, flowers, grass_tufts, INK, lit, outline, palm, pine,
                    post, radial, reeds, rock, roof, round_tree, shadow, speckle, wall, water_lines,
                    water_patch, window)
from shapes import rounded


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
    """A planted dune: a mound of sand darker than the medallion's face, held by three big
    clumps of marram with pale seed heads, outlined so that they read at the button's size."""
    shadow(ctx, 32, 56, 28, 5)
    ctx.move_to(2, 57)
    ctx.curve_to(14, 36, 48, 34, 62, 57)
    ctx.close_path()
    ctx.set_source(lit(ctx, 8, 36, 56, 58, "#dcae62", 0.15, -0.2))
    ctx.fill_preserve()
    outline(ctx, 1.4)
    ctx.move_to(12, 50)  # a ripple the wind drew on it
    ctx.curve_to(22, 46, 34, 47, 44, 43)
    outline(ctx, 1.0, (1, 0.95, 0.8, 0.7))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for cx, base, tall in ((17, 52, 24), (33, 44, 30), (48, 51, 22)):
        blades = [(cx + k * 2.2, base, cx + k * (3.4 + rng.uniform(0, 1.4)), base - tall * rng.uniform(0.75, 1.0))
                  for k in (-3, -2, -1, 0, 1, 2, 3)]
        for x0, y0, x1, y1 in blades:  # a dark edge under each blade, then the blade
            ctx.move_to(x0, y0)
            ctx.curve_to(x0, y0 - tall * 0.4, x1 - (x1 - x0) * 0.3, y1 + tall * 0.2, x1, y1)
            outline(ctx, 3.4, INK)
        for x0, y0, x1, y1 in blades:
            ctx.move_to(x0, y0)
            ctx.curve_to(x0, y0 - tall * 0.4, x1 - (x1 - x0) * 0.3, y1 + tall * 0.2, x1, y1)
            outline(ctx, 1.8, shade(colour("#7f9e34"), rng.uniform(-0.15, 0.15)))
        for x0, y0, x1, y1 in blades[2:5]:  # seed heads on the middle stems
            ellipse(ctx, x1, y1 - 2.5, 1.4, 3.6)
            fill(ctx, "#e8d49a", True)
            outline(ctx, 0.8)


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
            palm(ctx, x, y, rng)
    ctx.restore()
    for x, y in ((40, 700), (985, 120), (60, 110)):  # a few rocks out at sea
        rock(ctx, x, y, 11, rng, "#6f7a7a")
        ctx.arc(x, y - 3, 16, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.2)
        ctx.set_line_width(2)
        ctx.stroke()
    boat(ctx, 960, 700)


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
