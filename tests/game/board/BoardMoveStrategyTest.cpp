#include "BoardFixture.h"

#include "game/board/BoardMoveStrategy.h"

#include <set>

using namespace BoardTest;

namespace {

class BoardMoveTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        GetCurrentProfile() = PlayerProfile();
        GetCurrentProfile().levelNumber = 9;
    }

    // Each build on a host of its own: the last board's movie leaves its host only when that
    // updates.
    void BuildMoving(const std::vector<std::string>& rows) {
        if (board) board->Clear();
        host = root->CreateEmptyInstance(MakeAnimName());
        move = CBoardMoveStrategy::Create();
        Build(rows, {}, {move});
    }
    int Count(int32_t id) const {
        return static_cast<int>(std::count_if(probe->values.begin(), probe->values.end(),
                                              [id](const auto& v) { return v.first == id; }));
    }
    float Last(int32_t id) const {
        for (auto it = probe->values.rbegin(); it != probe->values.rend(); ++it) {
            if (it->first == id) return it->second;
        }
        return -1.0f;
    }
    Instance_Base* BoardMovie() const { return LiveInstance(board->GetBoardMovie()); }
    void Jump(int32_t column, int32_t row) { board->SetValue(MapJump, 0, 0.0f, CellPair(column, row)); }
    // Steps through a running swing and what follows it.
    void FinishSwing() {
        for (int i = 0; i < 200 && move->IsSwinging(); ++i) Step();
        Settle();
    }
    void Limit(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        board->SetValue(MoveLimits, 0, static_cast<float>(top));
        board->SetValue(MoveLimits, 1, static_cast<float>(right));
        board->SetValue(MoveLimits, 2, static_cast<float>(bottom));
        board->SetValue(MoveLimits, 3, static_cast<float>(left));
    }

    THolder<CBoardMoveStrategy> move;
};

TEST_F(BoardMoveTest, EdgePatternsMatchEveryFittingNeighbourhood) {
    struct Case {
        std::vector<std::string> rows;
        int32_t column, row;
        std::vector<int32_t> patterns;
    };
    // clang-format off
    const Case cases[] = {
        {{"AAA", "A#A", "AAA"}, 1, 1, {5}},
        {{"#AA", "AAA"}, 0, 0, {2, 16}},
        {{"AA#", "AAA"}, 2, 0, {1, 17}},
        {{"AAA", "##A", "AAA"}, 0, 1, {9, 10}},
        {{"A#A", "###", "A#A"}, 1, 1, {3, 4}},
        // where the land's edge turns, its top and bottom rims reach the corner
        {{"AA#", "AA#", "###"}, 1, 2, {9}},
        {{"###", "AA#", "AA#"}, 1, 0, {10}},
        // a notch gets its top and bottom once
        {{"AAA", "A##", "AAA"}, 1, 1, {6}},
    };
    // clang-format on
    for (const Case& c : cases) {
        BuildMoving(c.rows);
        EXPECT_EQ(CBoardMoveStrategy::MatchingEdgePatterns(*board, c.column, c.row), c.patterns)
            << c.rows[0] << " at " << c.column << "," << c.row;
        board->Clear();
    }
}

TEST_F(BoardMoveTest, OpeningLocksTheBoardThenGivesItBackUnlessTheLevelEnded) {
    BuildMoving(Pattern(6, 4));
    Step();
    EXPECT_EQ(board->GetPauseType(), kPauseCamera);
    EXPECT_EQ(BoardMovie()->GetOpacity(), 0.0f);
    EXPECT_EQ(LiveInstance(board->GetCell(0, 0)->GetChip()->movie)->GetScaleX(), 0.0f);
    Settle();
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_EQ(BoardMovie()->GetOpacity(), 1.0f);
    EXPECT_EQ(LiveInstance(board->GetCell(5, 3)->GetChip()->movie)->GetScaleX(), 1.0f);
    EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), "Rotating Key 2"), 1)
        << ::testing::PrintToString(sound.played);

    board->Clear();
    BuildMoving(Pattern(6, 4));
    Step(10);
    board->SetLevelOver(2);
    board->SetMenuLock(kPauseLevelEnding);
    Settle();
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding);
}

TEST_F(BoardMoveTest, WindowAndVisibilityFollowTheViewToEveryEdge) {
    BuildMoving(Pattern(30, 20));
    Settle();
    EXPECT_EQ(move->GetCentreCell(), CellPair(15, 10));
    EXPECT_EQ(board->ActiveWindow, (std::array<int32_t, 4>{7, 5, 24, 16}));
    EXPECT_TRUE(board->GetCell(7, 5)->visible);
    EXPECT_FALSE(board->GetCell(6, 5)->visible);
    EXPECT_FALSE(board->GetCell(25, 16)->visible);

    // Swings to the four corners are pulled in to 6 columns and 4 rows, and bring every edge
    // cell into view on the way.
    std::set<std::pair<int32_t, int32_t>> seen;
    const CellPair corners[] = {{0, 0}, {29, 0}, {0, 19}, {29, 19}};
    const CellPair centres[] = {{6, 4}, {24, 4}, {6, 16}, {24, 16}};
    for (int i = 0; i < 4; ++i) {
        Jump(corners[i].x, corners[i].y);
        FinishSwing();
        EXPECT_FALSE(move->IsSwinging());
        EXPECT_EQ(move->GetCentreCell(), centres[i]);
        for (const CellHolder& cell : board->GetCells()) {
            if (cell->visible) seen.insert({cell->column, cell->row});
        }
    }
    for (int32_t c = 0; c < 30; ++c) {
        EXPECT_TRUE(seen.count({c, 0}) && seen.count({c, 19})) << c;
    }
    for (int32_t r = 0; r < 20; ++r) {
        EXPECT_TRUE(seen.count({0, r}) && seen.count({29, r})) << r;
    }
}

TEST_F(BoardMoveTest, SwingZoomsOutMidwayLocksTheBoardAndRestoresTheScale) {
    BuildMoving(Pattern(30, 20));
    Settle();
    probe->values.clear();
    Jump(20, 12);
    EXPECT_TRUE(move->IsSwinging());
    EXPECT_EQ(board->GetPauseType(), kPauseCamera);
    EXPECT_EQ(Last(MeterFill), 0.0f);
    Step(45);  // half of 1.5 s
    EXPECT_NEAR(BoardMovie()->GetScaleX(), 0.6f, 1e-3f);
    Step(46);
    EXPECT_FALSE(move->IsSwinging());
    EXPECT_EQ(BoardMovie()->GetScaleX(), 1.0f);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_EQ(Count(SwingDone), 1);
    EXPECT_EQ(BoardMovie()->GetRegistrationX(), board->GetCell(20, 12)->x);
    EXPECT_EQ(move->GetCentreCell(), CellPair(20, 12));
}

TEST_F(BoardMoveTest, SwingRedirectsIntoTheLimitsAndSkipsWhenNoCellIsLeft) {
    std::vector<std::string> rows = Pattern(30, 20);
    rows[12][20] = '#';  // (20, 12) holds no chip
    BuildMoving(rows);
    Settle();
    // No chip at the target: the nearest chip, without a redirect.
    Jump(20, 12);
    FinishSwing();
    EXPECT_EQ(Count(SwingRedirected), 0);
    const CellPair centre = move->GetCentreCell();
    EXPECT_EQ(std::abs(centre.x - 20) + std::abs(centre.y - 12), 1);

    Limit(0, 0, 9, 7);
    EXPECT_EQ(move->GetLimits(), (std::array<int32_t, 4>{0, 0, 9, 7}));
    Jump(15, 10);
    EXPECT_EQ(Count(SwingRedirected), 1);
    EXPECT_EQ(probe->extras.back(), CellPair(15, 10));
    FinishSwing();
    // The view stays inside the opened part: the limit rectangle less the board rectangle.
    const float d = 64.0f;
    EXPECT_LE(BoardMovie()->GetRegistrationX(), 10 * d - (1014 - 574 + d / 2));
    EXPECT_LE(BoardMovie()->GetRegistrationY(), 8 * d - (689 - 377 + d / 2));

    // Nowhere a chip: no cell to swing to, and the meter is kept.
    BuildMoving({"####", "####", "####"});
    Settle();
    board->SetValue(MeterFill, 1, 0.5f);
    Jump(1, 1);
    EXPECT_FALSE(move->IsSwinging());
    EXPECT_EQ(move->GetMeter(), 0.5f);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
}

TEST_F(BoardMoveTest, SwapsDriftTheViewByUpToFourCellsAndTheFirstLevelNotAtAll) {
    BuildMoving(Pattern(30, 20));
    Settle();
    CellList four(4), five(5);
    move->OnCellsEvent(*board, kStateSwap, 18, 10, four);
    const QZ::TPoint<float> v4 = move->GetVelocity();
    EXPECT_NEAR(v4.x, 0.4f * 3 / 3 * 4, 1e-5f);
    EXPECT_EQ(v4.y, 0.0f);
    move->OnCellsEvent(*board, kStateCellAction, 18, 10, five);  // cascades do not drift
    EXPECT_EQ(move->GetVelocity().x, v4.x);
    const float before = BoardMovie()->GetRegistrationX();
    Settle();
    Step(400);
    EXPECT_EQ(move->GetVelocity().x, 0.0f);
    const float after = BoardMovie()->GetRegistrationX();
    EXPECT_GT(after, before + 50.0f);
    EXPECT_EQ(after, std::trunc(after));  // snapped to a whole point when it stops
    board->Clear();

    BuildMoving(Pattern(30, 20));
    move->OnCellsEvent(*board, kStateSwap, 18, 10, five);
    EXPECT_EQ(move->GetVelocity().x, v4.x);
    board->Clear();

    GetCurrentProfile().levelNumber = 1;
    BuildMoving(Pattern(30, 20));
    EXPECT_EQ(move->GetSpeedFactor(), 0.0f);
    move->OnCellsEvent(*board, kStateSwap, 18, 10, four);
    EXPECT_EQ(move->GetVelocity().x, 0.0f);
}

// Fast swaps far to one side (a wind storm triples the drift) would carry an unlimited view
// past the board until its window held no cell; the view stops over the board's last cell.
TEST_F(BoardMoveTest, ADriftFarPastTheBoardStopsWithTheViewOverItsEdge) {
    BuildMoving(Pattern(30, 12));
    Settle();
    board->SetValue(MoveSpeedFactor, 0, 3.0f);
    CellList four(4);
    for (int i = 0; i < 6; ++i) move->OnCellsEvent(*board, kStateSwap, 29, 11, four);
    Step(600);
    const CellHolder last = board->GetCell(29, 11);
    EXPECT_EQ(BoardMovie()->GetRegistrationX(), last->x);
    EXPECT_EQ(BoardMovie()->GetRegistrationY(), last->y);
    EXPECT_GE(move->GetCentreCell().x, 28);
    const auto& w = board->ActiveWindow;
    EXPECT_TRUE(w[0] <= 28 && w[1] <= 10) << w[0] << "," << w[1];
    EXPECT_TRUE(board->GetCell(28, 10)->visible);
}

// A lock's limits on a board that fits the view, with their open left and top sides, pinned the
// view to the limits' far corner and pushed the board's other cells out of view; and the build's
// middle cell counts the hole column and row. Each axis the board fits opens on its floor cells'
// middle and stays there through limits and drifts; an axis it does not fit is still limited.
TEST_F(BoardMoveTest, ABoardOpensCentredOnTheAxesItFitsAndLimitsMoveOnlyTheOthers) {
    const float d = 64.0f;
    struct Case {
        int width, height;
        bool fits;
        float x, y;  // the registration point after the limits
    } cases[] = {
        {12, 8, true, 10 * d / 2, 6 * d / 2},
        {30, 8, false, 10 * d - (1014 - 574 + d / 2), 6 * d / 2},  // too wide: the limits keep x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<std::string> rows = Pattern(c.width, c.height);
        for (std::string& row : rows) row.back() = '#';
        rows.back() = std::string(static_cast<size_t>(c.width), '#');
        BuildMoving(rows);
        Settle();
        EXPECT_EQ(BoardMovie()->GetRegistrationY(), c.y);
        if (c.fits) {
            EXPECT_EQ(BoardMovie()->GetRegistrationX(), c.x);
        }
        Limit(0, 0, 9, 3);
        CellList four(4);
        move->OnCellsEvent(*board, kStateSwap, c.width - 2, c.height - 2, four);
        Step(300);
        EXPECT_EQ(BoardMovie()->GetRegistrationX(), c.x);
        EXPECT_EQ(BoardMovie()->GetRegistrationY(), c.y);
        if (!c.fits) continue;
        for (const CellHolder& cell : board->GetCells()) {
            if (cell->FloorTile() && cell->FloorTile()->kind > 0) {
                EXPECT_TRUE(cell->visible) << cell->column << ", " << cell->row;
            }
        }
    }
}

TEST_F(BoardMoveTest, MeterFillsWithResourcesFromLevelEightAndAJumpSpendsIt) {
    GetCurrentProfile().levelNumber = 7;
    BuildMoving(Pattern(30, 20));
    EXPECT_FALSE(move->IsMeterEnabled());
    EXPECT_EQ(Last(MeterEnabled), 0.0f);
    board->SetValue(ResourceCollected, 0, 1.0f);
    EXPECT_EQ(move->GetMeter(), 0.0f);
    EXPECT_EQ(Count(MeterFill), 1);  // raised in every case
    board->Clear();

    GetCurrentProfile().levelNumber = 8;
    BuildMoving(Pattern(30, 20));
    Settle();
    EXPECT_TRUE(move->IsMeterEnabled());
    board->SetValue(ResourceCollected, 0, 1.0f);
    board->SetValue(ResourceCollected, 0, 1.0f);
    EXPECT_NEAR(move->GetMeter(), 0.009f, 1e-6f);
    EXPECT_NEAR(Last(MeterFill), 0.009f, 1e-6f);
    board->SetValue(MeterFill, 1, 3.0f);
    EXPECT_EQ(move->GetMeter(), 1.0f);
    Jump(15, 10);
    EXPECT_EQ(move->GetMeter(), 0.0f);
    EXPECT_EQ(Last(MeterFill), 0.0f);
}

}  // namespace
