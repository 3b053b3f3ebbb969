// A real window on SDL's offscreen driver (set by CTest): create, pump, close, destroy.

#include "platform/os/NativeWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace platform::os {
namespace {

struct Recorder {
    std::vector<Message> seen;
    bool handleClose = false;
    int64_t mouseActivate = -1;  // answer to WM_MOUSEACTIVATE; -1 leaves it unhandled
    MessageHandler Handler() {
        return [this](const Message& msg, int64_t& result) {
            seen.push_back(msg);
            if (msg.message == WM_DESTROY) PostQuitMessage(0);
            if (msg.message == WM_MOUSEACTIVATE && mouseActivate >= 0) {
                result = mouseActivate;
                return true;
            }
            if (msg.message == WM_CLOSE && handleClose) {
                result = 0;
                return true;
            }
            return false;
        };
    }
    int Count(uint32_t id) const {
        int n = 0;
        for (const Message& m : seen) n += m.message == id;
        return n;
    }
};

// Dispatches everything waiting; true when WM_QUIT came.
bool PumpAll(Recorder& /*rec*/) {
    Message m;
    for (int i = 0; i < 1000 && PeekMessage(m, true); ++i) {
        if (m.message == WM_QUIT) return true;
        DispatchMessage(m);
    }
    return false;
}

std::unique_ptr<NativeWindow> MakeWindow(Recorder& rec, uint32_t style = WS_WINDOWED_GAME) {
    WindowDesc desc;
    desc.title = "Smoke \xC3\xA9";
    desc.className = desc.title + "_Render";
    desc.style = style;
    return NativeWindow::Create(desc, rec.Handler());
}

#define SKIP_WITHOUT_WINDOW(w)                                                                      \
    if (!(w)) {                                                                                     \
        GTEST_SKIP() << "the video driver cannot create an OpenGL window here: " << SDL_GetError(); \
    }

TEST(WindowSmokeTest, CreatePumpCloseDestroy) {
    Recorder rec;
    auto window = MakeWindow(rec);
    SKIP_WITHOUT_WINDOW(window);
    ASSERT_FALSE(rec.seen.empty());
    EXPECT_EQ(rec.seen[0].message, WM_CREATE);
    EXPECT_EQ(rec.seen[0].lParam, reinterpret_cast<int64_t>(window.get()));
    EXPECT_EQ(FindWindowByClass("Smoke \xC3\xA9_Render"), window.get());
    EXPECT_EQ(FindWindowByClass("other_Render"), nullptr);
    ASSERT_NE(window->SystemHandle(), nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->SystemHandle())) & SDL_WINDOW_OPENGL,
              uint32_t{SDL_WINDOW_OPENGL});

    window->SetPlacement(40, 30, 1024, 768);
    window->Show(true);
    int w = 0, h = 0;
    window->GetDrawableSize(w, h);
    EXPECT_GE(w, 1024);
    EXPECT_GE(h, 768);
    const Rect rect = window->GetWindowRect();
    EXPECT_EQ(rect.Width(), 1024);
    EXPECT_EQ(rect.Height(), 768);
    EXPECT_FALSE(EnumMonitors().empty());
    MonitorInfo mon;
    EXPECT_TRUE(MonitorFromWindow(*window, mon));

    EXPECT_EQ(window->ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(window->ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    window->Invalidate();
    PostMessage(Message{WM_KEYDOWN, 'A', 0});
    EXPECT_FALSE(PumpAll(rec));
    EXPECT_EQ(rec.Count(WM_KEYDOWN), 1);
    EXPECT_GE(rec.Count(WM_PAINT), 1);

    // The close box and a quit request together make one close request.
    rec.seen.clear();
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    ev.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->SystemHandle()));
    SDL_PushEvent(&ev);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Unhandled, the close request destroys the window, whose WM_DESTROY posts the quit.
    EXPECT_TRUE(PumpAll(rec));
    EXPECT_EQ(rec.Count(WM_CLOSE), 1);
    EXPECT_EQ(rec.Count(WM_DESTROY), 1);
    EXPECT_EQ(window->SystemHandle(), nullptr);
    EXPECT_EQ(FindWindowByClass("Smoke \xC3\xA9_Render"), nullptr);
    window.reset();
    EXPECT_EQ(rec.Count(WM_DESTROY), 1);
}

TEST(WindowSmokeTest, TerminationSignalIsOneHandledCloseRequest) {
    Recorder rec;
    rec.handleClose = true;
    auto window = MakeWindow(rec);
    SKIP_WITHOUT_WINDOW(window);
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
        GTEST_SKIP() << "SDL did not take over SIGTERM in this process";
    }
    PumpAll(rec);
    rec.seen.clear();
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_FALSE(PumpAll(rec));
    EXPECT_EQ(rec.Count(WM_CLOSE), 1);           // both waited together: one request
    EXPECT_NE(window->SystemHandle(), nullptr);  // handled: the window stays
    window.reset();
    EXPECT_EQ(rec.Count(WM_DESTROY), 1);
    // A new window starts with an empty queue: the old window's quit is gone.
    Recorder rec2;
    auto again = MakeWindow(rec2);
    ASSERT_TRUE(again);
    EXPECT_FALSE(PumpAll(rec2));
}

SDL_Event ButtonEvent(NativeWindow& window, bool down, int x, int y) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.SystemHandle()));
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}

TEST(WindowSmokeTest, ActivatingClickIsEatenWhenTheHandlerSaysSo) {
    Recorder rec;
    auto window = MakeWindow(rec);
    SKIP_WITHOUT_WINDOW(window);
    const uint32_t icon[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u};
    window->SetIcon(icon, 2, 2);
    window->Show(true);
    PumpAll(rec);
    // The offscreen window never has the focus, so each press first asks for activation.
    rec.mouseActivate = MA_ACTIVATEANDEAT;
    rec.seen.clear();
    SDL_Event down = ButtonEvent(*window, true, 10, 10), up = ButtonEvent(*window, false, 10, 10);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    PumpAll(rec);
    EXPECT_EQ(rec.Count(WM_MOUSEACTIVATE), 1);
    EXPECT_EQ(rec.Count(WM_SETCURSOR), 1);  // asked before the move that places the click
    EXPECT_EQ(rec.Count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(rec.Count(WM_LBUTTONUP), 1);  // the release still comes
    // Activation without eating lets the press through; so does the default answer.
    for (int64_t answer : {int64_t{MA_ACTIVATE}, int64_t{-1}}) {
        rec.mouseActivate = answer;
        rec.seen.clear();
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
        PumpAll(rec);
        EXPECT_EQ(rec.Count(WM_LBUTTONDOWN), 1) << answer;
        EXPECT_EQ(rec.Count(WM_LBUTTONUP), 1) << answer;
    }
    // The test hook goes the same way as the system's messages, default handling included.
    window->Deliver(Message{WM_CLOSE, 0, 0});
    EXPECT_EQ(window->SystemHandle(), nullptr);
    EXPECT_EQ(rec.Count(WM_DESTROY), 1);
}

TEST(WindowSmokeTest, FullScreenPresentsTheFrameLetterboxed) {
    Recorder rec;
    auto window = MakeWindow(rec);
    SKIP_WITHOUT_WINDOW(window);
    window->Show(true);
    PumpAll(rec);
    window->SetStyle(WS_POPUP);
    window->SetClientSize(800, 600, true);
    PumpAll(rec);
    EXPECT_EQ(window->GetStyle(), uint32_t{WS_POPUP});
    int dw = 0, dh = 0;
    window->GetDrawableSize(dw, dh);
    const Rect present = window->GetPresentRect();
    // Whatever the desktop's size, the frame keeps its 4:3 aspect inside the drawable.
    EXPECT_LE(present.Width(), dw);
    EXPECT_LE(present.Height(), dh);
    EXPECT_NEAR(present.Width() * 3.0, present.Height() * 4.0, 4.0);
    window->SetStyle(WS_WINDOWED_GAME);
    window->SetClientSize(1024, 768, false);
    PumpAll(rec);
    const Rect rect = window->GetWindowRect();
    EXPECT_EQ(rect.Width(), 1024);
    EXPECT_EQ(rect.Height(), 768);
}

}  // namespace
}  // namespace platform::os
