#pragma once
// IngameMenuScreen: the level's menu. The settings of the options popup, "ResumeButton" in the
// place of OK (the board runs again at the click, while the menu still plays "hide" and keeps
// the presses that land on it) and "BackToIslandButton", which leaves the level for the island
// without a result.

#include "game/screens/OptionsScreen.h"

class IngameMenuScreen : public OptionsScreen {
    GAME_DECLARE_CLASS(IngameMenuScreen)

    IngameMenuScreen() = default;

    void FindButtons() override;
    void OnButtonClick(ZelvEngine::Button* button) override;

private:
    CButtonControl* m_backButton = nullptr;  // a child of the menu
};
