// The main menu's Play in the shipped game: the frame after the press already answers it while
// the screen it leads to is not made yet; the intro comic of a first Play, or the island, is
// made and first drawn under the clouds' full cover.

#include "PlayRun.h"

#include <gtest/gtest.h>

using namespace PlayTest;

namespace {

class MenuToIsland : public PlayFixture {};

TEST_F(MenuToIsland, TheNextScreenIsMadeUnderTheClouds) {
    struct Case {
        const char* name;
        bool firstPlay;
        const char16_t* next;
    } cases[] = {
        {"a first Play", true, u"ComicsScreen1"},
        {"a later Play", false, u"IslandScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        if (!c.firstPlay) GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
        Instance_Movie* layer = _ScreenMgr::Instance()->GetLayer().GetMovie();
        auto made = [&] { return layer->FindChild(c.next) != nullptr; };
        ASSERT_FALSE(made());
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
        EXPECT_FALSE(made()) << "the press made the screen in the frame that answers it";
        Picture last = run->Draw();
        int frame = 0;
        for (; frame < 300 && !made(); ++frame) {
            last = run->Draw();
            run->Step();
        }
        ASSERT_TRUE(made());
        last.SaveIfAsked("clouds_over_the_menu");
        // The clouds' fullest cover leaves the menu's edges in view.
        EXPECT_GT(last.Share(0, 0, 1024, 768, [](uint32_t p) { return Picture::Luma(p) > 200; }), 0.7)
            << "made in view, after " << frame << " frames";
        ASSERT_TRUE(
            run->StepUntil([&] { return run->Settled(c.next) && !run->Find(u"MainMenuScreen"); }, 900));
        TearDown();
        SetUp();
    }
}

}  // namespace
