// How the shipped screens look and answer a player where a fault was found by hand: the help
// pages and their Esc, the player list's rows, the level's clock and the level menu's Esc, the
// popups' rows and captions, and the dimming under the help and the quit question.

#include "PlayRun.h"

#include "engine/effects/InstanceEffect.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/board/GameScreen.h"
#include "game/controls/ListBox.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/effects/FGMovie.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/ScreenSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

using namespace PlayTest;

namespace {

struct Box {
    float l = 0, t = 0, r = 0, b = 0;
};
Box BoundsOf(Instance_Base* instance) {
    Box box;
    if (instance) instance->GetBounds(box.l, box.t, box.r, box.b);
    return box;
}
bool Overlap(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }
// How far apart two boxes stand: the larger of their gaps across and down (below 0 they overlap).
float Gap(const Box& a, const Box& b) {
    return std::max(std::max(a.l, b.l) - std::min(a.r, b.r), std::max(a.t, b.t) - std::min(a.b, b.b));
}
bool Within(const Box& inner, const Box& outer, float margin) {
    return inner.l >= outer.l + margin && inner.r <= outer.r - margin && inner.t >= outer.t + margin &&
           inner.b <= outer.b - margin;
}

// Each button's caption has room on both sides of a third of the button's height or more.
void ExpectCaptionsHaveRoom(Instance_Movie& screen, std::initializer_list<const char16_t*> buttons) {
    for (const char16_t* name : buttons) {
        auto* button = instance_cast<Instance_Movie>(screen.FindChild(name));
        ASSERT_NE(button, nullptr) << WideToNarrow(name);
        Instance_Text* caption = nullptr;
        for (Instance_Base* child : button->GetChildren())
            if (!caption) caption = instance_cast<Instance_Text>(child);
        ASSERT_NE(caption, nullptr) << WideToNarrow(name);
        const Box box = BoundsOf(button);
        const float room = (box.r - box.l - float(caption->MeasureOwnText().width)) / 2;
        EXPECT_GE(room, (box.b - box.t) / 3)
            << WideToNarrow(name) << " \"" << WideToNarrow(caption->GetText()) << "\" fills its button";
    }
}

// A popup over something dims it: the point shows darker than before the popup came.
void ExpectDimmed(const Picture& before, const Picture& after, int x, int y, const char* what) {
    ASSERT_FALSE(before.Empty());
    ASSERT_FALSE(after.Empty());
    EXPECT_LT(Picture::Luma(after.At(x, y)) * 4, Picture::Luma(before.At(x, y)) * 3)
        << what << " is not dimmed at " << x << "," << y;
}

WString TextOf(Instance_Movie& page, const char16_t* name) {
    auto* text = instance_cast<Instance_Text>(page.FindChildByPath(name).Get());
    return text ? text->GetText() : WString();
}

class ScreenLook : public PlayFixture {};

// Each of the ten pages explains its own rule: its own title and text, and a picture.
TEST_F(ScreenLook, EveryHelpPageHasItsOwnTitleTextAndPicture) {
    Instance_Movie* root = UserInterface::Instance()->GetRoot();
    ASSERT_NE(root, nullptr);
    std::set<WString> titles, bodies;
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const WString name = NarrowToWide("Help" + std::to_string(k));
        auto* page = instance_cast<Instance_Movie>(root->CreateInstance(name, u"page_probe").Get());
        ASSERT_NE(page, nullptr);
        page->Update();
        const WString title = TextOf(*page, u"title"), body = TextOf(*page, u"body");
        EXPECT_FALSE(title.empty());
        EXPECT_FALSE(body.empty());
        titles.insert(title);
        bodies.insert(body);
        const Box picture = BoundsOf(page->FindChildByPath(u"picture1").Get());
        EXPECT_GT(picture.r - picture.l, 20.0f) << "no picture";
        page->RemoveFromParent(true);
    }
    EXPECT_EQ(titles.size(), 10u);
    EXPECT_EQ(bodies.size(), 10u);
}

// Next turns the pages to the last, which disables it; Esc then closes the help as its close
// button would.
TEST_F(ScreenLook, HelpPagesTurnToTheLastAndEscClosesThem) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.HelpButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"HelpScreen") != nullptr; }));
    auto* help = dynamic_cast<HelpScreen*>(run->Find(u"HelpScreen"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"HelpScreen"); }));
    Instance_Base* next = help->FindChild(u"NextButton");
    ASSERT_NE(next, nullptr);
    // A page has come once it is in place and the screen has stood still for a few steps (a
    // click while a page change still plays is ignored).
    const auto cameTo = [&](int page) {
        const std::u16string name = u"Help" + IntToWString(page);
        int still = 0;
        return run->StepUntil(
            [&] {
                Instance_Base* content = help->GetContent().Get();
                const bool in =
                    content && content->GetDefinitionName() == name && run->Settled(u"HelpScreen");
                still = in ? still + 1 : 0;
                return still >= 3;
            },
            300);
    };
    ASSERT_TRUE(cameTo(1));
    run->Draw().SaveIfAsked("help_1");
    for (int k = 0; k < 12; ++k) {  // three past the last page
        run->Click(next);
        ASSERT_TRUE(cameTo(std::min(k + 2, 10))) << "click " << k + 1 << " turned no page";
        if (k + 2 <= 10) run->Draw().SaveIfAsked("help_" + std::to_string(k + 2));
    }
    EXPECT_EQ(help->GetPage(), 9);
    run->Step(120);
    EXPECT_EQ(help->GetPage(), 9);
    EXPECT_FALSE(instance_cast<Button>(next)->GetEnabled());
    ASSERT_NE(help->GetContent().Get(), nullptr);
    EXPECT_EQ(help->GetContent().Get()->GetDefinitionName(), u"Help10");
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"HelpScreen"); })) << "Esc leaves the help open";
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MainMenuScreen"); }));
}

// The help stands over each of the main menu's buttons wholly or not at all (none shows half
// under its edge), and dims the menu around it.
TEST_F(ScreenLook, TheHelpCoversTheMenusButtonsWhollyOrNotAtAllAndDimsTheMenu) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    Screen* menu = run->Find(u"MainMenuScreen");
    const Picture before = run->Draw();
    run->Click(menu->FindChildByPath(u"PanelBottom.HelpButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"HelpScreen"); }));
    run->Step(40);  // the first page comes
    const Box panel = BoundsOf(run->Find(u"HelpScreen")->FindChild(u"panel"));
    ASSERT_GT(panel.r - panel.l, 100.0f);
    for (const char16_t* path :
         {u"PanelBottom.PlayButton", u"PanelBottom.OptionsButton", u"PanelBottom.HelpButton",
          u"PanelBottom.CreditsButton", u"PanelBottom.QuitButton", u"PanelLeft.PlayerButton"}) {
        const Box button = BoundsOf(menu->FindChildByPath(path).Get());
        ASSERT_GT(button.r - button.l, 20.0f) << WideToNarrow(path);
        EXPECT_TRUE(Within(button, panel, 4) || Gap(button, panel) >= 4)
            << WideToNarrow(path) << " shows in part under the help";
    }
    const Picture after = run->Draw();
    after.SaveIfAsked("help_over_menu");
    ExpectDimmed(before, after, int(panel.l) - 30, int(panel.t + panel.b) / 2, "the menu beside the help");
}

// Each popup of the main menu's buttons dims the menu beside its panel, as the name question does.
TEST_F(ScreenLook, ThePopupsOfTheMainMenuDimIt) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    const struct {
        const char16_t* button;
        const char16_t* popup;
        const char16_t* close;
    } cases[] = {{u"PanelBottom.OptionsButton", u"OptionsScreen", u"OkButton"},
                 {u"PanelLeft.PlayerButton", u"PlayersScreen", u"OkButton"},
                 {u"PanelBottom.HelpButton", u"HelpScreen", u"CloseButton"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToNarrow(c.popup));
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MainMenuScreen"); }));
        run->Step(10);
        const Picture before = run->Draw();
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(c.button).Get());
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(c.popup); }));
        run->Step(20);
        Screen* popup = run->Find(c.popup);
        const Box panel = BoundsOf(popup->FindChild(u"panel"));
        ASSERT_GT(panel.r - panel.l, 100.0f);
        const Picture after = run->Draw();
        after.SaveIfAsked(WideToNarrow(c.popup) + "_over_menu");
        ExpectDimmed(before, after, int(panel.l) - 30, int(panel.t + panel.b) / 2,
                     "the menu beside the popup");
        run->Click(popup->FindChild(c.close));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(c.popup); }));
    }
}

// The island's menu: its check boxes, its row of Menu and Quit and its OK stand clear of each
// other inside its panel, each caption with room, and the button to the main menu is not named
// as the popup itself is; the quit question dims the menu under it.
TEST_F(ScreenLook, TheMapMenusRowsStandApartAndItsQuitQuestionDimsIt) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    Screen* menu = OpenPopup(u"MapMenuScreen");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
    run->Step(2);
    const Box panel = BoundsOf(menu->FindChild(u"panel"));
    const char16_t* controls[] = {u"FullScreenButton", u"CustomCursorButton", u"MenuButton", u"QuitButton",
                                  u"OkButton"};
    for (size_t i = 0; i < std::size(controls); ++i) {
        const Box a = BoundsOf(menu->FindChild(controls[i]));
        ASSERT_GT(a.r - a.l, 20.0f) << WideToNarrow(controls[i]);
        EXPECT_TRUE(Within(a, panel, 12)) << WideToNarrow(controls[i]) << " at the panel's edge";
        for (size_t j = i + 1; j < std::size(controls); ++j)
            EXPECT_GE(Gap(a, BoundsOf(menu->FindChild(controls[j]))), 12.0f)
                << WideToNarrow(controls[i]) << " touches " << WideToNarrow(controls[j]);
    }
    ExpectCaptionsHaveRoom(*menu, {u"MenuButton", u"QuitButton", u"OkButton"});
    auto* title = instance_cast<Instance_Text>(menu->FindChild(u"title"));
    ASSERT_NE(title, nullptr);
    for (Instance_Base* child :
         instance_cast<Instance_Movie>(menu->FindChild(u"MenuButton"))->GetChildren()) {
        if (auto* caption = instance_cast<Instance_Text>(child)) {
            EXPECT_NE(caption->GetText(), title->GetText())
                << "the button to the main menu is named as the popup";
        }
    }
    const Picture before = run->Draw();
    run->Click(menu->FindChild(u"QuitButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ExitConfirmScreen"); }));
    const Picture after = run->Draw();
    after.SaveIfAsked("quit_over_map_menu");
    const Box question = BoundsOf(run->Find(u"ExitConfirmScreen")->FindChild(u"panel"));
    ASSERT_LT(panel.t + 20, question.t);
    ExpectDimmed(before, after, 512, int(panel.t + 12), "the menu above the question");
    run->Click(run->Find(u"ExitConfirmScreen")->FindChild(u"NoButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"ExitConfirmScreen"); }));
}

// With several players every name stands inside the list, clear of its neighbours, the chosen
// row's highlight covers no other name, and a click on a name chooses it.
TEST_F(ScreenLook, PlayerListRowsStandApartInsideTheList) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    for (const char16_t* name : {u"bea", u"cyd", u"dov"}) ASSERT_TRUE(CreateProfile(name, false));
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelLeft.PlayerButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"PlayersScreen"); }));
    run->Step(30);  // the rows slide into place
    auto* list = FindChildAs<CListBoxControl>(*run->Find(u"PlayersScreen"), u"ListBox");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4);
    const Box back = BoundsOf(list->FindChildByPath(u"back").Get());
    std::vector<Box> names;
    Box selected;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        CListBoxItem* item = list->GetItem(i);
        ASSERT_NE(item, nullptr);
        names.push_back(BoundsOf(item->FindChildByPath(u"Text").Get()));
        if (i == list->selectedIndex) selected = BoundsOf(item->FindChildByPath(u"selected").Get());
    }
    ASSERT_GT(selected.b - selected.t, 0.0f) << "no row is shown chosen";
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(names[i].t, back.t) << "name cut at the list's top";
        EXPECT_LE(names[i].b, back.b) << "name past the list's bottom";
        if (i + 1 < names.size()) {
            EXPECT_FALSE(Overlap(names[i], names[i + 1])) << "names overlap";
        }
        if (int32_t(i) != list->selectedIndex) {
            EXPECT_FALSE(Overlap(selected, names[i])) << "highlight over a name";
        }
    }
    const int32_t other = list->selectedIndex == 1 ? 2 : 1;
    const Box name = names[size_t(other)];
    run->MoveTo(int(name.l) + 8, int((name.t + name.b) / 2));
    run->Step(2);
    run->Press(int(name.l) + 8, int((name.t + name.b) / 2));
    run->Step(2);
    EXPECT_EQ(list->selectedIndex, other) << "a click on a name does not choose it";
}

// Eight players: the list opens with the current one's row shown however far down it stands,
// its scroll bar dragged to the top shows the first rows, and a row shown so can be chosen.
TEST_F(ScreenLook, ThePlayerListScrollsToEveryPlayerAndShowsTheCurrentOne) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    for (const char16_t* name : {u"bea", u"cyd", u"dov", u"eve", u"fay", u"gus", u"hal"})
        ASSERT_TRUE(CreateProfile(name, false));
    ASSERT_TRUE(SelectProfile(u"hal", false));
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelLeft.PlayerButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"PlayersScreen"); }));
    run->Step(30);  // the rows slide into place
    auto* list = FindChildAs<CListBoxControl>(*run->Find(u"PlayersScreen"), u"ListBox");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 8);
    const Box back = BoundsOf(list->FindChildByPath(u"back").Get());
    const auto shown = [&](int32_t i) {
        CListBoxItem* item = list->GetItem(i);
        if (!item || !item->GetVisible() || item->GetOpacity() < 0.9f) return false;
        const Box text = BoundsOf(item->FindChildByPath(u"Text").Get());
        return text.t >= back.t && text.b <= back.b;
    };
    const int32_t hal = list->IndexOf(u"hal");
    EXPECT_EQ(list->selectedIndex, hal);
    EXPECT_TRUE(shown(hal)) << "the current player's row is hidden";
    // The title's sign stands whole above the popup, not a sliver of it behind its top edge.
    EXPECT_LE(BoundsOf(run->Find(u"MainMenuScreen")->FindChild(u"logo")).b,
              BoundsOf(run->Find(u"PlayersScreen")->FindChild(u"panel")).t);
    run->Draw().SaveIfAsked("players_eight");
    auto* bar = instance_cast<ZelvEngine::VSlider>(list->FindChildByPath(u"Scroll").Get());
    ASSERT_NE(bar, nullptr) << "no scroll bar";
    EXPECT_FLOAT_EQ(bar->GetValue(), 100.0f);
    // The knob dragged up to the top of its track.
    const Box knob = BoundsOf(bar->GetSliderHandle().Get());
    const Box track = BoundsOf(bar);
    const int x = int((knob.l + knob.r) / 2);
    int y = int((knob.t + knob.b) / 2);
    run->MoveTo(x, y);
    run->Step(2);
    run->Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MakeMouseLParam(x, y));
    run->Step();
    for (; y > int(track.t) - 20; y -= 20) {
        run->Post(os::WM_MOUSEMOVE, os::MK_LBUTTON, os::MakeMouseLParam(x, y));
        run->Step();
    }
    run->Post(os::WM_LBUTTONUP, 0, os::MakeMouseLParam(x, y));
    run->Step(30);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.0f);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 0);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(hal));
    run->Click(list->GetItem(0));
    EXPECT_EQ(list->selectedIndex, 0) << "a row scrolled into view cannot be chosen";
    run->Click(run->Find(u"PlayersScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"PlayersScreen"); }));
    EXPECT_EQ(GetSettings().currentProfileName, u"ann");
}

// The player list of four players opened over the menu, its rows in place; the current
// player is "who".
CListBoxControl* OpenPlayerList(PlayRun& run, const char16_t* who) {
    for (const char16_t* name : {u"bea", u"cyd", u"dov"}) EXPECT_TRUE(CreateProfile(name, false));
    if (GetSettings().currentProfileName != who) {
        EXPECT_TRUE(SelectProfile(who, false));
    }
    run.Click(run.Find(u"MainMenuScreen")->FindChildByPath(u"PanelLeft.PlayerButton").Get());
    EXPECT_TRUE(run.StepUntil([&] { return run.Settled(u"PlayersScreen"); }));
    run.Step(30);  // the rows slide into place
    Screen* players = run.Find(u"PlayersScreen");
    return players ? FindChildAs<CListBoxControl>(*players, u"ListBox") : nullptr;
}

Vector2 CentreOf(Instance_Base* instance) {
    const Box box = BoundsOf(instance);
    return Vector2{(box.l + box.r) / 2, (box.t + box.b) / 2};
}

// A sweep over the rows leaves none lit once the pointer has left, and the row under the
// pointer is marked in another colour than the chosen one.
TEST_F(ScreenLook, ThePlayerListsHoverGoesWithThePointerAndLooksApartFromTheChoice) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    CListBoxControl* list = OpenPlayerList(*run, u"ann");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4);
    ASSERT_EQ(list->selectedIndex, 0);
    const auto lit = [&](int32_t i) {
        Instance_Base* hover = list->GetItem(i)->FindChildByPath(u"hover").Get();
        return hover && hover->GetVisible() && hover->GetOpacity() > 0.05f;
    };
    const Box back = BoundsOf(list->FindChildByPath(u"back").Get());
    for (int32_t i = 3; i >= 0; --i) {
        const Vector2 c = CentreOf(list->GetItem(i)->FindChildByPath(u"HitBox").Get());
        run->MoveTo(int(c.x), int(c.y));
        run->Step(3);
    }
    run->MoveTo(int(back.l) - 20, int(back.t) + 40);
    run->Step(30);
    for (int32_t i = 1; i < 4; ++i) EXPECT_FALSE(lit(i)) << "row " << i << " stays lit";

    const Box chosen = BoundsOf(list->GetItem(0)->FindChildByPath(u"HitBox").Get());
    const Box hovered = BoundsOf(list->GetItem(2)->FindChildByPath(u"HitBox").Get());
    run->MoveTo(int(hovered.r) - 30, int(hovered.t + hovered.b) / 2);
    run->Step(20);
    ASSERT_TRUE(lit(2));
    const Picture shown = run->Draw();
    shown.SaveIfAsked("players_hover");
    const uint32_t over = shown.At(int(hovered.r) - 60, int(hovered.t + hovered.b) / 2);
    const uint32_t choice = shown.At(int(chosen.r) - 60, int(chosen.t + chosen.b) / 2);
    EXPECT_GE(Picture::Distance(over, choice), 80) << std::hex << over << " looks like " << choice;
}

// The delete question names the player; a quick second click on it after its Yes, in the same
// batch of input or a tenth of a second later (a double click), chooses no row beneath it, and
// OK keeps the player who took the deleted one's place.
TEST_F(ScreenLook, TheDeleteQuestionNamesThePlayerAndASecondClickOnItChoosesNoRow) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    CListBoxControl* list = OpenPlayerList(*run, u"dov");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char16_t* deleted;
        int stepsBetween;
        const char16_t* chosenAfter;
    };
    for (const Case& c : {Case{u"bea", 0, u"cyd"}, Case{u"cyd", 6, u"dov"}}) {
        SCOPED_TRACE(c.stepsBetween);
        run->Click(list->GetItem(list->IndexOf(c.deleted)));
        ASSERT_EQ(list->GetItemText(list->selectedIndex), c.deleted);
        run->Click(run->Find(u"PlayersScreen")->FindChild(u"DeletePlayerButton"));
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"DeleteConfirmScreen"); }));
        Screen* question = run->Find(u"DeleteConfirmScreen");
        auto* name = FindChildAs<Instance_Text>(*question, u"name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetText(), c.deleted);
        run->Draw().SaveIfAsked("players_delete_question");
        const Vector2 yes = CentreOf(question->FindChild(u"YesButton"));
        const Vector2 ann = CentreOf(list->GetItem(list->IndexOf(u"ann"))->FindChildByPath(u"HitBox").Get());
        ASSERT_TRUE(
            Within(Box{ann.x, ann.y, ann.x + 1, ann.y + 1}, BoundsOf(question->FindChild(u"panel")), 4));
        run->MoveTo(int(yes.x), int(yes.y));
        run->Step(2);
        run->Press(int(yes.x), int(yes.y));
        run->Step(c.stepsBetween);
        run->Press(int(ann.x), int(ann.y));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"DeleteConfirmScreen"); }));
        run->Step(5);
        EXPECT_FALSE(list->ContainsText(c.deleted));
        EXPECT_EQ(list->GetItemText(list->selectedIndex), c.chosenAfter)
            << "the click on the question chose a row";
    }
    run->Click(run->Find(u"PlayersScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"PlayersScreen"); }));
    EXPECT_EQ(GetSettings().currentProfileName, u"dov");
}

// Esc answers each question of the main menu as its No or Cancel does, and that question only:
// the quit question leaves the menu playing on; over the player list the delete question keeps
// the player and the name question makes none, while the list stays open under them.
TEST_F(ScreenLook, EscAnswersTheMenusQuestionsAsTheirNoOrCancel) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    Screen* menu = run->Find(u"MainMenuScreen");
    auto* quit = FindChildAs<CButtonControl>(*menu, u"PanelBottom.QuitButton");
    ASSERT_NE(quit, nullptr);
    run->Click(quit);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ExitConfirmScreen"); }));
    run->Draw().SaveIfAsked("esc_quit_question");
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"ExitConfirmScreen"); }, 60))
        << "Esc leaves the quit question unanswered";
    EXPECT_TRUE(run->Step(30)) << "Esc answered yes";
    EXPECT_FALSE(FadeChanger::IsFading()) << "Esc answered yes";
    EXPECT_TRUE(quit->GetEnabled()) << "the menu stays paused";

    CListBoxControl* list = OpenPlayerList(*run, u"ann");
    ASSERT_NE(list, nullptr);
    Screen* players = run->Find(u"PlayersScreen");
    auto* newPlayer = FindChildAs<CButtonControl>(*players, u"NewPlayerButton");
    const struct {
        const char16_t* button;
        const char16_t* question;
    } questions[] = {{u"DeletePlayerButton", u"DeleteConfirmScreen"},
                     {u"NewPlayerButton", u"NewPlayerScreen"}};
    for (const auto& q : questions) {
        SCOPED_TRACE(WideToNarrow(q.question));
        run->Click(list->GetItem(list->IndexOf(u"bea")));
        run->Click(players->FindChild(q.button));
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(q.question); }));
        if (q.question == std::u16string_view(u"NewPlayerScreen")) {
            for (uint16_t key : {'C', 'A', 'T'}) run->Key(key);
            run->Step(2);
        }
        run->Draw().SaveIfAsked("esc_" + WideToNarrow(q.question));
        run->Key(0x1B);
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(q.question); }, 60)) << "Esc leaves it unanswered";
        EXPECT_TRUE(ProfileExists(u"bea"));
        EXPECT_FALSE(ProfileExists(u"cat"));
        EXPECT_TRUE(list->ContainsText(u"bea"));
        EXPECT_FALSE(list->ContainsText(u"cat"));
        ASSERT_EQ(run->Find(u"PlayersScreen"), players) << "the same Esc closed the list beneath";
        ASSERT_TRUE(run->StepUntil([&] { return newPlayer->GetEnabled(); }, 60)) << "the list stays locked";
    }
}

// The first start's name question and the player list dim the menu beneath them, and the
// list's panel covers each of the menu's buttons wholly or not at all.
TEST_F(ScreenLook, ThePlayerPopupsDimTheMenuAndCoverNoButtonInPart) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"NewPlayerScreen"); }));
    const Picture asked = run->Draw();
    asked.SaveIfAsked("menu_name_question");
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    run->Step(30);
    const Picture menu = run->Draw();
    ExpectDimmed(menu, asked, 60, 700, "the menu under the name question");
    CListBoxControl* list = OpenPlayerList(*run, u"ann");
    ASSERT_NE(list, nullptr);
    const Picture players = run->Draw();
    players.SaveIfAsked("menu_players");
    ExpectDimmed(menu, players, 60, 700, "the menu under the player list");
    const Box panel = BoundsOf(run->Find(u"PlayersScreen")->FindChild(u"panel"));
    Screen* main = run->Find(u"MainMenuScreen");
    for (const char16_t* path :
         {u"PanelBottom.PlayButton", u"PanelBottom.OptionsButton", u"PanelBottom.HelpButton",
          u"PanelBottom.CreditsButton", u"PanelBottom.QuitButton", u"PanelLeft.PlayerButton"}) {
        const Box button = BoundsOf(main->FindChildByPath(path).Get());
        // Play and Options stand 7 px apart: the panel's edge runs between them.
        EXPECT_TRUE(Within(button, panel, 2) || Gap(button, panel) >= 2)
            << WideToNarrow(path) << " shows in part under the player list: " << button.t << ".." << button.b
            << " under " << panel.t << ".." << panel.b;
    }
}

// The main menu that follows the first start's name question shows the game's title, as every
// later menu does.
TEST_F(ScreenLook, TheNewPlayersFirstMenuShowsTheTitle) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    Instance_Base* logo = run->Find(u"MainMenuScreen")->FindChild(u"logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->GetVisible());
    run->Draw().SaveIfAsked("menu_new_player");
}

// The menu's gulls are a key-framed movie: each glides smoothly along its poses and comes back
// to where it started once a loop is over; the lake's glints are a movie particle with the
// engine effect named after it.
TEST_F(ScreenLook, TheMenusGullsGlideOnTheirKeysAndTheLakeGlints) {
    ASSERT_NO_FATAL_FAILURE(NewPlayer());
    Screen* menu = run->Find(u"MainMenuScreen");
    auto* gulls = instance_cast<CFGMovie>(menu->FindChild(u"gulls"));
    ASSERT_NE(gulls, nullptr);
    Instance_Base* gull = gulls->FindChild(u"gull1");
    ASSERT_NE(gull, nullptr);
    run->Step(2);
    const float x0 = gull->GetX(), y0 = gull->GetY();
    float last = x0;
    bool steady = true;
    for (int i = 0; i < 60 * 3; ++i) {  // out along the first 7 s: always further right
        run->Step();
        steady = steady && gull->GetX() >= last;
        last = gull->GetX();
    }
    EXPECT_TRUE(steady) << "the gull went back on its way out";
    EXPECT_GT(gull->GetX(), x0 + 60.0f);
    EXPECT_LT(gull->GetY(), y0);
    run->Step(60 * 11 + 2);  // the rest of the 14 s loop
    EXPECT_NEAR(gull->GetX(), x0, 8.0f);
    auto* glints = instance_cast<CMovieParticle>(menu->FindChild(u"menu_glints"));
    ASSERT_NE(glints, nullptr);
    EXPECT_NE(dynamic_cast<Instance_Effect*>(glints->GetEffect().Get()), nullptr);
}

class LevelLook : public PlayFixture {
protected:
    LevelLook() { startLevel = "Stage1_1"; }
    // Steps, closing each tutorial hint by its "Ok", until the player has had the board for half
    // a second (one hint leads to the next).
    bool UntilPlayable() {
        int playable = 0;
        return run->StepUntil(
            [&] {
                auto* level = instance_cast<GameScreen>(run->Find(u"GameScreen"));
                CMatchBoard* board = level ? level->GetBoard() : nullptr;
                if (!board) return false;
                for (Instance_Base* child : level->GetChildren()) {
                    auto* hint = instance_cast<Instance_Movie>(child);
                    if (!hint || WideToNarrow(hint->GetName()).rfind("tutorial", 0) != 0) continue;
                    auto* ok = instance_cast<Instance_Movie>(hint->FindChild(u"Ok"));
                    if (ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler())) run->Click(ok);
                }
                playable = board->IsPlayable() && board->IsIdle() ? playable + 1 : 0;
                return playable > 30;
            },
            60 * 30);
    }
};

// The clock shows the time used: halfway through, the dial's right half has changed and its
// left half not yet.
TEST_F(LevelLook, TheClockDialFillsClockwiseAsTheTimeIsUsed) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"GameScreen"); }, 900));
    run->Step(90);  // the level fades in
    auto* clock =
        instance_cast<Instance_Movie>(run->Find(u"GameScreen")->FindChildByPath(u"LeftPanel.Clock").Get());
    ASSERT_NE(clock, nullptr);
    const Box dial = BoundsOf(clock->FindChildByPath(u"dial").Get());
    const float cx = (dial.l + dial.r) / 2, cy = (dial.t + dial.b) / 2, radius = (dial.r - dial.l) * 0.25f;
    auto drawnAt = [&](uint32_t frame) {
        clock->SetFrame(frame);
        clock->Update();
        return run->Draw();
    };
    const Picture start = drawnAt(0), half = drawnAt(clock->GetNumFrames() / 2);
    ASSERT_FALSE(start.Empty());
    // Probes on a circle, by their angle clockwise from twelve o'clock, in turns.
    for (float turn : {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f}) {
        SCOPED_TRACE(turn);
        const float a = turn * 2.0f * 3.14159265f;
        const int x = int(cx + radius * std::sin(a)), y = int(cy - radius * std::cos(a));
        const int change = Picture::Distance(start.At(x, y), half.At(x, y));
        if (turn < 0.5f)
            EXPECT_GT(change, 30) << "time used not shown";
        else
            EXPECT_LT(change, 10) << "time not yet used shown as used";
    }
}

// The level's menu: "Resume" and "To the island" each with room around its caption.
TEST_F(LevelLook, TheLevelMenusButtonsHoldTheirCaptionsWithRoom) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"GameScreen"); }, 900));
    ASSERT_TRUE(UntilPlayable());
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }));
    run->Draw().SaveIfAsked("level_menu");
    ExpectCaptionsHaveRoom(*run->Find(u"IngameMenuScreen"), {u"ResumeButton", u"BackToIslandButton"});
}

// Esc opens the level's menu and Esc again resumes the level, as its Resume button would.
TEST_F(LevelLook, EscOpensTheLevelMenuAndEscAgainResumes) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"GameScreen"); }, 900));
    ASSERT_TRUE(UntilPlayable());
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }));
    run->Step(5);
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"IngameMenuScreen"); }))
        << "Esc leaves the menu open";
    run->Step(30);
    EXPECT_EQ(run->Find(u"IngameMenuScreen"), nullptr) << "the menu came back";
    auto* menu =
        instance_cast<Button>(run->Find(u"GameScreen")->FindChildByPath(u"TopPanel.MenuButton").Get());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->GetEnabled()) << "the level is not running again";
}

}  // namespace
