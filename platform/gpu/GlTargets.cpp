// Render targets: the surfaces draws go to and their framebuffer, the back buffer and its
// moves, clears, and copies between surfaces.

#include "platform/gpu/GlTargets.h"

#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace platform::gpu {

// Directs draws, clears and copies to the right framebuffer while the back buffer lives either in
// a texture or in the window. Bind notes a colour and depth pair and marks the attachments stale;
// BindFramebuffer attaches them when a draw or clear comes. A whole depth clear is held in
// pendingDepth_ and must be made while its surfaces are still bound: MoveBackBuffer and LetGo do
// so before colour goes elsewhere, whereas Bind leaves it to its caller. The GlDevice calls at the
// end check their arguments, deal with recorded work and make the context current before they
// reach GL through these methods.
RenderTargets::~RenderTargets() {
    delete backBuffer_;
    delete autoDepth_;
}

void RenderTargets::Make(GlDevice* device) {
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &copyFbo_);
    // These two surface objects last as long as the targets do. MakeBackBuffer later gives them
    // new GL names through SetImplicit, so pointers to them stay good when the back buffer is
    // replaced.
    backBuffer_ = new GlSurface(device, GlSurface::Kind::BackBuffer, nullptr);
    autoDepth_ = new GlSurface(device, GlSurface::Kind::AutoDepth, nullptr);
}

// GL ignores a name of 0 here, so a back buffer without a depth buffer needs no case of its own.
void RenderTargets::Delete() {
    glDeleteFramebuffers(1, &drawFbo_);
    glDeleteFramebuffers(1, &readFbo_);
    glDeleteFramebuffers(1, &copyFbo_);
    glDeleteTextures(1, &backTex_);
    glDeleteRenderbuffers(1, &backDepth_);
}

bool RenderTargets::MakeBackBuffer(const PresentParameters& params, GLint maxTextureSize) {
    const GLsizei w = GLsizei(params.backBufferWidth), h = GLsizei(params.backBufferHeight);
    // Checked before anything is deleted, so a size that is too large leaves the old back buffer
    // as it was. A failure further down does not: the old texture and depth buffer are gone by
    // then.
    if (uint32_t(w) > uint32_t(maxTextureSize) || uint32_t(h) > uint32_t(maxTextureSize)) return false;
    glDeleteTextures(1, &backTex_);
    glDeleteRenderbuffers(1, &backDepth_);
    backTex_ = backDepth_ = 0;
    // Errors left by earlier calls are drained first, so that the check after the allocations
    // reports these allocations alone.
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &backTex_);
    glBindTexture(GL_TEXTURE_2D, backTex_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Without alpha in the format the texture is stored as RGB, and GL then reads its alpha as 1.
    // The null pointer allocates the pixels without filling them; the clear below does that.
    glTexImage2D(GL_TEXTURE_2D, 0, params.backBufferFormat == kFmtA8R8G8B8 ? GL_RGBA8 : GL_RGB8, w, h, 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    backBuffer_->SetImplicit(backTex_, SurfaceDesc{params.backBufferFormat, kUsageRenderTarget, kPoolDefault,
                                                   uint32_t(w), uint32_t(h)});
    // Without an automatic depth buffer backDepth_ stays 0. The depth surface then carries the
    // name 0, which HasDepth takes as no depth at all.
    if (params.enableAutoDepthStencil) {
        glGenRenderbuffers(1, &backDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        glRenderbufferStorage(
            GL_RENDERBUFFER,
            params.autoDepthStencilFormat == kFmtD24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    autoDepth_->SetImplicit(backDepth_, SurfaceDesc{params.autoDepthStencilFormat, kUsageDepthStencil,
                                                    kPoolDefault, uint32_t(w), uint32_t(h)});
    if (glGetError() != GL_NO_ERROR) return false;
    // A new back buffer starts black, with depth at the far plane.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    // glClear obeys the scissor box and the write masks, which earlier draws may have left
    // narrowed.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (backDepth_ ? GL_DEPTH_BUFFER_BIT : 0));
    // A clear still waiting was meant for the depth buffer just deleted.
    pendingDepth_ = PendingDepthClear{};
    return true;
}

// The clear sets just the stencil value itself. The colour, depth value, scissor and write masks
// are those current in the context, which MakeBackBuffer leaves at black, 1.0, off and on, so this
// is meant to follow it directly.
void RenderTargets::StartBackBuffer(bool inWindow) {
    inWindow_ = inWindow;
    if (inWindow_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    dirty_ = true;
}

// The colour goes along (flipped, since the two store rows in opposite orders) so that a frame
// that clears only depth, or a repaint, still finds the last pixels; depth is not carried over.
void RenderTargets::MoveBackBuffer(bool inWindow, Counters& counters) {
    if (inWindow == inWindow_) return;
    // This must come before inWindow_ changes, because BindFramebuffer picks the framebuffer by
    // that flag and the waiting clear belongs to the place being left.
    ClearPendingDepth();
    if (inWindow)
        CopyBackTextureToWindow(counters);
    else
        CopyWindowToBackTexture(counters);
    inWindow_ = inWindow;
    dirty_ = true;
}

void RenderTargets::CopyBackTextureToWindow(Counters& counters) {
    const SurfaceDesc d = backBuffer_->GetDesc();
    const GLint w = GLint(d.width), h = GLint(d.height);
    // A blit is cut by the scissor box, so it has to be off for the whole picture to arrive.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The destination runs from h down to 0, which turns the rows over: with h = 768, texture row
    // 0, the top, lands in window row 767, the highest there.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GlSurface::DetachForRead();
    ++counters.frameCopies;
    dirty_ = true;
}

void RenderTargets::CopyWindowToBackTexture(Counters& counters) {
    const SurfaceDesc d = backBuffer_->GetDesc();
    const GLint w = GLint(d.width), h = GLint(d.height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // A framebuffer of its own takes the copy, so the attachments of drawFbo_ are not disturbed.
    // The texture is detached again once the pixels are in it.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTex_, 0);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    ++counters.frameCopies;
    dirty_ = true;
}

void RenderTargets::BindDefaults(bool autoDepth) {
    Bind(Binding{backBuffer_, autoDepth ? autoDepth_ : nullptr});
}

// Nothing is attached here and no reference is taken. A depth clear still waiting would be made on
// the new pair, so callers make it first where that matters.
void RenderTargets::Bind(const Binding& b) {
    target_ = b.target;
    depth_ = b.depth;
    dirty_ = true;
}

RenderTargets::Binding RenderTargets::Exchange(const Binding& b) {
    const Binding was{target_, depth_};
    Bind(b);
    return was;
}

// The resource may be the surface itself or the texture that holds it, so the target is compared
// with both.
bool RenderTargets::LetGo(const void* resource) {
    bool fellBack = false;
    if (target_ && (target_ == resource || target_->container() == resource)) {
        // Made while the old target is still bound, since its depth surface may stay in use and
        // must not miss the clear.
        ClearPendingDepth();
        target_ = backBuffer_;
        dirty_ = true;
        fellBack = true;
    }
    if (depth_ == resource) {
        depth_ = nullptr;
        // The depth surface is going, so a clear waiting for it has no further use and is dropped.
        pendingDepth_ = PendingDepthClear{};
        dirty_ = true;
    }
    return fellBack;
}

void RenderTargets::BindOwnFramebuffer() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    dirty_ = true;
}

// Switching off needs no mark: BindFramebuffer sees that the attached depth differs from the bound
// one and attaches it then.
void RenderTargets::SetDepthFree(bool on) {
    depthFree_ = on;
    if (on && attachedDepth_) dirty_ = true;  // detached at the next bind
}

bool RenderTargets::HasDepth() const { return depth_ && depth_->glName() != 0; }

// Attachments change as seldom as possible. Say depth 7 is bound and depth is left out: the first
// draw without a depth test attaches 0, a later one that needs depth attaches 7, and the next
// without a test returns early with 7 still attached. Binding the framebuffer itself is done on
// each call, as copies and clears elsewhere may have bound another.
void RenderTargets::BindFramebuffer(bool needDepth) {
    if (DrawingToWindow()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (dirty_) glDrawBuffer(GL_BACK);
        dirty_ = false;
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (target_->container()) target_->container()->Touch();
    const GLuint depth = depth_ && (needDepth || !depthFree_) ? depth_->glName() : 0;
    if (dirty_) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_->glName(),
                               0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    } else if (attachedDepth_ == depth || !depth) {
        return;  // a depth surface attached stays for the rest of the frame: no flush for it
    }
    const bool stencil = depth_ && depth_->GetDesc().format == kFmtD24S8;
    // Clearing the combined attachment point removes both depth and stencil. Otherwise a change
    // from D24S8 to a format without stencil would leave the old stencil attached beside the new
    // depth.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                              stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth);
    attachedDepth_ = depth;
    dirty_ = false;
}

// A viewport larger than the target counts as covering it, provided it starts at the origin.
bool RenderTargets::Covers(const Viewport& vp) const {
    const SurfaceDesc td = target_->GetDesc();
    return vp.x == 0 && vp.y == 0 && vp.width >= td.width && vp.height >= td.height;
}

// Flags for depth or stencil require a bound depth surface, as its format is read without a null
// check; GlDevice::Clear refuses such flags when HasDepth is false.
void RenderTargets::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil, const Viewport& viewport, bool depthWhole) {
    GLbitfield bits = 0;
    if (flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & kClearStencil) && depth_->GetDesc().format == kFmtD24S8) bits |= GL_STENCIL_BUFFER_BIT;
    // The window's depth buffer may carry stencil bits that a format without stencil never
    // uses: clearing them too spares the rasteriser a masked write of every depth word.
    const bool window = DrawingToWindow();
    if ((flags & kClearZBuffer) && window && window_.stencilBits && depth_->GetDesc().format != kFmtD24S8)
        bits |= GL_STENCIL_BUFFER_BIT;
    // A clear of the whole depth surface waits for the first draw that tests depth: most frames
    // clear depth and never use it.
    const GLbitfield depthBits = bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const bool wholeTarget = depthWhole || ((rectCount == 0 || !rects) && Covers(viewport));
    // A new clear may replace the waiting one when it covers all the bits that one holds. If depth
    // and stencil are waiting and just depth is cleared now, replacing would lose the stencil
    // clear, so the old one is made first and the new one follows at once.
    if (depthBits && wholeTarget && (depthBits & pendingDepth_.bits) == pendingDepth_.bits) {
        pendingDepth_ = PendingDepthClear{depthBits, std::clamp(z, 0.0f, 1.0f), GLint(stencil)};
        bits &= ~depthBits;
    } else if (depthBits) {
        ClearPendingDepth();
    }
    // A clear of depth alone that was put off ends here without touching GL.
    if (!bits) return;
    BindFramebuffer((bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0);
    // A clear ignores the write masks and blending, and stays inside the viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The colour is packed as ARGB, so 0x80FF0000 gives red 1, green and blue 0 and alpha 128 /
    // 255. In a window whose alpha must stay 1 the alpha passed in is ignored.
    glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                 float(color & 0xFF) / 255.0f,
                 window && window_.keepsAlphaOne ? 1.0f : float(color >> 24) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil));
    glEnable(GL_SCISSOR_TEST);
    const Rect vp = ViewportRect(viewport);
    auto clearRect = [&](const Rect& r) {
        const Rect i = Intersect(r, vp);
        // A rectangle wholly outside the viewport would give a negative size, which glScissor
        // rejects with an error; the clear would then run with the previous box.
        if (i.left >= i.right || i.top >= i.bottom) return;
        // Texture targets store the top row first; the window's rows run bottom-up.
        glScissor(i.left, window ? int32_t(backBuffer_->GetDesc().height) - i.bottom : i.top,
                  i.right - i.left, i.bottom - i.top);
        glClear(bits);
    };
    // The scissor test stays on even for the whole viewport, since glClear takes no notice of the
    // GL viewport.
    if (rectCount == 0 || !rects) {
        clearRect(vp);
    } else {
        for (uint32_t i = 0; i < rectCount; ++i) clearRect(rects[i]);
    }
    glDisable(GL_SCISSOR_TEST);
}

void RenderTargets::ClearPendingDepth() {
    if (!pendingDepth_.bits) return;
    // The waiting clear is taken out before it is made, so it runs once and a later call finds
    // nothing to do.
    const PendingDepthClear p = std::exchange(pendingDepth_, PendingDepthClear{});
    // Depth is asked for explicitly, because the surface may have been left out of the framebuffer
    // so far. The target and depth bound now are the ones cleared.
    BindFramebuffer(true);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(p.z);
    glClearStencil(p.stencil);
    glClear(p.bits);
}

// Takes one of three ways: from a managed source through its CPU pixels, from a GPU source into a
// managed texture by reading back, or between two GPU surfaces inside GL. The rectangle and point
// must already lie within both surfaces, as nothing is clipped here.
bool RenderTargets::CopyRect(GlSurface* src, GlSurface* dst, const Rect& r, const Point& p,
                             Counters& counters) {
    const SurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
    const bool dstGpuOnly = !dst->IsManaged();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const Rect dr{p.x, p.y, p.x + w, p.y + h};
    if (src->IsManaged()) {
        auto& sc = src->container()->cpu();
        // Pixels are 4 bytes and rows follow each other without gaps: left 3, top 2 in a surface
        // 64 wide starts at (2 * 64 + 3) * 4 = 524.
        const uint8_t* from = sc.data() + (size_t(r.top) * sd.width + size_t(r.left)) * 4;
        if (!dstGpuOnly) {
            auto& dc = dst->container()->cpu();
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(dc.data() + (size_t(p.y + y) * dd.width + size_t(p.x)) * 4,
                            from + size_t(y) * sd.width * 4, size_t(w) * 4);
            // The CPU copy is changed first and the same rectangle is then uploaded from it, which
            // keeps the two alike.
            dst->container()->Upload(dr);
        } else {
            glBindTexture(GL_TEXTURE_2D, dst->glName());
            // The row length tells GL to step by the full source width between rows while taking
            // only w pixels of each. It is set back to 0 because other uploads would inherit it.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(sd.width));
            glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            counters.bytesUploaded += uint64_t(w) * uint64_t(h) * 4;
        }
        return true;
    }
    if (!dstGpuOnly) {
        // Into a managed texture: the CPU copy is what locks and pixel reads see.
        auto& dc = dst->container()->cpu();
        // The pixels go straight to their place in the destination, with its full row as the
        // pitch, so the pixels around the rectangle are untouched.
        if (Failed(src->ReadPixels(r, dc.data() + (size_t(p.y) * dd.width + size_t(p.x)) * 4,
                                   int32_t(dd.width * 4))))
            return false;
        dst->container()->Upload(dr);
        return true;
    }
    bool bottomUp = false;
    // Attaching also tells which way the rows run: bottom-up for the window, top first for a
    // texture.
    if (!src->AttachForRead(&bottomUp)) {
        GlSurface::DetachForRead();
        return false;
    }
    if (bottomUp) {
        // From the window: a blit turns its bottom-up rows over.
        const int32_t sh = int32_t(sd.height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->glName(), 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The source is given from its top edge down: with a height of 768, rows 100 to 200 are
        // read from 668 to 568, so row 100 arrives at p.y.
        glBlitFramebuffer(r.left, sh - r.top, r.right, sh - r.bottom, p.x, p.y, p.x + w, p.y + h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, dst->glName());
        // Both store the top row first, so a plain copy from the framebuffer attached for reading
        // will do.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, r.left, r.top, w, h);
    }
    GlSurface::DetachForRead();
    return true;
}

// ---- The device's calls ---------------------------------------------------------------------

Result GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    if ((flags & (kClearZBuffer | kClearStencil)) && !targets_.HasDepth())
        return Log(Call::Clear, kErrInvalidCall, rectCount, flags, color);
    // A lost device reports success and draws nothing, so the caller's frame can run on.
    if (lost_) return Log(Call::Clear, kOk, rectCount, flags, color);
    ++counters_.clears;
    // While a frame is recorded the clear is stored rather than made. The rectangles and the
    // viewport are copied, since the caller may change both before the frame is drawn.
    if (Recording()) {
        Recorded c;
        c.clear = true;
        if (rects) c.rects.assign(rects, rects + rectCount);
        c.flags = flags, c.color = color, c.z = z, c.stencil = stencil;
        c.viewport = states_.viewport;
        const Rect vp = ViewportRect(states_.viewport);
        // The box starts inside out, so that the first union yields exactly the first rectangle.
        // With no rectangles the whole viewport is taken, as RenderTargets::Clear does.
        c.box = c.rects.empty() ? vp : Rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Rect& r : c.rects) c.box = Union(c.box, r);
        c.box = Intersect(c.box, vp);
        const SurfaceDesc td = targets_.Target()->GetDesc();
        c.covers = (flags & kClearTarget) && c.box.left <= 0 && c.box.top <= 0 &&
                   c.box.right >= int32_t(td.width) && c.box.bottom >= int32_t(td.height);
        kept_.Add(std::move(c));
        return Log(Call::Clear, kOk, rectCount, flags, color);
    }
    MakeCurrent();
    targets_.Clear(rectCount, rects, flags, color, z, stencil, states_.viewport);
    return Log(Call::Clear, kOk, rectCount, flags, color);
}

Result GlDevice::GetBackBuffer(Surface** out) {
    if (!out) return kErrInvalidCall;
    GlSurface* back = targets_.BackBuffer();
    // The caller receives a reference of its own and has to release it.
    back->AddRef();
    *out = back;
    return kOk;
}

Result GlDevice::SetRenderTarget(Surface* target, Surface* depth) {
    // A null target keeps the present one, while a null depth means drawing without depth.
    auto* t = target ? static_cast<GlSurface*>(target) : targets_.Target();
    auto* d = static_cast<GlSurface*>(depth);
    const bool targetOk =
        t->GetDevice() == this &&
        (t->kind() == GlSurface::Kind::BackBuffer ||
         (t->kind() == GlSurface::Kind::TextureLevel && (t->GetDesc().usage & kUsageRenderTarget)));
    // A depth surface may be larger than the target but not smaller in either direction, and it
    // must have a GL buffer behind it.
    const bool depthOk =
        !d || (d->GetDevice() == this && d->IsDepth() && d->glName() != 0 &&
               d->GetDesc().width >= t->GetDesc().width && d->GetDesc().height >= t->GetDesc().height);
    if (!targetOk || !depthOk) return Log(Call::SetRenderTarget, kErrInvalidCall, 0, 0, 0, 0, t);
    // Recorded draws were meant for the surfaces bound until now, so they are issued before the
    // change. Setting the same pair again leaves the recording alone.
    if (t != targets_.Target() || d != targets_.Depth()) IssueRecorded();
    // A recorded frame keeps its clears for when it is drawn.
    if (!Recording()) {  // the clear belongs to the surfaces bound so far
        MakeCurrent();
        targets_.ClearPendingDepth();
    }
    // The window's framebuffer has only its own depth buffer: a back buffer paired with another
    // depth surface goes off-screen (until the next reset) with what it holds so far.
    if (t == targets_.BackBuffer() && d && d != targets_.AutoDepth() && targets_.BackBufferInWindow()) {
        // The refusal is noted before the move, and the move comes before the new binding, so the
        // pixels and any waiting clear are dealt with while the old depth surface is still bound.
        targets_.RefuseWindow();
        MakeCurrent();
        PlaceBackBuffer(false);
    }
    targets_.Bind(RenderTargets::Binding{t, d});
    const SurfaceDesc desc = t->GetDesc();
    // The viewport is reset to the full target even when the target stays the same, so callers
    // that want another one must set it afterwards.
    states_.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    ++counters_.renderTargetChanges;
    return Log(Call::SetRenderTarget, kOk, desc.width, desc.height, 0, 0, t);
}

Result GlDevice::GetRenderTarget(Surface** out) {
    if (!out) return kErrInvalidCall;
    GlSurface* target = targets_.Target();
    target->AddRef();
    *out = target;
    return kOk;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return kErrInvalidCall;
    GlSurface* depth = targets_.Depth();
    *out = depth;
    // The out pointer has already been set to null here, so it is defined even when there is no
    // depth surface.
    if (!depth) return kErrNotFound;
    depth->AddRef();
    return kOk;
}

Result GlDevice::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                           const Point* points) {
    auto* src = static_cast<GlSurface*>(source);
    auto* dst = static_cast<GlSurface*>(dest);
    if (!src || !dst || src == dst || !src->IsColor() || !dst->IsColor() || src->GetDevice() != this ||
        dst->GetDevice() != this)
        return Log(Call::CopyRects, kErrInvalidCall, count);
    const SurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
    const bool dstGpuOnly = !dst->IsManaged();
    if (dstGpuOnly && dst->kind() != GlSurface::Kind::TextureLevel)
        return Log(Call::CopyRects, kErrInvalidCall, count);  // the back buffer is drawn, not copied to
    Rect whole{0, 0, int32_t(sd.width), int32_t(sd.height)};
    if (!rects || count == 0) {
        rects = &whole;
        count = 1;
    }
    // The rectangles are checked in full before the first is copied, so a bad one late in the list
    // leaves the destination unchanged. Nothing is clipped: a part 64 wide placed at x = 200 in a
    // destination 256 wide would end at 264 and is refused.
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        const Point p = points ? points[i] : Point{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > int32_t(sd.width) || r.bottom > int32_t(sd.height) || p.x < 0 || p.y < 0 ||
            p.x + (r.right - r.left) > int32_t(dd.width) || p.y + (r.bottom - r.top) > int32_t(dd.height))
            return Log(Call::CopyRects, kErrInvalidCall, count);
    }
    // Draws still recorded may affect either surface, so they are issued before pixels are read or
    // written.
    IssueRecorded();
    if (dst == targets_.BackBuffer()) kept_.LastNotShown();
    if (dst->container()) dst->container()->Touch();
    MakeCurrent();
    // Without points each rectangle keeps its own position. If a source cannot be read midway, the
    // copies already made remain.
    for (uint32_t i = 0; i < count; ++i)
        if (!targets_.CopyRect(src, dst, rects[i], points ? points[i] : Point{rects[i].left, rects[i].top},
                               counters_))
            return Log(Call::CopyRects, kErrInvalidCall, count);
    return Log(Call::CopyRects, kOk, count, 0, 0, 0, dst);
}

}  // namespace platform::gpu
