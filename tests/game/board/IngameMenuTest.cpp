#include "LevelScreenFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/board/GameScreen.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/IngameMenuScreen.h"

using namespace BoardTest;

namespace {

// The level screen with its menu button, and the level's menu with its two buttons; every
// label two frames ending in a stop.
std::string MenuLibraryXml() {
    std::string xml = BoardLibraryXml();
    xml.erase(xml.rfind("</Definitions>"));
    auto child = [](const char* name, const char* definition, int depth) {
        return std::string("<Instance type=\"library\" instancename=\"") + name + "\" definition=\"" +
               definition + "\" depth=\"" + std::to_string(depth) +
               "\" create=\"0\" death=\"5\" regx=\"0\" regy=\"0\"><Frame length=\"0\" transform=\"1,0,0,1,0,0\"/></Instance>";
    };
    const char* twoLabels = R"(<Label name="show" frame="1"/><Event frame="2" type="stop"/>
      <Label name="hide" frame="3"/><Event frame="4" type="stop"/>)";
    xml += "<Definition type=\"movie\" name=\"slot\" length=\"1\" fps=\"60\"/>\n";
    xml += "<Definition type=\"movie\" name=\"btn\" length=\"1\" fps=\"60\"/>\n";
    xml += "<Definition type=\"movie\" name=\"TopPanel\" length=\"1\" fps=\"60\">" +
           child("MenuButton", "btn", 1) + child("Num1", "slot", 2) + child("Num2", "slot", 3) +
           "</Definition>\n";
    xml += "<Definition type=\"movie\" name=\"GameScreen\" length=\"2\" fps=\"60\">" +
           child("TopPanel", "TopPanel", 1) + "</Definition>\n";
    xml += std::string("<Definition type=\"movie\" name=\"IngameMenuScreen\" length=\"5\" fps=\"60\">") +
           twoLabels + child("ResumeButton", "btn", 1) + child("BackToIslandButton", "btn", 2) +
           "</Definition>\n";
    for (const char* s : {"IslandScreen", "BlackBack", "LevelLostScreen", "LevelCompleteScreen"}) {
        xml += std::string("<Definition type=\"movie\" name=\"") + s + "\" length=\"1\" fps=\"60\"/>\n";
    }
    xml += R"(<Definition type="movie" name="DarkFade" length="5" fps="60">
    <Label name="show" frame="1"/><Event frame="2" type="stop"/>
    <Label name="hide" frame="3"/><Event frame="4" type="stop"/></Definition>)";
    return xml + "</Definitions>";
}

const char* const kMenuMeta = R"(<Meta>
  <Definition name="GameScreen"><Nuggets><MovieClass><MovieClassName>GameScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="btn"><Nuggets><MovieClass><MovieClassName>CButtonControl</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="IngameMenuScreen"><Nuggets><MovieClass><MovieClassName>IngameMenuScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="IslandScreen"><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

// The level's own rules are not under test: a statistics strategy that never ends it.
std::vector<std::string> g_probeLog;
THolder<IBoardStrategy> MakeQuietStatistics(const Handle_IMovie&) {
    return THolder<IBoardStrategy>(new ProbeStrategy(&g_probeLog));
}

class IngameMenuTest : public LevelScreenTest {
protected:
    void SetUp() override {
        StartLevelScreens(MenuLibraryXml(), kMenuMeta, &MakeQuietStatistics);
        if (HasFatalFailure()) return;
        LevelDef level = MakeLevel({"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"});
        level.name = "Stage1_1";
        GetLevelData().levels[level.name] = level;
        level_ = instance_cast<GameScreen>(screens->CreateScreen(u"GameScreen", u"", false, false).Get());
        Step();
        ASSERT_TRUE(level_ && level_->GetBoard());
        level_->OpenMenu();
        Step(6);  // "show" has played: the menu knows its buttons
        menu = instance_cast<IngameMenuScreen>(screens->FindScreen(u"IngameMenuScreen"));
        ASSERT_NE(menu, nullptr);
    }
    ZelvEngine::Button* MenuButton() {
        return instance_cast<ZelvEngine::Button>(
            LiveInstance(level_->FindChildByPath(u"TopPanel.MenuButton")));
    }
    CButtonControl* Child(const char16_t* name) {
        return instance_cast<CButtonControl>(menu->FindChild(name));
    }

    GameScreen* level_ = nullptr;
    IngameMenuScreen* menu = nullptr;
};

// The menu was opened during the level's opening: Resume gives the opening its lock back, and
// the opening, not the menu, hands the board to the player. Opened on a running board, Resume
// releases it at the click.
TEST_F(IngameMenuTest, ResumeGivesBackTheLockTheMenuFoundAtTheClick) {
    CMatchBoard& board = *level_->GetBoard();
    EXPECT_EQ(board.GetPauseType(), kPauseMenu);
    EXPECT_FALSE(MenuButton()->GetEnabled());
    level_->OpenMenu();  // a second call must not take the menu's lock for the board's own
    menu->OnButtonClick(Child(u"ResumeButton"));
    EXPECT_EQ(board.GetPauseType(), kPauseCamera) << "the player could swap during the opening";
    EXPECT_FALSE(MenuButton()->GetEnabled());
    EXPECT_NE(screens->FindScreen(u"IngameMenuScreen"), nullptr);  // still playing "hide"
    for (int i = 0; i < 30 && screens->FindScreen(u"IngameMenuScreen"); ++i) Step();
    EXPECT_EQ(screens->FindScreen(u"IngameMenuScreen"), nullptr);
    for (int i = 0; i < 600 && board.GetPauseType() != kPauseNone; ++i) Step();
    ASSERT_EQ(board.GetPauseType(), kPauseNone) << "the opening never ended";

    level_->OpenMenu();
    Step(6);
    menu = instance_cast<IngameMenuScreen>(screens->FindScreen(u"IngameMenuScreen"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(board.GetPauseType(), kPauseMenu);
    menu->OnButtonClick(Child(u"ResumeButton"));
    EXPECT_EQ(board.GetPauseType(), kPauseNone);
    EXPECT_TRUE(MenuButton()->GetEnabled());
}

// Esc while the resumed menu still plays "hide": no second menu can open then, and the board
// stays with the player instead of waiting for one; once the menu is gone Esc opens it again.
TEST_F(IngameMenuTest, EscWhileTheMenuHidesLeavesTheBoardToThePlayer) {
    CMatchBoard& board = *level_->GetBoard();
    menu->OnButtonClick(Child(u"ResumeButton"));
    for (int i = 0;
         i < 600 && (screens->FindScreen(u"IngameMenuScreen") || board.GetPauseType() != kPauseNone); ++i)
        Step();
    ASSERT_EQ(board.GetPauseType(), kPauseNone);
    level_->OpenMenu();
    Step(6);
    menu = instance_cast<IngameMenuScreen>(screens->FindScreen(u"IngameMenuScreen"));
    ASSERT_NE(menu, nullptr);
    menu->OnButtonClick(Child(u"ResumeButton"));
    ASSERT_NE(screens->FindScreen(u"IngameMenuScreen"), nullptr);  // still playing "hide"
    level_->OnKeyDown(level_->GetHandle(), 0x1B);
    for (int i = 0; i < 30 && screens->FindScreen(u"IngameMenuScreen"); ++i) Step();
    ASSERT_EQ(screens->FindScreen(u"IngameMenuScreen"), nullptr);
    EXPECT_EQ(board.GetPauseType(), kPauseNone) << "the board waits for a menu that never opened";
    EXPECT_TRUE(MenuButton()->GetEnabled());
    Step(30);
    level_->OnKeyDown(level_->GetHandle(), 0x1B);
    Step(6);
    EXPECT_NE(screens->FindScreen(u"IngameMenuScreen"), nullptr);
    EXPECT_EQ(board.GetPauseType(), kPauseMenu);
}

// Once the level has ended (before the level screen has seen it), neither the button nor Esc
// opens the menu.
TEST_F(IngameMenuTest, NoMenuOpensOnceTheLevelHasEnded) {
    menu->OnButtonClick(Child(u"ResumeButton"));
    for (int i = 0; i < 30 && screens->FindScreen(u"IngameMenuScreen"); ++i) Step();
    ASSERT_EQ(screens->FindScreen(u"IngameMenuScreen"), nullptr);
    Step(30);  // the closed menu has left the scene
    level_->GetBoard()->SetLevelOver(1);
    level_->OnButtonClick(MenuButton());
    level_->OnKeyDown(level_->GetHandle(), 0x1B);
    Step();
    EXPECT_EQ(screens->FindScreen(u"IngameMenuScreen"), nullptr);
}

TEST_F(IngameMenuTest, BackToIslandFadesAndClosesAtOnceButOnlyWithAFade) {
    // Another fade still runs: the menu must stay, or the level would be frozen under nothing.
    FadeChanger::ActiveFadeHandle() = level_->GetHandle();
    menu->OnButtonClick(Child(u"BackToIslandButton"));
    EXPECT_LT(menu->GetPendingState(), ZelvEngine::Screen::kFadingOut);
    FadeChanger::ActiveFadeHandle() = Handle_IMovie();

    menu->OnButtonClick(Child(u"BackToIslandButton"));
    EXPECT_TRUE(FadeChanger::IsFading());
    EXPECT_GE(menu->GetPendingState(), ZelvEngine::Screen::kFadingOut);  // closing in the same step
    for (int i = 0; i < 30 && !screens->FindScreen(u"IslandScreen"); ++i) Step();
    EXPECT_EQ(screens->FindScreen(u"GameScreen"), nullptr);
    EXPECT_EQ(screens->FindScreen(u"IngameMenuScreen"), nullptr);
}

}  // namespace
