// Handle resolution is the most frequent operation of a frame: it must stay a few comparisons
// and an indexed load, without allocation.
#include "engine/core/HandleTable.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ZelvEngine;

namespace {

void BM_ResolveHandle(benchmark::State& state) {
    HandleTable table;
    std::vector<int> objects(1024);
    std::vector<Handle_IMovie> handles;
    for (int& o : objects) handles.push_back(table.Add(&o, HandleTable::kKindInstance));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handles[i].Get());
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_ResolveHandle);

void BM_AddRemove(benchmark::State& state) {
    HandleTable table;
    int object = 0;
    for (auto _ : state) {
        const Handle_IMovie h = table.Add(&object, HandleTable::kKindInstance);
        table.Remove(h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_AddRemove);

}  // namespace

BENCHMARK_MAIN();
