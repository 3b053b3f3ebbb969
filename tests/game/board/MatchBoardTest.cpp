#include "BoardFixture.h"

#include "engine/ui/Button.h"

#include <algorithm>

using namespace BoardTest;

namespace {

class MatchBoardTest : public BoardTestBase {};

TEST_F(MatchBoardTest, BuildPlacesTheGridAroundTheBoardCentreAndStartsTheStrategies) {
    Build({"AB.", "#CD"});
    EXPECT_EQ(Grid(), (std::vector<std::string>{"AB.", "#CD"}));
    Instance_Movie* boardMovie = LiveMovie(board->GetBoardMovie());
    ASSERT_NE(boardMovie, nullptr);
    EXPECT_EQ(boardMovie->GetName(), u"Board");
    EXPECT_TRUE(boardMovie->GetPaused());
    EXPECT_EQ(boardMovie->GetX(), 574.0f);
    EXPECT_EQ(boardMovie->GetY(), 377.0f);
    EXPECT_EQ(boardMovie->GetRegistrationX(), 64.0f);  // cell (1, 1)
    EXPECT_EQ(boardMovie->GetRegistrationY(), 64.0f);
    EXPECT_EQ(LiveInstance(board->GetEffectLayer())->GetRegistrationX(), 64.0f);
    EXPECT_EQ(board->GetBoardExtent(), QZ::TPoint<float>(160.0f, 96.0f));
    // The board movie is drawn first, the effect layer above it.
    EXPECT_LT(LiveMovie(host)->DrawIndexOf(boardMovie),
              LiveMovie(host)->DrawIndexOf(LiveInstance(board->GetEffectLayer())));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_EQ(board->GetLevelStatistics().levelName, "Stage1_1");
    EXPECT_FALSE(board->GetCell(3, 0));
    EXPECT_FALSE(board->GetCell(0, -1));
    EXPECT_EQ(board->GetChipKind(2, 0), -1);
    EXPECT_EQ(board->GetChipKind(1, 1), 3);
}

TEST_F(MatchBoardTest, EmptyCellsOfTheLayoutGetChipsThatAvoidTheirNeighbours) {
    level = MakeLevel({"AAAA", "AAAA", "AA..", "AA.."});
    // Layout cells with chip kind 0 are filled at build.
    for (auto& c : level.layout) {
        if (c.chipKind == kEmptyKind) c.chipKind = 0;
    }
    board = CMatchBoard::Create(host);
    rules = ScriptedRules::Create();
    // (2,2) has 1 left and above: 1 is drawn again as 2. (3,2) has 2 left and 1 above: 1, 1,
    // then 3. (2,3) has 1 left and 2 above: 2, then 4.
    rules->next = {1, 2, 1, 1, 3, 2, 4};
    board->SetMatchStrategy(rules);
    board->Build(level);
    EXPECT_EQ(board->GetChipKind(2, 2), 2);
    EXPECT_EQ(board->GetChipKind(3, 2), 3);
    EXPECT_EQ(board->GetChipKind(2, 3), 4);
    EXPECT_TRUE(rules->next.empty());

    // With one kind only, the tenth redraw is kept.
    rules->next.assign(12, 1);
    EXPECT_EQ(rules->RandomChipKind(*board, 1, 1), 1);  // column and row 1: no neighbour looked at
    EXPECT_EQ(rules->next.size(), 11u);
    EXPECT_EQ(rules->RandomChipKind(*board, 2, 1), 1);
    EXPECT_EQ(rules->next.size(), 0u);
    rules->next.assign(2, 1);
    EXPECT_EQ(rules->RandomChipKind(*board, -1, -1), 1);
    EXPECT_EQ(rules->next.size(), 1u);
}

TEST_F(MatchBoardTest, CellAtPointKeepsTheBoardRectangleInclusive) {
    Build(Pattern(15, 11));
    struct Case {
        float x, y;
        int32_t column, row;  // -1: no cell
    };
    const Case cases[] = {
        {134, 377, 0, 5},      {1014, 377, 14, 5},         {133, 377, -1, -1}, {1015, 377, -1, -1},
        {574, 65, 7, 0},       {574, 689, 7, 10},          {574, 64, -1, -1},  {574, 690, -1, -1},
        {574 + 32, 377, 8, 5}, {574 + 31, 377 + 31, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const CellHolder cell = board->CellAtPoint(c.x, c.y);
        ASSERT_EQ(static_cast<bool>(cell), c.column >= 0);
        if (cell) {
            EXPECT_EQ(cell->column, c.column);
            EXPECT_EQ(cell->row, c.row);
        }
    }
}

TEST_F(MatchBoardTest, CellAtPointTruncatesTowardZeroLeftOfTheFirstColumn) {
    Build(Pattern(9, 3));
    // Column 0's centre lies at 574 - 4 x 64 = 318.
    EXPECT_EQ(board->CellAtPoint(318 - 89, 377)->column, 0);  // 1.4 cells left
    EXPECT_FALSE(board->CellAtPoint(318 - 97, 377));          // past 1.5 cells: column -1
}

struct SwapCase {
    const char* name;
    std::vector<std::string> grid;
    CellPair a, b;                    // a moved to, b selected
    std::vector<std::string> events;  // the log after the swap
};

class SwapTable : public BoardTestBase, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwapTable, SwapsResolveAndCascade) {
    const SwapCase& c = GetParam();
    Build(c.grid);
    Settle();
    log.clear();
    ASSERT_TRUE(board->TrySwap(Cell(c.a.x, c.a.y), Cell(c.b.x, c.b.y)));
    Settle();
    std::vector<std::string> cellsEvents;
    for (const auto& e : log) {
        if (e.rfind("cells:", 0) == 0) cellsEvents.push_back(e);
    }
    EXPECT_EQ(cellsEvents, c.events);
    EXPECT_EQ(board->GetLastSwap(), c.b);
    // Every cell is filled again and nothing is left busy or counted.
    for (const auto& row : Grid()) EXPECT_EQ(row.find('.'), std::string::npos) << row;
    for (const auto& cell : board->GetCells()) EXPECT_FALSE(cell->busy);
    EXPECT_EQ(ActiveCellActionCount, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Board, SwapTable,
    testing::Values(
        SwapCase{"three", {"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"}, {2, 4}, {3, 4}, {"cells:2:3"}},
        SwapCase{"selected_moves_too", {"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"}, {3, 4}, {2, 4}, {"cells:2:3"}},
        SwapCase{"cascade_of_two", {"ABCDE", "CDIAB", "EABII", "BCDEA", "FFGFA"}, {2, 4}, {3, 4},
                 {"cells:2:3", "cells:1:3"}},
        SwapCase{"cascade_of_three", {"ABJDE", "JJIAB", "EABII", "BCDEA", "FFGFA"}, {2, 4}, {3, 4},
                 {"cells:2:3", "cells:1:3", "cells:1:3"}},
        SwapCase{"l_shape", {"ABCDE", "CDFAB", "EAFCD", "FFGFA", "DEABC"}, {2, 3}, {3, 3}, {"cells:2:5"}},
        SwapCase{"t_shape", {"ABCDE", "CDFAB", "EAFCD", "EFGFA", "DEFBC"}, {2, 3}, {2, 4}, {"cells:2:5"}},
        SwapCase{"four", {"ABCDE", "CDEAB", "EABCD", "BCFEA", "FFGFA"}, {2, 4}, {2, 3}, {"cells:2:4"}},
        SwapCase{"five", {"ABCDE", "CDEAB", "EABCD", "BCFEA", "FFGFF"}, {2, 4}, {2, 3}, {"cells:2:5"}},
        SwapCase{"no_match", {"ABCDE", "CDEAB", "EABCD", "BCDEA", "DEABC"}, {0, 0}, {1, 0}, {}}),
    [](const testing::TestParamInfo<SwapCase>& testInfo) { return testInfo.param.name; });
// clang-format on

TEST_F(MatchBoardTest, AnLShapeListsItsCornerOnceRowsFirst) {
    Build({"ABCDE", "CDFAB", "EAFCD", "FFGFA", "DEABC"});
    Settle();
    board->TrySwap(Cell(2, 3), Cell(3, 3));
    Settle();
    ASSERT_FALSE(probe->batches.empty());
    EXPECT_EQ(probe->batches[0], (std::vector<CellPair>{{0, 3}, {1, 3}, {2, 3}, {2, 1}, {2, 2}}));
}

TEST_F(MatchBoardTest, ASwapWithoutAMatchGoesThereAndBackAndStillReportsASwap) {
    Build(Pattern(5, 5));
    Settle();
    const auto before = Grid();
    const auto chipA = Cell(0, 0)->GetChip();
    ASSERT_TRUE(board->TrySwap(Cell(0, 0), Cell(1, 0)));
    EXPECT_EQ(sound.played.back(), "wrong move 2");
    Step(14);  // half way: each chip stands on the other cell
    EXPECT_NEAR(LiveInstance(chipA->movie)->GetX(), Cell(1, 0)->x, 1.0f);
    EXPECT_TRUE(Cell(0, 0)->busy);
    Step(13);  // 27: the 0.45 s are over
    EXPECT_TRUE(board->GetRunningActions()[0]->IsFinished());
    Step();  // stopped
    EXPECT_FALSE(Cell(0, 0)->busy);
    EXPECT_EQ(board->GetBoardState(), kStateSwap);
    Step();  // the resolve pass finds nothing
    EXPECT_EQ(board->GetBoardState(), kStateNone);
    EXPECT_EQ(Grid(), before);
    EXPECT_EQ(LiveInstance(chipA->movie)->GetX(), Cell(0, 0)->x);
    EXPECT_EQ(CellsEvents(), 0);
}

TEST_F(MatchBoardTest, RefusedSwapsAndSelections) {
    Build({"ABCDE", "CDEAB", "EA#CD", "BCDEA", "FFGFA"});
    Settle();
    EXPECT_FALSE(board->TrySwap(Cell(0, 0), Cell(2, 0)));  // not neighbours
    EXPECT_FALSE(board->TrySwap(Cell(0, 0), Cell(1, 1)));  // diagonal
    EXPECT_FALSE(board->TrySwap(Cell(2, 2), Cell(2, 1)));  // a hole
    EXPECT_FALSE(board->TrySwap(Cell(0, 0), Cell(0, 0)));
    EXPECT_FALSE(board->TrySwap(Cell(0, 0), CellHolder()));
    EXPECT_TRUE(board->SelectCell(Cell(0, 0)));
    EXPECT_EQ(board->GetSelectedCell(), Cell(0, 0));
    EXPECT_EQ(sound.played.back(), "Piece Selection");
    EXPECT_FALSE(board->SelectCell(Cell(2, 2)));
    EXPECT_FALSE(board->GetSelectedCell());
    board->SetMenuLock(kPauseCamera);
    EXPECT_FALSE(board->SelectCell(Cell(0, 0)));
    EXPECT_FALSE(board->TrySwap(Cell(2, 4), Cell(3, 4)));
}

TEST_F(MatchBoardTest, TheSelectedChipPulsesUntilDeselected) {
    Build(Pattern(3, 3));
    Settle();
    ASSERT_TRUE(board->SelectCell(Cell(1, 1)));
    const auto chip = Cell(1, 1)->GetChip();
    Step(30);
    EXPECT_NEAR(LiveInstance(chip->movie)->GetScaleX(), std::sin(0.5f) / 5.0f + 1.0f, 1e-3);
    board->SelectCell(CellHolder());
    Step();
    EXPECT_EQ(LiveInstance(chip->movie)->GetScaleX(), 1.0f);
    EXPECT_TRUE(board->IsIdle());
}

TEST_F(MatchBoardTest, PauseTypesStopTheWorkerTheResolvesOrOnlyTheInput) {
    struct Case {
        BoardPauseType type;
        bool workerRuns, strategiesRun, inputAccepted;
    };
    const Case cases[] = {
        {kPauseNone, true, true, true},          {kPauseWorker, false, true, false},
        {kPauseResolve, true, false, false},     {kPauseCamera, true, true, false},
        {kPauseLevelEnding, true, true, false},  {kPauseResultsOpening, true, false, false},
        {kPauseNoMoreMoves, true, false, false}, {kPauseMenu, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        if (board) board->Clear();
        log.clear();
        Build(Pattern(3, 3));
        Settle();
        auto wait = board->StartAction(CWaitAction::Create(1.0f));
        board->SetBoardState(kStateCellAction);
        board->SetMenuLock(c.type);
        const int updates = probe->updates;
        Step();
        EXPECT_EQ(wait->GetRemaining() < 1.0f, c.workerRuns);
        EXPECT_EQ(probe->updates > updates, c.strategiesRun);
        EXPECT_EQ(board->IsChanged(), !c.strategiesRun);  // a due pass waits
        EXPECT_EQ(board->SelectCell(Cell(0, 0)), c.inputAccepted);
    }
}

TEST_F(MatchBoardTest, EachOwnerGivesBackOnlyItsHoldAndTheMenuButtonComesBackWithTheLast) {
    Instance_Movie* hostMovie = LiveMovie(host);
    const Handle_IMovie panel = hostMovie->CreateEmptyInstance(u"TopPanel");
    const Handle_IMovie button =
        LiveMovie(panel)->CreateEmptyInstance(u"MenuButton", ZelvEngine::Button::StaticClass());
    auto* b = ZelvEngine::instance_cast<ZelvEngine::Button>(button.Get());
    ASSERT_NE(b, nullptr);
    Build(Pattern(3, 3));
    board->SetMenuLock(kPauseMenu);
    EXPECT_FALSE(b->GetEnabled());
    board->SetMenuLock(kPauseNone);
    EXPECT_TRUE(b->GetEnabled());
    // A chain takes the board at its point and gives it back at the next.
    board->AddAction(board->CreateMenuLockAction(kPauseCamera));
    EXPECT_EQ(board->GetPauseType(), kPauseCamera);
    board->AddAction(CWaitAction::Create(0.05f));
    board->AddAction(board->CreateMenuLockAction(kPauseNone));
    Step(3);
    EXPECT_EQ(board->GetPauseType(), kPauseCamera);
    Step(3);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_TRUE(b->GetEnabled());
    // Owners hold it side by side: each gives back only its own, and the bits of those still
    // holding it stay; the button comes back with the last.
    int powerUp = 0, hint = 0, camera = 0;
    board->HoldBoard(&powerUp, kPauseResolve);
    board->HoldBoard(&hint, kPauseResultsOpening);
    board->HoldBoard(&hint, kPauseNone);
    EXPECT_EQ(board->GetPauseType(), kPauseResolve);
    board->HoldBoard(&camera, kPauseCamera);
    board->HoldBoard(&camera, kPauseNone);
    board->HoldBoard(&hint, kPauseNone);  // nothing held: nothing changes
    EXPECT_EQ(board->GetPauseType(), kPauseResolve);
    EXPECT_EQ(board->GetHold(&powerUp), kPauseResolve);
    EXPECT_FALSE(board->SelectCell(Cell(0, 0)));
    board->HoldBoard(&hint, kPauseLevelEnding);
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding | kPauseResolve);
    board->HoldBoard(&powerUp, kPauseNone);
    board->HoldBoard(&hint, kPauseNone);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_TRUE(b->GetEnabled());
}

// The level's Menu follows one rule whoever changes a hold: it can be pressed while the level
// runs and every hold on the board is one that leaves it (a hint's), whatever order the holds
// come and go in.
TEST_F(MatchBoardTest, TheMenuButtonFollowsEveryHoldAndTheLevelsEnd) {
    const Handle_IMovie panel = LiveMovie(host)->CreateEmptyInstance(u"TopPanel");
    auto* menu = ZelvEngine::instance_cast<ZelvEngine::Button>(
        LiveMovie(panel)->CreateEmptyInstance(u"MenuButton", ZelvEngine::Button::StaticClass()).Get());
    ASSERT_NE(menu, nullptr);
    Build(Pattern(3, 3));
    int hint = 0, powerUp = 0, levelMenu = 0;
    struct Change {
        const void* owner;
        BoardPauseType type;
        HoldScope scope;
        bool menuEnabled;
    };
    const Change changes[] = {
        {&hint, kPauseLevelEnding, HoldScope::BoardOnly, true},  // a hint due
        {&powerUp, kPauseResolve, HoldScope::BoardAndMenu, false},
        {&hint, kPauseResultsOpening, HoldScope::BoardOnly, false},  // showing under the power-up
        {&powerUp, kPauseNone, HoldScope::BoardAndMenu, true},       // the power-up ends first
        {&levelMenu, kPauseMenu, HoldScope::BoardAndMenu, false},
        {&levelMenu, kPauseNone, HoldScope::BoardAndMenu, true},  // Resume: the hint keeps its hold
        {&hint, kPauseNone, HoldScope::BoardOnly, true},
    };
    for (const Change& c : changes) {
        board->HoldBoard(c.owner, c.type, c.scope);
        EXPECT_EQ(menu->GetEnabled(), c.menuEnabled) << &c - changes;
        EXPECT_EQ(board->IsMenuFree(), c.menuEnabled) << &c - changes;
    }
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    board->HoldBoard(&hint, kPauseLevelEnding, HoldScope::BoardOnly);
    board->SetLevelOver(2);
    EXPECT_FALSE(menu->GetEnabled()) << "Menu over an ended level";
    board->HoldBoard(&hint, kPauseNone, HoldScope::BoardOnly);
    EXPECT_FALSE(menu->GetEnabled());
}

// A board given back between two passes takes no move before its strategies have seen it free:
// one that takes it at that first look (a hint due at the clock's first tick) leaves the player
// no frame in between.
TEST_F(MatchBoardTest, AGivenBackBoardTakesMovesOnlyOnceItsStrategiesHaveSeenItFree) {
    class HoldAtFirstLook : public IBoardStrategy {
    public:
        void Update(CMatchBoard& board, float&) override {
            if (armed && board.IsFree()) board.HoldBoard(this, kPauseLevelEnding, HoldScope::BoardOnly);
            armed = false;
        }
        bool armed = false;
    };
    const THolder<HoldAtFirstLook> look(new HoldAtFirstLook());
    Build(Pattern(3, 3), {}, {look});
    Settle();
    ASSERT_TRUE(board->IsPlayable());
    board->SetMenuLock(kPauseCamera);
    Step();
    look->armed = true;
    board->SetMenuLock(kPauseNone);
    EXPECT_TRUE(board->IsFree());
    EXPECT_FALSE(board->IsPlayable());
    EXPECT_FALSE(board->SelectCell(Cell(0, 0)));
    Step();
    EXPECT_FALSE(board->IsPlayable()) << "the strategy's hold came after a move could be taken";
    EXPECT_FALSE(board->IsFree()) << "the clock runs under the strategy's hold";
    board->HoldBoard(look.Get(), kPauseNone);
    EXPECT_FALSE(board->SelectCell(Cell(0, 0)));
    Step();
    EXPECT_TRUE(board->IsPlayable());
    EXPECT_TRUE(board->SelectCell(Cell(0, 0)));
}

TEST_F(MatchBoardTest, AnEndedLevelStaysEndedAndRefusesInput) {
    Build(Pattern(3, 3));
    Settle();
    ASSERT_TRUE(board->SelectCell(Cell(0, 0)));
    board->SetLevelOver(2);
    board->SetLevelOver(2);
    // A cascade that would win a lost level (or the reverse) changes nothing.
    board->SetLevelOver(1);
    EXPECT_EQ(board->GetLevelOver(), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "value:37:0"), 1);
    // The pulse was finished with the level; no new one may start.
    Step();
    EXPECT_TRUE(board->IsIdle());
    EXPECT_FALSE(board->SelectCell(Cell(1, 1)));
    EXPECT_FALSE(board->TrySwap(Cell(1, 1), Cell(1, 0)));
    EXPECT_TRUE(board->IsIdle());
    board->SetLevelOver(0);
    EXPECT_EQ(board->GetLevelOver(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "value:37:0"), 1);
    board->SetLevelOver(1);
    EXPECT_EQ(board->GetLevelOver(), 1);
}

TEST_F(MatchBoardTest, ValuesReachEveryStrategyInOrderAndReentrantSetsAreSafe) {
    // The first strategy answers value 8 by raising value 22; every strategy sees both, in order.
    struct Relay : ProbeStrategy {
        using ProbeStrategy::ProbeStrategy;
        void OnValueChanged(CMatchBoard& b, int32_t id, int32_t arg, float value,
                            const CellPair& extra) override {
            ProbeStrategy::OnValueChanged(b, id, arg, value, extra);
            if (id == ResourceCollected) b.SetValue(SpecialBonusCollected, 0, 1.0f);
        }
    };
    level = MakeLevel({"AB", "BA"});
    board = CMatchBoard::Create(host);
    board->SetMatchStrategy(ScriptedRules::Create());
    board->AddStrategy(THolder<IBoardStrategy>(new Relay(&log, "1.")));
    probe = THolder<ProbeStrategy>(new ProbeStrategy(&log, "2."));
    board->AddStrategy(probe);
    board->Build(level);
    log.clear();
    board->SetValue(ResourceCollected, 2, 5.0f, CellPair(1, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"1.value:8:2", "1.value:22:0", "2.value:22:0", "2.value:8:2"}));
    EXPECT_EQ(board->GetValue(ResourceCollected), 5.0f);
    EXPECT_EQ(probe->extras.back(), CellPair(1, 0));
    // Ids outside the table are passed on, never stored.
    log.clear();
    board->SetValue(99, 0, 1.0f);
    board->SetValue(-1, 0, 1.0f);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(board->GetValue(99), 0.0f);
}

TEST_F(MatchBoardTest, ClearStopsEveryActionOnceAndBreaksTheHolderCycle) {
    // A strategy that holds the board, as real strategies do; and an action whose Stop starts
    // another one on the same worker.
    struct Holding : IBoardStrategy {
        THolder<CMatchBoard> board;
        void Start(CMatchBoard& b) override { board = &b; }
    };
    struct Chaining : CActionBase {
        CMatchBoard* board;
        int* stops;
        explicit Chaining(CMatchBoard* b, int* s) : board(b), stops(s) {}
        void Stop() override {
            ++*stops;
            const CellList cells{board->GetCell(0, 0)};
            board->StartAction(CGetCellAction::Create(board, cells));
        }
    };
    level = MakeLevel({"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"});
    board = CMatchBoard::Create(host);
    board->SetMatchStrategy(ScriptedRules::Create());
    THolder<Holding> holding(new Holding());
    board->AddStrategy(holding);
    board->Build(level);
    Settle();
    board->TrySwap(Cell(2, 4), Cell(3, 4));
    Step(20);  // the collect and the falls are running
    EXPECT_GT(ActiveCellActionCount, 0);
    int stops = 0;
    board->StartAction(THolder<CActionBase>(new Chaining(board.Get(), &stops)));
    const auto cells = board->GetCells();
    board->Clear();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(board->IsIdle());
    EXPECT_EQ(ActiveCellActionCount, 0);
    for (const auto& cell : cells) EXPECT_FALSE(cell->busy);
    EXPECT_TRUE(board->GetStrategies().empty());
    EXPECT_EQ(holding->GetRefCount(), 1);  // the board let go of it
    holding.Reset();
    board->Clear();  // twice is harmless
    EXPECT_EQ(board->GetRefCount(), 1);
}

}  // namespace
