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
// past the window's GL buffers (which then no longer hold what the window shows).
class WindowPixels {
public:
    WindowPixels() = default;
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // For the current GLX window: true when its visual takes 32-bit BGRA pixels as they are
    // (24 bits of TrueColor, least significant byte first).
    bool Open();
    void Close() { display_ = nullptr; }
    // Puts these parts of `image` (width x height, top row first) at the same places in the
    // window, and waits for the X server to take them; false when it refused.
    bool Put(const uint32_t* image, int width, int height, const Rect* parts, size_t count);

private:
    void* display_ = nullptr;  // Display*
    void* visual_ = nullptr;   // Visual*
    unsigned long window_ = 0;
    int depth_ = 0;
};

}  // namespace platform::gpu
