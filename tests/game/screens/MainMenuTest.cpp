/*
 * Runs the main menu screen against content built from strings: MenuLibrary gives the movies,
 * MenuMeta ties their names to classes, and OpenMenu loads both before opening the menu. A test
 * makes its player before that, because a menu without a current player opens the name popup.
 * Clicks, keys and Step then drive the screens. What happened is read from the enabled state of
 * the menu's buttons, from which screens are open, and from shared state such as the settings, the
 * fade handle and the debug key matcher.
 */
#include "PopupLibrary.h"

#include "engine/scene/TextInstance.h"
#include "engine/ui/TextField.h"
#include "game/core/GameServices.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/PlayerScreens.h"

using namespace ZelvEngine;
using namespace screentest;

namespace screentest {

// Stands in for the island beneath the menu: records its pauses and its start.
class TestIslandScreen : public TestMenuScreen, public IIslandFromMainMenu {
    ZELV_DECLARE_RINSTANCECLASS(TestIslandScreen)
    void StartFromMainMenu() override { started = true; }
    bool ShowsCurrentPlayer() const override { return true; }
    // PlayTest reads this after the menu has gone, to tell an island that was started from one
    // that was merely opened.
    bool started = false;
};
ZELV_DEFINE_RINSTANCECLASS(TestIslandScreen, TestMenuScreen, ZELV_FACTORY(TestIslandScreen),
                           u"TestIslandScreen", nullptr)

}  // namespace screentest

namespace {

// The flag adds or drops only the comic's movie. MenuMeta names its class either way, so the
// absent definition alone is what makes the content lack a comic.
std::string MenuLibrary(bool withComic) {
    std::string d = Library(true);
    d += Movie("namebtn", {"over", "down", "leave", "disabled"}, {{"face", "hit", 0, 0}},
               TextTrack("Text", 9, 9));
    d += Movie("PanelBottom", {},
               {{"PlayButton", "btn", 20, 720},
                {"OptionsButton", "btn", 80, 720},
                {"HelpButton", "btn", 140, 720},
                {"QuitButton", "btn", 200, 720},
                {"CreditsButton", "btn", 260, 720}});
    d += Movie("PanelLeft", {}, {{"PlayerButton", "namebtn", 20, 20}});
    d += Movie("PanelRight", {}, {{"WaterPlace", "label", 0, 0}});
    // Both panels sit at 0,0, so their buttons keep their own coordinates here. The bottom row
    // ends at x 260 and the menu's own PlayButton follows at 320, clear of it. The two PlayButtons
    // are separate controls, told apart by path.
    d += Movie("MainMenuScreen", {"show", "hide"},
               {{"PanelBottom", "PanelBottom", 0, 0},
                {"PlayButton", "btn", 320, 720},
                {"PanelLeft", "PanelLeft", 0, 0},
                {"PanelRight", "PanelRight", 0, 0},
                {"BaterflayPlace", "label", 0, 0},
                {"CloudsPlace", "label", 0, 0},
                {"logo", "label", 0, 0}});
    d += Movie("cloud_anim_main", {"show", "hide", "show_island", "hide_island"}, {});
    d += Movie("Butterflyes1", {}, {});
    d += Movie("Butterflyes2", {}, {});
    if (withComic) d += Movie("ComicsScreen1", {}, {});
    return d;
}

// Meta(true) leaves the classes of the menu and the island open, so that they can be given here:
// the real menu, and an island that records its start.
std::string MenuMeta() {
    return Meta(true) + MetaClass("namebtn", "CButtonControl") +
           MetaClass("MainMenuScreen", "MainMenuScreen") + MetaClass("ComicsScreen1", "TestMenuScreen") +
           MetaClass("IslandScreen", "TestIslandScreen");
}

class MainMenuTest : public ScreenTest {
protected:
    // The debug flag and the matcher's position outlive a single test. They are reset before and
    // after each one, so a half-typed sequence cannot leak into the next.
    void SetUp() override {
        ScreenTest::SetUp();
        DebugModeEnabled = false;
        GetDebugKeyMatcher().position = 0;
    }
    void TearDown() override {
        DebugModeEnabled = false;
        GetDebugKeyMatcher().position = 0;
        ScreenTest::TearDown();
    }
    // The content is loaded on the first call only, so a later call in the same test cannot change
    // withComic. The result may be null, which callers check before using it.
    MainMenuScreen* OpenMenu(bool withComic = true) {
        if (!loaded) Load(MenuLibrary(withComic), MenuMeta());
        loaded = true;
        auto* m = Open<MainMenuScreen>(u"MainMenuScreen");
        Step(2);
        return m;
    }
    // A player who has seen the intro comic, unless firstPlay.
    void MakePlayer(const char16_t* name, bool firstPlay = false) {
        ASSERT_TRUE(CreateProfile(name, true));
        GetSettings().currentProfileName = name;
        // Entry 1 of group 5 marks the intro comic as still to be shown. A new profile has it, and
        // erasing it gives a player for whom Play goes to the island.
        if (!firstPlay) GetCurrentProfile().progressGroups[5].erase(1);
    }
    CButtonControl* Button(MainMenuScreen* m, const char16_t* path) { return Find<CButtonControl>(*m, path); }
    // The order is fixed and both PlayButtons are included. AllEnabled and NoneEnabled compare
    // with seven values, so a path added here needs their count raised too.
    std::vector<bool> Enabled(MainMenuScreen* m) {
        std::vector<bool> out;
        for (const char16_t* p : {u"PanelBottom.PlayButton", u"PlayButton", u"PanelLeft.PlayerButton",
                                  u"PanelBottom.OptionsButton", u"PanelBottom.HelpButton",
                                  u"PanelBottom.QuitButton", u"PanelBottom.CreditsButton"}) {
            out.push_back(Button(m, p)->GetEnabled());
        }
        return out;
    }
    bool AllEnabled(MainMenuScreen* m) { return Enabled(m) == std::vector<bool>(7, true); }
    // Not the opposite of AllEnabled: with some buttons on and some off, both are false, so a
    // half-paused menu fails either check.
    bool NoneEnabled(MainMenuScreen* m) { return Enabled(m) == std::vector<bool>(7, false); }
    // GoogleTest makes a new fixture object for each test, so this starts false every time.
    bool loaded = false;
};

TEST_F(MainMenuTest, FirstStartAsksForANameThenTheMenuIsReady) {
    MainMenuScreen* m = OpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(IsOpen(u"NewPlayerScreen"));
    EXPECT_TRUE(NoneEnabled(m));
    EXPECT_FALSE(m->FindChild(u"logo")->GetVisible());
    EXPECT_EQ(sound.Take(), (std::vector<std::string>{"fadein Menu"}));
    Step(4);
    auto* popup = instance_cast<NewPlayerScreen>(screens->FindScreen(u"NewPlayerScreen"));
    ASSERT_NE(popup, nullptr);
    // Keys are given as capitals but reach the field in lower case, hence "kim" below.
    Type("KIM");
    Step();
    Click(popup->FindChild(u"OkButton"));
    // No Step lies between the click and this check: the answer itself resumes the menu, without
    // waiting for the popup to close.
    EXPECT_TRUE(AllEnabled(m));
    EXPECT_TRUE(m->FindChild(u"logo")->GetVisible()) << "the new player's first menu has its title";
    EXPECT_EQ(GetSettings().currentProfileName, u"kim");
    auto* name = static_cast<Instance_Text*>(m->FindChildByPath(u"PanelLeft.PlayerButton.Text").Get());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), u"kim");
    EXPECT_TRUE(SettingSaved());
}

TEST_F(MainMenuTest, PopupsPauseTheMenuAndResumeItWhenTheyClose) {
    MakePlayer(u"ann");
    MainMenuScreen* m = OpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(IsOpen(u"NewPlayerScreen"));
    EXPECT_TRUE(AllEnabled(m));
    EXPECT_TRUE(m->FindChild(u"logo")->GetVisible());
    Click(Button(m, u"PanelBottom.OptionsButton"));
    EXPECT_TRUE(NoneEnabled(m));
    Step(4);
    Screen* options = screens->FindScreen(u"OptionsScreen");
    ASSERT_NE(options, nullptr);
    Click(options->FindChild(u"OkButton"));
    // The options play "hide" before they close, so they need several steps to go.
    Step(6);
    EXPECT_FALSE(IsOpen(u"OptionsScreen"));
    EXPECT_TRUE(AllEnabled(m));

    // A popup the content lacks must not leave the menu paused.
    ui.GetDefinitionLibrary()->RemoveDefinitions(u"HelpScreen");
    Click(Button(m, u"PanelBottom.HelpButton"));
    EXPECT_FALSE(IsOpen(u"HelpScreen"));
    EXPECT_TRUE(AllEnabled(m));
    // Nor a fade to the credits that is refused while another runs.
    FadeChanger::ActiveFadeHandle() = m->GetHandle();
    Click(Button(m, u"PanelBottom.CreditsButton"));
    EXPECT_TRUE(AllEnabled(m));
    // The handle is shared, so leaving it set would make later fades be refused as well.
    FadeChanger::ActiveFadeHandle() = Handle_IMovie();
}

TEST_F(MainMenuTest, QuitAsksFirstAndYesEndsTheProgram) {
    MakePlayer(u"ann");
    MainMenuScreen* m = OpenMenu();
    ASSERT_NE(m, nullptr);
    Click(Button(m, u"PanelBottom.QuitButton"));
    Step(4);
    auto* question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"ExitConfirmScreen"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(NoneEnabled(m));
    Click(question->FindChild(u"NoButton"));
    EXPECT_TRUE(AllEnabled(m));
    // Lets the first question close before Quit is pressed again.
    Step(4);

    ZelvTest::EngineRig engineRig;
    EngineManager& engine = engineRig.engine;
    Click(Button(m, u"PanelBottom.QuitButton"));
    Step(4);
    question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"ExitConfirmScreen"));
    ASSERT_NE(question, nullptr);
    Click(question->FindChild(u"YesButton"));
    // The program ends through a fade, not on the click. The loop stops as soon as quit is set,
    // and the limit of 20 keeps a failure from hanging the test.
    for (int i = 0; i < 20 && !engine.quit; ++i) Step();
    EXPECT_TRUE(engine.quit);
    EXPECT_FALSE(IsOpen(u"MainMenuScreen"));
}

// Play: the intro comic on a profile's first Play, the island afterwards, and the island too
// when the content has no comic.
class PlayTest : public MainMenuTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(PlayTest, FirstPlayShowsTheIntroComicOtherwiseTheIsland) {
    const auto [firstPlay, comic] = GetParam();
    // For example, a first play without a comic gives true && false, so the island is expected.
    const bool expectComic = firstPlay && comic;
    MakePlayer(u"ann", firstPlay);
    MainMenuScreen* m = OpenMenu(comic);
    ASSERT_NE(m, nullptr);
    Click(Button(m, u"PlayButton"));
    EXPECT_TRUE(NoneEnabled(m));
    EXPECT_FALSE(GetCurrentProfile().progressGroups[5].count(1));
    Step();
    // The comic or a new island is made only once the clouds cover the menu, an island paused
    // until it starts.
    EXPECT_FALSE(IsOpen(u"ComicsScreen1"));
    EXPECT_FALSE(IsOpen(u"IslandScreen"));
    TestIslandScreen* island = nullptr;
    bool comicUnderTheMenu = false;
    for (int i = 0; i < 30 && IsOpen(u"MainMenuScreen"); ++i) {
        Step();
        // Remembers a comic seen after any step, since the check comes only when the loop has
        // ended.
        comicUnderTheMenu = comicUnderTheMenu || IsOpen(u"ComicsScreen1");
        // Taken only when the island is first seen, so its list of pauses is checked before its
        // start can add to it.
        if (!island && (island = instance_cast<TestIslandScreen>(screens->FindScreen(u"IslandScreen")))) {
            EXPECT_EQ(island->pauses, (std::vector<uint32_t>{IPausable::kFadePause}));
            EXPECT_TRUE(IsOpen(u"MainMenuScreen"));
        }
    }
    EXPECT_EQ(comicUnderTheMenu, expectComic);
    // Exactly one of the two may appear: the comic or the island.
    EXPECT_EQ(island != nullptr, !expectComic);
    EXPECT_FALSE(IsOpen(u"MainMenuScreen"));
    if (island) {
        EXPECT_TRUE(island->started);
    }
}

// The cases expect the comic, the island and the island, in that order.
INSTANTIATE_TEST_SUITE_P(FirstOrLaterWithOrWithoutComic, PlayTest,
                         ::testing::Values(std::make_tuple(true, true), std::make_tuple(false, true),
                                           std::make_tuple(true, false)));

TEST_F(MainMenuTest, DebugKeysWorkOnlyWhileTheMenuTakesInput) {
    MakePlayer(u"ann");
    // Writes the file first, so that its survival under the pause and its removal afterwards both
    // mean something.
    ASSERT_TRUE(SaveSettingsFile());
    MainMenuScreen* m = OpenMenu();
    ASSERT_NE(m, nullptr);
    // Without the debug mode the keys only feed the sequence.
    Type("TRE");
    // Three matched letters put the position at 3 even with the debug mode off.
    EXPECT_EQ(GetDebugKeyMatcher().position, 3u);
    Key('D');
    EXPECT_FALSE(FadeChanger::IsFading());

    DebugModeEnabled = true;
    GetDebugKeyMatcher().position = 0;
    // Pausing directly has the effect of a popup without opening one.
    m->Pause(IPausable::kFadePause);  // a popup covers the menu
    Key(MainMenuScreen::kKeyDelete);
    Type("TRE");
    EXPECT_EQ(GetDebugKeyMatcher().position, 0u);
    EXPECT_TRUE(SettingSaved());
    m->Pause(0);

    Key(MainMenuScreen::kKeyDelete);
    EXPECT_FALSE(std::filesystem::exists(folder / "Setting"));
    // With the settings gone there is no current player, so the menu asks for a name again within
    // a step.
    Step();
    EXPECT_TRUE(IsOpen(u"NewPlayerScreen"));
    EXPECT_TRUE(NoneEnabled(m));
    // The popup is closed without an answer, so the test resumes the menu itself.
    screens->CloseScreen(u"NewPlayerScreen", false);
    m->Pause(0);

    // A value other than -1, so that the reset made by the D key shows.
    DialogBlockSelector = 5;
    Key('T');  // the first letter of the sequence, to see whether the key reaches it
    GetDebugKeyMatcher().position = 0;
    Key('D');
    EXPECT_EQ(DialogBlockSelector, -1);
    EXPECT_TRUE(FadeChanger::IsFading());
    EXPECT_TRUE(NoneEnabled(m));                   // the fade paused the menu
    EXPECT_EQ(GetDebugKeyMatcher().position, 0u);  // and the key went no further
}

}  // namespace
