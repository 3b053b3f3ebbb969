#pragma once
// OptionsScreen: the settings popup. Music and effects volume sliders, full-screen and
// custom-cursor check boxes and an optional untimed check box, each change applied at once and
// written into the profile that was current when the popup was made (the Setting file follows
// at the next save). "OkButton" is looked up only once "show" has played, so an early click
// does nothing; OK plays "hide" and closes, resuming the main menu.
//
// MapMenuScreen, the island's menu, adds "OkButton" (back to the island), "MenuButton" (to the
// main menu) and "QuitButton" (the exit question), and tells the island through its closed
// event which way it was left: true for the main menu.

#include "engine/ui/Screen.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

struct PlayerProfile;
class CButtonControl;

namespace ZelvEngine {
class CheckBox;
class Slider;
}  // namespace ZelvEngine

class OptionsScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(OptionsScreen)

    OptionsScreen() = default;

    // Screen initialisation; the current profile becomes the one this popup changes.
    void Init(const ZelvEngine::WString& name) override;
    // The worker, then the state machine.
    void Update() override;
    // Closes; an open main menu resumes.
    void Close(bool ok) override;

    // Every control found is enabled (false) or disabled (true).
    virtual void SetControlsDisabled(bool disabled);
    // The buttons, looked up once "show" has played.
    virtual void FindButtons();

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    // Mirrors a display change made elsewhere into the box and the profile.
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void OnCheckBoxChanged(ZelvEngine::CheckBox* box) override;
    void OnSliderChanged(ZelvEngine::ISlider* slider) override;
    // Esc answers as the OK button (the level menu's Resume) would, once it can be clicked.
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

    CActionWorker& GetWorker() { return m_worker; }

protected:
    void FindControls();
    void CloseOk() { Close(true); }

    CActionWorker m_worker;
    ZelvEngine::Slider* m_musicSlider = nullptr;  // children of the popup
    ZelvEngine::Slider* m_effectsSlider = nullptr;
    ZelvEngine::CheckBox* m_fullScreenBox = nullptr;
    ZelvEngine::CheckBox* m_cursorBox = nullptr;
    ZelvEngine::CheckBox* m_untimedBox = nullptr;
    CButtonControl* m_okButton = nullptr;
    PlayerProfile* m_profile = nullptr;  // an entry of the run's profile table
};

class MapMenuScreen : public OptionsScreen {
    GAME_DECLARE_CLASS(MapMenuScreen)

    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    MapMenuScreen() = default;

    void FindButtons() override;
    void SetControlsDisabled(bool disabled) override;
    // The options screen's close, then the closed event with the flag.
    void Close(bool toMainMenu) override;
    virtual void FireClosed(bool toMainMenu);
    void OnButtonClick(ZelvEngine::Button* button) override;
    void OnExitConfirmClosed(ZelvEngine::Handle_IMovie dialog, bool yes);

    ClosedEvent& GetClosedEvent() { return m_closed; }

private:
    void CloseToMenu() { Close(true); }
    void CloseToIsland() { Close(false); }

    ClosedEvent m_closed;
    CButtonControl* m_quitButton = nullptr;  // children of the popup
    CButtonControl* m_menuButton = nullptr;
    CButtonControl* m_mapOkButton = nullptr;
    ZelvEngine::Handle_IMovie m_exitQuestion;
};
