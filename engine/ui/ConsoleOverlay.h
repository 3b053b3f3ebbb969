#pragma once
// The console's overlay: developer pages drawn over the scene. The overlay movie is the root's
// topmost child from its first opening on (held there, whatever is brought to the front later);
// each page draws on the canvas of its own page movie under it, and
// the overlay movie's own canvas holds the tab bar along the top: one tab per page (hot spot
// kind 1, sub-kind 0, value = page number from 1) and two arrows that cycle the pages (kind 2:
// values 0, 0 go back, 1, 0 forward). F12 opens and closes it; while it is open the current
// page gets the keys first and the console every press first.
//
// Pages live for the whole run and are not owned. The overlay and page movies are made at the
// first opening and belong to the scene. Main thread only.

#include "engine/core/HandleTable.h"
#include "engine/core/IConsoleOverlay.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class CRenderCanvas;

// The "Log" page: the newest 25 lines of the console's print buffer, newest at the bottom.
class CConsoleOverlayPrintBuffer : public IConsoleOverlay {
public:
    static constexpr size_t kLines = 25;
    static constexpr uint32_t kFillColor = 0x80000000u;

    static CConsoleOverlayPrintBuffer& Page();

    WString GetName() const override { return u"Log"; }
    void Draw(UserInterface& owner, const Handle_IMovie& pageMovie, const OverlayRect& rect) override;
    bool OnMouseDown(UserInterface&, const Handle_IMovie&, int32_t, uint32_t, uint32_t) override {
        return false;
    }
    bool OnKeyDown(UserInterface&, const Handle_IMovie&, uint32_t) override { return false; }
};

class ConsoleOverlay : public IConsoleOverlayHost {
public:
    static constexpr uint16_t kToggleKey = 0x7B;  // F12
    static constexpr uint32_t kHotSelectPage = 1;
    static constexpr uint32_t kHotCyclePage = 2;
    static constexpr float kTabHeight = 22.0f;
    static constexpr const char16_t* kMovieName = u"ConsoleOverlay";

    struct Page {
        IConsoleOverlay* page = nullptr;  // not owned
        Handle_IMovie movie;
    };

    explicit ConsoleOverlay(UserInterface& owner) : m_owner(owner) {}

    // Appends a page (its movie is made with the overlay's).
    void AddPage(IConsoleOverlay* page);

    // Makes the overlay movie when needed, holds it on top of the root's children and shows it;
    // without a current page the first page becomes current.
    void Open();
    void Close();
    bool IsOpen() const override;
    bool OnMouseDown(int32_t button, uint32_t flags, uint32_t extra) override;
    // F12 toggles; while open, other keys go to the current page. True when taken.
    bool OnKeyDown(uint16_t key);
    // While open: draws the tab bar and the current page afresh. Once per step.
    void Update();

    // 1-based; 0 = no page.
    uint32_t GetCurrentPage() const { return m_current; }
    const std::vector<Page>& GetPages() const { return m_pages; }
    const Handle_IMovie& GetMovie() const { return m_movie; }

private:
    bool MakeMovies();
    void HideCurrent();
    void ShowCurrent();
    void DrawTabs(CRenderCanvas& canvas) const;

    UserInterface& m_owner;
    Handle_IMovie m_movie;
    std::vector<Page> m_pages;
    uint32_t m_current = 0;
};

}  // namespace ZelvEngine
