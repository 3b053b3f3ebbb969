"""Every picture family by name, gathered from the modules that draw them, and the one call
that draws a family's picture to a file. The drawing modules import only the helpers they draw
with (draw's colours and shapes, the scenes a story picture stands in), never this registry, so
their imports run one way: draw <- boardart, scenes <- story <- families."""
import cairo

import boardart
import draw
import scenes
import story

FAMILIES = {}
for _module in (draw, boardart, scenes, story):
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
