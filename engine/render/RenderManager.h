#pragma once
// The renderer's root object: chooses the display adapter, creates the device and the
// renderer's parts (state cache, dynamic buffer pools, sprite batch), draws one frame per tick
// and repairs a lost or broken device. A singleton reached through Instance(), set by the
// constructor and cleared by the destructor. Main thread only, under the engine lock.
//
// Objects that own device resources derive from RenderEventSubscriber and are told before the
// device's resources go (OnDeviceLost) and after they are back (OnDeviceRestored).
//
// Parts built elsewhere (the interface's scene drawing, the text renderer's caches, the canvas
// manager, 3-D mesh instances) take part in the frame and in device loss through IRenderHooks.

#include "engine/core/EngineServices.h"
#include "engine/core/HandleTable.h"
#include "platform/gpu/Device.h"
#include "platform/os/NativeWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace ZelvEngine {

namespace gpu = platform::gpu;
class CRenderManagerContext;
class CDynamicVertexBuffer;
class CDynamicIndexBuffer;
class EngineManager;
class SpriteBatch;
class RenderTarget;
class ICanvasTextSource;
struct Matrix3;

// The state word. Bit 0x1000: running (drawing); bit 0x100: a repair is due, and the main loop
// runs no fixed steps.
enum RenderDeviceState : uint32_t {
    kRenderDeviceNone = 0,
    kRenderDeviceRunning = 0x1000,
    kRenderDeviceOutOfVideoMemory = 0x101,
    kRenderDeviceRecreate = 0x102,
    kRenderDeviceLost = 0x104,
    kRenderDeviceDriverError = 0x110,
    kRenderDeviceResetFailed = 0x120,
};

class RenderEventSubscriber {
public:
    // Joins the live render manager's subscribers (none: the object is never told).
    RenderEventSubscriber();
    virtual ~RenderEventSubscriber();
    RenderEventSubscriber(const RenderEventSubscriber&) = delete;
    RenderEventSubscriber& operator=(const RenderEventSubscriber&) = delete;
    // Release everything that lives in the default pool.
    virtual void OnDeviceLost() = 0;
    // Make it again.
    virtual void OnDeviceRestored() = 0;
};

class IRenderHooks {
public:
    virtual ~IRenderHooks() = default;
    // The interface's drawing of one frame: the custom cursor and the scene from the root movie.
    virtual void RenderScene() {}
    // Before every reset: the root movie back at (0, 0) with its cached transform invalidated.
    virtual void ResetRootPosition() {}
    // Text renderer: empty the text-texture cache of every font.
    virtual void ClearTextCaches() {}
    // Canvas manager: made with the first device; buffers released and restored with it; after
    // each frame's flush it empties its debug fonts' text caches.
    virtual bool InitCanvasManager() { return true; }
    virtual void ReleaseCanvasBuffers() {}
    virtual bool RestoreCanvasManager() { return true; }
    virtual void EndCanvasFrame() {}
    // The renderer is going: the canvas manager's pooled buffers go before the pools do.
    virtual void DestroyCanvasManager() {}
    // 3-D mesh instances: their device buffers.
    virtual void ReleaseMeshBuffers() {}
    virtual void RebuildMeshBuffers() {}
};

class RenderManager final : public IEngineRenderManager {
public:
    // Three failed repairs after video memory ran out end the program (message 904).
    static constexpr uint32_t kVideoMemoryRetries = 3;
    // Frames drawn in a row after which earlier video-memory failures are forgotten.
    static constexpr uint32_t kVideoMemoryRecoveryFrames = 120;

    // owner may be null (tests): then the interface size, activity and sleeps use the defaults
    // and the OS layer.
    explicit RenderManager(EngineManager* owner);
    ~RenderManager() override;
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    static RenderManager* Instance();
    // The live renderer's device; null without a renderer or before its device exists.
    static gpu::Device* CurrentDevice();
    // The renderer as the engine manager makes it before Init: the frame clear colour
    // 0xFF000000 | red << 16 | green << 8 | blue from the start-up record, the colour clear on,
    // and the software-device preferences.
    static std::unique_ptr<RenderManager> CreateForEngine(EngineManager& owner);

    // ---- IEngineRenderManager ----
    // Presentation defaults (windowed = !fullscreen, back buffer of the interface's size), the
    // text renderer (made here and owned unless one lives already), device creation (message 902 and false when no adapter serves), one clear, Running.
    bool Init(platform::os::NativeWindow& window, bool fullscreen) override;
    uint32_t State() const override { return m_state; }
    // Repairs the device while it is in trouble, else draws and presents one frame.
    void Update() override;
    // Presents the last frame again.
    void Repaint() override;
    void SetFullscreen(bool fullscreen) override;
    bool PresentsFullscreen() const override { return !m_presentParams.windowed; }
    bool IsSwitchingMode() const override { return m_switchingMode; }
    // The hardware cursor stack stays empty: the visible cursor is a scene instance.
    bool HasCustomCursor() const override { return GetCursor() != nullptr; }
    void CheckWindowMonitor() override;
    void RecreateDevice() override { m_state = kRenderDeviceRecreate; }
    bool IsSoftwareDevice() const override { return softwareDevice; }
    bool IsSoftwareForced() const override { return m_forcedSoftware; }
    bool IsBackBuffer16Bit() const override { return m_presentParams.backBufferFormat == gpu::kFmtR5G6B5; }
    void SetClearColor(uint32_t argb, bool clear) override {
        backgroundColor = argb;
        clearColorBuffer = clear;
    }

    // ---- device life cycle ----
    bool CreateDevice();
    void DestroyDevice();
    bool ResetDevice();
    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    void SetDefaultRenderStates();
    const void* GetCursor() const { return nullptr; }

    // ---- pooled dynamic buffers (owned by the caller; in the pool until deleted) ----
    CDynamicVertexBuffer* CreateVertexBuffer(uint32_t capacity, uint32_t stride, uint32_t format);
    CDynamicIndexBuffer* CreateIndexBuffer(uint32_t capacity);

    // Draws into target: draw receives the matrix (the identity when null) and puts its quads
    // into the sprite batch (a scene instance's render operation at opacity 1). Flushes the
    // batch first, opens a scene of its own outside the frame, clears the target to transparent
    // grey (0x00888888) and puts the device state back afterwards. False, drawing nothing,
    // without a device, a sized target or a draw.
    bool RenderToTarget(RenderTarget* target, const std::function<void(const Matrix3&)>& draw,
                        const Matrix3* matrix);
    // The same with a scene instance (and its children) drawn at opacity 1; false when the
    // handle does not resolve. Defined with the scene.
    bool RenderToTarget(RenderTarget* target, const Handle_IMovie& instance, const Matrix3* matrix);

    // ---- accessors ----
    gpu::Device* GetDevice() const { return m_device; }
    CRenderManagerContext* GetContext() const { return m_context; }
    SpriteBatch* GetSpriteBatch() const { return m_spriteBatch; }
    // The text renderer made by Init; null before Init or when another one was live then.
    ICanvasTextSource* GetTextRenderer() const { return m_textRenderer; }
    CDynamicVertexBuffer* VertexBufferPool() const { return m_vertexBufferPool; }
    CDynamicIndexBuffer* IndexBufferPool() const { return m_indexBufferPool; }
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    bool IsInScene() const { return m_inScene; }
    const gpu::PresentParameters& GetPresentParameters() const { return m_presentParams; }
    const gpu::Caps& GetCaps() const { return m_caps; }
    size_t SubscriberCount() const { return m_subscribers.size(); }

    // Texture creation reports device errors here: out of video memory or a lost device.
    void SetState(uint32_t state) { m_state = state; }
    void SetResetInFrame() { m_resetInFrame = true; }
    bool ResetInFrame() const { return m_resetInFrame; }

    // Parts built elsewhere; not owned, null for none.
    void SetHooks(IRenderHooks* hooks) { m_hooks = hooks; }
    // The interface's size in pixels (the back buffer's), read before creation and every reset.
    // Without an owner it is 1024 x 768 until set.
    void SetInterfaceSize(uint32_t width, uint32_t height);
    // Test hook: replaces the sleeps of the repair paths.
    void SetSleepFunction(std::function<void(uint32_t)> sleep) { m_sleep = std::move(sleep); }

    // Set by the engine manager before Init; the game may change the first two at any time.
    uint32_t backgroundColor = 0;
    bool clearColorBuffer = true;
    bool softwareDevice = false;
    bool autoDetectSoftware = false;

private:
    friend class RenderEventSubscriber;
    struct Exclusion {
        uint32_t vendorId;
        uint32_t deviceId;
    };
    bool ChooseAdapter(gpu::Caps& caps, gpu::Ref<gpu::System>& system);
    std::vector<Exclusion> ReadExclusionList() const;
    void DrawFrame();
    void RepairLostDevice();
    void RepairVideoMemory();
    void RefreshBackBufferSize();
    void Sleep(uint32_t ms);
    bool IsApplicationActive() const;
    void NotifySubscribers(bool lost);
    bool WindowMonitor(platform::os::MonitorInfo& out) const;

    std::set<RenderEventSubscriber*> m_subscribers;
    EngineManager* m_owner;                       // not owned; outlives the renderer
    CRenderManagerContext* m_context = nullptr;   // owned
    SpriteBatch* m_spriteBatch = nullptr;         // owned
    ICanvasTextSource* m_textRenderer = nullptr;  // owned
    bool m_canvasManagerMade = false;
    CDynamicVertexBuffer* m_vertexBufferPool = nullptr;  // owned sentinel
    CDynamicIndexBuffer* m_indexBufferPool = nullptr;    // owned sentinel
    gpu::Caps m_caps;
    gpu::Format m_desktopFormat = gpu::kFmtX8R8G8B8;
    gpu::Format m_fullscreenFormat = gpu::kFmtX8R8G8B8;
    platform::os::MonitorInfo m_monitor;
    bool m_monitorKnown = false;
    gpu::Device* m_device = nullptr;  // one reference
    gpu::PresentParameters m_presentParams;
    bool m_forcedSoftware = false;
    bool m_inScene = false;
    uint32_t m_frameCounter = 0;
    bool m_resetInFrame = false;
    bool m_switchingMode = false;
    uint32_t m_state = kRenderDeviceNone;
    std::vector<gpu::AdapterIdentifier> m_failedAdapters;

    platform::os::NativeWindow* m_window = nullptr;  // not owned; the engine's render window
    IRenderHooks* m_hooks = nullptr;                 // not owned
    uint32_t m_interfaceWidth = 1024;
    uint32_t m_interfaceHeight = 768;
    bool m_interfaceSizeSet = false;
    uint32_t m_videoMemoryFailures = 0;
    uint32_t m_framesSinceVideoMemoryFailure = 0;
    std::function<void(uint32_t)> m_sleep;
};

}  // namespace ZelvEngine
