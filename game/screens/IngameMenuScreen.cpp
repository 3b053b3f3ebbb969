#include "game/screens/IngameMenuScreen.h"

#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(IngameMenuScreen, OptionsScreen)

void IngameMenuScreen::FindButtons() {
    m_okButton = FindChildAs<CButtonControl>(*this, u"ResumeButton");
    m_backButton = FindChildAs<CButtonControl>(*this, u"BackToIslandButton");
}

void IngameMenuScreen::OnButtonClick(Button* button) {
    // A menu on its way out answers no further click (a double click on Resume).
    if (!button || m_closing) return;
    OptionsScreen::OnButtonClick(button);
    if (button == m_backButton) {
        // Closing without the fade would leave the level frozen under a menu that is gone.
        if (FadeChanger::StartScreenChange(u"GameScreen", u"IslandScreen", nullptr)) Close(false);
    } else if (button == m_okButton) {
        _ScreenMgr* screens = _ScreenMgr::Instance();
        auto* level = instance_cast<GameScreen>(screens ? screens->FindScreen(u"GameScreen") : nullptr);
        if (level) level->ResumeFromMenu();
    }
}
