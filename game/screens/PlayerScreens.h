#pragma once
// The player profile popups over the main menu. ChangePlayerScreen ("PlayersScreen") lists the
// named players, creates one through NewPlayerScreen, deletes the selected one after the
// "DeleteConfirmScreen" question, and on closing makes the selected player current.
// NewPlayerScreen asks for a name (at most 8 characters, no leading blanks) and the untimed
// choice; on the first start, with no named player yet, it creates and selects that player
// itself.

#include "game/screens/ConfirmDialogScreen.h"

namespace ZelvEngine {
class CheckBox;
class TextField;
}  // namespace ZelvEngine

class CListBoxControl;
class NewPlayerScreen;

class ChangePlayerScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(ChangePlayerScreen)

    ChangePlayerScreen() = default;

    void Update() override;
    // Closes; the selected name becomes the current player (saved), and the main menu resumes.
    void Close(bool ok) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    // The one delegate of both popups it opens.
    void OnDialogClosed(ZelvEngine::Handle_IMovie popup, bool ok);

    CListBoxControl* GetList() const { return m_list; }

private:
    void SetControlsEnabled(bool on);
    void EnableControls();
    void UpdateDeleteButton();
    void CloseOk() { Close(true); }

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_confirm;    // the open delete question
    ZelvEngine::Handle_IMovie m_newPlayer;  // the open name popup
    CButtonControl* m_newButton = nullptr;  // children of the screen
    CButtonControl* m_deleteButton = nullptr;
    CButtonControl* m_okButton = nullptr;
    CListBoxControl* m_list = nullptr;
};

class NewPlayerScreen : public CQuestionScreen {
    GAME_DECLARE_CLASS(NewPlayerScreen)

    static constexpr size_t kMaxNameLength = 8;

    NewPlayerScreen() = default;

    // The state machine, the worker, then the name field kept trimmed and short, and OK
    // enabled exactly while there is a name.
    void Update() override;
    void Close(bool ok) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnCheckBoxChanged(ZelvEngine::CheckBox* box) override;
    // Enter answers OK and Escape Cancel (as every question's Esc), each only while its button
    // is shown and enabled: the popup's buttons are "OkButton" and "CancelButton", which the
    // engine's own key handling (for "okButton" and "cancelButton") does not take.
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    // The field's text without trailing blanks.
    ZelvEngine::WString GetName() const;
    bool GetUntimed() const { return m_untimed; }

private:
    ZelvEngine::TextField* m_field = nullptr;  // children of the popup
    ZelvEngine::CheckBox* m_untimedBox = nullptr;
    bool m_untimed = false;
};
