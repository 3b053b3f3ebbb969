// One device buffer (1,024 frames) of the mixer with 16 busy voices must cost a small share of
// the 23 ms it lasts: samples and streams, resampled from 22,050 Hz. The argument is each
// voice's volume in percent: at 10 the sum fits in 16 bits, at 100 it passes full scale all the
// time and the limiter works on every frame.
#include "platform/sound/Sound.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ps = platform::sound;

namespace {

std::string Wav(size_t frames, int rate) {
    auto put = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const uint32_t data = uint32_t(frames) * 4;
    std::string s = "RIFF";
    put(s, 36 + data, 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 1, 2);
    put(s, 2, 2);
    put(s, uint32_t(rate), 4);
    put(s, uint32_t(rate) * 4, 4);
    put(s, 4, 2);
    put(s, 16, 2);
    s += "data";
    put(s, data, 4);
    for (size_t i = 0; i < frames * 2; ++i) put(s, uint16_t(int16_t((i * 37) % 20000 - 10000)), 2);
    return s;
}

void BM_Mix16Voices(benchmark::State& state) {
    ps::System* system = nullptr;
    ps::System::Create(&system);
    system->SetOutput(ps::OutputType::kMemory);
    system->Init(16, 0, nullptr);
    const std::string file = Wav(22050 * 4, 22050);
    ps::Sound* sample = nullptr;
    ps::Sound* stream = nullptr;
    system->CreateSound(file.data(), uint32_t(file.size()), ps::kModeOpenMemory | ps::kModeLoopNormal,
                        &sample);
    system->CreateSound(file.data(), uint32_t(file.size()),
                        ps::kModeOpenMemory | ps::kModeLoopNormal | ps::kModeCreateStream, &stream);
    for (int i = 0; i < 16; ++i) {
        ps::Channel* ch = nullptr;
        system->PlaySound(ps::kChannelFree, i % 2 ? stream : sample, false, &ch);
        ps::channel::SetVolume(ch, float(state.range(0)) / 100.0f);
    }
    system->Update();
    std::vector<int16_t> out(2048);
    for (auto _ : state) {
        system->MixToMemory(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    system->Release();
}
BENCHMARK(BM_Mix16Voices)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
