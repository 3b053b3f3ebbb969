#pragma once
// Presenting (GlPresent.cpp): where the back buffer lives (the window's own framebuffer when the
// frame fills it 1:1 and showing keeps the window's pixels, else an off-screen texture) and the
// moves between the two, showing a frame by a swap or a copy, the off-screen frame scaled and
// letterboxed into the window (where the window holds the last frame, only around what changed),
// and the test modes that spoil or capture what was shown.

#include "platform/gpu/Device.h"
#include "platform/gpu/FrameScaler.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Window;

namespace platform::gpu {

class GlSurface;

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
// Waits for the copies still out and gives the X error handler back where ShowByCopy took it.
void StopShowingByCopy();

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

// The window's side of presenting: what its framebuffer offers, how a frame is shown in it (a
// swap, a copy, or pixels put from memory), whether it holds the last frame shown off-screen,
// and the test modes that spoil or capture what was shown. Owned by the device, for its window.
class WindowPresenter {
public:
    WindowPresenter() = default;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // For the window of the current context: what its framebuffer offers, for drawing the back
    // buffer straight into it.
    void ReadWindowFormat(SDL_Window* window);
    // Works out how frames are shown, for the current context and its swap interval.
    void QuerySwapBehaviour();
    // A new back buffer: the window shows none of its frames, its channel order is asked anew.
    void NewBackBuffer() {
        windowShowsFrame_ = false;
        frameReadFormat_ = 0;
    }
    // The back buffer moved: the window no longer holds its frame as shown off-screen.
    void ForgetShownFrame() { windowShowsFrame_ = false; }
    // Lets the window's image go, while the window's display lives.
    void Close() {
        windowPixels_.Close();
        StopShowingByCopy();
    }

    // The window's framebuffer can stand in for a back buffer of `params` now: the frame fills
    // it 1:1, its buffers take the format and depth, and showing keeps its pixels.
    bool CanHoldBackBuffer(const PresentParameters& params) const;
    // An X8R8G8B8 back buffer in a window with alpha bits: its alpha stays 1 (cleared to 1,
    // never written), so that destination-alpha blending reads what it would off-screen.
    bool KeepsAlphaOne(Format backBufferFormat) const {
        return windowAlphaBits_ > 0 && backBufferFormat != kFmtA8R8G8B8;
    }
    bool HasStencilBits() const { return windowStencilBits_ > 0; }
    bool SwapKeepsWindow() const { return swapKeepsWindow_ && !spoilAfterSwap_; }

    // Shows the window's back buffer, composed for a drawable of width x height: the parts given
    // (all of it without them) by a copy where frames are shown by copies, else by a swap. True
    // when the back buffer still holds the frame afterwards. Leaves the window's framebuffer
    // bound where a test mode spoils it.
    bool ShowFrame(int width, int height, const std::vector<WindowRect>* parts = nullptr);
    // What the off-screen back buffer offers for showing it.
    struct OffScreenFrame {
        GlSurface* surface;
        GLuint texture;
        int width, height;
        const std::vector<Rect>* damage;  // what changed since the last frame; null: anything
    };
    // Draws `texture` over a part of the bound framebuffer, as the device's CopyTexture does.
    using CopyTexture =
        std::function<bool(GLuint texture, GLint filter, const WindowRect& viewport, const float corners[4])>;
    // The off-screen back buffer into the window, scaled to fit: where the window holds the last
    // frame, only around what this frame changed. Leaves the window's framebuffer bound.
    void PresentOffScreen(const OffScreenFrame& frame, const CopyTexture& copy, Counters& counters);

    // Test modes.
    void SpoilAfterSwap(bool on) { spoilAfterSwap_ = on; }
    bool SpoilsAfterSwap() const { return spoilAfterSwap_; }
    void CaptureShownFrames(bool on) { captureShown_ = on; }
    Result ReadShownPixels(const Rect& rect, void* dst, int32_t pitch) const;
    // Puts go into the image alone, taken or refused; the context must be current.
    void PutFramesInMemory(Device::MemoryPut mode);

private:
    // The window's pixels within one pixel of what changed, for a frame of bw x bh shown at
    // x0, y0 (rows from the bottom), w x h.
    static std::vector<WindowRect> ChangedWindowParts(const std::vector<Rect>& damage, int bw, int bh, int x0,
                                                      int y0, int w, int h);
    // The frame made on the CPU and put into the window straight (putScaled_): only `parts` (rows
    // from the bottom) where the window's image holds what the window shows, else all of it.
    // False when the window refused it.
    bool PutScaled(const FramePlacement& placement, int windowWidth, int windowHeight,
                   const std::vector<WindowRect>* parts);
    void CaptureWindow();

    SDL_Window* window_ = nullptr;
    // The window's framebuffer: its alpha, depth and stencil bits.
    GLint windowAlphaBits_ = 0, windowDepthBits_ = 0, windowStencilBits_ = 0;
    bool windowSingleBuffered_ = false;  // a swap has no second buffer to show
    bool swapKeepsWindow_ = false;       // the driver keeps the window's pixels over a swap
    bool showByCopy_ = false;            // frames are shown by a copy, not a swap (GLX)
    // Shown by a copy where GL draws on the CPU: the off-screen frame is scaled here instead, into
    // windowPixels_'s image (the window's pixels, top row first), and put into the window from there.
    bool putScaled_ = false;
    WindowPixels windowPixels_;
    std::vector<uint32_t> framePixels_;
    GLenum frameReadFormat_ = 0;   // the order the frame is read in (GL_BGRA or GL_RGBA); 0: not asked yet
    bool spoilAfterSwap_ = false;  // test mode: the window's pixels are ruined by each swap
    bool captureShown_ = false;    // test mode: what each swap shows is kept in shown_
    Device::MemoryPut memoryPut_ = Device::MemoryPut::Off;  // test mode: puts go into the image alone
    std::vector<uint8_t> shown_;                            // BGRA rows, top row first
    int32_t shownWidth_ = 0, shownHeight_ = 0;
    // Off-screen: the window holds the last frame shown, scaled into a drawable of this size.
    bool windowShowsFrame_ = false;
    int32_t windowFrameWidth_ = 0, windowFrameHeight_ = 0;
    // The drawable's size at the last swap: the window's GL buffers took it, and keep it until
    // the next swap, so a copy is shown only at that size.
    int32_t copyWidth_ = -1, copyHeight_ = -1;
};

}  // namespace platform::gpu
