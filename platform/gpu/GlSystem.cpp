// The system object: one adapter backed by the GL implementation, or pretend ones for tests.

#include "platform/gpu/GlDevice.h"

#include <SDL.h>

#include <cstdio>

namespace platform::gpu {
namespace {

// Answers questions about the adapters and makes devices on them. Each call looks its adapter up
// by index through Find, which takes the list tests have set or, when that is empty, the single
// real adapter. The capabilities reported by GetDeviceCaps and those handed to a new device both
// come from MakeCaps, so they agree when the device is created. The two globals below are shared
// by the whole process and have no lock.
bool gUnavailable = false;
std::vector<TestAdapter> gTestAdapters;

// Largest texture side reported before a device exists; devices lower it when GL offers less.
constexpr uint32_t kMaxTextureSize = 4096;

TestAdapter RealAdapter() {
    TestAdapter a;
    a.identifier.driver = "zelv-gl";
    a.identifier.description = "OpenGL 3.3 core";
    a.identifier.vendorId = 0x5A45;  // never 0: content exclusion lists treat 0 as "missing"
    a.identifier.deviceId = 0x0001;
    a.identifier.driverVersionHigh = 0x00030003;
    static constexpr uint8_t kGuid[16] = {0x7a, 0x65, 0x6c, 0x76, 0x67, 0x6c, 0x33, 0x33,
                                          0x9e, 0x21, 0x4b, 0x0d, 0x8c, 0x51, 0x10, 0x01};
    for (int i = 0; i < 16; ++i) a.identifier.deviceIdentifier[i] = kGuid[i];
    a.maxTextureWidth = a.maxTextureHeight = kMaxTextureSize;
    return a;
}

// Counted by reference: it starts at one, which belongs to the caller of CreateSystem, and deletes
// itself when the count reaches zero.
class GlSystem final : public System {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        if (--refs_ != 0) return refs_;
        delete this;
        return 0;
    }

    uint32_t GetAdapterCount() override { return uint32_t(Adapters().size()); }

    Result GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* out) override {
        const TestAdapter* a = Find(adapter);
        if (!a || !out) return kErrInvalidCall;
        *out = a->identifier;
        return kOk;
    }

    Result GetAdapterMonitor(uint32_t adapter, int32_t* displayIndex) override {
        if (!Find(adapter) || !displayIndex) return kErrInvalidCall;
        *displayIndex = 0;
        return kOk;
    }

    Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* out) override {
        const TestAdapter* a = Find(adapter);
        if (!a || !out) return kErrInvalidCall;
        // A device type must be known and also offered by this adapter, so a test adapter with hal
        // off refuses a hal device here and in CreateDevice alike.
        if (!((deviceType == kDevTypeHal && a->hal) || (deviceType == kDevTypeRef && a->ref)))
            return kErrNotAvailable;
        *out = MakeCaps(*a, adapter, deviceType);
        return kOk;
    }

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override {
        if (!Find(adapter) || !out) return kErrInvalidCall;
        *out = DisplayMode{1024, 768, 60, kFmtX8R8G8B8};
        SDL_DisplayMode mode;
        // The mode of 1024 x 768 at 60 stays as the answer when SDL video is not running or the
        // query fails. A successful query replaces size and rate but leaves the format.
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            out->width = uint32_t(mode.w);
            out->height = uint32_t(mode.h);
            out->refreshRate = uint32_t(mode.refresh_rate);
        }
        return kOk;
    }

    Result CheckDeviceFormat(uint32_t adapter, uint32_t /*deviceType*/, Format adapterFormat, uint32_t usage,
                             uint32_t resourceType, Format checkFormat) override {
        if (!Find(adapter)) return kErrInvalidCall;
        if (adapterFormat != kFmtX8R8G8B8 && adapterFormat != kFmtR5G6B5) return kErrNotAvailable;
        // Depth usage is settled before the resource type is looked at. A colour format asked for
        // with depth usage is therefore refused even for a texture.
        if (usage & kUsageDepthStencil)
            return (checkFormat == kFmtD16 || checkFormat == kFmtD24S8 || checkFormat == kFmtD24X8)
                       ? kOk
                       : kErrNotAvailable;
        if (resourceType != kResourceTypeTexture && resourceType != kResourceTypeSurface)
            return kErrNotAvailable;
        // The 16-bit format is accepted as an adapter format but not as a surface format:
        // kFmtR5G6B5 with kFmtA8R8G8B8 passes, the reverse does not.
        return (checkFormat == kFmtA8R8G8B8 || checkFormat == kFmtX8R8G8B8) ? kOk : kErrNotAvailable;
    }

    Result CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t,
                        PresentParameters& params, Device** out) override {
        const TestAdapter* a = Find(adapter);
        if (!a || !out || !window) return kErrInvalidCall;
        *out = nullptr;
        if (!((deviceType == kDevTypeHal && a->hal) || (deviceType == kDevTypeRef && a->ref)))
            return kErrNotAvailable;
        // Lets a test adapter make creation fail after the arguments have passed, with the out
        // pointer already null and no device made.
        if (Failed(a->createResult)) return a->createResult;
        GlDevice* device = nullptr;
        const Result r = GlDevice::Create(static_cast<SDL_Window*>(window), params,
                                          MakeCaps(*a, adapter, deviceType), &device);
        if (Failed(r)) return r;
        // The caller gets back the parameters the device ended up with, which may differ from
        // those passed in.
        params = device->GetPresentParameters();
        *out = device;
        return kOk;
    }

private:
    static std::vector<TestAdapter> Adapters() {
        if (!gTestAdapters.empty()) return gTestAdapters;
        return {RealAdapter()};
    }
    // The list is copied afresh on each call, so changes to the test adapters show at once. The
    // pointer returned is into adapters_ and is good until the next Find.
    const TestAdapter* Find(uint32_t adapter) {
        adapters_ = Adapters();
        return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
    }
    static Caps MakeCaps(const TestAdapter& a, uint32_t adapter, uint32_t deviceType) {
        Caps c;
        c.deviceType = deviceType;
        c.adapterOrdinal = adapter;
        c.devCaps = a.devCaps;
        c.textureCaps = 0;  // any size, not square-only
        c.maxTextureWidth = a.maxTextureWidth;
        c.maxTextureHeight = a.maxTextureHeight;
        c.maxPrimitiveCount = 0xFFFFF;
        c.maxVertexIndex = 0xFFFFFF;
        c.maxStreams = 1;
        c.maxTextureBlendStages = 1;
        c.maxSimultaneousTextures = 1;
        c.maxPointSize = 64.0f;
        return c;
    }

    uint32_t refs_ = 1;
    std::vector<TestAdapter> adapters_;
};

}  // namespace

// A caller built for another SDK version gets null, just as when the system is switched off.
System* CreateSystem(uint32_t sdkVersion) {
    if (gUnavailable || sdkVersion != kSdkVersion) return nullptr;
    return new GlSystem();
}

void SetSystemUnavailable(bool unavailable) { gUnavailable = unavailable; }

// An empty list brings the real adapter back, also for systems that already exist.
void SetTestAdapters(std::vector<TestAdapter> adapters) { gTestAdapters = std::move(adapters); }

}  // namespace platform::gpu
