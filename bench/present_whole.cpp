// Whole frames shown full screen: the game's 1024 x 768 frame scaled into a 1280 x 1024 window,
// every pixel changed each frame (as a fade, a level's start or the island's camera change it),
// on Mesa's software OpenGL. Each frame is drawn and finished first, so that the time of its
// Present is the present's own: the frame read back, scaled and shown.
//
// It prints the wall and CPU (every thread) milliseconds of one Present: the mean, the median and
// the 90th percentile, and how the frames were shown (put by the CPU or scaled by GL); then the
// wall time of as many frames drawn and presented as the game makes them, nothing waited for
// between the two (so the present waits for the rasteriser to finish the frame).
//
// Running it: build the release tree with benchmarks, then
//   build/bench/bench_present_whole
// In an X window (an X server with GLX, Xvfb for one):
//   LIBGL_ALWAYS_SOFTWARE=1 vblank_mode=0 SDL_VIDEODRIVER=x11 DISPLAY=:1 build/bench/bench_present_whole
// ZELV_PRESENT_FRAMES and ZELV_PRESENT_WARMUP change the frame counts (300, 30).

#include "BenchEnv.h"
#include "platform/gpu/Device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace gpu = platform::gpu;

namespace {

constexpr int kWindowWidth = 1280, kWindowHeight = 1024;
constexpr uint32_t kFrameWidth = 1024, kFrameHeight = 768;

struct Vertex {
    float x, y, z, rhw;
    uint32_t color;
};

// A frame whose every pixel changes with t: a gradient of quads across the whole frame.
void Draw(gpu::Device& device, uint32_t t) {
    device.BeginScene();
    device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000 | (t * 3 % 256) << 16, 1.0f, 0);
    std::vector<Vertex> v;
    constexpr int kBands = 32;
    for (int i = 0; i < kBands; ++i) {
        const float x0 = float(kFrameWidth) * float(i) / kBands - 0.5f;
        const float x1 = float(kFrameWidth) * float(i + 1) / kBands - 0.5f;
        const float y1 = float(kFrameHeight) - 0.5f;
        const uint32_t c = 0xFF000000 | uint32_t((i * 8 + t) % 256) << 8 | uint32_t((t * 5 + i) % 256);
        for (const auto& [x, y] :
             {std::pair{x0, -0.5f}, {x1, -0.5f}, {x1, y1}, {x0, -0.5f}, {x1, y1}, {x0, y1}})
            v.push_back(Vertex{x, y, 0.5f, 1.0f, c});
    }
    device.SetRenderState(gpu::kRsZEnable, 0);
    device.SetTexture(0, nullptr);
    device.SetVertexShader(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    device.DrawPrimitiveUP(gpu::kPtTriangleList, uint32_t(v.size() / 3), v.data(), sizeof(Vertex));
    device.EndScene();
}

// Waits for the frame drawn so far (a read issues it whole).
void Finish(gpu::Device& device) {
    gpu::Ref<gpu::Surface> back;
    uint8_t px[4];
    if (device.GetBackBuffer(back.out()) == gpu::kOk) back->ReadPixels({0, 0, 1, 1}, px, 4);
}

struct Spread {
    double mean, median, p90;
};
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return Spread{sum / double(v.size()), v[v.size() / 2], v[v.size() * 9 / 10]};
}

}  // namespace

int main() {
    bench::SetDefaultEnv("SDL_VIDEODRIVER", "offscreen");
    bench::SetDefaultEnv("LIBGL_ALWAYS_SOFTWARE", "1");
    bench::SetDefaultEnv("vblank_mode", "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, kWindowWidth, kWindowHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    gpu::Ref<gpu::System> system(gpu::CreateSystem(gpu::kSdkVersion));
    gpu::PresentParameters pp;
    pp.backBufferWidth = kFrameWidth;
    pp.backBufferHeight = kFrameHeight;
    pp.backBufferFormat = gpu::kFmtX8R8G8B8;
    pp.presentationInterval = gpu::kPresentIntervalImmediate;
    gpu::Ref<gpu::Device> device;
    if (!window || !system ||
        system->CreateDevice(0, gpu::kDevTypeHal, window, gpu::kCreateHardwareVertexProcessing, pp,
                             device.out()) != gpu::kOk) {
        std::fprintf(stderr, "no device: %s\n", SDL_GetError());
        return 1;
    }
    const int frames = bench::EnvInt("ZELV_PRESENT_FRAMES", 300),
              warmup = bench::EnvInt("ZELV_PRESENT_WARMUP", 30);
    std::vector<double> wall, cpu;
    uint32_t t = 0;
    for (int i = 0; i < warmup + frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        Draw(*device.get(), t++);
        Finish(*device.get());
        if (i == warmup) device->ResetCounters();
        const double cpu0 = bench::CpuSeconds() * 1e3;
        const auto wall0 = std::chrono::steady_clock::now();
        device->Present();
        if (i < warmup) continue;
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count());
        cpu.push_back(bench::CpuSeconds() * 1e3 - cpu0);
    }
    const gpu::Counters& c = device->GetCounters();
    // The same frames as the game makes them, drawn and presented with nothing waited for first.
    std::vector<double> frameWall;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        const auto wall0 = std::chrono::steady_clock::now();
        Draw(*device.get(), t++);
        device->Present();
        frameWall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count());
    }
    const Spread f = Of(frameWall);
    const Spread w = Of(wall), u = Of(cpu);
    std::printf(
        "%s: %d whole frames %ux%u into %dx%d; present wall mean %.2f median %.2f p90 %.2f ms; cpu mean %.2f "
        "median %.2f p90 %.2f ms; frame drawn and presented: wall mean %.2f median %.2f p90 %.2f ms; %llu of %llu "
        "put by the CPU; load %s\n",
        SDL_GetCurrentVideoDriver(), frames, kFrameWidth, kFrameHeight, kWindowWidth, kWindowHeight, w.mean,
        w.median, w.p90, u.mean, u.median, u.p90, f.mean, f.median, f.p90,
        static_cast<unsigned long long>(c.framesPut), static_cast<unsigned long long>(c.presents),
        bench::LoadAverage().c_str());
    device.reset();
    system.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
