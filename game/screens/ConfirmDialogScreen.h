#pragma once
// The yes/no popups. CQuestionScreen holds what they share: a closed event that carries the
// popup's handle and the answer, fired before the popup closes, and a first and second button
// that answer yes and no. ConfirmDialogScreen is the plain question ("DeleteConfirmScreen",
// "ExitConfirmScreen", "DialogConfirmScreen" in the content), with "YesButton" and "NoButton".

#include "engine/ui/Screen.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

class CButtonControl;

class CQuestionScreen : public ZelvEngine::Screen {
public:
    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    ClosedEvent& GetClosedEvent() { return m_closed; }
    // Calls every delegate of the closed event with the popup's handle and the answer.
    virtual void FireClosed(bool answer);
    // The answer goes out first, then the popup closes; asked to fade out, it does so first.
    void Close(bool answer) override;
    // Screen::Update, and the fade of a close.
    void Update() override;
    // Over a list whose rows lie under its buttons: the close fades the popup out over a
    // quarter of a second, and it keeps the presses that land on it meanwhile, so that a quick
    // second click on its button (a double click) chooses no row.
    void FadeOnClose() { m_fadeOnClose = true; }
    static constexpr int32_t kCloseSteps = 15;
    // Only the two answer buttons count: both are disabled (no second answer can come), then
    // the popup closes with yes for the first and no for the second.
    void OnButtonClick(ZelvEngine::Button* button) override;
    // Esc answers as the second button does, while it can be clicked and nothing stands over
    // the question.
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

    CActionWorker& GetWorker() { return m_worker; }

protected:
    CActionWorker m_worker;
    ClosedEvent m_closed;
    int32_t m_closeStepsLeft = 0;
    bool m_answer = false;
    bool m_fadeOnClose = false;
    CButtonControl* m_yesButton = nullptr;  // children of the popup
    CButtonControl* m_noButton = nullptr;
};

// What the player is told of the saved game ("NoticeScreen"): the game writes its message into
// the child "message"; the one button, "OkButton", closes it. Modal, so that nothing beneath it
// takes a click while it is up.
class NoticeScreen : public CQuestionScreen {
    GAME_DECLARE_CLASS(NoticeScreen)

    NoticeScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
};

class ConfirmDialogScreen : public CQuestionScreen {
    GAME_DECLARE_CLASS(ConfirmDialogScreen)

    ConfirmDialogScreen() = default;

    // Background (not dimmed), placed at 512, 384, the two buttons looked up, a global key
    // handler (for Esc), "show" played.
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
};
