/*
 * Builds level files byte by byte and checks what ReadLevelData makes of them, what WriteLevelData
 * puts back and how the lookups on the tables answer. AddObject and ExpectedObject describe one
 * record twice, as bytes and as values, from the same base number. GoldenFile puts such records
 * into a complete file, which one test reads and writes back and another cuts at each length short
 * of the whole. The remaining tests build small files or fill the tables by hand.
 */
#include <gtest/gtest.h>

#include "TableBytes.h"
#include "framework/DataStream.h"
#include "game/core/LevelData.h"

using namespace QZ;

namespace {

// One ObjectDef with a distinct value in every field.
void AddObject(Bytes& b, uint32_t base) {
    // clang-format off
    b.u32(2).u32(base + 1).u32(base + 2)   // attributes
        .wstr(u"movie").wstr(u"edge").f32(2.5f).u32(base + 3).wstr(u"break").u32(base + 4)
        .u8(1).wstr(u"fx").u32(base + 5).f32(0.75f).u32(base + 6)
        .u8(1).u32(base + 7).u32(base + 8);
    // clang-format on
}

// The value side of AddObject: both derive their numbers from base, so a field changed in one must
// change in the other. Base 100 gives attributes {101, 102} and bonusKind 103, while base 200
// gives 201, 202 and 203, so a record read into the wrong table is noticed.
ObjectDef ExpectedObject(uint32_t base) {
    ObjectDef d;
    d.attributes = {base + 1, base + 2};
    d.movieName = u"movie";
    d.secondName = u"edge";
    d.strength = 2.5f;
    d.bonusKind = base + 3;
    d.thirdName = u"break";
    d.value7 = base + 4;
    d.front = true;
    d.fourthName = u"fx";
    d.bonusItemId = base + 5;
    d.amount = 0.75f;
    d.kind = base + 6;
    d.extra = {true, base + 7, base + 8};
    return d;
}

// The reserved bytes hold 0xE1 to 0xE4 so that they can be found again by value after writing. No
// other byte of the file may have one of these values, or the round trip would expect a 0 where
// real data stands.
Bytes GoldenFile() {
    Bytes b;
    b.u32(1);
    AddObject(b, 100);  // background objects
    b.u32(0);           // no tiles
    b.u32(1);
    AddObject(b, 200);  // chips
    b.u32(1);           // one level
    // clang-format off
    b.u32(1).u32(77)                                      // values
        .u32(2).u16(1).u16(3).u16(0).u16(0)               // layout
        .u32(1)                                           // one placement
        .u32(1).u32(4)                                    //   attributes
        .u8(1).u32(1).u32(0)                              //   position
        .u32(9).u8(1).u8(0xE1)                            //   definition, flag, reserved
        .f32(10.0f).f32(20.0f).f32(1.0f).f32(-1.0f)       //   x, y, rotation, scale
        .u8(0).u32(2).u32(3)                              //   extra pair
        .u32(41)                                          // value 4
        .f32(0.5f).u32(42).f32(64.0f).u8(1).f32(66.0f)    // spacing
        .str("intro").u32(43).u32(44).f32(90.0f).str("Stage1_1").u8(0xE2)
        .f32(1.5f).f32(2.5f)
        .u32(3).u32(10).u32(20).u32(30)                   // goals
        .f32(60.0f).f32(62.0f).u32(1).u32(2).u32(45);
    // clang-format on
    b.u32(0);  // game objects
    b.u32(0);  // sixth table
    b.u32(1);  // one puzzle with one piece
    // The piece has two reserved bytes, one after the name and one after the two flags. They have
    // no counterpart in the PuzzlePieceDef compared below.
    b.u32(1).wstr(u"p_0_0").u8(0xE3).f32(5.0f).f32(6.0f).u8(1).u8(0).u8(0xE4).f32(-1.0f).f32(2.0f);
    b.wstr(u"Beach").u32(4).str("Stage1").u32(5);
    b.u32(1).u32(7).u32(8).str("named");
    // This text is the last item of the file, so any shorter copy of the file breaks before it is
    // complete.
    b.str("Stage1_3");
    return b;
}

TEST(QZLevelData, ReadsEveryFieldInFileOrder) {
    const Bytes golden = GoldenFile();
    CMemoryInputStream in(golden.get());
    LevelDataTables t;
    ASSERT_TRUE(ReadLevelData(in, t));
    // Nothing may be left over: a field skipped or read with the wrong width could otherwise go
    // unnoticed at the end of the file.
    EXPECT_EQ(in.Remaining(), 0u);

    ASSERT_EQ(t.backgroundObjects.size(), 1u);
    EXPECT_EQ(t.backgroundObjects[0], ExpectedObject(100));
    EXPECT_TRUE(t.tileDefs.empty());
    ASSERT_EQ(t.chipDefs.size(), 1u);
    EXPECT_EQ(t.chipDefs[0], ExpectedObject(200));

    // The key is the name stored in the middle of the level's own record; the file has no separate
    // key.
    const LevelDef* level = t.FindLevel("Stage1_1");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->values, std::vector<uint32_t>{77});
    EXPECT_EQ(level->layout, (std::vector<LayoutCell>{{1, 3}, {0, 0}}));
    ASSERT_EQ(level->placements.size(), 1u);
    const PlacementDef& p = level->placements[0];
    EXPECT_EQ(p.attributes, std::vector<uint32_t>{4});
    EXPECT_EQ(p.position, (FlaggedPair{true, 1, 0}));
    // Index 9 lies beyond each definition table in this file, yet reading succeeds: the number is
    // kept as it stands and is not checked against the tables.
    EXPECT_EQ(p.definitionIndex, 9u);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(p.rotation, 1.0f);
    EXPECT_EQ(p.scale, -1.0f);
    EXPECT_EQ(p.extraPair, (FlaggedPair{false, 2, 3}));
    EXPECT_EQ(level->value4, 41u);
    EXPECT_EQ(level->spacing, (SpacingDef{0.5f, 42, 64.0f, true, 66.0f}));
    EXPECT_EQ(level->secondText, "intro");
    EXPECT_EQ(level->value7a, 43u);
    EXPECT_EQ(level->value7b, 44u);
    EXPECT_EQ(level->timeLimit, 90.0f);
    EXPECT_EQ(level->value11a, 1.5f);
    EXPECT_EQ(level->value11b, 2.5f);
    EXPECT_EQ(level->goals, (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(level->cellWidth, 60.0f);
    EXPECT_EQ(level->cellHeight, 62.0f);
    EXPECT_EQ(level->rows, 1u);
    EXPECT_EQ(level->columns, 2u);
    EXPECT_EQ(level->value16, 45u);

    ASSERT_EQ(t.puzzles.size(), 1u);
    const HabitatPuzzleDef& puzzle = t.puzzles[0];
    EXPECT_EQ(puzzle.puzzleName, u"Beach");
    EXPECT_EQ(puzzle.rows, 4u);
    EXPECT_EQ(puzzle.habitatName, "Stage1");
    EXPECT_EQ(puzzle.columns, 5u);
    const PuzzlePieceDef* piece = puzzle.FindPiece(u"p_0_0");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(*piece, (PuzzlePieceDef{u"p_0_0", 5.0f, 6.0f, true, false, -1.0f, 2.0f}));
    EXPECT_EQ(t.numberedNames, (std::vector<NumberedName>{{7, 8, "named"}}));
    EXPECT_EQ(t.levelOverrideText, "Stage1_3");

    // Written back, the reserved bytes become 0 and everything else is the same.
    CMemoryOutputStream out;
    WriteLevelData(out, t);
    std::vector<uint8_t> expected = golden.get();
    // Works by value, not by position, which is why GoldenFile must keep these four values for the
    // reserved bytes.
    for (uint8_t& byte : expected)
        if (byte == 0xE1 || byte == 0xE2 || byte == 0xE3 || byte == 0xE4) byte = 0;
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(QZLevelData, MinimalFileAndLaterDuplicatesReplace) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.u32(0);
    b.str("");
    // Eight empty tables of 4 bytes each and one length byte for the empty text: 8 * 4 + 1 = 33.
    ASSERT_EQ(b.get().size(), 33u);
    CMemoryInputStream in(b.get());
    LevelDataTables t;
    // Old content is put in first to show that a read replaces the tables and does not add to
    // them.
    t.levelOverrideText = "old";
    t.levels["Stage1_9"];  // replaced as a whole
    ASSERT_TRUE(ReadLevelData(in, t));
    EXPECT_TRUE(t.levels.empty());
    EXPECT_EQ(t.levelOverrideText, "");

    HabitatPuzzleDef puzzle;
    puzzle.SetPiece({u"b", 1.0f});
    puzzle.SetPiece({u"a", 2.0f});
    puzzle.SetPiece({u"b", 3.0f});  // replaces in its place
    ASSERT_EQ(puzzle.pieces.size(), 2u);
    EXPECT_EQ(puzzle.pieces[0].name, u"b");
    EXPECT_EQ(puzzle.pieces[0].targetX, 3.0f);
    EXPECT_EQ(puzzle.FindPiece(u"a")->targetX, 2.0f);

    // Two levels of one name: the later one stays.
    Bytes dup;
    dup.u32(0).u32(0).u32(0).u32(2);
    // The two records differ in their time alone, so the time tells which one was kept.
    for (float time : {1.0f, 2.0f}) {
        // clang-format off
        dup.u32(0).u32(0).u32(0).u32(0).f32(0).u32(0).f32(0).u8(0).f32(0).str("").u32(0).u32(0)
            .f32(time).str("Stage1_1").u8(0).f32(0).f32(0).u32(0).f32(0).f32(0).u32(0).u32(0)
            .u32(0);
        // clang-format on
    }
    // The four tables after the levels are still needed, as is the closing text; without them the
    // read would fail.
    dup.u32(0).u32(0).u32(0).u32(0).str("");
    CMemoryInputStream in2(dup.get());
    LevelDataTables read;
    ASSERT_TRUE(ReadLevelData(in2, read));
    ASSERT_EQ(read.levels.size(), 1u);
    EXPECT_EQ(read.levels["Stage1_1"].timeLimit, 2.0f);
}

TEST(QZLevelData, ABrokenFileLeavesWhatFollowsTheBreakEmpty) {
    const std::vector<uint8_t> golden = GoldenFile().get();
    // The full length is left out, since that file is valid.
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        CMemoryInputStream in(golden.data(), cut);
        LevelDataTables t;
        EXPECT_FALSE(ReadLevelData(in, t)) << cut;
        EXPECT_TRUE(t.levelOverrideText.empty()) << cut;
        // The two objects and the counts ahead of the level table take more than 100 bytes, so
        // such a cut never reaches a level. Later cuts are not checked for this, because the level
        // may already be complete there.
        if (cut < 100) {
            EXPECT_TRUE(t.levels.empty()) << cut;
        }
    }

    // Counts far beyond the data: refused at once, nothing allocated for them.
    Bytes hostile;
    // Three objects are announced and one follows. The complete one must not stay behind in a
    // table that failed.
    hostile.u32(3);
    AddObject(hostile, 0);
    std::vector<uint8_t> bytes = hostile.get();
    CMemoryInputStream in(bytes);
    LevelDataTables t;
    EXPECT_FALSE(ReadLevelData(in, t));
    EXPECT_TRUE(t.backgroundObjects.empty());

    Bytes huge;
    // The level count is the largest 32-bit number with only 8 bytes after it.
    huge.u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(0).u32(0);
    CMemoryInputStream in2(huge.get());
    EXPECT_FALSE(ReadLevelData(in2, t));
    EXPECT_TRUE(t.levels.empty());
}

TEST(QZLevelData, LevelNamesReplayEarlierLevelsBeyondTheLast) {
    struct Case {
        int32_t levels, profileLevel, expected;
    };
    // The cases fit levels - ((3 * profileLevel + 13) mod 40) once the profile is past the last
    // level. For 42 of 40 this is 40 - (139 mod 40) = 21. The modulus stays 40 with 60 levels too:
    // 196 mod 40 = 36.
    const Case cases[] = {
        {40, 41, 24},  // 40 - (136 mod 40)
        {40, 40, 40},
        {40, 1, 1},
        {40, 42, 21},
        {60, 61, 60 - 36},
        // Fewer than 40 levels: 5 - (31 mod 40) = -26 is folded into 1..5.
        {5, 6, 4},
        {5, 7, 1},  // 5 - 34 = -29 -> 1
        {1, 9, 1},
    };
    for (const Case& c : cases) {
        // The profile's level comes first in the call, the reverse of the order in Case.
        const int32_t number = LevelDataTables::GetLevelNumber(c.profileLevel, c.levels);
        EXPECT_EQ(number, c.expected) << c.levels << " " << c.profileLevel;
        EXPECT_GE(number, 1);
        EXPECT_LE(number, c.levels);
    }
    for (int32_t n = 1; n < 500; ++n) {
        const int32_t number = LevelDataTables::GetLevelNumber(n, 7);
        EXPECT_TRUE(number >= 1 && number <= 7) << n;
    }
    LevelDataTables t;
    for (int i = 1; i <= 40; ++i) t.levels["Stage1_" + std::to_string(i)];
    EXPECT_EQ(t.GetLevelName(41), "Stage1_24");
    // By the same rule 1000 gives 3013 mod 40 = 13 and so level 27, which exists.
    EXPECT_NE(t.FindLevel(t.GetLevelName(1000)), nullptr);
}

TEST(QZLevelData, LookupsAreBounded) {
    LevelDataTables t;
    t.chipDefs.resize(2);
    EXPECT_NE(t.GetChipDef(1), nullptr);
    EXPECT_EQ(t.GetChipDef(2), nullptr);
    EXPECT_EQ(t.GetChipDef(-1), nullptr);
    EXPECT_EQ(t.GetTileDef(0), nullptr);
    EXPECT_EQ(t.FindLevel("Stage1_1"), nullptr);

    LevelDef level;
    level.rows = 2;
    level.columns = 3;
    level.layout = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};  // shorter than 2 x 3
    // The column comes first, then the row, and cells are stored row by row: 0 + 1 * 3 = 3, the
    // fourth cell.
    EXPECT_EQ(level.GetCell(0, 1), (LayoutCell{4, 4}));
    // Index 1 + 1 * 3 = 4 is inside the 2 x 3 grid but past the four cells stored, so an empty
    // cell comes back.
    EXPECT_EQ(level.GetCell(1, 1), LayoutCell{});
    // Column 3 is outside the grid although index 3 holds a cell. The column needs its own check,
    // or the first cell of the next row would be returned.
    EXPECT_EQ(level.GetCell(3, 0), LayoutCell{});
}

}  // namespace
