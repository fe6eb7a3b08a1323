// Prefab to mesh files (read plus save) at about 1,000, 10,000 and 30,000 vertices; the
// per-vertex counter should stay flat as the mesh grows.

#include "mesh/Mesh.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace polyforge;

void BM_ConvertPrefab(benchmark::State& State) {
    const int side = static_cast<int>(State.range(0)); // quads per side: (side + 1)^2 vertices
    testkit::TempDir dir;
    const auto prefab = dir.Path() / "Grid.t3d";
    testkit::WriteTextFile(
        prefab, testkit::GridPrefab(side, side, {"Pkg.Wood.Planks", "Pkg.Metal.Band", "Stencil"}));
    std::int64_t vertices = 0;
    for (auto _ : State) {
        TMesh mesh;
        mesh.LoadPrefab(prefab);
        mesh.SaveMesh(dir.Path() / "Out", "Grid", "Decoration", true, moCenter, "bench");
        vertices = mesh.VertexCount();
        benchmark::DoNotOptimize(vertices);
    }
    State.counters["vertices"] = static_cast<double>(vertices);
    State.counters["per_vertex"] = benchmark::Counter(
        static_cast<double>(vertices),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 31, 99 and 172 quads a side: 1,024, 10,000 and 29,929 vertices (at most 59,168 triangles).
BENCHMARK(BM_ConvertPrefab)->Arg(31)->Arg(99)->Arg(172)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
