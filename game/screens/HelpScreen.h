#pragma once
// HelpScreen: the rules popup of the main menu. Ten pages ("Help1" to "Help10") shown one at a
// time in "HelpPlace", paged with "PrevButton" and "NextButton" (each change hides the old
// content and shows the new through the labels "hide_content" and "show_content"), closed with
// "CloseButton" (or Esc) after "hide"; the main menu then resumes. A page click while a page
// change still plays is ignored.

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
    const ZelvEngine::Handle_IMovie& GetContent() const { return m_content; }

private:
    void CloseOk() { Close(true); }

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_place;
    ZelvEngine::Handle_IMovie m_content;
    CButtonControl* m_nextButton = nullptr;  // children of the screen
    CButtonControl* m_prevButton = nullptr;
    CButtonControl* m_closeButton = nullptr;
    int32_t m_page = 0;
};
