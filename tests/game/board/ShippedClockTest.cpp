// The shipped levels' clock against what holds the board: a hint left open, the first level's
// two tutorial hints, an armed power-up when the time runs out, and the freeze's veil.

#include "BoardFixture.h"
#include "ShippedPack.h"

#include "engine/scene/DefinitionMovie.h"
#include "framework/FileDataStream.h"
#include "game/board/BoardDressing.h"
#include "game/board/BonusStrategy.h"
#include "game/board/GameScreen.h"
#include "game/board/PowerUps.h"
#include "game/board/StatisticStrategy.h"
#include "game/core/Game.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"

#include <algorithm>
#include <cmath>

using namespace BoardTest;

namespace {

class ShippedClock : public ShippedLevelScreen {
protected:
    void SetUp() override {
        ShippedLevelScreen::SetUp();
        if (!Loaded()) return;
        ASSERT_TRUE(LoadShippedGameData());
        GetSettings() = CSettings();
        GetCurrentProfile().hintsEnabled = true;
    }
    // The level's screen once its opening has played and the player has the board.
    void OpenLevel(const char* level) {
        GetLevelData().levelOverrideText = level;
        Open();
        for (int i = 0; i < 60 * 20 && !Board().IsPlayable(); ++i) Step();
        ASSERT_TRUE(Board().IsPlayable()) << level << ": the opening never handed over the board";
    }
    CMatchBoard& Board() { return *screen->GetBoard(); }
    float Elapsed() { return Strategy<CBoardStatisticStrategy>()->GetElapsed(); }
    uint32_t ClockFrame() {
        Instance_Movie* clock = LiveMovie(screen->FindChildByPath(u"LeftPanel.Clock"));
        return clock ? clock->GetFrame() : 0;
    }
    float NightOpacity() {
        CBoardBackStrategy* back = Strategy<CBoardBackStrategy>();
        Instance_Base* night = back ? LiveInstance(back->GetNight()) : nullptr;
        return night ? night->GetOpacity() : 0.0f;
    }
    // The game-object definition of the level table that pays this power-up.
    static int32_t DefinitionOf(int32_t item) {
        const auto& defs = GetLevelData().gameObjectDefs;
        for (size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].bonusItemId == static_cast<uint32_t>(item)) return static_cast<int32_t>(i);
        }
        return -1;
    }
};

// A power-up's first collection opens its hint; left open for 100 s the clock, its dial and the
// sky stand, and after OK the level goes on where it was.
TEST_F(ShippedClock, AHintLeftOpenHoldsTheClockTheDialAndTheSky) {
    struct Case {
        const char* level;
        int32_t item;
        const char16_t* hint;
    };
    for (const Case& c : {Case{"Stage1_2", kPowerUpLightning, u"Lightning_n"},
                          Case{"Stage1_20", kPowerUpHurricane, u"Hurricane_n"}}) {
        SCOPED_TRACE(c.level);
        GetCurrentProfile().shownHints.clear();
        ASSERT_NO_FATAL_FAILURE(OpenLevel(c.level));
        const int32_t definition = DefinitionOf(c.item);
        ASSERT_GE(definition, 0);
        Step(60);
        Board().SetValue(PowerUpCollected, definition, 0.0f, CellPair(3, 3));
        Instance_Movie* hint = WaitForHint(c.hint, 300);
        ASSERT_NE(hint, nullptr) << "the power-up's hint did not open";
        const float elapsed = Elapsed();
        const uint32_t frame = ClockFrame();
        const float night = NightOpacity();
        Step(100 * 60);
        ASSERT_EQ(Board().GetLevelOver(), 0) << "the level ended under the hint";
        EXPECT_FLOAT_EQ(Elapsed(), elapsed) << "the clock ran under the hint";
        EXPECT_EQ(ClockFrame(), frame);
        EXPECT_FLOAT_EQ(NightOpacity(), night) << "the sky went on to night";

        PressOk(hint);
        Step(3 * 60);
        EXPECT_EQ(Board().GetLevelOver(), 0) << "time was up at once after the hint";
        EXPECT_GT(Elapsed(), elapsed + 2.0f) << "the clock did not run again";
        EXPECT_LT(Elapsed(), elapsed + 3.1f);
    }
}

// The pause overlay (the window lost the focus), the level's menu and any other popup that
// takes the mouse hold the clock and the board alike: no swap is taken under them.
TEST_F(ShippedClock, ThePauseOverlayTheMenuAndAPopupHoldTheClockAndTheBoard) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel("Stage1_2"));
    Step(60);
    CellList moves;
    Board().GetMatchStrategy()->FindPossibleMoves(Board(), moves);
    ASSERT_GE(moves.size(), 2u);
    const float start = Elapsed();
    screen->OnMessage(u"GamePause", u"On");
    Step(10 * 60);
    EXPECT_FLOAT_EQ(Elapsed(), start) << "the clock ran under the pause overlay";
    EXPECT_FALSE(Board().TrySwap(moves[0], moves[1])) << "a swap under the pause overlay";
    screen->OnMessage(u"GamePause", u"Off");
    Step(60);
    const float resumed = Elapsed();
    EXPECT_GT(resumed, start + 0.9f);

    // The game's notice (a save that failed, say), which takes the mouse over the whole window.
    ASSERT_TRUE(LiveInstance(screens->CreateScreen(Game::kNotice, u"", false, false)));
    Step(10 * 60);
    EXPECT_FLOAT_EQ(Elapsed(), resumed) << "the clock ran under the popup";
    EXPECT_FALSE(Board().TrySwap(moves[0], moves[1])) << "a swap under the popup";
    screens->CloseScreen(Game::kNotice, true);
    for (int i = 0; i < 120 && !Board().IsPlayable(); ++i) Step();
    ASSERT_TRUE(Board().IsPlayable()) << "the board stays held once the popup is gone";
    Step(60);
    const float afterPopup = Elapsed();
    EXPECT_GT(afterPopup, resumed + 0.9f);

    screen->OpenMenu();
    Step(10 * 60);
    EXPECT_FLOAT_EQ(Elapsed(), afterPopup) << "the clock ran under the menu";
    EXPECT_FALSE(Board().TrySwap(moves[0], moves[1])) << "a swap under the menu";
}

// A first-time player who reads each of the first level's two hints for a minute still has the
// level's whole time to play.
TEST_F(ShippedClock, TheFirstLevelLeavesItsWholeTimeToAPlayerWhoReadsBothHints) {
    GetCurrentProfile().levelNumber = 1;
    GetLevelData().levelOverrideText = "Stage1_1";
    Open();
    for (const char16_t* name : {u"tutorial5", u"tutorial8"}) {
        ASSERT_NE(WaitForHint(name, 60 * 20), nullptr) << WideToNarrow(name) << " never came";
        Step(60 * 60);
        Instance_Movie* hint = LiveMovie(screen->FindChildByPath(name));
        ASSERT_NE(hint, nullptr) << "the level ended under " << WideToNarrow(name);
        PressOk(hint);
    }
    for (int i = 0; i < 120 && !Board().IsPlayable(); ++i) Step();
    ASSERT_TRUE(Board().IsPlayable());
    const float limit = Board().GetLevel()->timeLimit;
    EXPECT_EQ(Board().GetLevelOver(), 0);
    EXPECT_LT(Elapsed(), 1.0f) << "of " << limit << " s, reading took " << Elapsed();
}

// An armed power-up whose pointer rests on the board when the time runs out goes back to its
// slot, and the level ends: its highlight does not hold the board's worker.
TEST_F(ShippedClock, AnArmedPowerUpGoesBackWhenTheTimeRunsOut) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel("Stage1_2"));
    CPowerUpPanel& panel = Strategy<CDefaultBonusStrategy>()->GetPanel();
    const IconHolder icon =
        CPowerUpIcon::Create(DefinitionOf(kPowerUpLightning), Board().GetHostMovie(), kPowerUpLightning);
    ASSERT_TRUE(icon);
    panel.AddIcon(icon);
    for (int i = 0; i < 120 && panel.IsBusy(); ++i) Step();
    panel.OnMouseDown(icon->movie, 0);
    ASSERT_EQ(panel.GetArmedIcon(), icon);
    // The pointer on a board cell with a chip in the middle of the view.
    const auto& w = Board().ActiveWindow;
    const CellHolder cell = Board().GetCell((w[0] + w[2]) / 2, (w[1] + w[3]) / 2);
    ASSERT_TRUE(cell && cell->HasChip());
    ZelvEngine::Vector2 p{cell->x, cell->y};
    LiveInstance(Board().GetBoardMovie())->LocalToGlobal(p);
    ui.OnMouseMove(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    Step(30);
    ASSERT_NE(panel.GetHighlight(), nullptr) << "the armed icon shows no target";

    Board().SetValue(LevelLost, 0, 0.0f);  // the time is up
    for (int i = 0; i < 10 * 60 && !Board().IsIdle(); ++i) Step();
    EXPECT_TRUE(Board().IsIdle()) << "the level's end waits on the armed icon";
    EXPECT_FALSE(panel.GetArmedIcon());
    EXPECT_EQ(panel.GetHighlight(), nullptr);
    const auto& slots = panel.GetSlots();
    EXPECT_NE(std::find(slots.begin(), slots.end(), icon), slots.end())
        << "the icon is not back in the panel";
}

// The freeze's veil closes at the pace of its drawing, not twice as fast.
TEST_F(ShippedClock, TheFreezeVeilClosesAtItsOwnPace) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel("Stage1_2"));
    const THolder<CPowerUpsBase> freeze = CPowerUpsBase::Create(kPowerUpFreeze, 0, 0, screen->GetBoard(), -1);
    ASSERT_TRUE(freeze);
    Board().StartAction(freeze);
    Step(60);
    const Handle_IMovie veil = static_cast<CFreeze*>(freeze.Get())->GetMovie();
    Instance_Movie* movie = LiveMovie(veil);
    ASSERT_NE(movie, nullptr);
    uint32_t hide = 0;
    ASSERT_TRUE(movie->FindLabelFrame(u"hide", hide));
    ASSERT_NE(movie->GetDefinition(), nullptr);
    // From "hide" to the last frame, where it stops, at the drawing's own rate.
    const float expected = static_cast<float>(movie->GetNumFrames() - 1 - hide) /
                           static_cast<float>(movie->GetDefinition()->GetFps()) * 60.0f;
    freeze->SetFinished(true);
    int steps = 0;
    for (; steps < 600 && LiveInstance(veil); ++steps) Step();
    EXPECT_FALSE(LiveInstance(veil));
    EXPECT_NEAR(static_cast<float>(steps), expected, 4.0f) << "the veil's closing took " << steps << " steps";
}

}  // namespace
