// The clouds between the main menu and the island in the shipped game: the frame after a press on
// Play already answers it while the screen it leads to is not made yet; the intro comic of a
// first Play, or the island, is made and first drawn under the clouds' full cover, and the
// clouds part over it. Back from the island they come in over the island and part over the menu.
// No frame of either way cuts from one screen to the other, and while the next screen is made
// and first drawn the clouds cover every pixel.

#include "PlayRun.h"

#include "game/screens/IslandScreen.h"
#include "game/screens/MainMenuScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace PlayTest;

namespace {

class MenuToIsland : public PlayFixture {
protected:
    // The share of the display that changed at once from one frame to the next.
    static double Changed(const Picture& a, const Picture& b) {
        long n = 0, hit = 0;
        for (int y = 0; y < 768; y += 4)
            for (int x = 0; x < 1024; x += 4) {
                ++n;
                hit += Picture::Distance(a.At(x, y), b.At(x, y)) > 60 ? 1 : 0;
            }
        return double(hit) / double(n);
    }
    // Steps and draws until done, and a few frames more; the largest change of one frame and
    // the frame it came at. `each` sees every frame drawn.
    std::pair<double, int> LargestChange(const std::function<bool()>& done,
                                         const std::function<void(const Picture&)>& each = {}) {
        Picture last = run->Draw();
        std::pair<double, int> largest{0.0, -1};
        int after = 0;
        for (int frame = 0; frame < 900 && after < 10; ++frame) {
            if (done()) ++after;
            run->Step();
            Picture p = run->Draw();
            if (each) each(p);
            const double changed = Changed(last, p);
            if (changed > largest.first) largest = {changed, frame};
            last = std::move(p);
        }
        EXPECT_TRUE(done());
        return largest;
    }
    // Clouds moving change a tenth of the display a frame; a cut, most of it.
    static constexpr double kCut = 0.3;
};

TEST_F(MenuToIsland, TheCloudsHideEveryChangeAndTheNextScreenIsMadeUnderThem) {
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
        if (!c.firstPlay) {
            GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
            GetCurrentProfile().hintsEnabled = false;       // and no lesson holds the island
        }
        Instance_Movie* layer = _ScreenMgr::Instance()->GetLayer().GetMovie();
        auto made = [&] { return layer->FindChild(c.next) != nullptr; };
        ASSERT_FALSE(made());
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
        EXPECT_FALSE(made()) << "the press made the screen in the frame that answers it";
        // The frame drawn last before the screen is made shows the clouds' fullest cover, which
        // leaves the menu's edges in view.
        Picture beforeMade;
        const auto largest =
            LargestChange([&] { return run->Settled(c.next) && !run->Find(u"MainMenuScreen"); },
                          [&](const Picture& p) {
                              if (!made()) beforeMade = p;
                          });
        beforeMade.SaveIfAsked("clouds_over_the_menu");
        EXPECT_GT(beforeMade.Share(0, 0, 1024, 768, [](uint32_t p) { return Picture::Luma(p) > 200; }), 0.7)
            << "made in view";
        EXPECT_LT(largest.first, kCut) << "a cut at frame " << largest.second;

        if (!c.firstPlay) {
            auto* island = instance_cast<IslandScreen>(run->Find(u"IslandScreen"));
            ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 300));
            run->Click(island->FindChildByPath(u"TopPanel.MenuButton").Get());
            ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
            run->Click(run->Find(u"MapMenuScreen")->FindChild(u"MenuButton"));
            const auto back = LargestChange([&] {
                auto* menu = instance_cast<MainMenuScreen>(run->Find(u"MainMenuScreen"));
                return menu && menu->GetButtonsEnabled();
            });
            // The map menu's own close is the first frame's change.
            EXPECT_LT(back.first, kCut) << "back to the menu: a cut at frame " << back.second;
        }
        TearDown();
        SetUp();
    }
}

// From the frame in which the next screen is made until the clouds begin to part, what is drawn
// does not depend on what lies beneath the clouds: the menu's landscape and the new screen
// hidden, every pixel stays as it was. A frame the making holds up shows the clouds alone.
TEST_F(MenuToIsland, TheCloudsCoverEveryPixelWhileTheNextScreenIsMade) {
    for (const bool firstPlay : {true, false}) {
        SCOPED_TRACE(firstPlay ? "a first Play" : "a later Play");
        const char16_t* next = firstPlay ? u"ComicsScreen1" : u"IslandScreen";
        NewPlayer();
        if (!firstPlay) {
            GetCurrentProfile().progressGroups[5].clear();
            GetCurrentProfile().hintsEnabled = false;
        }
        auto* menu = instance_cast<MainMenuScreen>(run->Find(u"MainMenuScreen"));
        ASSERT_NE(menu, nullptr);
        Instance_Movie* layer = _ScreenMgr::Instance()->GetLayer().GetMovie();
        run->Click(menu->FindChildByPath(u"PanelBottom.PlayButton").Get());
        ASSERT_TRUE(run->StepUntil([&] { return layer->FindChild(next) != nullptr; }, 120));
        Instance_Movie* clouds = LiveMovie(menu->GetClouds());
        ASSERT_NE(clouds, nullptr);
        const uint32_t covered = clouds->GetFrame();
        int frames = 0;
        while (clouds->GetFrame() <= covered + 1 && frames < 30) {
            const Picture shown = run->Draw();
            // Everything beneath the clouds out of sight, and back as it was.
            std::vector<std::pair<Instance_Base*, bool>> hidden;
            for (Instance_Base* child : menu->GetChildren())
                if (child->GetName() != u"CloudsPlace") hidden.emplace_back(child, child->GetVisible());
            hidden.emplace_back(layer->FindChild(next), layer->FindChild(next)->GetVisible());
            for (const auto& [instance, visible] : hidden) instance->SetVisible(false);
            const Picture alone = run->Draw();
            for (const auto& [instance, visible] : hidden) instance->SetVisible(visible);
            if (frames == 0)
                shown.SaveIfAsked(firstPlay ? "clouds_cover_the_comic" : "clouds_cover_the_island");
            long through = 0;
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; ++x)
                    through += Picture::Distance(shown.At(x, y), alone.At(x, y)) > 3;
            EXPECT_EQ(through, 0) << "clouds frame " << clouds->GetFrame()
                                  << ": pixels show what lies beneath";
            ++frames;
            ASSERT_TRUE(run->Step());
        }
        EXPECT_GE(frames, 3) << "the clouds part in the frame the screen is made";
        TearDown();
        SetUp();
    }
}

}  // namespace
