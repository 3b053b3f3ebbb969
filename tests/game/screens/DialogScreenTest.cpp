#include "PopupLibrary.h"

#include "game/board/BoardObjects.h"
#include "game/core/GameServices.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/DialogScreen.h"
#include "game/screens/FinalScreen.h"
#include "game/screens/MainMenuScreen.h"

#include <algorithm>

using namespace ZelvEngine;
using namespace screentest;

namespace {

// Block 1 gives 2 records out of the five elements, since "Other" is no dialog, "010" is block 8
// and the last has no block. In the second document a further "ADialog" also holds a block 1
// record, yet the count stays 2: only the first group is read. The selector -1 takes the records
// of all blocks.
TEST(DialogRecords, BothRootShapesFilteredByBlockWithDefaults) {
    const std::string lines =
        "<Dialog BlockId=\"1\" Id=\"0x10\" Text1=\"|7\" Anim1=\"FaceA\" Dark2=\"Yes\"/>"
        "<Other BlockId=\"1\"/>"
        "<Dialog BlockId=\"010\" IconName=\"Item1\"/>"
        "<Dialog BlockId=\"1\" Text2=\"b\" Anim2=\"FaceB\" Dark2=\"no\"/>"
        "<Dialog/>";
    const struct {
        std::string document;
        int32_t selector;
        size_t count;
    } cases[] = {
        {"<ADialog>" + lines + "</ADialog>", 1, 2},
        {"<Dialogs><ADialog>" + lines + "</ADialog><ADialog><Dialog BlockId=\"1\"/></ADialog></Dialogs>", 1,
         2},
        {"<ADialog>" + lines + "</ADialog>", -1, 4},
        {"<ADialog>" + lines + "</ADialog>", 8, 1},  // "010" is octal
        {"<ADialog>" + lines + "</ADialog>", 2, 0},
        {"<Dialogs>" + lines + "</Dialogs>", -1, 0},  // no "ADialog" anywhere
    };
    for (const auto& c : cases) {
        auto doc = ParseXmlText(c.document);
        ASSERT_NE(doc, nullptr);
        const auto records = ReadDialogRecords(doc.get(), c.selector);
        EXPECT_EQ(records.size(), c.count) << c.document << " selector " << c.selector;
    }
    auto doc = ParseXmlText("<ADialog>" + lines + "</ADialog>");
    const auto all = ReadDialogRecords(doc.get(), -1);
    ASSERT_EQ(all.size(), 4u);
    // Numbers follow their prefix: "0x10" reads as 16, and "010" above as 8. A missing number
    // reads -1, a missing text is empty and a missing flag is false.
    EXPECT_EQ(all[0].id, 16);
    EXPECT_EQ(all[0].text1, u"|7");
    EXPECT_TRUE(all[0].dark2);
    EXPECT_EQ(all[1].blockId, 8);
    EXPECT_EQ(all[1].id, -1);
    EXPECT_EQ(all[1].iconName, u"Item1");
    EXPECT_FALSE(all[2].dark2);
    EXPECT_EQ(all[3].blockId, -1);
    EXPECT_TRUE(all[3].anim1.empty() && all[3].text2.empty() && !all[3].dark2);
    EXPECT_TRUE(ReadDialogRecords(nullptr, -1).empty());
}

// Each pair sits on either side of a limit: heights up to 35 are class 1, up to 65 class 2, up to
// 100 class 3, and anything taller class 4.
TEST(DialogRecords, BalloonClassesAtTheirEdges) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {35, 1},  {36, 2},  {65, 2},
                                                 {66, 3}, {100, 3}, {101, 4}, {900, 4}};
    for (auto [height, cls] : cases) EXPECT_EQ(BalloonHeightClass(height), cls) << height;
}

// Records the journal page the fade asks for.
class TestJournalScreen : public TestMenuScreen, public IJournalPageTarget {
    ZELV_DECLARE_RINSTANCECLASS(TestJournalScreen)
    void OpenPage(int32_t type, int32_t id, int32_t /*flags*/) override { pages.emplace_back(type, id); }
    std::vector<std::pair<int32_t, int32_t>> pages;
};
// The name given here is the one the fixture's meta data binds the "JournalScreen" movie to, so
// opening the journal creates this recorder.
ZELV_DEFINE_RINSTANCECLASS(TestJournalScreen, Screen, ZELV_FACTORY(TestJournalScreen), u"TestJournalScreen",
                           nullptr)

std::string DialogLibrary() {
    std::string d = Library();
    // The places are empty spots into which the dialog puts its faces, balloons, item and
    // background, so a test can look at a place's children to see what is shown.
    d += Movie("DialogScreen", {},
               {{"FacePlace1", "label", -300, 0},
                {"FacePlace2", "label", 300, 0},
                {"BaloonPlace1", "label", -200, -200},
                {"BaloonPlace2", "label", 200, -200},
                {"ItemPlace", "label", 0, 0},
                {"Dark1", "label", 0, 0},
                {"Dark2", "label", 0, 0},
                {"BackPlace", "label", 0, 0},
                {"SkipButton", "btn", 400, 300}});
    for (const char* face :
         {"Norm_2Fich", "Norm_2Katy", "FaceA", "FaceB", "Item1", "Item2", "DialogBack2", "DialogBack3"})
        d += Movie(face, {}, {});
    // One balloon movie for each side and height class, "BaloonLeft1" to "BaloonRight4", each with
    // the text field the line is written into.
    for (const char* side : {"BaloonLeft", "BaloonRight"})
        for (int i = 1; i <= 4; ++i) d += Movie(side + std::to_string(i), {}, {}, TextTrack("Text", 1, 1));
    d += Movie("DialogConfirmScreen", {"show"},
               {{"YesButton", "btn", -300, 100}, {"NoButton", "btn", -200, 100}});
    d += Movie("JournalScreen", {}, {});
    // The finale: "show" at frame 3 of its own timeline; the wall's labels one a frame, then a stop.
    d +=
        "<Definition type=\"movie\" name=\"FinalScreen\" length=\"5\" fps=\"60\"><Label name=\"show\" frame=\"3\"/>"
        "<Event frame=\"4\" type=\"stop\"/>" +
        Track("Back", "Back", 0, 0, 5, 1) + "</Definition>\n";
    d +=
        "<Definition type=\"movie\" name=\"Back\" length=\"9\" fps=\"60\"><Event frame=\"0\" type=\"stop\"/>";
    // The labels take frames 1 to 7, between a stop on frame 0 that holds the wall until it is
    // played and one on frame 8. Their order here is the order in which the sounds are expected.
    const char* wall[] = {"sand", "liana1", "liana", "liana2", "sound1", "sound2", "sound3"};
    for (int i = 0; i < 7; ++i)
        d += "<Label name=\"" + std::string(wall[i]) + "\" frame=\"" + std::to_string(i + 1) + "\"/>";
    d += "<Event frame=\"8\" type=\"stop\"/>" + Track("SandPlace", "label", 0, 0, 9, 1) +
         Track("sand_wall1", "label", 0, 0, 9, 2) + Track("sand_key", "label", 0, 0, 9, 3) +
         "</Definition>\n";
    d += Movie("ArtefactScreenAnim", {"flash"}, {});
    return d;
}

class DialogScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        texts.emplace(folder);
        Load(DialogLibrary(), Meta() + MetaClass("DialogScreen", "DialogScreen") +
                                  MetaClass("DialogConfirmScreen", "ConfirmDialogScreen") +
                                  MetaClass("JournalScreen", "TestJournalScreen") +
                                  MetaClass("FinalScreen", "FinalScreen"));
        // The selector is global and both the tests and the finale change it, so its value is kept
        // for TearDown to put back.
        savedSelector = DialogBlockSelector;
    }
    void TearDown() override {
        DialogBlockSelector = savedSelector;
        DebugModeEnabled = false;
        // The screens go before the texts, so that no screen outlives the texts it was opened
        // with.
        screens.reset();
        texts.reset();
        ScreenTest::TearDown();
    }
    void WriteDialogs(const std::string& lines) {
        texts->Write(kDialogsFile, "<Dialogs><ADialog>" + lines + "</ADialog></Dialogs>");
    }
    // The dialog opened the way the game opens it: by a fade from the island, still lifting.
    DialogScreen* OpenByFade(int32_t selector) {
        // The selector has to be set before the fade creates the screen, because the dialog picks
        // its records by it on opening.
        DialogBlockSelector = selector;
        Open<Screen>(u"IslandScreen");
        Step();
        if (!FadeChanger::StartScreenChange(u"IslandScreen", u"DialogScreen", nullptr)) return nullptr;
        // The new screen appears partway through the fade. The loop stops there, not at the fade's
        // end, so the callers get the dialog while the fade is still lifting; 200 steps only bound
        // the wait.
        for (int i = 0; i < 200 && !screens->FindScreen(u"DialogScreen"); ++i) Step();
        Step();
        return instance_cast<DialogScreen>(screens->FindScreen(u"DialogScreen"));
    }
    // A click on the screen away from its skip button.
    void ClickScreen(DialogScreen* screen) {
        // The step after the move lets the screen notice that the pointer has left the skip
        // button. The press then goes straight to the handler.
        MoveTo(10, 10);
        Step();
        screen->OnMouseDown(screen->GetHandle(), 0);
    }
    bool Started(const char* name) {
        return std::find(sound.started.begin(), sound.started.end(), name) != sound.started.end();
    }
    // Steps until the named screen is open (and the fade has gone), at most n steps.
    bool StepUntilOpen(const char16_t* name, int n = 600) {
        for (int i = 0; i < n; ++i) {
            if (IsOpen(name) && !FadeChanger::IsFading()) return true;
            Step();
        }
        // Looks once more after the last step, so a screen that opens on exactly the n-th step
        // still counts.
        return IsOpen(name) && !FadeChanger::IsFading();
    }
    std::optional<FolderTexts> texts;
    int32_t savedSelector = -1;
};

TEST_F(DialogScreenTest, ClicksAdvanceOnlyOnceTheStepHasFinishedAndTheEndOpensTheArtefactsPage) {
    WriteDialogs(
        "<Dialog BlockId=\"3\" Anim1=\"FaceA\" Text1=\"one\"/>"
        "<Dialog BlockId=\"4\" Anim1=\"FaceB\" Text1=\"other block\"/>"
        "<Dialog BlockId=\"3\" Anim1=\"FaceA\" Text1=\"two\" Anim2=\"FaceB\" Text2=\"reply\"/>");
    DialogScreen* dialog = OpenByFade(3);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetRecords().size(), 2u);
    EXPECT_TRUE(Started("Phone ring"));
    EXPECT_TRUE(Started("Intro_outro"));
    // The index points at the line to come, so 1 means that the first of the two lines is on show.
    EXPECT_EQ(dialog->GetNextIndex(), 1u);
    const Handle_IMovie face = dialog->GetLeftFace();
    ASSERT_NE(LiveInstance(face), nullptr);
    EXPECT_EQ(LiveInstance(face)->GetDefinitionName(), u"FaceA");
    const Handle_IMovie balloon = dialog->GetLeftBalloon();
    ASSERT_NE(LiveInstance(balloon), nullptr);
    EXPECT_EQ(LiveInstance(balloon)->GetDefinitionName(), u"BaloonLeft1");

    // The first line's fades and wait still run: the click is ignored.
    ClickScreen(dialog);
    EXPECT_EQ(dialog->GetNextIndex(), 1u);
    // One second is enough for the first line's fades and wait to finish, after which the same
    // click is taken.
    Step(60);
    ClickScreen(dialog);
    EXPECT_EQ(dialog->GetNextIndex(), 2u);
    // The same face stays; only the balloon is replaced, and the right side speaks.
    EXPECT_EQ(dialog->GetLeftFace().Get(), face.Get());
    EXPECT_NE(dialog->GetLeftBalloon().Get(), balloon.Get());
    ASSERT_NE(LiveInstance(dialog->GetRightFace()), nullptr);
    EXPECT_EQ(LiveInstance(dialog->GetRightFace())->GetDefinitionName(), u"FaceB");
    Step(60);
    // The handle was taken from the first line's balloon, so it going dead shows that the replaced
    // balloon is really removed and not just hidden.
    EXPECT_EQ(LiveInstance(balloon), nullptr) << "the old balloon fades out and goes";
    EXPECT_FALSE(dialog->IsEnded());
    ClickScreen(dialog);
    EXPECT_TRUE(dialog->IsEnded());
    ASSERT_TRUE(StepUntilOpen(u"JournalScreen"));
    EXPECT_FALSE(IsOpen(u"DialogScreen"));
    auto* journal = instance_cast<TestJournalScreen>(screens->FindScreen(u"JournalScreen"));
    ASSERT_NE(journal, nullptr);
    // Block 3 asks for page type 3 and id 0, and asks once.
    EXPECT_EQ(journal->pages, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    EXPECT_FALSE(sound.IsSoundPlaying(u"Intro_outro"));
}

// A block with nothing to click through ends while the fade that opened the screen still lifts:
// the end waits for that fade instead of leaving the screen stuck without a handler.
TEST_F(DialogScreenTest, BlocksWithoutClicksEndOnceTheOpeningFadeIsGone) {
    // None of these records has a text, so nothing waits for a click. The table also covers what
    // depends on the block: the screen that follows, the phone ring (left out for block 13) and
    // the background put into "BackPlace".
    const struct {
        const char* lines;
        int32_t selector;
        const char16_t* next;
        bool phone;
        const char* back;
    } cases[] = {
        {"", 5, u"JournalScreen", true, nullptr},
        {"<Dialog BlockId=\"12\" IconName=\"Item1\" Dark2=\"1\"/><Dialog BlockId=\"12\" IconName=\"HideIcon\"/>",
         12, u"JournalScreen", true, "DialogBack2"},
        {"<Dialog BlockId=\"13\" Dark2=\"1\"/>", 13, u"IslandScreen", false, "DialogBack3"},
        {"<Dialog BlockId=\"2\" Dark2=\"1\"/><Dialog BlockId=\"7\" IconName=\"Item2\"/>", -1,
         u"MainMenuScreen", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        WriteDialogs(c.lines);
        sound.started.clear();
        DialogScreen* dialog = OpenByFade(c.selector);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsEnded());
        // Every record has been passed; for the empty block both sides are 0.
        EXPECT_EQ(dialog->GetNextIndex(), dialog->GetRecords().size());
        EXPECT_EQ(Started("Phone ring"), c.phone);
        auto* back = Find<Instance_Movie>(*dialog, u"BackPlace");
        ASSERT_NE(back, nullptr);
        const bool hasBack = !back->GetChildren().empty();
        EXPECT_EQ(hasBack, c.back != nullptr);
        if (c.back && hasBack) {
            EXPECT_EQ(back->GetChildren().front()->GetDefinitionName(), NarrowToWide(c.back));
        }
        ASSERT_TRUE(StepUntilOpen(c.next));
        EXPECT_FALSE(IsOpen(u"DialogScreen"));
        // The screen that followed is closed again, so the next case starts from the island
        // without it.
        screens->CloseScreen(c.next, false);
        Step(5);
    }
}

TEST_F(DialogScreenTest, ItemPicturesWaitAndAHiddenItemShownAgainIsMadeAfresh) {
    WriteDialogs(
        "<Dialog BlockId=\"1\" IconName=\"Item1\"/>"
        "<Dialog BlockId=\"1\" IconName=\"HideIcon\"/>"
        "<Dialog BlockId=\"1\" IconName=\"Item1\" Anim1=\"FaceA\" Text1=\"look\"/>"
        "<Dialog BlockId=\"1\" Anim1=\"FaceA\" Text1=\"again\"/>");
    DialogScreen* dialog = OpenByFade(1);
    ASSERT_NE(dialog, nullptr);
    // The first two records only show and hide a picture, so the dialog runs through them at once
    // and halts at the third, which has a text. The index is therefore 3 although nothing was
    // clicked.
    EXPECT_EQ(dialog->GetNextIndex(), 3u);
    ASSERT_NE(LiveInstance(dialog->GetItem()), nullptr);
    auto* place = Find<Instance_Movie>(*dialog, u"ItemPlace");
    ASSERT_NE(place, nullptr);
    // Three item waits of 3 s run one after the other: a click two seconds in is ignored.
    Step(120);
    ClickScreen(dialog);
    EXPECT_EQ(dialog->GetNextIndex(), 3u);
    // With the 120 steps before, 660 have run, which is 11 seconds against the 9 of the three
    // waits. By then the first "Item1" has faded out and the one child left is the picture made
    // for the third record.
    Step(9 * 60);
    EXPECT_EQ(place->GetChildren().size(), 1u) << "the hidden picture has faded away";
    EXPECT_EQ(LiveInstance(dialog->GetItem()), place->GetChildren().front());
    ClickScreen(dialog);
    EXPECT_EQ(dialog->GetNextIndex(), 4u);
}

TEST_F(DialogScreenTest, SkipAsksFirstFreezesTheDialogAndYesEnds) {
    WriteDialogs(
        "<Dialog BlockId=\"2\" Anim1=\"FaceA\" Text1=\"a\"/><Dialog BlockId=\"2\" Anim1=\"FaceB\" Text1=\"b\"/>");
    DialogScreen* dialog = OpenByFade(2);
    ASSERT_NE(dialog, nullptr);
    Step(60);
    Click(Find<Instance_Base>(*dialog, u"SkipButton"));
    Step();
    auto* confirm = Find<ConfirmDialogScreen>(*dialog, u"ConfirmScreen");
    ASSERT_NE(confirm, nullptr);
    ClickScreen(dialog);
    EXPECT_EQ(dialog->GetNextIndex(), 1u) << "no line advances under the question";
    // "No" must take the question away and leave the dialog as it was. The question is then looked
    // up afresh after the second press of skip, since the first one is gone.
    Click(Find<Instance_Base>(*confirm, u"NoButton"));
    Step(5);
    EXPECT_FALSE(dialog->HasChild(u"ConfirmScreen"));
    EXPECT_FALSE(dialog->IsEnded());
    Click(Find<Instance_Base>(*dialog, u"SkipButton"));
    Step();
    confirm = Find<ConfirmDialogScreen>(*dialog, u"ConfirmScreen");
    ASSERT_NE(confirm, nullptr);
    Click(Find<Instance_Base>(*confirm, u"YesButton"));
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_TRUE(StepUntilOpen(u"JournalScreen"));
}

TEST_F(DialogScreenTest, EscapeInDebugModeEndsButNotDuringAFade) {
    WriteDialogs(
        "<Dialog BlockId=\"2\" Anim1=\"FaceA\" Text1=\"a\"/><Dialog BlockId=\"2\" Anim1=\"FaceB\" Text1=\"b\"/>");
    DebugModeEnabled = true;
    DialogScreen* dialog = OpenByFade(2);
    ASSERT_NE(dialog, nullptr);
    // The three presses of Escape change one condition at a time: debug mode during a fade, no
    // fade without debug mode, and then debug mode with no fade, the only one that ends the
    // dialog. This line makes sure that the first case really runs inside a fade.
    ASSERT_TRUE(FadeChanger::IsFading());
    dialog->OnKeyDown(dialog->GetHandle(), 27);
    EXPECT_FALSE(dialog->IsEnded());
    for (int i = 0; i < 300 && FadeChanger::IsFading(); ++i) Step();
    DebugModeEnabled = false;
    dialog->OnKeyDown(dialog->GetHandle(), 27);
    EXPECT_FALSE(dialog->IsEnded());
    DebugModeEnabled = true;
    MoveTo(10, 10);
    Step();
    dialog->OnKeyDown(dialog->GetHandle(), 27);
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_TRUE(StepUntilOpen(u"JournalScreen"));
}

TEST_F(DialogScreenTest, FinaleClosesTheJournalAtShowPlaysTheWallAndStartsBlock13AfterTheArtefacts) {
    // The block has a text, so the dialog waits for a click and is still open when the test looks
    // for it at the end.
    WriteDialogs("<Dialog BlockId=\"13\" Anim1=\"FaceA\" Text1=\"the end\"/>");
    Open<Screen>(u"JournalScreen");
    Step();
    // Pretends that the menu music is running, to see the finale stop it and start its own.
    sound.playing.push_back("Menu");
    auto* finale =
        instance_cast<FinalScreen>(screens->CreateScreen(u"FinalScreen", u"FinalScreen", false, false).Get());
    ASSERT_NE(finale, nullptr);
    // One step does not reach "show" on frame 3, so the journal has to be there still.
    Step();
    EXPECT_TRUE(IsOpen(u"JournalScreen")) << "the journal stays until the finale's \"show\"";
    EXPECT_TRUE(sound.IsSoundPlaying(u"Comics"));
    EXPECT_FALSE(sound.IsSoundPlaying(u"Menu"));
    // Emptied here, so that the list compared below holds just the sounds of the wall.
    sound.started.clear();
    int steps = 0;
    // The artefacts' animation appears once the wall has played out, so waiting for it also waits
    // for the wall.
    for (; steps < 100 && !LiveInstance(finale->GetArtefactAnim()); ++steps) Step();
    EXPECT_FALSE(IsOpen(u"JournalScreen"));
    // "sand_wall2" is missing: its effects are skipped, the sounds still play in label order.
    EXPECT_EQ(sound.started, (std::vector<std::string>{"Pesok", "Liana_1", "Liana_2", "Inserting Key",
                                                       "Rotating key", "Opening Door"}));
    EXPECT_EQ(LiveInstance(finale->GetBack()), nullptr);
    EXPECT_FALSE(finale->HasChild(u"Back"));
    // A value other than 13, so that the 13 found below can only have been set by the finale.
    DialogBlockSelector = 4;
    // The artefacts play out (a few steps), then 1.5 s pass before the dialog's fade.
    for (steps = 0; steps < 300 && !FadeChanger::IsFading(); ++steps) Step();
    EXPECT_TRUE(Started("Lighter"));
    // The pause of 1.5 seconds is 90 steps; the 20 above that leave room for the artefacts' own
    // few frames.
    EXPECT_GE(steps, 90);
    EXPECT_LT(steps, 110);
    EXPECT_EQ(DialogBlockSelector, 13);
    ASSERT_TRUE(StepUntilOpen(u"DialogScreen"));
    EXPECT_FALSE(IsOpen(u"FinalScreen"));
    EXPECT_FALSE(Started("Phone ring"));
}

}  // namespace
