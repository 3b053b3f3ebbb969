/*
 * Drives the minimap strategy through a real board built by the shared fixture and checks what it
 * shows and what it raises. Tests feed it board values such as limits, view moves and meter
 * stages, plus mouse events and timed steps, then read back its texels, markers, map position and
 * the values caught by the probe. The strategy has to be created on the host before the board is
 * built, because the build takes it in its strategy list. Hover and click tests also depend on the
 * meter stage being set first, since the map does not react to a hover until then.
 */
#include "BoardFixture.h"

#include "game/board/BoardMapStrategy.h"

using namespace BoardTest;

namespace {

class BoardMapTest : public BoardTestBase {
protected:
    // The base set-up comes first because the host used here belongs to it. The map is nested as
    // host, BottomPanel, Map, and has to exist before a strategy is created on that host.
    void SetUp() override {
        BoardTestBase::SetUp();
        Load(R"(<Definitions>
<Definition type="movie" name="BoardMapBack" length="1" fps="60"/>
<Definition type="movie" name="BoardMapBlend" length="1" fps="60"/>
<Definition type="movie" name="MapPoint" length="1" fps="60"/>
<Definition type="movie" name="MapPoint2" length="1" fps="60"/>
</Definitions>)");
        Instance_Movie* panel = LiveMovie(LiveMovie(host)->CreateEmptyInstance(u"BottomPanel"));
        map = panel->CreateEmptyInstance(u"Map");
        LiveInstance(map)->SetPosition(70.0f, 728.0f);
    }

    void BuildMap(const std::vector<std::string>& rows, const std::vector<PlacementDef>& objects = {}) {
        strategy = CBoardMapStrategy::Create(host);
        Build(rows, objects, {strategy});
    }
    // The view centred on a board-movie point.
    void LookAt(float x, float y) {
        // Moving the registration point is a plain change to the movie; the ViewMoved value raised
        // after it is what tells the strategies to look at the new view.
        LiveInstance(board->GetBoardMovie())->SetRegistrationPoint(x, y);
        board->SetValue(ViewMoved, 0, 0.0f, CellPair(1, 1));
    }
    int Count(int32_t id) const {
        return static_cast<int>(std::count_if(probe->values.begin(), probe->values.end(),
                                              [id](const auto& v) { return v.first == id; }));
    }
    // Every texel against the cell it stands for: unexplored land is clear, holes never show as
    // land; after a full repaint every texel of explored land is painted (brown or outline),
    // while a pass around the view paints a cell's texels only inside the view.
    void ExpectTexelsMatchCells(bool full) {
        // The ASSERT macros return only from this helper, so a mismatch ends the scan at the first
        // bad texel while the calling test runs on. On a board that is not square some texels map
        // to rows or columns outside it, where GetCell gives an empty holder, and those are
        // skipped.
        for (int32_t ty = 1; ty < CBoardMapStrategy::kTexels; ++ty) {
            for (int32_t tx = 1; tx < CBoardMapStrategy::kTexels; ++tx) {
                const CellPair c = strategy->TexelToCell(tx, ty);
                const CellHolder cell = board->GetCell(c.x, c.y);
                const uint32_t t = strategy->TexelAt(tx, ty);
                if (!cell) continue;
                if (cell->floorMarker < 0) {
                    ASSERT_NE(t, CBoardMapStrategy::kLand) << tx << "," << ty;
                } else if (cell->mark) {
                    if (full) {
                        ASSERT_TRUE(t == CBoardMapStrategy::kLand || t == CBoardMapStrategy::kOutline)
                            << tx << "," << ty;
                    }
                } else {
                    ASSERT_EQ(t, 0u) << tx << "," << ty;
                }
            }
        }
    }
    void Hover(bool in) {
        if (in) {
            strategy->OnMouseEnter(strategy->GetBack());
        } else {
            strategy->OnMouseLeave(strategy->GetBack());
        }
    }
    // Converts to whole steps at 60 a second; adding 0.5 rounds to the nearest, so 0.6 s is 36
    // steps even if the float product falls just short.
    void Seconds(float s) { Step(static_cast<int>(s * 60.0f + 0.5f)); }

    Handle_IMovie map;
    THolder<CBoardMapStrategy> strategy;
};

TEST_F(BoardMapTest, AWideBoardIsCentredInItsSquare) {
    BuildMap(Pattern(20, 8));
    // Rows centred: 20 - 8 = 12 spare rows of the square, six above.
    EXPECT_EQ(strategy->CellToTexel(0, 0), CellPair(0, 38));
    // The longer side sets the scale: 128 texels over 20 cells is 6.4 each. Column 19 starts at
    // 121.6, cut to 121, and row 7 with its six spare rows at 13 * 6.4 = 83.2, cut to 83.
    EXPECT_EQ(strategy->CellToTexel(19, 7), CellPair(121, 83));
    // Cutting the fraction makes the two conversions inexact inverses: cell row 0 starts at 38.4,
    // so texel 38 still belongs to the spare row above and gives row -1, while texel 39 gives row
    // 0.
    EXPECT_EQ(strategy->TexelToCell(0, 38), CellPair(0, -1));
    EXPECT_EQ(strategy->TexelToCell(127, 39), CellPair(19, 0));
    // A region of its own is centred the same way.
    board->SetValue(MoveLimits, 0, 2.0f);
    // The limit arguments run top, right, bottom, left and name the last cell included, while the
    // region's right and bottom are one past it: right 13 and bottom 5 become 14 and 6.
    board->SetValue(MoveLimits, 1, 13.0f);
    board->SetValue(MoveLimits, 2, 5.0f);
    board->SetValue(MoveLimits, 3, 4.0f);
    EXPECT_EQ(strategy->ShownRegion(), QZ::TRect<int32_t>(4, 2, 14, 6));
    EXPECT_EQ(strategy->CellToTexel(4, 2), CellPair(0, 38));
    // Ten columns give 12.8 texels a cell, so texel 127 is cell 9 of the square. That is column 4
    // + 9 = 13, and row 2 + 9 - 3 = 8 after the three spare rows, which lies below the region: the
    // result is not clamped.
    EXPECT_EQ(strategy->TexelToCell(127, 127), CellPair(13, 8));
    // All four limits back to 0: the whole board again.
    for (int32_t arg = 0; arg < 4; ++arg) board->SetValue(MoveLimits, arg, 0.0f);
    EXPECT_EQ(strategy->ShownRegion(), QZ::TRect<int32_t>(0, 0, 20, 8));
}

TEST_F(BoardMapTest, TheMapShowsTheCellsTheViewHasPassedAndKeepsThem) {
    std::vector<std::string> rows = Pattern(24, 10);
    // Rows are indexed first, so the hole covers cells (12, 4), (13, 4) and (12, 5), directly
    // under cell (12, 3), which is checked below.
    rows[4][12] = rows[4][13] = rows[5][12] = '#';
    BuildMap(rows);
    const QZ::TPoint<float> extent = board->GetBoardExtent();
    LookAt(extent.x / 2.0f, extent.y / 2.0f);
    ExpectTexelsMatchCells(false);
    EXPECT_TRUE(Cell(12, 3)->mark);
    EXPECT_FALSE(Cell(0, 5)->mark) << "the left edge is off screen";
    EXPECT_FALSE(Cell(23, 5)->mark);
    // The hole is outlined.
    const auto& texels = strategy->GetTexels();
    EXPECT_NE(std::find(texels.begin(), texels.end(), CBoardMapStrategy::kOutline), texels.end());

    LookAt(0.0f, extent.y / 2.0f);
    EXPECT_TRUE(Cell(0, 5)->mark);
    EXPECT_FALSE(Cell(23, 5)->mark);
    ExpectTexelsMatchCells(false);
    // A full repaint draws every explored cell, wherever the view is, and nothing else.
    board->SetValue(BonusShown, 0, 0.0f);
    EXPECT_TRUE(Cell(12, 3)->mark);
    ExpectTexelsMatchCells(true);
    const CellPair centre = strategy->CellToTexel(12, 3);
    // One texel in from the corner, because the cut corner can fall in the neighbour. Here a cell
    // is 128 / 24 = 5.33 texels and row 3 starts at 53.3, so texel row 53 still maps to row 2 and
    // 54 is the first of row 3.
    EXPECT_EQ(strategy->TexelAt(centre.x + 1, centre.y + 1), CBoardMapStrategy::kLand);
}

TEST_F(BoardMapTest, MarkersShowOnExploredSpecialCellsAndGoWhenThePieceIsFound) {
    BuildMap(Pattern(9, 7));
    Cell(3, 3)->floorMarker = 5;
    Cell(5, 2)->floorMarker = 4;
    Cell(6, 2)->floorMarker = 2;  // a bonus: no marker of its own
    // Writing floorMarker directly raises nothing, so a value that causes a full repaint is needed
    // before the markers can reflect the cells.
    board->SetValue(BonusShown, 0, 0.0f);
    ASSERT_EQ(strategy->GetMarkers().size(), 2u);
    EXPECT_TRUE(LiveInstance(strategy->GetMarkers().at(3 * 256 + 3)));
    // The handle is kept apart from the marker table, so the test can tell that the movie itself
    // is gone and not just its entry.
    const Handle_IMovie piece = strategy->GetMarkers().at(3 * 256 + 3);
    Cell(3, 3)->floorMarker = 0;
    board->SetValue(MapPieceFound, 0, 0.0f, CellPair(3, 3));
    EXPECT_EQ(strategy->GetMarkers().count(3 * 256 + 3), 0u);
    EXPECT_FALSE(LiveInstance(piece));
    EXPECT_EQ(strategy->GetMarkers().size(), 1u);
}

TEST_F(BoardMapTest, AShortHoverNeverRaisesAndTheNextHoverDoes) {
    BuildMap(Pattern(20, 8));
    Hover(true);
    Seconds(0.5f);
    EXPECT_FALSE(strategy->IsRaised()) << "not usable before the meter is full";

    board->SetValue(MeterStage, 0, 3.0f);
    Hover(true);
    Seconds(0.1f);
    Hover(false);
    Seconds(0.5f);
    EXPECT_FALSE(strategy->IsRaised());
    // Leaving early takes the timer below zero rather than stopping it at zero, and the next hover
    // must still raise the map within 0.6 s.
    EXPECT_LT(strategy->GetHoverTimer(), 0.0f);

    // The resting place is read before the raise, so the test can check that the map shifts right
    // and up as it grows and returns to exactly the same x.
    const QZ::TPoint<float> home(LiveInstance(map)->GetX(), LiveInstance(map)->GetY());
    Hover(true);
    Seconds(0.6f);
    EXPECT_TRUE(strategy->IsRaised());
    EXPECT_FLOAT_EQ(LiveInstance(map)->GetScaleX(), 1.5f);
    EXPECT_GT(LiveInstance(map)->GetX(), home.x);
    EXPECT_LT(LiveInstance(map)->GetY(), home.y);
    Hover(false);
    Seconds(0.6f);
    EXPECT_FALSE(strategy->IsRaised());
    EXPECT_FLOAT_EQ(LiveInstance(map)->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(LiveInstance(map)->GetX(), home.x);
}

TEST_F(BoardMapTest, AClickOnTheRaisedMapJumpsWhereItPointsAndUsesTheMapUp) {
    BuildMap(Pattern(20, 8));
    board->SetValue(MeterStage, 0, 3.0f);
    Hover(true);
    Seconds(0.6f);
    ASSERT_TRUE(strategy->IsRaised());
    Instance_Movie* back = LiveMovie(strategy->GetBack());
    // The middle of the drawn map is the middle of the board (a back without a picture is as
    // large as the texture).
    Vector2 middle{64.0f, 64.0f};
    // Converts the point in place, as ClickAt takes global coordinates. At 6.4 texels a cell, 64
    // is column 10, and row 10 less the six spare rows is row 4.
    back->LocalToGlobal(middle);
    strategy->ClickAt(middle.x, middle.y);
    ASSERT_EQ(Count(MapJump), 1);
    EXPECT_EQ(probe->extras.back(), CellPair(10, 4));
    EXPECT_FALSE(strategy->IsUsable());
    strategy->ClickAt(middle.x, middle.y);
    EXPECT_EQ(Count(MapJump), 1) << "used up until the meter fills again";
    EXPECT_EQ(Count(MapClickRefused), 0) << "a day level says nothing";
}

TEST_F(BoardMapTest, AClickBeforeTheMeterIsFullIsRefusedOnANightLevel) {
    GetLevelData().gameObjectDefs.resize(15);
    // A placed object with this attribute is what makes the level a night level here; the meter
    // stage is left unset, so the click has to be refused.
    GetLevelData().gameObjectDefs[14].attributes = {14};
    PlacementDef fire;
    fire.definitionIndex = 14;
    fire.position.first = 2;
    fire.position.second = 2;
    BuildMap(Pattern(9, 7), {fire});
    strategy->ClickAt(0.0f, 0.0f);
    EXPECT_EQ(Count(MapClickRefused), 1);
    EXPECT_EQ(Count(MapJump), 0);
}

TEST_F(BoardMapTest, ValuesBeforeStartAndAPanelWithoutAMapDoNothing) {
    host = root->CreateEmptyInstance(u"Bare");
    THolder<CBoardMapStrategy> loose = CBoardMapStrategy::Create(host);
    Build(Pattern(5, 5));
    // This strategy is not in the build's list, so the board never starts it and the test can call
    // it by hand, with values arriving ahead of Start.
    loose->OnValueChanged(*board, MoveLimits, 3, 0.0f, CellPair());
    loose->OnValueChanged(*board, ViewMoved, 0, 0.0f, CellPair());
    loose->Start(*board);
    float step = CActionBase::kStep;
    loose->Update(*board, step);
    loose->OnMouseEnter(Handle_IMovie());
    loose->ClickAt(1.0f, 1.0f);
    EXPECT_FALSE(LiveInstance(loose->GetBack()));
}

}  // namespace
