// The data tables' own rules, the tables as the pack holds them, and the movies they name.

#include "tools/lib/CheckerRules.h"

#include "framework/DataStream.h"
#include "tools/lib/ToolFiles.h"

#include <algorithm>

using ZelvEngine::WideToNarrow;

namespace content::checker {
namespace {

// Tiles 0 and 1 are the hole and the floor; from index 2 on a tile counts as breakable. The two
// groups have opposite rules: attribute 4 is refused below 2, a break effect is demanded from 2
// up.
void CheckTiles(const LevelDataTables& t, const Sink& fail) {
    const std::string f = kLevelFile;
    // A short table is reported without returning; the loop is bounded by the real size, so it
    // checks whatever entries there are.
    if (t.tileDefs.size() < 2) fail(f, "tiles", "the tile table needs the hole (0) and the floor (1)");
    for (size_t k = 0; k < t.tileDefs.size(); ++k) {
        const ObjectDef& d = t.tileDefs[k];
        if (HasAttribute(&d, 4) && k < 2)
            fail(f, "tiles", "tile " + std::to_string(k) + " pins its chip but can never break");
        if (k >= 2 && d.thirdName.empty())
            fail(f, "tiles", "breakable tile " + std::to_string(k) + " names no break effect");
    }
}

// The chips the board draws (the resources, the specials and the items' chips) and the items'
// chip indexes.
void CheckChips(const LevelDataTables& t, const GameDataTables& g, const Sink& fail) {
    if (t.chipDefs.size() < 16) fail(kLevelFile, "chips", "the chip table needs 16 or more entries");
    // Seven fixed indexes, joined by the chip of each item that has one: an item with chipIndex 20
    // adds 20. The set keeps a chip shared by several items from being reported more than once.
    std::set<int32_t> drawn = {3, 4, 5, 8, 13, 14, 15};
    for (const auto& [id, item] : g.items)
        if (item.chipIndex > 0) drawn.insert(item.chipIndex);
    for (const int32_t k : drawn) {
        const ObjectDef* d = t.GetChipDef(k);
        // An index with no definition is passed over here; the size test above and the item loop
        // below report indexes outside the table.
        if (!d) continue;
        // A movie is needed in every case, while attribute 10 frees a chip from the amount and
        // kind tests. Without it, a chip with amount 5 and kind 2 passes, and one with amount 0 or
        // kind 3 is reported.
        if (d->movieName.empty() || (!HasAttribute(d, 10) && (d->amount <= 0 || d->kind >= 3)))
            fail(kLevelFile, "chips",
                 "chip " + std::to_string(k) +
                     " is drawn but lacks a movie, an amount above 0 or a resource type 0..2");
    }
    // These three items must exist and have a real chip, so a negative index, which the loop below
    // accepts, is refused for them.
    for (const uint32_t id : {21u, 15u, 24u}) {
        const ItemDef* item = g.FindItem(id);
        if (!item || item->chipIndex <= 0 || size_t(item->chipIndex) >= t.chipDefs.size())
            fail(kGameFile, "items",
                 "item " + std::to_string(id) + " must exist with a chip index other than 0");
    }
    // A negative index means the item has no chip and passes. Index 0 is refused, as is one at or
    // past the table's end: with 16 chips, 15 is the last allowed.
    for (const auto& [id, item] : g.items)
        if (item.chipIndex == 0 || (item.chipIndex > 0 && size_t(item.chipIndex) >= t.chipDefs.size()))
            fail(kGameFile, "items",
                 "item " + std::to_string(id) + " has chip index " + std::to_string(item.chipIndex));
}

void CheckAnimals(const GameDataTables& g, const Sink& fail) {
    // The order counts as well as the number: CheckAnimalPictures takes the habitat from index /
    // 15 + 1, so animal 14 belongs to "back_1", 15 to "back_2" and 74 to "back_5".
    if (g.animals.size() != 75)
        fail(kGameFile, "animals", "exactly 75 animals are needed (5 habitats of 15)");
    std::set<ZelvEngine::WString> names;
    // Names must differ across all habitats, not just within one. An empty name is reported
    // without entering the set.
    for (const AnimalEntry& a : g.animals)
        if (a.name.empty() || !names.insert(a.name).second)
            fail(kGameFile, "animals",
                 "animal name \"" + WideToNarrow(a.name) + "\" is empty or taken twice");
}

void CheckHint(const GameDataTables& g, size_t i, const Sink& fail) {
    const std::string f = kGameFile;
    const TutorialHintDef& h = g.hints[i];
    const std::string at = "hint " + std::to_string(i) + " (" + WideToNarrow(h.name) + "): ";
    if (h.triggerId > 41) fail(f, "hints", at + "trigger id above 41");
    for (const HintMarkerDef& m : h.markers)
        if (m.id > 41) fail(f, "hints", at + "marker id above 41");
    // -1 ends a chain. The negative test stands before the cast to size_t, which would turn a
    // negative number into a huge index.
    if (h.next != -1 && (h.next < 0 || size_t(h.next) >= g.hints.size()))
        fail(f, "hints", at + "next names no hint");
    // The board runs a hint's show, its wait for the OK and its close on its own worker:
    // a pause that stops that worker (bit 1) holds the board for good. The farewell (the
    // last record) shows on the board too.
    if ((h.group != "MENU" || i + 1 == g.hints.size()) && (h.pause & 1u))
        fail(f, "hints", at + "its pause stops the board's worker, which its own OK waits on");
    // A chain that comes back round shows its hints for ever.
    std::set<int32_t> seen = {int32_t(i)};
    // Follows the chain from hint i until it leaves the table or meets a hint again. With 1 -> 2
    // -> 3 -> 2 the second 2 fails to insert, so hint 1 is reported though it is outside the loop
    // itself.
    for (int32_t n = h.next; n >= 0 && size_t(n) < g.hints.size(); n = g.hints[size_t(n)].next)
        if (!seen.insert(n).second) {
            // Without the break the walk would circle for ever.
            fail(f, "hints", at + "its chain of next hints loops");
            break;
        }
}

void CheckUpgrades(const GameDataTables& g, const Sink& fail) {
    const std::string f = kGameFile;
    // An empty decoration table skips the count rules altogether.
    if (!g.decorations.empty()) {
        uint32_t flags = 0;
        for (size_t i = 0; i < g.decorations.size(); ++i)
            if (g.decorations[i].artefact) {
                ++flags;
                // The index is zero-based, so 27 is the last place an artefact may take.
                if (i > 27)
                    fail(f, "upgrades",
                         "artefact decoration " + std::to_string(i) + " can never be bought (above 27)");
            }
        if (g.decorations.size() != 32 || flags != 12)
            fail(f, "upgrades", "32 decorations with exactly 12 artefacts are needed");
    }
    for (const auto& [id, loc] : g.upgrades) {
        if (id >= 1 && id <= 5 && loc.upgrades.size() != 8)
            fail(f, "upgrades", "location " + std::to_string(id) + " needs exactly 8 upgrades");
        // The list is tested for being empty before its first entry is read; any one of the three
        // costs above or below 0 is enough to report it.
        if (id == 4 && !loc.upgrades.empty() &&
            (loc.upgrades[0].cost0 || loc.upgrades[0].cost1 || loc.upgrades[0].cost2))
            fail(f, "upgrades",
                 "the first upgrade of location 4 must be free (its tutorial offer cannot be cancelled)");
    }
}

}  // namespace

void CheckObjects(const LevelDataTables& t, const GameDataTables& g, const Sink& fail) {
    CheckTiles(t, fail);
    CheckChips(t, g, fail);
    // The size is tested first so that puzzles[0] is read only when it exists. For the piece
    // count, 4 x 5 = 20 passes and 3 x 6 = 18 does not.
    if (t.puzzles.size() != 5)
        fail(kLevelFile, "puzzles", "exactly 5 habitat puzzles are needed");
    else if (t.puzzles[0].rows * t.puzzles[0].columns < 19)
        fail(kLevelFile, "puzzles", "the first habitat puzzle needs 19 or more pieces");
}

void CheckGame(const GameDataTables& g, const Sink& fail) {
    CheckAnimals(g, fail);
    for (size_t i = 0; i < g.hints.size(); ++i) CheckHint(g, i, fail);
    CheckUpgrades(g, fail);
    // A path with a single point has no stretch to move along.
    for (const auto& [name, path] : g.paths)
        if (path.points.size() < 2) fail(kGameFile, "paths", "path " + name + " needs 2 or more points");
    for (const auto& [name, set] : g.layerSets)
        for (const MeshDef& m : set.meshes)
            if (m.rows < 2 || m.columns < 2 || !m.IsConsistent())
                fail(kGameFile, "layer-sets",
                     "layer set " + name + " has a mesh that is not a full grid of 2 x 2 or more");
}

// Reads both tables and reports a missing file apart from a damaged one, so a missing file gives
// one finding. A damaged table is still returned with whatever was read, and its have flag stays
// true.
PackTables ReadTables(Pack& pack) {
    const Sink& fail = pack.Fail();
    PackTables out;
    std::vector<uint8_t> gb, lb;
    out.haveGame = ReadBytes(pack.Path(kGameFile).string(), gb);
    out.haveLevel = ReadBytes(pack.Path(kLevelFile).string(), lb);
    if (!out.haveGame) fail(kGameFile, "tables", "missing");
    if (!out.haveLevel) fail(kLevelFile, "tables", "missing");
    QZ::CMemoryInputStream gin(gb.data(), gb.size()), lin(lb.data(), lb.size());
    if (out.haveGame && !ReadGameData(gin, out.game)) fail(kGameFile, "tables", "cut or damaged");
    // Kept apart from haveLevel so that a caller can refuse a table that was only partly read.
    out.levelWhole = out.haveLevel && ReadLevelData(lin, out.level);
    if (out.haveLevel && !out.levelWhole) fail(kLevelFile, "tables", "cut or damaged");
    return out;
}

// Every hint that can come up (enabled, the farewell, or the next of one that can) is a
// movie of its name with "show" and "hide": without it the screen or the board would wait
// under the hint's pause for ever. The island's pointers at an upgrade are answered by the
// button they point at; an OK of their own would close them and leave the island paused.
void CheckHintMovies(const Pack& pack, const GameDataTables& g) {
    // Walks from the enabled hints and the last one along their next links, so a disabled hint is
    // checked too if a reachable one leads to it.
    std::set<size_t> shown;
    std::vector<size_t> open;
    for (size_t i = 0; i < g.hints.size(); ++i)
        if (g.hints[i].enabled || i + 1 == g.hints.size()) open.push_back(i);
    while (!open.empty()) {
        const size_t i = open.back();
        open.pop_back();
        // Skipping a hint already met also ends the walk on a looping chain, which CheckHint
        // reports.
        if (!shown.insert(i).second) continue;
        if (g.hints[i].next >= 0 && size_t(g.hints[i].next) < g.hints.size())
            open.push_back(size_t(g.hints[i].next));
    }
    for (const size_t i : shown) {
        const std::string name = WideToNarrow(g.hints[i].name);
        const std::string at = "hint " + std::to_string(i) + " (" + name + "): ";
        const Definition* movie = pack.Find(name);
        // A definition of this name that is not a movie counts as none, since it can have no
        // labels to play.
        if (!movie || !movie->movie) {
            pack.Fail()(kGameFile, "hint-movie", at + "no library defines its movie");
            continue;
        }
        for (const char* label : {"show", "hide"})
            if (!movie->labels.count(label))
                pack.Fail()(movie->file, "hint-movie", at + "its movie has no label \"" + label + "\"");
        if ((name == "tutorial10" || name == "tutorial33" || name == "tutorial34") &&
            movie->trackNames.count("Ok"))
            pack.Fail()(movie->file, "hint-movie",
                        at + "points at an upgrade button, so it must have no \"Ok\"");
    }
}

// Movies the tables name must be definitions. The hover steps a chip's frame modulo its frame
// count; a surviving tile shows its next frame.
void CheckDataNames(const Pack& pack, const LevelDataTables& l) {
    const Sink& fail = pack.Fail();
    // An empty name means no movie and passes.
    auto need = [&](const ZelvEngine::WString& w, const std::string& what) {
        const std::string n = WideToNarrow(w);
        if (!n.empty() && !pack.Find(n))
            fail(kLevelFile, "data-name", what + " names the movie \"" + n + "\", which no library defines");
    };
    // Says nothing when the name is not found, because need reports that, nor when the definition
    // is not a movie.
    auto frames = [&](const ZelvEngine::WString& w, int least, const std::string& what) {
        const std::string n = WideToNarrow(w);
        const Definition* d = pack.Find(n);
        if (d && d->movie && d->length < least)
            fail(d->file, "frames",
                 what + "'s movie \"" + n + "\" needs " + std::to_string(least) + " frames or more");
    };
    for (size_t i = 0; i < l.tileDefs.size(); ++i) {
        need(l.tileDefs[i].movieName, "tile " + std::to_string(i));
        need(l.tileDefs[i].thirdName, "tile " + std::to_string(i) + "'s break effect");
    }
    for (size_t i = 0; i < l.chipDefs.size(); ++i) need(l.chipDefs[i].movieName, "chip " + std::to_string(i));
    // Entry 0 of the chips and of the tiles is left out of the frame counts, though need still
    // looks up its name.
    for (size_t i = 1; i < l.chipDefs.size(); ++i)
        frames(l.chipDefs[i].movieName, 2, "chip " + std::to_string(i));
    // A tile of strength 3 needs 3 frames; strength 0 still asks for 1.
    for (size_t i = 1; i < l.tileDefs.size(); ++i)
        frames(l.tileDefs[i].movieName, std::max(1, int(l.tileDefs[i].strength)),
               "tile " + std::to_string(i));
    for (size_t i = 0; i < l.gameObjectDefs.size(); ++i)
        need(l.gameObjectDefs[i].movieName, "game object " + std::to_string(i));
    for (size_t i = 0; i < l.backgroundObjects.size(); ++i)
        need(l.backgroundObjects[i].movieName, "background " + std::to_string(i));
}

}  // namespace content::checker
