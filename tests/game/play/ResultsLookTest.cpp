// The results of a won level as the real game draws them on the shipped pack: a win without a
// star says nothing of stars, the map pieces' caption stands clear of the panel's edge, and the
// level's number reads on its plate.

#include "PlayRun.h"

#include "engine/scene/TextInstance.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/screens/LevelResultsScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace PlayTest;

namespace {

double Luminance(uint32_t c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Picture::R(c)) + 0.7152 * channel(Picture::G(c)) +
           0.0722 * channel(Picture::B(c));
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Box {
    int l = 0, t = 0, r = 0, b = 0;
};

Box BoundsOf(Instance_Base* instance) {
    float l = 0, t = 0, r = 0, b = 0;
    if (instance) instance->GetBounds(l, t, r, b);
    return {int(l), int(t), int(r), int(b)};
}

// The luminances of the pixels in the box, sorted.
std::vector<double> Luminances(const Picture& p, const Box& box) {
    std::vector<double> out;
    for (int y = box.t; y < box.b; ++y)
        for (int x = box.l; x < box.r; ++x) out.push_back(Luminance(p.At(x, y)));
    std::sort(out.begin(), out.end());
    return out;
}

class ResultsLook : public PlayFixture {
protected:
    ResultsLook() { startLevel = "Stage1_1"; }
    GameScreen* Level() { return instance_cast<GameScreen>(run->Find(u"GameScreen")); }
    // The first level won at once by a player without the clock: no bonus goal can be met.
    LevelStatisticsScreen* WinWithoutAStar() {
        CreateProfile(u"Tester", false);
        GetSettings().profiles.at(u"Tester").untimed = true;
        GetSettings().profiles.at(u"Tester").hintsEnabled = false;
        if (!run->StepUntil([&] { return Level() && Level()->GetBoard() && Level()->GetBoard()->IsIdle(); },
                            900))
            return nullptr;
        Level()->GetBoard()->SetValue(AllMapPiecesFound, 0, 0.0f);
        LevelStatisticsScreen* results = nullptr;
        run->StepUntil(
            [&] {
                results = instance_cast<LevelStatisticsScreen>(LiveInstance(Level()->GetResultsScreen()));
                return results && results->GetPhase() == LevelStatisticsScreen::kPhaseDone;
            },
            60 * 30);
        return results;
    }
};

TEST_F(ResultsLook, AWinWithoutAStarShowsNoStarLineAndEveryLineStandsClearAndReads) {
    LevelStatisticsScreen* results = WinWithoutAStar();
    ASSERT_NE(results, nullptr) << "no results";
    for (const BonusGoal& goal : results->GetStatistics().bonusGoals) ASSERT_EQ(goal.multiplier, 1.0f);
    run->Step(30);
    const Picture shown = run->Draw();
    ASSERT_FALSE(shown.Empty());
    shown.SaveIfAsked("results_without_a_star");
    Instance_Movie* panel = LiveMovie(results->FindChildByPath(u"LevelStatistic"));
    ASSERT_NE(panel, nullptr);

    // Nothing speaks of stars: neither the line on what they stand for nor a praise of a
    // perfect game.
    Instance_Base* stars = LiveInstance(panel->FindChildByPath(u"StarsCaption"));
    ASSERT_NE(stars, nullptr);
    EXPECT_FALSE(stars->GetVisible()) << "the star line without a star";
    auto* praise = instance_cast<Instance_Movie>(LiveInstance(panel->FindChildByPath(u"Text")));
    ASSERT_NE(praise, nullptr);
    for (uint32_t f = 0; f < praise->GetNumFrames(); ++f) {
        praise->SetFrame(f);
        for (Instance_Base* child : praise->GetChildren()) {
            auto* text = instance_cast<Instance_Text>(child);
            if (text && text->GetVisible()) {
                EXPECT_NE(text->GetText(), u"Perfect!") << "frame " << f;
            }
        }
    }

    // The map pieces' caption begins well inside the panel: its first letter's column.
    const Box edge = BoundsOf(LiveInstance(results->FindChildByPath(u"panel")));
    const Box caption = BoundsOf(LiveInstance(panel->FindChildByPath(u"PiecesCaption")));
    int first = -1;
    for (int x = edge.l + 8; x < caption.r && first < 0; ++x)
        for (int y = caption.t; y < caption.b && first < 0; ++y)
            if (Luminance(shown.At(x, y)) < 0.1) first = x;
    ASSERT_GE(first, 0) << "no caption drawn";
    EXPECT_GE(first - edge.l, 24) << "the caption starts at the panel's edge";

    // The level's number on its plate: its light strokes against the plate beside them.
    const Box plate = BoundsOf(LiveInstance(panel->FindChildByPath(u"NumberPlate")));
    Box digit;
    for (const char16_t* slot : {u"Num1.num", u"Num2.num"})
        if (Instance_Base* d = LiveInstance(panel->FindChildByPath(slot)); d && d->GetVisible())
            digit = BoundsOf(d);
    ASSERT_GT(digit.r, digit.l) << "no digit";
    const std::vector<double> strokes = Luminances(shown, digit);
    std::vector<double> ground;
    for (int y = plate.t + 6; y < plate.b - 6; ++y)
        for (int x = plate.l + 6; x < plate.r - 6; ++x)
            if (x < digit.l || x >= digit.r || y < digit.t || y >= digit.b)
                ground.push_back(Luminance(shown.At(x, y)));
    ASSERT_FALSE(ground.empty());
    std::sort(ground.begin(), ground.end());
    const double ratio = Contrast(strokes[strokes.size() * 97 / 100], ground[ground.size() * 9 / 10]);
    EXPECT_GE(ratio, 4.5) << "the level's number on its plate";
}

}  // namespace
