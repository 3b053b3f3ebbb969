// Render targets: the surfaces draws go to and their framebuffer, clears, and copies between
// surfaces.

#include "platform/gpu/GlTargets.h"

#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace platform::gpu {

void GlDevice::BindTargetFramebuffer(bool needDepth) {
    if (DrawingToWindow()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (targetDirty_) glDrawBuffer(GL_BACK);
        targetDirty_ = false;
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (target_->container()) target_->container()->Touch();
    const GLuint depth = depth_ && (needDepth || !depthFree_) ? depth_->glName() : 0;
    if (targetDirty_) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_->glName(),
                               0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    } else if (attachedDepth_ == depth || !depth) {
        return;  // a depth surface attached stays for the rest of the frame: no flush for it
    }
    const bool stencil = depth_ && depth_->GetDesc().format == kFmtD24S8;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                              stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth);
    attachedDepth_ = depth;
    targetDirty_ = false;
}

Result GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    const bool hasDepth = depth_ && depth_->glName() != 0;
    if ((flags & (kClearZBuffer | kClearStencil)) && !hasDepth)
        return Log(Call::Clear, kErrInvalidCall, rectCount, flags, color);
    if (lost_) return Log(Call::Clear, kOk, rectCount, flags, color);
    ++counters_.clears;
    if (Recording()) {
        Recorded c;
        c.clear = true;
        if (rects) c.rects.assign(rects, rects + rectCount);
        c.flags = flags, c.color = color, c.z = z, c.stencil = stencil;
        c.viewport = states_.viewport;
        const Rect vp = ViewportRect(states_.viewport);
        c.box = c.rects.empty() ? vp : Rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Rect& r : c.rects) c.box = Union(c.box, r);
        c.box = Intersect(c.box, vp);
        const SurfaceDesc td = target_->GetDesc();
        c.covers = (flags & kClearTarget) && c.box.left <= 0 && c.box.top <= 0 &&
                   c.box.right >= int32_t(td.width) && c.box.bottom >= int32_t(td.height);
        kept_.Add(std::move(c));
        return Log(Call::Clear, kOk, rectCount, flags, color);
    }
    ClearNow(rectCount, rects, flags, color, z, stencil);
    return Log(Call::Clear, kOk, rectCount, flags, color);
}

bool GlDevice::ViewportCoversTarget(const Viewport& vp) const {
    const SurfaceDesc td = target_->GetDesc();
    return vp.x == 0 && vp.y == 0 && vp.width >= td.width && vp.height >= td.height;
}

void GlDevice::ClearNow(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil, bool depthWhole) {
    MakeCurrent();
    GLbitfield bits = 0;
    if (flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & kClearStencil) && depth_->GetDesc().format == kFmtD24S8) bits |= GL_STENCIL_BUFFER_BIT;
    // The window's depth buffer may carry stencil bits that a format without stencil never
    // uses: clearing them too spares the rasteriser a masked write of every depth word.
    const bool window = DrawingToWindow();
    if ((flags & kClearZBuffer) && window && presenter_.HasStencilBits() &&
        depth_->GetDesc().format != kFmtD24S8)
        bits |= GL_STENCIL_BUFFER_BIT;
    // A clear of the whole depth surface waits for the first draw that tests depth: most frames
    // clear depth and never use it.
    const GLbitfield depthBits = bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const bool wholeTarget =
        depthWhole || ((rectCount == 0 || !rects) && ViewportCoversTarget(states_.viewport));
    if (depthBits && wholeTarget && (depthBits & pendingDepth_.bits) == pendingDepth_.bits) {
        pendingDepth_ = PendingDepthClear{depthBits, std::clamp(z, 0.0f, 1.0f), GLint(stencil)};
        bits &= ~depthBits;
    } else if (depthBits) {
        ClearPendingDepth();
    }
    if (!bits) return;
    BindTargetFramebuffer((bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0);
    // A clear ignores the write masks and blending, and stays inside the viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                 float(color & 0xFF) / 255.0f,
                 window && WindowKeepsAlphaOne() ? 1.0f : float(color >> 24) / 255.0f);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil));
    glEnable(GL_SCISSOR_TEST);
    const Rect vp = ViewportRect(states_.viewport);
    auto clearRect = [&](const Rect& r) {
        const Rect i = Intersect(r, vp);
        if (i.left >= i.right || i.top >= i.bottom) return;
        // Texture targets store the top row first; the window's rows run bottom-up.
        glScissor(i.left, window ? int32_t(params_.backBufferHeight) - i.bottom : i.top, i.right - i.left,
                  i.bottom - i.top);
        glClear(bits);
    };
    if (rectCount == 0 || !rects) {
        clearRect(vp);
    } else {
        for (uint32_t i = 0; i < rectCount; ++i) clearRect(rects[i]);
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlDevice::ClearPendingDepth() {
    if (!pendingDepth_.bits) return;
    const PendingDepthClear p = std::exchange(pendingDepth_, PendingDepthClear{});
    MakeCurrent();
    BindTargetFramebuffer(true);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(p.z);
    glClearStencil(p.stencil);
    glClear(p.bits);
}

Result GlDevice::GetBackBuffer(Surface** out) {
    if (!out) return kErrInvalidCall;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return kOk;
}

Result GlDevice::SetRenderTarget(Surface* target, Surface* depth) {
    auto* t = target ? static_cast<GlSurface*>(target) : target_;
    auto* d = static_cast<GlSurface*>(depth);
    const bool targetOk =
        t->GetDevice() == this &&
        (t->kind() == GlSurface::Kind::BackBuffer ||
         (t->kind() == GlSurface::Kind::TextureLevel && (t->GetDesc().usage & kUsageRenderTarget)));
    const bool depthOk =
        !d || (d->GetDevice() == this && d->IsDepth() && d->glName() != 0 &&
               d->GetDesc().width >= t->GetDesc().width && d->GetDesc().height >= t->GetDesc().height);
    if (!targetOk || !depthOk) return Log(Call::SetRenderTarget, kErrInvalidCall, 0, 0, 0, 0, t);
    if (t != target_ || d != depth_) IssueRecorded();
    // A recorded frame keeps its clears for when it is drawn.
    if (!Recording()) ClearPendingDepth();  // it belongs to the surfaces bound so far
    // The window's framebuffer has only its own depth buffer: a back buffer paired with another
    // depth surface goes off-screen (until the next reset) with what it holds so far.
    if (t == backBuffer_ && d && d != autoDepth_ && direct_) {
        directRefused_ = true;
        MakeCurrent();
        PlaceBackBuffer(false);
    }
    target_ = t;
    depth_ = d;
    const SurfaceDesc desc = t->GetDesc();
    states_.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    targetDirty_ = true;
    ++counters_.renderTargetChanges;
    return Log(Call::SetRenderTarget, kOk, desc.width, desc.height, 0, 0, t);
}

Result GlDevice::GetRenderTarget(Surface** out) {
    if (!out) return kErrInvalidCall;
    target_->AddRef();
    *out = target_;
    return kOk;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return kErrInvalidCall;
    *out = depth_;
    if (!depth_) return kErrNotFound;
    depth_->AddRef();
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
    for (uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        const Point p = points ? points[i] : Point{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > int32_t(sd.width) || r.bottom > int32_t(sd.height) || p.x < 0 || p.y < 0 ||
            p.x + (r.right - r.left) > int32_t(dd.width) || p.y + (r.bottom - r.top) > int32_t(dd.height))
            return Log(Call::CopyRects, kErrInvalidCall, count);
    }
    IssueRecorded();
    if (dst == backBuffer_) kept_.LastNotShown();
    if (dst->container()) dst->container()->Touch();
    MakeCurrent();
    for (uint32_t i = 0; i < count; ++i)
        if (!CopyRect(src, dst, rects[i], points ? points[i] : Point{rects[i].left, rects[i].top}))
            return Log(Call::CopyRects, kErrInvalidCall, count);
    return Log(Call::CopyRects, kOk, count, 0, 0, 0, dst);
}

bool GlDevice::CopyRect(GlSurface* src, GlSurface* dst, const Rect& r, const Point& p) {
    const SurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
    const bool dstGpuOnly = !dst->IsManaged();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const Rect dr{p.x, p.y, p.x + w, p.y + h};
    if (src->IsManaged()) {
        auto& sc = src->container()->cpu();
        const uint8_t* from = sc.data() + (size_t(r.top) * sd.width + size_t(r.left)) * 4;
        if (!dstGpuOnly) {
            auto& dc = dst->container()->cpu();
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(dc.data() + (size_t(p.y + y) * dd.width + size_t(p.x)) * 4,
                            from + size_t(y) * sd.width * 4, size_t(w) * 4);
            dst->container()->Upload(dr);
        } else {
            glBindTexture(GL_TEXTURE_2D, dst->glName());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(sd.width));
            glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, from);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            CountUpload(uint64_t(w) * uint64_t(h) * 4);
        }
        return true;
    }
    if (!dstGpuOnly) {
        // Into a managed texture: the CPU copy is what locks and pixel reads see.
        auto& dc = dst->container()->cpu();
        if (Failed(src->ReadPixels(r, dc.data() + (size_t(p.y) * dd.width + size_t(p.x)) * 4,
                                   int32_t(dd.width * 4))))
            return false;
        dst->container()->Upload(dr);
        return true;
    }
    bool bottomUp = false;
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
        glBlitFramebuffer(r.left, sh - r.top, r.right, sh - r.bottom, p.x, p.y, p.x + w, p.y + h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, dst->glName());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, r.left, r.top, w, h);
    }
    GlSurface::DetachForRead();
    return true;
}

}  // namespace platform::gpu
