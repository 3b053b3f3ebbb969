// What the level screen shows where a player reads it, drawn by the real game on the shipped
// pack: the level's number plate and the words at a level's end stand whole in the middle of
// the board's view, a developer start numbers the level it plays, a hint stays above the
// board's effects, and the frozen clock's ice lies on the clock alone.

#include "PlayRun.h"

#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
#include "game/board/DefaultMatchStrategy.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/board/PowerUps.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>

using namespace PlayTest;

namespace {

// The middle of the board's view on screen.
constexpr int kViewX = (CMatchBoard::kBoardLeft + CMatchBoard::kBoardRight) / 2;
constexpr int kViewY = (CMatchBoard::kBoardTop + CMatchBoard::kBoardBottom) / 2;

// The plate's cream and the words' colour of the shipped drawings.
constexpr uint32_t kCream = 0xFFFAF2DB;
constexpr uint32_t kWords = 0xFFFFF4D6;

class LevelScreenLook : public PlayFixture {
protected:
    void SetUp() override {}  // each test starts its own level
    void Start(const char* level) {
        startLevel = level;
        PlayFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(run->StepUntil([&] { return Level() && Level()->GetBoard(); }, 900));
    }
    GameScreen* Level() { return instance_cast<GameScreen>(run->Find(u"GameScreen")); }
    CMatchBoard& Board() { return *Level()->GetBoard(); }
    bool UntilPlayable() {
        return run->StepUntil([&] { return Board().IsPlayable() && Board().IsIdle(); }, 60 * 20);
    }
    Instance_Movie* Child(const char16_t* path) { return LiveMovie(Level()->FindChildByPath(path)); }
    // Steps until the movie is at least at that frame; null when it never gets there.
    Instance_Movie* UntilFrame(const char16_t* name, uint32_t frame) {
        Instance_Movie* movie = nullptr;
        run->StepUntil([&] { return (movie = Child(name)) && movie->GetFrame() >= frame; }, 60 * 10);
        return movie && movie->GetFrame() >= frame ? movie : nullptr;
    }
    static double Near(const Picture& p, uint32_t colour, int halfWidth, int halfHeight) {
        return p.Share(
            kViewX - halfWidth, kViewY - halfHeight, kViewX + halfWidth, kViewY + halfHeight,
            [&](uint32_t c) { return Picture::Distance(c, colour) < 32; }, 2);
    }
    static WString DigitIn(Instance_Movie* movie, const char16_t* slot) {
        Instance_Base* digit =
            movie ? LiveInstance(movie->FindChildByPath(WString(slot) + u".num")) : nullptr;
        return digit ? digit->GetDefinitionName() : WString();
    }
    // The two digits' drawn pixels, found as what changes when they are hidden: their left
    // and right ends and the widest empty stretch of columns between them.
    struct Ink {
        int left = -1, right = -1, gap = 0;
    };
    Ink DigitInk(Instance_Movie* movie, const char16_t* prefix) {
        Instance_Base* digits[2] = {};
        float t = 1e9f, b = -1e9f;
        for (int i = 0; i < 2; ++i) {
            const WString slot = WString(prefix) + (i ? u"2" : u"1") + u".num";
            digits[i] = movie ? LiveInstance(movie->FindChildByPath(slot)) : nullptr;
            if (!digits[i]) return {};
            float l = 0, dt = 0, r = 0, db = 0;
            digits[i]->GetBounds(l, dt, r, db);
            t = std::min(t, dt);
            b = std::max(b, db);
        }
        const Picture with = run->Draw();
        for (Instance_Base* d : digits) d->SetVisible(false);
        const Picture without = run->Draw();
        for (Instance_Base* d : digits) d->SetVisible(true);
        Ink ink;
        int empty = 0;
        for (int x = 0; x < with.width; ++x) {
            bool inked = false;
            for (int y = std::max(0, int(t) - 4); y < std::min(with.height, int(b) + 4) && !inked; ++y)
                inked = Picture::Distance(with.At(x, y), without.At(x, y)) > 60;
            if (!inked) {
                ++empty;
                continue;
            }
            if (ink.left < 0)
                ink.left = x;
            else
                ink.gap = std::max(ink.gap, empty);
            ink.right = x;
            empty = 0;
        }
        return ink;
    }
    // The digits read as one number: drawn, close together, and inside [left, right].
    void ExpectOneNumber(Instance_Movie* movie, const char16_t* prefix, float left, float right,
                         const char* where) {
        const Ink ink = DigitInk(movie, prefix);
        ASSERT_GE(ink.left, 0) << where << ": no digits drawn";
        EXPECT_LE(ink.gap, 6) << where << ": the digits stand apart";
        EXPECT_GE(ink.left, int(left)) << where << ": the number starts outside its place";
        EXPECT_LE(ink.right, int(right)) << where << ": the number runs outside its place";
    }
    static void Bounds(Instance_Base* instance, float& l, float& r) {
        float t = 0, b = 0;
        l = r = 0;
        if (instance) instance->GetBounds(l, t, r, b);
    }
    // The instance stands whole on the screen.
    static bool OnScreen(Instance_Base* instance) {
        float l = 0, t = 0, r = 0, b = 0;
        instance->GetBounds(l, t, r, b);
        return l >= 0 && t >= 0 && r <= 1024 && b <= 768 && r > l && b > t;
    }
};

// "solvenna Stage1_20": the plate of the opening stands whole in the middle of the view and, as
// the top panel and the results of the won level, says 20, as one number inside its plate.
TEST_F(LevelScreenLook, TheLevelPlateStandsInTheViewWithThePlayedLevelsNumber) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_20"));
    Instance_Movie* plate = UntilFrame(u"LevelNumber", 14);
    ASSERT_NE(plate, nullptr) << "no level plate in the opening";
    const Picture shown = run->Draw();
    ASSERT_FALSE(shown.Empty());
    shown.SaveIfAsked("level_plate");
    EXPECT_TRUE(OnScreen(plate)) << "the plate stands partly off the screen";
    EXPECT_GT(Near(shown, kCream, 90, 30), 0.5) << "no plate in the middle of the view";
    EXPECT_EQ(DigitIn(plate, u"Number1"), u"n2");
    EXPECT_EQ(DigitIn(plate, u"Number2"), u"n0");
    // The light digits read only on a darker ground.
    for (const char16_t* slot : {u"Number1.num", u"Number2.num"}) {
        Instance_Base* digit = LiveInstance(plate->FindChildByPath(slot));
        ASSERT_NE(digit, nullptr);
        float l = 0, t = 0, r = 0, b = 0;
        digit->GetBounds(l, t, r, b);
        int darkest = 255, lightest = 0;
        for (int y = int(t); y < int(b); ++y)
            for (int x = int(l); x < int(r); ++x) {
                darkest = std::min(darkest, Picture::Luma(shown.At(x, y)));
                lightest = std::max(lightest, Picture::Luma(shown.At(x, y)));
            }
        EXPECT_GT(lightest - darkest, 120) << "pale digits on a pale ground";
    }
    Instance_Movie* top = LiveMovie(Level()->GetHandle());
    EXPECT_EQ(DigitIn(top, u"TopPanel.Num1"), u"n2");
    EXPECT_EQ(DigitIn(top, u"TopPanel.Num2"), u"n0");
    float l = 0, r = 0;
    Bounds(plate->FindChild(u"plate"), l, r);
    ExpectOneNumber(plate, u"Number", l, r, "opening plate");
    // Between the panel's word "Level" and the Menu button.
    float menu = 0, unused = 0;
    Bounds(LiveInstance(top->FindChildByPath(u"TopPanel.MenuButton")), menu, unused);
    Bounds(LiveInstance(top->FindChildByPath(u"TopPanel.level_label")), l, r);
    ExpectOneNumber(top, u"TopPanel.Num", l + 50, menu - 2, "top panel");

    // Won: the results name the same level.
    ASSERT_TRUE(UntilPlayable());
    Board().SetValue(AllMapPiecesFound, 0, 0.0f);
    ASSERT_TRUE(run->StepUntil([&] { return LiveMovie(Level()->GetResultsScreen()) != nullptr; }, 60 * 10));
    run->Step(30);
    Instance_Movie* results = LiveMovie(Level()->GetResultsScreen());
    EXPECT_EQ(DigitIn(results, u"LevelStatistic.Num1"), u"n2");
    EXPECT_EQ(DigitIn(results, u"LevelStatistic.Num2"), u"n0");
    Bounds(results ? LiveInstance(results->FindChildByPath(u"LevelStatistic.NumberPlate")) : nullptr, l, r);
    ExpectOneNumber(results, u"LevelStatistic.Num", l, r, "results");
}

// No more moves, a lost level and a won one: each word stands whole in the middle of the view.
TEST_F(LevelScreenLook, TheWordsOfALevelsEndStandInTheView) {
    struct Case {
        const char16_t* letters;
        std::function<void(CMatchBoard&)> cause;
    };
    const Case cases[] = {
        {u"NoMoreMoves_letters",
         [](CMatchBoard& b) {
             dynamic_cast<CDefaultMatchStrategy*>(b.GetMatchStrategy())->OnNoMoreMoves(b);
         }},
        {u"LevelLost_letters", [](CMatchBoard& b) { b.SetValue(LevelLost, 0, 0.0f); }},
        {u"LevelComplete_letters", [](CMatchBoard& b) { b.SetValue(AllMapPiecesFound, 0, 0.0f); }},
    };
    for (const Case& c : cases) {
        const std::string name = WideToNarrow(c.letters);
        SCOPED_TRACE(name);
        run.reset();
        GetSettings() = CSettings();
        ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
        ASSERT_TRUE(UntilPlayable());
        const Picture before = run->Draw();
        c.cause(Board());
        Instance_Movie* words = UntilFrame(c.letters, 18);
        ASSERT_NE(words, nullptr) << "the words never came";
        const Picture shown = run->Draw();
        shown.SaveIfAsked(name);
        EXPECT_TRUE(OnScreen(words)) << "the words stand partly off the screen";
        auto* text = dynamic_cast<Instance_Text*>(words->FindChild(u"word"));
        ASSERT_NE(text, nullptr);
        EXPECT_NE(text->GetText().find(u' '), WString::npos) << "the words run together";
        EXPECT_GT(Near(shown, kWords, 250, 26) - Near(before, kWords, 250, 26), 0.04)
            << "no words in the middle of the view";
    }
}

// The first level's piece brings its hint as it wins the level: the words of the win wait
// unseen under the hint and come once its OK has closed it, before the results.
TEST_F(LevelScreenLook, TheWordsOfAWinComeAfterTheHintThatCoversThem) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    auto answerable = [&](const char16_t* name) {
        Instance_Movie* hint = nullptr;
        const bool ready = run->StepUntil(
            [&] {
                hint = Child(name);
                auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
                return ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler());
            },
            60 * 20);
        return ready ? hint : nullptr;
    };
    for (const char16_t* name : {u"tutorial5", u"tutorial8"}) {
        Instance_Movie* hint = answerable(name);
        ASSERT_NE(hint, nullptr) << WideToNarrow(name);
        run->Click(hint->FindChild(u"Ok"));
    }
    ASSERT_TRUE(UntilPlayable());
    Board().SetValue(MapPieceFound, 0, 0.0f);
    Board().SetValue(AllMapPiecesFound, 0, 0.0f);
    Instance_Movie* hint = answerable(u"tutorial9");
    ASSERT_NE(hint, nullptr) << "the piece's hint never came";
    run->Step(60);
    Instance_Movie* words = Child(u"LevelComplete_letters");
    EXPECT_TRUE(!words || !words->GetVisible()) << "the words stand under the hint";
    run->Draw().SaveIfAsked("win_under_hint");
    run->Click(hint->FindChild(u"Ok"));
    ASSERT_TRUE(run->StepUntil(
        [&] {
            words = Child(u"LevelComplete_letters");
            return words && words->GetVisible() && words->GetFrame() >= 18;
        },
        60 * 10))
        << "the words never came after the hint";
    run->Draw().SaveIfAsked("win_after_hint");
    EXPECT_TRUE(run->StepUntil([&] { return LiveMovie(Level()->GetResultsScreen()) != nullptr; }, 60 * 10));
}

// A power-up's hint stays above the ribbons, sparkles and bonus points that the board makes
// while it is up: its pixels do not change.
TEST_F(LevelScreenLook, AHintStandsAboveTheBoardsEffects) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
    ASSERT_TRUE(UntilPlayable());
    int32_t lightning = -1;
    const auto& defs = GetLevelData().gameObjectDefs;
    for (size_t i = 0; i < defs.size() && lightning < 0; ++i)
        if (defs[i].bonusItemId == 10) lightning = static_cast<int32_t>(i);
    ASSERT_GE(lightning, 0);
    Board().SetValue(PowerUpCollected, lightning, 0.0f, CellPair(3, 3));
    Instance_Movie* hint = nullptr;
    ASSERT_TRUE(run->StepUntil([&] {
        hint = Child(u"Lightning_n");
        auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
        return ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler());
    }));
    run->Step(30);  // the icon has flown off to the panel
    float l = 0, t = 0, r = 0, b = 0;
    hint->GetBounds(l, t, r, b);
    ASSERT_GT(r - l, 100.0f);
    const Picture before = run->Draw();

    // Ribbons from the cells under the hint, and a run of four that pays bonus points there.
    const auto& w = Board().ActiveWindow;
    std::map<uint32_t, CellList> byKind;
    for (int32_t col = w[0]; col <= w[2]; ++col) {
        for (int32_t row = w[1]; row <= w[3]; ++row) {
            const CellHolder cell = Board().GetCell(col, row);
            if (!cell || !cell->HasChip() || !cell->GetChip()->definition) continue;
            Board().SetValue(ResourceCollected, 0, 1.0f, CellPair(col, row));
            byKind[cell->GetChip()->definition->kind].push_back(cell);
        }
    }
    for (auto& [kind, cells] : byKind) {
        if (cells.size() < 4) continue;
        cells.resize(4);
        Board().NotifyCells(kStateCellAction, cells, cells[0]->column, cells[0]->row);
        break;
    }
    run->Step(20);
    const Picture during = run->Draw();
    during.SaveIfAsked("hint_over_effects");
    long moved = 0, all = 0;
    for (int y = int(t) + 8; y < int(b) - 8; y += 2) {
        for (int x = int(l) + 8; x < int(r) - 8; x += 2) {
            ++all;
            moved += Picture::Distance(before.At(x, y), during.At(x, y)) > 40 ? 1 : 0;
        }
    }
    EXPECT_LT(double(moved) / double(all), 0.002) << "the board's effects draw over the hint";
}

// The first level's map-piece hint points at the piece with stars: they sparkle under the hint,
// not over its text and its OK.
TEST_F(LevelScreenLook, TheMapPieceHintStandsAboveItsStars) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    Instance_Movie* hint = nullptr;
    for (const char16_t* name : {u"tutorial5", u"tutorial8"}) {
        ASSERT_TRUE(run->StepUntil(
            [&] {
                hint = Child(name);
                auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
                return ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler());
            },
            60 * 20))
            << WideToNarrow(name);
        if (std::u16string_view(name) == u"tutorial5") run->Click(hint->FindChild(u"Ok"));
    }
    run->Step(30);
    float l = 0, t = 0, r = 0, b = 0;
    hint->GetBounds(l, t, r, b);
    ASSERT_GT(r - l, 100.0f);
    // The hint leaves the piece it speaks of in sight.
    const auto pieces = Board().GetObjectsWithAttribute(kAttrMapPiece);
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) {
        for (int y = int(t); y < int(b); y += 4)
            for (int x = int(l); x < int(r); x += 4) {
                const CellHolder cell = Board().CellAtPoint(float(x), float(y));
                ASSERT_FALSE(cell && cell->column == piece->column && cell->row == piece->row)
                    << "the hint covers the piece at " << piece->column << "," << piece->row;
            }
    }
    const Picture before = run->Draw();
    long moved = 0, all = 0;
    for (int k = 0; k < 6; ++k) {
        run->Step(10);
        const Picture later = run->Draw();
        if (k == 5) later.SaveIfAsked("hint_over_stars");
        // Every pixel: the stars are thin.
        for (int y = int(t) + 8; y < int(b) - 8; ++y) {
            for (int x = int(l) + 8; x < int(r) - 8; ++x) {
                ++all;
                moved += Picture::Distance(before.At(x, y), later.At(x, y)) > 24 ? 1 : 0;
            }
        }
    }
    EXPECT_LT(moved, 20) << "the stars sparkle over the hint (" << moved << " of " << all << " pixels)";
}

// The ice of a frozen clock, for a player without the clock (all level long) and under a Freeze
// (for its half minute): what it changes on the screen lies on the clock's face, and covers it.
TEST_F(LevelScreenLook, TheFrozenClocksIceLiesOnTheClockAlone) {
    for (const bool untimed : {true, false}) {
        SCOPED_TRACE(untimed ? "without the clock" : "a Freeze");
        run.reset();
        GetSettings() = CSettings();
        startLevel = "Stage1_2";
        PlayFixture::SetUp();
        if (IsSkipped()) return;
        CreateProfile(u"Tester", false);
        GetSettings().profiles.at(u"Tester").untimed = untimed;
        GetSettings().profiles.at(u"Tester").hintsEnabled = false;
        ASSERT_TRUE(run->StepUntil([&] { return Level() && Level()->GetBoard(); }, 900));
        ASSERT_TRUE(UntilPlayable());
        if (!untimed) {
            const QZ::THolder<CPowerUpsBase> freeze =
                CPowerUpsBase::Create(kPowerUpFreeze, 0, 0, QZ::THolder<CMatchBoard>(&Board()), -1);
            ASSERT_TRUE(freeze);
            Board().StartAction(freeze);
        }
        Instance_Movie* clock = Child(u"LeftPanel.Clock");
        ASSERT_NE(clock, nullptr);
        Instance_Movie* ice = nullptr;
        ASSERT_TRUE(run->StepUntil(
            [&] {
                for (Instance_Base* child : clock->GetChildren())
                    if (child->GetDefinitionName() == u"freeze_anim")
                        ice = instance_cast<Instance_Movie>(child);
                return ice && !ice->GetPlaying();
            },
            120))
            << "no ice on the clock";
        const Picture with = run->Draw();
        ice->SetVisible(false);
        const Picture without = run->Draw();
        ice->SetVisible(true);
        with.SaveIfAsked(untimed ? "frozen_clock_untimed" : "frozen_clock_freeze");
        ASSERT_FALSE(with.Empty());

        // The clock's face: its dial's circle on the screen.
        float l = 0, t = 0, r = 0, b = 0;
        ASSERT_NE(clock->FindChild(u"dial"), nullptr);
        clock->FindChild(u"dial")->GetBounds(l, t, r, b);
        const float cx = (l + r) / 2, cy = (t + b) / 2, radius = (r - l) / 2;
        int outside = 0, inside = 0, face = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                const bool changed = Picture::Distance(with.At(x, y), without.At(x, y)) > 6;
                if (d > radius + 6) {
                    outside += changed;
                } else if (d < radius - 4) {
                    ++face;
                    inside += changed;
                }
            }
        EXPECT_EQ(outside, 0) << "the ice reaches past the clock's face";
        EXPECT_GT(inside, face * 9 / 10) << "the ice leaves the clock's face clear";
    }
}

}  // namespace
