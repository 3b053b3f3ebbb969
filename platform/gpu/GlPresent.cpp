// Presenting: where the back buffer lives and the moves between the window and the off-screen
// texture, showing frames, the scaled and letterboxed off-screen frame (scaled by GL, or on the
// CPU where GL draws there anyway), and the shown-frame test modes.

#include "platform/gpu/GlPresent.h"

#include "platform/gpu/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gpu {

void WindowPresenter::ReadWindowFormat(SDL_Window* window) {
    window_ = window;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto windowBits = [](GLenum attachment, GLenum size) {
        GLint type = GL_NONE, bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &bits);
        return bits;
    };
    windowAlphaBits_ = windowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    windowDepthBits_ = windowBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    windowStencilBits_ = windowBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    GLint doubleBuffered = GL_TRUE;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    windowSingleBuffered_ = doubleBuffered == GL_FALSE;
    SDL_GL_GetDrawableSize(window_, &copyWidth_, &copyHeight_);
    while (glGetError() != GL_NO_ERROR) {}
}

bool WindowPresenter::CanHoldBackBuffer(const PresentParameters& params) const {
    // Where a swap may lose the window's pixels, only an off-screen buffer keeps the last frame
    // for a repaint or a frame that clears only depth.
    if (!SwapKeepsWindow()) return false;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (uint32_t(dw) != params.backBufferWidth || uint32_t(dh) != params.backBufferHeight) return false;
    if (params.backBufferFormat == kFmtA8R8G8B8 && windowAlphaBits_ < 8) return false;
    if (params.enableAutoDepthStencil) {
        const bool d16 = params.autoDepthStencilFormat == kFmtD16;
        if (windowDepthBits_ < (d16 ? 16 : 24)) return false;
        if (params.autoDepthStencilFormat == kFmtD24S8 && windowStencilBits_ < 8) return false;
    }
    return true;
}

bool GlDevice::WantBackBufferInWindow() const {
    return !targets_.WindowRefused() && presenter_.CanHoldBackBuffer(params_);
}

void GlDevice::PlaceBackBuffer(bool inWindow) {
    IssueRecorded();
    kept_.LastNotShown();
    presenter_.ForgetShownFrame();
    targets_.MoveBackBuffer(inWindow, counters_);
}

// Showing a frame keeps the window's pixels where the window has a single buffer (the swap has
// nothing to exchange, as on a pbuffer), where EGL promises it (when asked to), or where GLX can
// copy the back buffer into the window instead of swapping. The copy is taken only while swaps
// would not wait for the display's refresh anyway: where they do, their pacing is worth more
// than a copy that a GPU makes in no time. Without any of these, the back buffer stays off-screen.
void WindowPresenter::QuerySwapBehaviour() {
    showByCopy_ = putScaled_ = false;
    windowPixels_.Close();
    swapKeepsWindow_ = windowSingleBuffered_ || EglSwapKeepsBackBuffer();
    if (!swapKeepsWindow_) {
        showByCopy_ = swapKeepsWindow_ = SDL_GL_GetSwapInterval() == 0 && CanShowByCopy();
        putScaled_ = showByCopy_ && RendererDrawsOnCpu() && windowPixels_.Open();
    }
    if (memoryPut_ != Device::MemoryPut::Off) putScaled_ = true;
}

void WindowPresenter::PutFramesInMemory(Device::MemoryPut mode) {
    // The image in memory and the window hold different frames: the next one goes in whole.
    if ((mode == Device::MemoryPut::Off) != (memoryPut_ == Device::MemoryPut::Off)) windowShowsFrame_ = false;
    memoryPut_ = mode;
    QuerySwapBehaviour();
}

void GlDevice::PutFramesInMemory(MemoryPut mode) {
    MakeCurrent();
    presenter_.PutFramesInMemory(mode);
}

bool WindowPresenter::ShowFrame(int width, int height, const std::vector<WindowRect>* parts) {
    if (captureShown_) CaptureWindow();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    bool kept = false;
    if (showByCopy_ && w == width && h == height && w == copyWidth_ && h == copyHeight_) {
        const WindowRect all{0, 0, w, h};
        kept = parts ? ShowByCopy(parts->data(), parts->size()) : ShowByCopy(&all, 1);
    }
    if (!kept) {
        // The swap sizes the window's GL buffers to the drawable anew; only a driver that
        // promises to keep the pixels keeps them.
        SDL_GL_SwapWindow(window_);
        copyWidth_ = w, copyHeight_ = h;
        kept = swapKeepsWindow_ && !showByCopy_;
    }
    if (spoilAfterSwap_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        kept = false;
    }
    return kept;
}

void GlDevice::SpoilWindowAfterSwap(bool on) {
    presenter_.SpoilAfterSwap(on);
    // The window's placement holds only while swaps keep its pixels.
    MakeCurrent();
    PlaceBackBuffer(WantBackBufferInWindow());
}

void WindowPresenter::CaptureWindow() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    shownWidth_ = std::max(w, 0);
    shownHeight_ = std::max(h, 0);
    shown_.assign(size_t(shownWidth_) * size_t(shownHeight_) * 4, 0);
    if (shown_.empty()) return;
    std::vector<uint8_t> rows(shown_.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    const size_t pitch = size_t(w) * 4;
    for (int y = 0; y < h; ++y)  // the window's rows run bottom-up
        std::memcpy(shown_.data() + size_t(y) * pitch, rows.data() + size_t(h - 1 - y) * pitch, pitch);
}

Result WindowPresenter::ReadShownPixels(const Rect& r, void* dst, int32_t pitch) const {
    if (!dst || r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > shownWidth_ ||
        r.bottom > shownHeight_)
        return kErrInvalidCall;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(static_cast<uint8_t*>(dst) + size_t(y - r.top) * size_t(pitch),
                    shown_.data() + (size_t(y) * size_t(shownWidth_) + size_t(r.left)) * 4,
                    size_t(r.right - r.left) * 4);
    return kOk;
}

Result GlDevice::Present() {
    if (lost_) return Log(Call::Present, kErrDeviceLost);
    MakeCurrent();
    FinishFrame();
    if (targets_.BackBufferInWindow()) {
        // The frame is already in the window's framebuffer, and showing it keeps it there.
        if (!presenter_.ShowFrame(int(params_.backBufferWidth), int(params_.backBufferHeight)))
            kept_.LastNotShown();
        if (presenter_.SpoilsAfterSwap()) targets_.Unbound();
    } else {
        targets_.Unbound();
        presenter_.PresentOffScreen(
            WindowPresenter::OffScreenFrame{targets_.BackBuffer(), targets_.BackTexture(),
                                            int(params_.backBufferWidth), int(params_.backBufferHeight),
                                            kept_.Damage()},
            [this](GLuint texture, GLint filter, const WindowRect& viewport, const float corners[4]) {
                return CopyTexture(texture, filter, viewport, corners);
            },
            counters_);
        targets_.BindOwnFramebuffer();
    }
    ++counters_.presents;
    return Log(Call::Present, kOk);
}

// The window's pixels within one pixel of what this frame changed, for a frame shown at x0, y0
// (rows from the bottom), w x h. Any pixel sampled from a changed one lies among them.
std::vector<WindowRect> WindowPresenter::ChangedWindowParts(const std::vector<Rect>& damage, int bw, int bh,
                                                            int x0, int y0, int w, int h) {
    std::vector<WindowRect> parts;
    const double sx = double(w) / bw, sy = double(h) / bh;
    for (const Rect& d : damage) {
        const int l = std::max(x0, x0 + int(std::floor((d.left - 1) * sx)));
        const int r = std::min(x0 + w, x0 + int(std::ceil((d.right + 1) * sx)));
        const int b = std::max(y0, y0 + h - int(std::ceil((d.bottom + 1) * sy)));
        const int t = std::min(y0 + h, y0 + h - int(std::floor((d.top - 1) * sy)));
        if (l < r && b < t) parts.push_back(WindowRect{l, b, r - l, t - b});
    }
    return parts;
}

void WindowPresenter::PresentOffScreen(const OffScreenFrame& frame, const CopyTexture& copy,
                                       Counters& counters) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const int bw = frame.width, bh = frame.height;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Keep the frame's aspect: scale to fit and centre, black bars elsewhere.
    const double scale = dw > 0 && dh > 0 ? std::min(double(dw) / bw, double(dh) / bh) : 1.0;
    const int w = std::max(1, int(std::lround(bw * scale)));
    const int h = std::max(1, int(std::lround(bh * scale)));
    const int x0 = (dw - w) / 2, y0 = (dh - h) / 2;
    const bool attached = dw > 0 && dh > 0 && frame.surface->AttachForRead();
    // Elsewhere the window may already show these pixels.
    bool partial = attached && windowShowsFrame_ && frame.damage && SwapKeepsWindow() &&
                   dw == windowFrameWidth_ && dh == windowFrameHeight_;
    std::vector<WindowRect> parts;
    if (partial) parts = ChangedWindowParts(*frame.damage, bw, bh, x0, y0, w, h);
    if (partial && parts.empty()) {  // the window shows this frame already
        GlSurface::DetachForRead();
        return;
    }
    if (putScaled_ && attached && !spoilAfterSwap_) {
        windowShowsFrame_ = PutScaled(FramePlacement{bw, bh, Rect{x0, dh - y0 - h, x0 + w, dh - y0}}, dw, dh,
                                      partial ? &parts : nullptr);
        GlSurface::DetachForRead();
        windowFrameWidth_ = dw, windowFrameHeight_ = dh;
        if (!partial) ++counters.frameCopies;
        if (windowShowsFrame_) {
            ++counters.framesPut;
            return;
        }
        // The window refused: the GL way from now on, whole first (its GL buffers fell behind).
        putScaled_ = false;
        partial = false;
        frame.surface->AttachForRead();
    }
    windowPixels_.DropImage();  // no longer what the window shows
    const GLenum filter = (w == bw && h == bh) ? GL_NEAREST : GL_LINEAR;
    // The back buffer holds its top row first; the window's framebuffer is bottom-up.
    // Drawn rather than blitted where it can be: a blit rebinds the framebuffer on both sides.
    const float corners[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    auto blit = [&] {
        if (!copy(frame.texture, GLint(filter), WindowRect{x0, y0, w, h}, corners))
            glBlitFramebuffer(0, 0, bw, bh, x0, y0 + h, x0 + w, y0, GL_COLOR_BUFFER_BIT, filter);
    };
    if (partial) {
        // The whole blit, scissored, samples exactly as it did.
        glEnable(GL_SCISSOR_TEST);
        for (const WindowRect& p : parts) {
            glScissor(p.x, p.y, p.width, p.height);
            blit();
        }
        glDisable(GL_SCISSOR_TEST);
        GlSurface::DetachForRead();
        windowShowsFrame_ = ShowFrame(dw, dh, &parts);
        return;
    }
    // A frame that covers the whole window leaves no bars to paint.
    if (!attached || w != dw || h != dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (attached) {
        blit();
        GlSurface::DetachForRead();
        ++counters.frameCopies;
    }
    windowShowsFrame_ = ShowFrame(dw, dh) && attached;
    windowFrameWidth_ = dw, windowFrameHeight_ = dh;
}

// Each part is read from the back buffer as far as its samples reach (a texture's rows are
// already top first), scaled into the window's image and sent to the window from there. A whole
// frame goes in bands, so that the X server takes in one while the next is made.
bool WindowPresenter::PutScaled(const FramePlacement& placement, int dw, int dh,
                                const std::vector<WindowRect>* parts) {
    bool made = false;
    uint32_t* image = windowPixels_.Image(dw, dh, made);  // a new one is black: the bars
    const bool whole = !parts || made;
    const Rect& at = placement.at;
    std::vector<Rect> boxes;
    if (whole) {
        const int rows = at.bottom - at.top, bands = std::clamp(rows / 96, 1, 8);
        for (int i = 0; i < bands; ++i)
            boxes.push_back(
                Rect{at.left, at.top + rows * i / bands, at.right, at.top + rows * (i + 1) / bands});
    } else {
        for (const WindowRect& r : *parts)
            boxes.push_back(Rect{r.x, dh - r.y - r.height, r.x + r.width, dh - r.y});
    }
    const bool sending = memoryPut_ == Device::MemoryPut::Off && windowPixels_.Begin();
    if (!frameReadFormat_) {
        // Read in the order the rasteriser keeps the frame's channels in, which spares it a
        // conversion pass; the scaler exchanges red and blue then.
        GLint format = 0, type = 0;
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        frameReadFormat_ = format == GL_RGBA && type == GL_UNSIGNED_BYTE ? GL_RGBA : GL_BGRA;
    }
    const bool swap = frameReadFormat_ == GL_RGBA;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Mesa's threaded software rasteriser has been seen to hand out the rows of a frame still
    // being drawn here (the put then shows the frame before, in part). Puts are made only where
    // frames are drawn on the CPU, so the read had to wait for the drawing anyway.
    glFinish();
    for (const Rect& b : boxes) {
        const Rect from = FramePixelsFor(placement, b);
        const int fw = from.right - from.left, fh = from.bottom - from.top;
        framePixels_.resize(size_t(fw) * size_t(fh));
        glReadPixels(from.left, from.top, fw, fh, frameReadFormat_, GL_UNSIGNED_BYTE, framePixels_.data());
        ScaleFramePart(placement, b, framePixels_.data(), size_t(fw), image, size_t(dw), swap);
        if (sending) windowPixels_.Send(b);
    }
    if (whole && sending)  // the bars
        for (const Rect& bar : {Rect{0, 0, dw, at.top}, Rect{0, at.bottom, dw, dh},
                                Rect{0, at.top, at.left, at.bottom}, Rect{at.right, at.top, dw, at.bottom}})
            windowPixels_.Send(bar);
    if (captureShown_) {
        shownWidth_ = dw, shownHeight_ = dh;
        shown_.resize(size_t(dw) * size_t(dh) * 4);
        std::memcpy(shown_.data(), image, shown_.size());
    }
    if (memoryPut_ != Device::MemoryPut::Off) return memoryPut_ == Device::MemoryPut::Taken;
    return sending && windowPixels_.End();
}

}  // namespace platform::gpu
