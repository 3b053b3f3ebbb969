// The content checker: one broken pack per rule, each refused with a message naming the file
// and the rule; the shipped sources' tables pass.

#include "game/effects/FgpFile.h"
#include "tools/lib/ContentChecker.h"
#include "tools/lib/TableSource.h"
#include "tools/lib/ToolFiles.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include <functional>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- tables

struct Shipped {
    GameDataTables game;
    LevelDataTables level;
};

// Both tables are read from the XML sources afresh on each call, so a test may break its copy and
// leave the next one whole. The checks are EXPECT, not ASSERT, because ASSERT needs a function
// that returns nothing. With the variable unset the path starts with an empty string instead of a
// null pointer, and the failed reads are reported as test failures.
Shipped ReadShipped() {
    Shipped s;
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    EXPECT_NE(source, nullptr);
    std::string text, error;
    EXPECT_TRUE(content::ReadText(std::string(source ? source : "") + "/data/gamedata.xml", text));
    EXPECT_TRUE(content::ReadGameDataSource(text, "gamedata.xml", s.game, error)) << error;
    EXPECT_TRUE(content::ReadText(std::string(source ? source : "") + "/data/leveldata.xml", text));
    EXPECT_TRUE(content::ReadLevelDataSource(text, "leveldata.xml", s.level, error)) << error;
    return s;
}

// CheckTables appends what it refuses to the list, so an empty result means that the tables pass.
// It is handed the tables as they stand in memory, and no pack is written for it.
std::vector<content::Finding> Check(const Shipped& s) {
    std::vector<content::Finding> out;
    content::CheckTables(s.game, s.level, out);
    return out;
}

// Gives a reference into the tables, so that a case can change the level in place. The name must
// exist: at() throws on a level that was erased or has no such number.
LevelDef& Level(Shipped& s, int n) { return s.level.levels.at("Stage1_" + std::to_string(n)); }

// Stage1_5's gate and what opens it: the key item under a bonus tile, or a key chip.
constexpr uint32_t kGateKeyItem = 26;
// This is written into a cell's chipKind, while the number above is matched against a placement's
// definitionIndex. The two count in different tables and can't be exchanged.
constexpr uint16_t kGateKeyChip = 16;

// Finds the first placement of that definition. The pointer leads into the level's own vector, so
// it holds until a placement is added or removed there.
PlacementDef* Placed(LevelDef& l, uint32_t def) {
    for (PlacementDef& p : l.placements)
        if (p.definitionIndex == def) return &p;
    // A failure that doesn't stop the test: the caller gets null, leaves the level as it is and
    // the case runs on. This line then tells why the expected finding did not come.
    ADD_FAILURE() << l.name << " places no game object " << def;
    return nullptr;
}
// Removes one placement, the first with that definition; further ones of the same kind would stay.
// The level's layout is not touched.
void Drop(LevelDef& l, uint32_t def) {
    // The distance from the start of the vector turns the pointer back into the iterator that
    // erase() wants. Nothing may change the vector between the search and this line.
    if (PlacementDef* p = Placed(l, def))
        l.placements.erase(l.placements.begin() + (p - l.placements.data()));
}
// Puts the first placement of that definition on another cell, counted from 0 with the column
// before the row: (5, 4) is the sixth column of the fifth row. No bounds are checked here.
void Move(LevelDef& l, uint32_t def, uint32_t column, uint32_t row) {
    if (PlacementDef* p = Placed(l, def)) p->position = {true, column, row};
}

TEST(ContentChecker, AKeyChipAboveALockOpensIt) {
    // The key item has to go first. With it still in place the lock would open anyway, and the
    // test would prove nothing about the chip.
    Shipped s = ReadShipped();
    LevelDef& l = Level(s, 5);
    Drop(l, kGateKeyItem);
    // The layout is stored row by row, so row 1, column 5 is cell columns + 5; in a level of 10
    // columns that would be cell 15. The lock stands further down the same column.
    l.layout[size_t(1 * l.columns + 5)].chipKind = kGateKeyChip;
    for (const content::Finding& f : Check(s)) ADD_FAILURE() << f.Text();
}

// The broken cases below lean on this test: since the untouched tables bring no finding, whatever
// turns up after a case's change comes from that change.
TEST(ContentChecker, TheShippedTablesPass) {
    for (const content::Finding& f : Check(ReadShipped())) ADD_FAILURE() << f.Text();
}

TEST(ContentChecker, EachBrokenTableIsRefusedByItsRule) {
    // `rule` and `file` must both match one finding, while `what` serves the messages alone.
    // `breakIt` gets a full set of shipped tables and should break one rule, since a finding of
    // another rule fails the case too.
    struct Case {
        const char* what;
        const char* rule;
        const char* file;
        std::function<void(Shipped&)> breakIt;
    } cases[] = {
        {"a gap in the level names", "levels", "leveldata.bin",
         [](Shipped& s) { s.level.levels.erase("Stage1_7"); }},
        {"no time limit", "levels", "leveldata.bin", [](Shipped& s) { Level(s, 3).timeLimit = 0; }},
        {"two goals", "levels", "leveldata.bin", [](Shipped& s) { Level(s, 3).goals.pop_back(); }},
        {"no hole column", "levels", "leveldata.bin",
         [](Shipped& s) { Level(s, 4).layout[Level(s, 4).columns - 1].tileKind = 1; }},
        {"a tile kind past the table", "levels", "leveldata.bin",
         [](Shipped& s) { Level(s, 5).layout[0].tileKind = 99; }},
        {"spacing unlike the cell size", "levels", "leveldata.bin",
         [](Shipped& s) { Level(s, 5).spacing.rowSpacing = 50; }},
        {"too short a time for the rings of the last level", "time-limit", "leveldata.bin",
         [](Shipped& s) { Level(s, 40).timeLimit = 90; }},
        {"a first level whose glow never ends", "levels", "leveldata.bin",
         [](Shipped& s) { Level(s, 1).timeLimit = 70; }},
        {"a level-override text", "levels", "leveldata.bin",
         [](Shipped& s) { s.level.levelOverrideText = "Stage1_2"; }},
        {"no map piece", "map-piece", "leveldata.bin", [](Shipped& s) { Level(s, 2).placements.clear(); }},
        {"a piece with no breakable tile round it", "map-piece", "leveldata.bin",
         [](Shipped& s) {
             // Kinds from 2 up become kind 1, which the case about a pinned chip calls plain
             // floor. Holes, kind 0, keep their place, so the level's shape stays the same and
             // just the breakable tiles are gone.
             for (LayoutCell& c : Level(s, 1).layout)
                 if (c.tileKind >= 2) c.tileKind = 1;
         }},
        {"a breakable tile under a piece's other cell", "map-piece", "leveldata.bin",
         [](Shipped& s) {
             // The case relies on the level's first placement being the piece. Widening it makes
             // it reach a second cell, which is breakable in the shipped layout.
             LevelDef& l = Level(s, 1);
             l.placements[0].extraPair.first = 2;  // now also covers (5, 4), a sand tile
         }},
        {"seven pieces", "map-piece", "leveldata.bin",
         [](Shipped& s) {
             // Six copies of the first placement join the one already there, which makes seven.
             // Pushing an element of the vector into the same vector is allowed by the standard,
             // even when it has to grow.
             for (int i = 0; i < 6; ++i) Level(s, 1).placements.push_back(Level(s, 1).placements[0]);
         }},
        {"a drawn chip worth nothing", "chips", "leveldata.bin",
         [](Shipped& s) { s.level.chipDefs[13].amount = 0; }},
        {"too few chips", "chips", "leveldata.bin",
         [](Shipped& s) {
             // Leaves the definitions 0 to 14. A cell that still named kind 15 or higher would
             // then point past the table and bring a finding of another rule, which this test does
             // not accept.
             s.level.chipDefs.resize(15);
             // Stage1_7's key chips and the locks they open go too, not to name a missing kind.
             LevelDef& l = Level(s, 7);
             // Kind 14 is the last one that still has a definition and stays; 15 and above turn
             // into 0, the value for no chip.
             for (LayoutCell& c : l.layout) c.chipKind = c.chipKind >= 15 ? 0 : c.chipKind;
             // Both ends count: definitions 6 and 13 go too, 5 and 14 stay. The other placements
             // keep their order.
             std::erase_if(l.placements, [](const PlacementDef& p) {
                 return p.definitionIndex >= 6 && p.definitionIndex <= 13;
             });
         }},
        {"a breakable tile without a break effect", "tiles", "leveldata.bin",
         [](Shipped& s) { s.level.tileDefs[2].thirdName.clear(); }},
        {"a pinned chip on plain floor", "tiles", "leveldata.bin",
         [](Shipped& s) { s.level.tileDefs[1].attributes = {4}; }},
        {"no default resource item", "items", "gamedata.bin", [](Shipped& s) { s.game.items.erase(21); }},
        {"an item on chip 0", "items", "gamedata.bin", [](Shipped& s) { s.game.items.at(15).chipIndex = 0; }},
        {"four puzzles", "puzzles", "leveldata.bin", [](Shipped& s) { s.level.puzzles.pop_back(); }},
        {"a small first puzzle", "puzzles", "leveldata.bin", [](Shipped& s) { s.level.puzzles[0].rows = 3; }},
        {"an animal twice", "animals", "gamedata.bin",
         [](Shipped& s) { s.game.animals[1].name = s.game.animals[0].name; }},
        {"74 animals", "animals", "gamedata.bin", [](Shipped& s) { s.game.animals.pop_back(); }},
        {"a looping hint chain", "hints", "gamedata.bin",
         [](Shipped& s) {
             // Two hints are left, each naming the other as its next: 0 leads to 1 and 1 back to
             // 0, so a walk along the chain would not end. Cutting the list also drops links of
             // other hints that could interfere.
             s.game.hints.resize(2);
             s.game.hints[0].next = 1;
             s.game.hints[1].next = 0;
         }},
        {"a trigger past 41", "hints", "gamedata.bin",
         [](Shipped& s) {
             // One hint is left and its next is set to -1, the end of a chain, since the hint it
             // may have named is gone. That leaves the trigger, 42, one past the highest allowed,
             // as the thing to refuse.
             s.game.hints.resize(1);
             s.game.hints[0].next = -1;
             s.game.hints[0].triggerId = 42;
         }},
        {"a farewell that stops the board", "hints", "gamedata.bin",
         [](Shipped& s) { s.game.hints.back().pause = 239; }},
        {"a power-up's hint that stops the board", "hints", "gamedata.bin",
         [](Shipped& s) {
             // The hint is found by name, not by index, so the table can be reordered. If no hint
             // bore that name nothing would be broken, and the case would fail for want of its
             // finding.
             for (TutorialHintDef& h : s.game.hints)
                 if (h.name == u"Tornado_n") h.pause = 1;
         }},
        {"an artefact beyond purchase 28", "upgrades", "gamedata.bin",
         [](Shipped& s) {
             // Starts from 32 blank decorations and marks twelve as artefacts: indices 0, 2, 4 and
             // so on to 20 for the first eleven, then 22 + 8 = 30 for the last. The number of
             // artefacts is thus not what is wrong; the last one simply comes too late.
             s.game.decorations.assign(32, LocationDecorDef{});
             for (int i = 0; i < 12; ++i)
                 s.game.decorations[size_t(i * 2 + (i == 11 ? 8 : 0))].artefact = true;
         }},
        {"a first upgrade of location 4 that costs", "upgrades", "gamedata.bin",
         [](Shipped& s) {
             // A location built from defaults takes the place of the shipped one. Of its eight
             // upgrades the first alone is given a price, so that the price is what sets it apart.
             LocationUpgrades loc;
             loc.locationId = 4;
             loc.upgrades.resize(8);
             loc.upgrades[0].cost1 = 5;
             s.game.upgrades[4] = loc;
         }},
        {"a path of one point", "paths", "gamedata.bin",
         [](Shipped& s) { s.game.paths.at("chip_get_1").points.resize(1); }},
        {"a lock without its key", "features", "leveldata.bin",
         [](Shipped& s) { Drop(Level(s, 5), kGateKeyItem); }},
        {"the key under its own lock", "features", "leveldata.bin",
         [](Shipped& s) { Move(Level(s, 5), kGateKeyItem, 5, 4); }},
        {"a key chip over a hole above the lock", "features", "leveldata.bin",
         [](Shipped& s) {
             // The same chip in the same cell as in the test where it opens the lock. The one
             // difference is the hole in row 2, between the chip in row 1 and the lock in row 4 of
             // column 5, so a pass there and a refusal here show that the checker follows the
             // chip's way down.
             LevelDef& l = Level(s, 5);
             Drop(l, kGateKeyItem);
             l.layout[size_t(1 * l.columns + 5)].chipKind = kGateKeyChip;
             l.layout[size_t(2 * l.columns + 5)].tileKind = 0;
         }},
        {"a bonus object under no bonus tile", "features", "leveldata.bin",
         [](Shipped& s) { Move(Level(s, 2), 19, 0, 0); }},
        {"a bonus of an unknown item", "features", "leveldata.bin",
         [](Shipped& s) { s.level.gameObjectDefs[19].bonusItemId = 77; }},
        {"a key item without its slot", "features", "leveldata.bin",
         [](Shipped& s) { s.level.gameObjectDefs[kGateKeyItem].attributes = {6}; }},
        {"a vine on a hole", "features", "leveldata.bin", [](Shipped& s) { Move(Level(s, 6), 3, 11, 0); }},
        {"bonus tiles without the extra-resources icon", "features", "leveldata.bin",
         [](Shipped& s) { s.level.gameObjectDefs.resize(55); }},
    };
    for (const Case& c : cases) {
        // Read again for each case, because breakIt changes the tables in place; with one shared
        // copy the damage of earlier cases would add up.
        Shipped s = ReadShipped();
        c.breakIt(s);
        const auto findings = Check(s);
        bool found = false;
        // One finding has to match in both parts. The right rule on one finding and the right file
        // on another would not do.
        for (const content::Finding& f : findings) found = found || (f.rule == c.rule && f.file == c.file);
        EXPECT_TRUE(found) << c.what << ": expected " << c.file << ": " << c.rule;
        // The second half of the check: no other rule may speak up. Further findings of the
        // expected rule are accepted, whatever file they name, because one change can break that
        // rule in several places.
        for (const content::Finding& f : findings)
            EXPECT_EQ(f.rule, c.rule) << c.what << ": also " << f.Text();
    }
}

// ---------------------------------------------------------------- files

void Write(const fs::path& path, const std::string& text) {
    // Replaces a file that is already there, which the cases use to spoil parts of the fixture.
    // The fixture creates no folders itself, so it counts on WriteBytes to make those along the
    // path.
    content::WriteBytes(path.string(), text.data(), text.size());
}

// The first bytes of a PNG, enough for its header to be read.
std::string PngHeader(uint8_t depth, uint8_t type) {
    // The eight signature bytes of a PNG. The result is 33 bytes long: this signature and one IHDR
    // chunk for a picture of 4 x 4, with no pixel data after it.
    std::string s = "\x89PNG\r\n\x1a\n";
    // The lengths are passed by hand because these literals contain zero bytes, at which a plain C
    // string would end. The first four bytes say that 13 bytes of header follow; the eight after
    // the name are width and height, high byte first.
    s += std::string("\0\0\0\x0d", 4) + "IHDR" + std::string("\0\0\0\x04\0\0\0\x04", 8);
    s += char(depth);
    s += char(type);
    // Three zeros for compression, filter and interlace, and four where the chunk's checksum
    // stands. The checksum is not worked out, so this picture suits a reader of the header but not
    // a decoder.
    s += std::string(7, '\0');
    return s;
}

// A real w x h PNG of one colour (0xRRGGBB), opaque but for `clear` transparent pixels round it.
std::string FlatPng(int w, int h, uint32_t rgb, int clear = 0) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // i counts bytes, four to a pixel, so i / 4 is the pixel's number; the rest of its
        // division by the width is the column, the quotient the row. With w = 12, byte 52 is pixel
        // 13, which is column 1 of row 1.
        const int x = int(i / 4) % w, y = int(i / 4) / w;
        pixels[i] = uint8_t(rgb >> 16);
        pixels[i + 1] = uint8_t(rgb >> 8);
        pixels[i + 2] = uint8_t(rgb);
        // Alpha alone marks the border; the colour is the same under it. For 12 x 8 with clear =
        // 1, columns 0 and 11 and rows 0 and 7 are transparent and 10 x 6 opaque pixels remain.
        // With clear = 0 none of the four tests can hold.
        pixels[i + 3] = x < clear || y < clear || x >= w - clear || y >= h - clear ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // libpng is asked twice. With a null buffer it writes nothing and puts the number of bytes
    // needed into size; the second call fills a buffer of that length. The row stride of 0 says
    // that rows follow each other without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    // After the second call size holds the bytes really written, so the string is cut to that and
    // carries no zeros at its end.
    bytes.resize(size);
    return bytes;
}

// Two libraries, "a" then "b", with one image, two movies and one sound: nothing wrong.
fs::path MakePack(const std::string& name) {
    // Of this process alone: other builds run the same tests at the same time.
    const fs::path root = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    // A run of the same process can leave a folder behind when a test returns early. Without this
    // its files would mix with the new ones, and a file that a case removed or added could decide
    // another case.
    fs::remove_all(root);
    Write(root / "input/Audio/Audio.xml",
          "<Audio><ClassDef name='Effects'/><Sound name='s' source='Audio\\s.ogg' class='Effects'/></Audio>");
    Write(root / "input/Audio/s.ogg", "OggS");
    Write(root / "a/libraries.xml", "<libraries><library file='a_defs.xml'/></libraries>");
    Write(root / "a/images/p.png", PngHeader(8, 6));
    // The cases change this text by exact search, so its quotes, blanks and order of attributes
    // matter as much as its meaning: rewording it here breaks them. The label 'show' runs from
    // frame 0 to the stop on frame 5. 'cue' on frame 7 has no stop behind it and is still
    // accepted; it is the label that carries marker='1'.
    Write(
        root / "a/a_defs.xml",
        "<D><Definition type='image' name='img' src='images\\p.png'/>"
        "<Definition type='movie' name='m' length='10' fps='30'><Label name='show' frame='0'/>"
        "<Label name='cue' frame='7' marker='1'/><Event frame='5' type='stop'/>"
        "<Instance type='library' instancename='i' definition='img' depth='1' create='0' death='10' regx='0' regy='0'>"
        "<Frame alpha='100' transform='1,0,0,1,0,0'/></Instance></Definition></D>");
    // Gives "m" its class. The cases that need a button swap the class name here, and those that
    // rename the movie must rename it here as well as in the definitions.
    Write(
        root / "a/libraries_meta.xml",
        "<Meta><Definition name='m'><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets>"
        "</Definition></Meta>");
    // Library "b" comes after "a", and its movie "n" plays "m" from there. That direction is
    // allowed; a case below turns it round and expects a refusal.
    Write(root / "b/libraries.xml", "<libraries><library file='b_defs.xml'/></libraries>");
    Write(
        root / "b/b_defs.xml",
        "<D><Definition type='movie' name='n' length='1' fps='30'>"
        "<Instance type='library' instancename='m' definition='m' depth='1' create='0' death='1' regx='0' regy='0'>"
        "<Frame alpha='100' transform='1,0,0,1,0,0'/></Instance></Definition></D>");
    return root;
}

std::vector<content::Finding> CheckFolder(const fs::path& root, const std::string& required = {}) {
    return content::CheckPack(root.string(), {"a", "b"}, required);
}

// Changes the first occurrence and leaves later ones, so the search text must be long enough to
// hit the right one. Several edits of one file build on each other, each reading what the last one
// wrote.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text;
    content::ReadText(file.string(), text);
    const size_t at = text.find(from);
    // A search text that is not found fails the test here instead of leaving the file quietly
    // unbroken. ASSERT returns from this helper alone, so the calling case still goes on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    Write(file, text);
}

// The fixture's movie "m" with a text of that colour over its picture, a flat 64 x 32 one
// (pale unless told).
void TextOverPalePicture(const fs::path& r, const char* colour, uint32_t picture = 0xF2EFC8) {
    // The fixture's own picture is a bare header without pixels. Contrast needs a ground with a
    // colour, so a real picture takes its place.
    Write(r / "a/images/p.png", FlatPng(64, 32, picture));
    // The text is put in right behind the picture's track. It has the picture's size, 64 x 32,
    // lives through the same ten frames and lies at depth 2 over the picture's 1, so the whole
    // text stands on the picture.
    Replace(r / "a/a_defs.xml", "<Frame alpha='100' transform='1,0,0,1,0,0'/></Instance></Definition>",
            std::string("<Frame alpha='100' transform='1,0,0,1,0,0'/></Instance>"
                        "<Instance type='text' instancename='t' text='Play' size='20' color='") +
                colour +
                "' align='center' valign='center' width='64' height='32' depth='2' create='0' death='10' "
                "regx='0' regy='0'><Frame alpha='100' transform='1,0,0,1,0,0'/></Instance></Definition>");
}

// An outline under the fixture's text "t": copies of it in that colour, moved `reach` pixels
// each way (two sides when `sides` is 2: left and above only).
void RingUnderText(const fs::path& r, const char* colour, float reach = 2, int sides = 4) {
    // The order matters: the first `sides` rows are used, so 2 gives left and above, and 4 closes
    // the ring. There are four rows, so `sides` must not exceed 4.
    const float moves[4][2] = {{-reach, 0}, {0, -reach}, {reach, 0}, {0, reach}};
    std::string ring;
    for (int k = 0; k < sides; ++k)
        ring += std::string("<Instance type='text' instancename='t_ring") + std::to_string(k) +
                "' text='Play' size='20' color='" + colour +
                "' align='center' valign='center' width='64' height='32' depth='2' create='0' death='10' "
                "regx='0' regy='0'><Frame alpha='100' transform='1,0,0,1," +
                std::to_string(moves[k][0]) + "," + std::to_string(moves[k][1]) + "'/></Instance>";
    // The copies share the text's depth, so they are put before it in the file to lie beneath.
    // This looks for the text that TextOverPalePicture adds, which therefore has to run first.
    Replace(r / "a/a_defs.xml", "<Instance type='text' instancename='t'",
            ring + "<Instance type='text' instancename='t'");
}

// "n" shows "m" over the board.
const char kOverBoard[] = "<Required><OverBoard>n</OverBoard></Required>";

// The fixture's movie "m" made a button, with the looks a button needs.
void MakeButton(const fs::path& r) {
    // The class name is searched with its closing bracket, so that just the whole name "Screen" is
    // swapped.
    Replace(r / "a/libraries_meta.xml", "<MovieClassName>Screen<", "<MovieClassName>CButtonControl<");
    // Each label gets a stop one frame later: show 0 and 1, over 2 and 3, down 4 and 5, leave 6
    // and 7, disabled 8 and 9. The stop on 5 is the fixture's own and is not added here, so moving
    // it there would leave "down" without its end.
    Replace(r / "a/a_defs.xml", "<Label name='show' frame='0'/>",
            "<Label name='show' frame='0'/><Label name='over' frame='2'/><Label name='down' frame='4'/>"
            "<Label name='leave' frame='6'/><Label name='disabled' frame='8'/><Event frame='1' type='stop'/>"
            "<Event frame='3' type='stop'/><Event frame='7' type='stop'/><Event frame='9' type='stop'/>");
}

// The fixture's movie "m" as the first habitat's scene, its track "i" as an animal drawn in the
// picture given.
void AnimalInScene(const fs::path& r, const std::string& picture) {
    // The picture decides the outcome: drawn to its edge it is refused, with a clear border it
    // passes. It is therefore handed in, while the rest of the scene is the same for both tests.
    Write(r / "a/images/p.png", picture);
    Replace(r / "a/a_defs.xml", "name='m'", "name='back_1'");
    Replace(r / "a/libraries_meta.xml", "name='m'", "name='back_1'");
    // The movie is renamed in three places: its definition, its class entry and the track in "b"
    // that plays it. Left out here, that track would name a movie that no longer exists.
    Replace(r / "b/b_defs.xml", "definition='m'", "definition='back_1'");
    // An animal is tied to its track by name: the table's "i" equals the track's instancename. The
    // table holds this one animal and nothing else.
    GameDataTables t;
    t.animals.resize(1);
    t.animals[0].name = u"i";
    content::WriteBytes((r / "gamedata.bin").string(), content::GameDataBytes(t));
}

TEST(ContentChecker, EachBrokenPackIsRefusedWithTheFileAndTheRule) {
    // The fixture has no tables: what that brings is the same for every case.
    std::vector<std::string> base;
    // The untouched pack is checked once and its findings are kept as whole texts. The comparison
    // later works because these texts don't depend on the folder, whose name differs between this
    // pack and those of the cases.
    const fs::path baseRoot = MakePack("zelv_check_base");
    for (const auto& f : CheckFolder(baseRoot)) base.push_back(f.Text());
    fs::remove_all(baseRoot);

    // `required` comes last and has a default, so a case that asks for no names simply leaves it
    // out. A case whose `breakIt` does nothing breaks the pack through `required` alone, by asking
    // for something that the pack lacks or has in another form.
    struct Case {
        const char* what;
        const char* rule;
        const char* file;
        std::function<void(const fs::path&)> breakIt;
        std::string required = {};
    } cases[] = {
        {"a 16-bit PNG", "png-format", "a/images/p.png",
         [](const fs::path& r) { Write(r / "a/images/p.png", PngHeader(16, 6)); }},
        {"a palette PNG", "png-format", "a/images/p.png",
         [](const fs::path& r) { Write(r / "a/images/p.png", PngHeader(8, 3)); }},
        {"not a PNG", "png-format", "a/images/p.png",
         [](const fs::path& r) { Write(r / "a/images/p.png", "GIF89a"); }},
        {"a greyscale JPEG", "jpeg-format", "input/w.jpg",
         [](const fs::path& r) {
             // SOI, then a baseline frame header of one component.
             Write(r / "input/w.jpg",
                   std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x04\x00\x04\x01\x01\x11\x00", 15));
         }},
        {"no libraries.xml", "library", "b/libraries.xml",
         [](const fs::path& r) { fs::remove(r / "b/libraries.xml"); }},
        {"a missing definitions file", "library", "b/libraries.xml",
         [](const fs::path& r) { fs::remove(r / "b/b_defs.xml"); }},
        {"broken XML", "xml", "a/a_defs.xml",
         [](const fs::path& r) { Write(r / "a/a_defs.xml", "<D><Definition"); }},
        {"a picture not in the pack", "definition", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "images\\p.png", "images\\q.png"); }},
        {"a key without alpha", "definition", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "alpha='100' ", ""); }},
        {"120 fps", "definition", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "fps='30'", "fps='120'"); }},
        {"an unknown type", "definition", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "type='image'", "type='sound'"); }},
        {"one name in two libraries", "duplicate-name", "b/b_defs.xml",
         [](const fs::path& r) { Replace(r / "b/b_defs.xml", "name='n'", "name='m'"); }},
        {"a track naming a later library", "reference", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "definition='img'", "definition='n'"); }},
        {"a label that never stops", "label-stop", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/a_defs.xml", "type='stop'", "type='play'"); }},
        {"white text on a pale picture of its movie", "contrast", "a/a_defs.xml",
         [](const fs::path& r) { TextOverPalePicture(r, "0xFFFFFF"); }},
        // 6.3:1 at rest, 1.9:1 once the highlight's tint has lightened the skin.
        {"a white caption that a highlight's tint makes pale", "contrast", "a/a_defs.xml",
         [](const fs::path& r) {
             // The skin is dark enough for white text as long as nothing lightens it. The same
             // colours without the button are expected to pass in a later test, so the refusal
             // comes from the highlight.
             TextOverPalePicture(r, "0xFFFFFF", 0x3C6A3C);
             MakeButton(r);
         }},
        // Read on its own picture, but the board beneath it shows every colour.
        {"a text over the board without an outline", "contrast", "a/a_defs.xml",
         [](const fs::path& r) { TextOverPalePicture(r, "0x2A1D10"); }, kOverBoard},
        {"a text over the board outlined on two sides", "contrast", "a/a_defs.xml",
         [](const fs::path& r) {
             // The cream text stands on a dark picture, so its own ground is no reason to refuse
             // it. The ring leaves the right and lower sides open, where the board may show any
             // colour.
             TextOverPalePicture(r, "0xFFF4D6", 0x3A2414);
             RingUnderText(r, "0x3A2414", 2, 2);
         },
         kOverBoard},
        {"a text over the board with an outline as pale as itself", "contrast", "a/a_defs.xml",
         [](const fs::path& r) {
             // Here the ring is closed on all four sides, but its colour is nearly as light as the
             // text. This shows that the ring's colour is looked at and not just its presence.
             TextOverPalePicture(r, "0xFFF4D6", 0x3A2414);
             RingUnderText(r, "0xE8D8B0");
         },
         kOverBoard},
        {"an animal drawn to its picture's edge", "animal-edge", "a/images/p.png",
         [](const fs::path& r) { AnimalInScene(r, FlatPng(12, 8, 0x8A5A34)); }},
        {"a stop only on the label's own frame", "label-stop", "a/a_defs.xml",
         [](const fs::path& r) {
             // Frame 0 is the frame of 'show' itself. The stop has to come after the label's
             // frame, so this one doesn't count and the label runs on.
             Replace(r / "a/a_defs.xml", "frame='5' type='stop'", "frame='0' type='stop'");
         }},
        {"a sound declared twice", "audio", "input/Audio/Audio.xml",
         [](const fs::path& r) {
             // The second entry has the same name and an existing file, and it names no class, so
             // the repeated name is what stands out.
             Replace(r / "input/Audio/Audio.xml", "</Audio>",
                     "<Sound name='s' source='Audio\\s.ogg'/></Audio>");
         }},
        {"a sound without its file", "audio", "input/Audio/Audio.xml",
         [](const fs::path& r) { fs::remove(r / "input/Audio/s.ogg"); }},
        {"a sound in an undeclared class", "audio", "input/Audio/Audio.xml",
         [](const fs::path& r) {
             // The class declaration reads name='Effects', so the first class='Effects' in the
             // file belongs to the sound. After the change it names "Music", which nothing
             // declares.
             Replace(r / "input/Audio/Audio.xml", "class='Effects'/>", "class='Music'/>");
         }},
        // Sound names are matched exactly, as the game's lookup does.
        {"a sound the game plays that Audio.xml lacks", "sound", "required.xml", [](const fs::path&) {},
         "<Required><Sound>s</Sound><Sound>S</Sound></Required>"},
        {"an effect the game creates that is missing", "effect", "required.xml", [](const fs::path&) {},
         "<Required><Effect>spark</Effect></Required>"},
        {"an effect file without its ParticleEffect", "effect", "input/effects/Spark.xml",
         [](const fs::path& r) {
             // The required name is written "spark" and the file "Spark.xml". The finding must
             // name the file as it is on disk, so the checker has to match the two without regard
             // to case.
             Write(r / "input/effects/Spark.xml", "<ParticleEffect><Template name='root'/></ParticleEffect>");
         },
         "<Required><Effect>spark</Effect></Required>"},
        {"a name the game looks up", "required-name", "required.xml", [](const fs::path&) {},
         "<Required><Name>DarkFade</Name></Required>"},
        {"a name in the wrong library", "required-name", "a/a_defs.xml", [](const fs::path&) {},
         "<Required><Name library='b'>m</Name></Required>"},
        {"a silent dialog block and a missing text", "dialogs", "input/texts/Dialogs.xml",
         [](const fs::path& r) {
             // Thirteen blocks are written, and block 5 alone has an empty animation. All of them
             // show text 7, while the string table written next holds just the entry 8, so the
             // case covers both faults its name tells of.
             std::string lines;
             for (int b = 1; b <= 13; ++b)
                 lines += "<Dialog BlockId='" + std::to_string(b) + "' Id='1' Text1='|7' Anim1='" +
                          (b == 5 ? "" : "m") + "'/>";
             Write(r / "input/StringTable.xml",
                   "<StringTable><Entry id='8'><Text>x</Text></Entry></StringTable>");
             Write(r / "input/texts/Dialogs.xml", "<Dialogs><ADialog>" + lines + "</ADialog></Dialogs>");
         }},
        {"a cut map", "map", "input/map.dat",
         [](const fs::path& r) { Write(r / "input/map.dat", std::string(1000, '\1')); }},
        {"a map without the castle", "map", "input/map.dat",
         [](const fs::path& r) {
             // One byte for each of the 1024 x 768 points, so the length is right and the rule for
             // a cut map is not what refuses it. The values 1 to 5 appear once each, at the
             // offsets 1000 to 5000, and the rest is 0.
             std::string map(1024 * 768, '\0');
             for (int v = 1; v <= 5; ++v) map[size_t(v) * 1000] = char(v);
             Write(r / "input/map.dat", map);
         }},
        {"a screen without its class", "class", "a/a_defs.xml", [](const fs::path&) {},
         "<Required><Name class='GameScreen'>m</Name></Required>"},
        {"a fade with a class", "class", "a/a_defs.xml",
         [](const fs::path& r) {
             // The movie keeps the class it had as "m" and changes its name in all three files, so
             // what is refused is the class under the new name and not a broken link.
             Replace(r / "a/a_defs.xml", "name='m'", "name='DarkFade'");
             Replace(r / "a/libraries_meta.xml", "name='m'", "name='DarkFade'");
             Replace(r / "b/b_defs.xml", "definition='m'", "definition='DarkFade'");
         }},
        {"a button without its labels", "button", "a/a_defs.xml",
         [](const fs::path& r) { Replace(r / "a/libraries_meta.xml", ">Screen<", ">CButtonControl<"); }},
        {"a button with its own click", "button", "a/a_defs.xml",
         [](const fs::path& r) {
             // The label 'show' gives way to the four a button needs, each with a stop one frame
             // on: over 1 and 2, down 3 and 4, leave 5 and 6, disabled 7 and 8. The labels are
             // thus in order, and the click sound added further down is left to refuse.
             Replace(
                 r / "a/a_defs.xml", "<Label name='show' frame='0'/>",
                 "<Label name='over' frame='1'/><Label name='down' frame='3'/><Label name='leave' frame='5'/>"
                 "<Label name='disabled' frame='7'/><Event frame='2' type='stop'/><Event frame='4' type='stop'/>"
                 "<Event frame='6' type='stop'/>");
             // Moves the fixture's stop to frame 8, where it ends 'disabled'. The new label on
             // frame 5 is not hit by the search, because no type follows its frame number.
             Replace(r / "a/a_defs.xml", "frame='5' type='stop'", "frame='8' type='stop'");
             Replace(
                 r / "a/libraries_meta.xml", ">Screen</MovieClassName></MovieClass>",
                 ">CButtonControl</MovieClassName></MovieClass><SoundEffect><EventName>bttn_click</EventName>"
                 "<SoundName>s</SoundName></SoundEffect>");
         }},
        {"a cursor that is hit", "cursor", "a/a_defs.xml",
         [](const fs::path& r) {
             // Nothing but the name changes. The same movie is accepted as "m", so the demands
             // come from being called custom_cursor.
             Replace(r / "a/a_defs.xml", "name='m'", "name='custom_cursor'");
             Replace(r / "a/libraries_meta.xml", "name='m'", "name='custom_cursor'");
             Replace(r / "b/b_defs.xml", "definition='m'", "definition='custom_cursor'");
         }},
        {"a chip of one frame", "frames", "b/b_defs.xml",
         [](const fs::path& r) {
             // Chip 1 is drawn by "n", which lasts a single frame, and "n" lives in library "b";
             // so the finding names that library's file and not the table. Entry 0 is left at its
             // defaults.
             LevelDataTables t;
             t.chipDefs.resize(2);
             t.chipDefs[1].movieName = u"n";
             content::WriteBytes((r / "leveldata.bin").string(), content::LevelDataBytes(t));
         }},
        {"a hint without its movie", "hint-movie", "gamedata.bin",
         [](const fs::path& r) {
             // Switched off, but the next of one that can come: it comes all the same.
             GameDataTables t;
             // Hint 0 is on and leads to hint 1, whose movie exists nowhere; the chain ends there.
             // Every next is first set to -1, so this link is the only one in the table.
             t.hints.resize(3);
             for (TutorialHintDef& h : t.hints) h.next = -1;
             t.hints[0].name = u"m";
             t.hints[0].enabled = true;
             t.hints[0].next = 1;
             t.hints[1].name = u"nope";
             t.hints[2].name = u"m";
             content::WriteBytes((r / "gamedata.bin").string(), content::GameDataBytes(t));
         }},
        {"a hint movie without hide", "hint-movie", "a/a_defs.xml",
         [](const fs::path& r) {
             // The movie "m" exists and has 'show', so the hint finds it; what it lacks is the
             // label 'hide'. The finding therefore names the definitions and not the table.
             GameDataTables t;
             t.hints.resize(1);
             t.hints[0].name = u"m";
             content::WriteBytes((r / "gamedata.bin").string(), content::GameDataBytes(t));
         }},
        {"a pointer at an upgrade with an OK", "hint-movie", "a/a_defs.xml",
         [](const fs::path& r) {
             Replace(r / "a/a_defs.xml", "name='m'", "name='tutorial10'");
             // The label 'hide' with its stop on frame 9 meets the demand of the case above. Both
             // cases expect the same rule and file, so without this line the case would pass for
             // the wrong reason and say nothing about the track called "Ok".
             Replace(
                 r / "a/a_defs.xml", "<Label name='show' frame='0'/>",
                 "<Label name='show' frame='0'/><Label name='hide' frame='8'/><Event frame='9' type='stop'/>");
             Replace(r / "a/a_defs.xml", "instancename='i'", "instancename='Ok'");
             Replace(r / "a/libraries_meta.xml", "name='m'", "name='tutorial10'");
             Replace(r / "b/b_defs.xml", "definition='m'", "definition='tutorial10'");
             GameDataTables t;
             t.hints.resize(1);
             t.hints[0].name = u"tutorial10";
             content::WriteBytes((r / "gamedata.bin").string(), content::GameDataBytes(t));
         }},
        {"a table naming a movie no library has", "data-name", "leveldata.bin",
         [](const fs::path& r) {
             // Tile 1 names a movie that neither library defines. The table is the one at fault
             // here, so the finding carries its name.
             LevelDataTables t;
             t.tileDefs.resize(2);
             t.tileDefs[1].movieName = u"nope";
             content::WriteBytes((r / "leveldata.bin").string(), content::LevelDataBytes(t));
         }},
    };
    for (const Case& c : cases) {
        const fs::path root = MakePack("zelv_check_case");
        c.breakIt(root);
        // Holds the findings that the untouched fixture does not bring, compared by their full
        // text. The fixture's own complaints about its tables would otherwise fail the check for
        // other rules in every case.
        std::vector<content::Finding> fresh;
        for (const content::Finding& f : CheckFolder(root, c.required))
            if (std::find(base.begin(), base.end(), f.Text()) == base.end()) fresh.push_back(f);
        bool found = false;
        // As with the tables, rule and file must match on the same finding. It is searched among
        // the fresh ones, so a finding the fixture brings anyway can't satisfy a case.
        for (const content::Finding& f : fresh) found = found || (f.rule == c.rule && f.file == c.file);
        EXPECT_TRUE(found) << c.what << ": expected " << c.file << ": " << c.rule;
        for (const content::Finding& f : fresh)
            // A file that fails takes its definitions with it: the tracks naming them follow.
            if (f.rule != c.rule && f.rule != "reference") ADD_FAILURE() << c.what << ": also " << f.Text();
        fs::remove_all(root);
    }
}

// Dark text on the same pale picture reads, on a button too, where the highlight's tint only
// lightens its ground; a white caption on a dark skin reads where no highlight can come.
TEST(ContentChecker, DarkTextOnAPalePictureReads) {
    // The last row has the very colours of the button case that is refused above, without the
    // button. The second row is the reverse: a button whose text is dark, so that a lighter ground
    // helps it.
    const struct {
        const char* colour;
        uint32_t picture;
        bool button;
    } cases[] = {{"0x2A1D10", 0xF2EFC8, false}, {"0x2A1D10", 0xF2EFC8, true}, {"0xFFFFFF", 0x3C6A3C, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + (c.button ? " button" : ""));
        const fs::path root = MakePack("zelv_check_dark_text");
        TextOverPalePicture(root, c.colour, c.picture);
        if (c.button) MakeButton(root);
        // Just the rule under test is looked at. The fixture has no tables, so findings of another
        // rule are bound to come and are passed over.
        for (const content::Finding& f : CheckFolder(root)) EXPECT_NE(f.rule, "contrast") << f.Text();
        fs::remove_all(root);
    }
}

// A cream text ringed in dark brown reads over the board, whatever lies beneath.
TEST(ContentChecker, AnOutlinedTextOverTheBoardReads) {
    const fs::path root = MakePack("zelv_check_outline");
    TextOverPalePicture(root, "0xFFF4D6", 0x3A2414);
    // The same colours as the case refused for its two sides, now with the default ring of four
    // sides at 2 pixels. The closed ring is the whole difference.
    RingUnderText(root, "0x3A2414");
    for (const content::Finding& f : CheckFolder(root, kOverBoard)) EXPECT_NE(f.rule, "contrast") << f.Text();
    fs::remove_all(root);
}

// The same animal with a clear pixel round it fits its picture.
TEST(ContentChecker, AnAnimalClearOfItsPicturesEdgePasses) {
    const fs::path root = MakePack("zelv_check_animal");
    // The colour and size of the refused animal, but the outermost pixels are transparent, which
    // leaves 10 x 6 of the 12 x 8 opaque.
    AnimalInScene(root, FlatPng(12, 8, 0x8A5A34, 1));
    for (const content::Finding& f : CheckFolder(root)) EXPECT_NE(f.rule, "animal-edge") << f.Text();
    fs::remove_all(root);
}

// Files the game opens by path: a picture, a particle file emitted for ever and a piece mesh
// whose picture lies in a library folder. Each case breaks one and expects one "file" finding
// naming the file (or, for a missing one, the file that names it).
TEST(ContentChecker, FilesOpenedByPathMustBeThereAndReadable) {
    // A picture the engine draws: one of the staged pack's own.
    const char* pack = std::getenv("ZELV_CONTENT");
    ASSERT_NE(pack, nullptr);
    std::string png;
    // A real picture is needed here: cases below cut it in half and expect it to be refused, which
    // says something only if the whole one can be decoded.
    ASSERT_TRUE(content::ReadText(std::string(pack) + "/input/images/particles_11.png", png));
    std::vector<uint8_t> fgp;
    // The particle file is made from the defaults with lives of 0.5 and 1.0, short enough to be
    // emitted for ever. A case below copies it and raises the second value to 3, so that the life
    // is the only thing changed.
    QZ::HGENS::FgpFile file;
    file.params.lifeBase = 0.5f;
    file.params.lifeOther = 1.0f;
    ASSERT_TRUE(QZ::HGENS::WriteFgp(file, fgp));
    // In the file the path has single backslashes: images\main\t.png. setUp puts that picture into
    // library "a" and not under input, so the checker has to look through the library folders to
    // find it.
    const std::string mesh = "MD5Version 10\nmesh {\n\tshader \"images\\main\\t.png\"\n}\n";
    // extra.png is marked optional and setUp does not write it: its absence is accepted, but once
    // it is there it must be readable, which the second case checks. The particle file is marked
    // as emitted for ever, and that brings in the limit on its particles' life.
    const std::string required =
        "<Required><File>images\\Star.png</File><File optional='1'>images\\extra.png</File>"
        "<File emitsForever='1'>effects\\e.fgp</File><File>wer0.md5mesh</File></Required>";
    // Adds the files to a fresh fixture before a case breaks one of them. The order counts: a case
    // removes or overwrites what is written here.
    auto setUp = [&](const fs::path& r) {
        Write(r / "input/images/star.png", png);  // named in another case: the game's lookup ignores case
        Write(r / "input/effects/e.fgp", std::string(fgp.begin(), fgp.end()));
        Write(r / "input/wer0.md5mesh", mesh);
        Write(r / "a/images/main/t.png", png);
    };
    struct Case {
        const char* what;
        const char* file;  // nullptr: no finding
        std::function<void(const fs::path&)> breakIt;
    } cases[] = {
        {"all there", nullptr, [](const fs::path&) {}},
        {"an optional file broken", "input/images/extra.png",
         [&](const fs::path& r) { Write(r / "input/images/extra.png", png.substr(0, png.size() / 2)); }},
        {"a missing picture", "required.xml",
         [](const fs::path& r) { fs::remove(r / "input/images/star.png"); }},
        {"a cut picture", "input/images/star.png",
         [&](const fs::path& r) { Write(r / "input/images/star.png", png.substr(0, png.size() / 2)); }},
        {"a particle file longer than its counts", "input/effects/e.fgp",
         [&](const fs::path& r) {
             // The file is right up to its end and 24 zero bytes follow. It shows that the length
             // must agree with the counts exactly, and not merely be long enough.
             Write(r / "input/effects/e.fgp", std::string(fgp.begin(), fgp.end()) + std::string(24, '\0'));
         }},
        {"a particle file shorter than its block", "input/effects/e.fgp",
         [&](const fs::path& r) { Write(r / "input/effects/e.fgp", std::string(100, '\0')); }},
        {"particles emitted for ever that live 3 s", "input/effects/e.fgp",
         [&](const fs::path& r) {
             QZ::HGENS::FgpFile longer = file;
             longer.params.lifeOther = 3.0f;
             std::vector<uint8_t> b;
             QZ::HGENS::WriteFgp(longer, b);
             Write(r / "input/effects/e.fgp", std::string(b.begin(), b.end()));
         }},
        {"a mesh whose picture is missing", "input/wer0.md5mesh",
         [](const fs::path& r) { fs::remove(r / "a/images/main/t.png"); }},
        {"a mesh whose picture is not a PNG", "a/images/main/t.png",
         [](const fs::path& r) { Write(r / "a/images/main/t.png", "GIF89a"); }},
        {"a mesh without a shader", "input/wer0.md5mesh",
         [](const fs::path& r) { Write(r / "input/wer0.md5mesh", "MD5Version 10\n"); }},
    };
    for (const Case& c : cases) {
        const fs::path root = MakePack("zelv_check_files");
        setUp(root);
        c.breakIt(root);
        std::vector<content::Finding> found;
        // The tables' findings and those of other rules are left aside, so that the count below
        // speaks of the files alone.
        for (const content::Finding& f : CheckFolder(root, required))
            if (f.rule == "file") found.push_back(f);
        if (!c.file) {
            for (const content::Finding& f : found) ADD_FAILURE() << c.what << ": " << f.Text();
        } else {
            // Exactly one: a broken file must not be reported twice, nor bring a second file with
            // it. ASSERT also keeps the next line from reading the first element of an empty list.
            ASSERT_EQ(found.size(), 1u) << c.what;
            EXPECT_EQ(found[0].file, c.file) << c.what << ": " << found[0].Text();
        }
        fs::remove_all(root);
    }
}

// Every picture and particle file the game's code names by path is one the checker looks for,
// so a file added in code and forgotten in the pack stops the build instead of drawing nothing.
TEST(ContentChecker, EveryFileTheCodeNamesByPathIsRequired) {
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    ASSERT_NE(source, nullptr);
    std::string required;
    ASSERT_TRUE(content::ReadText(std::string(source) + "/required.xml", required));
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can have for bytes above 127.
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return t;
    };
    required = lower(required);
    size_t seen = 0;
    // The game's code is expected in a folder "game" beside the content folder. If it isn't there
    // the iterator throws, so the test can't pass by finding nothing to read.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(source).parent_path() / "game")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string code;
        ASSERT_TRUE(content::ReadText(entry.path().string(), code));
        for (const std::string folder : {"images", "effects"}) {
            // u"images\\name.png" in the source: the folder, an escaped backslash, the name.
            const std::string open = "u\"" + folder + "\\\\";
            for (size_t at = code.find(open); at != std::string::npos; at = code.find(open, at + 1)) {
                // The name runs from behind the opening text to the next quote. Without one the
                // rest of the file holds no whole name, and the search in this file ends.
                const size_t end = code.find('"', at + open.size());
                if (end == std::string::npos) break;
                // Puts the name together with one backslash, as the running game and required.xml
                // have it, while the source text has two. The source's u"images\\Star.png" becomes
                // images\Star.png.
                const std::string name =
                    folder + "\\" + code.substr(at + open.size(), end - at - open.size());
                const std::string type = lower(fs::path(name).extension().string());
                // Names made from a pattern ("caust{0}") are the code's to check.
                if ((type != ".png" && type != ".fgp" && type != ".jpg") ||
                    name.find_first_of("{%") != std::string::npos)
                    continue;
                ++seen;
                EXPECT_NE(required.find(">" + lower(name) + "</file>"), std::string::npos)
                    << entry.path().filename().string() << " opens " << name
                    << ", which content/required.xml does not list";
            }
        }
    }
    // Without this the test would pass when the pattern matches nothing at all, for example after
    // the code starts to write its paths in another way.
    EXPECT_GT(seen, 0u) << "no file names found: the pattern no longer matches the code";
}

// Every sound and engine effect the game's code names is one the checker looks for: a call
// whose function names a sound (PlaySoundEffect, FadeOrStopSound, CPlaySoundAction::Create, ...)
// or CreateEffect, with a whole name as its first argument.
TEST(ContentChecker, EverySoundAndEffectTheCodeNamesIsRequired) {
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    ASSERT_NE(source, nullptr);
    std::string required;
    ASSERT_TRUE(content::ReadText(std::string(source) + "/required.xml", required));
    size_t sounds = 0, effects = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(source).parent_path() / "game")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string code;
        ASSERT_TRUE(content::ReadText(entry.path().string(), code));
        // Looks for an opening bracket directly followed by a wide string, which is a call with a
        // literal as its first argument. A name passed in a later place or through a variable is
        // not seen.
        for (size_t at = code.find("(u\""); at != std::string::npos; at = code.find("(u\"", at + 1)) {
            // Walks back from the bracket over letters, digits, underscores and colons to get the
            // function's name with its class. From CPlaySoundAction::Create(u"x") it takes
            // "CPlaySoundAction::Create"; a dot or an arrow ends the walk, so a call on an object
            // gives the bare name.
            size_t begin = at;
            while (begin > 0 && (std::isalnum(static_cast<unsigned char>(code[begin - 1])) ||
                                 code[begin - 1] == '_' || code[begin - 1] == ':'))
                --begin;
            const std::string function = code.substr(begin, at - begin);
            // "Sound" may stand anywhere in the name, the class included, so a new function for
            // sounds is picked up if it is named like the others. An effect is recognised by the
            // exact name in the next line.
            const bool sound = function.find("Sound") != std::string::npos;
            const bool effect = function == "CreateEffect";
            if (!sound && !effect) continue;
            // The name begins three characters after `at`, past the bracket, the u and the quote.
            // With at = 10 and the name "click" the closing quote is at 18, and 18 - 10 - 3 gives
            // its five letters.
            const size_t end = code.find('"', at + 3);
            if (end == std::string::npos) break;
            const std::string name = code.substr(at + 3, end - at - 3);
            // A name finished at run time ("Match " + n) is listed by its values; a file is no sound.
            if (name.empty() || name.back() == ' ' || name.back() == '_' || name.starts_with("..")) continue;
            const std::string tag = sound ? "Sound" : "Effect";
            // The condition picks one of the two counters and the increment acts on it. They are
            // kept apart so that each pattern can be shown to have matched something.
            ++(sound ? sounds : effects);
            // Compared as written, with no lowering as for the files, because sound names are
            // matched exactly. The tag must be bare: an entry with an attribute would not be
            // found.
            EXPECT_NE(required.find("<" + tag + ">" + name + "</" + tag + ">"), std::string::npos)
                << entry.path().filename().string() << " names the " << (sound ? "sound " : "effect ") << name
                << ", which content/required.xml does not list";
        }
    }
    EXPECT_GT(sounds, 0u) << "no sound names found: the pattern no longer matches the code";
    // Counted apart from the sounds: these are far from sharing one pattern, and a plentiful
    // supply of sounds would hide that no effect was recognised.
    EXPECT_GT(effects, 0u) << "no effect names found: the pattern no longer matches the code";
}

// This holds the fixture to its promise. The broken cases subtract whatever the untouched pack
// brings, so a further complaint creeping into the fixture would be hidden there; here it fails.
TEST(ContentChecker, AFixturePackWithTablesOnlyLacksTheTables) {
    const fs::path root = MakePack("zelv_check_clean");
    for (const content::Finding& f : CheckFolder(root)) EXPECT_EQ(f.rule, "tables") << f.Text();
    fs::remove_all(root);
}

// ---------------------------------------------------------------- one picture per resource

// Library "a" of the fixture pack, with two resources' pictures, their counters (one reached
// by a path through a screen and its panel), a chip paying each and a key chip that pays
// nothing; "b" as the fixture has it.
fs::path MakeResourcePack(const std::string& name) {
    const fs::path root = MakePack(name);
    // Makes a track that is alive for two frames and has a key for each, both fully visible. One
    // case sets both keys' alpha to 0 to hide a picture, so it has to find the two written out.
    auto track = [](const char* instance, const char* def) {
        return std::string("<Instance type='library' instancename='") + instance + "' definition='" + def +
               "' depth='1' create='0' death='2' regx='0' regy='0'><Frame alpha='100' "
               "transform='1,0,0,1,0,0'/><Frame alpha='100' transform='1,0,0,1,0,0'/></Instance>";
    };
    auto movie = [](const char* movieName, const std::string& tracks) {
        return std::string("<Definition type='movie' name='") + movieName + "' length='2' fps='30'>" +
               tracks + "</Definition>";
    };
    // Overwrites the definitions that MakePack wrote. "m" is kept, since library "b" still plays
    // it. The three pictures share one file, so the checker has to tell them apart by their
    // definition's name and not by what they show.
    Write(root / "a/a_defs.xml",
          "<D><Definition type='image' name='img' src='images\\p.png'/>"
          "<Definition type='image' name='wood' src='images\\p.png'/>"
          "<Definition type='image' name='stone' src='images\\p.png'/>" +
              movie("m", track("i", "img")) + movie("counter1", track("icon", "wood")) +
              movie("counter2", track("icon", "stone")) + movie("top", track("res1", "counter1")) +
              movie("screen", track("top", "top")) + movie("offer1", track("icon", "wood")) +
              movie("chipA", track("body", "img") + track("over", "wood")) +
              movie("chipB", track("body", "img") + track("over", "stone")) +
              movie("keychip", track("body", "img")) + "</D>");
    // Chips 1 and 2 pay an amount and each shows the picture of its resource: chipA "wood" as
    // counter1 does, chipB "stone" as counter2 does, with kind 1 standing for resource 2. Chip 3
    // is given no amount, so it belongs to no resource and may show neither picture.
    LevelDataTables t;
    t.chipDefs.resize(4);
    t.chipDefs[1].movieName = u"chipA";
    t.chipDefs[1].amount = 1;
    t.chipDefs[2].movieName = u"chipB";
    t.chipDefs[2].kind = 1;
    t.chipDefs[2].amount = 2;
    t.chipDefs[3].movieName = u"keychip";
    t.chipDefs[3].attributes = {10, 4};
    content::WriteBytes((root / "leveldata.bin").string(), content::LevelDataBytes(t));
    return root;
}

// A place is a movie, or a movie followed by track names with dots between. "screen.top.res1" goes
// from the movie "screen" through its track "top" to the movie of that name, and there by "res1"
// to counter1, whose picture is "wood". Resource 1 has three places, which must agree; resource 2
// has one.
const char* const kResourcePlaces =
    "<Required><ResourcePicture resource='1'>counter1</ResourcePicture>"
    "<ResourcePicture resource='2'>counter2</ResourcePicture>"
    "<ResourcePicture resource='1'>screen.top.res1</ResourcePicture>"
    "<ResourcePicture resource='1'>offer1</ResourcePicture></Required>";

// Keeps the findings of this one rule. The pack has no game data, so others are to be expected and
// say nothing about the pictures.
std::vector<content::Finding> ResourceFindings(const fs::path& root) {
    std::vector<content::Finding> out;
    for (const content::Finding& f : CheckFolder(root, kResourcePlaces))
        if (f.rule == "resource-picture") out.push_back(f);
    return out;
}

TEST(ContentChecker, EachResourceHasOnePictureOnItsChipsCountersAndOffers) {
    {
        // The untouched pack has to pass first. Without that, the cases below could find a
        // complaint that was there before their change.
        const fs::path root = MakeResourcePack("zelv_check_resources");
        for (const content::Finding& f : ResourceFindings(root)) ADD_FAILURE() << f.Text();
        fs::remove_all(root);
    }
    const struct {
        const char* what;
        // Several movies have like tracks: "body" showing "img" stands in all three chips. Where
        // that is so, the text begins with the movie's name, because Replace changes the first
        // match it meets.
        const char* from;
        const char* to;
        const char* file;
    } cases[] = {
        {"a chip showing another resource's picture",
         "name='chipA' length='2' fps='30'><Instance "
         "type='library' instancename='body' definition='img'",
         "name='chipA' length='2' fps='30'><Instance type='library' instancename='body' definition='stone'",
         "a/a_defs.xml"},
        {"a chip without its resource's picture", "instancename='over' definition='stone'",
         "instancename='over' definition='img'", "a/a_defs.xml"},
        {"a chip whose picture is never seen",
         "instancename='over' definition='wood' depth='1' create='0' "
         "death='2' regx='0' regy='0'><Frame alpha='100' transform='1,0,0,1,0,0'/><Frame alpha='100'",
         "instancename='over' definition='wood' depth='1' create='0' death='2' regx='0' regy='0'><Frame "
         "alpha='0' transform='1,0,0,1,0,0'/><Frame alpha='0'",
         "a/a_defs.xml"},
        {"a key chip showing a resource's picture",
         "name='keychip' length='2' fps='30'><Instance "
         "type='library' instancename='body' definition='img'",
         "name='keychip' length='2' fps='30'><Instance type='library' instancename='body' definition='wood'",
         "a/a_defs.xml"},
        {"a counter on another screen showing another picture", "instancename='res1' definition='counter1'",
         "instancename='res1' definition='counter2'", "a/a_defs.xml"},
        {"an offer's cost showing a chip",
         "name='offer1' length='2' fps='30'><Instance type='library' "
         "instancename='icon' definition='wood'",
         "name='offer1' length='2' fps='30'><Instance type='library' instancename='icon' definition='chipB'",
         "a/a_defs.xml"},
        {"two resources with one picture", "instancename='icon' definition='stone'",
         "instancename='icon' definition='wood'", "required.xml"},
        {"a place that is no track", "instancename='top' definition='top'",
         "instancename='panel' definition='top'", "required.xml"},
    };
    for (const auto& c : cases) {
        const fs::path root = MakeResourcePack("zelv_check_resources");
        Replace(root / "a/a_defs.xml", c.from, c.to);
        const std::vector<content::Finding> findings = ResourceFindings(root);
        // One finding with the expected file is enough here, and others may stand beside it, since
        // one changed picture can clash with several places at once. Where two places contradict
        // each other or a path leads nowhere, the file is required.xml.
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                                [&](const content::Finding& f) { return f.file == c.file; }))
            << c.what << ": expected " << c.file << ": resource-picture";
        fs::remove_all(root);
    }
}

// ---------------------------------------------------------------- veils over a part

// Library "b" of the fixture pack gets a veil "v" of the picture "img" (100 x 100, drawn from
// its registration point at (regx, regy), by the key's transform), which required.xml lays
// over the part "n.m": the fixture's movie "m", its picture centred on its origin.
std::vector<content::Finding> VeilFindings(const std::string& regxy, const std::string& transform,
                                           const char* over = "n.m") {
    const fs::path root = MakePack("zelv_check_veil");
    // A size of 100 makes the scales easy to read: a scale of 1 gives 100 pixels and 10.24 gives
    // 1024. The header-only picture of the fixture says 4 x 4, so it has to be replaced.
    Write(root / "a/images/p.png", FlatPng(100, 100, 0xBFE6FF));
    // With the registration point in the middle of the picture, "m" covers -50 to 50 in both
    // directions round its origin. All cases measure the veil against this square.
    Replace(root / "a/a_defs.xml", "definition='img' depth='1' create='0' death='10' regx='0' regy='0'",
            "definition='img' depth='1' create='0' death='10' regx='50' regy='50'");
    // The veil's first key is fully transparent and keeps the plain transform; the second is the
    // visible one and carries the transform under test. The checker must therefore judge the veil
    // where it shows, not where it starts.
    Replace(
        root / "b/b_defs.xml", "</D>",
        "<Definition type='movie' name='v' length='2' fps='30'><Instance type='library' instancename='veil' "
        "definition='img' depth='1' create='0' death='2' " +
            regxy + "><Frame alpha='0' transform='1,0,0,1,0,0'/><Frame alpha='60' transform='" + transform +
            "'/></Instance></Definition></D>");
    std::vector<content::Finding> out;
    for (const content::Finding& f :
         CheckFolder(root, std::string("<Required><Veil over='") + over + "'>v</Veil></Required>"))
        if (f.rule == "veil") out.push_back(f);
    fs::remove_all(root);
    return out;
}

TEST(ContentChecker, AVeilCoversItsPartAndStopsAtItsEdge) {
    // Against the part's -50 to 50, the scale 1.2 gives -60 to 60, which is accepted. The corner
    // case covers 0 to 1024 and 0 to 768, so it begins at the part's centre and leaves most of it
    // bare. Centred, the large one spans -512 to 512 and goes far past the edge. Moved by 30, the
    // veil covers -20 to 80 and leaves the strip from -50 to -20 open.
    const struct {
        const char* what;
        const char* regxy;
        const char* transform;
        const char* over;
        const char* file;  // nullptr: no finding
    } cases[] = {
        {"centred on the part", "regx='50' regy='50'", "1,0,0,1,0,0", "n.m", nullptr},
        {"a little larger, centred", "regx='50' regy='50'", "1.2,0,0,1.2,0,0", "n.m", nullptr},
        {"a full-screen veil with its corner at the part's centre", "regx='0' regy='0'", "10.24,0,0,7.68,0,0",
         "n.m", "b/b_defs.xml"},
        {"a full-screen veil centred on a small part", "regx='50' regy='50'", "10.24,0,0,7.68,0,0", "n.m",
         "b/b_defs.xml"},
        {"the part's size, beside it", "regx='50' regy='50'", "1,0,0,1,30,0", "n.m", "b/b_defs.xml"},
        {"over a part that is no track", "regx='50' regy='50'", "1,0,0,1,0,0", "n.clock", "required.xml"},
    };
    for (const auto& c : cases) {
        const std::vector<content::Finding> found = VeilFindings(c.regxy, c.transform, c.over);
        if (!c.file) {
            for (const content::Finding& f : found) ADD_FAILURE() << c.what << ": " << f.Text();
            continue;
        }
        // One veil, one finding, even where it both leaves the part bare and reaches beyond it.
        // The check also guards the access to the first element below.
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].file, c.file) << c.what << ": " << found[0].Text();
    }
}

}  // namespace
