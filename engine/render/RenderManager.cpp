/*
 * Owns the GPU device, draws the frames with it and carries it through loss, reset and
 * replacement. Update does one step a call, chosen by m_state: it draws when the device runs and
 * otherwise tries the matching repair, so a failure is recorded as a state and dealt with on a
 * later call. Releasing the device objects precedes a reset and restoring them follows it, with
 * hooks, pooled buffers and subscribers told on both sides. The sprite batch and the context live
 * and die with one device; the buffer pools and the text renderer outlast it. Init comes first,
 * since it stores the window and the present parameters that later steps reuse.
 */
#include "engine/render/RenderManager.h"

#include "engine/core/CrashFilter.h"
#include "engine/core/EngineManager.h"
#include "engine/core/EnginePlatform.h"
#include "engine/core/FrameClock.h"
#include "engine/core/KRTVClient.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/render/DynamicBuffers.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextSource.h"
#include "platform/os/Clock.h"
#include "platform/os/ResourceStrings.h"

#include <algorithm>
#include <cstring>

namespace ZelvEngine {

namespace {
// The manager constructed last. Subscribers register through it, so one made while it is null
// hears of no device change.
RenderManager* g_renderManager = nullptr;

// Both sides must reach this: an adapter limited to 2048 x 512 is refused.
constexpr uint32_t kMinTextureSide = 1024;

// Sort key for the adapter choice: the lowest rank is preferred and an unknown type goes last.
int DeviceTypeRank(uint32_t type) {
    switch (type) {
    case gpu::kDevTypeHal: return 0;
    case gpu::kDevTypeSw: return 1;
    case gpu::kDevTypeRef: return 2;
    default: return 3;
    }
}

bool Intersects(const platform::os::Rect& a, const platform::os::Rect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool SameRect(const platform::os::Rect& a, const platform::os::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

// ---- subscribers -------------------------------------------------------------------------

RenderEventSubscriber::RenderEventSubscriber() {
    if (g_renderManager) g_renderManager->m_subscribers.insert(this);
}

RenderEventSubscriber::~RenderEventSubscriber() {
    if (g_renderManager) g_renderManager->m_subscribers.erase(this);
}

void RenderManager::NotifySubscribers(bool lost) {
    // A subscriber may make or delete others while it is told: walk a copy and skip the gone.
    const std::vector<RenderEventSubscriber*> list(m_subscribers.begin(), m_subscribers.end());
    for (RenderEventSubscriber* s : list) {
        // A subscriber added during the walk is not in the copy and first hears of the next event.
        if (!m_subscribers.count(s)) continue;
        if (lost)
            s->OnDeviceLost();
        else
            s->OnDeviceRestored();
    }
}

// ---- construction ------------------------------------------------------------------------

RenderManager::RenderManager(EngineManager* owner) : m_owner(owner) { g_renderManager = this; }

// The canvas manager goes first because its buffers are linked into the pools deleted further
// down. The sprite batch and the context go before the device they work on, and the global pointer
// is cleared last, so destructors run from here can still reach the manager.
RenderManager::~RenderManager() {
    if (m_hooks) m_hooks->DestroyCanvasManager();
    delete m_spriteBatch;
    m_spriteBatch = nullptr;
    delete m_textRenderer;
    m_textRenderer = nullptr;
    delete m_vertexBufferPool;
    m_vertexBufferPool = nullptr;
    delete m_indexBufferPool;
    m_indexBufferPool = nullptr;
    delete m_context;
    m_context = nullptr;
    m_state = kRenderDeviceNone;
    if (m_device) m_device->Release();
    m_device = nullptr;
    m_subscribers.clear();
    // A newer manager may have taken the global pointer over, and then it must stay.
    if (g_renderManager == this) g_renderManager = nullptr;
}

RenderManager* RenderManager::Instance() { return g_renderManager; }

gpu::Device* RenderManager::CurrentDevice() {
    return g_renderManager ? g_renderManager->GetDevice() : nullptr;
}

std::unique_ptr<RenderManager> RenderManager::CreateForEngine(EngineManager& owner) {
    auto rm = std::make_unique<RenderManager>(&owner);
    const uint32_t rgb = owner.Params().backgroundColor;  // byte 0 red, 1 green, 2 blue
    // Reorders the bytes to alpha, red, green, blue with full alpha: 0x00332211, which is red
    // 0x11, green 0x22 and blue 0x33, becomes 0xFF112233.
    rm->backgroundColor = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb >> 8 & 0xFF) << 8 | (rgb >> 16 & 0xFF);
    rm->clearColorBuffer = true;
    rm->softwareDevice = owner.Prefs().softwareDevice;
    rm->autoDetectSoftware = owner.Prefs().autoDetectSoftware;
    return rm;
}

// Only stores the size. RefreshBackBufferSize passes it to the present parameters, at Init or at
// the next reset, and from now on ignores the owner's client size.
void RenderManager::SetInterfaceSize(uint32_t width, uint32_t height) {
    m_interfaceWidth = width;
    m_interfaceHeight = height;
    m_interfaceSizeSet = true;
}

void RenderManager::RefreshBackBufferSize() {
    if (!m_interfaceSizeSet && m_owner) {
        const SZelvGameInitParams& p = m_owner->Params();
        // Both sides must be positive: a client area of 0 x 600 leaves the previous size standing.
        if (p.clientWidth > 0 && p.clientHeight > 0) {
            m_interfaceWidth = uint32_t(p.clientWidth);
            m_interfaceHeight = uint32_t(p.clientHeight);
        }
    }
    m_presentParams.backBufferWidth = m_interfaceWidth;
    m_presentParams.backBufferHeight = m_interfaceHeight;
}

void RenderManager::Sleep(uint32_t ms) {
    // A set m_sleep takes the place of the waits in the repair steps; next comes the owner's
    // platform, and the system call serves a manager without an owner.
    if (m_sleep) {
        m_sleep(ms);
    } else if (m_owner) {
        m_owner->Platform().SleepMs(ms);
    } else {
        platform::os::SleepMs(ms);
    }
}

bool RenderManager::IsApplicationActive() const { return !m_owner || m_owner->IsActive(); }

bool RenderManager::WindowMonitor(platform::os::MonitorInfo& out) const {
    if (!m_window) return false;
    if (m_owner) return m_owner->Platform().MonitorFromWindow(*m_window, out);
    return platform::os::MonitorFromWindow(*m_window, out);
}

// ---- Init, frame, repaint ----------------------------------------------------------------

bool RenderManager::Init(platform::os::NativeWindow& window, bool fullscreen) {
    m_window = &window;
    // These parameters are kept after Init: each reset passes them again, and SetFullscreen
    // changes just the fields that differ between the modes.
    m_presentParams = gpu::PresentParameters{};
    m_presentParams.backBufferCount = 1;
    m_presentParams.multiSampleType = gpu::kMultiSampleNone;
    m_presentParams.swapEffect = gpu::kSwapEffectFlip;
    m_presentParams.deviceWindow = window.SystemHandle();
    m_presentParams.windowed = !fullscreen;
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.autoDepthStencilFormat = gpu::kFmtD16;
    m_presentParams.flags = 0;
    m_presentParams.fullScreenRefreshRate = 0;
    RefreshBackBufferSize();
    // One text renderer per process: a caller that made its own keeps it.
    if (!m_textRenderer && !GetCanvasTextSource())
        if (CanvasTextSourceMaker maker = GetCanvasTextSourceMaker()) m_textRenderer = maker().release();
    if (!CreateDevice()) return false;
    m_device->Clear(0, nullptr, gpu::kClearTarget, backgroundColor, 0.0f, 0);
    // Set only once the device and its objects exist, because this is the state in which Update
    // draws.
    m_state = kRenderDeviceRunning;
    return true;
}

void RenderManager::Update() {
    switch (m_state) {
    case kRenderDeviceOutOfVideoMemory: RepairVideoMemory(); break;
    case kRenderDeviceRecreate:
    case kRenderDeviceDriverError:
    case kRenderDeviceResetFailed:
        // These three states replace the device, possibly with one on another adapter.
        // CreateDevice leaves m_state alone, so a failed attempt is repeated by the next Update
        // after a second's wait.
        DestroyDevice();
        if (CreateDevice()) {
            m_state = kRenderDeviceRunning;
        } else {
            Sleep(1000);
        }
        break;
    case kRenderDeviceLost: RepairLostDevice(); break;
    case kRenderDeviceRunning: DrawFrame(); break;
    default: break;
    }
}

void RenderManager::RepairLostDevice() {
    if (!m_device) return;
    const gpu::Result r = m_device->TestCooperativeLevel();
    // The device is ready for a reset. If that fails, ResetDevice has already put the reason into
    // m_state, so the early return must not overwrite it.
    if (r == gpu::kErrDeviceNotReset) {
        ReleaseDeviceObjects();
        if (!ResetDevice()) return;
        if (!RestoreDeviceObjects()) return;
        m_state = kRenderDeviceRunning;
    } else if (r == gpu::kOk) {
        // The device works again without a reset, yet its objects are still released and rebuilt.
        ReleaseDeviceObjects();
        RestoreDeviceObjects();
        m_state = kRenderDeviceRunning;
    } else {
        // Too early for a reset: the state stays lost and the next Update asks again.
        Sleep(100);
    }
}

// Video memory ran out (a reset or a texture creation said so). With the software device
// nothing else can be tried; otherwise the device is reset as after a loss, which gives the
// default pool back, and only when that keeps failing does the program end with message 904.
void RenderManager::RepairVideoMemory() {
    // A new shortage restarts the count of good frames that DrawFrame needs before it forgets the
    // failures.
    m_framesSinceVideoMemoryFailure = 0;
    // Successful repairs count too. The counter is raised before the comparison, so with a limit
    // of 3 the third attempt still resets the device and the fourth ends the program.
    if (softwareDevice || !m_device || ++m_videoMemoryFailures > kVideoMemoryRetries) FatalVideoMemoryExit();
    ReleaseDeviceObjects();
    if (ResetDevice() && RestoreDeviceObjects()) {
        m_state = kRenderDeviceRunning;
        return;
    }
    // A loss met on the way is repaired as such; video memory still short keeps the state.
    Sleep(100);
}

void RenderManager::DrawFrame() {
    if (!m_device || !m_context) return;
    m_device->BeginScene();
    // ResetDevice and RenderToTarget read this: the first closes and reopens the scene around a
    // reset, the second opens a scene only when none is open.
    m_inScene = true;
    m_context->SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    // Depth is cleared either way. Without the colour clear, whatever the scene does not cover
    // keeps the back buffer's content.
    if (clearColorBuffer)
        m_context->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, backgroundColor, 1.0f, 0);
    else
        m_context->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    // Cleared right before the scene, so that a true value afterwards means a reset took place
    // while it was drawn. The quads queued before that reset were dropped with the old objects,
    // and the rest of the frame's drawing is skipped.
    m_resetInFrame = false;
    if (m_hooks) m_hooks->RenderScene();
    if (!m_resetInFrame) {
        // The batch holds quads back, so those still waiting must be drawn before the scene ends.
        if (m_spriteBatch) m_spriteBatch->Flush();
        if (m_hooks) m_hooks->EndCanvasFrame();
    }
    // The device may have gone away during the scene (a repair deleted it).
    if (!m_device) return;
    m_device->EndScene();
    m_inScene = false;
    const gpu::Result r = m_device->Present();
    // Only a loss changes the state here, and the repair waits for the next Update. After other
    // failures the device goes on running, but the frame is not counted.
    if (r == gpu::kErrDeviceLost) m_state = kRenderDeviceLost;
    if (KRTVClient_IsLoaded()) KRTVClient_FrameShown();
    if (!gpu::Failed(r)) {
        ++m_frameCounter;
        if (ResourceManager* rm = ResourceManager::Get()) rm->OnFramePresented();
        // Once enough frames have been presented since the last repair, earlier shortages are
        // forgotten, so rare ones spread over a long session do not add up to the fatal limit.
        if (m_videoMemoryFailures && ++m_framesSinceVideoMemoryFailure >= kVideoMemoryRecoveryFrames)
            m_videoMemoryFailures = 0;
    }
}

// Presents again without drawing a scene. On a loss it only marks the state for Update, and an
// active application has its window invalidated so that another paint follows.
void RenderManager::Repaint() {
    if (m_state != kRenderDeviceRunning || !m_device) return;
    if (m_device->Present() != gpu::kErrDeviceLost) return;
    Sleep(100);
    m_state = kRenderDeviceLost;
    if (IsApplicationActive()) {
        Sleep(100);
        if (m_window) m_window->Invalidate();
    }
}

void RenderManager::SetFullscreen(bool fullscreen) {
    // Windowed to windowed does nothing, while a call for fullscreen always goes through a reset,
    // even when already there.
    if (m_presentParams.windowed && !fullscreen) return;
    m_switchingMode = true;
    m_presentParams.windowed = !fullscreen;
    // Both formats come from the last CreateDevice, so a switch does not query the adapter again.
    m_presentParams.backBufferFormat = fullscreen ? m_fullscreenFormat : m_desktopFormat;
    m_presentParams.presentationInterval =
        fullscreen ? gpu::kPresentIntervalOne : gpu::kPresentIntervalDefault;
    ReleaseDeviceObjects();
    // Replaces the state ResetDevice may have recorded: after a failed switch, Update starts by
    // asking the device whether it can be reset.
    if (!ResetDevice() || !RestoreDeviceObjects()) m_state = kRenderDeviceLost;
    m_switchingMode = false;
}

void RenderManager::CheckWindowMonitor() {
    if (!m_window || !m_monitorKnown) return;
    platform::os::MonitorInfo now;
    if (!WindowMonitor(now) || SameRect(now.monitor, m_monitor.monitor)) return;
    const platform::os::Rect wr = m_window->GetWindowRect();
    // A changed monitor is not enough; the window must have left the old one entirely. With the
    // old monitor at 0..1920, a window at 1900..2700 keeps its device and one at 1920..2720 has it
    // remade.
    if (!Intersects(wr, m_monitor.monitor)) m_state = kRenderDeviceRecreate;
}

// ---- adapter choice and device creation ----------------------------------------------------

std::vector<RenderManager::Exclusion> RenderManager::ReadExclusionList() const {
    std::vector<Exclusion> list;
    XmlCache* cache = XmlCache::Get();
    XmlNode* root = cache ? cache->GetDocument(u"engine.xml") : nullptr;
    // Without the cache or the document the list is empty and no adapter is excluded.
    if (!root) return list;
    std::vector<XmlNode*> devices;
    root->GetElements(u"SoftwareDeviceAutoDetectList/Device", devices);
    for (const XmlNode* d : devices) {
        WString vendor, device;
        d->GetAttribute(u"vendorid", vendor);
        d->GetAttribute(u"deviceid", device);
        // A missing attribute becomes 0, which for the device id means the whole vendor.
        list.push_back({vendor.empty() ? 0u : StringUtil::ToUInt(vendor),
                        device.empty() ? 0u : StringUtil::ToUInt(device)});
    }
    return list;
}

// Leaves out adapters that failed before or are excluded, sorts the rest by preference and takes
// the first with large enough textures. The two output arguments are written only on success.
bool RenderManager::ChooseAdapter(gpu::Caps& capsOut, gpu::Ref<gpu::System>& systemOut) {
    gpu::Ref<gpu::System> system(gpu::CreateSystem(gpu::kSdkVersion));
    if (!system) {
        // No software device exists to fall back on: the choice fails and says so.
        m_forcedSoftware = true;
        return false;
    }
    const uint32_t count = system->GetAdapterCount();
    // CreateDevice turns autoDetectSoftware off after its first success, so the list has no say
    // when the device is remade later.
    const std::vector<Exclusion> excluded =
        autoDetectSoftware ? ReadExclusionList() : std::vector<Exclusion>{};

    // Every adapter of this layer drives every display, so no adapter is passed over for the
    // window's monitor.
    std::vector<gpu::Caps> candidates;
    for (uint32_t a = 0; a < count; ++a) {
        gpu::AdapterIdentifier id;
        if (gpu::Failed(system->GetAdapterIdentifier(a, 0, &id))) continue;
        // This is what moves the loop in CreateDevice on to another adapter: it records each
        // identified failure in this list.
        const bool failedBefore = std::any_of(m_failedAdapters.begin(), m_failedAdapters.end(),
                                              [&](const gpu::AdapterIdentifier& f) { return f == id; });
        if (failedBefore) continue;
        const bool isExcluded = std::any_of(excluded.begin(), excluded.end(), [&](const Exclusion& e) {
            // An entry of vendor 5 and device 0 excludes every adapter of vendor 5; with device 7
            // it excludes that one alone.
            return e.vendorId == id.vendorId && (e.deviceId == 0 || e.deviceId == id.deviceId);
        });
        if (isExcluded) continue;
        gpu::Caps caps;
        // The reference device's caps are asked for only when the hardware query fails, so an
        // adapter enters the list once at most.
        if (gpu::Failed(system->GetDeviceCaps(a, gpu::kDevTypeHal, &caps)) &&
            gpu::Failed(system->GetDeviceCaps(a, gpu::kDevTypeRef, &caps)))
            continue;
        candidates.push_back(caps);
    }
    if (candidates.empty()) return false;

    // The device type weighs more than hardware transform: a hardware device without it still
    // precedes a reference device that has it. The sort is stable, so equal adapters keep the
    // system's order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const gpu::Caps& x, const gpu::Caps& y) {
        if (DeviceTypeRank(x.deviceType) != DeviceTypeRank(y.deviceType))
            return DeviceTypeRank(x.deviceType) < DeviceTypeRank(y.deviceType);
        const bool tx = (x.devCaps & gpu::kDevCapsHwTransformAndLight) != 0;
        const bool ty = (y.devCaps & gpu::kDevCapsHwTransformAndLight) != 0;
        return tx && !ty;
    });
    for (const gpu::Caps& c : candidates) {
        if (c.maxTextureWidth >= kMinTextureSide && c.maxTextureHeight >= kMinTextureSide) {
            capsOut = c;
            systemOut = std::move(system);
            // RepairVideoMemory reads this flag: with a software device it ends the program
            // instead of trying a reset.
            softwareDevice = false;
            return true;
        }
    }
    m_forcedSoftware = true;
    return false;
}

// Asks for adapters until one yields a device, then builds what depends on it. The previous device
// must already be gone through DestroyDevice, because the device, context and sprite batch
// pointers are simply overwritten.
bool RenderManager::CreateDevice() {
    for (;;) {
        gpu::Caps caps;
        gpu::Ref<gpu::System> system;
        if (!ChooseAdapter(caps, system)) {
            ShowCriticalErrorBox(platform::os::IDS_NO_DISPLAY_DEVICE);
            return false;
        }
        const uint32_t adapter = caps.adapterOrdinal;
        // The capability counts only on a hardware device; a reference device reporting it still
        // gets software vertex processing.
        const bool hardwareTl =
            (caps.devCaps & gpu::kDevCapsHwTransformAndLight) && caps.deviceType == gpu::kDevTypeHal;
        const uint32_t vertexProcessing =
            hardwareTl ? gpu::kCreateHardwareVertexProcessing : gpu::kCreateSoftwareVertexProcessing;
        gpu::DisplayMode mode;
        if (!gpu::Failed(system->GetAdapterDisplayMode(adapter, &mode))) m_desktopFormat = mode.format;

        bool formatOk = true;
        // Fullscreen prefers the 32-bit format and falls back to 16-bit. If the adapter supports
        // neither, no device is attempted and it is treated like a failed creation.
        if (!gpu::Failed(system->CheckDeviceFormat(adapter, caps.deviceType, gpu::kFmtX8R8G8B8, 0,
                                                   gpu::kResourceTypeTexture, gpu::kFmtA8R8G8B8))) {
            m_fullscreenFormat = gpu::kFmtX8R8G8B8;
        } else if (!gpu::Failed(system->CheckDeviceFormat(adapter, caps.deviceType, gpu::kFmtR5G6B5, 0,
                                                          gpu::kResourceTypeTexture, gpu::kFmtR5G6B5))) {
            m_fullscreenFormat = gpu::kFmtR5G6B5;
        } else {
            formatOk = false;
        }

        gpu::Device* device = nullptr;
        if (formatOk) {
            if (m_presentParams.windowed) {
                m_presentParams.backBufferFormat = m_desktopFormat;
                m_presentParams.presentationInterval = gpu::kPresentIntervalDefault;
            } else {
                m_presentParams.backBufferFormat = m_fullscreenFormat;
                m_presentParams.presentationInterval = gpu::kPresentIntervalOne;
            }
            void* window = m_window ? m_window->SystemHandle() : nullptr;
            // The call gets a copy, so m_presentParams keeps the requested values for later resets
            // whatever happens to the argument.
            gpu::PresentParameters pp = m_presentParams;
            if (gpu::Failed(
                    system->CreateDevice(adapter, caps.deviceType, window, vertexProcessing, pp, &device)))
                device = nullptr;
        }
        if (!device) {
            gpu::AdapterIdentifier id;
            if (!gpu::Failed(system->GetAdapterIdentifier(adapter, 0, &id))) m_failedAdapters.push_back(id);
            continue;
        }
        m_caps = caps;
        m_device = device;
        // Remembered so that CheckWindowMonitor can tell when the window has left the monitor it
        // was on at creation.
        m_monitorKnown = WindowMonitor(m_monitor);
        break;
    }

    autoDetectSoftware = false;
    // The pools survive DestroyDevice with their buffers still linked, so the sentinels are made
    // only when absent.
    if (!m_vertexBufferPool) m_vertexBufferPool = new CDynamicVertexBuffer(CDynamicVertexBuffer::Sentinel{});
    if (!m_indexBufferPool) m_indexBufferPool = new CDynamicIndexBuffer(CDynamicIndexBuffer::Sentinel{});
    // The context must exist before the default states are set, since SetDefaultRenderStates does
    // nothing without one.
    m_context = new CRenderManagerContext(m_device);
    SetDefaultRenderStates();
    m_spriteBatch = new SpriteBatch(*this);
    if (!m_spriteBatch->Init()) return false;
    // The canvas manager outlives the device and is made once. If making it fails, the flag stays
    // false and the next CreateDevice tries again.
    if (!m_canvasManagerMade) {
        if (m_hooks && !m_hooks->InitCanvasManager()) return false;
        m_canvasManagerMade = true;
    }
    // Counterpart of the resource manager's release in DestroyDevice.
    if (ResourceManager* rm = ResourceManager::Get()) rm->ReloadReleased();
    if (FrameClock* clock = FrameClock::Instance()) clock->ResetFrameTimer();
    return RestoreDeviceObjects();
}

void RenderManager::SetDefaultRenderStates() {
    if (!m_context) return;
    m_context->SetForceMode(true);
    m_context->SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    m_context->SetRenderState(gpu::kRsLighting, 0);
    m_context->SetRenderState(gpu::kRsZEnable, 0);
    m_context->SetRenderState(gpu::kRsAlphaTestEnable, 1);
    // With the greater-or-equal test below, a pixel of alpha 0 is dropped and one of alpha 1 or
    // more is drawn.
    m_context->SetRenderState(gpu::kRsAlphaRef, 1);
    m_context->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    m_context->SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater);
    m_context->SetForceMode(false);
}

// Must run before every reset. The sprite batch and the context come last, so that whatever hooks
// or subscribers queued or bound while being told is let go as well.
void RenderManager::ReleaseDeviceObjects() {
    if (m_hooks) m_hooks->ClearTextCaches();
    if (m_hooks) m_hooks->ReleaseCanvasBuffers();
    // The pool is a ring closed by its sentinel: the walk starts behind it and ends on coming back
    // to it. Only the device side is released; the buffer objects stay linked for
    // RestoreDeviceObjects to fill again.
    if (m_vertexBufferPool)
        for (TListItem* i = m_vertexBufferPool->Next(); i != m_vertexBufferPool; i = i->Next())
            static_cast<CDynamicVertexBuffer*>(i)->ReleaseDeviceBuffer();
    if (m_indexBufferPool)
        for (TListItem* i = m_indexBufferPool->Next(); i != m_indexBufferPool; i = i->Next())
            static_cast<CDynamicIndexBuffer*>(i)->ReleaseDeviceBuffer();
    if (m_hooks) m_hooks->ReleaseMeshBuffers();
    NotifySubscribers(true);
    // The cache's and the batch's references would keep default-pool objects alive through
    // the reset.
    if (m_spriteBatch) m_spriteBatch->DropQueued();
    if (m_context) m_context->ForgetBindings();
}

// The pooled buffers come first because the canvases draw through them, and the subscribers last,
// so they find the rest in place. Only a failing canvas manager gives false, and then neither the
// mesh buffers nor the subscribers are reached.
bool RenderManager::RestoreDeviceObjects() {
    if (m_vertexBufferPool)
        for (TListItem* i = m_vertexBufferPool->Next(); i != m_vertexBufferPool; i = i->Next())
            static_cast<CDynamicVertexBuffer*>(i)->CreateDeviceBuffer(m_device);
    if (m_indexBufferPool)
        for (TListItem* i = m_indexBufferPool->Next(); i != m_indexBufferPool; i = i->Next())
            static_cast<CDynamicIndexBuffer*>(i)->CreateDeviceBuffer(m_device);
    if (m_spriteBatch && m_context) {
        m_spriteBatch->SetDefaultStates();
        m_context->SetForceMode(true);
        m_spriteBatch->BindBuffers();
        m_context->SetForceMode(false);
    }
    if (m_hooks && !m_hooks->RestoreCanvasManager()) return false;
    if (m_device) m_device->Clear(0, nullptr, gpu::kClearTarget, backgroundColor, 1.0f, 0);
    if (m_hooks) m_hooks->RebuildMeshBuffers();
    NotifySubscribers(false);
    return true;
}

// Expects the device objects to be released already, and on success the caller restores them. A
// failure is turned into the state that picks the next repair.
bool RenderManager::ResetDevice() {
    if (!m_device) return false;
    // A repair can happen while the scene is being drawn, and a reset needs the scene closed; it
    // is opened again below.
    if (m_inScene) m_device->EndScene();
    RefreshBackBufferSize();
    if (m_hooks) m_hooks->ResetRootPosition();
    const gpu::Result r = m_device->Reset(m_presentParams);
    if (gpu::Failed(r)) {
        // Short video memory leads to the counted retries, a driver error or an unlisted failure
        // to a new device, and a lost or unavailable device to polling until it can be reset.
        if (r == gpu::kErrOutOfVideoMemory)
            m_state = kRenderDeviceOutOfVideoMemory;
        else if (r == gpu::kErrDriverInternalError)
            m_state = kRenderDeviceDriverError;
        else if (r == gpu::kErrDeviceLost || r == gpu::kErrNotAvailable)
            m_state = kRenderDeviceLost;
        else
            m_state = kRenderDeviceResetFailed;
        return false;
    }
    SetDefaultRenderStates();
    if (m_inScene) m_device->BeginScene();
    m_resetInFrame = true;
    return true;
}

// Lets go of everything that refers to the device before the manager's own reference. The state is
// left as it was, so Update knows to try again if no new device can be made.
void RenderManager::DestroyDevice() {
    ReleaseDeviceObjects();
    if (ResourceManager* rm = ResourceManager::Get()) rm->ReleaseDeviceObjects();
    delete m_spriteBatch;
    m_spriteBatch = nullptr;
    delete m_context;
    m_context = nullptr;
    if (m_device) m_device->Release();
    m_device = nullptr;
    // The open scene went with the device. Left true, this would make RenderToTarget skip
    // BeginScene on the next device and ResetDevice end a scene that was never begun there.
    m_inScene = false;
}

// ---- render targets ----------------------------------------------------------------------

bool RenderManager::RenderToTarget(RenderTarget* target, const std::function<void(const Matrix3&)>& draw,
                                   const Matrix3* matrix) {
    // A target whose sizing failed, or nothing to draw, is refused before any state is touched.
    if (!target || !target->GetTexture() || !target->GetDepthSurface() || !draw || !m_device ||
        !m_spriteBatch || !m_context)
        return false;
    // Quads queued so far belong to the current target and must be drawn before it is switched.
    m_spriteBatch->Flush();
    const bool ownScene = !m_inScene;
    if (ownScene) m_device->BeginScene();
    {
        DeviceStateBlock saved, switched;
        // Texture stage 0 is saved although it is not switched here, because draw may bind
        // textures of its own.
        saved.Save(kStateRenderTarget | kStateDepthSurface | kStateTexture0);
        target->GetTexture()->GetSurfaceLevel(0, &switched.renderTarget);
        switched.depthSurface = target->GetDepthSurface();
        // GetSurfaceLevel hands over a counted reference for the colour surface; the depth surface
        // is borrowed from the target, so it needs a reference of its own to match.
        switched.depthSurface->AddRef();
        switched.Restore(kStateRenderTarget | kStateDepthSurface);
        m_spriteBatch->SetBlendMode(Alpha, false, true);
        // The clear colour has alpha 0, so what draw does not touch stays fully transparent.
        m_context->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0x00888888, 1.0f, 0);
        draw(matrix ? *matrix : Matrix3::Identity());
        saved.Restore(saved.mask);  // flushes the target's quads first
    }
    if (ownScene) m_device->EndScene();
    // The saved states cover the target, depth surface and texture but not the buffers, and draw
    // may have bound others than the batch's.
    m_spriteBatch->BindBuffers();
    return true;
}

// ---- pooled buffers ----------------------------------------------------------------------

CDynamicVertexBuffer* RenderManager::CreateVertexBuffer(uint32_t capacity, uint32_t stride, uint32_t format) {
    auto* b = new CDynamicVertexBuffer(capacity, stride, format);
    if (!m_vertexBufferPool) m_vertexBufferPool = new CDynamicVertexBuffer(CDynamicVertexBuffer::Sentinel{});
    // In front of the sentinel is the end of the ring, so releases and restores visit the buffers
    // in the order they were made. The pool only links them: the manager's destructor deletes the
    // sentinel, not the buffers.
    b->InsertBefore(*m_vertexBufferPool);
    b->CreateDeviceBuffer(m_device);
    return b;
}

CDynamicIndexBuffer* RenderManager::CreateIndexBuffer(uint32_t capacity) {
    auto* b = new CDynamicIndexBuffer(capacity);
    if (!m_indexBufferPool) m_indexBufferPool = new CDynamicIndexBuffer(CDynamicIndexBuffer::Sentinel{});
    b->InsertBefore(*m_indexBufferPool);
    // Makes the device side at once; after each reset RestoreDeviceObjects repeats this call for
    // the linked buffer, so the returned pointer stays usable across resets.
    b->CreateDeviceBuffer(m_device);
    return b;
}

}  // namespace ZelvEngine
