// The first level of the shipped pack ended both ways: its map piece found opens the
// results, which count up, take a press to finish and lead to the island; a loss opens the lost
// screen, whose replay opens the level afresh.

#include "ShippedPack.h"

#include "engine/ui/Button.h"
#include "game/screens/LevelResultsScreens.h"

using namespace BoardTest;

namespace {

class ShippedResults : public ShippedLevelScreen {
protected:
    void SetUp() override {
        libraries.push_back(u"other");  // the island, which the results lead to
        ShippedLevelScreen::SetUp();
        if (!Loaded()) return;
        GetLevelData().levelOverrideText = "Stage1_1";
        GetCurrentProfile().levelNumber = 1;
        Open();
        if (HasFatalFailure()) return;
        Step(120);
    }
    void TearDown() override {
        ShippedLevelScreen::TearDown();
        DebugModeEnabled = false;
    }
    // Steps until the level screen has opened its results (at most limit steps).
    Screen* WaitForResults(int limit) {
        for (int i = 0; i < limit && !LiveInstance(screen->GetResultsScreen()); ++i) Step();
        Step(5);
        return instance_cast<Screen>(LiveInstance(screen->GetResultsScreen()));
    }
};

TEST_F(ShippedResults, FindingTheMapPieceWinsAndTheResultsLeadToTheIsland) {
    ASSERT_EQ(screen->GetBoard()->GetObjectsWithAttribute(1).size(), 1u);
    DebugModeEnabled = true;
    screen->OnKeyDown(screen->GetHandle(), '0');  // reveals the piece
    auto* results = instance_cast<LevelStatisticsScreen>(WaitForResults(1200));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(screen->GetBoard()->GetLevelOver(), 2);
    // No artefact owed: the piece is a missing piece of the first habitat's puzzle.
    ASSERT_EQ(results->GetStatistics().collectedNames.size(), 1u);
    EXPECT_EQ(results->GetStatistics().collectedNames[0].rfind(u"Stage1_", 0), 0u);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
    Step(30);
    EXPECT_EQ(results->GetPhase(), 1);
    results->OnMouseDown(results->GetHandle(), 0);
    Step(10);
    ASSERT_EQ(results->GetPhase(), 5);
    auto* ok = instance_cast<Button>(LiveInstance(results->FindChildByPath(u"OkButton")));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->GetVisible());
    results->OnButtonClick(ok);
    Step(180);
    EXPECT_FALSE(screens->FindScreen(u"LevelCompleteScreen"));
    EXPECT_FALSE(screens->FindScreen(u"GameScreen"));
}

TEST_F(ShippedResults, ALossOffersAReplayOfTheLevel) {
    DebugModeEnabled = true;
    screen->OnKeyDown(screen->GetHandle(), '9');
    auto* lost = instance_cast<LevelLostScreen>(WaitForResults(1200));
    ASSERT_NE(lost, nullptr);
    auto* replay = instance_cast<Button>(LiveInstance(lost->FindChildByPath(u"ReplayButton")));
    ASSERT_NE(replay, nullptr);
    lost->OnButtonClick(replay);
    Step(90);
    EXPECT_FALSE(screens->FindScreen(u"LevelLostScreen"));
    auto* again = instance_cast<GameScreen>(screens->FindScreen(u"GameScreen"));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetBoard(), nullptr);
    EXPECT_EQ(again->GetBoard()->GetLevelOver(), 0);
    EXPECT_EQ(again->GetStageName(), "Stage1_1");
}

}  // namespace
