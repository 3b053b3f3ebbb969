/*
 * Drives the hint worker through whole hint lifetimes: asking for a hint, letting it play in,
 * closing it, and following a chain. The fixture gives the worker a bare screen movie, a recorder
 * in place of the pausable screen, and an action worker that runs its timed steps. Results are
 * read from three places: the recorded pause values, the name of the current hint, and the
 * profile's list of shown hints, which holds indexes into the hint table. Each test fills the
 * global hint table first and calls Prepare() after it.
 */
#include "SceneTestSupport.h"

#include "engine/ui/Button.h"
#include "game/core/Action.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// Each hint movie: "show" on frames 1-2, "hide" on frames 3-4, each ending in a stop; "boxed"
// holds a "don't show" check box.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="box" length="1" fps="60"/>
  <Definition type="movie" name="hintA" length="5" fps="60">
    <Label name="show" frame="1"/><Event frame="0" type="stop"/><Event frame="2" type="stop"/>
    <Label name="hide" frame="3"/><Event frame="4" type="stop"/>
  </Definition>
  <Definition type="movie" name="hintB" length="5" fps="60">
    <Label name="show" frame="1"/><Event frame="0" type="stop"/><Event frame="2" type="stop"/>
    <Label name="hide" frame="3"/><Event frame="4" type="stop"/>
  </Definition>
  <Definition type="movie" name="farewell" length="5" fps="60">
    <Label name="show" frame="1"/><Event frame="0" type="stop"/><Event frame="2" type="stop"/>
    <Label name="hide" frame="3"/><Event frame="4" type="stop"/>
  </Definition>
  <Definition type="movie" name="boxed" length="5" fps="60">
    <Label name="show" frame="1"/><Event frame="0" type="stop"/><Event frame="2" type="stop"/>
    <Label name="hide" frame="3"/><Event frame="4" type="stop"/>
    <Instance type="library" instancename="DonotshowButton" definition="box" depth="1" create="0" death="5" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
</Definitions>)";
// Gives the "box" movie the CheckBox class, without which the instance_cast in the check box test
// would yield null.
const char* const kMeta = R"(<Meta>
  <Definition name="box"><Nuggets><MovieClass><MovieClassName>CheckBox</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

// Keeps the whole sequence of pause values, not just the last, so a test can tell that no 0
// (resume) slipped in between two hints.
class RecordingPausable : public IPausable {
public:
    void Pause(uint32_t flags) override { values.push_back(flags); }
    std::vector<uint32_t> values;
};

// Builds an enabled hint of the "MENU" group. The next field is an index into the hint table, and
// -1 ends the chain.
TutorialHintDef MenuHint(const char16_t* name, uint32_t pause, int32_t next = -1) {
    TutorialHintDef h;
    h.name = name;
    h.enabled = true;
    h.group = "MENU";
    h.pause = pause;
    h.next = next;
    return h;
}

class GameHelpWorkerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Load(kLibrary);
        auto meta = ParseXmlText(kMeta);
        ASSERT_NE(meta, nullptr);
        library.LoadMeta(*meta);
        // Settings and game data are global, so they are reset here as well as in TearDown. The
        // profile name is set before the current profile is changed.
        GetSettings() = CSettings();
        GetSettings().currentProfileName = u"P";
        GetCurrentProfile().hintsEnabled = true;
        GetGameData().Clear();
        screen = root->CreateEmptyInstance(u"screen");
    }
    void TearDown() override {
        // The actions stop first, while the settings and tables the test set up are still in
        // place.
        worker.StopAll();
        GetSettings() = CSettings();
        GetGameData().Clear();
        SceneTest::TearDown();
    }
    // Call this after the hint table and the profile's flags are set. A test that changes them
    // midway calls it again before asking for more hints.
    void Prepare() {
        help.PrepareHints(screen);
        help.SetPausable(&pausable);
        help.SetActionWorker(&worker);
    }
    // One fixed step: the scene, then the screen's worker.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            root->Update();
            worker.Update(CActionBase::kStep);
        }
    }
    // Null once the hint has left the screen. The cast is unchecked, so pass only names of movies.
    Instance_Movie* Hint(const char16_t* name) {
        Instance_Base* b = Movie(screen)->FindChild(name);
        return b ? static_cast<Instance_Movie*>(b) : nullptr;
    }
    // Calls the button's handler directly, so neither the mouse position nor hit testing matters.
    // The movies in kLibrary define no "Ok" child, so the one found here is added at run time. A
    // failed ASSERT leaves only this helper, not the calling test.
    void ClickOk(const char16_t* hint) {
        Instance_Movie* movie = Hint(hint);
        ASSERT_NE(movie, nullptr);
        auto* ok = static_cast<Instance_Movie*>(movie->FindChild(u"Ok"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(ok->GetEventHandler(), nullptr);
        ok->GetEventHandler()->OnMouseDown(ok->GetHandle(), 0);
    }
    // Steps until the worker has nothing left to run.
    void Settle() {
        // The limit of 60 steps turns an action that never ends into a failed expectation instead
        // of a hung test.
        for (int i = 0; i < 60 && !worker.IsIdle(); ++i) Step();
    }
    std::vector<uint32_t> Shown() { return GetCurrentProfile().shownHints; }

    Handle_IMovie screen;
    CGameHelpWorker help;
    CActionWorker worker;
    RecordingPausable pausable;
};

TEST_F(GameHelpWorkerTest, AChainKeepsTheScreenPausedUntilItsLastHintCloses) {
    // Entry 0 names entry 1 as its next. The two pause values differ so that the record shows
    // which hint paused the screen.
    GetGameData().hints = {MenuHint(u"hintA", 0x24, 1), MenuHint(u"hintB", 0x11)};
    GetGameData().hints[1].group = "elsewhere";  // a chained hint shows whatever its group
    Prepare();
    EXPECT_EQ(CGameHelpWorker::Get(), &help);
    struct Seen {
        void Add(Handle_IMovie h) { movies.push_back(h); }
        std::vector<Handle_IMovie> movies;
    } seen;
    help.HintShownEvent().Add(QZ::MakeMethodDelegate1(&seen, &Seen::Add));

    const Handle_IMovie a = help.ShowHint(u"hintA", 0.0f, u"Tutorial_show");
    ASSERT_TRUE(a.IsValid());
    EXPECT_FLOAT_EQ(a.Get()->GetX(), 512.0f);
    EXPECT_FALSE(help.ShowHint(u"hintA", 0.0f, u"").IsValid());  // refused, not queued
    // Enough steps for the "show" part to play out. The shown event and the pause are checked only
    // after it.
    Step(6);
    EXPECT_EQ(seen.movies, std::vector<Handle_IMovie>{a});
    EXPECT_EQ(pausable.values, std::vector<uint32_t>{0x24});
    ClickOk(u"hintA");
    Settle();
    EXPECT_FALSE(a.IsValid());  // hidden and removed
    // Closing the first hint only notes the index of the next one. It opens when ShowPendingHint()
    // is called.
    EXPECT_EQ(help.GetPendingHint(), 1);
    EXPECT_EQ(pausable.values, std::vector<uint32_t>{0x24});  // no resume between the two

    help.ShowPendingHint();
    EXPECT_EQ(help.GetCurrentHintName(), u"hintB");
    Step(6);
    ClickOk(u"hintB");
    Settle();
    // The second hint pauses with its own value, and the single 0 comes after the last hint has
    // closed.
    EXPECT_EQ(pausable.values, (std::vector<uint32_t>{0x24, 0x11, 0}));
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(help.GetCurrentHintName().empty());
}

TEST_F(GameHelpWorkerTest, RepeatableAlwaysAndTheFarewell) {
    GetGameData().hints = {MenuHint(u"hintA", 1), MenuHint(u"hintB", 2), MenuHint(u"farewell", 0)};
    GetGameData().hints[0].repeatable = true;
    // The farewell belongs to no group and no next index leads to it, so it can only come from
    // closing another hint.
    GetGameData().hints[2].group = "";
    Prepare();

    // A repeatable hint is not recorded and can be asked for again.
    ASSERT_TRUE(help.ShowHint(u"hintA", 0.0f, u"").IsValid());
    // Closes the hint without a click or a step in between. The result is true because a hint was
    // open; with none open it is false, as the end of this test checks.
    EXPECT_TRUE(help.OnHintDone());
    Settle();
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(help.ShowHint(u"hintA", 0.0f, u"").IsValid());
    help.OnHintDone();
    Settle();

    // A plain hint is recorded and then refused.
    ASSERT_TRUE(help.ShowHint(u"hintB", 0.0f, u"").IsValid());
    help.OnHintDone();
    Settle();
    EXPECT_EQ(Shown(), std::vector<uint32_t>{1});
    EXPECT_FALSE(help.ShowHint(u"hintB", 0.0f, u"").IsValid());

    // Hints off: only an "always" hint shows, and closing it brings the farewell once.
    GetCurrentProfile().hintsEnabled = false;
    // Index 1 was recorded above, and hintB would be refused again if it stayed in the list.
    GetCurrentProfile().shownHints.clear();
    GetGameData().hints[1].always = true;
    Prepare();
    EXPECT_FALSE(help.ShowHint(u"hintA", 0.0f, u"").IsValid());
    ASSERT_TRUE(help.ShowHint(u"hintB", 0.0f, u"").IsValid());
    EXPECT_TRUE(help.OnHintDone());
    // The farewell is already current here, with no step run since hintB was closed.
    EXPECT_EQ(help.GetCurrentHintName(), u"farewell");
    EXPECT_TRUE(help.OnHintDone());
    Settle();
    EXPECT_TRUE(help.GetCurrentHintName().empty());
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{1, 2}));
    GetCurrentProfile().shownHints = {};
    Prepare();
    // The farewell's index is added after Prepare(), so the list has to be consulted when hintB
    // closes, not just when the hints are prepared.
    GetCurrentProfile().shownHints = {2};
    ASSERT_TRUE(help.ShowHint(u"hintB", 0.0f, u"").IsValid());
    help.OnHintDone();
    EXPECT_TRUE(help.GetCurrentHintName().empty());  // the farewell was shown before
    EXPECT_FALSE(help.OnHintDone());
}

TEST_F(GameHelpWorkerTest, BrokenHintsNeverLockTheScreen) {
    // Entry 0 points to index 999 in a table of three. Entry 2 points to entry 1, a valid index
    // whose movie is not in the library.
    GetGameData().hints = {MenuHint(u"hintA", 7, 999), MenuHint(u"missing", 9), MenuHint(u"hintB", 3, 1)};
    Prepare();
    EXPECT_FALSE(help.OnHintDone());

    // A next index past the table ends the chain.
    ASSERT_TRUE(help.ShowHint(u"hintA", 0.0f, u"").IsValid());
    Step(6);
    ClickOk(u"hintA");
    Settle();
    EXPECT_FALSE(help.HasPendingHint());
    EXPECT_EQ(pausable.values, (std::vector<uint32_t>{7, 0}));

    // A hint without its movie shows nothing and pauses nothing.
    pausable.values.clear();
    EXPECT_FALSE(help.ShowHint(u"missing", 0.0f, u"").IsValid());
    EXPECT_TRUE(help.GetCurrentHintName().empty());
    Settle();
    EXPECT_TRUE(pausable.values.empty());

    // A chain leading to it resumes the screen instead of waiting for ever.
    ASSERT_TRUE(help.ShowHint(u"hintB", 0.0f, u"").IsValid());
    help.OnHintDone();
    Settle();
    // Index 1 lies inside the table, so the hint counts as pending. That its movie is missing
    // comes out only when it is to be shown.
    ASSERT_TRUE(help.HasPendingHint());
    help.ShowPendingHint();
    Settle();
    // The 3 is hintB's pause and the 0 is the resume after the failed chain. The missing hint's
    // own 9 never appears.
    EXPECT_EQ(pausable.values, (std::vector<uint32_t>{3, 0}));
}

TEST_F(GameHelpWorkerTest, TheDontShowBoxShowsAndSetsTheProfilesChoice) {
    GetGameData().hints = {MenuHint(u"boxed", 1), MenuHint(u"hintA", 1)};
    // The profile has hints switched off, so only an "always" hint can bring the box up.
    GetGameData().hints[0].always = true;
    GetCurrentProfile().hintsEnabled = false;
    Prepare();
    ASSERT_TRUE(help.ShowHint(u"boxed", 0.0f, u"").IsValid());
    Step(6);
    auto* box = instance_cast<CheckBox>(Hint(u"boxed")->FindChild(u"DonotshowButton"));
    ASSERT_NE(box, nullptr);
    // The box means "don't show", the opposite of hintsEnabled: checked while hints are off, and
    // clearing it turns them on.
    EXPECT_TRUE(box->IsChecked());  // still checked after its own start
    box->SetChecked(false);
    help.OnCheckBoxChanged(box);
    EXPECT_TRUE(GetCurrentProfile().hintsEnabled);
    EXPECT_TRUE(help.GetHintsEnabled());
}

}  // namespace
