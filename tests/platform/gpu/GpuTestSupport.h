#pragma once
// A headless device for the GPU tests: a hidden SDL window on the offscreen video driver (set by
// CTest) and a device with a small back buffer, plus pixel probes.

#include "platform/gpu/Device.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace gputest {

namespace gpu = platform::gpu;

// Pre-transformed vertex with colour and one coordinate set (format 0x144).
struct TlVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kTlFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

// A pre-transformed point with its size and colour (format 0x64, 24 bytes a vertex).
struct PointVertex {
    float x, y, z, rhw, size;
    uint32_t color;
};
static_assert(sizeof(PointVertex) == 24);
constexpr uint32_t kPointFvf = gpu::kFvfXyzRhw | gpu::kFvfPSize | gpu::kFvfDiffuse;

// Starts SDL's video on `driver` (null: the one the environment names, as CTest sets it), with
// the GL library. Video and the GL library stay loaded for the whole process, on the driver the
// first device chose: unloading Mesa's driver would leave its own allocations without a module
// name for the leak suppressions. False when the driver does not start (no X server, say) or
// another one already runs.
inline bool StartVideo(const char* driver) {
    static bool loaded = false;
    if (loaded) {
        const char* current = SDL_GetCurrentVideoDriver();
        return !driver || (current && std::string(current) == driver);
    }
    if (driver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (loaded && SDL_GL_LoadLibrary(nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        loaded = false;
    }
    if (driver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return loaded;
}

class GpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    void SetUp() override { CreateDevice(kWidth, kHeight, kWidth, kHeight); }

    // windowAlphaBits: what the window's own framebuffer asks for (the GL default, none, or 8).
    // A test that names a video driver (videoDriver_) is skipped where that driver does not run.
    void CreateDevice(int windowW, int windowH, uint32_t backW, uint32_t backH,
                      gpu::Format format = gpu::kFmtX8R8G8B8, int windowAlphaBits = 0) {
        if (!StartVideo(videoDriver_)) {
            if (videoDriver_) GTEST_SKIP() << "no " << videoDriver_ << " video here: " << SDL_GetError();
            FAIL() << SDL_GetError();
        }
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, windowAlphaBits);
        window_ = SDL_CreateWindow("gpu test", 0, 0, windowW, windowH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        system_ = gpu::Ref<gpu::System>(gpu::CreateSystem(gpu::kSdkVersion));
        ASSERT_TRUE(system_);
        gpu::PresentParameters pp;
        pp.backBufferWidth = backW;
        pp.backBufferHeight = backH;
        pp.backBufferFormat = format;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = gpu::kFmtD16;
        const gpu::Result r = system_->CreateDevice(0, gpu::kDevTypeHal, window_,
                                                    gpu::kCreateHardwareVertexProcessing, pp, device_.out());
        ASSERT_EQ(r, gpu::kOk) << "no OpenGL 3.3 core context on the offscreen driver: " << SDL_GetError();
    }

    // The window's placement needs swaps that keep the window's pixels. The offscreen driver's
    // single-buffered window always has them; on other drivers that make no such promise the
    // back buffer stays off-screen and tests of the window's placement are skipped.
    bool WindowPlacementUnavailable() const {
        const char* driver = SDL_GetCurrentVideoDriver();
        return !device_->BackBufferInWindow() && !(driver && std::string(driver) == "offscreen");
    }
    static constexpr const char* kNoWindowPlacement =
        "this driver's swaps may lose the window's pixels: the back buffer stays off-screen";

    void TearDown() override {
        device_.reset();
        system_.reset();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

    // 0xAARRGGBB of one pixel of a colour surface (the current render target when null).
    uint32_t Pixel(int x, int y, gpu::Surface* surface = nullptr) {
        gpu::Ref<gpu::Surface> rt;
        if (!surface) {
            EXPECT_EQ(device_->GetRenderTarget(rt.out()), gpu::kOk);
            surface = rt.get();
        }
        uint8_t bgra[4] = {};
        EXPECT_EQ(surface->ReadPixels(gpu::Rect{x, y, x + 1, y + 1}, bgra, 4), gpu::kOk);
        return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }

    // Draws an axis-aligned quad covering pixel columns [x0, x1) and rows [y0, y1) (the corners
    // sit half a pixel out, as the renderer's snapped quads do), as a triangle list of the
    // renderer's winding (clockwise on screen).
    void Quad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1) {
        const TlVertex v[6] = {
            {x0 - 0.5f, y0 - 0.5f, z, 1, color, u0, v0}, {x1 - 0.5f, y0 - 0.5f, z, 1, color, u1, v0},
            {x1 - 0.5f, y1 - 0.5f, z, 1, color, u1, v1}, {x0 - 0.5f, y0 - 0.5f, z, 1, color, u0, v0},
            {x1 - 0.5f, y1 - 0.5f, z, 1, color, u1, v1}, {x0 - 0.5f, y1 - 0.5f, z, 1, color, u0, v1},
        };
        ASSERT_EQ(device_->SetVertexShader(kTlFvf), gpu::kOk);
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::kPtTriangleList, 2, v, sizeof(TlVertex)), gpu::kOk);
    }

    // Blending on with the given factors, the fragment's alpha taken from the vertex colour.
    void BlendWithDiffuseAlpha(uint32_t src, uint32_t dst) {
        device_->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device_->SetRenderState(gpu::kRsSrcBlend, src);
        device_->SetRenderState(gpu::kRsDestBlend, dst);
        device_->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopSelectArg2);
        device_->SetTextureStageState(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
    }

    // A managed A8R8G8B8 texture filled from ARGB values, row 0 first.
    gpu::Ref<gpu::Texture> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        gpu::Ref<gpu::Texture> t;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, gpu::kFmtA8R8G8B8, gpu::kPoolManaged, t.out()),
                  gpu::kOk);
        if (!t) return t;
        gpu::LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), gpu::kOk);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t c = argb[y * w + x];
                uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4;
                p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
            }
        EXPECT_EQ(t->UnlockRect(0), gpu::kOk);
        return t;
    }

    const char* videoDriver_ = nullptr;
    SDL_Window* window_ = nullptr;
    gpu::Ref<gpu::System> system_;
    gpu::Ref<gpu::Device> device_;
};

// Where the back buffer lives: the window's own framebuffer when the frame fills the window 1:1,
// an off-screen texture scaled into the window otherwise. Drawing tests run in both.
enum class Placement { Window, OffScreen };

class GpuDrawTest : public GpuTest, public ::testing::WithParamInterface<Placement> {
protected:
    void SetUp() override {
        const int scale = GetParam() == Placement::Window ? 1 : 2;
        CreateDevice(int(kWidth) * scale, int(kHeight) * scale, kWidth, kHeight);
        ASSERT_TRUE(device_);
        if (GetParam() == Placement::Window && WindowPlacementUnavailable())
            GTEST_SKIP() << kNoWindowPlacement;
        ASSERT_EQ(device_->BackBufferInWindow(), GetParam() == Placement::Window);
    }
};

inline std::string PlacementName(const ::testing::TestParamInfo<Placement>& info) {
    return info.param == Placement::Window ? "Window" : "OffScreen";
}

// Channels within `tolerance` of each other.
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "0x%08X, expected 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gputest
