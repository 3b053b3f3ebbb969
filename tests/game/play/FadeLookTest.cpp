// The screen fade of the shipped game as drawn: every change through the dark darkens the
// whole display and then brightens it again over the fade's "hide", the new screen included.

#include "PlayRun.h"

#include "game/core/FadeChanger.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/JournalScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace PlayTest;

namespace {

class FadeLook : public PlayFixture {
protected:
    static double MeanLuma(const Picture& p) {
        long sum = 0, n = 0;
        for (int y = 0; y < p.height; y += 8)
            for (int x = 0; x < p.width; x += 8) {
                sum += Picture::Luma(p.At(x, y));
                ++n;
            }
        return n ? double(sum) / double(n) : 0.0;
    }
    // The brightness of every frame drawn from `begin` until the fade is gone, and one after.
    std::vector<double> Across(const std::function<void()>& begin) {
        std::vector<double> frames;
        begin();
        for (int i = 0; i < 120 && !FadeChanger::IsFading(); ++i) {
            run->Step();
            frames.push_back(MeanLuma(run->Draw()));
        }
        EXPECT_TRUE(FadeChanger::IsFading()) << "no fade began";
        for (int i = 0; i < 300 && FadeChanger::IsFading(); ++i) {
            run->Step();
            frames.push_back(MeanLuma(run->Draw()));
        }
        EXPECT_FALSE(FadeChanger::IsFading());
        run->Step();
        frames.push_back(MeanLuma(run->Draw()));
        return frames;
    }
    // From its darkest frame the display comes back over the fade's half second of "hide":
    // no frame takes more than a quarter of the way at once.
    static void ExpectBrightensGradually(const std::vector<double>& frames, const char* change) {
        SCOPED_TRACE(change);
        ASSERT_GE(frames.size(), 3u);
        std::ostringstream series;
        for (double f : frames) series << int(f) << ' ';
        const auto darkest = std::min_element(frames.begin(), frames.end());
        const double last = frames.back();
        EXPECT_LT(*darkest, 30.0) << "never dark: " << series.str();
        ASSERT_GT(last - *darkest, 40.0) << "never bright again: " << series.str();
        double largest = 0.0;
        for (auto f = darkest; f + 1 != frames.end(); ++f) largest = std::max(largest, *(f + 1) - *f);
        EXPECT_LE(largest, (last - *darkest) / 4) << "a cut: " << series.str();
        EXPECT_GE(frames.end() - darkest, 20) << "too quick: " << series.str();
    }
    IslandScreen* Island() { return instance_cast<IslandScreen>(run->Find(u"IslandScreen")); }
};

TEST_F(FadeLook, EveryChangeThroughTheDarkBrightensIntoTheNewScreen) {
    // The first start's fade to the main menu, its name question opened beneath the fade.
    std::vector<double> start;
    for (int i = 0; i < 300 && (start.empty() || FadeChanger::IsFading()); ++i) {
        run->Step();
        start.push_back(MeanLuma(run->Draw()));
    }
    run->Step();
    start.push_back(MeanLuma(run->Draw()));
    ExpectBrightensGradually(start, "start to the main menu");

    // A player past the first lessons, without hints, on the island.
    NewPlayer();
    PlayerProfile& p = GetCurrentProfile();
    p.progressGroups[5].clear();
    p.hintsEnabled = false;
    p.levelNumber = 4;
    p.upgrades = {{4, 1}};
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return Island() && !run->Find(u"MainMenuScreen"); }, 900));
    ASSERT_TRUE(run->StepUntil([&] { return Island()->GetPauseFlags() == 0; }, 300));

    ExpectBrightensGradually(Across([&] { run->Click(Island()->FindChild(u"PlayButton")); }),
                             "island to a level");
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"GameScreen"); }, 900));

    ExpectBrightensGradually(
        Across([&] {
            run->Key(0x1B);
            ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }));
            run->Click(run->Find(u"IngameMenuScreen")->FindChild(u"BackToIslandButton"));
        }),
        "level to the island");
    ASSERT_TRUE(run->StepUntil([&] { return Island() && Island()->GetPauseFlags() == 0; }, 900));

    ExpectBrightensGradually(Across([&] { run->Click(Island()->FindChild(u"JournalButton")); }),
                             "island to the journal");
    auto* journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(
        run->StepUntil([&] { return !FadeChanger::IsFading() && journal->GetPauseFlags() == 0; }, 900));
    ExpectBrightensGradually(Across([&] { run->Click(journal->FindChild(u"DoneButton")); }),
                             "journal to the island");
}

}  // namespace
