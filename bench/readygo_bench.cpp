// One drawn frame's warp of the whole 33 x 33 mesh, the arithmetic every
// ready-go draw repeats: spinWarp at any age, and swirlWarp in the last
// quarter of the life, where it applies the disc mapping four times.
#include <benchmark/benchmark.h>

#include "readygo.h"

namespace {

void warpWholeMesh(benchmark::State& state, WarpFunction warp, float t) {
    MeshPairs positions;
    for (auto _ : state) {
        warpMesh(warp, t, positions);
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size() / 2));
}

BENCHMARK_CAPTURE(warpWholeMesh, spinWarp, spinWarp, 0.5f);
BENCHMARK_CAPTURE(warpWholeMesh, swirlWarpLastQuarter, swirlWarp, 280.0f / 300.0f);

}  // namespace
