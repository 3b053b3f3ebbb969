#pragma once
// The GPU layer: the system object (adapters, caps, device creation), the device (frame control,
// resources, states, drawing, render targets) and its resources, in the shape the renderer calls.
//
// Objects are reference counted: creation and every Get call hand out one reference that the
// caller gives back with Release. A resource keeps its device alive; the device keeps no
// reference on what is bound to it (a resource released to zero is unbound first).
// A texture's surface shares the texture's count (its AddRef/Release act on the texture).
//
// Drawing conventions:
// - Pixel centres sit on whole coordinates: a pre-transformed vertex at (10, 20) is the centre of
//   pixel column 10, row 20; a transformed vertex at clip (-1, 1) is the centre of the top-left
//   pixel of the viewport.
// - Transformed depth z/w runs 0..1 and is clipped outside it; pre-transformed z is the depth.
// - Textures and render targets keep row 0 at the top, in memory and on screen.
// - Blending uses one factor pair for colour and alpha. A stage whose arguments take the texture
//   but has none bound passes the vertex colour. Vertices without a diffuse colour are white.
// - Clear fills the whole viewport (or the given rectangles within it), whatever the write
//   masks and blend states say.
// - Present shows the back buffer in the window (scaled and letterboxed when the window's
//   drawable differs in size) and leaves it unchanged, so presenting again shows the same frame
//   and a frame that clears only depth keeps the old pixels. Where the frame fills the window 1:1
//   and a swap keeps the window's pixels, the back buffer is the window's own buffer and Present
//   copies nothing; elsewhere it is an off-screen buffer that Present copies into the window.
//
// All calls are made from the thread that created the device.

#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::gpu {

class Device;

class Unknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;  // returns the count left; the object is gone at 0
protected:
    virtual ~Unknown() = default;
};

// Holds one reference; for callers and tests that prefer scoped ownership.
template <class T>
class Ref {
public:
    // clang-format off
    Ref() = default;
    explicit Ref(T* adopt) : p_(adopt) {}  // takes over a reference the caller owns
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
    ~Ref() { if (p_) p_->Release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** out() { reset(); return &p_; }  // for Create/Get calls that hand out a reference
    void reset() { if (p_) std::exchange(p_, nullptr)->Release(); }
    // clang-format on
private:
    T* p_ = nullptr;
};

class Resource : public Unknown {
public:
    virtual Device* GetDevice() const = 0;     // not AddRef'd
    virtual uint32_t GetRefCount() const = 0;  // test aid
};

class Texture;

// A level of a texture, the back buffer or a depth surface.
class Surface : public Resource {
public:
    virtual SurfaceDesc GetDesc() const = 0;
    virtual Texture* GetContainer() const = 0;  // null for the back buffer and depth surfaces
    // Reads pixels as 32-bit B, G, R, A rows, row 0 at the top, into dst (pitch bytes a row).
    // Works on every colour surface: managed levels read their CPU copy (which a copy from a
    // render target refreshes), render targets and the back buffer read the GPU. Alpha reads 255
    // for formats without alpha. Fails for depth surfaces and rectangles outside the surface.
    virtual Result ReadPixels(const Rect& rect, void* dst, int32_t pitch) = 0;
};

class Texture : public Resource {
public:
    virtual SurfaceDesc GetLevelDesc(uint32_t level) const = 0;
    virtual uint32_t GetLevelCount() const = 0;                         // always 1
    virtual Result GetSurfaceLevel(uint32_t level, Surface** out) = 0;  // AddRef'd
    // Managed textures only: the CPU copy (of `rect`, or the whole level when null). Unlock
    // sends what was locked to the GPU unless the lock was kLockReadOnly. Render-target textures
    // cannot be locked (kErrInvalidCall).
    virtual Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Resource {
public:
    // size 0 locks from offset to the end. kLockDiscard and kLockNoOverwrite are hints: the data
    // lives in CPU memory and reaches the GPU at the next draw that reads it.
    virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t GetFvf() const = 0;
    virtual uint32_t GetPool() const = 0;
};

class IndexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetSize() const = 0;
    virtual Format GetFormat() const = 0;  // kFmtIndex16 or kFmtIndex32
    virtual uint32_t GetPool() const = 0;
};

// One device call as the call log records it. `a`..`d` are the call's numeric arguments in order
// (for example SetRenderState: a = state, b = value); `object` is the resource passed, if any.
// clang-format off
enum class Call : uint8_t {
    BeginScene, EndScene, Clear, Present, Reset, TestCooperativeLevel,
    SetRenderState, SetTextureStageState, SetTexture, SetVertexShader, SetStreamSource,
    SetIndices, SetTransform, SetViewport, SetRenderTarget,
    DrawPrimitive, DrawIndexedPrimitive, DrawPrimitiveUP, DrawIndexedPrimitiveUP, CopyRects,
    CreateTexture, CreateDepthStencilSurface, CreateVertexBuffer, CreateIndexBuffer,
};
// clang-format on
struct CallRecord {
    Call call;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    const void* object = nullptr;
    Result result = kOk;
};
const char* CallName(Call call);
std::string Describe(const CallRecord& record);  // "SetRenderState(27, 1)"

class Device : public Unknown {
public:
    // ---- Frame and device control ----
    // kOk, kErrDeviceLost (no reset possible yet) or kErrDeviceNotReset (Reset will work).
    virtual Result TestCooperativeLevel() = 0;
    // Re-creates the back buffer and automatic depth buffer with the new parameters and puts every
    // state back to its default (render target = back buffer, full viewport, nothing bound).
    // Fails with kErrInvalidCall while default-pool resources are alive (they must be released
    // first, as on a real lost device); kErrDeviceLost while the device cannot be reset yet.
    virtual Result Reset(const PresentParameters& params) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // flags: kClearTarget | kClearZBuffer; colour ARGB; z 0..1. rects null: the whole viewport.
    virtual Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;
    // Shows the back buffer in the window. kErrDeviceLost while the device is lost.
    virtual Result Present() = 0;
    virtual PresentParameters GetPresentParameters() const = 0;
    virtual Result GetBackBuffer(Surface** out) = 0;  // AddRef'd

    // ---- Resources ----
    // levels 0 or 1 (one level either way). usage 0 or kUsageRenderTarget (pool must then be
    // kPoolDefault). Formats: kFmtA8R8G8B8, kFmtX8R8G8B8. Any size from 1 up to the caps maximum.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, uint32_t pool, Texture** out) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                             uint32_t multiSample, Surface** out) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                      VertexBuffer** out) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                                     IndexBuffer** out) = 0;

    // ---- States ----
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;  // null: no texture
    virtual Result GetTexture(uint32_t stage, Texture** out) = 0;     // AddRef'd; may be null
    virtual Result SetTransform(uint32_t type, const Matrix* matrix) = 0;
    virtual Result GetTransform(uint32_t type, Matrix* out) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* out) = 0;
    // A vertex format code (kFvf* bits). Supported: XYZ or XYZRHW, with any of NORMAL (skipped),
    // PSIZE, DIFFUSE, SPECULAR (skipped) and up to 8 coordinate sets, of which set 0 is used.
    virtual Result SetVertexShader(uint32_t fvf) = 0;
    virtual Result GetVertexShader(uint32_t* out) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    virtual Result GetStreamSource(uint32_t stream, VertexBuffer** out, uint32_t* stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    virtual Result GetIndices(IndexBuffer** out, uint32_t* baseVertexIndex) = 0;

    // ---- Render targets ----
    // target: the back buffer or level 0 of a render-target texture; null keeps the current one.
    // depth: a depth surface or the automatic one; null draws without depth. Resets the viewport
    // to the whole new target.
    virtual Result SetRenderTarget(Surface* target, Surface* depth) = 0;
    virtual Result GetRenderTarget(Surface** out) = 0;         // AddRef'd
    virtual Result GetDepthStencilSurface(Surface** out) = 0;  // AddRef'd; kErrNotFound if none
    // Copies rectangles (null: the whole source) from a colour surface to the same place, or to
    // `points`, in another. Into a managed texture both its GPU copy and its CPU copy change.
    // Rectangles must lie inside both surfaces.
    virtual Result CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                             const Point* points) = 0;

    // ---- Drawing ----
    // While the device is lost, draws and presents do nothing and return kErrDeviceLost.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) = 0;
    // Indices are offset by the base vertex of SetIndices; minIndex and numVertices are hints.
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t count) = 0;
    // Vertices from caller memory; afterwards stream 0 is unset (as the renderer expects).
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices,
                                   uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t count, const void* indices, Format indexFormat,
                                          const void* vertices, uint32_t stride) = 0;

    virtual Caps GetDeviceCaps() const = 0;

    // ---- Test hooks ----
    virtual uint32_t GetRefCount() const = 0;
    virtual const Counters& GetCounters() const = 0;
    virtual void ResetCounters() = 0;
    virtual void EnableCallLog(bool enable) = 0;  // off by default
    virtual const std::vector<CallRecord>& GetCallLog() const = 0;
    virtual void ClearCallLog() = 0;
    // The device is lost from now on: Present and draws fail with kErrDeviceLost and
    // TestCooperativeLevel reports kErrDeviceLost `lostPolls` times, then kErrDeviceNotReset
    // until a Reset succeeds.
    virtual void InjectDeviceLost(uint32_t lostPolls = 0) = 0;
    // The next `count` resource creations (textures, depth surfaces, buffers) fail with `result`
    // (kErrOutOfVideoMemory, kErrDeviceLost, ...) and create nothing.
    virtual void InjectCreateFailure(Result result, uint32_t count = 1) = 0;
    // The next Reset fails with `result` (and changes nothing).
    virtual void InjectResetFailure(Result result) = 0;
    // Resources of this device alive now, by pool (the automatic back and depth buffers are not
    // counted).
    virtual uint32_t LiveResourceCount(uint32_t pool) const = 0;
    // True while the back buffer is the window's own framebuffer (the frame fills the window
    // 1:1 and swaps keep its pixels), false while it is an off-screen texture that Present
    // scales into the window.
    virtual bool BackBufferInWindow() const = 0;
    // Spoils the window's pixels after every swap, as drivers may that discard the buffer on a
    // swap; the device then keeps its promise (a repaint or a frame that clears only depth
    // shows the previous frame) from its off-screen buffer.
    virtual void SpoilWindowAfterSwap(bool on) = 0;
    // While on, every swap first keeps a copy of what the window then shows, for
    // ReadShownPixels (B, G, R, A rows of the window's drawable, row 0 at the top).
    virtual void CaptureShownFrames(bool on) = 0;
    virtual Result ReadShownPixels(const Rect& rect, void* dst, int32_t pitch) = 0;
    // Scaled frames made on the CPU, as where GL draws there behind an X window, whatever the
    // window system, and put into a window image in memory (what ReadShownPixels then reads);
    // Refused: the window refuses every put, as an X server may.
    enum class MemoryPut { Off, Taken, Refused };
    virtual void PutFramesInMemory(MemoryPut mode) = 0;
};

// The system object: adapters and device creation.
class System : public Unknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) = 0;
    // One adapter drives every display, so it reports display 0 for any window.
    virtual Result GetAdapterMonitor(uint32_t adapter, int32_t* displayIndex) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* out) = 0;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) = 0;
    virtual Result CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, Format adapterFormat,
                                     uint32_t usage, uint32_t resourceType, Format checkFormat) = 0;
    // window: an SDL_Window* created with SDL_WINDOW_OPENGL. The device makes its own GL
    // context on it. kErrNotAvailable when no OpenGL 3.3 core context can be made.
    virtual Result CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t behaviorFlags,
                                PresentParameters& params, Device** out) = 0;
};

// Null when sdkVersion is not kSdkVersion or the test hook says the layer is missing.
System* CreateSystem(uint32_t sdkVersion);

// Test hooks of the system object.
// Makes CreateSystem return null, as if the graphics library could not be loaded.
void SetSystemUnavailable(bool unavailable);
// Replaces the real adapter by a list of pretend ones (empty list: back to the real one). Every
// pretend adapter draws with the same GL implementation; createResult makes CreateDevice fail.
struct TestAdapter {
    AdapterIdentifier identifier;
    bool hal = true, ref = false;  // which device types report caps
    uint32_t devCaps = kDevCapsHwTransformAndLight;
    uint32_t maxTextureWidth = 4096, maxTextureHeight = 4096;
    Result createResult = kOk;
};
void SetTestAdapters(std::vector<TestAdapter> adapters);

}  // namespace platform::gpu
