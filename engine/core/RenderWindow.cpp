/*
 * Owns the native window and turns its messages into calls on the engine manager, the user
 * interface and the render manager. Create installs a callback that leads to ProcessWindowMessage,
 * which holds the engine lock while it dispatches; Attach takes over a window made elsewhere.
 * Button messages go through ButtonDown and ButtonUp, which share a capture count and a Ctrl+click
 * flag. InitialPlacement restores the position that CloseRequest saved, or centres the window.
 */
#include "engine/core/RenderWindow.h"

#include "engine/core/EngineManager.h"
#include "engine/core/EnginePlatform.h"

#include <algorithm>

namespace ZelvEngine {

using namespace platform::os;

RenderWindow::RenderWindow(EngineManager& owner) : m_owner(owner) {}

RenderWindow::~RenderWindow() {
    // Destroy while this object is still whole: WM_DESTROY comes back through the map.
    m_handle.reset();
}

bool RenderWindow::Create(const WindowDesc& desc) {
    m_createSeen = false;
    // The callback captures this, so the object must stay at its address for as long as the native
    // window can send messages.
    auto window = m_owner.Platform().CreateNativeWindow(
        desc, [this](const Message& msg, int64_t& result) { return ProcessWindowMessage(msg, result); });
    if (!window) return false;
    m_handle = std::move(window);
    // The window system sends WM_CREATE before the window object is handed back; place it now.
    if (m_createSeen) InitialPlacement();
    return true;
}

// Takes ownership and drops any earlier window. A null argument leaves the object without one, and
// the placement is skipped.
void RenderWindow::Attach(std::unique_ptr<NativeWindow> window) {
    m_handle = std::move(window);
    if (m_handle) InitialPlacement();
}

bool RenderWindow::HasFrame() const { return m_handle && (m_handle->GetStyle() & WS_FRAME_BITS) != 0; }

// Drops the capture however many buttons are down. With the count at zero, the button-up messages
// that follow leave the capture alone but still reach the interface.
void RenderWindow::ReleaseCapture() {
    if (m_handle) m_handle->SetCapture(false);
    m_captureCount = 0;
}

// True means the message is handled and result is its answer; false leaves it to the default
// handling, even where a case has already acted on it. The mutex is recursive because handling one
// message can make the window system send another on the same thread.
bool RenderWindow::ProcessWindowMessage(const Message& msg, int64_t& result, uint32_t mapId) {
    if (mapId != 0) return false;
    std::lock_guard<std::recursive_mutex> lock(m_owner.EngineLock());
    IEngineUserInterface* ui = m_owner.Interface();
    IEngineRenderManager* rm = m_owner.RenderMgr();
    // Also false when there is no render manager, so the cases that test it may use rm without a
    // null check.
    const bool rmRunning = rm && (rm->State() & kRenderStateRunning) && !rm->IsSwitchingMode();
    result = 0;

    switch (msg.message) {
    case WM_CREATE:
        // During Create the handle is not stored yet, so the message is only noted and Create does
        // the placement afterwards.
        if (m_handle)
            InitialPlacement();
        else
            m_createSeen = true;
        return true;
    case WM_DESTROY:
        // Session-change notifications are not available here, so there is nothing to unregister.
        m_owner.Platform().PostQuitMessage(0);
        return false;
    case WM_SIZE:
        if (msg.wParam == SIZE_MINIMIZED) {
            ReleaseCapture();
            m_owner.OnDeactivate();
            m_active = false;
        } else if (msg.wParam == SIZE_RESTORED || msg.wParam == SIZE_MAXIMIZED) {
            // Set before OnActivate, and cleared after OnDeactivate on the way out, so m_active is
            // true during both calls.
            m_active = true;
            m_owner.OnActivate();
        }
        return false;
    case WM_ACTIVATE: return false;
    case WM_PAINT:
        if (rmRunning && !m_owner.IsSplashRunning() && !(m_handle && m_handle->IsMinimised())) rm->Repaint();
        return true;
    case WM_CLOSE: return CloseRequest();
    case WM_ACTIVATEAPP:
        if (msg.wParam == 1) {
            m_active = true;
            m_owner.OnActivate();
        } else {
            ReleaseCapture();
            m_owner.OnDeactivate();
            m_active = false;
        }
        return false;
    case WM_SETCURSOR:
        if (rmRunning && rm->HasCustomCursor()) {
            // A result of 1 stops the window system from setting a cursor of its own.
            result = 1;
            return true;
        }
        return false;
    case WM_MOUSEACTIVATE:
        // The low word of lParam is the hit-test code. In a framed window, the click that
        // activates it through the client area is swallowed, so it does not also press something
        // in the game; a click on the frame, or on a frameless window, is passed on.
        result = (HasFrame() && (msg.lParam & 0xFFFF) == HTCLIENT) ? MA_ACTIVATEANDEAT : MA_ACTIVATE;
        return true;
    case WM_DISPLAYCHANGE:
        if (rm) {
            // wParam is the new colour depth in bits per pixel. With a 16-bit back buffer and a
            // change to 32, the test is true != false and the device is recreated.
            if (rmRunning && !rm->PresentsFullscreen() && rm->IsBackBuffer16Bit() != (msg.wParam == 16))
                rm->RecreateDevice();
            rm->CheckWindowMonitor();
        }
        return true;
    case WM_KEYDOWN:
        if (ui) ui->OnKeyDown(static_cast<uint16_t>(msg.wParam));
        return true;
    case WM_KEYUP:
        if (ui) ui->OnKeyUp(static_cast<uint16_t>(msg.wParam));
        return true;
    case WM_CHAR:
        if (ui) ui->OnChar(static_cast<char16_t>(msg.wParam));
        return true;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before the
        // comparison. An lParam of 13 is the Enter character, which makes this Alt+Enter.
        if ((msg.wParam & 0xFFF0) == SC_KEYMENU && msg.lParam == 13) {
            m_owner.SetFullscreen(!m_owner.IsFullscreen());
            return true;
        }
        return false;
    case WM_MOUSEMOVE:
        // A tracking request yields one WM_MOUSELEAVE and then expires. That message clears the
        // flag, so the next move asks again.
        if (!m_trackingLeave && m_handle) {
            m_handle->TrackMouseLeave();
            m_trackingLeave = true;
        }
        // A framed window ignores moves while inactive; a frameless one passes them on regardless.
        // The casts keep coordinates signed, since a captured drag can go left of or above the
        // client area: 0xFFFB reads as -5.
        if (ui && (m_active || !HasFrame()))
            ui->OnMouseMove(static_cast<int16_t>(MouseX(msg.lParam)),
                            static_cast<int16_t>(MouseY(msg.lParam)));
        return true;
    case WM_LBUTTONDOWN: ButtonDown(0, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_RBUTTONDOWN: ButtonDown(1, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_MBUTTONDOWN: ButtonDown(2, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_LBUTTONUP: ButtonUp(0, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_RBUTTONUP: ButtonUp(1, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_MBUTTONUP: ButtonUp(2, static_cast<uint32_t>(msg.wParam)); return true;
    case WM_ENTERMENULOOP:
    // Menu and move or size loops pause the engine through the manager but leave m_active and the
    // capture as they are.
    case WM_ENTERSIZEMOVE: m_owner.OnDeactivate(); return true;
    case WM_EXITMENULOOP: m_owner.OnActivate(); return true;
    case WM_EXITSIZEMOVE:
        // The drag may have ended on another monitor, so this is checked before the engine
        // resumes.
        if (rm) rm->CheckWindowMonitor();
        m_owner.OnActivate();
        return true;
    case WM_MOUSELEAVE:
        m_trackingLeave = false;
        if (ui) {
            ui->UpdateHover(true);
            ui->SetMouseInside(false);
            int32_t count = ui->GetCursorCount();
            // A negative count means the cursor is hidden. It is raised until it shows again
            // outside the window, and the interface is given the new count to keep the two in
            // step.
            if (count < 0 && m_handle) {
                while (count < 0) count = m_handle->ShowCursor(true);
                ui->SetCursorCount(count);
            }
        }
        return true;
    case WM_WTSSESSION_CHANGE:
        if (msg.wParam == WTS_SESSION_LOCK || msg.wParam == WTS_CONSOLE_DISCONNECT) {
            m_owner.SetSessionLocked(true);
        } else if (msg.wParam == WTS_SESSION_UNLOCK || msg.wParam == WTS_CONSOLE_CONNECT) {
            m_owner.SetSessionLocked(false);
            if (m_handle) m_handle->Invalidate();
        }
        return false;
    default: return false;
    }
}

// The first button down takes the capture and the last one up releases it: left down, right down
// gives 2, and the capture survives the first release.
void RenderWindow::ButtonDown(int32_t button, uint32_t flags) {
    if (m_captureCount == 0 && m_handle) m_handle->SetCapture(true);
    ++m_captureCount;
    if (button == 0 && (flags & MK_CONTROL)) {
        // Remembered so that the matching left-up is also reported as button 1, even if Ctrl is
        // released first.
        m_ctrlRightClick = true;
        button = 1;
        flags &= ~static_cast<uint32_t>(MK_CONTROL);
    }
    if (IEngineUserInterface* ui = m_owner.Interface()) ui->OnMouseDown(button, flags);
}

void RenderWindow::ButtonUp(int32_t button, uint32_t flags) {
    if (m_captureCount > 0) {
        --m_captureCount;
        if (m_captureCount == 0 && m_handle) m_handle->SetCapture(false);
    }
    if (m_ctrlRightClick && button == 0) {
        m_ctrlRightClick = false;
        button = 1;
        flags &= ~static_cast<uint32_t>(MK_CONTROL);
    }
    if (IEngineUserInterface* ui = m_owner.Interface()) ui->OnMouseUp(button, flags);
}

// Once start-up is over or a splash screen runs, the message is consumed. If there is no game or
// it refuses, the window simply stays open.
bool RenderWindow::CloseRequest() {
    // Before start-up has finished (and outside the splash screens) the default handling
    // destroys the window, which ends the message loop.
    if (!m_owner.IsInitialised() && !m_owner.IsSplashRunning()) return false;
    IZelvGame* game = m_owner.Game();
    if (game && game->OnCloseRequest()) {
        IEngineRenderManager* rm = m_owner.RenderMgr();
        // Without a render manager, the manager's own fullscreen setting decides. A fullscreen
        // position is not saved, so the last windowed one is kept.
        const bool windowed = rm ? !rm->PresentsFullscreen() : !m_owner.IsFullscreen();
        if (windowed && m_handle) {
            if (IWindowPrefsStore* prefs = m_owner.WindowPrefs()) {
                const Rect r = m_handle->GetWindowRect();
                prefs->Save(r.left, r.top);
            }
        }
        m_owner.Platform().PostQuitMessage(0);
    }
    return true;
}

// Needs a valid m_handle, which the callers check. Holding Shift overrides a saved position with
// the centred one; if centring fails, the saved position stays, or 0, 0 when none was loaded.
void RenderWindow::InitialPlacement() {
    int32_t x = 0, y = 0;
    bool loaded = false;
    if (IWindowPrefsStore* prefs = m_owner.WindowPrefs()) loaded = prefs->Load(x, y);
    if (!loaded || m_owner.Platform().IsShiftHeld()) {
        int32_t cx = 0, cy = 0;
        if (GetCenteredWindowPos(cx, cy)) {
            x = cx;
            y = cy;
        }
    }
    const auto& params = m_owner.Params();
    m_handle->SetPlacement(x, y, params.clientWidth, params.clientHeight);
}

bool RenderWindow::GetCenteredWindowPos(int32_t& x, int32_t& y) const {
    if (!m_handle) return false;
    std::vector<MonitorInfo> monitors = m_owner.Platform().EnumMonitors();
    monitors.erase(std::remove_if(monitors.begin(), monitors.end(),
                                  [](const MonitorInfo& m) {
                                      return m.monitor.Width() < 800 || m.monitor.Height() < 600;
                                  }),
                   monitors.end());
    auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    // Brings the primary monitor to the front and keeps the others in order: A, B, P becomes P, A,
    // B. If the primary was too small and removed, the first remaining monitor is used.
    if (primary != monitors.end() && primary != monitors.begin())
        std::rotate(monitors.begin(), primary, primary + 1);
    if (monitors.empty()) return false;
    const Rect& work = monitors.front().work;
    const Rect win = m_handle->GetWindowRect();
    // Measured from the screen origin: the work area's own left and top are not added.
    x = work.Width() / 2 - win.Width() / 2;
    // For a work area of 1920 by 1040 and a window of 816 by 638, x is 960 - 408 = 552 and y is
    // 520 - 319 = 201. A window larger than the work area gives negative values.
    y = work.Height() / 2 - win.Height() / 2;
    return true;
}

}  // namespace ZelvEngine
