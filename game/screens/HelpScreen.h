#pragma once
// HelpScreen: the rules popup of the main menu. Ten pages ("Help1" to "Help10") shown one at a
// time in "HelpPlace", paged with "PrevButton" and "NextButton" (each change hides the old
// content and shows the new through the labels "hide_content" and "show_content"), closed with
// "CloseButton" (or Esc) after "hide"; the main menu then resumes. A page click during a page
// change is kept and turns its page once the change ends, so quick clicks are never lost.

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

class CButtonControl;

class HelpScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(HelpScreen)

    static constexpr int32_t kPageCount = 10;

    HelpScreen() = default;

    void Update() override;
    void Close(bool ok) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

    void ShowPage(int32_t page);
    // The old page's content out, the current page's in, named "content".
    void ReplaceContent();

    int32_t GetPage() const { return m_page; }
    // The page the queued clicks lead to.
    int32_t GetTargetPage() const { return m_page + m_pendingPages; }
    const ZelvEngine::Handle_IMovie& GetContent() const { return m_content; }

private:
    void CloseOk() { Close(true); }
    void TurnPage(int32_t step);
    void EnableButtons();

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_place;
    ZelvEngine::Handle_IMovie m_content;
    CButtonControl* m_nextButton = nullptr;  // children of the screen
    CButtonControl* m_prevButton = nullptr;
    CButtonControl* m_closeButton = nullptr;
    int32_t m_page = 0;
    int32_t m_pendingPages = 0;  // signed page steps clicked during a page change
    bool m_closing = false;
};
