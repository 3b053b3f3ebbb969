// The journal and its artefact page on a fixture library: pieces shown, arriving and hidden by
// the profile's artefacts, the finale after the twelfth, the tabs and the page turns, the
// pause that gates clicks, the puzzle panel's slide and the copy under a backward turn.

#include "PopupLibrary.h"

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/InstanceEffect.h"
#include "engine/effects/PfxTestSupport.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/StandardActions.h"
#include "game/effects/PageEffect.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/JournalScreen.h"
#include "support/MemorySource.h"

#include <algorithm>

using namespace ZelvEngine;
using namespace screentest;

namespace {

// A sheet of the photo or puzzle kind that records what the journal asks of it.
class SpySheet : public CBaseSheet {
public:
    SpySheet(const Handle_IMovie& journal, JournalPageType kind) : CBaseSheet(journal), m_as(kind) {}
    // The worker moves by one fixed kStep per call whatever time is passed in, so a wait queued in
    // CreatePage is measured in steps of the test.
    void Update(float) override { worker.Update(CActionBase::kStep); }
    void ShowPage(int32_t index) override { m_index = index; }
    CActionWorker* GetWorker() override { return &worker; }
    // The journal builds the sheet itself, so a test can steer this call only through the statics,
    // which must be set before the journal opens. With busySeconds at 0.5 a wait of that length
    // goes into the worker before the page is made, and the sheet counts as animating until it has
    // run out.
    void CreatePage(int32_t index) override {
        // The base constructor gets the journal alone, so the kind reaches m_kind here and not at
        // construction.
        m_kind = m_as;
        // The page's own animations, as long as the test asks.
        if (busySeconds > 0.0f)
            worker.StartAction(QZ::THolder<CActionBase>(CWaitAction::Create(busySeconds)));
        MakePage(PageDefinition(), u"SpyPage");
        // The buttons are children of the page, so they can be looked up only after MakePage.
        FindNavigationButtons();
        m_index = index;
    }
    bool CanLeave() override { return canLeave; }
    void OnMouseDown(const Handle_IMovie&, int32_t) override { ++mouseDowns; }
    void OnButtonClick(Button* button) override { clicks.push_back(button); }
    using CBaseSheet::UpdateNavigation;

    // Handed out by reference so that a test can swap the layout, as the backward turn test does;
    // SetUp puts u"SpyPage" back.
    static WString& PageDefinition() {
        static WString definition = u"SpyPage";
        return definition;
    }
    // Shared by all spies, because no spy exists yet when a test has to choose the behaviour.
    // SetUp resets both statics so that one test's choice does not reach the next.
    static inline bool canLeave = true;
    static inline float busySeconds = 0.0f;
    CActionWorker worker;
    int mouseDowns = 0;
    std::vector<Button*> clicks;

private:
    JournalPageType m_as;
};

// A factory is called with the journal alone, so the kind has to be fixed in the function: hence
// one function for each kind.
QZ::THolder<CBaseSheet> MakeWildlifeSpy(const Handle_IMovie& journal) {
    return QZ::THolder<CBaseSheet>(new SpySheet(journal, kJournalWildlifePage));
}
QZ::THolder<CBaseSheet> MakePuzzleSpy(const Handle_IMovie& journal) {
    return QZ::THolder<CBaseSheet>(new SpySheet(journal, kJournalPuzzlePage));
}

std::string ArtefactPage() {
    // Own timeline: stopped at frame 0, "show" in the middle, the whole artefact on the last frame.
    std::string d =
        "<Definition type=\"movie\" name=\"ArtefactScreen\" length=\"5\" fps=\"60\">"
        "<Event frame=\"0\" type=\"stop\"/><Label name=\"show\" frame=\"2\"/><Event frame=\"4\" type=\"stop\"/>";
    // Each track takes the next depth, so no two children share one: Text gets 1, art1 to art12
    // get 2 to 13, and PrevButton ends at 17.
    int depth = 1;
    d += Track("Text", "label", 0, 0, 5, depth++);
    for (int i = 1; i <= 12; ++i) d += Track("art" + std::to_string(i), "piece", i * 10, 0, 5, depth++);
    d += Track("efect", "label", 0, 0, 5, depth++);
    d += Track("artifact", "hit", -20, -10, 5, depth++);
    d += Track("NextButton", "btn", 100, 100, 5, depth++);
    d += Track("PrevButton", "btn", -100, 100, 5, depth++);
    return d + "</Definition>\n";
}

// Without the finale the FinalScreen definition is left out, while SetUp still names its class in
// the meta data. The journal then meets a pack that knows the class but has no movie to show.
std::string JournalLibrary(bool finale) {
    std::string d = Library();
    d += Movie("JournalScreen", {},
               {{"IslandButton", "btn", 100, 20},
                {"WildLifeButton", "btn", 160, 20},
                {"ArtefactButton", "btn", 220, 20},
                {"DoneButton", "btn", 280, 20},
                {"SolveButton", "btn", 340, 20},
                {"PagePlace", "label", 512, 384},
                {"PlacePanel", "Panel", 512, 740}});
    // The sliding part sits one level down, so tests reach it by the path PlacePanel.PazzlePanel.
    d += Movie("Panel", {}, {{"PazzlePanel", "hit", -20, 0}});
    d += Movie("piece", {"show"}, {});
    d += ArtefactPage();
    d += Movie("SpyPage", {}, {{"NextButton", "btn", 100, 100}, {"PrevButton", "btn", -100, 100}});
    // Text field, holder and slot are nested, which gives a caption the path Photo1.text.text; the
    // backward turn test walks it on both the page and its copy.
    d += Movie("TextHolder", {}, {}, TextTrack("text", 1, 1));
    d += Movie("PhotoSlot", {}, {{"text", "TextHolder", 0, 0}});
    d += Movie("IslandPicturesPage", {},
               {{"NextButton", "btn", 100, 100},
                {"PrevButton", "btn", -100, 100},
                {"Photo1", "PhotoSlot", -200, 0},
                {"Photo2", "PhotoSlot", -100, 0},
                {"Photo3", "PhotoSlot", 0, 0},
                {"Photo4", "PhotoSlot", 100, 0},
                {"Photo5", "PhotoSlot", 200, 0}});
    if (finale) d += Movie("FinalScreen", {}, {});
    return d;
}

class JournalTest : public ScreenTest {
protected:
    // The order matters: the memory source is in place before the library loads, and the factories
    // and global data are saved before they are replaced, since TearDown puts the saved values
    // back.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(files.AddSource(new ZelvTest::MemorySource(&content)));
        Load(JournalLibrary(WithFinale()), Meta() + MetaClass("JournalScreen", "JournalScreen") +
                                               MetaClass("FinalScreen", "TestMenuScreen"));
        savedWildlife = GetSheetFactory(kJournalWildlifePage);
        savedPuzzle = GetSheetFactory(kJournalPuzzlePage);
        SetSheetFactory(kJournalWildlifePage, &MakeWildlifeSpy);
        SetSheetFactory(kJournalPuzzlePage, &MakePuzzleSpy);
        SpySheet::canLeave = true;
        SpySheet::busySeconds = 0.0f;
        SpySheet::PageDefinition() = u"SpyPage";
        savedAnimals = GetGameData().animals;
        savedPuzzles = GetLevelData().puzzles;
        // With five photos to a page, 15 animals make three wildlife pages, indices 0 to 2. The
        // navigation test relies on this, and on the five puzzles for the last index 4.
        GetGameData().animals.assign(15, AnimalEntry{});
        GetLevelData().puzzles.assign(5, HabitatPuzzleDef{});
    }
    void TearDown() override {
        // The screens go first, while the spy factories and the test's animals and puzzles are
        // still in place; restoring those earlier would change the data under a live journal.
        screens.reset();
        SetSheetFactory(kJournalWildlifePage, savedWildlife);
        SetSheetFactory(kJournalPuzzlePage, savedPuzzle);
        GetGameData().animals = savedAnimals;
        GetLevelData().puzzles = savedPuzzles;
        DebugModeEnabled = false;
        ScreenTest::TearDown();
    }
    // Asked from SetUp and not from a constructor, so the override of a derived fixture takes
    // effect.
    virtual bool WithFinale() const { return true; }
    // The source holds a pointer to content, so an entry added in the middle of a test can still
    // be found. It has to be there before the effect is first asked for.
    void AddEffect(const std::string& name, float lifetime) {
        content[EffectLibrary::EffectFileName(NarrowToWide(name))] = PfxTest::EffectFile(
            "<Template name=\"root\" lifetime=\"" + std::to_string(lifetime) + "\" autoemit=\"true\"/>");
    }
    // Count is how many artefacts are found, marks are the zero-based numbers of those not yet
    // shown: mark 3 stands for art4. The marks replace the old set instead of adding to it.
    void Artefacts(uint32_t count, std::set<uint32_t> marks) {
        PlayerProfile& p = GetCurrentProfile();
        p.artefactsFound = count;
        p.progressGroups[1] = std::move(marks);
    }
    // The journal as a fade opens it: made, given its page, then started by the next step.
    JournalScreen* OpenJournal(JournalPageType type, int32_t id = 0) {
        auto* journal = Open<JournalScreen>(u"JournalScreen");
        if (!journal) return nullptr;
        journal->OpenPage(type, id, false);
        // This step counts towards the timings below: after OpenJournal one step of the page turn
        // is already spent.
        Step();
        return journal;
    }
    Instance_Movie* Page(JournalScreen* journal) {
        return journal->GetSheet() ? LiveMovie(journal->GetSheet()->GetPage()) : nullptr;
    }
    // The artefact page must be up, because the page is dereferenced at once.
    Instance_Movie* Piece(JournalScreen* journal, int n) {
        return Find<Instance_Movie>(*Page(journal), (u"art" + NarrowToWide(std::to_string(n))).c_str());
    }
    CButtonControl* Button(JournalScreen* journal, const char16_t* name) {
        return Find<CButtonControl>(*journal, name);
    }
    // Looks through all sounds recorded so far, so a test that repeats a case has to clear the
    // record first.
    bool Started(const char* name) {
        return std::find(sound.started.begin(), sound.started.end(), name) != sound.started.end();
    }

    // Declared before files, hence destroyed after it: the memory source inside files points at
    // this map.
    std::map<WString, std::string> content;
    FileManager files;
    XmlCache cache;
    EffectLibrary effects{nullptr};
    SheetFactory savedWildlife = nullptr, savedPuzzle = nullptr;
    std::vector<AnimalEntry> savedAnimals;
    std::vector<HabitatPuzzleDef> savedPuzzles;
};

// Each case sets the profile, opens the page and follows it through three stages: the state at
// once, the arrival of the new pieces between steps 26 and 36, and the end of the pause after the
// page turn. For count 5 with marks 3 and 4, art1 to art3 stand at their last frame, art4 and art5
// wait at frame 0, and art6 onward are hidden.
TEST_F(JournalTest, ArtefactPiecesStandArriveOrHideByTheProfile) {
    const struct {
        uint32_t count;
        std::set<uint32_t> marks;
        int standing;  // art1..standing at their last frame at once
        std::vector<int> arriving;
        int shown;   // pieces past this one hidden
        bool whole;  // the page's last frame, every piece hidden
    } cases[] = {
        {0, {}, 0, {}, 0, false},
        {5, {3, 4}, 3, {4, 5}, 5, false},
        {12, {}, 12, {}, 0, true},
        // A saved count past 12 and marks past the twelfth piece name nothing that exists.
        {7, {5, 12, 40}, 5, {6}, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Artefacts(c.count, c.marks);
        sound.started.clear();
        JournalScreen* journal = OpenJournal(kJournalArtefactPage);
        ASSERT_NE(journal, nullptr);
        Instance_Movie* page = Page(journal);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetName(), u"ArtefactsPage");
        // The journal starts paused, and Done stays disabled until the page has turned.
        EXPECT_EQ(journal->GetPauseFlags(), IPausable::kFadePause);
        EXPECT_FALSE(Button(journal, u"DoneButton")->GetEnabled());
        EXPECT_EQ(Find<Instance_Base>(*page, u"Text")->GetVisible(), c.count == 0);
        EXPECT_FALSE(Find<Instance_Base>(*page, u"NextButton")->GetVisible());
        EXPECT_FALSE(Find<Instance_Base>(*journal, u"SolveButton")->GetVisible());
        // With all twelve found and none new, the page jumps to its last frame, where the whole
        // artefact replaces the separate pieces.
        EXPECT_EQ(page->GetFrame(), c.whole ? page->GetNumFrames() - 1 : 0u);
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(n);
            Instance_Movie* piece = Piece(journal, n);
            const bool arriving = std::count(c.arriving.begin(), c.arriving.end(), n) != 0;
            // The whole artefact hides all pieces, so the shown number counts only when the page
            // is not in that state.
            EXPECT_EQ(piece->GetVisible(), !c.whole && n <= c.shown);
            if (n <= c.standing && !c.whole) {
                EXPECT_EQ(piece->GetFrame(), piece->GetNumFrames() - 1);
            }
            if (arriving) {
                EXPECT_EQ(piece->GetFrame(), 0u);
            }
        }
        // Opening the page uses up the marks, including 12 and 40, which match no piece.
        EXPECT_TRUE(GetCurrentProfile().progressGroups[1].empty());
        // With the step from OpenJournal this makes 26 steps: the new pieces are visible nowhere
        // past frame 0 and their sound has not started.
        Step(25);
        EXPECT_FALSE(Started("New artifact"));
        for (int n : c.arriving) EXPECT_EQ(Piece(journal, n)->GetFrame(), 0u) << n;
        // At step 36 the arrival is over: the sound has started and the new pieces stand at their
        // last frame. Without new pieces there must be no sound at all.
        Step(10);
        EXPECT_EQ(Started("New artifact"), !c.arriving.empty());
        for (int n : c.arriving)
            EXPECT_EQ(Piece(journal, n)->GetFrame(), Piece(journal, n)->GetNumFrames() - 1) << n;
        int steps = 0;
        // The 36 steps already made are 1 + 25 + 10. The page turn lasts 1 s, or 60 steps, so the
        // pause has to end between steps 61 and 64 in all; the cap of 100 keeps a journal that
        // never resumes from hanging the test.
        for (; steps < 100 && journal->GetPauseFlags() != 0; ++steps) Step();
        EXPECT_GE(steps + 36, 61) << "not before the page has turned";
        EXPECT_LE(steps + 36, 64);
        EXPECT_EQ(journal->GetPauseFlags(), 0u) << "resumed once the page has turned and the pieces are in";
        EXPECT_TRUE(Button(journal, u"DoneButton")->GetEnabled());
        EXPECT_FALSE(Button(journal, u"ArtefactButton")->GetEnabled()) << "the open page's tab";
        EXPECT_TRUE(Button(journal, u"WildLifeButton")->GetEnabled());
        // The next case opens a journal of the same name, so this one is closed and given two
        // steps to go.
        screens->CloseScreen(u"JournalScreen", false);
        Step(2);
    }
}

TEST_F(JournalTest, TheTwelfthPiecePlaysTheWholeArtefactAndOpensTheFinaleWhenItsEffectDies) {
    // Without the effect first: the library keeps an effect once it has read it.
    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect);
        if (withEffect) AddEffect("alfa_artefact", 0.2f);
        // Mark 11 is the twelfth piece, art12, so the set becomes complete while the page is open.
        Artefacts(12, {11});
        JournalScreen* journal = OpenJournal(kJournalArtefactPage);
        ASSERT_NE(journal, nullptr);
        Instance_Movie* page = Page(journal);
        int steps = 0;
        // Waits for whichever comes first: the effect if the source has it, otherwise the finale
        // directly. The bound of 59 plus the step in OpenJournal gives the 60 steps of the page
        // turn.
        for (; steps < 200 && !page->HasChild(u"alfa_artefact") && !IsOpen(u"FinalScreen"); ++steps) Step();
        EXPECT_GE(steps, 59) << "not before the page has turned";
        EXPECT_TRUE(Started("Complete artifact"));
        EXPECT_EQ(journal->GetPauseFlags(), IPausable::kFadePause)
            << "the journal stays paused for the finale";
        if (withEffect) {
            ASSERT_TRUE(page->HasChild(u"alfa_artefact"));
            EXPECT_FALSE(IsOpen(u"FinalScreen"));
            // The effect lives 0.2 s, about 12 steps, and the finale must wait for its end; the
            // bound of 10 leaves room for the step on which it was first seen.
            for (steps = 0; steps < 100 && !IsOpen(u"FinalScreen"); ++steps) Step();
            EXPECT_GE(steps, 10);
        }
        EXPECT_TRUE(IsOpen(u"FinalScreen"));
        screens->CloseScreen(u"FinalScreen", false);
        screens->CloseScreen(u"JournalScreen", false);
        Step(2);
    }
}

// The same fixture with the FinalScreen definition left out of the library.
class JournalWithoutFinaleTest : public JournalTest {
protected:
    bool WithFinale() const override { return false; }
};

TEST_F(JournalWithoutFinaleTest, APackWithoutTheFinaleLetsTheJournalRunOn) {
    // Mark 0 makes art1 the new piece. The set is completed by the count of 12 together with a new
    // mark, whichever piece that mark names.
    Artefacts(12, {0});
    JournalScreen* journal = OpenJournal(kJournalArtefactPage);
    ASSERT_NE(journal, nullptr);
    // Well past the 60 steps of the turn. A journal still waiting for a finale that cannot open
    // would be paused here, with Done disabled.
    Step(100);
    EXPECT_TRUE(Started("Complete artifact"));
    EXPECT_FALSE(IsOpen(u"FinalScreen"));
    EXPECT_EQ(journal->GetPauseFlags(), 0u);
    EXPECT_TRUE(Button(journal, u"DoneButton")->GetEnabled());
}

TEST_F(JournalTest, TheDebugKeyFindsEveryArtefactOnceThePageIsIdle) {
    Artefacts(2, {});
    JournalScreen* journal = OpenJournal(kJournalArtefactPage);
    ASSERT_NE(journal, nullptr);
    DebugModeEnabled = true;
    // The key is ignored while the page animates, so the count stays at 2.
    journal->OnKeyDown(journal->GetHandle(), '1');
    EXPECT_EQ(GetCurrentProfile().artefactsFound, 2u) << "the page still animates";
    // With the opening step this is 71 steps, past the 64 by which the journal is running again.
    Step(70);
    journal->OnKeyDown(journal->GetHandle(), '1');
    EXPECT_EQ(GetCurrentProfile().artefactsFound, 12u);
    EXPECT_NE(journal->GetPageEffect(), nullptr) << "a forced reopen turns the page";
    Step();
    // Every piece arrives at once, each with its own effect holder's turn.
    for (int n = 1; n <= 12; ++n) EXPECT_TRUE(Piece(journal, n)->GetVisible());
    // Again 36 steps after the page was opened, the same point at which the first test finds the
    // arrivals finished.
    Step(35);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(Piece(journal, n)->GetFrame(), Piece(journal, n)->GetNumFrames() - 1) << n;
    EXPECT_EQ(journal->GetPauseFlags(), IPausable::kFadePause) << "the finale follows";
}

TEST_F(JournalTest, APageOfTheOpenKindTurnsOnlyWhenForcedAndEachTurnIsNamedOnward) {
    Artefacts(0, {});
    JournalScreen* journal = OpenJournal(kJournalArtefactPage);
    ASSERT_NE(journal, nullptr);
    Step(70);
    // Sheets are told by their page movie's handle: a freed sheet's memory may hold the next.
    const Handle_IMovie page = journal->GetSheet()->GetPage();
    ASSERT_TRUE(page.IsValid());
    // Asking for the kind already open without force keeps the sheet and starts no turn.
    journal->OpenPage(kJournalArtefactPage, 0, false);
    EXPECT_EQ(journal->GetSheet()->GetPage(), page);
    EXPECT_EQ(journal->GetPageEffect(), nullptr);

    // Read before the first forced turn, because a turn takes its name from the counter's value at
    // its start: if this is 7, the two turns are anim7 and anim8.
    const uint32_t first = JournalScreen::PageTurnCounter();
    for (uint32_t turn = 0; turn < 2; ++turn) {
        journal->OpenPage(kJournalArtefactPage, 0, true);
        CPageEffect* effect = journal->GetPageEffect();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetName(), u"anim" + NarrowToWide(std::to_string(first + turn)));
        EXPECT_EQ(effect->GetParent(), Find<Instance_Movie>(*journal, u"PagePlace"));
        EXPECT_TRUE(Started("Entering Journal"));
        // A turn takes 60 steps, so the effect is still there after 59 and gone after 61.
        Step(59);
        EXPECT_NE(journal->GetPageEffect(), nullptr);
        Step(2);
        EXPECT_EQ(journal->GetPageEffect(), nullptr) << "gone after the 1 s turn";
    }
    EXPECT_NE(journal->GetSheet()->GetPage(), page);
}

TEST_F(JournalTest, TabsSwitchKindsLeavingThePuzzleSlidesItsPanelAndDoneFadesToTheIsland) {
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage);
    ASSERT_NE(journal, nullptr);
    Step();
    EXPECT_TRUE(Find<Instance_Base>(*journal, u"SolveButton")->GetVisible());
    EXPECT_EQ(journal->GetCurrentTab(), Button(journal, u"IslandButton"));
    EXPECT_FALSE(Button(journal, u"IslandButton")->GetEnabled());
    auto* panel = Find<Instance_Base>(*journal, u"PlacePanel.PazzlePanel");
    ASSERT_NE(panel, nullptr);
    // Position and height are taken before anything moves, since the slide is measured against
    // them.
    const float y = panel->GetY(), h = panel->GetHeight();
    ASSERT_GT(h, 0.0f);

    // A forced reopen of the puzzle leaves the panel where it is.
    journal->OpenPage(kJournalPuzzlePage, 1, true);
    // Longer than the 13 steps in which the slide below finishes, so a panel that had wrongly
    // started would show it.
    Step(15);
    EXPECT_FLOAT_EQ(panel->GetY(), y);

    Click(Button(journal, u"ArtefactButton"));
    // Leaving the puzzle for another kind moves the panel by its own height, from y to y + h,
    // within these 13 steps.
    Step(13);
    ASSERT_NE(journal->GetSheet(), nullptr);
    EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalArtefactPage);
    EXPECT_NEAR(panel->GetY(), y + h, 1e-3);
    // Lets the page turn end as well; tabs take clicks only once the journal is no longer paused.
    Step(60);
    EXPECT_TRUE(Button(journal, u"IslandButton")->GetEnabled());
    Click(Button(journal, u"WildLifeButton"));
    ASSERT_NE(journal->GetSheet(), nullptr);
    EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalWildlifePage);
    Step();
    Click(Button(journal, u"DoneButton"));
    EXPECT_TRUE(FadeChanger::IsFading());
    // The island opens in the course of the fade, not on the click, so the loop gives it up to 300
    // steps, or 5 s.
    for (int i = 0; i < 300 && !IsOpen(u"IslandScreen"); ++i) Step();
    EXPECT_TRUE(IsOpen(u"IslandScreen"));
    EXPECT_FALSE(IsOpen(u"JournalScreen"));
}

TEST_F(JournalTest, APauseKeepsClicksFromTheSheetAndAPuzzleThatMayNotBeLeftHoldsTheJournal) {
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage);
    ASSERT_NE(journal, nullptr);
    auto* spy = dynamic_cast<SpySheet*>(journal->GetSheet());
    ASSERT_NE(spy, nullptr);
    journal->Pause(IPausable::kFadePause);
    journal->OnMouseDown(journal->GetHandle(), 0);
    EXPECT_EQ(spy->mouseDowns, 0);
    EXPECT_TRUE(spy->IsLocked());
    for (const char16_t* name : {u"DoneButton", u"WildLifeButton", u"ArtefactButton", u"IslandButton"})
        EXPECT_FALSE(Button(journal, name)->GetEnabled()) << WideToNarrow(name);
    // Only the open page's tab looks open: the held ones stand at rest.
    EXPECT_NE(Button(journal, u"IslandButton")->GetFrame(), 0u);
    for (const char16_t* name : {u"WildLifeButton", u"ArtefactButton"})
        EXPECT_EQ(Button(journal, name)->GetFrame(), 0u) << WideToNarrow(name);
    // Pause takes the whole flag word, so this one replaces the fade's instead of adding to it,
    // and the click reaches the sheet.
    journal->Pause(0x40);
    journal->OnMouseDown(journal->GetHandle(), 0);
    EXPECT_EQ(spy->mouseDowns, 1) << "only the fade's word keeps clicks away";
    journal->Pause(0);
    EXPECT_FALSE(spy->IsLocked());
    EXPECT_TRUE(Button(journal, u"DoneButton")->GetEnabled());
    // Its tab stays disabled after the pause because its page is the one open.
    EXPECT_FALSE(Button(journal, u"IslandButton")->GetEnabled());

    // The spy now refuses to be left, so neither Done nor another tab may do anything: no fade
    // starts and the sheet is the same object.
    SpySheet::canLeave = false;
    Click(Button(journal, u"DoneButton"));
    Click(Button(journal, u"ArtefactButton"));
    EXPECT_FALSE(FadeChanger::IsFading());
    EXPECT_EQ(journal->GetSheet(), spy);
    // SolveButton belongs to the journal, but its click is passed on to the sheet, which alone can
    // act on it.
    Click(Button(journal, u"SolveButton"));
    ASSERT_EQ(spy->clicks.size(), 1u);
    EXPECT_EQ(spy->clicks[0], Button(journal, u"SolveButton"));
}

TEST_F(JournalTest, NavigationFollowsThePageAndTheLockByKind) {
    // clang-format off
    const struct {
        JournalPageType kind;
        size_t puzzles;
        int32_t index;
        // The lock does not hide the buttons: next and prev say whether they are visible, and a
        // visible button is enabled only when unlocked.
        bool locked, next, prev;
    } cases[] = {
        {kJournalWildlifePage, 5, 0, false, true, false}, {kJournalWildlifePage, 5, 1, false, true, true},
        {kJournalWildlifePage, 5, 2, false, false, true}, {kJournalWildlifePage, 5, 1, true, true, true},
        {kJournalPuzzlePage, 5, 3, false, true, true},    {kJournalPuzzlePage, 5, 4, false, false, true},
        // With two puzzles in the level data the second is the last page.
        {kJournalPuzzlePage, 2, 1, false, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " page " + std::to_string(c.index) +
                     (c.locked ? " locked" : ""));
        GetLevelData().puzzles.assign(c.puzzles, HabitatPuzzleDef{});
        JournalScreen* journal = OpenJournal(c.kind, c.index);
        ASSERT_NE(journal, nullptr);
        auto* spy = dynamic_cast<SpySheet*>(journal->GetSheet());
        ASSERT_NE(spy, nullptr);
        // Setting the same lock value again does nothing, so the lock is switched on and off to
        // make sure the buttons are refreshed whatever state the sheet opened in.
        spy->SetLocked(true);
        spy->SetLocked(false);
        if (c.locked) spy->SetLocked(true);
        CButtonControl* next = spy->GetNextButton();
        CButtonControl* prev = spy->GetPrevButton();
        ASSERT_TRUE(next && prev);
        EXPECT_EQ(next->GetVisible(), c.next);
        EXPECT_EQ(prev->GetVisible(), c.prev);
        EXPECT_EQ(next->GetEnabled(), c.next && !c.locked);
        EXPECT_EQ(prev->GetEnabled(), c.prev && !c.locked);
        // The same value again changes nothing.
        next->SetEnabled(!next->GetEnabled());
        const bool flipped = next->GetEnabled();
        spy->SetLocked(c.locked);
        EXPECT_EQ(next->GetEnabled(), flipped);
        screens->CloseScreen(u"JournalScreen", false);
        Step(2);
    }
}

TEST_F(JournalTest, ABackwardTurnShowsACopyOfThePageWithItsCaptionsUntilTheTurnIsOver) {
    // The copy's captions are what is tested, so the spy uses the layout with five photo slots in
    // place of its plain page.
    SpySheet::PageDefinition() = u"IslandPicturesPage";
    JournalScreen* journal = OpenJournal(kJournalWildlifePage, 1);
    ASSERT_NE(journal, nullptr);
    Instance_Movie* page = Page(journal);
    ASSERT_NE(page, nullptr);
    auto caption = [](Instance_Movie& movie, int i) {
        return instance_cast<Instance_Text>(
            movie.FindChildByPath(u"Photo" + NarrowToWide(std::to_string(i)) + u".text.text").Get());
    };
    // The captions are changed again right after the copy is kept. The copy must hold "old 1" to
    // "old 5", which shows that it took the texts at the time of KeepPageCopy and not when the
    // turn began.
    for (int i = 1; i <= 5; ++i) caption(*page, i)->SetText(u"old " + NarrowToWide(std::to_string(i)));
    journal->KeepPageCopy();
    for (int i = 1; i <= 5; ++i) caption(*page, i)->SetText(u"new");
    journal->StartPageTurn(true);
    Step();
    Instance_Movie* copy = LiveMovie(journal->GetPageCopy());
    ASSERT_NE(copy, nullptr);
    // The copy brings the page's buttons along, and they must not react while it is on show.
    EXPECT_FALSE(Find<Component>(*copy, u"PrevButton")->GetEnabled());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(caption(*copy, i)->GetText(), u"old " + NarrowToWide(std::to_string(i)));
    // The step above plus 58 makes 59, one short of the 60-step turn; two more and both the copy
    // and the effect are gone.
    Step(58);
    EXPECT_NE(LiveMovie(journal->GetPageCopy()), nullptr);
    Step(2);
    EXPECT_EQ(LiveMovie(journal->GetPageCopy()), nullptr);
    EXPECT_EQ(journal->GetPageEffect(), nullptr);
}

TEST_F(JournalTest, ThePuzzleDebugKeyCompletesThePuzzleShownAndReopensIt) {
    HabitatPuzzleDef lagoon;
    lagoon.habitatName = "Lagoon";
    // The two pieces differ in their first flag, so the key has to complete them from different
    // starting states.
    lagoon.SetPiece({u"a", 0, 0, false, false, 0, 0});
    lagoon.SetPiece({u"b", 0, 0, true, false, 0, 0});
    // All five puzzles are alike, so completing the wrong one would show on puzzle 1 below.
    GetLevelData().puzzles.assign(5, lagoon);
    // The profile starts with no puzzles of its own, so the key must also work when nothing has
    // been saved for the one shown.
    GetCurrentProfile().puzzles.clear();
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 2);
    ASSERT_NE(journal, nullptr);
    const Handle_IMovie before = journal->GetSheet()->GetPage();
    ASSERT_TRUE(before.IsValid());
    journal->OnKeyDown(journal->GetHandle(), '1');
    EXPECT_FALSE(IsHabitatPuzzleComplete(2)) << "only in the debug mode";
    DebugModeEnabled = true;
    journal->OnKeyDown(journal->GetHandle(), '1');
    // A placed piece that was never found would leave the puzzle neither shown nor complete.
    EXPECT_TRUE(IsHabitatPuzzleComplete(2));
    EXPECT_FALSE(IsHabitatPuzzleComplete(1));
    EXPECT_NE(journal->GetSheet()->GetPage(), before);
    EXPECT_EQ(journal->GetSheet()->GetPageIndex(), 2);
}

TEST_F(JournalTest, TheLadybirdFliesItsPathOverAndOverAndStaysWithoutOne) {
    Load(Movie("sonechko", {}, {}), "");
    // Without a path the ladybird is made but stays put, and the journal's worker is idle; with
    // one the worker stays busy for as long as the journal is open.
    for (bool withPath : {false, true}) {
        SCOPED_TRACE(withPath);
        if (withPath)
            GetGameData().paths["ladybird_1"] = PathDef{{{100, 100}, {300, 100}, {300, 300}}, "ladybird_1"};
        else
            GetGameData().paths.erase("ladybird_1");
        JournalScreen* journal = OpenJournal(kJournalArtefactPage);
        ASSERT_NE(journal, nullptr);
        Instance_Base* ladybird = LiveInstance(journal->GetLadybird());
        ASSERT_NE(ladybird, nullptr) << "made from its definition";
        // Half of the 120 s flight, at 60 steps a second. One second later the position must
        // differ if there is a path.
        Step(60 * 60);
        const float x = ladybird->GetX(), y = ladybird->GetY();
        Step(60);
        EXPECT_EQ(ladybird->GetX() != x || ladybird->GetY() != y, withPath);
        // The flight of 120 s starts again when it ends.
        Step(61 * 60);
        EXPECT_EQ(ladybird->GetX() != x || ladybird->GetY() != y, withPath);
        EXPECT_EQ(journal->GetWorker().IsIdle(), !withPath);
        screens->CloseScreen(u"JournalScreen", false);
        Step(2);
    }
    // The last pass leaves the path in the global game data, so it is removed here.
    GetGameData().paths.erase("ladybird_1");
}

// The first photo of a group: once its page is up the journal explains the photo screen and,
// when that hint is closed, leads there (habitat 0).
TEST_F(JournalTest, TheFirstPhotoOfAGroupBringsItsHintWhichLeadsToThePhotoScreen) {
    Load(Movie("tutorial23", {"show", "hide"}, {}), "");
    TutorialHintDef hint;
    hint.name = u"tutorial23";
    hint.enabled = true;
    hint.group = CGameHelpWorker::kMenuGroup;
    hint.pause = IPausable::kFadePause;
    hint.next = -1;
    GetGameData().hints = {hint};
    // Photos are stored by the animal's name, and the default entries all share one, so each gets
    // its own.
    for (size_t i = 0; i < GetGameData().animals.size(); ++i)
        GetGameData().animals[i].name = u"animal" + NarrowToWide(std::to_string(i));
    GetCurrentProfile().hintsEnabled = true;
    CGameHelpWorker help;
    // Two photos mean that the first one is already past and no hint is due. That case runs first
    // because it can be closed cleanly, whereas the other ends with a fade under way.
    for (int photos : {2, 1}) {
        SCOPED_TRACE(photos);
        for (int i = 0; i < photos; ++i) {
            AnimalPhoto& photo = GetCurrentProfile().photos[GetGameData().animals[size_t(i)].name];
            // One pixel of four bytes, the smallest picture that agrees with its width and height.
            photo.photo.assign(4, '\xff');
            photo.width = photo.height = 1;
        }
        // Any value but 0 will do: the journal has to set it to 0 itself before it leads to the
        // photo screen.
        WildlifeHabitat = 3;
        // Half a second is 30 steps, and it must be set before the journal makes its page. The
        // flags are read after 6 steps, while the page is busy, and again after 36, when the hint
        // should be up.
        SpySheet::busySeconds = 0.5f;
        JournalScreen* journal = OpenJournal(kJournalWildlifePage, 0);
        ASSERT_NE(journal, nullptr);
        Step(5);
        // The hint's sequence waits for the page's own animations: nothing pauses the journal
        // before they have played.
        const uint32_t during = journal->GetPauseFlags();
        Step(30);
        if (photos == 1) {
            EXPECT_EQ(during, 0u);
            EXPECT_EQ(journal->GetPauseFlags(), IPausable::kFadePause) << "the hint is up";
        }
        if (photos == 2) {
            EXPECT_FALSE(journal->HasChild(u"tutorial23"));
            screens->CloseScreen(u"JournalScreen", false);
            Step(2);
            // Otherwise the next case would find two photos again instead of one.
            GetCurrentProfile().photos.clear();
            continue;
        }
        ASSERT_TRUE(journal->HasChild(u"tutorial23"));
        EXPECT_FALSE(FadeChanger::IsFading()) << "not before the hint is closed";
        EXPECT_TRUE(help.OnHintDone());
        // The fade does not start on the call that closes the hint but a few steps later at most
        // 30.
        for (int i = 0; i < 30 && !FadeChanger::IsFading(); ++i) Step();
        auto* fade = instance_cast<FadeChanger>(FadeChanger::ActiveFadeHandle().Get());
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->screenToShow, u"WildLifeScreen");
        EXPECT_EQ(fade->screenToLeave, u"JournalScreen");
        EXPECT_EQ(WildlifeHabitat, 0);
        EXPECT_EQ(journal->GetPauseFlags(), IPausable::kFadePause);
    }
    // JournalTest's own TearDown does not restore the hints, so the test takes its hint out.
    GetGameData().hints.clear();
}

}  // namespace
