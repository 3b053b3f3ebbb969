#include "game/screens/PlayerScreens.h"

#include "engine/scene/TextInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/controls/ButtonControl.h"
#include "game/controls/ListBox.h"
#include "game/core/Settings.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(ChangePlayerScreen, Screen)
GAME_DEFINE_CLASS(NewPlayerScreen, Screen)

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0;
}

}  // namespace

// ---- ChangePlayerScreen ----

void ChangePlayerScreen::Update() {
    m_worker.Update(kScreenStep);
    Screen::Update();
}

void ChangePlayerScreen::UpdateDeleteButton() {
    if (m_deleteButton) m_deleteButton->SetEnabled(GetSettings().profiles.size() > 2);
}

void ChangePlayerScreen::SetControlsEnabled(bool on) {
    for (CButtonControl* b : {m_okButton, m_newButton, m_deleteButton}) {
        if (b) b->SetEnabled(on);
    }
    if (m_list) m_list->SetEnabled(on);
}

void ChangePlayerScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    m_okButton = FindChildAs<CButtonControl>(*this, u"OkButton");
    m_newButton = FindChildAs<CButtonControl>(*this, u"NewPlayerButton");
    m_deleteButton = FindChildAs<CButtonControl>(*this, u"DeletePlayerButton");
    UpdateDeleteButton();
    m_list = FindChildAs<CListBoxControl>(*this, u"ListBox");
    if (m_list) {
        m_list->animator.spacing = -20.0f;
        m_list->MeasureItems(-20.0f);
    }
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
    if (!m_list) return;
    for (const auto& [name, profile] : GetSettings().profiles) {
        if (!name.empty()) m_list->AddItem(name);
    }
    m_list->SetSelection(m_list->IndexOf(GetSettings().currentProfileName));
    // The current player's row is shown, however far down the list it stands.
    m_list->ShowEntry(m_list->selectedIndex);
}

void ChangePlayerScreen::OnButtonClick(Button* button) {
    if (!button) return;
    if (button == m_okButton) {
        // Nothing more is asked while the list hides: a name popup opened now would outlive it.
        SetControlsEnabled(false);
        m_worker.AddAction(PlayLabelAndWait(*this, u"hide"))
            ->AddNextAction(Call(this, &ChangePlayerScreen::CloseOk));
        return;
    }
    const bool isNew = button == m_newButton;
    if (!isNew && button != m_deleteButton) return;
    SetControlsEnabled(false);
    auto* question =
        dynamic_cast<CQuestionScreen*>(OpenPopup(isNew ? u"NewPlayerScreen" : u"DeleteConfirmScreen"));
    if (!question) {
        // Nothing can answer: the list must not stay locked.
        SetControlsEnabled(true);
        UpdateDeleteButton();
        return;
    }
    (isNew ? m_newPlayer : m_confirm) = question->GetHandle();
    question->FadeOnClose();
    // The question says whom it deletes.
    if (!isNew && m_list) {
        if (auto* text = FindChildAs<Instance_Text>(*question, u"name"))
            text->SetText(m_list->GetItemText(m_list->selectedIndex));
    }
    question->GetClosedEvent().Set(QZ::MakeInstanceDelegate(this, &ChangePlayerScreen::OnDialogClosed));
}

void ChangePlayerScreen::OnDialogClosed(Handle_IMovie popup, bool ok) {
    if (popup.IsValid() && popup == m_newPlayer) {
        auto* screen = dynamic_cast<NewPlayerScreen*>(popup.Get());
        const WString name = screen ? screen->GetName() : WString();
        // An empty name is no player: treat it as a cancel.
        if (ok && screen && !name.empty() && m_list) {
            if (!m_list->ContainsText(name)) {
                CreateProfile(name, false);
                m_list->AddItem(name);
            }
            auto it = GetSettings().profiles.find(name);
            if (it != GetSettings().profiles.end()) it->second.untimed = screen->GetUntimed();
            // Saved now, with its choice: the list's OK saves only when the current player changes.
            SaveSettingsFile();
            m_list->SetSelection(m_list->IndexOf(name));
            m_list->ShowEntry(m_list->selectedIndex);
        }
        m_newPlayer = Handle_IMovie{};
    } else if (popup.IsValid() && popup == m_confirm) {
        if (ok && m_list) {
            const int32_t selected = m_list->selectedIndex;
            // The last named player is never deleted: then its entry must stay too.
            if (DeleteProfile(m_list->GetItemText(selected))) {
                m_list->RemoveItem(selected);
                m_list->ShowEntry(m_list->selectedIndex);
            }
        }
        m_confirm = Handle_IMovie{};
    }
    // The popup still fades over the list: its controls come back once it has gone, so that
    // no click meant for it lands on them and a popup of its name can open again.
    m_worker.AddAction(CInstanceExistsWaitAction::Create(popup));
    m_worker.AddAction(Call(this, &ChangePlayerScreen::EnableControls));
}

void ChangePlayerScreen::EnableControls() {
    SetControlsEnabled(true);
    UpdateDeleteButton();
}

void ChangePlayerScreen::Close(bool ok) {
    Screen::Close(ok);
    // With nothing selected there is no name to choose (the empty name is no player).
    const WString name = m_list ? m_list->GetItemText(m_list->selectedIndex) : WString();
    if (!name.empty()) SelectProfile(name, true);
    ResumeMainMenu();
}

// ---- NewPlayerScreen ----

WString NewPlayerScreen::GetName() const {
    WString text = m_field ? m_field->GetText() : WString();
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    return text;
}

void NewPlayerScreen::Update() {
    CQuestionScreen::Update();
    m_worker.Update(kScreenStep);
    if (!m_field) return;
    // Trim before OK looks at the text: a lone blank must never enable OK.
    WString text = m_field->GetText();
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    text.erase(0, start);
    if (text.size() > kMaxNameLength) {
        size_t cut = kMaxNameLength;
        // Never keep half of a surrogate pair.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        text.resize(cut);
    }
    m_field->SetText(text);
    if (m_yesButton && m_yesButton->GetEnabled() != !text.empty()) m_yesButton->SetEnabled(!text.empty());
}

void NewPlayerScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    m_yesButton = FindChildAs<CButtonControl>(*this, u"OkButton");
    m_noButton = FindChildAs<CButtonControl>(*this, u"CancelButton");
    m_field = FindChildAs<TextField>(*this, u"Edit");
    m_untimedBox = FindChildAs<CheckBox>(*this, u"UntimedModeButton");
    AddAsGlobalHandler();
    if (m_field) m_field->OnFocusChanged(true);
    if (m_untimedBox) m_untimedBox->SetChecked(m_untimed);
    m_worker.AddAction(PlayLabelAndWait(*this, u"show"));
    if (!GetCurrentProfile().name.empty()) return;
    // The first player cannot cancel; OK appears centred once the popup has shown.
    if (m_noButton) {
        m_noButton->SetEnabled(false);
        m_noButton->SetVisible(false);
    }
    if (m_yesButton) {
        m_yesButton->SetVisible(false);
        Instance_Base* ok = m_yesButton;
        m_worker.AddAction(
            CExecuteAction1<float>::Create(0.0f, QZ::MakeMethodDelegate1(ok, &Instance_Base::SetX)));
        m_worker.AddAction(
            CExecuteAction1<bool>::Create(true, QZ::MakeMethodDelegate1(ok, &Instance_Base::SetVisible)));
    }
}

void NewPlayerScreen::OnKeyDown(const Handle_IMovie& movie, uint32_t key) {
    CQuestionScreen::OnKeyDown(movie, key);
    if (key == Button::kKeyEnter && m_yesButton && m_yesButton->GetEnabled() && m_yesButton->GetVisible())
        m_yesButton->PressAsClick();
}

void NewPlayerScreen::OnCheckBoxChanged(CheckBox* box) {
    if (box && box == m_untimedBox) m_untimed = box->IsChecked();
}

void NewPlayerScreen::Close(bool ok) {
    CQuestionScreen::Close(ok);
    if (!GetCurrentProfile().name.empty()) return;
    const WString name = GetName();
    // OK is enabled only with a name, and the first player has no Cancel: an empty name can
    // only come from elsewhere, and it makes no player.
    if (!name.empty()) {
        CreateProfile(name, false);
        // Set before the selection saves: the file written as the player is made holds it.
        GetSettings().profiles.at(name).untimed = m_untimed;
        SelectProfile(name, true);
    }
    ResumeMainMenu();
}
