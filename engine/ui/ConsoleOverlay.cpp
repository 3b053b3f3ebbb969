/*
 * Runs a set of developer pages as child movies of one overlay movie and decides which of them is
 * shown, drawn and given input. Open makes the movies when the overlay handle does not resolve,
 * Update redraws the tab bar and the current page, and the hot rectangles of that tab bar are what
 * OnMouseDown tests later. m_current ties this together: it counts from 1, with 0 for no page, so
 * m_pages is indexed with m_current - 1 after a range check. A press that changes the page runs
 * HideCurrent, sets the new number, then runs ShowCurrent and Update.
 */
#include "engine/ui/ConsoleOverlay.h"

#include "engine/core/Console.h"
#include "engine/render/RenderCanvas.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/UserInterface.h"

#include <algorithm>
#include <string>

namespace ZelvEngine {

namespace {

constexpr int32_t kTextSize = 10;
constexpr float kCharWidth = 6.0f;
constexpr uint32_t kTabFill = 0xC0303040u;
constexpr uint32_t kTabCurrentFill = 0xE0405A80u;
constexpr uint32_t kTabLine = 0xFF8080A0u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

// ---- the "Log" page ----

CConsoleOverlayPrintBuffer& CConsoleOverlayPrintBuffer::Page() {
    // Built on the first call and kept until the program ends, which suits the plain pointer that
    // AddPage stores.
    static CConsoleOverlayPrintBuffer page;
    return page;
}

void CConsoleOverlayPrintBuffer::Draw(UserInterface& owner, const Handle_IMovie& pageMovie,
                                      const OverlayRect& rect) {
    Instance_Base* movie = pageMovie.Get();
    IInstanceCanvas* canvas = movie ? movie->GetCanvas(true) : nullptr;
    if (!canvas) return;
    canvas->Clear();
    canvas->DrawRect(float(rect.left), float(rect.top), float(rect.right), float(rect.bottom), kFillColor,
                     true);
    const Console* console = owner.GetConsole();
    if (!console) return;
    const std::vector<WString>& lines = console->GetPrintBuffer();
    // Never more than the buffer holds, so lines.size() - 1 - k stays a valid index below; with an
    // empty buffer just the fill is drawn.
    const size_t count = std::min(kLines, lines.size());
    for (size_t k = 0; k < count; ++k) {
        // k = 0 is the newest line and sits lowest, older ones climb 11 units each: with
        // rect.bottom at 600 the first is at 579 and the 25th at 315.
        const float y = float(rect.bottom) - 21.0f - 11.0f * float(k);
        canvas->DrawTextLine(float(rect.left), y, kTextSize, kWhite, lines[lines.size() - 1 - k]);
    }
}

// ---- the overlay ----

void ConsoleOverlay::AddPage(IConsoleOverlay* page) {
    if (!page) return;
    m_pages.push_back(Page{page, {}});
    // Pages added after the movies were made get theirs now.
    if (Instance_Movie* overlay = m_movie.GetMovie()) {
        // This reference holds only until the next push_back, which may move the elements.
        Page& added = m_pages.back();
        // The size already counts the new page, so the third page becomes Page3, the same number
        // MakeMovies would give it from i + 1.
        added.movie = overlay->CreateEmptyInstance(u"Page" + NarrowToWide(std::to_string(m_pages.size())));
        if (Instance_Base* movie = added.movie.Get()) movie->SetVisible(false);
    }
}

// False means that the root or the overlay movie is missing; the page handles are then left as
// they were.
bool ConsoleOverlay::MakeMovies() {
    Instance_Movie* root = m_owner.GetRoot();
    if (!root) return false;
    m_movie = root->CreateEmptyInstance(kMovieName);
    Instance_Movie* overlay = m_movie.GetMovie();
    if (!overlay) return false;
    // Presses reach it only through the console, never through the scene's hover.
    overlay->SetInputEnabled(false);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i].movie = overlay->CreateEmptyInstance(u"Page" + NarrowToWide(std::to_string(i + 1)));
        if (Instance_Base* movie = m_pages[i].movie.Get()) {
            movie->SetVisible(false);
            movie->SetInputEnabled(false);
        }
    }
    return true;
}

void ConsoleOverlay::Open() {
    if (!m_movie.GetMovie() && !MakeMovies()) return;
    Instance_Movie* overlay = m_movie.GetMovie();
    // Held there: a layer brought to the front later (a screen that opens) would cover the pages
    // while they still take every press.
    if (Instance_Movie* root = m_owner.GetRoot()) root->KeepChildInFront(m_movie);
    overlay->SetVisible(true);
    // Applies only when no page is current. Otherwise the earlier page stays selected across a
    // close and reopen, because Close leaves m_current alone.
    if (m_current == 0 && !m_pages.empty()) {
        m_current = 1;
        ShowCurrent();
    }
    Update();
}

// Hides the overlay movie alone: closing is not a change of page, so OnHide is not called.
void ConsoleOverlay::Close() {
    if (Instance_Base* overlay = m_movie.Get()) overlay->SetVisible(false);
}

bool ConsoleOverlay::IsOpen() const {
    const Instance_Base* overlay = m_movie.Get();
    return overlay && overlay->GetVisible();
}

// Has to run while m_current still names the old page. Page 0 and numbers past the end are
// skipped, so callers need no check of their own.
void ConsoleOverlay::HideCurrent() {
    if (m_current == 0 || m_current > m_pages.size()) return;
    Page& page = m_pages[m_current - 1];
    if (Instance_Base* movie = page.movie.Get()) movie->SetVisible(false);
    page.page->OnHide(m_owner, page.movie);
}

void ConsoleOverlay::ShowCurrent() {
    if (m_current == 0 || m_current > m_pages.size()) return;
    Page& page = m_pages[m_current - 1];
    Instance_Base* movie = page.movie.Get();
    // A page whose movie no longer resolves gets no OnShow.
    if (!movie) return;
    movie->SetVisible(true);
    page.page->OnShow(m_owner, page.movie);
}

bool ConsoleOverlay::OnMouseDown(int32_t button, uint32_t flags, uint32_t extra) {
    Instance_Base* overlay = m_movie.Get();
    auto* canvas = overlay ? dynamic_cast<CRenderCanvas*>(overlay->GetCanvas(false)) : nullptr;
    HotSpotData hit;
    bool onSpot = false;
    if (canvas) {
        Vector2 point{float(m_owner.GetMouseX()), float(m_owner.GetMouseY())};
        overlay->GlobalToLocal(point);
        // The fields of hit count only after a successful test; code2 is the sub-kind, which
        // DrawTabs leaves at 0.
        onSpot = canvas->HitTest(point, &hit) && hit.code2 == 0;
    }
    const uint32_t count = static_cast<uint32_t>(m_pages.size());
    if (onSpot && hit.code1 == kHotSelectPage) {
        HideCurrent();
        m_current = hit.value1;
    } else if (onSpot && hit.code1 == kHotCyclePage) {
        HideCurrent();
        // With three pages the back arrow goes 3, 2, 1, 0 and then 3 again, the forward arrow 0,
        // 1, 2, 3 and then 0. The stop at 0 leaves the tab bar without a page.
        if (hit.value1 == 0 && hit.value2 == 0) {
            m_current = m_current == 0 ? count : m_current - 1;
        } else {
            m_current = m_current >= count ? 0 : m_current + 1;
        }
    } else {
        // A press off the tabs is for the page to judge; without a current page it is not taken.
        if (m_current == 0 || m_current > count) return false;
        Page& page = m_pages[m_current - 1];
        return page.page->OnMouseDown(m_owner, page.movie, button, flags, extra);
    }
    ShowCurrent();
    Update();
    return true;
}

bool ConsoleOverlay::OnKeyDown(uint16_t key) {
    // Tested before IsOpen so that the key also works while the overlay is closed; a page never
    // receives it.
    if (key == kToggleKey) {
        if (IsOpen()) {
            Close();
        } else {
            Open();
        }
        return true;
    }
    if (!IsOpen() || m_current == 0 || m_current > m_pages.size()) return false;
    Page& page = m_pages[m_current - 1];
    return page.page->OnKeyDown(m_owner, page.movie, key);
}

void ConsoleOverlay::Update() {
    if (!IsOpen()) return;
    // IsOpen has just resolved this handle, so the pointer is used without a null check.
    Instance_Base* overlay = m_movie.Get();
    if (auto* canvas = dynamic_cast<CRenderCanvas*>(overlay->GetCanvas(true))) {
        canvas->Clear();
        // After the pages: the tabs stay on top of a page's dimmed background.
        canvas->SetRenderPass(1);
        DrawTabs(*canvas);
    }
    if (m_current == 0 || m_current > m_pages.size()) return;
    Page& page = m_pages[m_current - 1];
    if (!page.movie.IsValid()) return;
    page.page->Draw(m_owner, page.movie, OverlayRect{0, 0, m_owner.GetWidth(), m_owner.GetHeight()});
}

void ConsoleOverlay::DrawTabs(CRenderCanvas& canvas) const {
    float x = 4.0f;
    const float y1 = 2.0f, y2 = kTabHeight;
    auto tab = [&](const WString& label, uint32_t kind, uint32_t value1, uint32_t value2, bool current) {
        // x is captured by reference and advances with each tab: "<" spans 4 to 20 (one character,
        // 6 + 10), so a "Log" tab after it starts at 23 and ends at 51.
        const float x2 = x + float(label.size()) * kCharWidth + 10.0f;
        canvas.DrawRect(Vector2{x, y1}, Vector2{x2, y2}, current ? kTabCurrentFill : kTabFill, true);
        canvas.DrawRect(Vector2{x, y1}, Vector2{x2, y2}, kTabLine, false);
        canvas.DrawText(Vector2{x + 5.0f, y1 + 4.0f}, kTextSize, kWhite, label);
        canvas.AddHotRect(Vector2{x, y1}, Vector2{x2, y2}, HotSpotData{kind, 0, value1, value2});
        x = x2 + 3.0f;
    };
    tab(u"<", kHotCyclePage, 0, 0, false);
    for (size_t i = 0; i < m_pages.size(); ++i)
        tab(m_pages[i].page->GetName(), kHotSelectPage, static_cast<uint32_t>(i + 1), 0, m_current == i + 1);
    tab(u">", kHotCyclePage, 1, 0, false);
}

}  // namespace ZelvEngine
