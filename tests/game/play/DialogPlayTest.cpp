// The story's dialogs on the shipped pack: the replay of every block from the main menu's debug
// key, clicked through to its end.
#include "PlayRun.h"

#include "game/board/BoardObjects.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/DialogScreen.h"

#include <gtest/gtest.h>

using namespace PlayTest;

namespace {

class DialogPlay : public PlayFixture {
protected:
    void TearDown() override {
        DebugModeEnabled = false;
        PlayFixture::TearDown();
    }
};

TEST_F(DialogPlay, EveryBlockPlaysFromTheMainMenuAndClicksThroughBackToIt) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"NewPlayerScreen"); }));
    for (uint16_t key : {'A', 'N', 'N'}) run->Key(key);
    run->Step(2);
    run->Click(run->Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MainMenuScreen"); }));
    DebugModeEnabled = true;
    run->Key('D');
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"DialogScreen") && !FadeChanger::IsFading(); }));
    auto* dialog = instance_cast<DialogScreen>(run->Find(u"DialogScreen"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(dialog->GetRecords().size(), 12u) << "the pack's lines are found in its wrapper root";
    EXPECT_NE(LiveInstance(dialog->GetLeftFace()), nullptr);
    EXPECT_NE(LiveInstance(dialog->GetLeftBalloon()) ? LiveInstance(dialog->GetLeftBalloon())
                                                     : LiveInstance(dialog->GetRightBalloon()),
              nullptr);
    // A press every second, away from the skip button, until the dialog has led back.
    int presses = 0;
    const bool back = run->StepUntil(
        [&] {
            if (!run->Find(u"DialogScreen")) return run->Settled(u"MainMenuScreen");
            if (run->steps % 60 == 0 && !FadeChanger::IsFading()) {
                run->Press(300, 150);
                ++presses;
            }
            return false;
        },
        60 * 120);
    EXPECT_TRUE(back) << presses << " presses";
    EXPECT_GE(presses, 5);
}

}  // namespace
