// The journal's artefacts page on the shipped pack: twelve artefacts, found through the
// journal's debug key, set the whole artefact, open the finale over the journal and lead through
// the last conversation to the island.

#include "PlayRun.h"

#include "game/board/BoardObjects.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/FinalScreen.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/MainMenuScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace PlayTest;

namespace {

class JournalPlay : public PlayFixture {
protected:
    void TearDown() override {
        DebugModeEnabled = false;
        PlayFixture::TearDown();
    }
};

TEST_F(JournalPlay, TwelveArtefactsOpenTheFinaleWhoseLastStoryLeadsToTheIsland) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());

    // The journal on its artefacts page, as a story dialog opens it.
    FadeChanger* fade = FadeChanger::StartScreenChange(u"MainMenuScreen", u"JournalScreen", nullptr);
    ASSERT_NE(fade, nullptr);
    fade->journalPageRequest = true;
    fade->journalPageType = kJournalArtefactPage;
    fade->journalPageId = 0;
    JournalScreen* journal = nullptr;
    ASSERT_TRUE(run->StepUntil([&] {
        journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
        return journal && !FadeChanger::IsFading() && journal->GetPauseFlags() == 0;
    }));
    ASSERT_NE(journal->GetSheet(), nullptr);

    DebugModeEnabled = true;
    run->Key('1');
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"FinalScreen") != nullptr; }, 60 * 10))
        << "the whole artefact shines, then the finale opens";
    EXPECT_EQ(GetCurrentProfile().artefactsFound, kArtefactCount);
    DebugModeEnabled = false;
    auto* finale = instance_cast<FinalScreen>(run->Find(u"FinalScreen"));
    ASSERT_NE(finale, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"JournalScreen"); }, 120))
        << "closed at the finale's show";
    run->Step(150);
    const Picture wall = run->Draw();
    wall.SaveIfAsked("finale_wall");
    // The wall and its door are drawn as stones and carving, not as flat fills: neighbouring
    // rows of pixels differ on average (mortar, grain, edges).
    const auto detail = [&](int left, int top, int right, int bottom) {
        long sum = 0, n = 0;
        for (int y = top; y < bottom; y += 4)
            for (int x = left; x < right; x += 4, ++n)
                sum += std::abs(Picture::Luma(wall.At(x, y + 2)) - Picture::Luma(wall.At(x, y)));
        return n ? double(sum) / double(n) : 0.0;
    };
    ASSERT_FALSE(wall.Empty());
    EXPECT_GT(detail(40, 80, 320, 640), 2.0) << "the wall is a flat fill";
    EXPECT_GT(detail(380, 220, 640, 600), 2.0) << "the door is a flat fill";
    ASSERT_TRUE(run->StepUntil([&] { return LiveInstance(finale->GetArtefactAnim()) != nullptr; }, 60 * 10))
        << "the wall plays to its end";
    run->Step(40);
    run->Draw().SaveIfAsked("finale_artefact");
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Find(u"DialogScreen") && !FadeChanger::IsFading(); }, 60 * 10));
    EXPECT_EQ(DialogBlockSelector, 13);
    EXPECT_EQ(run->Find(u"FinalScreen"), nullptr);
    run->Step(30);
    run->Draw().SaveIfAsked("final_dialog");

    // A press every second until the last conversation has led on.
    ASSERT_TRUE(run->StepUntil(
        [&] {
            if (!run->Find(u"DialogScreen")) return run->Settled(u"IslandScreen");
            if (run->steps % 60 == 0 && !FadeChanger::IsFading()) run->Press(300, 150);
            return false;
        },
        60 * 60));
}

}  // namespace
