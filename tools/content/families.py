"""Every picture family by name, gathered from the modules that draw them, and the one call
that draws a family's picture to a file. The drawing modules import only the helpers they draw
with (draw's colours and shapes, scenes' way of drawing the wide pictures, the scenes a story
picture stands in), never this registry nor a module that imports them, so their imports run
one way: draw <- boardart; draw <- scenes <- island_scene, menu, habitats; island_scene <- splash;
habitats <- backdrops; island_scene, habitats <- story <- families."""
import cairo

import backdrops
import boardart
import draw
import habitats
import island_scene
import menu
import splash
import story

FAMILIES = {}
for _module in (draw, boardart, island_scene, menu, splash, habitats, backdrops, story):
    FAMILIES.update(_module.FAMILIES)


def render(family, width, height, params, path):
    """Draws one picture of a family to path (PNG, 8-bit RGBA)."""
    if family not in FAMILIES:
        raise ValueError("unknown image family " + family)
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    FAMILIES[family](ctx, width, height, params)
    surface.flush()
    surface.write_to_png(path)
