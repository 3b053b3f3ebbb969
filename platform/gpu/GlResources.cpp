// Textures, surfaces and buffers of the GL device: the device's creations, the ledger of what
// lives, and the resources themselves.

#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::gpu {

namespace {
// Creates and keeps the GL device's textures, depth surfaces and buffers. A creation call takes
// any injected failure first, then checks its arguments, builds the object and logs the outcome.
// Managed textures and buffers hold a copy in memory that a lock hands out: a texture uploads the
// locked rectangle at unlock, while a buffer only widens a dirty range that Sync sends later.
// Depth surfaces, textures and buffers each hold a reference on the device, given back last, and
// report their creation and end to it. Serials drawn from one shared counter mark each change of a
// texture's content.
uint64_t NextContentSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}
}  // namespace

// Hands out the injected failure once per call until its count runs out: with a count of 2, two
// calls fail and the third returns kOk. A stored result that is not a failure uses up none of the
// count.
Result ResourceLedger::TakeFailure() {
    if (failures_ == 0 || !Failed(failure_)) return kOk;
    --failures_;
    return failure_;
}

// ---- The device's creations ----------------------------------------------------------------

Result GlDevice::CheckCreate(Call call, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The injected failure is logged here under the caller's call, so a creation that gets one
    // back returns it without logging again.
    const Result injected = resources_.TakeFailure();
    return Failed(injected) ? Log(call, injected, a, b, c, d) : kOk;
}

// Every refusal after the first check leaves *out null, because it is cleared before anything can
// fail.
Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, uint32_t pool, Texture** out) {
    // A null out is refused before the injected failure is taken, so it neither uses one up nor
    // gets logged.
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateTexture, width, height, usage, pool);
    if (Failed(injected)) return injected;
    const bool rt = (usage & kUsageRenderTarget) != 0;
    // The pool tests together leave two combinations: a render target in the default pool, or an
    // ordinary texture in the managed pool. Levels may be 0 or 1, and either way one level is
    // made.
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight ||
        levels > 1 || (format != kFmtA8R8G8B8 && format != kFmtX8R8G8B8) || (rt && pool != kPoolDefault) ||
        (pool != kPoolDefault && pool != kPoolManaged) || (pool == kPoolDefault && !rt))
        return Log(Call::CreateTexture, kErrInvalidCall, width, height, usage, pool);
    GlTexture* t = nullptr;
    const Result r = GlTexture::Create(this, width, height, usage, format, pool, &t);
    if (Failed(r)) return Log(Call::CreateTexture, r, width, height, usage, pool);
    *out = t;
    return Log(Call::CreateTexture, kOk, width, height, usage, pool, t);
}

Result GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                           uint32_t multiSample, Surface** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateDepthStencilSurface, width, height, format, 0);
    if (Failed(injected)) return injected;
    // The limit here is the GL texture size, not the caps that CreateTexture checks against.
    // Multisampling is refused outright.
    if (width == 0 || height == 0 || width > uint32_t(glMaxTextureSize_) ||
        height > uint32_t(glMaxTextureSize_) || multiSample != kMultiSampleNone ||
        (format != kFmtD16 && format != kFmtD24S8 && format != kFmtD24X8))
        return Log(Call::CreateDepthStencilSurface, kErrInvalidCall, width, height, format);
    GlSurface* s = GlSurface::CreateDepth(this, width, height, format);
    // CreateDepth gives only a null pointer for any GL error, so each of them is reported as a
    // lack of video memory.
    if (!s) return Log(Call::CreateDepthStencilSurface, kErrOutOfVideoMemory, width, height, format);
    *out = s;
    return Log(Call::CreateDepthStencilSurface, kOk, width, height, format, 0, s);
}

Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateVertexBuffer, length, usage, fvf, pool);
    if (Failed(injected)) return injected;
    // No GL storage is made at this point: the buffer starts as zeroed memory, and Sync allocates
    // the GL side when it is first called.
    if (length == 0 || pool > kPoolSystemMem)
        return Log(Call::CreateVertexBuffer, kErrInvalidCall, length, usage, fvf, pool);
    auto* b = new GlVertexBuffer(this, pool, length, fvf);
    *out = b;
    return Log(Call::CreateVertexBuffer, kOk, length, usage, fvf, pool, b);
}

Result GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                                   IndexBuffer** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    const Result injected = CheckCreate(Call::CreateIndexBuffer, length, usage, format, pool);
    if (Failed(injected)) return injected;
    // Beyond the tests a vertex buffer gets, the format must be one of the two index sizes.
    if (length == 0 || pool > kPoolSystemMem || (format != kFmtIndex16 && format != kFmtIndex32))
        return Log(Call::CreateIndexBuffer, kErrInvalidCall, length, usage, format, pool);
    auto* b = new GlIndexBuffer(this, pool, length, format);
    *out = b;
    return Log(Call::CreateIndexBuffer, kOk, length, usage, format, pool, b);
}

// ---- Reference counts -----------------------------------------------------------------------

GlResourceBase::GlResourceBase(GlDevice* device, uint32_t pool) : device_(device), pool_(pool) {
    // The reference keeps the device alive as long as the resource, whose destructors still need
    // it to make the context current and delete GL names.
    device_->AddRef();
    device_->ResourceCreated(pool_);
}

GlResourceBase::~GlResourceBase() {
    // The last reference on the device may be this one, so it goes last of all.
    device_->Release();
}

// ---- Surfaces ------------------------------------------------------------------------------

GlSurface::GlSurface(GlDevice* device, Kind kind, GlTexture* container)
    : device_(device), kind_(kind), container_(container) {}

// Makes a depth surface with a renderbuffer of its own; null when GL reports an error. The surface
// is not a GlResourceBase, so it takes its device reference and reports its creation by hand, and
// Release undoes both.
GlSurface* GlSurface::CreateDepth(GlDevice* device, uint32_t w, uint32_t h, Format format) {
    device->MakeCurrent();
    // Errors left by earlier calls are drained first, so that the check after the allocation sees
    // only what this function caused.
    while (glGetError() != GL_NO_ERROR) {}
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Only D24S8 gets stencil bits. D16 is given 24 bits of depth as well, the same storage as
    // D24X8.
    glRenderbufferStorage(GL_RENDERBUFFER, format == kFmtD24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24,
                          static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteRenderbuffers(1, &rb);
        return nullptr;
    }
    auto* s = new GlSurface(device, Kind::Depth, nullptr);
    s->implicitName_ = rb;
    s->desc_ = SurfaceDesc{format, kUsageDepthStencil, kPoolDefault, w, h};
    device->AddRef();
    device->ResourceCreated(kPoolDefault);
    return s;
}

// Only a Depth surface deletes its GL name here. A texture level's name belongs to its texture,
// whose destructor deletes it.
GlSurface::~GlSurface() {
    if (kind_ == Kind::Depth) {
        device_->MakeCurrent();
        glDeleteRenderbuffers(1, &implicitName_);
    }
}

// A texture level counts on its texture, and the back buffer and automatic depth surface on the
// device, so holding one of them keeps its owner alive. Only a Depth surface uses refs_.
uint32_t GlSurface::AddRef() {
    switch (kind_) {
    case Kind::TextureLevel: return container_->AddRef();
    case Kind::BackBuffer:
    case Kind::AutoDepth: return device_->AddRef();
    case Kind::Depth: break;
    }
    return ++refs_;
}

uint32_t GlSurface::Release() {
    switch (kind_) {
    case Kind::TextureLevel: return container_->Release();
    case Kind::BackBuffer:
    case Kind::AutoDepth: return device_->Release();
    case Kind::Depth: break;
    }
    if (--refs_ != 0) return refs_;
    // The device pointer is copied out because the member is gone after the delete. The device is
    // released last, since the destructor still uses it and this reference may be the final one.
    GlDevice* device = device_;
    device->ResourceDestroyed(this, kPoolDefault);
    delete this;
    device->Release();
    return 0;
}

Device* GlSurface::GetDevice() const { return device_; }

// Reports the same count that AddRef and Release change for this kind, which is the owner's count
// for all but a Depth surface.
uint32_t GlSurface::GetRefCount() const {
    switch (kind_) {
    case Kind::TextureLevel: return container_->GetRefCount();
    case Kind::BackBuffer:
    case Kind::AutoDepth: return device_->refs();
    case Kind::Depth: break;
    }
    return refs_;
}

Texture* GlSurface::GetContainer() const { return container_; }

// For a Depth surface this is a renderbuffer name, not a texture name, so it cannot be attached as
// a texture.
GLuint GlSurface::glName() const {
    return kind_ == Kind::TextureLevel ? container_->glName() : implicitName_;
}

bool GlSurface::IsManaged() const { return container_ && container_->managed(); }

// Binds this surface as the read framebuffer, for a context that is already current. The binding
// may have changed even when the result is false, so the caller calls DetachForRead either way, as
// ReadPixels does. bottomUp tells whether rows come from the bottom, as they do in the window's
// framebuffer.
bool GlSurface::AttachForRead(bool* bottomUp) const {
    if (bottomUp) *bottomUp = false;
    if (!IsColor()) return false;
    if (device_->IsWindowBackBuffer(this)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        if (bottomUp) *bottomUp = true;
        return bottomUp != nullptr;  // a caller that cannot flip rows must not read it
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->readFbo());
    // The one read framebuffer is shared by all the surfaces read this way, so the texture is
    // attached anew each time.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glName(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Completeness is checked on each call, because it depends on the texture just attached.
    return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlSurface::DetachForRead() {
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    // Taking the texture off keeps the shared framebuffer from referring to it after the read.
    // Framebuffer 0 is skipped, as GL does not allow attachments to the default framebuffer to be
    // changed.
    if (bound != 0) glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// Copies a rectangle to dst as BGRA, top row first, whichever way the source stores its rows. The
// rectangle must be non-empty and lie wholly inside the surface, since nothing is clipped. Managed
// textures are read from memory, everything else through GL.
Result GlSurface::ReadPixels(const Rect& r, void* dst, int32_t pitch) {
    if (!IsColor() || !dst) return kErrInvalidCall;
    device_->PixelsRead();
    if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(desc_.width) ||
        r.bottom > static_cast<int32_t>(desc_.height) || r.left >= r.right || r.top >= r.bottom)
        return kErrInvalidCall;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Bytes between the end of a row and the next pitch are not written by any of the paths below.
    // This test also rules out negative pitches.
    if (pitch < w * 4) return kErrInvalidCall;
    auto* out = static_cast<uint8_t*>(dst);
    // The copy in memory answers without a context or a wait for GL.
    if (IsManaged()) {
        const auto& cpu = container_->cpu();
        const size_t srcPitch = size_t(desc_.width) * 4;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = cpu.data() + size_t(r.top + y) * srcPitch + size_t(r.left) * 4;
            uint8_t* d = out + size_t(y) * size_t(pitch);
            std::memcpy(d, src, size_t(w) * 4);
            // The X byte in memory may hold anything a lock wrote there, so it is replaced by
            // 0xFF, matching the alpha of 1 that such a texture is sampled with.
            if (desc_.format == kFmtX8R8G8B8)
                for (int32_t x = 0; x < w; ++x) d[x * 4 + 3] = 0xFF;
        }
        return kOk;
    }
    device_->MakeCurrent();
    bool bottomUp = false;
    if (!AttachForRead(&bottomUp)) {
        DetachForRead();
        return kErrInvalidCall;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, so a pitch can be passed on only when it is a multiple
    // of 4: 1024 bytes become 256 pixels. Other pitches go through a packed temporary below.
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch % 4 == 0 ? pitch / 4 : 0);
    if (bottomUp) {
        // The window's rows run bottom-up: read them so and turn them over.
        std::vector<uint8_t> tmp(size_t(w) * size_t(h) * 4);
        // The temporary is tightly packed, so the row length set for the caller's pitch has to go.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // GL counts rows from the bottom: in a surface 480 high, rows 10 to 20 start at GL row
        // 460. The first output row then comes from temporary row 9, which is GL row 469, the
        // tenth row from the top counting from 0.
        glReadPixels(r.left, int32_t(desc_.height) - r.bottom, w, h, GL_BGRA, GL_UNSIGNED_BYTE, tmp.data());
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(out + size_t(y) * size_t(pitch), tmp.data() + size_t(h - 1 - y) * size_t(w) * 4,
                        size_t(w) * 4);
    } else if (pitch % 4 == 0) {
        // Texture rows are stored top row first (see GlDevice.h): no flip.
        glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
    } else {
        // A pitch that is not a multiple of 4 cannot be given as a row length in pixels, so rows
        // are read packed and copied one by one.
        std::vector<uint8_t> tmp(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_BYTE, tmp.data());
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(out + size_t(y) * size_t(pitch), tmp.data() + size_t(y) * size_t(w) * 4,
                        size_t(w) * 4);
    }
    // The pack row length is put back to GL's default, so that later reads are not spaced by this
    // caller's pitch.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    GlSurface::DetachForRead();
    return kOk;
}

// ---- Textures ------------------------------------------------------------------------------

GlTexture::GlTexture(GlDevice* device, const SurfaceDesc& desc)
    : GlResourceBase(device, desc.pool), desc_(desc), level0_(device, GlSurface::Kind::TextureLevel, this) {
    // The level's surface describes itself with the texture's own size, format, usage and pool.
    level0_.SetDesc(desc);
}

// Makes the GL texture first and the object only once GL has accepted it, so a failure has just
// the texture name to clean up. A render target gets no copy in memory, and its first content is
// undefined.
Result GlTexture::Create(GlDevice* device, uint32_t w, uint32_t h, uint32_t usage, Format format,
                         uint32_t pool, GlTexture** out) {
    device->MakeCurrent();
    SurfaceDesc desc{format, usage, pool, w, h};
    const bool renderTarget = (usage & kUsageRenderTarget) != 0;
    std::vector<uint8_t> cpu;
    // The copy starts as zeros and is uploaded below, so memory and GL agree from the start and
    // later locks can upload just their own rectangle.
    if (!renderTarget) cpu.assign(size_t(w) * size_t(h) * 4, 0);

    while (glGetError() != GL_NO_ERROR) {}
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // With one level only, the maximum level must be 0: otherwise a mipmapping filter would find
    // the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // GL_RGB8 stores no alpha, so sampling an X8R8G8B8 texture gives alpha 1 whatever the X byte
    // holds.
    const GLint internal = format == kFmtX8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 cpu.empty() ? nullptr : cpu.data());
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return err == GL_OUT_OF_MEMORY ? kErrOutOfVideoMemory : kErrInvalidCall;
    }
    auto* t = new GlTexture(device, desc);
    t->tex_ = tex;
    t->cpu_ = std::move(cpu);
    // These fields record the wrap and filter modes just set in GL and must agree with them.
    t->appliedWrapU = t->appliedWrapV = kTaddressWrap;
    t->appliedMag = t->appliedMin = kTexfPoint;
    t->contentSerial_ = NextContentSerial();
    if (!renderTarget && format == kFmtA8R8G8B8) {  // starts clear
        // Block counts are rounded up, so a width one pixel past a multiple of kOpacityBlock gets
        // a further, partly filled block.
        t->blocksWide_ = (w + kOpacityBlock - 1) / kOpacityBlock;
        t->blockAlpha_.assign(size_t(t->blocksWide_) * ((h + kOpacityBlock - 1) / kOpacityBlock),
                              kBlockClear);
        // The pixels are all zero, so every block counts as clear. UpdateOpacity keeps this count
        // in step with blockAlpha_.
        t->clearBlocks_ = t->blockAlpha_.size();
    }
    if (!renderTarget) device->CountUpload(uint64_t(w) * h * 4);
    *out = t;
    return kOk;
}

GlTexture::~GlTexture() {
    // This runs before the base destructor releases the device, so the device is still there to
    // make its context current.
    device_->MakeCurrent();
    glDeleteTextures(1, &tex_);
}

uint32_t GlTexture::Release() {
    if (--refs_ != 0) return refs_;
    // The device is told while the texture and its GL name still exist. Its reference is given
    // back by the base destructor within the delete.
    device_->ResourceDestroyed(this, pool_);
    delete this;
    return 0;
}

Device* GlTexture::GetDevice() const { return device_; }

Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** out) {
    if (!out || level != 0) return kErrInvalidCall;
    // The level's surface lives inside the texture and shares its count, so this reference is the
    // one that the surface's Release gives back.
    AddRef();
    *out = &level0_;
    return kOk;
}

// Hands out a pointer into the copy in memory, without touching GL. Only managed textures have
// that copy, and one lock may be out at a time.
Result GlTexture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
    if (!out || level != 0 || locked_ || !managed()) return kErrInvalidCall;
    Rect r{0, 0, int32_t(desc_.width), int32_t(desc_.height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return kErrInvalidCall;
        r = *rect;
    }
    const int32_t pitch = int32_t(desc_.width) * 4;
    out->pitch = pitch;
    // The pitch is that of the whole texture even for a partial lock. In a texture 64 wide, a
    // rectangle starting at left 2, top 3 begins at byte 3 * 256 + 8 = 776.
    out->bits = cpu_.data() + size_t(r.top) * size_t(pitch) + size_t(r.left) * 4;
    locked_ = true;
    lockReadOnly_ = (flags & kLockReadOnly) != 0;
    lockRect_ = r;
    return kOk;
}

Result GlTexture::UnlockRect(uint32_t level) {
    if (level != 0 || !locked_) return kErrInvalidCall;
    locked_ = false;
    // The whole locked rectangle is uploaded, whether or not its pixels were written. A read-only
    // lock uploads nothing, so writes made under it would stay in memory alone.
    if (!lockReadOnly_) Upload(lockRect_);
    return kOk;
}

// Gives the texture a new serial without an upload, and leaves the opacity blocks as they are.
void GlTexture::Touch() { contentSerial_ = NextContentSerial(); }

// Sends one rectangle of the memory copy to GL, then renews the serial and the opacity blocks that
// depend on it.
void GlTexture::Upload(const Rect& r) {
    // The device hears of the change before the texels are replaced, while GL still holds the old
    // content.
    device_->ResourceChanging(this);
    device_->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, tex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length lets GL step over the rest of each texture row when the rectangle is narrower
    // than the texture. It is reset afterwards, as other uploads rely on the default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(desc_.width));
    const uint8_t* src = cpu_.data() + (size_t(r.top) * desc_.width + size_t(r.left)) * 4;
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA,
                    GL_UNSIGNED_BYTE, src);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    device_->CountUpload(uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) * 4);
    contentSerial_ = NextContentSerial();
    UpdateOpacity(r);
}

// Reclassifies each block the rectangle touches as opaque, clear or mixed. Whole blocks are
// scanned, not just the changed part, because the pixels around it count towards the block's class
// too. Render targets and X8R8G8B8 textures have no blocks and return at once.
void GlTexture::UpdateOpacity(const Rect& r) {
    if (blockAlpha_.empty() || r.left >= r.right || r.top >= r.bottom) return;
    const uint32_t w = desc_.width, h = desc_.height;
    // The right and bottom edges are exclusive, hence the -1: a rectangle ending exactly on a
    // block boundary does not reach into the next block.
    for (uint32_t by = uint32_t(r.top) / kOpacityBlock; by <= uint32_t(r.bottom - 1) / kOpacityBlock; ++by)
        for (uint32_t bx = uint32_t(r.left) / kOpacityBlock; bx <= uint32_t(r.right - 1) / kOpacityBlock;
             ++bx) {
            bool opaque = true, clear = true;
            // Blocks at the right and bottom edges are cut to the texture. The scan stops after
            // the first row that leaves the block neither opaque nor clear.
            for (uint32_t y = by * kOpacityBlock;
                 y < std::min(h, (by + 1) * kOpacityBlock) && (opaque || clear); ++y)
                for (uint32_t x = bx * kOpacityBlock; x < std::min(w, (bx + 1) * kOpacityBlock); ++x) {
                    const uint8_t a = cpu_[(size_t(y) * w + x) * 4 + 3];
                    opaque = opaque && a == 0xFF;
                    clear = clear && a == 0;
                }
            uint8_t& block = blockAlpha_[size_t(by) * blocksWide_ + bx];
            // The old class is taken out of the count before it is overwritten and the new one
            // added after, so a block that stays clear leaves the count unchanged.
            clearBlocks_ -= block == kBlockClear;
            block = opaque ? kBlockOpaque : clear ? kBlockClear : kBlockMixed;
            clearBlocks_ += block == kBlockClear;
        }
}

// True only when every block the area touches has the given class. The answer is cautious: a block
// merely grazed by the area must match as a whole, so false can also mean that the pixels asked
// about do match but their neighbours do not.
bool GlTexture::AllBlocksIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t alpha) const {
    if (blockAlpha_.empty()) return false;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, int32_t(desc_.width)), y1 = std::min(y1, int32_t(desc_.height));
    // Nothing is left of the area inside the texture, so no block can contradict the answer. Parts
    // outside the texture are ignored in the same way.
    if (x0 >= x1 || y0 >= y1) return true;
    for (uint32_t by = uint32_t(y0) / kOpacityBlock; by <= uint32_t(y1 - 1) / kOpacityBlock; ++by)
        for (uint32_t bx = uint32_t(x0) / kOpacityBlock; bx <= uint32_t(x1 - 1) / kOpacityBlock; ++bx)
            if (blockAlpha_[size_t(by) * blocksWide_ + bx] != alpha) return false;
    return true;
}

bool GlTexture::OpaqueIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    if (desc_.format == kFmtX8R8G8B8) return true;  // sampled with alpha 1
    return AllBlocksIn(x0, y0, x1, y1, kBlockOpaque);
}

bool GlTexture::ClearIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    // An X8R8G8B8 texture is sampled with alpha 1, so no part of it is ever clear.
    return desc_.format != kFmtX8R8G8B8 && AllBlocksIn(x0, y0, x1, y1, kBlockClear);
}

// ---- Buffers -------------------------------------------------------------------------------

GlBuffer::GlBuffer(GlDevice* device, uint32_t pool, uint32_t size)
    : GlResourceBase(device, pool), data_(size, 0) {
    device_->MakeCurrent();
    glGenBuffers(1, &buffer_);
    // The whole buffer starts dirty, so the initial zeros reach GL as well: storage allocated
    // without data has undefined content.
    dirtyBegin_ = 0;
    dirtyEnd_ = size;
}

GlBuffer::~GlBuffer() {
    device_->MakeCurrent();
    glDeleteBuffers(1, &buffer_);
}

// Hands out a pointer into the memory copy and notes the range for DoUnlock. A size of 0 means up
// to the end of the buffer.
Result GlBuffer::DoLock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    if (!out || locked_) return kErrInvalidCall;
    const uint32_t total = static_cast<uint32_t>(data_.size());
    if (offset > total) return kErrInvalidCall;
    if (size == 0) size = total - offset;
    // Comparing with what remains avoids the overflow that offset + size could have. With 100
    // bytes in all and an offset of 60, a size of 50 exceeds the 40 left and is refused.
    if (size > total - offset) return kErrInvalidCall;
    *out = data_.data() + offset;
    locked_ = true;
    lockReadOnly_ = (flags & kLockReadOnly) != 0;
    // The generation moves on when a writable lock is taken, not when it is released, and does so
    // even if nothing is then written.
    if (!lockReadOnly_) ++generation_;
    lockBegin_ = offset;
    lockEnd_ = offset + size;
    return kOk;
}

Result GlBuffer::DoUnlock() {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    if (!lockReadOnly_ && lockEnd_ > lockBegin_) {
        // Equal ends mean that nothing is dirty, so the locked range replaces the interval instead
        // of being joined to it.
        if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = lockBegin_;
            dirtyEnd_ = lockEnd_;
        } else {
            // One interval covers all pending writes, including any gap between them: ranges 0 to
            // 16 and 64 to 80 become 0 to 80.
            dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
            dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
        }
    }
    return kOk;
}

// Brings bytes begin to end of the GL buffer up to date, sending only what is dirty among them.
// The buffer is left bound to target even when there is nothing to send. The context must be
// current.
void GlBuffer::Sync(GLenum target, uint32_t begin, uint32_t end) {
    glBindBuffer(target, buffer_);
    if (!allocated_) {
        // Storage for the whole buffer once; later uploads replace ranges of it.
        glBufferData(target, GLsizeiptr(data_.size()), nullptr, GL_DYNAMIC_DRAW);
        allocated_ = true;
    }
    // With bytes 0 to 80 dirty and 16 to 200 asked for, 16 to 80 are sent and 0 to 16 stay dirty.
    const uint32_t from = std::max(begin, dirtyBegin_), to = std::min(end, dirtyEnd_);
    if (from >= to) return;
    glBufferSubData(target, GLintptr(from), GLsizeiptr(to - from), data_.data() + from);
    device_->CountUpload(to - from);
    // What stays dirty: the part outside the range sent, kept as one interval (a range sent from
    // the middle leaves the whole interval dirty, which only costs a second upload).
    if (from <= dirtyBegin_ && to >= dirtyEnd_)
        dirtyBegin_ = dirtyEnd_ = 0;
    else if (from <= dirtyBegin_)
        dirtyBegin_ = to;
    else if (to >= dirtyEnd_)
        dirtyEnd_ = from;
}

// Ends the buffer's life: the device is told while the object is still whole, then the destructors
// delete the GL name and, last, release the device.
void GlBuffer::ReleaseLast() {
    // The device's bindings hold the buffer by its most-derived address.
    device_->ResourceDestroyed(dynamic_cast<const void*>(this), pool_);
    delete this;
}
Device* GlBuffer::DeviceOf() const { return device_; }

// ---- Vertex formats ------------------------------------------------------------------------

FvfLayout DecodeFvf(uint32_t fvf) {
    // Fields are laid out in a fixed order, and size grows as each is passed, so its value at any
    // step is the next field's offset. A pre-transformed position with diffuse colour and one set
    // of two floats puts the colour at 16, the coordinates at 20, and ends at 28 bytes.
    FvfLayout l;
    const uint32_t pos = fvf & kFvfPositionMask;
    if (pos == kFvfXyz) {
        l.size = 12;
    } else if (pos == kFvfXyzRhw) {
        l.size = 16;
        l.preTransformed = true;
    } else {
        return l;  // blend weights and missing positions are not drawable here
    }
    // clang-format off
    if (fvf & kFvfNormal) l.size += 12;
    if (fvf & kFvfPSize) { l.psize = int32_t(l.size); l.size += 4; }
    if (fvf & kFvfDiffuse) { l.diffuse = int32_t(l.size); l.size += 4; }
    if (fvf & kFvfSpecular) l.size += 4;
    // clang-format on
    const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // The format bits hold two bits for each of eight sets, the last at bits 30 and 31. More sets
    // would shift past the 32-bit value, so the layout is returned without being marked valid.
    if (sets > 8) return l;
    for (uint32_t i = 0; i < sets; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr uint32_t kComponents[4] = {2, 3, 4, 1};
        const uint32_t n = kComponents[(fvf >> (16 + i * 2)) & 3];
        // Only the first set's place is kept. Further sets still add to the size, which must cover
        // the whole vertex.
        if (i == 0) {
            l.texcoord = int32_t(l.size);
            l.texcoordComponents = n;
        }
        l.size += n * 4;
    }
    l.valid = true;
    return l;
}

}  // namespace platform::gpu
