#include "PopupLibrary.h"

#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "game/controls/ListBox.h"
#include "game/core/IPausable.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/PlayerScreens.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

// The answers a question's closed event carries, in order.
struct AnswerLog {
    std::vector<bool> answers;
    void OnClosed(Handle_IMovie, bool answer) { answers.push_back(answer); }
    void Listen(CQuestionScreen& question) {
        question.GetClosedEvent().Set(QZ::MakeMethodDelegate2(this, &AnswerLog::OnClosed));
    }
};

class PopupTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Load(Library(), Meta());
        menu = Open<TestMenuScreen>(u"MainMenuScreen");
        ASSERT_NE(menu, nullptr);
        Step();
    }
    void AddProfiles(std::initializer_list<const char16_t*> names, const char16_t* current) {
        for (const char16_t* n : names) ASSERT_TRUE(CreateProfile(n, false));
        GetSettings().currentProfileName = current;
    }
    std::vector<std::string> ProfileNames() {
        std::vector<std::string> out;
        for (const auto& [name, p] : GetSettings().profiles) out.push_back(WideToNarrow(name));
        return out;
    }
    // Steps until the screen has left the open list; the steps taken, or -1.
    int StepsUntilClosed(const char16_t* name, int limit = 60) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (!IsOpen(name)) return i;
        }
        return -1;
    }

    TestMenuScreen* menu = nullptr;
};

// ---- confirm dialog ----

TEST_F(PopupTest, ConfirmAnswersOnceBeforeItCloses) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        auto* dialog = Open<ConfirmDialogScreen>(u"ExitConfirmScreen");
        ASSERT_NE(dialog, nullptr);
        Step(4);
        std::vector<std::string> answers;
        struct Listener {
            std::vector<std::string>* out;
            ConfirmDialogScreen* dialog;
            void OnClosed(Handle_IMovie h, bool answer) {
                out->push_back(std::string(answer ? "yes" : "no") + (h == dialog->GetHandle() ? "" : " ?") +
                               " state " + std::to_string(dialog->GetPendingState()));
            }
        } listener{&answers, dialog};
        dialog->GetClosedEvent().Set(QZ::MakeMethodDelegate2(&listener, &Listener::OnClosed));
        EXPECT_FLOAT_EQ(dialog->GetX(), 512.0f);
        // A third button of the content answers nothing and locks nothing.
        Click(dialog->FindChild(u"OtherButton"));
        EXPECT_TRUE(answers.empty());
        Instance_Base* button = dialog->FindChild(yes ? u"YesButton" : u"NoButton");
        Click(button);
        EXPECT_FALSE(Find<CButtonControl>(*dialog, u"YesButton")->GetEnabled());
        EXPECT_FALSE(Find<CButtonControl>(*dialog, u"NoButton")->GetEnabled());
        ui.OnMouseDown(0, 0);  // a second click in the same step
        ui.OnMouseUp(0, 0);
        // Fired once, while the popup was still shown.
        EXPECT_EQ(answers, (std::vector<std::string>{std::string(yes ? "yes" : "no") + " state 2"}));
        EXPECT_GT(StepsUntilClosed(u"ExitConfirmScreen"), 0);
        Step(2);
    }
}

// ---- new player ----

// What the name field holds after typing, and whether OK may take it.
TEST_F(PopupTest, NameFieldIsTrimmedAndCutAndOkNeedsAName) {
    AddProfiles({u"ann"}, u"ann");
    auto* popup = Open<NewPlayerScreen>(u"NewPlayerScreen");
    ASSERT_NE(popup, nullptr);
    Step(4);
    auto* field = Find<TextField>(*popup, u"Edit");
    auto* ok = Find<CButtonControl>(*popup, u"OkButton");
    ASSERT_TRUE(field && ok);
    struct Case {
        std::u16string typed;
        std::u16string field;
        std::u16string name;
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {u"", u"", u"", false},
        {u" ", u"", u"", false},  // a lone blank never enables OK
        {u"  ab", u"ab", u"ab", true},
        {u"abcdefghi", u"abcdefgh", u"abcdefgh", true},
        {u"ab  ", u"ab  ", u"ab", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToNarrow(c.typed));
        field->SetText(c.typed);
        Step();
        EXPECT_EQ(field->GetText(), c.field);
        EXPECT_EQ(popup->GetName(), c.name);
        EXPECT_EQ(ok->GetEnabled(), c.ok);
    }
    // Typed through the keyboard while the field holds the focus.
    field->SetText(u"");
    Step();
    Type(" ZOE");
    Step();
    EXPECT_EQ(field->GetText(), u"zoe");
    EXPECT_TRUE(ok->GetEnabled());
}

TEST_F(PopupTest, FirstPlayerCannotCancelAndIsCreatedAndSelected) {
    ASSERT_TRUE(GetCurrentProfile().name.empty());
    auto* popup = Open<NewPlayerScreen>(u"NewPlayerScreen");
    ASSERT_NE(popup, nullptr);
    Step();  // its start
    auto* ok = Find<CButtonControl>(*popup, u"OkButton");
    auto* cancel = Find<CButtonControl>(*popup, u"CancelButton");
    ASSERT_TRUE(ok && cancel);
    EXPECT_FALSE(cancel->GetVisible());
    EXPECT_FALSE(cancel->GetEnabled());
    EXPECT_FALSE(ok->GetVisible());
    EXPECT_FLOAT_EQ(ok->GetX(), -300.0f);
    Step(4);  // "show" has played
    EXPECT_TRUE(ok->GetVisible());
    EXPECT_FLOAT_EQ(ok->GetX(), 0.0f);

    Find<TextField>(*popup, u"Edit")->SetText(u"Kim ");
    Click(popup->FindChild(u"UntimedModeButton"));
    Step();
    Click(ok);
    EXPECT_EQ(GetSettings().currentProfileName, u"Kim");
    EXPECT_TRUE(GetCurrentProfile().untimed);
    EXPECT_EQ(menu->pauses, (std::vector<uint32_t>{0}));
    ASSERT_TRUE(SettingSaved());
    // The file written as the player is made holds the choice: a kill now keeps it.
    const CSettings saved = SavedSettings();
    EXPECT_EQ(saved.currentProfileName, u"Kim");
    ASSERT_EQ(saved.profiles.count(u"Kim"), 1u);
    EXPECT_TRUE(saved.profiles.at(u"Kim").untimed);
}

// Enter answers OK and Escape Cancel, but only through a button that is shown and enabled.
TEST_F(PopupTest, EnterTakesTheNameAndEscapeCancelsWhileTheirButtonsAnswer) {
    auto* first = Open<NewPlayerScreen>(u"NewPlayerScreen");
    ASSERT_NE(first, nullptr);
    Step();
    Key(Button::kKeyEnter);  // OK not shown yet
    Step(4);
    Key(Button::kKeyEnter);   // shown, but no name: disabled
    Key(Button::kKeyEscape);  // the first player has no Cancel
    Step();
    EXPECT_TRUE(IsOpen(u"NewPlayerScreen"));
    EXPECT_TRUE(GetSettings().currentProfileName.empty());
    Type("KIM");
    Step();
    Key(Button::kKeyEnter);
    EXPECT_EQ(GetSettings().currentProfileName, u"kim");
    EXPECT_GT(StepsUntilClosed(u"NewPlayerScreen"), 0);

    auto* next = Open<NewPlayerScreen>(u"NewPlayerScreen");
    ASSERT_NE(next, nullptr);
    AnswerLog log;
    std::vector<bool>& answers = log.answers;
    log.Listen(*next);
    Step(5);
    Type("BOB");
    Step();
    Key(Button::kKeyEscape);
    Key(Button::kKeyEnter);  // the answer is given: both buttons are off
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_GT(StepsUntilClosed(u"NewPlayerScreen"), 0);
}

// ---- player list ----

class PlayerListTest : public PopupTest {
protected:
    ChangePlayerScreen* OpenList() {
        auto* list = Open<ChangePlayerScreen>(u"PlayersScreen");
        Step(4);
        return list;
    }
    std::vector<std::string> Entries(ChangePlayerScreen* s) {
        std::vector<std::string> out;
        for (int i = 0; i < s->GetList()->GetCount(); ++i)
            out.push_back(WideToNarrow(s->GetList()->GetItemText(i)));
        return out;
    }
    // Opens the name popup from the list, types the name and answers OK.
    void NewPlayer(ChangePlayerScreen* s, const char16_t* name, bool untimed) {
        Click(s->FindChild(u"NewPlayerButton"));
        Step(4);
        auto* popup = instance_cast<NewPlayerScreen>(screens->FindScreen(u"NewPlayerScreen"));
        ASSERT_NE(popup, nullptr);
        Find<TextField>(*popup, u"Edit")->SetText(name);
        if (untimed) Click(popup->FindChild(u"UntimedModeButton"));
        Step();
        Click(popup->FindChild(u"OkButton"));
        EXPECT_GT(StepsUntilClosed(u"NewPlayerScreen"), 0);
        Step(3);  // destroyed, then the list's controls come back
    }
};

TEST_F(PlayerListTest, ListsNamedPlayersAndSelectsTheCurrentOne) {
    GetCurrentProfile();  // the nameless profile: never listed
    AddProfiles({u"ann", u"bob"}, u"bob");
    ChangePlayerScreen* s = OpenList();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Entries(s), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(s->GetList()->selectedIndex, 1);
    EXPECT_TRUE(Find<CButtonControl>(*s, u"DeletePlayerButton")->GetEnabled());  // three entries
}

TEST_F(PlayerListTest, NewPlayerIsAddedOnceAndTakesTheUntimedChoice) {
    AddProfiles({u"ann"}, u"ann");
    ChangePlayerScreen* s = OpenList();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(Find<CButtonControl>(*s, u"DeletePlayerButton")->GetEnabled());
    NewPlayer(s, u"cid", true);
    EXPECT_EQ(Entries(s), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_EQ(s->GetList()->selectedIndex, 1);
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_TRUE(Find<CButtonControl>(*s, u"NewPlayerButton")->GetEnabled());  // controls back on
    // Saved as it is made, with its choice, though the list is still open.
    ASSERT_TRUE(SettingSaved());
    EXPECT_TRUE(SavedSettings().profiles[u"cid"].untimed);
    // The same name again: no second player, but its untimed choice is taken and saved, though
    // the list's OK saves nothing for the player already current.
    NewPlayer(s, u"ann", true);
    EXPECT_EQ(Entries(s), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_EQ(s->GetList()->selectedIndex, 0);
    EXPECT_TRUE(GetSettings().profiles.at(u"ann").untimed);
    EXPECT_TRUE(SavedSettings().profiles[u"ann"].untimed);
}

TEST_F(PlayerListTest, DeleteAfterYesAndCloseSelectsAndSaves) {
    AddProfiles({u"ann", u"bob", u"cid"}, u"ann");
    ChangePlayerScreen* s = OpenList();
    ASSERT_NE(s, nullptr);
    s->GetList()->SetSelection(1);
    Click(s->FindChild(u"DeletePlayerButton"));
    Step(4);
    EXPECT_FALSE(Find<CButtonControl>(*s, u"OkButton")->GetEnabled());  // locked while it asks
    auto* question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"DeleteConfirmScreen"));
    ASSERT_NE(question, nullptr);
    Click(question->FindChild(u"YesButton"));
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_EQ(Entries(s), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_FALSE(Find<CButtonControl>(*s, u"OkButton")->GetEnabled());  // until the question has gone
    EXPECT_GT(StepsUntilClosed(u"DeleteConfirmScreen"), 1);
    Step(3);
    EXPECT_FALSE(Find<CButtonControl>(*s, u"DeletePlayerButton")->GetEnabled());  // two entries left
    EXPECT_TRUE(Find<CButtonControl>(*s, u"OkButton")->GetEnabled());

    // OK: "hide", then the close makes the selection current and saves.
    s->GetList()->SetSelection(1);
    Click(s->FindChild(u"OkButton"));
    EXPECT_TRUE(IsOpen(u"PlayersScreen"));
    EXPECT_GT(StepsUntilClosed(u"PlayersScreen"), 1);
    EXPECT_EQ(GetSettings().currentProfileName, u"cid");
    EXPECT_TRUE(SettingSaved());
    EXPECT_EQ(menu->pauses, (std::vector<uint32_t>{0}));
}

// OK hides the list before it closes: New or Delete pressed meanwhile would open a question that
// outlives the list and answers into it once it is gone.
TEST_F(PlayerListTest, NothingMoreIsAskedWhileTheListHidesAfterOk) {
    AddProfiles({u"ann", u"bob", u"cid"}, u"ann");
    ChangePlayerScreen* s = OpenList();
    ASSERT_NE(s, nullptr);
    Click(s->FindChild(u"OkButton"));
    for (const char16_t* name : {u"NewPlayerButton", u"DeletePlayerButton", u"OkButton"}) {
        EXPECT_FALSE(Find<CButtonControl>(*s, name)->GetEnabled()) << WideToNarrow(name);
        Click(s->FindChild(name));
    }
    Step(2);
    EXPECT_FALSE(IsOpen(u"NewPlayerScreen"));
    EXPECT_FALSE(IsOpen(u"DeleteConfirmScreen"));
    EXPECT_GT(StepsUntilClosed(u"PlayersScreen"), 0);
    EXPECT_EQ(menu->pauses, (std::vector<uint32_t>{0}));
}

// The last named player cannot be deleted: its entry must stay in the list as well.
TEST_F(PlayerListTest, RefusedDeleteKeepsTheEntry) {
    GetCurrentProfile();
    AddProfiles({u"ann"}, u"ann");
    ChangePlayerScreen* s = OpenList();
    ASSERT_NE(s, nullptr);
    s->OnButtonClick(Find<CButtonControl>(*s, u"DeletePlayerButton"));  // as if it were enabled
    Step(4);
    auto* question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"DeleteConfirmScreen"));
    ASSERT_NE(question, nullptr);
    Click(question->FindChild(u"YesButton"));
    EXPECT_EQ(Entries(s), (std::vector<std::string>{"ann"}));
    EXPECT_TRUE(ProfileExists(u"ann"));
}

// ---- help ----

TEST_F(PopupTest, HelpPagesChangeThroughTheirAnimationsAndStayInRange) {
    auto* help = Open<HelpScreen>(u"HelpScreen");
    ASSERT_NE(help, nullptr);
    Step();
    // The first page too comes through "hide_content" and "show_content".
    EXPECT_FALSE(help->GetContent().IsValid());
    Step(8);
    ASSERT_TRUE(help->GetContent().IsValid());
    EXPECT_EQ(help->GetContent().Get()->GetDefinitionName(), u"Help1");
    EXPECT_EQ(help->GetContent().Get()->GetName(), u"content");
    auto* prev = Find<CButtonControl>(*help, u"PrevButton");
    auto* next = Find<CButtonControl>(*help, u"NextButton");
    EXPECT_FALSE(prev->GetEnabled());
    Click(next);
    Click(next);  // still animating: ignored
    Step(8);
    EXPECT_EQ(help->GetPage(), 1);
    EXPECT_EQ(help->GetContent().Get()->GetDefinitionName(), u"Help2");
    for (int i = 0; i < 12; ++i) {
        Click(next);
        Step(8);
    }
    EXPECT_EQ(help->GetPage(), 9);
    EXPECT_EQ(help->GetContent().Get()->GetDefinitionName(), u"Help10");
    EXPECT_FALSE(next->GetEnabled());
    EXPECT_TRUE(prev->GetEnabled());
    Click(help->FindChild(u"CloseButton"));
    EXPECT_GT(StepsUntilClosed(u"HelpScreen"), 1);
    EXPECT_EQ(menu->pauses, (std::vector<uint32_t>{0}));
}

// ---- options ----

TEST_F(PopupTest, OptionsApplyEachChangeAtOnce) {
    AddProfiles({u"ann"}, u"ann");
    PlayerProfile& p = GetCurrentProfile();
    p.musicVolume = 50;
    p.effectsVolume = 100;
    auto* options = Open<OptionsScreen>(u"OptionsScreen");
    ASSERT_NE(options, nullptr);
    Step(4);
    auto* music = Find<Slider>(*options, u"MusicSlider");
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->GetValue(), 50.0f);
    env.volumes.clear();

    music->SetValue(25);
    options->OnSliderChanged(music);
    Find<Slider>(*options, u"SoundSlider")->SetValue(80);
    options->OnSliderChanged(Find<Slider>(*options, u"SoundSlider"));
    EXPECT_FLOAT_EQ(p.musicVolume, 25.0f);
    EXPECT_FLOAT_EQ(p.effectsVolume, 80.0f);
    EXPECT_EQ(env.volumes,
              (std::map<std::string, float>{{"Effects", 0.8f}, {"Music", 0.25f}}));  // not "default"

    Click(options->FindChild(u"CustomCursorButton"));
    Click(options->FindChild(u"UntimedModeButton"));
    EXPECT_TRUE(p.customCursor);
    EXPECT_TRUE(env.cursor);
    EXPECT_TRUE(p.untimed);
    Click(options->FindChild(u"FullScreenButton"));
    EXPECT_TRUE(p.fullScreen);
    EXPECT_TRUE(env.fullscreen);
    // A switch made elsewhere shows in the box in the same step.
    env.fullscreen = false;
    Step();
    EXPECT_FALSE(p.fullScreen);
    EXPECT_FALSE(Find<CheckBox>(*options, u"FullScreenButton")->IsChecked());
}

TEST_F(PopupTest, OptionsOkWorksOnlyOnceShown) {
    auto* options = Open<OptionsScreen>(u"OptionsScreen");
    ASSERT_NE(options, nullptr);
    Step();
    Click(options->FindChild(u"OkButton"));  // "show" still plays: OK is not known yet
    Step(6);
    EXPECT_TRUE(IsOpen(u"OptionsScreen"));
    Click(options->FindChild(u"OkButton"));
    EXPECT_GT(StepsUntilClosed(u"OptionsScreen"), 1);
    EXPECT_EQ(menu->pauses, (std::vector<uint32_t>{0}));
}

// One press of Esc answers one popup, whichever hears it first: the question on top answers
// No and closes at once, and the options it uncovers, which hear the same press after it (they
// came later and the question was brought over them), stay open until the next Esc.
TEST_F(PopupTest, OneEscAnswersOnlyThePopupOnTop) {
    auto* question = Open<ConfirmDialogScreen>(u"ExitConfirmScreen");
    ASSERT_NE(question, nullptr);
    Step(4);
    auto* options = Open<OptionsScreen>(u"OptionsScreen");
    ASSERT_NE(options, nullptr);
    Step(8);
    screens->BringToFront(question);
    AnswerLog log;
    std::vector<bool>& answers = log.answers;
    log.Listen(*question);
    Key(Button::kKeyEscape);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    Step(12);
    EXPECT_FALSE(IsOpen(u"ExitConfirmScreen"));
    EXPECT_TRUE(IsOpen(u"OptionsScreen")) << "the question's Esc closed the options too";
    Key(Button::kKeyEscape);
    EXPECT_GT(StepsUntilClosed(u"OptionsScreen"), 0);
    EXPECT_EQ(answers.size(), 1u);
}

// ---- map menu ----

class MapMenuTest : public PopupTest {
protected:
    MapMenuScreen* OpenMenu() {
        auto* m = Open<MapMenuScreen>(u"MapMenuScreen");
        if (m) m->GetClosedEvent().Set(QZ::MakeMethodDelegate2(this, &MapMenuTest::OnClosed));
        Step(4);
        return m;
    }
    void OnClosed(Handle_IMovie, bool toMenu) { closed.push_back(toMenu ? "menu" : "island"); }
    bool AllEnabled(MapMenuScreen* m) {
        for (const char16_t* n : {u"MusicSlider", u"SoundSlider", u"FullScreenButton", u"CustomCursorButton",
                                  u"UntimedModeButton", u"OkButton", u"QuitButton", u"MenuButton"}) {
            if (!Find<Component>(*m, n)->GetEnabled()) return false;
        }
        return true;
    }
    std::vector<std::string> closed;
};

TEST_F(MapMenuTest, MenuAndOkTellTheIslandOnceAfterHide) {
    for (const char16_t* button : {u"MenuButton", u"OkButton"}) {
        closed.clear();
        MapMenuScreen* m = OpenMenu();
        ASSERT_NE(m, nullptr);
        Click(m->FindChild(button));
        Step();
        EXPECT_TRUE(closed.empty());  // "hide" first
        EXPECT_GT(StepsUntilClosed(u"MapMenuScreen"), 0);
        EXPECT_EQ(closed, (std::vector<std::string>{button[0] == u'M' ? "menu" : "island"}));
        Step(2);
    }
}

TEST_F(MapMenuTest, QuitQuestion) {
    MapMenuScreen* m = OpenMenu();
    ASSERT_NE(m, nullptr);
    Click(m->FindChild(u"QuitButton"));
    EXPECT_FALSE(AllEnabled(m));
    Step(4);
    auto* question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"ExitConfirmScreen"));
    ASSERT_NE(question, nullptr);
    Click(question->FindChild(u"NoButton"));
    EXPECT_TRUE(AllEnabled(m));
    Step(4);
    // Yes while another fade runs: the quit cannot start, so the menu must be usable again.
    Click(m->FindChild(u"QuitButton"));
    Step(4);
    question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"ExitConfirmScreen"));
    ASSERT_NE(question, nullptr);
    FadeChanger::ActiveFadeHandle() = m->GetHandle();
    Click(question->FindChild(u"YesButton"));
    EXPECT_TRUE(AllEnabled(m));
    FadeChanger::ActiveFadeHandle() = Handle_IMovie();
    Step(4);

    ZelvTest::EngineRig engineRig;
    EngineManager& engine = engineRig.engine;
    Click(m->FindChild(u"QuitButton"));
    Step(4);
    question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(u"ExitConfirmScreen"));
    ASSERT_NE(question, nullptr);
    Click(question->FindChild(u"YesButton"));
    for (int i = 0; i < 20 && !engine.quit; ++i) Step();
    EXPECT_TRUE(engine.quit);
    EXPECT_EQ(closed, (std::vector<std::string>{"island"}));
}

// A click before "show" has ended, and a quit question that cannot be opened, leave every
// control usable.
TEST_F(MapMenuTest, EarlyClicksAndAMissingQuestionLockNothing) {
    auto* m = Open<MapMenuScreen>(u"MapMenuScreen");
    ASSERT_NE(m, nullptr);
    Step();
    Click(m->FindChild(u"MenuButton"));
    Step(4);
    EXPECT_TRUE(AllEnabled(m));
    EXPECT_TRUE(IsOpen(u"MapMenuScreen"));

    ui.GetDefinitionLibrary()->RemoveDefinitions(u"ExitConfirmScreen");
    Click(m->FindChild(u"QuitButton"));
    EXPECT_TRUE(AllEnabled(m));
}

// A question outlives the screen that asked it when that screen closes first (the console's
// "restart" closes every screen, a fade closes one after the other): its answer reaches nothing.
TEST_F(MapMenuTest, AQuestionAnsweredAfterItsOwnerIsGoneCallsNothingOfIt) {
    struct Case {
        const char* name;
        const char16_t* owner;
        const char16_t* ask;
        const char16_t* question;
    };
    const Case cases[] = {
        {"map menu quit", u"MapMenuScreen", u"QuitButton", u"ExitConfirmScreen"},
        {"player list delete", u"PlayersScreen", u"DeletePlayerButton", u"DeleteConfirmScreen"},
    };
    AddProfiles({u"ann", u"bob", u"cid"}, u"ann");
    ZelvTest::EngineRig engineRig;
    EngineManager& engine = engineRig.engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen* owner =
            c.owner[0] == u'M' ? static_cast<Screen*>(OpenMenu()) : Open<ChangePlayerScreen>(c.owner);
        ASSERT_NE(owner, nullptr);
        Step(4);
        if (auto* list = dynamic_cast<ChangePlayerScreen*>(owner)) list->GetList()->SetSelection(1);
        Click(owner->FindChild(c.ask));
        Step(4);
        auto* question = instance_cast<ConfirmDialogScreen>(screens->FindScreen(c.question));
        ASSERT_NE(question, nullptr);
        screens->CloseScreen(c.owner, false);
        Step(5);
        ASSERT_FALSE(IsOpen(c.owner));
        Click(question->FindChild(u"YesButton"));
        EXPECT_GT(StepsUntilClosed(c.question), 0);
        Step(5);
    }
    EXPECT_FALSE(engine.quit);
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"ann", "bob", "cid"}));
}

// ---- credits ----

TEST_F(PopupTest, CreditsLeaveForWhereTheyWereReachedFrom) {
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "from the menu" : "from the comic");
        CreditsFromMainMenu = fromMenu;
        screens->CloseScreen(u"MainMenuScreen", false);
        Step(2);
        auto* credits = Open<CreditsScreen>(u"CreditsScreen");
        ASSERT_NE(credits, nullptr);
        Step();
        EXPECT_TRUE(credits->GetPlaying());
        // A fade still running refuses the change: the next click tries again.
        FadeChanger::ActiveFadeHandle() = credits->GetHandle();
        Click(credits->FindChild(u"face"));
        EXPECT_EQ(credits->GetEventHandler(), credits);
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
        Click(credits->FindChild(u"face"));
        EXPECT_EQ(credits->GetEventHandler(), nullptr);
        for (int i = 0; i < 20 && IsOpen(u"CreditsScreen"); ++i) Step();
        Step(6);
        EXPECT_FALSE(IsOpen(u"CreditsScreen"));
        EXPECT_TRUE(IsOpen(fromMenu ? u"MainMenuScreen" : u"IslandScreen"));
        screens->CloseScreen(fromMenu ? u"MainMenuScreen" : u"IslandScreen", false);
        Step(2);
    }
    CreditsFromMainMenu = true;
}

}  // namespace
