#pragma once
// The engine's one top-level window and the message queue behind it, standing in for the desktop
// system's window, message loop, mouse capture, cursor and monitor calls.
//
// Every event of the real window system reaches the engine as a Message (Messages.h) through the
// handler given at creation, except WM_QUIT, which only ends GetMessage/PeekMessage loops.
// Coordinates in messages are client coordinates of the 1024 x 768 (or start-up record sized)
// interface frame; in scaled full screen the layer maps the pointer back into that frame.

#include "platform/os/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::os {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct MonitorInfo {
    Rect monitor;  // whole display, desktop coordinates
    Rect work;     // usable area (without panels)
    bool primary = false;
};

// Called for every message of the window. Returns true when the message was handled; result is
// what the message answers to the system (WM_MOUSEACTIVATE's activation mode, WM_SETCURSOR's).
// Unhandled messages get the default handling (WM_CLOSE unhandled destroys the window).
using MessageHandler = std::function<bool(const Message& msg, int64_t& result)>;

struct WindowDesc {
    std::string title;      // caption, UTF-8
    std::string className;  // title + "_Render": names the window for the single-instance raise
    int clientWidth = 1024;
    int clientHeight = 768;
    uint32_t style = WS_WINDOWED_GAME;  // WS_WINDOWED_GAME or WS_POPUP
    uint32_t backgroundColor = 0;       // 0x00RRGGBB, shown before the first frame
};

class NativeWindow {
public:
    // Creates the window hidden and sends WM_CREATE through handler before returning; its
    // lParam is the new NativeWindow*, so the handler can place the window (a result of -1
    // refuses it). Starts the window system when needed and empties the message queue when no
    // other window lives. Null when the window system is not available or refuses the window.
    static std::unique_ptr<NativeWindow> Create(const WindowDesc& desc, MessageHandler handler);

    // Sends WM_DESTROY (which posts WM_QUIT by convention of the handler) and destroys the window.
    virtual ~NativeWindow() = default;

    virtual void Show(bool show) = 0;
    virtual bool IsMinimised() const = 0;
    virtual uint32_t GetStyle() const = 0;
    // WS_WINDOWED_GAME or WS_POPUP. WS_POPUP makes the window cover its display (desktop-size,
    // no mode change) and shows the client frame scaled and letterboxed.
    virtual void SetStyle(uint32_t style) = 0;

    // Window rectangle in desktop coordinates (the restored rectangle when minimised or full
    // screen). The desktop's own frame is not counted: some desktops tell its size only after
    // the window is shown, and a saved position must come back where it was.
    virtual Rect GetWindowRect() const = 0;
    // Restored placement: left/top as GetWindowRect gives them, client size in pixels.
    virtual void SetPlacement(int x, int y, int clientWidth, int clientHeight) = 0;
    virtual void SetClientSize(int width, int height, bool redraw) = 0;
    virtual void Move(int x, int y) = 0;  // no resize, no activation, not topmost
    virtual void Invalidate() = 0;        // a WM_PAINT follows
    virtual void BringToFront() = 0;      // restore when minimised, raise and focus

    virtual void SetCapture(bool capture) = 0;
    virtual void TrackMouseLeave() = 0;  // one WM_MOUSELEAVE when the pointer next leaves
    // Pointer position in client coordinates (interface frame); false when unknown.
    virtual bool GetCursorPos(int& x, int& y) const = 0;
    // The system cursor's display counter: show increments, hide decrements, visible while >= 0.
    // Returns the new count.
    virtual int ShowCursor(bool show) = 0;
    virtual void ClipCursor(bool clip) = 0;

    // The drawable's size in pixels (high-DPI aware), for the GPU layer.
    virtual void GetDrawableSize(int& width, int& height) const = 0;
    // The window system's own window object (an SDL_Window*), for the GPU layer only.
    virtual void* SystemHandle() const = 0;

    // Test hook: feed a message as if the window system had sent it.
    virtual void Deliver(const Message& msg) = 0;

    // Where the client frame shows inside the drawable, in drawable pixels: the whole drawable
    // when windowed, the scaled and letterboxed frame in full screen (FitFrame, WindowGeometry.h).
    virtual Rect GetPresentRect() const {
        int w = 0, h = 0;
        GetDrawableSize(w, h);
        return Rect{0, 0, w, h};
    }
    // The window's icon: width x height pixels 0xAARRGGBB, rows top first. Copied.
    virtual void SetIcon(const uint32_t* /*pixels*/, int /*width*/, int /*height*/) {}
    // The class name the window was created with (WindowDesc::className).
    virtual std::string ClassName() const { return {}; }
};

// Starts the window system once per process (video, events and timers; Create starts it when
// needed). Later calls only report success. False when no display is available.
bool StartWindowSystem();
// Shuts it down at the end of the run; does nothing while a window lives.
void StopWindowSystem();

// The live window of this process created with className, or null. Main thread only.
NativeWindow* FindWindowByClass(const std::string& className);

// The message queue of the calling (main) thread.
// Pumps the window system; true when a message is waiting (removed when remove is true).
bool PeekMessage(Message& out, bool remove);
// Waits for the next message; false when it is WM_QUIT.
bool GetMessage(Message& out);
// Sends a message taken from the queue to its window's handler.
void DispatchMessage(const Message& msg);
// Posts WM_QUIT with the given code.
void PostQuitMessage(int code);
// Posts a message for the window, delivered in order by DispatchMessage.
void PostMessage(const Message& msg);

std::vector<MonitorInfo> EnumMonitors();
// The monitor that holds most of the window; false when unknown.
bool MonitorFromWindow(const NativeWindow& window, MonitorInfo& out);

// Shift and Ctrl held as of the key message being dispatched, else right now (best effort before
// the window has the keyboard focus).
bool IsShiftHeld();
bool IsCtrlHeld();
// Test hook: pretend these keys are held.
void SetKeyStateOverride(bool enabled, bool shift, bool ctrl);
// Caps Lock toggled on right now.
bool IsCapsLockOn();
// Test hook: pretend Caps Lock is on or off.
void SetCapsLockOverride(bool enabled, bool on);

}  // namespace platform::os
