#pragma once
// The sprite scene that the sprite benchmarks share: N sprites of 64 x 64 pixels (one run-time
// texture with a colour and alpha gradient), each at its own place, rotated by an angle that
// changes every frame, alpha-blended with its own opacity and drawn with linear filtering, on a
// 1024 x 768 window cleared to grey; and our side of it, the render manager and sprite batch.
// Each frame is begin scene, clear, N quads, flush, present; after a warm-up a fixed number of
// frames is timed, ending with every queued frame finished.

#include "engine/core/Math.h"
#include "engine/core/ResourceManager.h"
#include "engine/render/RenderManager.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"
#include "platform/os/NativeWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace spritescene {

using namespace ZelvEngine;
namespace gpu = platform::gpu;

inline constexpr int kWidth = 1024, kHeight = 768;
inline constexpr int kSprite = 64;

// The sprite counts: ZELV_PEER_SIZES ("200,2000" by default).
inline std::vector<int> Sizes() {
    std::vector<int> sizes;
    if (const char* v = std::getenv("ZELV_PEER_SIZES")) {
        std::istringstream in(v);
        std::string item;
        while (std::getline(in, item, ',')) {
            if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos)
                sizes.push_back(std::atoi(item.c_str()));
        }
    }
    if (sizes.empty()) sizes = {200, 2000};
    return sizes;
}

inline int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}
inline int Frames() { return EnvInt("ZELV_PEER_FRAMES", 300); }
inline int Warmup() { return EnvInt("ZELV_PEER_WARMUP", 30); }

// The scene's parameters, written the same way in the peer's script below.
struct Sprite {
    float x, y, phase, speed;
    uint32_t alpha;
};
inline std::vector<Sprite> MakeSprites(int n) {
    std::vector<Sprite> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[size_t(i)].x = float((i * 97) % kWidth);
        s[size_t(i)].y = float((i * 61) % kHeight);
        s[size_t(i)].phase = float(i) * 0.1f;
        s[size_t(i)].speed = 0.01f * float(1 + i % 5);
        s[size_t(i)].alpha = uint32_t(128 + (i * 37) % 128);
    }
    return s;
}
// Texel (x, y): red 255, green 4 * y, blue 4 * x, alpha 4 * x + 3 (transparent at the left).
inline uint32_t Texel(int x, int y) {
    return uint32_t(4 * x + 3) << 24 | 0xFFu << 16 | uint32_t(4 * y) << 8 | uint32_t(4 * x);
}

// Our side: one render manager on a 1024 x 768 window for the whole run.
class OurRenderer : public IRenderHooks {
public:
    bool Start() {
        platform::os::WindowDesc desc;
        desc.title = "sprites";
        desc.className = "sprites_Render";
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        m_window = platform::os::NativeWindow::Create(
            desc, [](const platform::os::Message&, int64_t&) { return false; });
        if (!m_window) return false;
        m_window->Show(true);
        m_resources = std::make_unique<ResourceManager>();
        m_render = std::make_unique<RenderManager>(nullptr);
        m_render->SetInterfaceSize(kWidth, kHeight);
        m_render->backgroundColor = 0xFF808080;
        m_render->SetHooks(this);
        if (!m_render->Init(*m_window, false)) return false;
        gpu::Texture* t = nullptr;
        if (gpu::Failed(m_render->GetDevice()->CreateTexture(kSprite, kSprite, 1, 0, gpu::kFmtA8R8G8B8,
                                                             gpu::kPoolManaged, &t)))
            return false;
        gpu::LockedRect lr;
        if (gpu::Failed(t->LockRect(0, &lr, nullptr, 0))) return false;
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const uint32_t c = Texel(x, y);
                uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4;
                p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
            }
        t->UnlockRect(0);
        m_texture = ResourceTextureD3DDyn::Create(t, kSprite, kSprite, m_resources.get());
        return m_texture != 0;
    }

    // Frames per second over `frames` frames of n sprites, after the warm-up.
    void Frame() { m_render->Update(); }
    // Waits until every frame drawn so far is finished: a software rasteriser keeps drawing
    // queued frames after Present returns, and those must not count as done.
    void Finish() {
        gpu::Ref<gpu::Surface> bb;
        uint8_t px[4];
        if (!gpu::Failed(m_render->GetDevice()->GetBackBuffer(bb.out())))
            bb->ReadPixels(gpu::Rect{0, 0, 1, 1}, px, 4);
    }
    // Raises and focuses the window, so that what it shows is not cut by another.
    void BringToFront() { m_window->BringToFront(); }
    // Where our back buffer lives, and the device's work per presented frame so far.
    bool BackBufferInWindow() const { return m_render->GetDevice()->BackBufferInWindow(); }
    const gpu::Counters& DeviceCounters() const { return m_render->GetDevice()->GetCounters(); }
    void SetScene(int n) {
        m_sprites = MakeSprites(n);
        m_frame = 0;
    }
    void RenderScene() override {
        SpriteBatch* batch = m_render->GetSpriteBatch();
        const float t = float(m_frame++);
        Matrix3 m;
        m.m[2][2] = 1.0f;
        for (const Sprite& s : m_sprites) {
            const float a = s.phase + t * s.speed;
            const float c = std::cos(a) * kSprite, si = std::sin(a) * kSprite;
            m.m[0][0] = c, m.m[0][1] = si;
            m.m[1][0] = -si, m.m[1][1] = c;
            m.m[2][0] = s.x, m.m[2][1] = s.y;
            batch->AddImageQuad(m, UVRect{}, m_texture, s.alpha << 24 | 0xFFFFFF, Alpha, true, false);
        }
    }

    ~OurRenderer() override {
        m_resources.reset();
        m_render.reset();
        m_window.reset();
    }

private:
    std::unique_ptr<platform::os::NativeWindow> m_window;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<RenderManager> m_render;
    int32_t m_texture = 0;
    std::vector<Sprite> m_sprites;
    uint32_t m_frame = 0;
};

inline OurRenderer* g_ours = nullptr;
inline std::map<int, double> g_oursFps;

// One iteration is one frame; the fixed frame count follows the warm-up.
inline void BM_OurSprites(benchmark::State& state) {
    const int n = int(state.range(0));
    g_ours->SetScene(n);
    for (int i = 0; i < Warmup(); ++i) g_ours->Frame();
    g_ours->Finish();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) g_ours->Frame();
    g_ours->Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double fps = double(state.iterations()) / seconds;
    g_oursFps[n] = std::max(g_oursFps[n], fps);
    state.counters["fps"] = fps;
    state.counters["sprites"] = n;
}

// Registers our side for every size, one fixed frame count per size, under the round suffix.
inline void RegisterOurs(OurRenderer& ours, const std::string& suffix) {
    g_ours = &ours;
    for (int n : Sizes())
        benchmark::RegisterBenchmark(("BM_OurSprites/" + std::to_string(n) + suffix).c_str(), BM_OurSprites)
            ->Arg(n)
            ->Iterations(Frames())
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// Our best frame rate for n sprites, 0 when not measured.
inline double OursFps(int n) {
    const auto it = g_oursFps.find(n);
    return it != g_oursFps.end() ? it->second : 0.0;
}

inline void SetDefaultEnv(const char* name, const char* value) {
    if (!std::getenv(name)) setenv(name, value, 0);
}

// SDL's offscreen video, llvmpipe forced and vsync off; variables already set are kept.
inline void SetSceneEnvironment() {
    SetDefaultEnv("SDL_VIDEODRIVER", "offscreen");
    SetDefaultEnv("SDL_AUDIODRIVER", "dummy");
    SetDefaultEnv("LIBGL_ALWAYS_SOFTWARE", "1");
    SetDefaultEnv("GALLIUM_DRIVER", "llvmpipe");
    SetDefaultEnv("vblank_mode", "0");
}

inline void PrintVideoEnvironment() {
    std::printf("video driver: %s; GL: LIBGL_ALWAYS_SOFTWARE=%s GALLIUM_DRIVER=%s vblank_mode=%s\n",
                std::getenv("SDL_VIDEODRIVER"), std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                std::getenv("GALLIUM_DRIVER"), std::getenv("vblank_mode"));
}

// Where our back buffer lived, and the device's work per presented frame.
inline void PrintDeviceWork(const OurRenderer& ours) {
    const gpu::Counters& c = ours.DeviceCounters();
    const double frames = c.presents ? double(c.presents) : 1.0;
    std::printf(
        "our back buffer: %s; per frame: %.2f frame copies, %.2f draws, %.2f state changes, "
        "%.2f texture binds, %.0f bytes uploaded\n",
        ours.BackBufferInWindow() ? "in the window" : "off-screen", double(c.frameCopies) / frames,
        double(c.drawCalls) / frames, double(c.stateChanges) / frames, double(c.textureBinds) / frames,
        double(c.bytesUploaded) / frames);
}

inline void PrintEnvironment(int rounds, const OurRenderer& ours) {
    PrintVideoEnvironment();
    std::printf("frames: %d timed after %d warm-up, best of %d rounds, window %d x %d, sprites %d x %d\n",
                Frames(), Warmup(), rounds, kWidth, kHeight, kSprite, kSprite);
    PrintDeviceWork(ours);
}

// The other side's frame rates of one run, each kept as that side's best and shown as the
// iteration's counters.
inline void KeepBest(benchmark::State& state, const std::map<int, double>& run, std::map<int, double>& best) {
    for (const auto& [n, fps] : run) {
        best[n] = std::max(best[n], fps);
        state.counters["fps_" + std::to_string(n)] = fps;
    }
}

// The whole comparison: our side and the other side's benchmark (one iteration a round, which
// fills best) registered in alternating rounds, run, then the environment, what extra prints and
// per size "sprites_N: ours X, <label> Y, ratio R". The exit status of the program.
inline int RunComparison(int argc, char** argv, const char* name, void (*other)(benchmark::State&),
                         const std::map<int, double>& best, const char* label,
                         const std::function<void()>& extra = {}) {
    benchmark::Initialize(&argc, argv);
    OurRenderer ours;
    if (!ours.Start()) {
        std::fprintf(stderr, "no render manager on a %d x %d window\n", kWidth, kHeight);
        return 1;
    }
    // Rounds alternate between the two sides and the best of each counts, so that load from
    // elsewhere on the machine weighs on neither side alone.
    const int rounds = EnvInt("ZELV_PEER_ROUNDS", 3);
    for (int round = 1; round <= rounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        RegisterOurs(ours, suffix);
        benchmark::RegisterBenchmark((name + suffix).c_str(), other)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    g_ours = nullptr;
    PrintEnvironment(rounds, ours);
    if (extra) extra();
    for (int n : Sizes()) {
        const auto it = best.find(n);
        const double x = OursFps(n);
        const double y = it != best.end() ? it->second : 0.0;
        std::printf("sprites_%d: ours %.1f, %s %.1f, ratio %.2f\n", n, x, label, y, y > 0 ? x / y : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace spritescene
