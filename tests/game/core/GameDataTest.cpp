/*
 * Checks that the game data tables are read from and written to their binary form field by field.
 * GoldenFile builds one small file in which all eight tables have an entry; the first test reads
 * it into GameDataTables, compares the fields and writes it back, and the truncation test reuses
 * it cut at every length. The remaining tests cover exact path bytes, clearing and duplicate keys,
 * oversized counts and lookups outside a table. The order of the calls in GoldenFile is the file
 * layout, so a change to the format has to be made there as well.
 */
#include <gtest/gtest.h>

#include "TableBytes.h"
#include "framework/DataStream.h"
#include "game/core/GameData.h"

using namespace QZ;

namespace {

// Reserved bytes in the golden file carry 0xE1..0xE3 (a value no other field uses here).
Bytes GoldenFile() {
    // clang-format off
    Bytes b;
    // Each table starts with a 32-bit count, and so does each list nested inside an entry.
    b.u32(2).wstr(u"Turtle").u8(1).wstr(u"Crab").u8(0);        // animals
    // Five lists come first, the last two empty, and then the name and the value. The name that
    // serves as the lookup key thus follows the contents it belongs to.
    b.u32(1)                                                   // named value sets
        .u32(1).f32(1.0f).u32(11).str("a")
        .u32(1).f32(2.0f).u8(0xE1).f32(3.0f).f32(4.0f)
        .u32(1).f32(5.0f).f32(6.0f)
        .u32(0)
        .u32(0)
        .str("set").f32(7.0f);
    // Colours and points are lists of lists: one outer list, matching the column count of 1 near
    // the end, with two inner elements, matching the row count of 2. Each point has a byte in
    // front of its coordinates that the reader skips.
    b.u32(1)                                                   // layer sets: one 2 x 1 mesh
        .u32(1)
        .u32(1).u32(2).u32(0xFF112233u).u32(0xFF445566u)
        .u32(1).u32(2).u8(0xE2).f32(0.0f).f32(1.0f).u8(0).f32(2.0f).f32(3.0f)
        .u32(2).f32(9.0f).u32(1)
        .str("water_back1");
    // The values are mostly distinct, such as 12 to 17 for the numbers, so that two swapped fields
    // would show up. 0xFFFFFFFF is read back as -1, in the marker and in the next field.
    b.u32(1)                                                   // one tutorial hint
        .u32(1).u8(1).u32(12).wstr(u"arrow").u8(0xE3).f32(1.0f).f32(2.0f).u32(13).u8(0)
        .f32(-1.0f).f32(3.0f).u32(2)
        .u32(1).u32(2).u32(3).u32(4).u32(5)
        .wstr(u"tutorial1")
        .u32(1).u32(0xFFFFFFFFu).u8(0).f32(4.0f).f32(5.0f).u32(14).f32(6.0f)
        .u32(15).u8(1).u32(16).u32(17).str("MENU").u32(0xFFFFFFFFu).u8(1).u32(0xEF).u8(0)
        .u8(0).f32(100.0f).f32(200.0f).u32(1).f32(0.5f).u32(27);
    // The item's id is the last number of the entry; the leading 0xFFFFFFFF is its chip index, -1.
    b.u32(1)                                                   // items
        .u32(0xFFFFFFFFu).wstr(u"Tornado").u8(0).wstr(u"").u32(0).u8(1).u32(1);
    b.u32(1).u8(1).wstr(u"palm_2").u32(3);                     // decorations
    // The location number 4 stands at the very end, after the whole list of upgrades. The costs
    // are not in numeric order either: cost1 (30) follows the animals, then cost2 (20) and cost0
    // (10) close the upgrade.
    b.u32(1)                                                   // upgrades of location 4
        .u32(1)
        .u32(1).wstr(u"extra").u32(1).u32(1).f32(2.0f)
        .u32(1).wstr(u"Turtle").wstr(u"pier").u32(4)
        .u32(30)
        .wstr(u"pier").u32(0).u32(0).f32(0.0f)
        .wstr(u"upgrade1").u32(18).wstr(u"cond").wstr(u"key").u32(19).u32(1).u32(0)
        .u32(20).u32(10)
        .u32(4);
    // The two points are 0,0 and 1,0.5, each behind a skipped byte, with the path's name last.
    b.u32(1)                                                   // paths
        .u32(2).u8(0).f32(0.0f).f32(0.0f).u8(0).f32(1.0f).f32(0.5f).str("chip_get_1");
    // clang-format on
    return b;
}

TEST(QZGameData, ReadsEveryFieldInFileOrder) {
    Bytes file = GoldenFile();
    file.u8(0x5A);  // the settings block follows; it is not the tables' to read
    CMemoryInputStream in(file.get());
    GameDataTables t;
    ASSERT_TRUE(ReadGameData(in, t));
    // Exactly the extra byte is left, so the reader took neither too much nor too little.
    EXPECT_EQ(in.Remaining(), 1u);

    EXPECT_EQ(t.animals, (std::vector<AnimalEntry>{{u"Turtle", true}, {u"Crab", false}}));

    const NamedValueSetDef* set = t.FindNamedValueSet("set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->listA, (std::vector<NamedValueEntryA>{{1.0f, 11, "a"}}));
    EXPECT_EQ(set->listB, (std::vector<NamedValueTriple>{{2.0f, 3.0f, 4.0f}}));
    EXPECT_EQ(set->listC, (std::vector<FloatPair>{{5.0f, 6.0f}}));
    EXPECT_EQ(set->value, 7.0f);

    const LayerSetDef* layer = t.FindLayerSet("water_back1");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->meshes.size(), 1u);
    const MeshDef& mesh = layer->meshes[0];
    EXPECT_EQ(mesh.colours, (std::vector<std::vector<uint32_t>>{{0xFF112233u, 0xFF445566u}}));
    EXPECT_EQ(mesh.points[0], (std::vector<TPoint<float>>{{0.0f, 1.0f}, {2.0f, 3.0f}}));
    // Rows is the length of an inner list and columns the number of inner lists; the consistency
    // check below depends on that.
    EXPECT_EQ(mesh.rows, 2u);
    EXPECT_EQ(mesh.value, 9.0f);
    EXPECT_EQ(mesh.columns, 1u);
    EXPECT_TRUE(mesh.IsConsistent());

    ASSERT_EQ(t.hints.size(), 1u);
    const TutorialHintDef& h = t.hints[0];
    EXPECT_EQ(h.steps, (std::vector<HintStepDef>{{true, 12, u"arrow", 1.0f, 2.0f, 13, -1.0f, 3.0f, 2}}));
    EXPECT_EQ(h.rectangles, (std::vector<HintRectDef>{{2, 3, 4, 5}}));
    EXPECT_EQ(h.name, u"tutorial1");
    EXPECT_EQ(h.markers, (std::vector<HintMarkerDef>{{-1, 4.0f, 5.0f, 14, 6.0f}}));
    EXPECT_EQ(h.triggerId, 15u);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.count, 16u);
    EXPECT_EQ(h.closeId, 17u);
    EXPECT_EQ(h.group, "MENU");
    EXPECT_EQ(h.next, -1);
    EXPECT_TRUE(h.always);
    EXPECT_EQ(h.pause, 0xEFu);
    EXPECT_FALSE(h.repeatable);
    EXPECT_EQ(h.x, 100.0f);
    EXPECT_EQ(h.y, 200.0f);
    EXPECT_EQ(h.placement, 1u);
    EXPECT_EQ(h.delay, 0.5f);
    EXPECT_EQ(h.argumentFilter, 27);

    const ItemDef* tornado = t.FindItem(1);
    // Checked before it is dereferenced, since a lookup for an unknown id gives null, as the id 2
    // shows.
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(*tornado, (ItemDef{-1, u"Tornado", false, u"", 0, true, 1}));
    EXPECT_EQ(t.FindItem(2), nullptr);

    EXPECT_EQ(t.decorations, (std::vector<LocationDecorDef>{{true, u"palm_2", 3}}));

    const LocationUpgrades* location = t.FindUpgrades(4);
    ASSERT_NE(location, nullptr);
    ASSERT_EQ(location->upgrades.size(), 1u);
    const UpgradeDef& u = location->upgrades[0];
    EXPECT_EQ(u.extraElements, (std::vector<UpgradeElementDef>{{u"extra", 1, 1, 2.0f}}));
    EXPECT_EQ(u.animals, (std::vector<UpgradeAnimalDef>{{u"Turtle", u"pier", 4}}));
    EXPECT_EQ(u.cost1, 30u);
    EXPECT_EQ(u.mainElement, (UpgradeElementDef{u"pier", 0, 0, 0.0f}));
    EXPECT_EQ(u.name, u"upgrade1");
    EXPECT_EQ(u.value6, 18u);
    EXPECT_EQ(u.conditionalElement, u"cond");
    EXPECT_EQ(u.conditionKey, u"key");
    EXPECT_EQ(u.value9, 19u);
    EXPECT_EQ(u.conditionMode, 1u);
    EXPECT_EQ(u.conditionalKind, 0u);
    EXPECT_EQ(u.cost2, 20u);
    EXPECT_EQ(u.cost0, 10u);

    const PathDef* path = t.FindPath("chip_get_1");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->points, (std::vector<TPoint<float>>{{0.0f, 0.0f}, {1.0f, 0.5f}}));

    // Written back: the same bytes with the reserved bytes as 0.
    CMemoryOutputStream out;
    // The reader keeps no reserved bytes, so the writer can only put zeros there. The expected
    // file is a fresh golden file with those bytes cleared, which works because no other byte of
    // it falls in 0xE1 to 0xE3.
    WriteGameData(out, t);
    std::vector<uint8_t> expected = GoldenFile().get();
    for (uint8_t& byte : expected)
        if (byte >= 0xE1 && byte <= 0xE3) byte = 0;
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(QZGameData, PathAndItemBytesAsTheContentToolWritesThem) {
    GameDataTables t;
    t.paths["chip_get_1"] = PathDef{{{0.0f, 0.0f}, {1.0f, 0.5f}}, "chip_get_1"};
    CMemoryOutputStream out;
    WriteGameData(out, t);
    // A count of 2 in four bytes, then nine bytes for each point (the zero byte and two
    // little-endian floats, 1.0 being 00 00 80 3F), then the name with its length 10 in one byte:
    // 4 + 18 + 11 = 33 bytes.
    const std::vector<uint8_t> path{0x02, 0,   0,   0,   0,   0,    0,    0,   0,   0,   0,
                                    0,    0,   0,   0,   0,   0x80, 0x3F, 0,   0,   0,   0x3F,
                                    0x0A, 'c', 'h', 'i', 'p', '_',  'g',  'e', 't', '_', '1'};
    // Seven empty tables come first; the paths table is the last.
    ASSERT_EQ(out.Bytes().size(), 7 * 4 + 4 + path.size());
    EXPECT_TRUE(std::equal(path.begin(), path.end(), out.Bytes().end() - path.size()));
}

TEST(QZGameData, TablesAreClearedAndLaterDuplicatesReplace) {
    GameDataTables t;
    t.animals.push_back({u"old", false});
    // Indexing the map creates an empty entry, which the read must remove even though the file's
    // paths table is empty.
    t.paths["stale"];
    Bytes b;
    // Empty counts for the four tables ahead of the items. Both items below end in the id 9, so
    // the second replaces the first and one entry remains, with chip index 6.
    b.u32(0).u32(0).u32(0).u32(0);
    // clang-format off
    b.u32(2)
        .u32(5).wstr(u"First").u8(0).wstr(u"").u32(0).u8(0).u32(9)
        .u32(6).wstr(u"Second").u8(0).wstr(u"").u32(0).u8(0).u32(9);
    // clang-format on
    b.u32(0).u32(0).u32(0);
    CMemoryInputStream in(b.get());
    ASSERT_TRUE(ReadGameData(in, t));
    EXPECT_TRUE(t.animals.empty());
    EXPECT_TRUE(t.paths.empty());
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.FindItem(9)->firstName, u"Second");
    EXPECT_EQ(t.FindItem(9)->chipIndex, 6);
}

TEST(QZGameData, ABrokenFileLeavesWhatFollowsTheBreakEmpty) {
    const std::vector<uint8_t> golden = GoldenFile().get();
    // Runs from no bytes at all to one byte short of the full file. The full length is left out
    // because that read succeeds.
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        CMemoryInputStream in(golden.data(), cut);
        GameDataTables t;
        EXPECT_FALSE(ReadGameData(in, t)) << cut;
        // The paths table (37 bytes) is the last; a cut inside its one path keeps what was read.
        if (cut < golden.size() - 37) {
            EXPECT_TRUE(t.paths.empty()) << cut;
        }
        // The first two tables together take more than 40 bytes, so a shorter cut cannot have
        // reached the layer sets.
        if (cut < 40) {
            EXPECT_TRUE(t.layerSets.empty()) << cut;
        }
    }

    // A first count far beyond the data: refused, nothing read, nothing allocated for it.
    Bytes hostile;
    // One real entry follows the count, so an empty table shows that the count was refused before
    // the first entry was read.
    hostile.u32(0x40000000u).wstr(u"Turtle").u8(1);
    CMemoryInputStream in(hostile.get());
    GameDataTables t;
    EXPECT_FALSE(ReadGameData(in, t));
    EXPECT_TRUE(t.animals.empty());
    // A failed read leaves nothing to read, so the bytes after the bad count are not taken for the
    // next table.
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(QZGameData, MeshConsistencyAndBoundedLookups) {
    MeshDef mesh;
    mesh.rows = 2;
    mesh.columns = 2;
    mesh.colours = {{1, 2}, {3, 4}};
    // The colours are a full 2 x 2, so the short second list of points alone makes the mesh
    // inconsistent.
    mesh.points = {{{0, 0}, {0, 1}}, {{1, 0}}};  // one point short
    EXPECT_FALSE(mesh.IsConsistent());
    mesh.points[1].push_back({1, 1});
    EXPECT_TRUE(mesh.IsConsistent());

    GameDataTables t;
    // Three entries make 2 the last valid index; 3 and -1 lie just outside on either side and give
    // null, as does any index into the empty hints.
    t.animals.resize(3);
    EXPECT_NE(t.GetAnimal(2), nullptr);
    EXPECT_EQ(t.GetAnimal(3), nullptr);
    EXPECT_EQ(t.GetAnimal(-1), nullptr);
    EXPECT_EQ(t.GetHint(0), nullptr);
    EXPECT_EQ(t.FindLayerSet("grid"), nullptr);
}

}  // namespace
