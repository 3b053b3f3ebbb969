// The window, the message queue, monitors and key state over SDL2.

#include "platform/os/NativeWindow.h"

#include "platform/os/Clock.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/SdlEventTranslator.h"
#include "platform/os/WindowGeometry.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform::os {

namespace {

constexpr uint32_t kSdlSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

bool g_started = false;

bool g_keyOverride = false;
bool g_overrideShift = false;
bool g_overrideCtrl = false;

// Shift and Ctrl as of the key message being handled: the queue may hold a whole quick
// Shift+letter+release by the time the letter is dispatched, when the live state is already up.
// Unknown (the live state answers) until the key's own message comes, and again once the
// window loses the keyboard to another program.
struct DispatchedKey {
    bool known = false;
    bool down = false;
};
DispatchedKey g_dispatchedShift;
DispatchedKey g_dispatchedCtrl;

void FollowKeyState(const Message& msg) {
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (down || up) {
        DispatchedKey* key = msg.wParam == VK_SHIFT     ? &g_dispatchedShift
                             : msg.wParam == VK_CONTROL ? &g_dispatchedCtrl
                                                        : nullptr;
        if (key) *key = DispatchedKey{true, down};
    } else if (msg.message == WM_ACTIVATEAPP && msg.wParam == 0) {
        g_dispatchedShift = DispatchedKey{};
        g_dispatchedCtrl = DispatchedKey{};
    }
}

MessageQueue& Queue() {
    static MessageQueue queue;
    return queue;
}

bool IsFullScreenStyle(uint32_t style) { return (style & WS_POPUP) != 0 && (style & WS_FRAME_BITS) == 0; }

// A start that cannot open its window ends without a box (there is no screen to put one on):
// whoever started it learns why here.
void TellNotOpened() { std::fprintf(stderr, "The window could not be opened: %s\n", SDL_GetError()); }

class SdlWindow;
// Live windows, oldest first. Main thread only.
std::vector<SdlWindow*>& Windows() {
    static std::vector<SdlWindow*> windows;
    return windows;
}

SdlWindow* NewestLiveWindow();

class SdlWindow final : public NativeWindow {
public:
    SdlWindow(const WindowDesc& desc, MessageHandler handler)
        : desc_(desc), handler_(std::move(handler)), style_(desc.style), frameWidth_(desc.clientWidth),
          frameHeight_(desc.clientHeight) {}

    ~SdlWindow() override {
        Destroy();
        auto& list = Windows();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    bool Open() {
        if (!StartWindowSystem()) {
            TellNotOpened();
            return false;
        }
        // The GPU layer draws a frame that fills the window straight into the window's own
        // buffers, so they carry the depth and stencil of the automatic depth buffer.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (IsFullScreenStyle(style_)) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        window_ = SDL_CreateWindow(desc_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, frameWidth_), std::max(1, frameHeight_), flags);
        if (window_ == nullptr) {
            TellNotOpened();
            return false;
        }
        // A new window starts a new message loop: what an earlier window left (its WM_QUIT from
        // WM_DESTROY) must not end this one's.
        if (NewestLiveWindow() == nullptr) {
            Queue().Clear();
        }
        Windows().push_back(this);
        translator_.SetWindowId(SDL_GetWindowID(window_));
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        restored_ = Rect{x, y, x + frameWidth_, y + frameHeight_};
        UpdateMapping();
        SDL_StartTextInput();

        // lParam carries the window, as the desktop's creation record does, so the handler can
        // place it before Create returns. -1 refuses the window.
        const int64_t result =
            Send(Message{WM_CREATE, 0, reinterpret_cast<int64_t>(static_cast<NativeWindow*>(this))});
        if (result == -1) {
            Destroy();
            return false;
        }
        return true;
    }

    void Show(bool show) override {
        if (window_ == nullptr) return;
        if (show) {
            SDL_ShowWindow(window_);
        } else {
            SDL_HideWindow(window_);
        }
        UpdateMapping();
    }

    bool IsMinimised() const override {
        return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    }

    uint32_t GetStyle() const override { return style_; }

    void SetStyle(uint32_t style) override {
        if (window_ != nullptr) {
            const bool wasFull = IsFullScreenStyle(style_);
            const bool full = IsFullScreenStyle(style);
            if (!wasFull) {
                (void)GetWindowRect();  // refresh the restored rectangle while it is still current
            }
            if (full && !wasFull) {
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else if (!full && wasFull) {
                SDL_SetWindowFullscreen(window_, 0);
                SDL_SetWindowBordered(window_, SDL_TRUE);
                SDL_SetWindowSize(window_, std::max(1, frameWidth_), std::max(1, frameHeight_));
            }
        }
        style_ = style;
        UpdateMapping();
    }

    Rect GetWindowRect() const override {
        if (window_ != nullptr && !IsFullScreenStyle(style_) && !IsMinimised()) {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window_, &x, &y);
            SDL_GetWindowSize(window_, &w, &h);
            restored_ = Rect{x, y, x + w, y + h};
        }
        return restored_;
    }

    void SetPlacement(int x, int y, int clientWidth, int clientHeight) override {
        restored_ = Rect{x, y, x + clientWidth, y + clientHeight};
        if (!IsFullScreenStyle(style_)) {
            frameWidth_ = clientWidth;
            frameHeight_ = clientHeight;
            if (window_ != nullptr) {
                if (IsMinimised()) {
                    SDL_RestoreWindow(window_);
                }
                SDL_SetWindowSize(window_, std::max(1, clientWidth), std::max(1, clientHeight));
                SDL_SetWindowPosition(window_, x, y);
            }
        }
        UpdateMapping();
    }

    void SetClientSize(int width, int height, bool redraw) override {
        frameWidth_ = width;
        frameHeight_ = height;
        if (window_ != nullptr && !IsFullScreenStyle(style_)) {
            SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
            restored_.right = restored_.left + width;
            restored_.bottom = restored_.top + height;
        }
        UpdateMapping();
        if (redraw) {
            Invalidate();
        }
    }

    void Move(int x, int y) override {
        const int w = restored_.Width(), h = restored_.Height();
        restored_ = Rect{x, y, x + w, y + h};
        if (window_ != nullptr && !IsFullScreenStyle(style_) && !IsMinimised()) {
            SDL_SetWindowPosition(window_, x, y);
        }
    }

    void Invalidate() override {
        if (window_ != nullptr) {
            Queue().InvalidatePaint();
        }
    }

    void BringToFront() override {
        if (window_ == nullptr) return;
        if (IsMinimised()) {
            SDL_RestoreWindow(window_);
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }

    void SetCapture(bool capture) override {
        if (window_ == nullptr) return;
        // Refused without the keyboard focus; the button presses that ask for it come with it.
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }

    void TrackMouseLeave() override { translator_.TrackMouseLeave(); }

    bool GetCursorPos(int& x, int& y) const override {
        if (window_ == nullptr) return false;
        int cx = 0, cy = 0;
        if (SDL_GetMouseFocus() == window_) {
            SDL_GetMouseState(&cx, &cy);
        } else {
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(window_, &wx, &wy);
            cx = gx - wx;
            cy = gy - wy;
        }
        translator_.MapToFrame(cx, cy, x, y);
        return true;
    }

    int ShowCursor(bool show) override {
        const bool before = cursor_.Visible();
        const int count = cursor_.Change(show);
        if (cursor_.Visible() != before) {
            SDL_ShowCursor(cursor_.Visible() ? SDL_ENABLE : SDL_DISABLE);
        }
        return count;
    }

    void ClipCursor(bool clip) override {
        if (window_ != nullptr) {
            SDL_SetWindowGrab(window_, clip ? SDL_TRUE : SDL_FALSE);
        }
    }

    void GetDrawableSize(int& width, int& height) const override {
        width = 0;
        height = 0;
        if (window_ != nullptr) {
            SDL_GL_GetDrawableSize(window_, &width, &height);
        }
    }

    void* SystemHandle() const override { return window_; }

    void Deliver(const Message& msg) override { (void)Send(msg); }

    Rect GetPresentRect() const override {
        int w = 0, h = 0;
        GetDrawableSize(w, h);
        const Rect fit = FitFrame(w, h, frameWidth_, frameHeight_);
        return (fit.Width() > 0) ? fit : Rect{0, 0, w, h};
    }

    void SetIcon(const uint32_t* pixels, int width, int height) override {
        if (window_ == nullptr || pixels == nullptr || width <= 0 || height <= 0 || width > 4096 ||
            height > 4096) {
            return;
        }
        // SDL copies the picture; the surface only borrows the pixels for the call.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface != nullptr) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
    }

    std::string ClassName() const override { return desc_.className; }

    bool Alive() const { return window_ != nullptr; }
    uint32_t Id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

    // The actual rectangle on the desktop, full screen included.
    Rect ActualRect() const {
        if (window_ == nullptr) return restored_;
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        return Rect{x, y, x + w, y + h};
    }

    // Turns one SDL event into queued messages; the two that need an answer at once
    // (WM_MOUSEACTIVATE, WM_SETCURSOR) are sent to the handler here.
    void Translate(const SDL_Event& ev) {
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_MOVED &&
            !IsFullScreenStyle(style_) && !IsMinimised()) {
            const int w = restored_.Width(), h = restored_.Height();
            restored_ = Rect{ev.window.data1, ev.window.data2, ev.window.data1 + w, ev.window.data2 + h};
        }
        // Local: a handler called from here may run a nested message loop.
        std::vector<Message> pending;
        translator_.Translate(ev, static_cast<uint16_t>(SDL_GetModState()), pending);
        if (ev.type == SDL_WINDOWEVENT) {
            UpdateMapping();
        }
        bool eatPress = false;
        for (const Message& msg : pending) {
            switch (msg.message) {
            case WM_MOUSEACTIVATE: {
                const int64_t answer = Send(msg);
                eatPress = answer == MA_ACTIVATEANDEAT || answer == 4;  // 4: no activation, eaten
                break;
            }
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                if (!eatPress) {
                    Queue().Post(msg);
                }
                eatPress = false;
                break;
            case WM_MOUSEMOVE:
                (void)Send(Message{WM_SETCURSOR, 0,
                                   static_cast<int64_t>(HTCLIENT | (uint32_t{WM_MOUSEMOVE} << 16))});
                Queue().Post(msg);
                break;
            default: Queue().Post(msg); break;
            }
        }
    }

    // The handler first, then the default handling of what it left.
    int64_t Send(const Message& msg) {
        int64_t result = 0;
        const bool handled = handler_ ? handler_(msg, result) : false;
        if (!handled) {
            result = 0;
            switch (msg.message) {
            case WM_CLOSE: Destroy(); break;
            case WM_MOUSEACTIVATE: result = MA_ACTIVATE; break;
            default: break;
            }
        }
        return result;
    }

    void Destroy() {
        if (window_ == nullptr || destroying_) return;
        destroying_ = true;
        (void)Send(Message{WM_DESTROY, 0, 0});
        if (!cursor_.Visible()) {
            SDL_ShowCursor(SDL_ENABLE);
        }
        SDL_SetWindowGrab(window_, SDL_FALSE);
        SDL_CaptureMouse(SDL_FALSE);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    void UpdateMapping() {
        int w = frameWidth_, h = frameHeight_;
        if (window_ != nullptr) {
            SDL_GetWindowSize(window_, &w, &h);
        }
        translator_.SetFrameMapping(w, h, frameWidth_, frameHeight_);
    }

    WindowDesc desc_;
    MessageHandler handler_;
    SDL_Window* window_ = nullptr;
    uint32_t style_;
    int frameWidth_, frameHeight_;  // the interface frame: the client size the engine asked for
    mutable Rect restored_;         // last windowed rectangle
    SdlEventTranslator translator_;
    CursorCounter cursor_;
    bool destroying_ = false;
};

SdlWindow* NewestLiveWindow() {
    auto& list = Windows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->Alive()) return *it;
    }
    return nullptr;
}

// Moves every waiting SDL event into the queue as messages. Without a window the events stay
// with SDL, so a SIGTERM before the window exists still closes it once it does.
void Pump() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || NewestLiveWindow() == nullptr) {
        return;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        SdlWindow* target = NewestLiveWindow();
        if (target == nullptr) {
            return;
        }
        uint32_t id = 0;
        switch (ev.type) {
        case SDL_WINDOWEVENT: id = ev.window.windowID; break;
        case SDL_MOUSEMOTION: id = ev.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = ev.button.windowID; break;
        case SDL_MOUSEWHEEL: id = ev.wheel.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: id = ev.key.windowID; break;
        case SDL_TEXTINPUT: id = ev.text.windowID; break;
        default: break;
        }
        if (id != 0) {
            for (SdlWindow* w : Windows()) {
                if (w->Alive() && w->Id() == id) target = w;
            }
        }
        target->Translate(ev);
    }
}

}  // namespace

bool StartWindowSystem() {
    if (g_started) {
        return true;
    }
    // The close box must give one WM_CLOSE, not a second one through SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(kSdlSubsystems) != 0) {
        return false;
    }
    // Held for the whole run: without it every window's destruction unloads the GL driver, and
    // the next window loads it again.
    SDL_GL_LoadLibrary(nullptr);
    g_started = true;
    return true;
}

void StopWindowSystem() {
    if (!g_started || NewestLiveWindow() != nullptr) {
        return;
    }
    g_started = false;
    SDL_QuitSubSystem(kSdlSubsystems);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

std::unique_ptr<NativeWindow> NativeWindow::Create(const WindowDesc& desc, MessageHandler handler) {
    auto window = std::make_unique<SdlWindow>(desc, std::move(handler));
    if (!window->Open()) {
        return nullptr;
    }
    return window;
}

NativeWindow* FindWindowByClass(const std::string& className) {
    for (SdlWindow* w : Windows()) {
        if (w->Alive() && w->ClassName() == className) return w;
    }
    return nullptr;
}

bool PeekMessage(Message& out, bool remove) {
    Pump();
    return Queue().Take(out, remove);
}

bool GetMessage(Message& out) {
    for (;;) {
        Pump();
        if (Queue().Take(out, true)) {
            return out.message != WM_QUIT;
        }
        // Short waits, so that messages posted from other threads are seen too.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && NewestLiveWindow() != nullptr) {
            SDL_WaitEventTimeout(nullptr, 10);
        } else {
            SleepMs(10);
        }
    }
}

void DispatchMessage(const Message& msg) {
    if (msg.message == WM_QUIT) return;
    FollowKeyState(msg);
    if (SdlWindow* w = NewestLiveWindow()) {
        (void)w->Send(msg);
    }
}

void PostQuitMessage(int code) { Queue().PostQuit(code); }

void PostMessage(const Message& msg) { Queue().Post(msg); }

std::vector<MonitorInfo> EnumMonitors() {
    std::vector<MonitorInfo> monitors;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return monitors;
    }
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{}, usable{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) {
            usable = bounds;
        }
        MonitorInfo info;
        info.monitor = Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        info.work = Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
        info.primary = (i == 0);
        monitors.push_back(info);
    }
    return monitors;
}

bool MonitorFromWindow(const NativeWindow& window, MonitorInfo& out) {
    const std::vector<MonitorInfo> monitors = EnumMonitors();
    const auto* sdl = dynamic_cast<const SdlWindow*>(&window);
    const Rect rect = sdl ? sdl->ActualRect() : window.GetWindowRect();
    const int index = PickMonitor(rect, monitors);
    if (index < 0) {
        return false;
    }
    out = monitors[static_cast<size_t>(index)];
    return true;
}

bool IsShiftHeld() {
    if (g_keyOverride) return g_overrideShift;
    if (g_dispatchedShift.known) return g_dispatchedShift.down;
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

bool IsCtrlHeld() {
    if (g_keyOverride) return g_overrideCtrl;
    if (g_dispatchedCtrl.known) return g_dispatchedCtrl.down;
    return (SDL_GetModState() & KMOD_CTRL) != 0;
}

namespace {
bool g_capsOverride = false;
bool g_overrideCaps = false;
}  // namespace

bool IsCapsLockOn() {
    if (g_capsOverride) return g_overrideCaps;
    return (SDL_GetModState() & KMOD_CAPS) != 0;
}

void SetCapsLockOverride(bool enabled, bool on) {
    g_capsOverride = enabled;
    g_overrideCaps = on;
}

void SetKeyStateOverride(bool enabled, bool shift, bool ctrl) {
    g_keyOverride = enabled;
    g_overrideShift = shift;
    g_overrideCtrl = ctrl;
}

}  // namespace platform::os
