/*
 * Checks the fade that covers a change of screens: a request pauses the screen being left and
 * plays the "DarkFade" movie, and once its "show" part has ended the old screen is closed, the new
 * one opened and "hide" played until the fade removes itself. The screens here write each call
 * they get into a shared log, so the tests can compare the exact order of events. One static
 * handle names the running fade and makes further requests fail while it is set. The other tests
 * cover a missing target, a missing fade, an empty target, which ends the program, and a scene
 * destroyed in mid-fade.
 */
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "game/core/FadeChanger.h"
#include "support/EngineRig.h"
#include "support/LibraryText.h"
#include "support/ScreenRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZelvEngine;

namespace fadetest {

// A full screen that records being paused, closed and shown, and may be a journal.
class FadeTestScreen : public Screen, public IPausable, public IJournalPageTarget {
    ZELV_DECLARE_RINSTANCECLASS(FadeTestScreen)
    void Pause(uint32_t flags) override { log->push_back(Name() + " pause " + std::to_string(flags)); }
    // Logged before the base class closes the screen, while its name can still be read.
    void Close(bool ok) override {
        log->push_back(Name() + " close");
        Screen::Close(ok);
    }
    void OnShow() override { log->push_back(Name() + " show"); }
    // The mark " dark" records whether the display was still covered when the page was opened,
    // which the log could not otherwise show.
    void OpenPage(int32_t type, int32_t id, int32_t flags) override {
        log->push_back(Name() + " page " + std::to_string(type) + " " + std::to_string(id) + " " +
                       std::to_string(flags) + (IsFading() ? " dark" : ""));
    }
    bool IsFading() const {
        // Without a running fade this is null and the screen counts as uncovered.
        auto* fade = static_cast<Instance_Movie*>(FadeChanger::ActiveFadeHandle().AsMovie().Get());
        // The display is still dark while the fade's "hide" has not begun to play.
        return fade && fade->GetFrame() < 4;
    }
    std::string Name() const { return WideToNarrow(GetName()); }
    // Static because the screens are made by a factory and cannot be handed a log. It is used
    // without a check, so it must be set before a screen is made.
    static std::vector<std::string>* log;
};
std::vector<std::string>* FadeTestScreen::log = nullptr;
ZELV_DEFINE_RINSTANCECLASS(FadeTestScreen, Screen, ZELV_FACTORY(FadeTestScreen), u"FadeTestScreen", nullptr)

}  // namespace fadetest

namespace {

using fadetest::FadeTestScreen;

// "DarkFade": "show" on frames 1-3, "hide" on frames 4-5, each ending in a stop.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="DarkFade" length="6" fps="60">
    <Label name="show" frame="1"/>
    <Event frame="0" type="stop"/>
    <Event frame="3" type="stop"/>
    <Label name="hide" frame="4"/>
    <Event frame="5" type="stop"/>
  </Definition>
  <Definition type="movie" name="MenuScreen" length="1" fps="60"/>
  <Definition type="movie" name="JournalScreen" length="1" fps="60"/>
</Definitions>)";
// Binds both definitions to the recording class. The two screens share their code and differ in
// the log by name alone.
const char* const kMeta = R"(<Meta>
  <Definition name="MenuScreen"><Nuggets><MovieClass><MovieClassName>FadeTestScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="JournalScreen"><Nuggets><MovieClass><MovieClassName>FadeTestScreen</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

class FadeChangerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), kLibrary, kMeta));
        // Set before the screens open, since each screen writes through this pointer.
        FadeTestScreen::log = &log;
        rig.OpenScreens();
        ASSERT_TRUE(screens->IsLayerLive());
    }
    void TearDown() override {
        // The rig stops while the log is still set, so a screen that is closed on the way can
        // write its entry.
        rig.Stop();
        FadeTestScreen::log = nullptr;
        // The handle is static and outlives the fixture. Left alone, an unfinished fade would
        // carry over into the next test.
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
    }
    void Step() { rig.Step(); }
    // Steps until the log gains an entry or the fade is gone; the step count.
    int StepsUntil(const std::function<bool()>& done, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (done()) return i;
        }
        return -1;
    }
    FadeTestScreen* Open(const char16_t* definition) {
        // The cast is valid because the library text gives both screen definitions this class.
        return static_cast<FadeTestScreen*>(
            instance_cast<Screen>(screens->CreateScreen(definition, u"", true, false).Get()));
    }
    Instance_Movie* Layer() { return static_cast<Instance_Movie*>(screens->GetLayer().AsMovie().Get()); }
    bool Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    ZelvTest::ScreenRig rig;
    UserInterface& ui = rig.ui;
    // Refers to the rig's pointer and not to the manager behind it, so it sees the manager that is
    // made later, in SetUp. The rig has to be declared first.
    std::unique_ptr<_ScreenMgr>& screens = rig.screens;
    std::vector<std::string> log;
};

TEST_F(FadeChangerTest, DarkensSwapsTheScreensAndClearsAgain) {
    FadeTestScreen* menu = Open(u"MenuScreen");
    ASSERT_NE(menu, nullptr);
    Step();
    // Drops the entries from opening the menu, so the log starts with the change itself.
    log.clear();

    FadeChanger* fade = FadeChanger::StartScreenChange(u"MenuScreen", u"JournalScreen", menu);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetName(), u"DarkFade");
    EXPECT_EQ(FadeChanger::ActiveFadeHandle(), fade->GetHandle());
    // A second request in the same frame changes nothing, not even its pausable.
    EXPECT_EQ(FadeChanger::StartScreenChange(u"", u"MenuScreen", menu), nullptr);
    // One entry for two requests: the refused one returned before it paused anything.
    EXPECT_EQ(log, (std::vector<std::string>{"MenuScreen pause 239"}));
    // The page can still be asked for after the start, because the fade reads these fields when it
    // swaps the screens.
    fade->journalPageRequest = true;
    fade->journalPageType = 3;
    fade->journalPageId = 0;
    log.clear();

    const int closed = StepsUntil([&] { return Has("MenuScreen close"); });
    ASSERT_GT(closed, 0) << ::testing::PrintToString(log);
    EXPECT_FLOAT_EQ(fade->GetX(), 512.0f);
    EXPECT_FLOAT_EQ(fade->GetY(), 384.0f);
    // Closed, opened and given its page in one step, while still dark, with the fade in front.
    EXPECT_EQ(log, (std::vector<std::string>{"MenuScreen close", "JournalScreen page 3 0 0 dark",
                                             "JournalScreen show"}));
    // The last entry of the draw list is drawn on top. The new screen was added after the fade, so
    // the fade had to be brought to the front again.
    EXPECT_EQ(Layer()->GetDrawList().back(), fade);
    EXPECT_NE(screens->FindScreen(u"JournalScreen"), nullptr);
    EXPECT_EQ(FadeChanger::StartScreenChange(u"", u"MenuScreen", nullptr), nullptr);  // "hide" runs

    // The fade deletes itself at the end of "hide", so from here on the handle is watched and not
    // the pointer.
    const Handle_IMovie handle = fade->GetHandle();
    const int removed = StepsUntil([&] { return !handle.IsValid(); });
    ASSERT_GT(removed, 0);
    // "hide" has just two frames, 4 and 5, so a few steps must be enough.
    EXPECT_LE(removed, 4);
    EXPECT_FALSE(FadeChanger::IsFading());
    EXPECT_NE(FadeChanger::StartScreenChange(u"JournalScreen", u"MenuScreen", nullptr), nullptr);
}

TEST_F(FadeChangerTest, AMissingScreenStillClearsAndAMissingFadePausesNothing) {
    FadeChanger* fade = FadeChanger::StartScreenChange(u"", u"NoSuchScreen", nullptr);
    ASSERT_NE(fade, nullptr);
    const Handle_IMovie handle = fade->GetHandle();
    // The fade still clears when there is nothing to open. Staying dark would lock the player out.
    EXPECT_GT(StepsUntil([&] { return !handle.IsValid(); }), 0);
    EXPECT_TRUE(screens->GetOpenScreens().empty());

    // Leaving a screen for one the pack lacks keeps the player on it, running again.
    {
        FadeTestScreen* menu = Open(u"MenuScreen");
        ASSERT_NE(menu, nullptr);
        Step();
        log.clear();
        FadeChanger* away = FadeChanger::StartScreenChange(u"MenuScreen", u"NoSuchScreen", menu);
        ASSERT_NE(away, nullptr);
        const Handle_IMovie gone = away->GetHandle();
        EXPECT_GT(StepsUntil([&] { return !gone.IsValid(); }), 0);
        // The second pause, with flags 0, sets the screen going again. No close entry stands
        // between them, so the old screen is closed only when the new one can be opened.
        EXPECT_EQ(log, (std::vector<std::string>{"MenuScreen pause 239", "MenuScreen pause 0"}));
        EXPECT_EQ(screens->FindScreen(u"MenuScreen"), menu);
        // Closes the menu and takes a step, so the next part starts without it.
        screens->CloseScreen(u"MenuScreen", false);
        Step();
    }

    // Without its definition no fade is made and the screen being left keeps running.
    FadeTestScreen* menu = Open(u"MenuScreen");
    ui.GetDefinitionLibrary()->RemoveDefinitions(u"DarkFade");
    log.clear();
    EXPECT_EQ(FadeChanger::StartScreenChange(u"MenuScreen", u"JournalScreen", menu), nullptr);
    // Nothing was logged, so the pause comes after the fade has been made. The other way round,
    // the screen would stay paused with no fade to wake it.
    EXPECT_TRUE(log.empty());
}

TEST_F(FadeChangerTest, NoScreenToShowEndsTheProgramAndStaysDark) {
    // Supplies the engine whose quit flag the fade sets.
    ZelvTest::EngineRig engineRig;
    EngineManager& engine = engineRig.engine;
    Open(u"MenuScreen");
    Step();
    // An empty target differs from an unknown one: it asks for the end of the program.
    FadeChanger* fade = FadeChanger::StartScreenChange(u"MenuScreen", u"", nullptr);
    ASSERT_NE(fade, nullptr);
    EXPECT_GT(StepsUntil([&] { return engine.quit; }), 0);
    EXPECT_TRUE(Has("MenuScreen close")) << ::testing::PrintToString(log);
    // Far more steps than "hide" needs, so a fade that is still there has not begun to clear.
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_TRUE(FadeChanger::IsFading());
    EXPECT_EQ(screens->GetOpenScreens().size(), 0u);
}

// A fade still running when its scene goes leaves no handle into the gone scene behind.
TEST(FadeChangerScene, TheActiveHandleGoesWithTheScene) {
    {
        // Built without the rig so that the scene can be destroyed at the closing brace, with the
        // fade still running.
        UserInterface ui{nullptr, nullptr};
        ASSERT_TRUE(ui.Init());
        auto doc = ParseXmlText(kLibrary);
        ASSERT_TRUE(doc && ui.GetDefinitionLibrary()->LoadDefinitionsFile(*doc));
        _ScreenMgr screens(ui);
        ui.UpdateRoot();
        ASSERT_NE(FadeChanger::StartScreenChange(u"", u"MenuScreen", nullptr), nullptr);
        EXPECT_TRUE(FadeChanger::IsFading());
    }
    // Checked for null and not just for being invalid: a handle that kept its table would lead
    // into freed memory at the next use.
    EXPECT_EQ(FadeChanger::ActiveFadeHandle().table, nullptr);
    EXPECT_FALSE(FadeChanger::IsFading());
}

}  // namespace
