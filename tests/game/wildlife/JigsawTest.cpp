/*
 * Checks the journal's jigsaw: taking pieces from the strip, snapping them onto the board,
 * scrolling, solving by itself and showing the finished photo. A fake owner stands for the journal
 * page and records the pauses and the Done press, while the fixture builds the movies and a 3 by 2
 * puzzle record. Make sets up a puzzle on that record, Run advances puzzle and interface together,
 * and DropOff carries one piece through a take and a drop. The record keeps its placed flags when
 * a new puzzle is made, so tests set them before calling Make.
 */
#include "PopupLibrary.h"

#include "game/core/GameServices.h"
#include "game/screens/Jigsaw.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

// The page the jigsaw lies on, as far as the jigsaw sees it.
class FakeOwner : public CPuzzle::IOwner {
public:
    // Keeps the flags of every call in order: the tests read the front for the pause set on taking
    // a piece, and the back for the present state, where 0 means released.
    void PauseJournal(uint32_t flags) override { pauses.push_back(flags); }
    Instance_Movie* GetJournalMovie() override { return journal; }
    Instance_Movie* GetStamp() override { return stamp; }
    // The index under which a finished picture is looked up in the profile's progress.
    int32_t GetHabitatIndex() override { return 1; }
    void PressDoneButton() override { ++done; }
    std::vector<uint32_t> pauses;
    Instance_Movie* journal = nullptr;
    Instance_Movie* stamp = nullptr;
    int done = 0;
};

// A 3 x 2 picture of 40 x 20 pieces "Stage2_<c>_<r>" on a board at (500, 300); the strip at
// (500, 600) with its arrows 400 apart.
class JigsawTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::string d;
        // The art stretches "hit" three times across and twice down. A piece is one "hit" of 40 x
        // 20, so the whole picture measures 120 x 40, the size of the 3 by 2 grid.
        d += Movie(
            "sketch", {}, {},
            "<Instance type=\"library\" instancename=\"art\" definition=\"hit\" depth=\"1\" create=\"0\" "
            "death=\"1\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"3,0,0,2,0,0\"/></Instance>");
        d += Movie("Stage2Eskize", {}, {{"art", "sketch", 0, 0}});
        d += Movie("Stage2Photo", {"show"}, {{"art", "sketch", 0, 0}});
        // Piece names give the column first and the row second, both counted from 1.
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 2; ++r)
                d += Movie("Stage2_" + std::to_string(c) + "_" + std::to_string(r), {},
                           {{"face", "hit", 0, 0}});
        d += Movie("PiceBorder", {}, {{"face", "hit", 0, 0}});
        d += Movie("PiceShadow", {}, {});
        d += Movie("PuzzleComplete_letters", {"show"}, {});
        d += Movie("Flash", {"show"}, {});
        d += Movie("stamp", {"show"}, {});
        d += Movie("strip", {}, {{"PrevButton", "btn", -200, 0}, {"NextButton", "btn", 200, 0}});
        d += Movie("journal", {},
                   {{"board", "label", 500, 300}, {"strip", "strip", 500, 600}, {"Stamp", "stamp", 0, 0}});
        Load(d, "");
        journal = instance_cast<Instance_Movie>(ui.GetRoot()->CreateInstance(u"journal", u"journal").Get());
        ASSERT_NE(journal, nullptr);
        Step();
        owner.journal = journal;
        owner.stamp = Find<Instance_Movie>(*journal, u"Stamp");
        // Set before the pieces are built, so that their places follow from a fixed 40 x 20.
        SetPieceMeasure([](const WString&, float& w, float& h) {
            w = 40;
            h = 20;
            return true;
        });
        GetSettings().currentProfileName = u"P";
        record.habitatName = "Stage2";
        record.rows = 2;
        record.columns = 3;
        BuildPuzzlePieces(record);
        for (PuzzlePieceDef& p : record.pieces) p.found = true;
    }
    // The puzzle goes first, while the owner and the movies it was given still exist. The measure
    // is global and would otherwise carry over into other tests.
    void TearDown() override {
        puzzle = {};
        SetPieceMeasure(nullptr);
        ScreenTest::TearDown();
    }
    // A second call replaces the puzzle, so a reference from an earlier call must not be used
    // after it. The half second lets the opening movements finish.
    CPuzzle& Make() {
        puzzle = CPuzzle::Create(&owner);
        puzzle->Setup(journal->FindChildByPath(u"strip"), journal->FindChildByPath(u"board"), &record);
        Run(0.5f);
        return *puzzle;
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest step, so a product a hair under 36 still gives 36 steps
        // for 0.6 s. The puzzle is not driven by the interface's step and is updated by hand
        // before it.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            puzzle->Update(CActionBase::kStep);
            Step();
        }
    }
    // The strip piece of that name, or the empty handle.
    Handle_IMovie InStrip(const std::string& name) {
        for (const Handle_IMovie& h : puzzle->GetStripPieces())
            if (h.Get() && h.Get()->GetName() == NarrowToWide(name)) return h;
        return Handle_IMovie();
    }
    // Picks the piece up and drops it off its place by (dx, dy).
    bool DropOff(const std::string& name, float dx, float dy) {
        puzzle->TakePiece(InStrip(name));
        Instance_Base* held = puzzle->GetDragged().Get();
        // False stands for "nothing was picked up" as well as for "dropped but did not snap".
        if (!held) return false;
        const PuzzlePieceDef* p = record.FindPiece(NarrowToWide(name));
        // Targets are piece centres counted from the picture's top left corner, while the board's
        // origin is the picture's middle; taking off half of 120 x 40 converts one to the other.
        held->SetPosition(p->targetX - 60 + dx, p->targetY - 20 + dy);
        return puzzle->DropPiece(puzzle->GetDragged());
    }

    // The puzzle is handed the addresses of the owner and the record, so both have to outlive it.
    FakeOwner owner;
    Instance_Movie* journal = nullptr;
    HabitatPuzzleDef record;
    QZ::THolder<CPuzzle> puzzle;
};

TEST_F(JigsawTest, APieceSnapsOnlyWhenLessThanFiftyOffInBothDirections) {
    struct Row {
        float dx, dy;
        bool snaps;
    };
    // The limit itself does not snap. The two directions are judged apart: (-49.9, -49.9) is about
    // 70 away in a straight line and still snaps.
    for (const Row& row : {Row{49.9f, 0, true}, Row{0, 49.9f, true}, Row{-49.9f, -49.9f, true},
                           Row{50, 0, false}, Row{0, 50, false}, Row{0, -50, false}}) {
        SCOPED_TRACE(std::to_string(row.dx) + ", " + std::to_string(row.dy));
        // The record is shared by all rows, so a piece placed in one would be gone from the strip
        // in the next.
        for (PuzzlePieceDef& p : record.pieces) p.placed = false;
        CPuzzle& jigsaw = Make();
        ASSERT_EQ(jigsaw.GetStripPieces().size(), 6u);
        // Drops what Make has recorded, so that the checks see just this one drop.
        sound.Take();
        owner.pauses.clear();
        EXPECT_EQ(DropOff("Stage2_2_1", row.dx, row.dy), row.snaps);
        const PuzzlePieceDef* p = record.FindPiece(u"Stage2_2_1");
        EXPECT_EQ(p->placed, row.snaps);
        const std::vector<std::string> sounds = sound.Take();
        EXPECT_EQ(sounds.back(), row.snaps ? "Putting habitat piece" : "wrong move 2");
        EXPECT_EQ(owner.pauses.front(), CPuzzle::kHeldPause);
        if (row.snaps) {
            // The piece lands on its exact place, not where it was let go: its target (60, 10)
            // less half the picture (60, 20) gives (0, -10).
            EXPECT_EQ(p->boardX, 60 - 60.0f);
            EXPECT_EQ(p->boardY, 10 - 20.0f);
            EXPECT_EQ(jigsaw.GetStripPieces().size(), 5u);
            Run(0.5f);
            EXPECT_EQ(owner.pauses.back(), 0u) << "the journal is free once the piece has settled";
        } else {
            // After a miss the journal is free at once, with no time run in between.
            EXPECT_EQ(owner.pauses.back(), 0u);
            EXPECT_EQ(jigsaw.GetStripPieces().size(), 6u);
        }
    }
}

TEST_F(JigsawTest, StripScrollsWithinItsPiecesAndIsPulledBackAfterADrop) {
    CPuzzle& jigsaw = Make();
    // The strip shows four places: six pieces can begin at index 6 - 4 = 2 at most, five at 1, and
    // three give -1, which is held at 0.
    EXPECT_EQ(jigsaw.LastFirstShown(), 2);
    jigsaw.ScrollStrip(2);
    Run(0.6f);
    // The name is read from the strip, so the test does not depend on the order of the pieces.
    const std::string name = WideToNarrow(jigsaw.GetStripPieces()[0].Get()->GetName());
    ASSERT_TRUE(DropOff(name, 0, 0));
    EXPECT_EQ(jigsaw.GetFirstShown(), 1) << "five pieces left: the strip may begin at most at the second";
    Run(0.6f);

    for (PuzzlePieceDef& p : record.pieces)
        p.placed = p.name != u"Stage2_1_1" && p.name != u"Stage2_2_1" && p.name != u"Stage2_3_1";
    CPuzzle& short_ = Make();
    EXPECT_EQ(short_.GetStripPieces().size(), 3u);
    EXPECT_EQ(short_.LastFirstShown(), 0) << "fewer pieces than places never scroll";
}

TEST_F(JigsawTest, PressesTakeAPieceAndAnotherPressOnTheStripSwapsItForTheNewOne) {
    CPuzzle& jigsaw = Make();
    auto centre = [](Instance_Base* i) {
        float l, t, r, b;
        i->GetBounds(l, t, r, b);
        return Vector2{(l + r) / 2, (t + b) / 2};
    };
    Instance_Base* first = jigsaw.GetStripPieces()[0].Get();
    Instance_Base* second = jigsaw.GetStripPieces()[1].Get();
    Vector2 p = centre(first);
    jigsaw.OnMouseDown(p.x, p.y);
    ASSERT_NE(jigsaw.GetDragged().Get(), nullptr);
    EXPECT_EQ(jigsaw.GetDragged().Get()->GetName(), first->GetName());
    // The dragged piece is a separate instance of the same name; the one in the strip is hidden
    // meanwhile and shown again when the piece returns.
    EXPECT_FALSE(first->GetVisible());
    Run(0.4f);
    p = centre(second);
    jigsaw.OnMouseDown(p.x, p.y);
    ASSERT_NE(jigsaw.GetDragged().Get(), nullptr);
    EXPECT_EQ(jigsaw.GetDragged().Get()->GetName(), second->GetName());
    Run(0.4f);
    EXPECT_TRUE(first->GetVisible()) << "the first piece went back to the strip";
    EXPECT_FALSE(record.FindPiece(first->GetName())->placed);
}

TEST_F(JigsawTest, SolvingPlacesEveryPieceThenLettersFlashPhotoStampAndDone) {
    CPuzzle& jigsaw = Make();
    jigsaw.Solve();
    EXPECT_TRUE(jigsaw.IsSolving());
    EXPECT_EQ(owner.pauses.back(), CPuzzle::kSolvePause);
    // Solve only starts the sequence; the pieces leave the strip as time runs.
    EXPECT_EQ(jigsaw.GetStripPieces().size(), 6u);
    Run(0.2f);
    EXPECT_EQ(jigsaw.GetStripPieces().size(), 5u) << "the first piece flies in after 0.12 s";
    Run(1.0f);
    EXPECT_EQ(jigsaw.GetStripPieces().size(), 0u);
    EXPECT_TRUE(jigsaw.IsComplete());
    for (const PuzzlePieceDef& p : record.pieces) EXPECT_TRUE(p.placed && p.found);
    Run(3.0f);
    // The 1 is the habitat index given by the fake owner.
    EXPECT_TRUE(GetCurrentProfile().progressGroups[2].count(1));
    EXPECT_NE(journal->FindChild(u"letters"), nullptr);
    ASSERT_NE(jigsaw.GetPicture().Get(), nullptr);
    EXPECT_EQ(jigsaw.GetPicture().Get()->GetName(), u"Stage2Photo");
    EXPECT_EQ(owner.done, 1);
    const std::vector<std::string> sounds = sound.Take();
    // The sounds are looked for anywhere in the list; their order is not checked.
    for (const char* s : {"Complete picture", "Camera flash", "Stamp"})
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), s), sounds.end()) << s;
}

TEST_F(JigsawTest, ACompletePictureShowsItsPhotoAndNoPieces) {
    for (PuzzlePieceDef& p : record.pieces) p.placed = true;
    CPuzzle& jigsaw = Make();
    EXPECT_TRUE(jigsaw.IsComplete());
    ASSERT_NE(jigsaw.GetPicture().Get(), nullptr);
    EXPECT_EQ(jigsaw.GetPicture().Get()->GetName(), u"Stage2Photo");
    EXPECT_TRUE(jigsaw.GetStripPieces().empty());
    // The picture is the board's one child, so neither the sketch nor a piece lies there with it.
    EXPECT_EQ(Find<Instance_Movie>(*journal, u"board")->GetChildren().size(), 1u);
}

}  // namespace

namespace {

TEST_F(JigsawTest, PiecesWithoutADefinitionAreLeftOutAndTheRestPlays) {
    record = HabitatPuzzleDef{};
    record.habitatName = "Stage2";
    record.rows = 2;
    record.columns = 4;  // column 4 has no pieces in the content
    SetPieceMeasure(nullptr);
    BuildPuzzlePieces(record);
    // Pieces are built from rows and columns alone, 2 x 4 = 8; the two of column 4 have no movie
    // and drop out when the strip is filled, leaving six.
    ASSERT_EQ(record.pieces.size(), 8u);
    for (PuzzlePieceDef& p : record.pieces) p.found = true;
    CPuzzle& jigsaw = Make();
    EXPECT_EQ(jigsaw.GetStripPieces().size(), 6u);
    EXPECT_TRUE(DropOff("Stage2_1_1", 0, 0));
}

}  // namespace
