#include "BoardFixture.h"

#include "engine/ui/UserInterface.h"
#include "game/board/FireStrategy.h"

using namespace BoardTest;

namespace {

TEST(FireDarkness, AlphaIsBlackOutsideSoftAtTheEdgeAndClearInside) {
    struct Case {
        float p;
        bool any;
        int alpha;
    };
    const Case cases[] = {
        {-0.01f, true, 255}, {-1111.0f, true, 255}, {0.0f, true, 250}, {5.0f, true, 125},
        {9.99f, true, 0},    {10.0f, true, 0},      {40.0f, true, 0},  {40.0f, false, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFireStrategy::DarknessAlpha(c.p, c.any), c.alpha) << "P " << c.p << " circles " << c.any;
    }
}

TEST(FireDarkness, CircleHoldsCellsByTheSelectionRule) {
    const AllowedArea fire{11, 5, 6};
    EXPECT_TRUE(CFireStrategy::InCircle(fire, 11, 5));
    EXPECT_TRUE(CFireStrategy::InCircle(fire, 13, 8));  // 3, 4 off: 25 <= 49
    EXPECT_TRUE(CFireStrategy::InCircle(fire, 4, 4));   // the +1 terms reach one further left
    EXPECT_FALSE(CFireStrategy::InCircle(fire, 18, 5));
    EXPECT_FALSE(CFireStrategy::InCircle(fire, 15, 10));
}

// A board under a real interface, so that the pointer's cell and the torch's place are the
// interface's own.
class FireTest : public InterfaceBoardTest {
protected:
    void SetUp() override {
        std::string xml = BoardLibraryXml();
        xml.insert(xml.rfind("</Definitions>"),
                   R"(<Definition type="movie" name="slot" length="1" fps="60"/>
<Definition type="movie" name="fireplace" length="1" fps="60"><Instance type="library" instancename="Fire" definition="slot" depth="1" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance></Definition>
<Definition type="movie" name="texture1.png" length="1" fps="60"/>
<Definition type="movie" name="texture2.png" length="1" fps="60"/>
)");
        ASSERT_NO_FATAL_FAILURE(StartBoardInterface(xml));
        GetLevelData().gameObjectDefs.resize(15);
        GetLevelData().gameObjectDefs[14].attributes = {14};
        GetLevelData().gameObjectDefs[14].movieName = u"fireplace";
    }
    void TearDown() override {
        InterfaceBoardTest::TearDown();
        fire.Reset();
    }

    struct Place {
        uint32_t column, row, width, height;
    };
    void BuildFire(const std::vector<std::string>& rows, const std::vector<Place>& places) {
        LevelDef def = MakeLevel(rows);
        for (const Place& f : places)
            def.placements.push_back(Placement(14, f.column, f.row, f.width, f.height));
        fire = CFireStrategy::Create();
        BuildBoard(std::move(def), {fire});
        rules->SetEnabled(false);  // the pattern has no moves: no reshuffle meanwhile
    }
    void Seconds(float s) { Step(static_cast<int>(s * 60.0f + 0.5f)); }
    // The pointer over a cell's centre, moved by (dx, dy) pixels.
    void PointAt(int32_t column, int32_t row, int dx = 0, int dy = 0) {
        const CellHolder cell = board->GetCell(column, row);
        ZelvEngine::Vector2 p{cell->x, cell->y};
        LiveInstance(board->GetBoardMovie())->LocalToGlobal(p);
        ui.OnMouseMove(static_cast<int16_t>(p.x + static_cast<float>(dx)),
                       static_cast<int16_t>(p.y + static_cast<float>(dy)));
    }
    int Count(int32_t id) const {
        return static_cast<int>(std::count_if(probe->values.begin(), probe->values.end(),
                                              [id](const auto& v) { return v.first == id; }));
    }
    Instance_Base* Flame(const CGameObjectBase& place) {
        Instance_Movie* holder = LiveMovie(LiveMovie(place.movie)->FindChildByPath(u"Fire"));
        return LiveInstance(holder->FindChildByPath(u"fire_1"));
    }
    bool Selectable(int32_t column, int32_t row) {
        return rules->IsCellSelectable(*board, board->GetCell(column, row));
    }

    THolder<CFireStrategy> fire;
};

TEST_F(FireTest, ALevelWithoutFirePlacesStaysLightAndIgnoresItsValues) {
    BuildFire(Pattern(8, 8), {});
    board->SetValue(ElapsedTime, 0, 3.0f);
    board->SetValue(CellClicked, 0, 0.0f, CellPair(2, 2));
    board->SetValue(ViewMoved, 0, 0.0f, CellPair(4, 4));
    Seconds(0.5f);
    EXPECT_FALSE(fire->IsActive());
    EXPECT_TRUE(board->AllowedAreas.empty());
    EXPECT_FALSE(LiveInstance(fire->GetNewLayer()));
    EXPECT_EQ(LiveMovie(host)->FindChild(u"text1"), nullptr);
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(FireTest, TheNearestFireLightsItselfAfterTwoSecondsAndBurnsAMinute) {
    BuildFire(Pattern(20, 10), {{10, 4, 3, 2}, {19, 9, 1, 1}});
    const auto places = board->GetObjectsWithAttribute(14);
    ASSERT_EQ(places.size(), 2u);
    // The fire place's cells are out of play and empty, its origin marked for the map.
    for (int32_t c = 10; c < 13; ++c) {
        for (int32_t r = 4; r < 6; ++r) {
            EXPECT_FALSE(board->GetCell(c, r)->inPlay);
            EXPECT_TRUE(board->GetCell(c, r)->busy);
            EXPECT_FALSE(board->GetCell(c, r)->HasChip());
        }
    }
    EXPECT_EQ(board->GetCell(10, 4)->floorMarker, 4);
    ASSERT_EQ(board->AllowedAreas.size(), 1u);
    EXPECT_EQ(sound.played, std::vector<std::string>{"Torch"});
    EXPECT_FALSE(Selectable(13, 8));

    board->SetValue(ElapsedTime, 0, 2.0f);
    EXPECT_TRUE(fire->GetBurningFires().empty());
    board->SetValue(ElapsedTime, 0, 2.05f);
    ASSERT_EQ(fire->GetBurningFires().size(), 1u);
    const CFireStrategy::LightCircle first = fire->GetBurningFires().front();
    EXPECT_EQ(CellPair(first.column, first.row), CellPair(11, 5));
    EXPECT_EQ(first.radius, 6);
    ASSERT_EQ(board->AllowedAreas.size(), 2u);
    EXPECT_EQ(Count(FireLit), 1);
    EXPECT_EQ(Count(MeterEnabled), 1);
    ASSERT_TRUE(Flame(*places[0]));
    EXPECT_EQ(sound.played.back(), "torch_on");
    EXPECT_TRUE(Selectable(13, 8));
    // The far fire place lies outside every light now: a click there does nothing.
    board->SetValue(CellClicked, 0, 0.0f, CellPair(19, 9));
    EXPECT_EQ(fire->GetBurningFires().size(), 1u);

    // Clicked again while it burns: a second circle without a flame of its own.
    Seconds(30.0f);
    board->SetValue(CellClicked, 0, 0.0f, CellPair(11, 4));
    ASSERT_EQ(fire->GetBurningFires().size(), 2u);
    EXPECT_FALSE(LiveInstance(fire->GetBurningFires().back().particle));
    EXPECT_EQ(Count(FireLit), 1);

    // The first circle ends at 60 s and takes the flame with it.
    Seconds(30.5f);
    EXPECT_EQ(fire->GetBurningFires().size(), 1u);
    EXPECT_FALSE(Flame(*places[0]));
    EXPECT_TRUE(Selectable(13, 8));
    Seconds(30.0f);
    EXPECT_TRUE(fire->GetBurningFires().empty());
    EXPECT_EQ(board->AllowedAreas.size(), 1u);
    EXPECT_FALSE(Selectable(13, 8));
}

TEST_F(FireTest, TheTorchFollowsThePointerOverAFirePlaceInLightAndGoesWithTheLevel) {
    BuildFire(Pattern(10, 8), {{2, 2, 1, 1}});
    PointAt(6, 6);
    Step();
    EXPECT_FALSE(LiveInstance(fire->GetTorchCursor()));

    PointAt(2, 2);
    Step();
    Instance_Base* torch = LiveInstance(fire->GetTorchCursor());
    ASSERT_TRUE(torch);
    EXPECT_EQ(torch->GetParent(), ui.GetRoot());
    PointAt(2, 2, 9, -7);
    Step();
    EXPECT_FLOAT_EQ(torch->GetX(), static_cast<float>(ui.GetRootRelativeX()));
    EXPECT_FLOAT_EQ(torch->GetY(), static_cast<float>(ui.GetRootRelativeY()));

    PointAt(6, 6);
    Step();
    EXPECT_FALSE(LiveInstance(fire->GetTorchCursor()));

    // Under the in-game menu the pointer shows no torch.
    board->SetMenuLock(kPauseMenu);
    PointAt(2, 2);
    Step();
    EXPECT_FALSE(LiveInstance(fire->GetTorchCursor()));
    board->SetMenuLock(kPauseNone);
    PointAt(2, 2, 3, 3);
    Step();
    ASSERT_TRUE(LiveInstance(fire->GetTorchCursor()));
    // A level ending under the torch takes it away: it would stay over every later screen.
    board->SetValue(LevelOver, 0, 2.0f);
    EXPECT_FALSE(LiveInstance(fire->GetTorchCursor()));

    // A burning fire place shows no torch.
    board->SetValue(CellClicked, 0, 0.0f, CellPair(2, 2));
    PointAt(6, 6);
    Step();
    PointAt(2, 2);
    Step();
    EXPECT_FALSE(LiveInstance(fire->GetTorchCursor()));
}

TEST_F(FireTest, ALightOnTheLastColumnIsDrawnAroundItsGridPlace) {
    BuildFire(Pattern(10, 8), {{2, 2, 1, 1}});
    // The view's centre may be the last column; the player's light then stands past the grid.
    board->SetValue(ViewMoved, 0, 0.0f, CellPair(9, 3));
    ASSERT_EQ(board->AllowedAreas.front().column, 10);
    const auto& dark = fire->GetDarkness();
    const int middle = CFireStrategy::kTexels / 2;
    EXPECT_EQ(dark[static_cast<size_t>(middle * CFireStrategy::kTexels + middle)], 0);
    EXPECT_EQ(dark[0], 255);
    EXPECT_EQ(dark.back(), 255);
    // The darkness moves with the view (the layers swap on every redraw).
    Seconds(2.0f);
    EXPECT_FALSE(LiveInstance(fire->GetOldLayer())->GetVisible());
    EXPECT_FLOAT_EQ(LiveInstance(fire->GetNewLayer())->GetOpacity(), 1.0f);
}

}  // namespace
