#pragma once
// Render targets (GlTargets.cpp): the colour and depth surfaces draws go to and their
// framebuffer, the back buffer (an off-screen texture, or the window's own framebuffer where the
// frame fills the window 1:1) and its moves between the two, clears (a whole depth clear waits
// for the first draw that tests depth), and copies between surfaces. Here also the rectangle
// arithmetic the other parts share.

#include "platform/gpu/GpuTypes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

namespace platform::gpu {

class GlDevice;
class GlSurface;

// A clear of the bound depth surface not yet made (bits 0: none).
struct PendingDepthClear {
    GLbitfield bits = 0;
    float z = 1.0f;
    GLint stencil = 0;
};

// The targets of one device, and the framebuffers it binds them in. The context must be current
// for every call that reaches GL.
class RenderTargets {
public:
    // What the window's framebuffer is like, for the back buffer while it lives there.
    struct WindowFramebuffer {
        bool keepsAlphaOne =
            false;                 // an X8R8G8B8 back buffer's alpha stays 1 (WindowPresenter::KeepsAlphaOne)
        bool stencilBits = false;  // its depth buffer carries stencil bits
    };
    // A colour surface and the depth surface drawn with it (null: none); neither owned.
    struct Binding {
        GlSurface* target;
        GlSurface* depth;
    };

    RenderTargets() = default;
    ~RenderTargets();  // the back buffer's surfaces, after the context has gone
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // The framebuffers, and the back buffer's surfaces for `device`.
    void Make(GlDevice* device);
    // Lets the framebuffers and the back buffer's texture and depth buffer go.
    void Delete();
    // A new back buffer for `params` off-screen: a texture (and a depth buffer with an automatic
    // one) of its size, black, depth at the far plane, bound for drawing; false when it is larger
    // than `maxTextureSize` or GL cannot make it.
    bool MakeBackBuffer(const PresentParameters& params, GLint maxTextureSize);
    void SetWindowFramebuffer(const WindowFramebuffer& window) { window_ = window; }
    // A new back buffer starts in the window (cleared there) or in its texture.
    void StartBackBuffer(bool inWindow);
    // Moves the back buffer between the window and its texture, pixels included.
    void MoveBackBuffer(bool inWindow, Counters& counters);
    // The back buffer was paired with a depth surface the window cannot take: it stays
    // off-screen until a reset forgets it.
    void RefuseWindow() { windowRefused_ = true; }
    void ForgetWindowRefusal() { windowRefused_ = false; }
    bool WindowRefused() const { return windowRefused_; }

    // The back buffer and the automatic depth surface drawn with it (null without one).
    void BindDefaults(bool autoDepth);
    void Bind(const Binding& b);
    // What is bound now, exchanged for `b`.
    Binding Exchange(const Binding& b);
    // A resource goes: a target of it falls back to the back buffer (true; the viewport is to
    // cover it again), and a depth surface of it to none. The device holds no reference on them.
    bool LetGo(const void* resource);
    // The bound framebuffer may no longer be the target's: it is bound afresh at the next draw.
    void Unbound() { dirty_ = true; }
    // Binds the framebuffer draws to texture targets go to (it is bound afresh at the next draw).
    void BindOwnFramebuffer();

    // Binds the target's framebuffer. Its depth surface is attached with it, except while depth
    // is left out (SetDepthFree): then only once a draw or clear needs depth (`needDepth`). A
    // framebuffer without depth lets a software rasteriser take its fast paths for 2-D drawing.
    void BindFramebuffer(bool needDepth = false);
    // While on, a recorded frame that tests no depth is drawn into a framebuffer without it.
    void SetDepthFree(bool on);
    bool DepthFree() const { return depthFree_; }
    // A clear of the target inside the viewport `vp` (no checks, no log); `depthWhole`: the depth
    // and stencil part covers the whole target, whatever the rectangles.
    void Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
               uint32_t stencil, const Viewport& vp, bool depthWhole = false);
    // The depth clear waiting for a draw that tests depth, made now.
    void ClearPendingDepth();
    // One checked rectangle of a copy between surfaces; false when the source cannot be read.
    bool CopyRect(GlSurface* src, GlSurface* dst, const Rect& r, const Point& p, Counters& counters);

    GlSurface* Target() const { return target_; }
    GlSurface* Depth() const { return depth_; }
    // A depth surface with a depth buffer is bound.
    bool HasDepth() const;
    // `vp` takes in every pixel of the target.
    bool Covers(const Viewport& vp) const;
    GlSurface* BackBuffer() const { return backBuffer_; }
    GlSurface* AutoDepth() const { return autoDepth_; }
    GLuint BackTexture() const { return backTex_; }
    bool BackBufferInWindow() const { return inWindow_; }
    // The back buffer surface while it lives in the window's framebuffer.
    bool IsWindowBackBuffer(const GlSurface* s) const { return inWindow_ && s == backBuffer_; }
    // Draws go to the window's framebuffer, whose rows run bottom-up.
    bool DrawingToWindow() const { return inWindow_ && target_ == backBuffer_; }
    bool WindowKeepsAlphaOne() const { return window_.keepsAlphaOne; }
    // The framebuffer surfaces are attached to for reading.
    GLuint ReadFramebuffer() const { return readFbo_; }

private:
    // Window <-> backTex_, rows turned over (the two store them in opposite orders).
    void CopyWindowToBackTexture(Counters& counters);
    void CopyBackTextureToWindow(Counters& counters);

    GLuint drawFbo_ = 0, readFbo_ = 0, copyFbo_ = 0;
    GLuint backTex_ = 0, backDepth_ = 0;
    GlSurface* backBuffer_ = nullptr;  // owned
    GlSurface* autoDepth_ = nullptr;   // owned; only with an automatic depth buffer
    bool inWindow_ = false;            // the back buffer is the window's framebuffer
    bool windowRefused_ = false;       // a depth surface the window cannot take was paired with it
    WindowFramebuffer window_;
    GlSurface* target_ = nullptr;  // the back buffer or a texture level
    GlSurface* depth_ = nullptr;
    bool dirty_ = true;         // drawFbo_'s colour attachment (or the window's binding) is to be set again
    bool depthFree_ = false;    // while a recorded frame that tests no depth is drawn
    GLuint attachedDepth_ = 0;  // drawFbo_'s depth attachment
    PendingDepthClear pendingDepth_;
};

inline Rect ViewportRect(const Viewport& v) {
    return Rect{int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height)};
}

// Empty (right <= left or bottom <= top) when they do not overlap.
inline Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The box around both.
inline Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Every pixel of `r` is in `outer`.
inline bool Contains(const Rect& outer, const Rect& r) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

inline uint64_t Area(const Rect& r) {
    return r.left < r.right && r.top < r.bottom ? uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) : 0;
}

}  // namespace platform::gpu
