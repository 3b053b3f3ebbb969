"""The island's map: five habitat regions and the castle, drawn as shapes. The same shapes
make map.dat (which location lies under each pixel), the island picture and the six border
outlines, so clicks, borders and art agree by construction."""
import math

import cairo

WIDTH, HEIGHT = 1024, 768

# location value (1..5 habitats, 6 the castle), centre, radii, wobble seed
REGIONS = [
    (1, 210, 260, 150, 115, 1),
    (2, 440, 190, 135, 100, 2),
    (3, 710, 240, 150, 110, 3),
    (4, 270, 540, 150, 110, 4),
    (5, 600, 560, 160, 105, 5),
    (6, 860, 440, 85, 85, 6),
]
COLOURS = {1: "#6fbf73", 2: "#9ccc65", 3: "#4caf50", 4: "#c5a35a", 5: "#81c784", 6: "#b0a89a"}


def blob(ctx, cx, cy, rx, ry, seed, steps=48):
    # The outline starts at the point it ends on, so it closes without a step.
    for k in range(steps):
        a = k * 2 * math.pi / steps
        r = 1 + 0.06 * math.sin(3 * a + seed) + 0.04 * math.cos(5 * a + 2 * seed)
        (ctx.move_to if k == 0 else ctx.line_to)(cx + rx * r * math.cos(a), cy + ry * r * math.sin(a))
    ctx.close_path()


def land(ctx):
    blob(ctx, WIDTH / 2, HEIGHT / 2 + 10, 480, 340, 0.7, 64)


def region(ctx, value):
    for v, cx, cy, rx, ry, seed in REGIONS:
        if v == value:
            blob(ctx, cx, cy, rx, ry, seed)
            return
    raise ValueError("no location %r" % value)


def bounds(value):
    for v, cx, cy, rx, ry, _ in REGIONS:
        if v == value:
            return int(cx - rx * 1.15), int(cy - ry * 1.15), int(rx * 2.3), int(ry * 2.3)
    raise ValueError("no location %r" % value)


def map_bytes():
    """1024 x 768 bytes, column by column: the location under each pixel, 0 for sea."""
    surface = cairo.ImageSurface(cairo.FORMAT_A8, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_operator(cairo.OPERATOR_SOURCE)
    land(ctx)
    ctx.clip()
    for v, *_ in REGIONS:
        region(ctx, v)
        ctx.set_source_rgba(0, 0, 0, v / 255.0)
        ctx.fill()
    surface.flush()
    data = bytes(surface.get_data())
    stride = surface.get_stride()
    return b"".join(data[x::stride][:HEIGHT] for x in range(WIDTH))


def region_centre(value):
    for v, cx, cy, *_ in REGIONS:
        if v == value:
            return cx, cy
    raise ValueError("no location %r" % value)


def element_pos(value, i):
    """Where the i-th upgrade element (1-based) of a location stands: on a ring inside it."""
    for v, cx, cy, rx, ry, _ in REGIONS:
        if v == value:
            if i == 1:
                return cx, cy
            a = (i - 2) * 2 * math.pi / 7 + 0.4
            return int(cx + 0.6 * rx * math.cos(a)), int(cy + 0.6 * ry * math.sin(a))
    raise ValueError("no location %r" % value)
