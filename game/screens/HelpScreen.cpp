/*
 * Shows the help pages through a queue of steps: ShowPage queues hiding, ReplaceContent and
 * showing on m_worker, and Update runs them. The click handler takes a page change only while that
 * queue is idle, whereas closing is accepted at once and queued behind whatever still plays.
 */
#include "game/screens/HelpScreen.h"

#include "engine/ui/Button.h"
#include "framework/Placeholder.h"
#include "game/controls/ButtonControl.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(HelpScreen, Screen)

void HelpScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
}

void HelpScreen::Close(bool ok) {
    Screen::Close(ok);
    ResumeMainMenu();
}

void HelpScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    m_prevButton = FindChildAs<CButtonControl>(*this, u"PrevButton");
    m_nextButton = FindChildAs<CButtonControl>(*this, u"NextButton");
    m_closeButton = FindChildAs<CButtonControl>(*this, u"CloseButton");
    m_place = FindChildByPath(u"HelpPlace").AsMovie();
    AddAsGlobalHandler();  // for Esc
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
    // The first page takes the same road as later ones; m_content is still empty then, so
    // ReplaceContent has nothing to remove.
    ShowPage(m_page);
}

void HelpScreen::ShowPage(int32_t page) {
    // Stored now but read by ReplaceContent only after the hiding, so the number must not change
    // while the steps are queued.
    m_page = page;
    if (m_prevButton) m_prevButton->SetEnabled(page != 0);
    if (m_nextButton) m_nextButton->SetEnabled(page != kPageCount - 1);
    m_worker.AddAction(PlayLabelAndWait(*this, u"hide_content"));
    m_worker.AddAction(Call(this, &HelpScreen::ReplaceContent));
    m_worker.AddAction(PlayLabelAndWait(*this, u"show_content"));
}

void HelpScreen::ReplaceContent() {
    if (Instance_Base* old = m_content.Get()) old->RemoveFromParent(true);
    m_content = Handle_IMovie{};
    auto* place = m_place.GetMovie();
    if (!place) return;
    // Pages count from 0 and their movies from 1: page 0 is "Help1", page 9 is "Help10".
    const WString definition = QZ::FormatPlaceholder<int32_t>(u"Help{0}", m_page + 1);
    m_content = place->CreateInstance(definition, u"content");
}

void HelpScreen::OnButtonClick(Button* button) {
    if (!button) return;
    if (button == m_closeButton) {
        if (m_closing) return;
        // Blocks a second click or Esc from queueing another "hide" and another close.
        m_closing = true;
        m_worker.AddAction(PlayLabelAndWait(*this, u"hide"))->AddNextAction(Call(this, &HelpScreen::CloseOk));
    } else if (button == m_nextButton) {
        if (m_worker.IsIdle() && m_page < kPageCount - 1) ShowPage(m_page + 1);
    } else if (button == m_prevButton) {
        if (m_worker.IsIdle() && m_page > 0) ShowPage(m_page - 1);
    }
}

void HelpScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!m_closing) PressOnEscape(*this, m_closeButton, key);
}
