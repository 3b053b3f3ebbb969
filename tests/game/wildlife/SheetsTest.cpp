/*
 * Drives the journal's wildlife and puzzle pages with simulated presses and steps, then checks the
 * sheets, the profile's pending sets and the journal's pause flags. Records are prepared before a
 * page is opened, and the journal is left to settle before anything is pressed. The puzzle list
 * and the piece measure are global, so SetUp swaps them in and TearDown puts them back. The
 * library text is collected in SetUp but reaches the engine only through LoadJournal, which
 * therefore comes first in a test.
 */
#include "WildlifeFixture.h"

#include "engine/scene/TextInstance.h"
#include "game/core/GameServices.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/PuzzleSheet.h"
#include "game/screens/WildlifeSheet.h"

using namespace wildlifetest;

namespace {

// The journal over the photo fixture: its tabs, the wildlife page with five slots and the
// puzzle page with a 3 x 2 jigsaw of "Stage2".
class SheetsTest : public WildlifeTest {
protected:
    void SetUp() override {
        WildlifeTest::SetUp();
        // Copied before the list is replaced and given back in TearDown: the level data is global,
        // and a two-puzzle list left behind would reach other tests.
        savedPuzzles = GetLevelData().puzzles;
        // Puzzle 0 stays blank; index 1 is the jigsaw, with 2 x 3 = 6 pieces, and is also the last
        // valid page.
        GetLevelData().puzzles.assign(2, HabitatPuzzleDef{});
        GetLevelData().puzzles[1].habitatName = "Stage2";
        GetLevelData().puzzles[1].rows = 2;
        GetLevelData().puzzles[1].columns = 3;
        // Gives 40 x 20 for whatever piece is asked about, the size of the hit box inside the
        // piece movies below. Three columns and two rows then make a board of 120 x 40.
        SetPieceMeasure([](const WString&, float& w, float& h) {
            w = 40;
            h = 20;
            return true;
        });
        std::string d;
        // LoadHabitat's own text already has a JournalScreen without children; this fuller one
        // follows it in the text passed to Load.
        d += Movie("JournalScreen", {},
                   {{"IslandButton", "btn", 100, 20},
                    {"WildLifeButton", "btn", 160, 20},
                    {"ArtefactButton", "btn", 220, 20},
                    {"DoneButton", "btn", 280, 20},
                    {"SolveButton", "btn", 340, 20},
                    {"PagePlace", "label", 512, 384},
                    {"PlacePanel", "label", 512, 740}});
        // Tests reach into a slot by dotted paths such as text.text and ImagePlace.photo, so these
        // child names have to stay. The face is the part that takes the press.
        d += Movie("slot", {"show", "over", "leave"},
                   {{"text", "textbox", 0, 0},
                    {"ImagePlace", "label", 0, 30},
                    {"LatinPlace", "label", 0, 60},
                    {"face", "hit", 0, 0}});
        d += Movie("IslandPicturesPage", {},
                   {{"NextButton", "btn", 100, 200},
                    {"PrevButton", "btn", -100, 200},
                    {"Photo1", "slot", -400, -100},
                    {"Photo2", "slot", -200, -100},
                    {"Photo3", "slot", 0, -100},
                    {"Photo4", "slot", 200, -100},
                    {"Photo5", "slot", 300, -100}});
        d += Movie("stamp", {"stamped"}, {});
        d += Movie("PazlPage", {},
                   {{"PazlBoardPlace", "label", 0, -100},
                    {"Stamp", "stamp", 0, 0},
                    {"NextButton", "btn", 100, 200},
                    {"PrevButton", "btn", -100, 200}});
        d += Movie("panel_pices", {},
                   {{"PrevButton", "btn", -200, -40},
                    {"NextButton", "btn", 200, -40},
                    {"WildlifeButton", "btn", 300, -40},
                    {"back", "hit", -300, -60}});
        // The hit box scaled by 3 and 2: 40 x 20 becomes 120 x 40, the area of the whole jigsaw.
        // Its centre is therefore (60, 20), which the drop in the puzzle test counts on.
        d += Movie(
            "sketch", {}, {},
            "<Instance type=\"library\" instancename=\"art\" definition=\"hit\" depth=\"1\" create=\"0\" "
            "death=\"1\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"3,0,0,2,0,0\"/></Instance>");
        d += Movie("Stage2Eskize", {}, {{"art", "sketch", 0, 0}});
        d += Movie("Stage2Photo", {"appear"}, {{"art", "sketch", 0, 0}});
        // Piece names carry the column first and the row second, both counted from 1: Stage2_1_1
        // up to Stage2_3_2.
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 2; ++r)
                d += Movie("Stage2_" + std::to_string(c) + "_" + std::to_string(r), {},
                           {{"face", "hit", 0, 0}});
        d += Movie("PiceBorder", {}, {});
        d += Movie("PiceShadow", {}, {});
        extra = d;
    }
    void TearDown() override {
        GetLevelData().puzzles = savedPuzzles;
        SetPieceMeasure(nullptr);
        WildlifeTest::TearDown();
    }
    void LoadJournal() { LoadHabitat(true, extra, MetaClass("JournalScreen", "JournalScreen")); }
    // Null when the screen does not open. Only one step follows OpenPage, so the journal may still
    // be paused when it is returned; call Settle before pressing anything.
    JournalScreen* OpenJournal(JournalPageType type, int32_t id = 0) {
        auto* journal = Open<JournalScreen>(u"JournalScreen");
        if (!journal) return nullptr;
        journal->OpenPage(type, id, false);
        Step();
        return journal;
    }
    // Runs until the journal is free again (at most ten seconds).
    void Settle(JournalScreen* journal) {
        // Running out of steps is not reported, so a test that depends on a free journal has to
        // check the flags itself.
        for (int i = 0; i < 600 && journal->GetPauseFlags() != 0; ++i) Step();
    }
    std::string extra;
    std::vector<HabitatPuzzleDef> savedPuzzles;
};

TEST_F(SheetsTest, WildlifePageNamesItsAnimalsAndShowsTheirPhotos) {
    LoadJournal();
    GivePhoto(1);
    // Five bytes against the 158 x 118 x 4 = 74576 that the size set below calls for: the record
    // is not empty, yet it must be treated like one without a photo.
    Record(3).photo = "short";  // a damaged record: not a photo
    Record(3).width = kShotWidth;
    Record(3).height = kShotHeight;
    JournalScreen* journal = OpenJournal(kJournalWildlifePage);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CWildlifeSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    Settle(journal);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Find<Instance_Text>(*sheet->Slot(i), u"text.text")->GetText(),
                  NarrowToWide("Name " + AnimalName(i)));
    // The sheet listens only to slots with a usable photo; that is what makes the others dead to
    // presses.
    EXPECT_EQ(sheet->Slot(1)->GetEventHandler(), sheet);
    EXPECT_NE(Find<Instance_Movie>(*sheet->Slot(1), u"ImagePlace.photo"), nullptr);
    EXPECT_NE(Find<Instance_Movie>(*sheet->Slot(1), u"LatinPlace.latin_A1"), nullptr);
    // Slot 0 has no photo at all and slot 3 has the damaged one; both must end up the same.
    for (int i : {0, 3}) {
        EXPECT_EQ(sheet->Slot(i)->GetEventHandler(), nullptr) << i;
        EXPECT_EQ(Find<Instance_Movie>(*sheet->Slot(i), u"ImagePlace.photo"), nullptr) << i;
    }
}

TEST_F(SheetsTest, NewPhotosAppearOnceAndTheJournalWaitsForThem) {
    LoadJournal();
    GivePhoto(0);
    GivePhoto(2);
    // The set of photos not yet shown in the journal. GivePhoto does not touch it, so the test
    // fills it by hand.
    GetCurrentProfile().progressGroups[0] = {0, 2};
    JournalScreen* journal = OpenJournal(kJournalWildlifePage);
    ASSERT_NE(journal, nullptr);
    EXPECT_NE(journal->GetPauseFlags(), 0u);
    // Drops what the opening itself played, so that only sounds made while settling are counted.
    sound.Take();
    Settle(journal);
    EXPECT_EQ(journal->GetPauseFlags(), 0u);
    const std::vector<std::string> sounds = sound.Take();
    // One sound for two new photos: they appear together, not one after the other.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Photo_appear"), 1);
    EXPECT_TRUE(GetCurrentProfile().progressGroups[0].empty());
}

TEST_F(SheetsTest, ClickingAPhotoOpensItsDescriptionAndAStaleSlotOpensNothing) {
    LoadJournal();
    GivePhoto(0);
    // A copy, because the popup works on the record itself and a change there would otherwise go
    // unseen.
    const AnimalPhoto kept = Record(0);
    JournalScreen* journal = OpenJournal(kJournalWildlifePage);
    auto* sheet = dynamic_cast<CWildlifeSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    Settle(journal);
    Click(Find<Instance_Base>(*sheet->Slot(0), u"face"));
    Step(2);
    auto* popup = instance_cast<AnimalDescriptionScreen>(sheet->GetPopup().Get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetPhoto(), &Record(0)) << "the profile's own record";
    EXPECT_NE(journal->GetPauseFlags(), 0u);
    Click(Find<Instance_Base>(*popup, u"OkButton"));
    Step(10);
    EXPECT_FALSE(sheet->GetPopup().IsValid());
    EXPECT_EQ(journal->GetPauseFlags(), 0u);
    EXPECT_EQ(Record(0), kept) << "showing a kept photo keeps it as it was";

    // Page 1 starts with animal 5, and the same sheet object serves both pages. Slot 0 had a photo
    // to open a moment ago, so a handler left over from page 0 would show up here.
    Click(journal->GetSheet()->GetNextButton());
    Settle(journal);
    EXPECT_EQ(sheet->GetPageIndex(), 1);
    Click(Find<Instance_Base>(*sheet->Slot(0), u"face"));
    Step(2);
    EXPECT_FALSE(sheet->GetPopup().IsValid()) << "animal 5 has no photo";
}

TEST_F(SheetsTest, PuzzlePageTakesOnePieceAPressAndSnapsIt) {
    LoadJournal();
    HabitatPuzzleDef* record = GetHabitatPuzzle(1);
    ASSERT_NE(record, nullptr);
    // SetUp gives only rows and columns, but the record has its pieces by now. Marking them found
    // puts all six on the strip.
    for (PuzzlePieceDef& p : record->pieces) p.found = true;
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 1);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CPuzzleSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    Settle(journal);
    ASSERT_NE(sheet->GetPuzzle(), nullptr);
    ASSERT_EQ(sheet->GetPuzzle()->GetStripPieces().size(), 6u);
    EXPECT_TRUE(Find<Instance_Base>(*journal, u"SolveButton")->GetVisible());
    Instance_Base* piece = sheet->GetPuzzle()->GetStripPieces()[0].Get();
    sound.Take();
    // A click is a press and a release. The piece must stay in hand after both, and the same press
    // must not also count as a failed drop, hence no "wrong move 2".
    Click(piece);
    ASSERT_NE(sheet->GetPuzzle()->GetDragged().Get(), nullptr) << "one press, one piece";
    std::vector<std::string> sounds = sound.Take();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "wrong move 2"), 0);
    EXPECT_EQ(journal->GetPauseFlags(), CPuzzle::kHeldPause);

    // Its place: the board's origin is the picture's centre.
    const PuzzlePieceDef* p = record->FindPiece(piece->GetName());
    // Targets are measured from the board's top left corner, the place label from its centre, so
    // half of 120 x 40 is taken off. A target of (60, 20) becomes (0, 0), the label itself.
    Vector2 at{p->targetX - 60, p->targetY - 20};
    Find<Instance_Movie>(*instance_cast<Instance_Movie>(sheet->GetPage().Get()), u"PazlBoardPlace")
        ->LocalToGlobal(at);
    MoveTo(at.x, at.y);
    Step(20);
    // The second press lets the piece go. The steps before it give the held piece time to follow
    // the pointer, those after it time to snap.
    ui.OnMouseDown(0, 0);
    ui.OnMouseUp(0, 0);
    Step(30);
    EXPECT_TRUE(record->FindPiece(piece->GetName())->placed);
    EXPECT_EQ(journal->GetPauseFlags(), 0u);
}

TEST_F(SheetsTest, SolvingTheLastPiecesCompletesThePictureAndLeadsBackToTheIsland) {
    LoadJournal();
    HabitatPuzzleDef* record = GetHabitatPuzzle(1);
    for (PuzzlePieceDef& p : record->pieces) p.found = true;
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 1);
    auto* sheet = dynamic_cast<CPuzzleSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    Settle(journal);
    Click(Find<Instance_Base>(*journal, u"SolveButton"));
    // Stops at the first step with a fade running, so that the FadeChanger is still there to be
    // read below.
    for (int i = 0; i < 600 && !FadeChanger::IsFading(); ++i) Step();
    EXPECT_TRUE(IsHabitatPuzzleComplete(1));
    EXPECT_TRUE(GetCurrentProfile().progressGroups[2].count(1));
    auto* fade = instance_cast<FadeChanger>(FadeChanger::ActiveFadeHandle().Get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->screenToShow, u"IslandScreen");
}

TEST_F(SheetsTest, PuzzlePagesStopAtTheLevelDataPuzzles) {
    LoadJournal();
    // Page 4 does not exist with two puzzles; the request must land on the last page, 1, where
    // there is no next page to offer.
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 4);
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(journal->GetSheet(), nullptr);
    EXPECT_EQ(journal->GetSheet()->GetPageIndex(), 1) << "only two puzzles in the level data";
    Settle(journal);
    EXPECT_FALSE(journal->GetSheet()->GetNextButton()->GetVisible());
}

}  // namespace
