"""The island's animals, each drawn as itself, facing right.

Every drawing works in a 100 x 75 box scaled to the picture. The animals that walk a path
in their habitat scene (the scene turns them along it) are drawn from above, so that they
never show upside down; the others stand still and are drawn from the side. A dark outline
keeps each one readable at the photo's size.

They are drawn by body plan (insects, mammals, reptiles with the amphibians, water_life, birds)
with animal_drawing's primitives; this module finds one by name and fits it to its picture.
"""
import cairo

import birds
import insects
import mammals
import reptiles
import water_life
from animal_drawing import oval  # noqa: F401  (drawn with as animals.oval too)

SPECIES = {
    # habitat 1
    "red_admiral": insects.red_admiral, "peacock": insects.peacock, "swallowtail": insects.swallowtail,
    "honey_bee": insects.honey_bee, "bumblebee": insects.bumblebee, "ladybird": insects.ladybird,
    "grasshopper": insects.grasshopper, "meadow_pipit": birds.meadow_pipit, "skylark": birds.skylark,
    "field_mouse": mammals.field_mouse, "hedgehog": mammals.hedgehog, "brown_hare": mammals.brown_hare,
    "common_toad": reptiles.common_toad, "slow_worm": reptiles.slow_worm, "barn_owl": birds.barn_owl,
    # habitat 2
    "stag_beetle": insects.stag_beetle, "pine_marten": mammals.pine_marten, "badger": mammals.badger,
    "roe_deer": mammals.roe_deer, "wild_boar": mammals.wild_boar, "wood_ant": insects.wood_ant,
    "woodpecker": birds.woodpecker, "jay": birds.jay, "red_squirrel": mammals.red_squirrel,
    "tawny_owl": birds.tawny_owl, "fire_salamander": reptiles.fire_salamander, "dormouse": mammals.dormouse,
    "fox": mammals.fox, "nuthatch": birds.nuthatch, "wren": birds.wren,
    # habitat 3
    "dragonfly": insects.dragonfly, "grey_heron": birds.grey_heron, "mute_swan": birds.mute_swan,
    "mallard": birds.mallard, "moorhen": birds.moorhen, "pike": water_life.pike, "beaver": mammals.beaver,
    "common_frog": reptiles.common_frog, "newt": reptiles.newt, "kingfisher": birds.kingfisher,
    "damselfly": insects.damselfly, "pond_skater": insects.pond_skater, "water_vole": mammals.water_vole,
    "otter": mammals.otter, "brown_trout": water_life.brown_trout,
    # habitat 4
    "sand_lizard": reptiles.sand_lizard, "natterjack": reptiles.natterjack,
    "oystercatcher": birds.oystercatcher, "ringed_plover": birds.ringed_plover,
    "little_tern": birds.little_tern, "sand_wasp": insects.wasp_top, "tiger_beetle": insects.tiger_beetle,
    "rabbit": mammals.rabbit, "kestrel": birds.kestrel, "adder": reptiles.adder,
    "shore_crab": water_life.shore_crab, "grey_seal": mammals.grey_seal, "common_seal": mammals.common_seal,
    "sand_martin": birds.sand_martin, "shore_wainscot": insects.moth,
    # habitat 5
    "sea_turtle": water_life.turtle_top, "gannet": birds.gannet, "cormorant": birds.cormorant,
    "razorbill": birds.razorbill, "starfish": water_life.starfish, "sea_urchin": water_life.sea_urchin,
    "hermit_crab": water_life.hermit_crab, "octopus": water_life.octopus, "seahorse": water_life.seahorse,
    "dolphin": water_life.dolphin, "jellyfish": water_life.moon_jellyfish, "lobster": water_life.lobster,
    "anemone": water_life.anemone, "mackerel": water_life.mackerel, "puffin": birds.puffin,
}


# Clear pixels round every animal: a picture cut at its edge shows a straight line through
# the animal wherever the picture stands.
MARGIN = 3.0


def _paint(ctx, w, h, fn):
    ctx.save()
    ctx.scale(w / 100.0, h / 75.0)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    fn(ctx)
    ctx.restore()


def draw(ctx, w, h, species):
    """The animal in a w x h picture: where its drawing would reach closer to the edge than
    MARGIN, it is moved in, and made smaller when it is larger than the room."""
    fn = SPECIES.get(species)
    if fn is None:
        raise ValueError("no drawing for the animal \"%s\"" % species)
    probe = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
    _paint(cairo.Context(probe), w, h, fn)
    x, y, iw, ih = probe.ink_extents()
    room_w, room_h = w - 2 * MARGIN, h - 2 * MARGIN
    s = min(1.0, room_w / max(iw, 1e-6), room_h / max(ih, 1e-6))
    # scaled about its own middle, then pushed inside the room
    nw, nh = iw * s, ih * s
    left = min(max(x + (iw - nw) / 2, MARGIN), MARGIN + room_w - nw)
    top = min(max(y + (ih - nh) / 2, MARGIN), MARGIN + room_h - nh)
    ctx.save()
    ctx.translate(left - x * s, top - y * s)
    ctx.scale(s, s)
    _paint(ctx, w, h, fn)
    ctx.restore()
