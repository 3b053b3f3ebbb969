#pragma once
// The content checker: refuses a pack (its loose stage folder) that the game would read
// wrongly or could get stuck on. Each finding names the file, the rule and what is wrong.
//
// Rules:
//   xml              an XML file that does not parse
//   png-format       a PNG the engine's decoder refuses (only 8-bit RGB and RGBA are drawn)
//   jpeg-format      a JPEG that is not a colour (3-component) picture
//   library          a library without libraries.xml, or a definitions file it names missing
//   definition       a definition the engine refuses (type, length, fps above 60, a key
//                    without alpha, an image whose file is not in the pack)
//   duplicate-name   one definition name in two places
//   reference        a track naming a definition of no library mounted before or with it
//   label-stop       a label whose segment does not end with a stop event
//   required-name    a name the game looks up that no library defines (required.xml)
//   class            a required definition without the class required.xml gives it, or a
//                    class on "DarkFade"
//   button           a CButtonControl without its four labels, or with a click sound nugget
//   cursor           a hit-tested image in "custom_cursor"
//   frames           a chip movie of fewer than 2 frames, a tile movie of fewer than its strength
//   data-name        a movie named by the data tables that no library defines
//   audio            Audio.xml: a name declared twice, an undeclared class, a missing file
//   sound            a sound the game plays (required.xml) that Audio.xml does not declare
//   effect           an engine effect the game creates (required.xml) missing or not an effect
//   map              map.dat not 1024 x 768 bytes, a value above 6, a location missing
//   dialogs          Dialogs.xml: a block 1..13 nobody speaks in, a block id not in plain
//                    decimal, a face or item defined nowhere, a "|id" the string table lacks
//   levels           level names not Stage1_1..N, a wrong layout or spacing, no holes on the
//                    right and bottom, no time or not three goals, an index out of its table
//   map-piece        a level without a map piece, a piece that cannot be freed (no breakable
//                    tile on its ring, or a breakable tile under its other cells), > 6 pieces
//   features         a bonus object under no bonus tile or naming an unknown item, a key-item
//                    object without its slot attribute, a lock no key of its kind can reach,
//                    a vine where no match reaches it, bonus tiles without game object 55
//   contrast         a text over a picture of its own movie that stands below 4.5:1 against
//                    the picture's pixels under it (nine in ten of them); a button's caption
//                    also against its pictures at every point of a highlight's tint; a text
//                    drawn over the board (required.xml's OverBoard) without an outline ring
//                    at 4.5:1 on all four sides
//   animal-edge      an animal's picture (what its child in its habitat's scene draws) with
//                    a visible pixel on its outer rows or columns: the animal shows cut off
//   resource-picture one picture per resource across the tables and the levels: a place that
//                    required.xml says shows a resource (counters, offers, help) showing
//                    another picture than the resource's own, or a chip of the tables (so any
//                    chip a level deals or places) lacking the picture of the resource it pays
//                    or showing another resource's
//   veil             a veil the game makes inside a part of a screen (required.xml's Veil) that
//                    leaves some of the part's pictures clear or reaches well past them
//   chips, tiles, items, puzzles, animals, hints, upgrades: the tables' own rules

#include "game/core/GameData.h"
#include "game/core/LevelData.h"

#include <string>
#include <vector>

namespace content {

struct Finding {
    std::string file;
    std::string rule;
    std::string message;
    std::string Text() const { return file + ": " + rule + ": " + message; }
};

// The data tables alone (file names as given).
void CheckTables(const GameDataTables& game, const LevelDataTables& level, std::vector<Finding>& out);

// The whole stage folder: input/, the libraries in mount order, gamedata.bin and
// leveldata.bin; requiredXml (optional, may be empty) lists names the game looks up.
std::vector<Finding> CheckPack(const std::string& folder, const std::vector<std::string>& libraries,
                               const std::string& requiredXml);

}  // namespace content
