#pragma once
// Private to the GPU layer: the OpenGL 3.3 core implementation of Device.h. This header holds
// the device's class and its resources' classes. The device is kept by concern, a file (pair)
// each, and each concern's state in a type of its own that the device owns:
//   GlDevice.cpp   the device's creation, reset and end, its faults, test support and call log;
//   GlResources    the resources it makes, and their ledger (ResourceLedger);
//   GlStates       the states the renderer sets (DeviceStates) and the GL state cache that
//                  applies them to GL (GlStateCache), with the programs (GlPrograms,
//                  ShaderPrograms) that stand in for the fixed-function pipeline;
//   GlDraw         the draw calls, what their vertices and texels allow, the vertex array and
//                  buffers caller memory is drawn from (DrawStream), the backdrop's picture
//                  (BackdropCache);
//   GlTargets      the surfaces draws go to, the back buffer and its framebuffers (RenderTargets);
//   GlKeptFrame    the frame kept in the back buffer (KeptFrame), recorded and drawn again;
//   GlPresent      showing frames, and the window's side of it (WindowPresenter).
// What the device's own member functions do is tie these together: each concern's type touches
// only its own state, and the device's calls pass what one asks of another.
//
// Every render-target texture, and the off-screen back buffer, is drawn upside down relative to
// OpenGL's habit: GL row 0 holds the top row. Textures are uploaded with memory row 0 as GL row 0,
// so a texture coordinate v = 0 reads the top row both for uploaded pictures and for render
// targets, and reads and copies between them need no flips.
//
// When the frame fills the window 1:1 and showing it keeps the window's pixels (a single-buffered
// window, EGL's promise, or GLX showing the frame by a copy), the back buffer is the window's own
// framebuffer instead, which is
// bottom-up: drawing there flips clip-space y, the viewport and scissor rows and the
// winding, and reads and copies from it flip rows. Drawing straight into the window spares the
// copy at Present, which on a software rasteriser also makes the CPU wait for the whole frame;
// a scaled (full-screen) frame still goes through the off-screen texture. In the window the
// automatic depth buffer is the window's too, while a render-target texture drawn with the
// automatic depth surface gets an off-screen depth buffer of the same size.

#include "platform/gpu/Device.h"
#include "platform/gpu/GlDraw.h"
#include "platform/gpu/GlKeptFrame.h"
#include "platform/gpu/GlPresent.h"
#include "platform/gpu/GlStates.h"
#include "platform/gpu/GlTargets.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;

namespace platform::gpu {

class GlDevice;
class GlTexture;

// Reference counting shared by every resource; a resource holds one reference on its device.
class GlResourceBase {
public:
    explicit GlResourceBase(GlDevice* device, uint32_t pool);
    virtual ~GlResourceBase();
    uint32_t DoAddRef() { return ++refs_; }
    uint32_t pool() const { return pool_; }
protected:
    GlDevice* device_;
    uint32_t refs_ = 1;
    uint32_t pool_;
};

class GlSurface final : public Surface {
public:
    enum class Kind { TextureLevel, BackBuffer, AutoDepth, Depth };
    // TextureLevel: owned by its texture; BackBuffer/AutoDepth: owned by the device; Depth: by
    // its own count (made through Create).
    GlSurface(GlDevice* device, Kind kind, GlTexture* container);
    static GlSurface* CreateDepth(GlDevice* device, uint32_t w, uint32_t h, Format format);
    ~GlSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    Device* GetDevice() const override;
    uint32_t GetRefCount() const override;
    SurfaceDesc GetDesc() const override { return desc_; }
    Texture* GetContainer() const override;
    Result ReadPixels(const Rect& rect, void* dst, int32_t pitch) override;

    Kind kind() const { return kind_; }
    bool IsColor() const { return kind_ == Kind::TextureLevel || kind_ == Kind::BackBuffer; }
    bool IsDepth() const { return !IsColor(); }
    // GL name: a texture for colour surfaces, a renderbuffer for depth surfaces.
    GLuint glName() const;
    GlTexture* container() const { return container_; }
    // Back-buffer and automatic-depth surfaces are (re)built by the device.
    void SetImplicit(GLuint name, const SurfaceDesc& desc) {
        implicitName_ = name;
        desc_ = desc;
    }
    void SetDesc(const SurfaceDesc& desc) { desc_ = desc; }
    bool IsManaged() const;
    // Attaches this colour surface to the bound read framebuffer; false when it cannot.
    // `bottomUp` (optional) tells whether the bound rows run bottom-up (the window's framebuffer).
    bool AttachForRead(bool* bottomUp = nullptr) const;
    // Undoes AttachForRead, so that the read framebuffer keeps no released texture alive.
    static void DetachForRead();

private:
    GlDevice* device_;
    Kind kind_;
    GlTexture* container_;  // not owned; the texture owns this surface
    SurfaceDesc desc_;
    GLuint implicitName_ = 0;  // back buffer texture, or depth renderbuffer
    uint32_t refs_ = 1;        // Kind::Depth only
};

class GlTexture final : public Texture, public GlResourceBase {
public:
    static Result Create(GlDevice* device, uint32_t w, uint32_t h, uint32_t usage, Format format,
                         uint32_t pool, GlTexture** out);
    ~GlTexture() override;

    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override;
    Device* GetDevice() const override;
    uint32_t GetRefCount() const override { return refs_; }
    SurfaceDesc GetLevelDesc(uint32_t /*level*/) const override { return level0_.GetDesc(); }
    uint32_t GetLevelCount() const override { return 1; }
    Result GetSurfaceLevel(uint32_t level, Surface** out) override;
    Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;

    GLuint glName() const { return tex_; }
    const SurfaceDesc& desc() const { return desc_; }
    // Every texel of [x0, x1) x [y0, y1) (clamped to the texture) has alpha 1: always in an
    // X8R8G8B8 texture, never known of a render target, and in a managed A8R8G8B8 texture by
    // blocks of its CPU copy as last uploaded.
    bool OpaqueIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Every texel there has alpha 0, known as OpaqueIn knows it; never in an X8R8G8B8 texture.
    bool ClearIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    bool HasClearBlocks() const { return clearBlocks_ > 0; }
    bool managed() const { return desc_.pool == kPoolManaged; }
    std::vector<uint8_t>& cpu() { return cpu_; }  // managed: BGRA rows, pitch width * 4
    GlSurface* level0() { return &level0_; }
    // Sends a rectangle of the CPU copy to the GPU.
    void Upload(const Rect& r);
    // Sampler states last applied to the GL texture (to skip unchanged ones).
    uint32_t appliedWrapU = 0, appliedWrapV = 0, appliedMag = 0, appliedMin = 0;
    // Names the texels as last uploaded: new with every upload, never shared between textures.
    uint64_t contentSerial() const { return contentSerial_; }
    // Its texels changed on the GPU (a render target drawn into, a copy into it).
    void Touch();

private:
    GlTexture(GlDevice* device, const SurfaceDesc& desc);
    SurfaceDesc desc_;
    GLuint tex_ = 0;
    std::vector<uint8_t> cpu_;
    GlSurface level0_;
    bool locked_ = false;
    bool lockReadOnly_ = false;
    Rect lockRect_;
    static constexpr uint32_t kOpacityBlock = 8;  // texels a side
    enum : uint8_t { kBlockMixed, kBlockOpaque, kBlockClear };
    std::vector<uint8_t> blockAlpha_;  // managed A8R8G8B8: each block's alpha, as above
    uint32_t blocksWide_ = 0;
    size_t clearBlocks_ = 0;
    bool AllBlocksIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t alpha) const;
    uint64_t contentSerial_ = 0;
    void UpdateOpacity(const Rect& r);
};

// Vertex and index data live in CPU memory; a GL buffer mirrors them and is brought up to date
// (the changed byte range) when a draw reads it.
class GlBuffer : public GlResourceBase {
public:
    GlBuffer(GlDevice* device, uint32_t pool, uint32_t size);
    ~GlBuffer() override;
    Result DoLock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
    Result DoUnlock();
    // Makes the GL buffer current for `target` and brings bytes [begin, end) up to date. Only
    // what a draw reads is sent: the renderer locks whole buffers and fills a small front part.
    void Sync(GLenum target, uint32_t begin, uint32_t end);
    const std::vector<uint8_t>& data() const { return data_; }
    // Counts the locks that may write: a draw recorded from the buffer can still be drawn from
    // its GL copy while this has not moved.
    uint64_t generation() const { return generation_; }
protected:
    uint64_t generation_ = 0;
    // The last reference went: tells the device and deletes the buffer.
    void ReleaseLast();
    Device* DeviceOf() const;
    std::vector<uint8_t> data_;
    GLuint buffer_ = 0;
    bool locked_ = false;
    bool lockReadOnly_ = false;
    bool allocated_ = false;
    uint32_t dirtyBegin_ = 0, dirtyEnd_ = 0;  // bytes, empty when equal
    uint32_t lockBegin_ = 0, lockEnd_ = 0;
};

// The reference counting, locks and sizes that vertex and index buffers share.
template <class Interface>
class GlBufferResource : public Interface, public GlBuffer {
public:
    GlBufferResource(GlDevice* device, uint32_t pool, uint32_t size) : GlBuffer(device, pool, size) {}
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override {
        if (--refs_ != 0) return refs_;
        ReleaseLast();
        return 0;
    }
    Device* GetDevice() const override { return DeviceOf(); }
    uint32_t GetRefCount() const override { return refs_; }
    Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
        return DoLock(offset, size, out, flags);
    }
    Result Unlock() override { return DoUnlock(); }
    uint32_t GetSize() const override { return static_cast<uint32_t>(data_.size()); }
    uint32_t GetPool() const override { return pool_; }
};

class GlVertexBuffer final : public GlBufferResource<VertexBuffer> {
public:
    GlVertexBuffer(GlDevice* device, uint32_t pool, uint32_t size, uint32_t fvf)
        : GlBufferResource(device, pool, size), fvf_(fvf) {}
    uint32_t GetFvf() const override { return fvf_; }
private:
    uint32_t fvf_;
};

class GlIndexBuffer final : public GlBufferResource<IndexBuffer> {
public:
    GlIndexBuffer(GlDevice* device, uint32_t pool, uint32_t size, Format format)
        : GlBufferResource(device, pool, size), format_(format) {}
    Format GetFormat() const override { return format_; }
private:
    Format format_;
};

// Vertex layout decoded from a format code.
struct FvfLayout {
    bool valid = false;
    bool preTransformed = false;
    uint32_t size = 0;                                // bytes per vertex
    int32_t diffuse = -1, texcoord = -1, psize = -1;  // byte offsets, -1 when absent
    uint32_t texcoordComponents = 2;
};
FvfLayout DecodeFvf(uint32_t fvf);

// The resources a device has made and not let go yet, by pool, and the creations a test has
// made fail (GlResources.cpp).
class ResourceLedger {
public:
    void Created(uint32_t pool) { ++live_[Slot(pool)]; }
    void Destroyed(uint32_t pool) {
        if (live_[Slot(pool)] > 0) --live_[Slot(pool)];
    }
    uint32_t Live(uint32_t pool) const { return pool < live_.size() ? live_[pool] : 0; }
    // The next `count` creations fail with `result`.
    void InjectFailure(Result result, uint32_t count) {
        failure_ = result;
        failures_ = count;
    }
    // The failure the next creation is to report, counted off; kOk when none is due.
    Result TakeFailure();

private:
    static size_t Slot(uint32_t pool) { return pool < 3 ? pool : 2; }
    std::array<uint32_t, 3> live_{};
    Result failure_ = kOk;
    uint32_t failures_ = 0;
};

class GlDevice final : public Device, private KeptFrame::Painter {
public:
    static Result Create(SDL_Window* window, const PresentParameters& params, const Caps& caps,
                         GlDevice** out);
    ~GlDevice() override;

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override;

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result Present() override;
    PresentParameters GetPresentParameters() const override { return params_; }
    Result GetBackBuffer(Surface** out) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         uint32_t pool, Texture** out) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                     Surface** out) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** out) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                             IndexBuffer** out) override;

    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result GetTexture(uint32_t stage, Texture** out) override;
    Result SetTransform(uint32_t type, const Matrix* matrix) override;
    Result GetTransform(uint32_t type, Matrix* out) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* out) override;
    Result SetVertexShader(uint32_t fvf) override;
    Result GetVertexShader(uint32_t* out) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result GetStreamSource(uint32_t stream, VertexBuffer** out, uint32_t* stride) override;
    Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    Result GetIndices(IndexBuffer** out, uint32_t* baseVertexIndex) override;

    Result SetRenderTarget(Surface* target, Surface* depth) override;
    Result GetRenderTarget(Surface** out) override;
    Result GetDepthStencilSurface(Surface** out) override;
    Result CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                     const Point* points) override;

    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t startIndex, uint32_t count) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  uint32_t stride) override;

    Caps GetDeviceCaps() const override { return caps_; }

    uint32_t GetRefCount() const override { return refs_; }
    const Counters& GetCounters() const override { return counters_; }
    void ResetCounters() override { counters_ = {}; }
    void EnableCallLog(bool enable) override { logEnabled_ = enable; }
    const std::vector<CallRecord>& GetCallLog() const override { return log_; }
    void ClearCallLog() override { log_.clear(); }
    void InjectDeviceLost(uint32_t lostPolls) override;
    void InjectCreateFailure(Result result, uint32_t count) override {
        resources_.InjectFailure(result, count);
    }
    void InjectResetFailure(Result result) override { resetFailure_ = result; }
    uint32_t LiveResourceCount(uint32_t pool) const override { return resources_.Live(pool); }
    bool BackBufferInWindow() const override { return targets_.BackBufferInWindow(); }
    void SpoilWindowAfterSwap(bool on) override;
    void CaptureShownFrames(bool on) override { presenter_.CaptureShownFrames(on); }
    Result ReadShownPixels(const Rect& rect, void* dst, int32_t pitch) override {
        return presenter_.ReadShownPixels(rect, dst, pitch);
    }
    void PutFramesInMemory(MemoryPut mode) override;

    // For the resources.
    void MakeCurrent();
    void ResourceCreated(uint32_t pool) { resources_.Created(pool); }
    void ResourceDestroyed(const void* resource, uint32_t pool);
    void CountUpload(uint64_t bytes) { counters_.bytesUploaded += bytes; }
    GLuint readFbo() const { return targets_.ReadFramebuffer(); }
    // The back buffer surface while it lives in the window's framebuffer.
    bool IsWindowBackBuffer(const GlSurface* s) const { return targets_.IsWindowBackBuffer(s); }
    uint32_t refs() const { return refs_; }
    // A texture is about to change or go; a surface is about to be read.
    void ResourceChanging(const void* resource);
    void PixelsRead() { IssueRecorded(); }

private:
    // ---- Creation, reset, faults and test support (GlDevice.cpp) ----
    GlDevice() = default;
    bool InitGl(SDL_Window* window);
    bool BuildBackBuffer();
    Result Log(Call call, Result result, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
               const void* object = nullptr);
    Result CheckCreate(Call call, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    uint32_t refs_ = 1;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    PresentParameters params_;
    Caps caps_;
    GLint glMaxTextureSize_ = 0;
    bool inScene_ = false;
    // Faults and test support.
    bool lost_ = false;
    uint32_t lostPolls_ = 0;
    Result resetFailure_ = kOk;
    ResourceLedger resources_;
    Counters counters_;
    bool logEnabled_ = false;
    std::vector<CallRecord> log_;
    bool destroying_ = false;

    // ---- States (GlStates.cpp) ----
    void SetDefaultStates();
    void ApplyPipeline(const FvfLayout& layout, bool points, bool blendWritesSource, bool wholeTexels);
    DeviceStates states_;
    GlStateCache glState_;

    // ---- Drawing (GlDraw.cpp) ----
    // A backdrop (see BackdropCache) drawn from its picture: `issue` draws it into the current
    // target. True when the draw was made that way.
    bool DrawBackdrop(const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                      const TriangleList& triangles, bool blendWritesSource,
                      const std::function<void()>& issue);
    // What the backdrop's pixels depend on, or false when the draw is not such a backdrop.
    bool BackdropKey(const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                     const TriangleList& triangles, bool blendWritesSource, std::vector<uint8_t>& key) const;
    // Draws `texture` over `viewport` of the bound framebuffer (which it makes GL's viewport),
    // inside the scissor, unblended, sampled with `filter` at texture coordinates that run from
    // corners[0..1] at its lower left to corners[2..3] at its upper right; false when the program
    // cannot be made. A blit would rebind the framebuffer, which a software rasteriser pays for
    // with a flush on either side.
    bool CopyTexture(GLuint texture, GLint filter, const WindowRect& viewport, const float corners[4]);
    // The vertices [first, end) that a draw of `vertices` from the bound buffers reads, and the
    // bytes of an index; false when it would read past the buffers.
    bool BufferDrawRange(bool indexed, uint32_t startVertex, uint32_t startIndex, uint32_t vertices,
                         uint64_t& first, uint64_t& end, uint32_t& indexSize) const;
    Result DrawCommon(Call call, PrimitiveType type, uint32_t count, bool indexed, uint32_t startVertex,
                      uint32_t startIndex);
    // What a checked draw call reads: `count` primitives of `type` from vertices [first, end) of
    // `data`, `list` naming them in drawing order.
    struct DrawSpan {
        PrimitiveType type;
        uint32_t count;
        const FvfLayout& layout;
        const uint8_t* data;
        uint32_t stride;
        uint64_t first, end;
        bool indexed;
        const TriangleList& list;
    };
    // The middle both kinds of draw call share: what its vertices and texels allow, then the draw
    // recorded (after `sendRecorded`) or issued (the pipeline applied, then `issue`), from the
    // backdrop's picture where it can be. True when it was recorded.
    template <class Send, class Issue>
    bool DrawVertices(const DrawSpan& d, const Send& sendRecorded, const Issue& issue);
    DrawStream stream_;
    BackdropCache backdrop_;

    // ---- Render targets (GlTargets.cpp) ----
    RenderTargets targets_;

    // ---- The frame kept in the back buffer (GlKeptFrame.cpp) ----
    bool Recording() const;
    // Also asked by the kept frame.
    float Reach(PrimitiveType type, const std::array<uint32_t, kRenderStateCount>& rs, const FvfLayout& l,
                const uint8_t* vertex) const override;
    // A draw of vertices [first, end) of `base`; `triangles` names them in drawing order
    // (absolute numbers) when `indexed`.
    void RecordDraw(PrimitiveType type, uint32_t count, const FvfLayout& layout, const uint8_t* base,
                    uint32_t stride, uint64_t first, uint64_t end, bool indexed,
                    const TriangleList& triangles, bool writesSource, bool wholeTexels);
    // Issues what this frame recorded so far, whole; the rest of the frame goes out as it comes.
    void IssueRecorded();
    // The frame at Present: drawn whole, in part, or not at all.
    void FinishFrame();
    // What the kept frame asks of the device (KeptFrame::Painter); each leaves the record's states set.
    bool PaintsOver(const Recorded& c, const Rect& r) override;
    void Replay(const Recorded& c) override;
    bool PartsNotClear(const Recorded& c, const Rect& box, std::vector<Rect>& parts) override;
    bool CopyBackdropFirst(const std::vector<Recorded>& frame, size_t cover,
                           const std::vector<Rect>& parts) override;
    // A recorded draw issued again: from its buffers while they hold what it read, else from
    // its copy of their contents.
    void ReplayDraw(const Recorded& c, const FvfLayout& layout, GLenum mode, uint32_t n);
    // The application's states, which replays overwrite, saved while this lives and then put back.
    struct SavedAppStates {
        explicit SavedAppStates(GlDevice& d) : device(d), saved(d.states_) {}
        ~SavedAppStates() { device.states_ = saved; }
        SavedAppStates(const SavedAppStates&) = delete;
        SavedAppStates& operator=(const SavedAppStates&) = delete;
        GlDevice& device;
        const DeviceStates saved;
    };
    void ApplyReplayScissor();
    // While this lives, a frame that tests no depth is drawn into a framebuffer without it.
    struct DepthLeftOut {
        DepthLeftOut(RenderTargets& t, bool on) : targets(t) { targets.SetDepthFree(on); }
        ~DepthLeftOut() { targets.SetDepthFree(false); }
        DepthLeftOut(const DepthLeftOut&) = delete;
        DepthLeftOut& operator=(const DepthLeftOut&) = delete;
        RenderTargets& targets;
    };

    KeptFrame kept_;

    // ---- Presenting (GlPresent.cpp) ----
    // Where the back buffer should live now: the window's framebuffer when the frame fills it
    // 1:1 and the window's buffers can stand in for the back buffer's format and depth.
    bool WantBackBufferInWindow() const;
    // Moves the back buffer between the window and the off-screen texture, pixels included.
    void PlaceBackBuffer(bool inWindow);

    WindowPresenter presenter_;
};

}  // namespace platform::gpu
