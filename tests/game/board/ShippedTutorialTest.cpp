// The shipped first level's tutorial: after the opening its first hint comes up, its "Ok" leads
// to the hint about the map piece, and the same player never sees them again on a replay.

#include "BoardFixture.h"
#include "ShippedPack.h"

#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "framework/FileDataStream.h"
#include "game/board/BoardHelpStrategy.h"
#include "game/board/GameScreen.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"

using namespace BoardTest;

namespace {

class ShippedTutorial : public ShippedLevelScreen {
protected:
    void SetUp() override {
        ShippedLevelScreen::SetUp();
        if (!Loaded()) return;
        ASSERT_TRUE(LoadShippedGameData());
        GetLevelData().levelOverrideText = "Stage1_1";
        GetSettings() = CSettings();  // the game data's default settings block set them
        GetCurrentProfile().levelNumber = 1;
        GetCurrentProfile().hintsEnabled = true;
    }
    CBoardHelpStrategy* Help() { return Strategy<CBoardHelpStrategy>(); }
    int32_t IndexOf(const char16_t* name) const {
        const auto& hints = GetGameData().hints;
        for (size_t i = 0; i < hints.size(); ++i) {
            if (hints[i].name == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
};

TEST_F(ShippedTutorial, TheFirstLevelsHintsComeOncePerPlayer) {
    const int32_t first = IndexOf(u"tutorial5");
    ASSERT_GE(first, 0);
    Open();
    Instance_Movie* hint = WaitForHint(u"tutorial5", 60 * 20);
    ASSERT_NE(hint, nullptr) << "the first hint never came";
    EXPECT_FALSE(screen->GetBoard()->IsPlayable()) << "the board waits until it is read";
    PressOk(hint);
    Instance_Movie* next = WaitForHint(u"tutorial8", 120);
    ASSERT_NE(next, nullptr) << "the first hint leads to the map piece's";
    PressOk(next);
    Step(60);
    EXPECT_EQ(Help()->GetCurrentHint(), -1);
    EXPECT_TRUE(screen->GetBoard()->IsIdle());
    const auto& shown = GetCurrentProfile().shownHints;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), static_cast<uint32_t>(first)), 1);

    // The same player on the same level again: no hint.
    Open();
    EXPECT_EQ(WaitForHint(u"tutorial5", 60 * 20), nullptr);
    EXPECT_EQ(Help()->GetCurrentHint(), -1);
}

}  // namespace
