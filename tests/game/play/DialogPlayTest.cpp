// The story on the shipped pack from the main menu's debug keys: the replay of every dialog
// block, clicked through to its end, and the ending comic through the credits to the island.
#include "PlayRun.h"

#include "game/board/BoardObjects.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/DialogScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace PlayTest;

namespace {

class DialogPlay : public PlayFixture {
protected:
    // A new player's main menu, then the story's dialog opened by its debug key, once no fade
    // runs over it.
    DialogScreen* OpenDialog() {
        NewPlayer();
        if (HasFatalFailure()) return nullptr;
        DebugModeEnabled = true;
        run->Key('D');
        if (!run->StepUntil([&] { return run->Find(u"DialogScreen") && !FadeChanger::IsFading(); }))
            return nullptr;
        return instance_cast<DialogScreen>(run->Find(u"DialogScreen"));
    }
    void TearDown() override {
        DebugModeEnabled = false;
        PlayFixture::TearDown();
    }
};

TEST_F(DialogPlay, EveryBlockPlaysFromTheMainMenuAndClicksThroughBackToIt) {
    DialogScreen* dialog = OpenDialog();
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

// The story moves on from block to block: no line is said in two blocks, and each block up to
// the eleventh shows a picture of its own (the place it stands in, with the piece found there).
TEST_F(DialogPlay, EveryStoryBlockHasItsOwnLinesAndItsOwnPicture) {
    DialogScreen* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    std::map<WString, int32_t> saidIn;
    std::map<int32_t, std::set<WString>> pictures;
    for (const DialogRecord& r : dialog->GetRecords()) {
        for (const WString* text : {&r.text1, &r.text2}) {
            if (text->empty()) continue;
            const auto [at, fresh] = saidIn.emplace(*text, r.blockId);
            EXPECT_TRUE(fresh || at->second == r.blockId)
                << "block " << r.blockId << " repeats block " << at->second << ": " << WideToNarrow(*text);
        }
        if (!r.iconName.empty() && r.iconName != u"HideIcon") pictures[r.blockId].insert(r.iconName);
    }
    std::set<WString> shown;
    for (int32_t block = 1; block <= 11; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        ASSERT_EQ(pictures[block].size(), 1u);
        EXPECT_TRUE(shown.insert(*pictures[block].begin()).second) << "shown by an earlier block too";
    }
}

// The skip question of a dialog: Esc answers it as its No, and the story goes on where it
// was, with the developer's Esc skip (the dialog here is opened by the debug key) held back
// while the question takes the key.
TEST_F(DialogPlay, EscAnswersTheSkipQuestionAsNoAndTheStoryGoesOn) {
    DialogScreen* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    run->Step(240);  // the dark cover lifts
    run->Click(dialog->FindChild(u"SkipButton"));
    Instance_Movie* question = nullptr;
    ASSERT_TRUE(run->StepUntil([&] {
        question = instance_cast<Instance_Movie>(dialog->FindChild(u"ConfirmScreen"));
        return question && !question->GetPlaying();
    }));
    run->Draw().SaveIfAsked("esc_skip_question");
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !dialog->FindChild(u"ConfirmScreen"); }, 60))
        << "Esc leaves the skip question unanswered";
    run->Press(512, 300);  // the next lines, not the end
    run->Step(60);
    EXPECT_EQ(run->Find(u"DialogScreen"), dialog);
    EXPECT_FALSE(FadeChanger::IsFading()) << "the story was skipped";
}

// The fade that opens a story dialog is the only darkness before it: once that fade is gone
// the faces and the scene are there within half a second, not a black screen for seconds.
TEST_F(DialogPlay, TheDialogShowsItsSceneAsSoonAsTheFadeIntoItIsOver) {
    ASSERT_NE(OpenDialog(), nullptr);
    run->Step(30);
    auto* dialog = instance_cast<DialogScreen>(run->Find(u"DialogScreen"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindChild(u"DarkFade"), nullptr) << "the dark cover is still up";
    const Picture shot = run->Draw();
    ASSERT_FALSE(shot.Empty());
    shot.SaveIfAsked("dialog_start");
    long luma = 0, n = 0;
    for (int y = 0; y < shot.height; y += 16)
        for (int x = 0; x < shot.width; x += 16, ++n) luma += Picture::Luma(shot.At(x, y));
    EXPECT_GT(luma / n, 40) << "the screen is still near black";
}

// A line that darkens the scene leaves whoever says it lit: with the dark up the speaker's face
// shows as it does with the dark taken away, while the scene beside it is dimmed. Each dark
// line of the shipped story with a face is looked at.
TEST_F(DialogPlay, ADarkLineDimsTheSceneButNotItsSpeaker) {
    DialogScreen* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Instance_Base* dark = dialog->FindChild(u"Dark2");
    ASSERT_NE(dark, nullptr);
    const std::vector<DialogRecord> records = dialog->GetRecords();
    int looked = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const DialogRecord& r = records[i];
        if (!r.dark2 || (r.anim1.empty() && r.anim2.empty())) continue;
        SCOPED_TRACE("line " + std::to_string(i) + ": " + WideToNarrow(r.text1.empty() ? r.text2 : r.text1));
        ASSERT_TRUE(run->StepUntil(
            [&] {
                if (dialog->GetNextIndex() > i) return true;
                if (run->steps % 30 == 0 && !FadeChanger::IsFading()) run->Press(300, 150);
                return false;
            },
            60 * 120));
        ASSERT_EQ(dialog->GetNextIndex(), i + 1) << "the dark line was passed by";
        run->Step(90);  // the dark, the face and the balloon have come
        Instance_Base* face = LiveInstance(r.anim2.empty() ? dialog->GetLeftFace() : dialog->GetRightFace());
        ASSERT_NE(face, nullptr);
        float l, t, rt, b;
        face->GetBounds(l, t, rt, b);
        const Picture dimmed = run->Draw();
        dimmed.SaveIfAsked("dialog_dark_line_" + std::to_string(i));
        const float alpha = dark->GetOpacity();
        dark->SetOpacity(0);
        const Picture lit = run->Draw();
        dark->SetOpacity(alpha);
        ASSERT_FALSE(dimmed.Empty());
        ASSERT_FALSE(lit.Empty());
        // The middle of the head: a character stands chest up in its picture.
        const int cx = int((l + rt) / 2), cy = int(t + (b - t) * 0.4f);
        int darker = 0, all = 0;
        for (int y = cy - 30; y < cy + 30; y += 3)
            for (int x = cx - 30; x < cx + 30; x += 3, ++all)
                darker += Picture::Luma(dimmed.At(x, y)) + 8 < Picture::Luma(lit.At(x, y)) ? 1 : 0;
        EXPECT_EQ(darker, 0) << all << " points of the speaker's face looked at";
        EXPECT_LT(Picture::Luma(dimmed.At(100, 300)) * 4, Picture::Luma(lit.At(100, 300)) * 3)
            << "the scene is not dimmed";
        ++looked;
    }
    EXPECT_GE(looked, 2) << "the story's dark lines";
}

// The main menu's debug key for the ending: the third comic, its pictures clicked through, then
// the credits, which lead back to the island.
TEST_F(DialogPlay, TheEndingComicFromTheMainMenuLeadsThroughTheCreditsToTheIsland) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    GetCurrentProfile().hintsEnabled = false;
    DebugModeEnabled = true;
    run->Key('C');
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"ComicsScreen3") && !run->Find(u"MainMenuScreen"); }, 300));
    const bool credits = run->StepUntil(
        [&] {
            if (run->steps % 40 == 0 && !FadeChanger::IsFading()) run->Press(512, 384);
            return run->Find(u"CreditsScreen") && !run->Find(u"ComicsScreen3");
        },
        60 * 20);
    ASSERT_TRUE(credits);
    ASSERT_TRUE(run->StepUntil([&] { return !FadeChanger::IsFading(); }, 300));
    run->Press(512, 384);
    EXPECT_TRUE(
        run->StepUntil([&] { return run->Settled(u"IslandScreen") && !run->Find(u"CreditsScreen"); }, 900));
}

}  // namespace
