#pragma once
// Presenting (GlPresent.cpp): where the back buffer lives (the window's own framebuffer when the
// frame fills it 1:1 and showing keeps the window's pixels, else an off-screen texture) and the
// moves between the two, showing a frame by a swap or a copy, the off-screen frame scaled and
// letterboxed into the window (where the window holds the last frame, only around what changed),
// and the test modes that spoil or capture what was shown.

#include "platform/gpu/FrameScaler.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gpu {

// The window system's side of showing a frame (GlWindowSystem.cpp), for the current context.
// EGL: asks swaps to keep the back buffer's pixels; true when they will.
bool EglSwapKeepsBackBuffer();
// GLX: true when the back buffer can be shown by copying it into the window, which leaves it as
// it was (GLX_MESA_copy_sub_buffer).
bool CanShowByCopy();
// A part of the window in GL's window coordinates (rows from the bottom).
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Shows these parts of the back buffer (GLX_MESA_copy_sub_buffer); false when the window
// system refused (the window's GL buffers no longer have the window's size).
bool ShowByCopy(const WindowRect* rects, size_t count);

// True when GL draws on the CPU (a software rasteriser): there a pass of the rasteriser costs
// the CPU its threads' wake-ups, whatever it draws.
bool RendererDrawsOnCpu();

// Pixels put into the current GLX window straight from memory, by the X server's own requests,
// past the window's GL buffers (which then no longer hold what the window shows). The image lives
// in memory shared with the X server where it offers that (MIT-SHM), so that a put sends no
// pixels; else it is sent, and without a window it is only kept (a test mode).
class WindowPixels {
public:
    WindowPixels() = default;
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // For the current GLX window: true when its visual takes 32-bit BGRA pixels as they are
    // (24 bits of TrueColor, least significant byte first).
    bool Open();
    // Lets the window and the image go.
    void Close();
    // The image of width x height (top row first) that Send puts from, kept from one frame to the
    // next; made anew, black, where it had another size or was dropped (`made` says so).
    uint32_t* Image(int width, int height, bool& made);
    // The image no longer holds what the window shows.
    void DropImage();
    // Puts go out between Begin and End, each part of the image to the same place in the window
    // (Send), as soon as it is sent. Begin is false when no window is open; End waits for the X
    // server to take them all, and is false when it refused any.
    bool Begin();
    void Send(const Rect& part);
    bool End();

private:
    struct Shared;  // the image's memory shared with the X server
    bool MakeShared(int width, int height);
    void* display_ = nullptr;  // Display*
    void* visual_ = nullptr;   // Visual*
    unsigned long window_ = 0;
    int depth_ = 0;
    bool shareable_ = false;  // the X server offers shared images and took none amiss
    Shared* shared_ = nullptr;
    struct Sending;  // the requests out between Begin and End
    Sending* sending_ = nullptr;
    std::vector<uint32_t> own_;  // the image where it is not shared
    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace platform::gpu
