// The results of a won level as the real game draws them on the shipped pack: a win without a
// star says nothing of stars, the map pieces' caption stands clear of the panel's edge, the
// level's number reads on its plate, the pieces' pictures stand clear of the OK button, and OK
// starts the fade at once.

#include "PlayRun.h"
#include "support/PlayedResults.h"

#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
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
        return ZelvTest::PlayedOutResults(*run, *Level());
    }
    // The first rows and columns the instance's drawn pixels reach: what changes when it is hidden.
    Box Drawn(Instance_Base* instance) {
        const Picture with = run->Draw();
        instance->SetVisible(false);
        const Picture without = run->Draw();
        instance->SetVisible(true);
        Box box{with.width, with.height, -1, -1};
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x)
                if (Picture::Distance(with.At(x, y), without.At(x, y)) > 24) {
                    box.l = std::min(box.l, x);
                    box.t = std::min(box.t, y);
                    box.r = std::max(box.r, x + 1);
                    box.b = std::max(box.b, y + 1);
                }
        return box;
    }
    // The mean light of the picture, the OK button's place aside.
    static double Light(const Picture& p, const Box& aside) {
        long sum = 0, n = 0;
        for (int y = 0; y < p.height; y += 4)
            for (int x = 0; x < p.width; x += 4)
                if (x < aside.l || x >= aside.r || y < aside.t || y >= aside.b) {
                    sum += Picture::Luma(p.At(x, y));
                    ++n;
                }
        return n ? double(sum) / double(n) : 0.0;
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

// The first level won by uncovering its map piece: the piece's picture in the results' row stands
// well above the OK button, which stands inside the panel.
TEST_F(ResultsLook, TheMapPiecesStandClearOfTheOkButton) {
    CreateProfile(u"Tester", false);
    GetSettings().profiles.at(u"Tester").hintsEnabled = false;
    ASSERT_TRUE(run->StepUntil(
        [&] { return Level() && Level()->GetBoard() && Level()->GetBoard()->IsPlayable(); }, 900));
    Level()->GetBoard()->SetValue(DebugRevealMapPiece, 0, 0.0f);
    LevelStatisticsScreen* results = ZelvTest::PlayedOutResults(*run, *Level());
    ASSERT_NE(results, nullptr) << "no results";
    const auto& names = results->GetStatistics().collectedNames;
    ASSERT_EQ(names.size(), 1u);
    Instance_Base* piece = nullptr;
    for (Instance_Base* child : results->GetChildren())
        if (child->GetDefinitionName() == names[0]) piece = child;
    ASSERT_NE(piece, nullptr) << "no piece in the row";
    run->Step(30);
    run->Draw().SaveIfAsked("results_with_a_map_piece");
    const Box row = Drawn(piece), ok = Drawn(results->FindChild(u"OkButton"));
    ASSERT_GT(row.b, row.t) << "the piece is not drawn";
    ASSERT_GT(ok.b, ok.t) << "the OK button is not drawn";
    EXPECT_GE(ok.t - row.b, 10) << "the piece's picture stands on the OK button";
    const Box panel = BoundsOf(LiveInstance(results->FindChildByPath(u"panel")));
    EXPECT_LE(ok.b, panel.b - 8) << "the OK button reaches the panel's edge";
}

// OK on the results: the frame after the press is already darker, the fade under way.
TEST_F(ResultsLook, OkStartsTheFadeAtOnce) {
    LevelStatisticsScreen* results = WinWithoutAStar();
    ASSERT_NE(results, nullptr) << "no results";
    Instance_Base* ok = results->FindChild(u"OkButton");
    ASSERT_NE(ok, nullptr);
    const Box button = BoundsOf(ok);
    const int x = (button.l + button.r) / 2, y = (button.t + button.b) / 2;
    run->MoveTo(x, y);
    run->Step(30);  // the button's hover has played
    const double before = Light(run->Draw(), button);
    run->Press(x, y);
    run->Step();
    ASSERT_TRUE(FadeChanger::IsFading()) << "OK started no fade";
    EXPECT_LT(Light(run->Draw(), button), before - 3.0) << "the picture stands after OK";
}

}  // namespace
