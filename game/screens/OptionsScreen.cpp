/*
 * Loads a player's settings into sliders and check boxes and writes each change back to that
 * profile as it is made, passing display, cursor and volume changes on to the settings
 * environment. Showing and hiding run as queued worker actions, so the buttons are looked up after
 * "show" and the close comes after "hide". The island's menu reuses this through virtual calls,
 * replaces the click handling, and reports by an event which way it was left.
 */
#include "game/screens/OptionsScreen.h"

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UserInterface.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/Settings.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(OptionsScreen, Screen)
GAME_DEFINE_CLASS_SHORT(MapMenuScreen, OptionsScreen, u"IngameMenuScreen")

// ---- OptionsScreen ----

void OptionsScreen::Init(const WString& name) {
    Screen::Init(name);
    // Has to be set before OnStart, because FindControls and the change handlers read through this
    // pointer without a null check.
    m_profile = &GetCurrentProfile();
}

void OptionsScreen::Update() {
    m_worker.Update(kScreenStep);
    Screen::Update();
}

void OptionsScreen::Close(bool ok) {
    Screen::Close(ok);
    ResumeMainMenu();
}

void OptionsScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    FindControls();
    m_worker.AddAction(PlayLabelAndWait(*this, u"show"));
    // The call is virtual: in the island's menu this same queued step runs
    // MapMenuScreen::FindButtons. Until then m_okButton is null, so no click can match it.
    m_worker.AddAction(Call(this, &OptionsScreen::FindButtons));
    if (UserInterface* ui = UserInterface::Instance()) ui->AddGlobalHandler(GetHandle());
}

void OptionsScreen::FindControls() {
    m_musicSlider = FindChildAs<Slider>(*this, u"MusicSlider");
    // A control the content lacks stays null, and its setting in the profile is then left as it
    // was.
    if (m_musicSlider) m_musicSlider->SetValue(m_profile->musicVolume);
    m_effectsSlider = FindChildAs<Slider>(*this, u"SoundSlider");
    if (m_effectsSlider) m_effectsSlider->SetValue(m_profile->effectsVolume);
    m_fullScreenBox = FindChildAs<CheckBox>(*this, u"FullScreenButton");
    if (m_fullScreenBox) m_fullScreenBox->SetChecked(m_profile->fullScreen);
    m_cursorBox = FindChildAs<CheckBox>(*this, u"CustomCursorButton");
    if (m_cursorBox) m_cursorBox->SetChecked(m_profile->customCursor);
    m_untimedBox = FindChildAs<CheckBox>(*this, u"UntimedModeButton");
    if (m_untimedBox) m_untimedBox->SetChecked(m_profile->untimed);
}

void OptionsScreen::FindButtons() { m_okButton = FindChildAs<CButtonControl>(*this, u"OkButton"); }

void OptionsScreen::SetControlsDisabled(bool disabled) {
    Component* controls[] = {m_musicSlider, m_effectsSlider, m_fullScreenBox,
                             m_cursorBox,   m_untimedBox,    m_okButton};
    // The OK button is null until "show" has ended, so a call before that leaves it out.
    for (Component* c : controls) {
        if (c) c->SetEnabled(!disabled);
    }
}

void OptionsScreen::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    const bool engineFull = GetSettingsEnvironment().IsFullscreen();
    // The environment wins over the profile: if the profile says full screen but the game runs in
    // a window, the box is cleared and the profile becomes false. When both agree nothing is
    // touched, so this costs little on each update.
    if (engineFull == m_profile->fullScreen) return;
    if (m_fullScreenBox) m_fullScreenBox->SetChecked(engineFull);
    m_profile->fullScreen = engineFull;
}

void OptionsScreen::OnButtonClick(Button* button) {
    if (!button || button != m_okButton || m_closing) return;
    // From here on the popup keeps the presses that land on it: what lies beneath may take
    // them again at once (the level at Resume), while "hide" still shows the popup over it.
    m_closing = true;
    m_worker.AddAction(PlayLabelAndWait(*this, u"hide"));
    m_worker.AddAction(Call(this, &OptionsScreen::CloseOk));
}

void OptionsScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    // Not while "show" or "hide" plays: a second Esc would close the popup twice.
    if (!GetPlaying()) PressOnEscape(*this, m_okButton, key);
}

void OptionsScreen::OnCheckBoxChanged(CheckBox* box) {
    if (!box) return;
    const bool on = box->IsChecked();
    if (box == m_fullScreenBox) {
        m_profile->fullScreen = on;
        // If the display does not follow, the next OnUpdate sees the difference and sets box and
        // profile back to the real state.
        GetSettingsEnvironment().SetFullscreen(on);
    } else if (box == m_cursorBox) {
        m_profile->customCursor = on;
        GetSettingsEnvironment().SetCustomCursorEnabled(on);
    } else if (box == m_untimedBox) {
        // Only stored: unlike the two boxes above, nothing is told to the environment here.
        m_profile->untimed = on;
    }
}

void OptionsScreen::OnSliderChanged(ISlider* slider) {
    if (!slider) return;
    const float value = slider->GetValue();
    if (slider == m_musicSlider) {
        m_profile->musicVolume = value;
        // The slider and the profile count in percent, the environment in fractions: 75 is stored
        // as 75 and passed on as 0.75.
        GetSettingsEnvironment().SetClassVolume(u"Music", value / 100.0f);
    } else if (slider == m_effectsSlider) {
        m_profile->effectsVolume = value;
        GetSettingsEnvironment().SetClassVolume(u"Effects", value / 100.0f);
    }
}

// ---- MapMenuScreen ----

void MapMenuScreen::FindButtons() {
    // The base lookup is not called, so m_okButton must be set here too, or Esc would find no
    // button to press.
    m_mapOkButton = FindChildAs<CButtonControl>(*this, u"OkButton");
    m_quitButton = FindChildAs<CButtonControl>(*this, u"QuitButton");
    m_menuButton = FindChildAs<CButtonControl>(*this, u"MenuButton");
    // Esc answers as its OK: back to the island.
    m_okButton = m_mapOkButton;
}

void MapMenuScreen::SetControlsDisabled(bool disabled) {
    OptionsScreen::SetControlsDisabled(disabled);
    for (CButtonControl* b : {m_menuButton, m_mapOkButton, m_quitButton}) {
        if (b) b->SetEnabled(!disabled);
    }
}

void MapMenuScreen::Close(bool toMainMenu) {
    // The popup is closed and the main menu resumed before the listener hears of it, whichever way
    // the menu was left.
    OptionsScreen::Close(toMainMenu);
    FireClosed(toMainMenu);
}

void MapMenuScreen::FireClosed(bool toMainMenu) { m_closed.Fire(GetHandle(), toMainMenu); }

void MapMenuScreen::OnButtonClick(Button* button) {
    // Before "show" has ended no button is known: an early click must not lock the settings.
    if (!button || (button != m_quitButton && button != m_menuButton && button != m_mapOkButton)) return;
    // Also blocks a second click while "hide" plays or the question is open, which would queue
    // another close or ask twice. On the way out through "hide" the controls are never enabled
    // again.
    SetControlsDisabled(true);
    if (button == m_quitButton) {
        auto* question = instance_cast<ConfirmDialogScreen>(OpenPopup(u"ExitConfirmScreen"));
        if (!question) {
            // No question can be asked: the menu must stay usable.
            SetControlsDisabled(false);
            return;
        }
        m_exitQuestion = question->GetHandle();
        question->GetClosedEvent().Set(QZ::MakeInstanceDelegate(this, &MapMenuScreen::OnExitConfirmClosed));
        return;
    }
    m_worker.AddAction(PlayLabelAndWait(*this, u"hide"));
    m_worker.AddAction(button == m_menuButton ? Call(this, &MapMenuScreen::CloseToMenu)
                                              : Call(this, &MapMenuScreen::CloseToIsland));
}

void MapMenuScreen::OnExitConfirmClosed(Handle_IMovie /*dialog*/, bool yes) {
    // The question is over whatever the answer was, so its handle is dropped first. After a yes
    // whose fade has started, the controls stay disabled while the screen changes.
    m_exitQuestion = Handle_IMovie{};
    // A refused fade (another one runs) would leave every control disabled for good.
    if (yes && FadeChanger::StartScreenChange(GetName(), u"", nullptr)) return;
    SetControlsDisabled(false);
}
