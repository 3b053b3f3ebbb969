/*
 * Vine rules are checked here on small letter boards, with vines placed as objects over chosen
 * cells. The fixture fills the object and tile definitions first, then each test builds a board
 * whose one strategy stays at hand in `wines`. Swaps are reported straight to that strategy, while
 * tile breaks and the no-moves signal go through the board. Outcomes are read from the strategy's
 * lists, the tiles, the recorded sounds and the probe's values.
 */
#include "BoardFixture.h"

#include "game/board/WinesStrategy.h"

using namespace BoardTest;

namespace {

// Indices into gameObjectDefs, which SetUp sizes to 4; slot 0 stays blank.
constexpr uint32_t kVineDef = 1, kGrowingVineDef = 2, kRootDef = 3;

class WinesTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        Load(R"(<Definitions><Definition type="movie" name="vine" length="1" fps="60"/>
<Definition type="movie" name="root_9" length="1" fps="60"/><Definition type="movie" name="roottile" length="1" fps="60"/></Definitions>)");
        LevelDataTables& t = GetLevelData();
        t.gameObjectDefs.resize(4);
        t.gameObjectDefs[kVineDef].movieName = u"vine";
        t.gameObjectDefs[kVineDef].attributes = {kAttrVine};
        t.gameObjectDefs[kGrowingVineDef].movieName = u"vine";
        t.gameObjectDefs[kGrowingVineDef].attributes = {kAttrVine, kAttrGrowingVine};
        // Same attribute as a plain vine: in these definitions a root differs by its movie name
        // alone.
        t.gameObjectDefs[kRootDef].movieName = u"root_9";
        t.gameObjectDefs[kRootDef].attributes = {kAttrVine};
        t.tileDefs.resize(CWinesStrategy::kRootTileKind + 1);
        t.tileDefs[CWinesStrategy::kRootTileKind].movieName = u"roottile";
        t.tileDefs[CWinesStrategy::kRootTileKind].strength = 1.0f;
        // A fixed seed keeps random choices repeatable from run to run.
        ZelvEngine::Rand15::ThreadInstance().Seed(3);
    }

    // Each triple is definition, column, row. The position is given both as a cell and in units of
    // 64, so column 2 becomes x 128. Every call makes a new strategy, so no vines or counters
    // carry over from an earlier board.
    void BuildWithVines(const std::vector<std::string>& rows,
                        const std::vector<std::array<uint32_t, 3>>& vines) {
        std::vector<PlacementDef> placements;
        for (const auto& [def, column, row] : vines) {
            PlacementDef p;
            p.definitionIndex = def;
            p.position.first = column;
            p.position.second = row;
            p.x = static_cast<float>(column) * 64.0f;
            p.y = static_cast<float>(row) * 64.0f;
            p.scale = 1.0f;
            placements.push_back(p);
        }
        wines = CWinesStrategy::Create();
        Build(rows, std::move(placements), {wines}, true);
    }
    // Counts as a move for the strategy although no chips change places, so the letters stay as
    // built.
    void PlayerMove() { wines->OnCellsEvent(*board, kStateSwap, 0, 0, CellList(3)); }
    void Break(int32_t column, int32_t row) {
        board->SetValue(TileBroken, CWinesStrategy::kRootTileKind, 1.0f, CellPair(column, row));
    }
    bool Pinned(int32_t column, int32_t row) const {
        return Cell(column, row)->TopTile()->HasAttribute(kAttrPinned);
    }
    int Sounds(const std::string& name) const {
        return static_cast<int>(std::count(sound.played.begin(), sound.played.end(), name));
    }

    THolder<CWinesStrategy> wines;
};

// No letter repeats in a row or column, so the board starts without a match that could cut a vine.
const std::vector<std::string> kFive = {"ABCDE", "CDEAB", "EABCD", "BCDEA", "DEABC"};

TEST_F(WinesTest, GrowthWaitsTwoMovesThenSpreadsOntoAFreeNeighbour) {
    BuildWithVines(kFive, {{kGrowingVineDef, 2, 2}, {kVineDef, 0, 0}});
    ASSERT_EQ(wines->GetVines().size(), 2u);
    EXPECT_EQ(wines->GetGrowing().size(), 1u);
    EXPECT_EQ(Cell(2, 2)->TopTile()->kind, CWinesStrategy::kRootTileKind);
    EXPECT_TRUE(Pinned(2, 2));
    wines->OnCellsEvent(*board, kStateCellAction, 0, 0, CellList(3));  // cascades do not count
    PlayerMove();
    PlayerMove();
    EXPECT_EQ(wines->GetVines().size(), 2u);
    // Two swaps passed without growth; this third one brings the new vine.
    PlayerMove();
    ASSERT_EQ(wines->GetVines().size(), 3u);
    const auto& grown = wines->GetVines().back();
    // One step from the growing vine, not diagonal: 3, 2 gives 1, while 1, 0 beside the plain vine
    // would give 3.
    EXPECT_EQ(std::abs(grown->column - 2) + std::abs(grown->row - 2), 1);
    EXPECT_EQ(grown->GetCell(), Cell(grown->column, grown->row));
    EXPECT_TRUE(Pinned(grown->column, grown->row));
    // The grown vine is itself a growing one.
    EXPECT_EQ(wines->GetGrowing().size(), 2u);
    EXPECT_EQ(board->GetObjectsWithAttribute(kAttrVine).size(), 2u);  // grown vines are the strategy's own
    EXPECT_EQ(wines->GetSkip(), 2);
}

TEST_F(WinesTest, AVineWithoutAFreeNeighbourDoesNotGrow) {
    // Holes on two sides, a vine below, a chip on a pinned tile to the right.
    BuildWithVines({"A#A", "#AA", "AAA"}, {{kGrowingVineDef, 1, 1}, {kVineDef, 1, 2}});
    Cell(2, 1)->TopTile()->InsertAttribute(kAttrPinned);
    // Six swaps are twice what growth needed on an open board.
    for (int i = 0; i < 6; ++i) PlayerMove();
    EXPECT_EQ(wines->GetVines().size(), 2u);
}

TEST_F(WinesTest, AMatchThroughAVineBreaksItsRootTileAndFreesTheChip) {
    BuildWithVines({"AABA", "CDEC", "DECD"}, {{kVineDef, 0, 0}});
    ASSERT_TRUE(Pinned(0, 0));
    // Row 0 turns from AABA into AAAB, a match over columns 0 to 2 that includes the pinned chip
    // without moving it.
    ASSERT_TRUE(board->TrySwap(Cell(3, 0), Cell(2, 0)));
    Settle();
    EXPECT_TRUE(wines->GetVines().empty());
    EXPECT_EQ(Cell(0, 0)->TopTile()->kind, kTileFloor);
    EXPECT_FALSE(Pinned(0, 0));
    EXPECT_EQ(wines->GetSkip(), 2);  // three, less the move that cut it
    EXPECT_EQ(Sounds("Root Tile broken"), 1);
}

TEST_F(WinesTest, ARootGoesAfterEightVinesAroundItAndOnlyOnce) {
    std::vector<std::array<uint32_t, 3>> vines = {{kRootDef, 1, 1}};
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            if (c != 1 || r != 1) vines.push_back({kVineDef, c, r});
        }
    }
    BuildWithVines({"ABC", "CAB", "BCA"}, vines);
    ASSERT_EQ(wines->GetRootHits(), (std::vector<int32_t>{8}));
    // Starts past the root at index 0, so its own tile is never broken directly.
    for (const auto& [def, c, r] : std::vector<std::array<uint32_t, 3>>(vines.begin() + 1, vines.end())) {
        Break(static_cast<int32_t>(c), static_cast<int32_t>(r));
    }
    EXPECT_TRUE(wines->GetVines().empty());
    // Eight vines plus the root, which goes when its count of 8 is used up.
    EXPECT_EQ(Sounds("Root Tile broken"), 9);

    // A root whose own tile breaks goes once: later removals next to it count it no more.
    board->Clear();
    // A fresh host and an empty sound log let the second half count from zero.
    host = root->CreateEmptyInstance(MakeAnimName());
    sound.played.clear();
    BuildWithVines({"ABC", "CAB", "BCA"}, {{kRootDef, 1, 1}, {kVineDef, 0, 0}, {kVineDef, 2, 2}});
    Break(1, 1);
    EXPECT_EQ(wines->GetVines().size(), 2u);
    // The first pass removes both vines and the other seven hit bare cells: 16 breaks in all, yet
    // the sounds stay at one for the root and two for the vines.
    for (int i = 0; i < 8; ++i) Break(0, 0), Break(2, 2);
    EXPECT_EQ(Sounds("Root Tile broken"), 3);
    EXPECT_TRUE(wines->GetVines().empty());
}

TEST_F(WinesTest, NoMovesWithMoreThanTenLiveGrowingVinesLosesTheLevel) {
    // Both sides of the limit: ten must not lose, eleven must.
    for (uint32_t count : {10u, 11u}) {
        if (board) board->Clear();
        host = root->CreateEmptyInstance(MakeAnimName());
        // Clears the recorded values, so a loss seen below belongs to this round.
        probe.Reset();
        std::vector<std::array<uint32_t, 3>> vines;
        // Fills rows of five from the top: vine 10 lands on column 0, row 2.
        for (uint32_t i = 0; i < count; ++i) vines.push_back({kGrowingVineDef, i % 5, i / 5});
        BuildWithVines(kFive, vines);
        board->SetValue(NoMoreMoves, 0, 0.0f);
        const bool lost = std::any_of(probe->values.begin(), probe->values.end(),
                                      [](const auto& v) { return v.first == LevelLost; });
        EXPECT_EQ(lost, count > 10) << count;
    }
}

}  // namespace
