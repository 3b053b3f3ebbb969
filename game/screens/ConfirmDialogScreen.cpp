/*
 * Carries a popup from its answer to its removal. A button or Esc picks the answer, Close fires it
 * to the listeners and then either calls Screen::Close directly or leaves that to Update, which
 * first counts the opacity down. While that countdown runs, m_closing turns away a second answer.
 */
#include "game/screens/ConfirmDialogScreen.h"

#include "game/controls/ButtonControl.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(ConfirmDialogScreen, Screen)
GAME_DEFINE_CLASS(NoticeScreen, Screen)

void CQuestionScreen::FireClosed(bool answer) { m_closed.Fire(GetHandle(), answer); }

void CQuestionScreen::Close(bool answer) {
    if (m_closing) return;
    FireClosed(answer);
    _ScreenMgr* screens = _ScreenMgr::Instance();
    // A question the screen manager does not update could never end its fade.
    if (!m_fadeOnClose || IsModal() || !screens || screens->FindScreen(GetName()) != this) {
        Screen::Close(answer);
        return;
    }
    m_closing = true;
    m_answer = answer;
    m_closeStepsLeft = kCloseSteps;
}

void CQuestionScreen::Update() {
    Screen::Update();
    if (!m_closing || GetState() >= kFadingOut) return;
    // The count drops before it is used: with kCloseSteps at 15 the first update sets 14/15, and
    // the fifteenth sets 0 and closes with the answer kept in m_answer.
    SetOpacity(static_cast<float>(--m_closeStepsLeft) / static_cast<float>(kCloseSteps));
    if (m_closeStepsLeft <= 0) Screen::Close(m_answer);
}

void CQuestionScreen::OnButtonClick(Button* button) {
    // A third button of the content answers nothing, so it must not lock the two that do.
    if (!button || (button != m_yesButton && button != m_noButton)) return;
    // NoticeScreen finds only an OkButton, so m_noButton is null there and has to be passed over.
    for (CButtonControl* b : {m_yesButton, m_noButton}) {
        if (b) b->SetEnabled(false);
    }
    Close(button == m_yesButton);
}

void CQuestionScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!m_closing) PressOnEscape(*this, m_noButton, key);
}

void ConfirmDialogScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    m_yesButton = FindChildAs<CButtonControl>(*this, u"YesButton");
    m_noButton = FindChildAs<CButtonControl>(*this, u"NoButton");
    AddAsGlobalHandler();
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
}

void NoticeScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(true);
    SetScreenPosition(512, 384);
    m_yesButton = FindChildAs<CButtonControl>(*this, u"OkButton");
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
}
