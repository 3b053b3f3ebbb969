#include "BoardFixture.h"

#include <algorithm>

using namespace BoardTest;

namespace {

class MatchRules : public BoardTestBase {
protected:
    std::vector<CellPair> Moves() {
        CellList cells;
        rules->FindPossibleMoves(*board, cells);
        std::vector<CellPair> out;
        for (const auto& c : cells) out.emplace_back(c->column, c->row);
        return out;
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(log.begin(), log.end(), event));
    }
};

TEST_F(MatchRules, ChipsFallStraightThenSlideIntoHolesAndRefillOnlyAtSegmentTops) {
    // B of column 1 falls two rows and B of column 3 three; then A of column 0 slides right
    // down into the gap and A of column 2 (above a hole) too; refills come at the tops of the
    // columns and under the hole. The window reaches exactly to the last column and row.
    Build({"ABAB", "C.#.", "D...", "EFG."});
    board->ActiveWindow = {0, 0, 3, 3};
    Step();  // the first update resolves: falls and refills start
    EXPECT_EQ(Count("value:20:0"), 1);
    EXPECT_EQ(Grid(), (std::vector<std::string>{"++++", "CA#A", "DB+.", "EFGB"}));
    Settle();
    for (const auto& row : Grid()) EXPECT_EQ(row.find('.'), std::string::npos) << row;
}

TEST_F(MatchRules, AFallTakesTheSameTimeWhateverItsLength) {
    Build({"AB", "..", "..", "..", "CD"});
    Step();  // both falls start: column 0 over three rows
    const auto fall = board->GetRunningActions();
    ASSERT_FALSE(fall.empty());
    EXPECT_EQ(Cell(0, 3)->GetChip()->kind, 1);  // the chip moved at once
    EXPECT_TRUE(Cell(0, 3)->busy);
    EXPECT_EQ(ActiveCellActionCount, 4);  // two falls, two new chips
    Step(11);
    EXPECT_TRUE(fall[0]->IsFinished());  // 12 updates: 0.2 s
    Step();
    EXPECT_FALSE(Cell(0, 3)->busy);
}

TEST_F(MatchRules, APinnedChipCompletesItsRunStaysAndItsTileIsHit) {
    GetLevelData().tileDefs[kTileSand].attributes = {kAttrPinned};
    Build({"BCD", "CDB", "AaA"});
    Settle();
    EXPECT_EQ(CellsEvents(), 1);
    ASSERT_EQ(probe->batches[0].size(), 2u);  // the pinned cell is not collected
    EXPECT_EQ(Count("value:6:2"), 1);         // but its tile broke
    EXPECT_EQ(Cell(1, 2)->GetChip()->kind, 1);
    EXPECT_EQ(Cell(1, 2)->TopTile()->kind, kTileFloor);
    EXPECT_EQ(sound.played, (std::vector<std::string>{"Sand Tile broken"}));
}

TEST_F(MatchRules, AChipAboveAGapIsNotMatchableUntilItHasFallen) {
    Build({"AAA", "B.C", "DEF"});
    CellList cells;
    rules->FindMatches(*board, cells);
    EXPECT_TRUE(cells.empty());
    Settle();
    EXPECT_EQ(CellsEvents(), 0);  // after the fall the run is broken
}

TEST_F(MatchRules, TilesTakeHitsFrameByFrameAndBreakIntoFloor) {
    // Two frames and strength 3: frame 1, then frame 1 again (never past the last), then break.
    Build({"ABC", "CAB", "BCA"});
    Settle();
    const CellHolder cell = Cell(1, 1);
    cell->tiles[0] = CTileBase::Create(board->GetBoardMovie(), kTileFramed);
    Instance_Movie* movie = LiveMovie(cell->tiles[0]->movie);
    ASSERT_NE(movie, nullptr);
    auto hit = [&] {
        auto action = board->StartAction(CGetTileAction::Create(board.Get(), cell));
        return action;
    };
    EXPECT_TRUE(hit()->IsFinished());
    EXPECT_EQ(movie->GetFrame(), 1u);
    EXPECT_TRUE(hit()->IsFinished());
    EXPECT_EQ(movie->GetFrame(), 1u);
    EXPECT_EQ(Count("value:6:4"), 0);
    auto breaking = hit();
    EXPECT_EQ(Count("value:6:4"), 1);
    EXPECT_EQ(probe->extras.back(), CellPair(1, 1));
    ASSERT_EQ(cell->tiles.size(), 1u);
    EXPECT_EQ(cell->tiles[0]->kind, kTileFloor);
    EXPECT_TRUE(cell->IsActive());
    // Without a break effect the broken picture stays until the time-out of 3.3 s.
    Step(197);
    EXPECT_FALSE(breaking->IsFinished());
    Step(2);
    EXPECT_TRUE(breaking->IsFinished());
}

TEST_F(MatchRules, ABreakEffectTakesTheTilesNameInTheEffectLayerAndItsSoundPlaysOnce) {
    Build({"ab", "ba"});
    Settle();
    const std::u16string name = LiveInstance(Cell(0, 0)->TopTile()->movie)->GetName();
    auto first = board->StartAction(CGetTileAction::Create(board.Get(), Cell(0, 0)));
    board->StartAction(CGetTileAction::Create(board.Get(), Cell(1, 1)));
    EXPECT_EQ(sound.played, (std::vector<std::string>{"Sand Tile broken"}));
    Instance_Movie* effect = LiveMovie(first->GetBreakEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), name);
    EXPECT_EQ(effect->GetParent(), LiveMovie(board->GetEffectLayer()));
    EXPECT_EQ(effect->GetX(), Cell(0, 0)->x);
    // The effect layer is not paused: the effect plays to its stop and the hit ends.
    for (int i = 0; i < 10 && !first->IsFinished(); ++i) {
        root->Update();
        Step();
    }
    EXPECT_TRUE(first->IsFinished());
    Step();
    EXPECT_EQ(LiveInstance(first->GetBreakEffect()), nullptr);
}

TEST_F(MatchRules, ABrokenTileDrawsEdgesOnTheNeighboursThatHaveThem) {
    GetLevelData().tileDefs[kTileFloor].secondName = u"edge";
    GetLevelData().tileDefs[kTileSand].secondName = u"edge";
    Build({"AbC", "#aD", "EFG"});
    Settle();
    board->StartAction(CGetTileAction::Create(board.Get(), Cell(1, 0)));
    auto edgeOf = [&](int32_t c, int32_t r) {
        std::vector<std::u16string> names;
        if (Instance_Movie* floor = LiveMovie(Cell(c, r)->FloorTile()->movie)) {
            std::vector<Handle_IMovie> children;
            floor->GetChildHandles(children, true);
            for (const auto& h : children) names.push_back(h.Get()->GetDefinitionName());
        }
        return names;
    };
    EXPECT_EQ(edgeOf(0, 0), (std::vector<std::u16string>{u"1edge"}));  // left of the tile
    EXPECT_EQ(edgeOf(2, 0), (std::vector<std::u16string>{u"3edge"}));  // right
    EXPECT_EQ(edgeOf(1, 1), (std::vector<std::u16string>{u"4edge"}));  // below
}

TEST_F(MatchRules, CollectingReportsEachChipsResourceAndEmptiesTheCellsAfterTwelveSteps) {
    Build({"ABC", "DEF"});
    Settle();
    log.clear();
    const CellList cells{Cell(0, 0), Cell(1, 1), Cell(2, 0)};
    auto collect = board->StartAction(CGetCellAction::Create(board.Get(), cells));
    // kind k yields resource k % 3, amount k
    EXPECT_EQ(log, (std::vector<std::string>{"value:8:1", "value:8:2", "value:8:0"}));
    EXPECT_EQ(probe->values[1], (std::pair<int32_t, float>(ResourceCollected, 5.0f)));
    EXPECT_TRUE(Cell(0, 0)->busy);
    Step(6);
    EXPECT_NEAR(LiveInstance(Cell(0, 0)->GetChip()->movie)->GetOpacity(), 0.5f, 1e-3);
    Step(6);
    EXPECT_TRUE(collect->IsFinished());
    Step();
    EXPECT_FALSE(Cell(0, 0)->HasChip());
    EXPECT_FALSE(Cell(0, 0)->busy);
    EXPECT_EQ(board->GetBoardState(), kStateCellAction);
}

TEST_F(MatchRules, PossibleMovesAreFoundAlongTheEdgesOfTheWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> grid;
        std::vector<CellPair> moves;
    };
    const Case cases[] = {
        // A pair in row 0 completed from column 2 of row 1 (swap (2,1) up with (2,0)).
        {"top row", {"AAB", "CDA", "EFG"}, {{2, 0}, {2, 1}}},
        // A pair in the last column completed from the left.
        {"last column", {"BCA", "DEA", "FAG"}, {{2, 2}, {1, 2}}},
        // A gap in the first column: the candidate right of the gap.
        {"gap", {"ABC", "DAE", "AFG"}, {{1, 1}, {0, 1}}},
        {"none", {"ABC", "CDE", "EAB"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (board) board->Clear();
        Build(c.grid);
        EXPECT_EQ(Moves(), c.moves);
    }
}

TEST_F(MatchRules, TheIdleHintComesAfterTenSecondsAndAMatchEndsIt) {
    Build({"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"});
    Settle();
    Step(290);
    EXPECT_TRUE(rules->GetPossibleMoves().empty());
    Step(20);  // past 5 s: moves are found
    EXPECT_FALSE(rules->GetPossibleMoves().empty());
    int steps = 310;
    while (!rules->GetHintAction() && steps < 700) {
        Step();
        ++steps;
    }
    EXPECT_NEAR(steps, 601, 3);  // past 10 s
    ASSERT_EQ(rules->GetHintCells().size(), 2u);
    EXPECT_LT(rules->GetIdleTime(), 0.05f);
    const auto hinted = rules->GetHintCells()[0]->GetChip();
    Step(20);
    EXPECT_NE(LiveInstance(hinted->movie)->GetScaleX(), 1.0f);  // the hint pulses the chip
    const auto hint = rules->GetHintAction();
    board->TrySwap(Cell(2, 4), Cell(3, 4));
    Settle();
    EXPECT_TRUE(hint->IsFinished());
    EXPECT_FALSE(rules->GetHintAction());
    if (Instance_Base* movie = LiveInstance(hinted->movie)) {
        EXPECT_EQ(movie->GetScaleX(), 1.0f);
    }
    EXPECT_LT(rules->GetIdleTime(), 1.0f);
}

TEST_F(MatchRules, ABoardWithoutMovesShowsTheLettersThenATidalWaveGivesTheBoardBack) {
    Build({"ABC", "CDE", "EAB"});
    Settle();
    rules->next = {1, 2, 3, 2, 3, 1, 1, 1, 2};  // what the tidal wave draws
    Step(301);
    EXPECT_EQ(Count("value:41:0"), 1);
    EXPECT_EQ(board->GetPauseType(), kPauseNoMoreMoves);
    ASSERT_TRUE(LiveMovie(host)->FindChild(u"NoMoreMoves_letters"));
    // The letters play under the (unpaused) host; the 2 s wave waits for them.
    for (int i = 0; i < 200 && board->GetPauseType() != kPauseNone; ++i) {
        root->Update();
        Step();
    }
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_FALSE(LiveMovie(host)->FindChild(u"NoMoreMoves_letters"));
    Settle();
    EXPECT_FALSE(Moves().empty());
}

TEST_F(MatchRules, SelectionFollowsAllowedAreasAndRectangles) {
    Build(std::vector<std::string>(6, "ABCDEF"));
    board->AllowedAreas.push_back({2, 2, 1});
    // (x - a + 1)^2 + (y - b + 1)^2 <= (r + 1)^2: the circle is shifted up and left by one.
    EXPECT_TRUE(rules->IsCellSelectable(*board, Cell(1, 1)));
    EXPECT_TRUE(rules->IsCellSelectable(*board, Cell(1, 3)));
    EXPECT_FALSE(rules->IsCellSelectable(*board, Cell(1, 4)));
    EXPECT_FALSE(rules->IsCellSelectable(*board, Cell(5, 5)));
    board->AllowedCells.push_back({4, 4, 5, 5});
    EXPECT_TRUE(rules->IsCellSelectable(*board, Cell(5, 5)));
    EXPECT_FALSE(rules->IsCellSelectable(*board, CellHolder()));
}

}  // namespace
