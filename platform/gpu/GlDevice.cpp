// The GL device's creation, reset and end, its test support and the call log.

#include "platform/gpu/GlDevice.h"

#include "platform/gpu/GlStates.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELV_LEAK_CHECKED 1
#endif
#endif

namespace platform::gpu {
namespace {

#ifdef ZELV_LEAK_CHECKED
// The leak checker scans a library's globals, and names its frames, only while it is mapped.
// The GL driver is unloaded with the display before exit, and the blocks its globals still held
// would be reported as leaks of no known library; so, in leak-checked builds, every library
// loaded by the time a context exists stays loaded to the end.
void KeepLoadedLibrariesToTheEnd() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the walk, which holds the loader's lock; the handles are kept on purpose.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// The software rasteriser bins each frame into blocks that it frees once the frame is drawn.
// Under glibc's sliding thresholds, whether the heap keeps that memory or gives it back at the
// end of every frame (to be faulted in again, page by page, in the next) depends on what the
// process happened to allocate and free before: a large scene drawn first left every later
// frame paying for it. Both thresholds are set once at the top of that sliding range, so the
// heap keeps what a frame frees whatever came first.
void KeepFreedMemoryInTheHeap() {
#ifdef __GLIBC__
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
#endif
}

}  // namespace

Result GlDevice::Create(SDL_Window* window, const PresentParameters& params, const Caps& caps,
                        GlDevice** out) {
    KeepFreedMemoryInTheHeap();
    auto* d = new GlDevice();
    d->params_ = params;
    d->caps_ = caps;
    if (!d->InitGl(window)) {
        d->destroying_ = true;
        delete d;
        return kErrNotAvailable;
    }
    *out = d;
    return kOk;
}

bool GlDevice::InitGl(SDL_Window* window) {
    window_ = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window);
    if (!context_) return false;
#ifdef ZELV_LEAK_CHECKED
    KeepLoadedLibrariesToTheEnd();
#endif
    if (SDL_GL_MakeCurrent(window, context_) != 0 || epoxy_gl_version() < 33) return false;

    if (!glState_.Make()) return false;

    stream_.Make();
    targets_.Make(this);
    glEnable(GL_PROGRAM_POINT_SIZE);

    // What the window's own framebuffer offers, for drawing the back buffer straight into it.
    presenter_.ReadWindowFormat(window_);

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaxTextureSize_);
    caps_.maxTextureWidth = std::min<uint32_t>(caps_.maxTextureWidth, uint32_t(glMaxTextureSize_));
    caps_.maxTextureHeight = std::min<uint32_t>(caps_.maxTextureHeight, uint32_t(glMaxTextureSize_));
    GLfloat pointRange[2] = {1, 64};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    caps_.maxPointSize = std::min(caps_.maxPointSize, pointRange[1]);

    if (!BuildBackBuffer()) return false;
    SetDefaultStates();
    return true;
}

bool GlDevice::BuildBackBuffer() {
    if (params_.backBufferWidth == 0 || params_.backBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        params_.backBufferWidth = uint32_t(std::max(w, 1));
        params_.backBufferHeight = uint32_t(std::max(h, 1));
    }
    if (params_.backBufferFormat != kFmtA8R8G8B8) params_.backBufferFormat = kFmtX8R8G8B8;
    params_.backBufferCount = 1;
    if (!targets_.MakeBackBuffer(params_, glMaxTextureSize_)) return false;
    targets_.SetWindowFramebuffer(RenderTargets::WindowFramebuffer{
        presenter_.KeepsAlphaOne(params_.backBufferFormat), presenter_.HasStencilBits()});
    presenter_.NewBackBuffer();
    SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    presenter_.QuerySwapBehaviour();
    targets_.StartBackBuffer(WantBackBufferInWindow());
    return true;
}

GlDevice::~GlDevice() {
    if (context_) {
        MakeCurrent();
        presenter_.Close();  // while the window's display lives
        backdrop_.Drop(*this);
        glState_.Delete();
        stream_.Delete();
        targets_.Delete();
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
}

uint32_t GlDevice::Release() {
    if (--refs_ != 0) return refs_;
    destroying_ = true;
    delete this;
    return 0;
}

void GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GlDevice::ResourceDestroyed(const void* p, uint32_t pool) {
    ResourceChanging(p);
    resources_.Destroyed(pool);
    for (auto& t : states_.textures)
        if (t == p) t = nullptr;
    for (auto& s : states_.streams)
        if (s.buffer == p) s = DeviceStates::Stream{};
    if (states_.indices == p) states_.indices = nullptr;
    // A target released while set falls back to the back buffer rather than leave a dangling
    // attachment.
    MakeCurrent();
    if (targets_.LetGo(p))
        states_.viewport = Viewport{0, 0, params_.backBufferWidth, params_.backBufferHeight, 0, 1};
}

Result GlDevice::Log(Call call, Result result, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     const void* object) {
    if (logEnabled_) log_.push_back(CallRecord{call, a, b, c, d, object, result});
    return result;
}

void GlDevice::InjectDeviceLost(uint32_t lostPolls) {
    kept_.DropFrame();  // a lost device draws nothing
    lost_ = true;
    lostPolls_ = lostPolls;
}

Result GlDevice::TestCooperativeLevel() {
    Result r = kOk;
    if (lost_) {
        if (lostPolls_ > 0) {
            --lostPolls_;
            r = kErrDeviceLost;
        } else {
            r = kErrDeviceNotReset;
        }
    }
    return Log(Call::TestCooperativeLevel, r);
}

Result GlDevice::Reset(const PresentParameters& params) {
    if (Failed(resetFailure_)) {
        const Result r = resetFailure_;
        resetFailure_ = kOk;
        return Log(Call::Reset, r);
    }
    if (lost_ && lostPolls_ > 0) return Log(Call::Reset, kErrDeviceLost);
    if (resources_.Live(kPoolDefault) > 0) return Log(Call::Reset, kErrInvalidCall);
    MakeCurrent();
    backdrop_.Drop(*this);
    kept_.Forget();
    const PresentParameters old = params_;
    params_ = params;
    targets_.ForgetWindowRefusal();
    if (!params_.deviceWindow) params_.deviceWindow = old.deviceWindow;
    if (!BuildBackBuffer()) {
        params_ = old;
        BuildBackBuffer();
        SetDefaultStates();
        return Log(Call::Reset, kErrOutOfVideoMemory);
    }
    SetDefaultStates();
    lost_ = false;
    lostPolls_ = 0;
    return Log(Call::Reset, kOk, params_.backBufferWidth, params_.backBufferHeight);
}

Result GlDevice::BeginScene() {
    if (inScene_) return Log(Call::BeginScene, kErrInvalidCall);
    inScene_ = true;
    // The window may have changed size since the last frame (a full-screen switch).
    const bool inWindow = WantBackBufferInWindow();
    if (inWindow != targets_.BackBufferInWindow()) {
        MakeCurrent();
        PlaceBackBuffer(inWindow);
    }
    return Log(Call::BeginScene, kOk);
}

Result GlDevice::EndScene() {
    if (!inScene_) return Log(Call::EndScene, kErrInvalidCall);
    inScene_ = false;
    return Log(Call::EndScene, kOk);
}

const char* CallName(Call call) {
    switch (call) {
    case Call::BeginScene: return "BeginScene";
    case Call::EndScene: return "EndScene";
    case Call::Clear: return "Clear";
    case Call::Present: return "Present";
    case Call::Reset: return "Reset";
    case Call::TestCooperativeLevel: return "TestCooperativeLevel";
    case Call::SetRenderState: return "SetRenderState";
    case Call::SetTextureStageState: return "SetTextureStageState";
    case Call::SetTexture: return "SetTexture";
    case Call::SetVertexShader: return "SetVertexShader";
    case Call::SetStreamSource: return "SetStreamSource";
    case Call::SetIndices: return "SetIndices";
    case Call::SetTransform: return "SetTransform";
    case Call::SetViewport: return "SetViewport";
    case Call::SetRenderTarget: return "SetRenderTarget";
    case Call::DrawPrimitive: return "DrawPrimitive";
    case Call::DrawIndexedPrimitive: return "DrawIndexedPrimitive";
    case Call::DrawPrimitiveUP: return "DrawPrimitiveUP";
    case Call::DrawIndexedPrimitiveUP: return "DrawIndexedPrimitiveUP";
    case Call::CopyRects: return "CopyRects";
    case Call::CreateTexture: return "CreateTexture";
    case Call::CreateDepthStencilSurface: return "CreateDepthStencilSurface";
    case Call::CreateVertexBuffer: return "CreateVertexBuffer";
    case Call::CreateIndexBuffer: return "CreateIndexBuffer";
    }
    return "?";
}

std::string Describe(const CallRecord& r) {
    int n = 0;  // how many numeric arguments the call carries
    // clang-format off
    switch (r.call) {
    case Call::SetRenderState: case Call::SetIndices: n = 2; break;
    case Call::SetTextureStageState: case Call::Clear: n = 3; break;
    case Call::SetTexture: case Call::SetVertexShader: case Call::SetTransform:
    case Call::CopyRects: n = 1; break;
    case Call::SetStreamSource: n = 2; break;
    default: n = (r.call == Call::BeginScene || r.call == Call::EndScene ||
                  r.call == Call::Present || r.call == Call::TestCooperativeLevel) ? 0 : 4;
        // clang-format on
    }
    if (r.call == Call::SetIndices) n = 1;
    std::string s = CallName(r.call);
    s += '(';
    const uint32_t args[4] = {r.a, r.b, r.c, r.d};
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += std::to_string(args[i]);
    }
    s += ')';
    if (Failed(r.result)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, " -> 0x%08X", uint32_t(r.result));
        s += buf;
    }
    return s;
}

}  // namespace platform::gpu
