// The main menu's Play in the shipped game: the frame after the press already answers it while
// the island is not made yet; the island is made and first drawn under the clouds' full cover.

#include "PlayRun.h"

#include <gtest/gtest.h>

using namespace PlayTest;

namespace {

class MenuToIsland : public PlayFixture {};

TEST_F(MenuToIsland, TheIslandIsMadeUnderTheClouds) {
    NewPlayer();
    GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
    Instance_Base* play = run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get();
    Instance_Movie* layer = _ScreenMgr::Instance()->GetLayer().GetMovie();
    auto made = [&] { return layer->FindChild(u"IslandScreen") != nullptr; };
    ASSERT_FALSE(made());
    run->Click(play);
    EXPECT_FALSE(made()) << "the press made the island in the frame that answers it";
    Picture last = run->Draw();
    int frame = 0;
    for (; frame < 300 && !made(); ++frame) {
        last = run->Draw();
        run->Step();
    }
    ASSERT_TRUE(made());
    last.SaveIfAsked("clouds_over_the_menu");
    const double clouds = last.Share(0, 0, 1024, 768, [](uint32_t c) { return Picture::Luma(c) > 200; });
    // The clouds' fullest cover leaves the menu's edges in view.
    EXPECT_GT(clouds, 0.7) << "the island was made in view, after " << frame << " frames";
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IslandScreen") && !run->Find(u"MainMenuScreen"); }, 900));
}

}  // namespace
