// One step of the game particle system with a full pool: 1000 live particles under turbulence,
// two velocity keys and a deflector, the vertices packed for the draw. A screen can show a dozen
// such systems at once, so one step should stay far inside a 1/60 s frame (goal: under 100 us).
#include "engine/core/Random.h"
#include "game/effects/FGParticle.h"

#include <benchmark/benchmark.h>

#include <memory>

using QZ::HGENS::CFGParticleImpl;

namespace {

void BM_FullPoolStep(benchmark::State& state) {
    ZelvEngine::Rand15::ThreadInstance().Seed(3);
    auto system = std::make_unique<CFGParticleImpl>();
    CFGParticleImpl::Params& p = system->params;
    p.lifeBase = p.lifeOther = 1e9f;  // nobody dies: the pool stays full
    p.rate = 1e6f;
    p.extentX = p.extentY = 50.0f;
    p.jitterX = p.jitterY = 5.0f;
    p.m20 = 2.0f;
    system->keys[1] = {0, 0, 0.5f, 10.0f, 50.0f};
    system->keys[2] = {0, 0, 1.0f, -10.0f, 80.0f};
    system->keyCount = 3;
    system->deflectors[0] = {-1000.0f, 400.0f, 1000.0f, 400.0f, 0.0f, -1.0f};
    system->deflectorCount = 1;
    system->Update(1.0f / 60.0f);
    system->emitting = false;
    for (auto _ : state) {
        system->Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(system->GetVertices());
    }
    state.counters["live"] = system->GetLiveCount();
}
BENCHMARK(BM_FullPoolStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
