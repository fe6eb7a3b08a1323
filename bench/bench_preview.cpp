// The preview renderer: 512 x 512 frames of the 30,000-vertex benchmark mesh (goal: 20 ms on
// one core) and of a 2,000-triangle decoration (goal: 2 ms), with 256 x 256 textures on
// every skin, each turned by a degree from the frame before; then what the options cost.

#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "mesh/MeshReader.h"
#include "mesh/PreviewRenderer.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace polyforge;

// Wood-like stripes with a little noise, in a palette of browns; index 0 used too, so that
// masked skins have holes.
TBitmap BenchTexture(int Seed) {
    TBitmap texture(256, 256, 8);
    TPalette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(60 + i / 2),
                                                static_cast<std::uint8_t>(30 + i / 3),
                                                static_cast<std::uint8_t>(10 + i / 5)};
    texture.SetPalette(palette);
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(Seed);
    for (int y = 0; y < 256; ++y) {
        std::uint8_t* row = texture.ScanLine(y);
        for (int x = 0; x < 256; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = static_cast<std::uint8_t>((x * 7 + Seed * 40) % 200 + (state & 31));
        }
    }
    return texture;
}

struct TBenchScene {
    TPreviewRenderer Renderer;
    std::int64_t Triangles = 0;
};

// A closed decoration: a ball of Columns x Rows quads (two triangles each, the poles too)
// of radius 64, wound with its fronts outward, in three textures.
std::string BallPrefab(int Columns, int Rows) {
    std::vector<testkit::TPolygonText> polygons;
    const double pi = 3.14159265358979323846;
    const auto at = [&](int C, int R) {
        const double a = 2 * pi * C / Columns, b = pi * R / Rows;
        return TVector{64 * std::sin(b) * std::cos(a), 64 * std::sin(b) * std::sin(a),
                       64 * std::cos(b)};
    };
    const char* textures[3] = {"Pkg.Wood.Planks", "Pkg.Metal.Band", "Stencil"};
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            testkit::TPolygonText p;
            p.Texture = textures[(r / 4 + c / 8) % 3];
            p.Vertices = {at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r)};
            // Keep the poles' quads four distinct corners apart, so each gives two triangles.
            const double nudge = 0.5 * std::cos(2 * pi * c / Columns);
            if (r == 0)
                p.Vertices[0].X += nudge;
            if (r == Rows - 1)
                p.Vertices[1].X += nudge;
            p.Origin = p.Vertices[0];
            p.Normal = p.Origin;
            polygons.push_back(p);
        }
    return testkit::PrefabText(polygons);
}

// A prefab through the real road: mesh files made in memory and read back.
void LoadScene(TBenchScene& Scene, const std::string& Prefab) {
    testkit::TempDir dir;
    const auto prefab = dir.Path() / "Bench.t3d";
    testkit::WriteTextFile(prefab, Prefab);
    TMesh mesh;
    mesh.LoadPrefab(prefab);
    TMeshLayout layout;
    const TMeshFile files = BuildMeshFiles(mesh, moCenter, layout);
    Scene.Renderer.SetMesh(files, 0, TVector{layout.ScaleX, layout.ScaleY, layout.ScaleZ});
    for (int slot = 0; slot < mesh.SkinCount(); ++slot)
        Scene.Renderer.SetSkin(slot, BenchTexture(slot));
    Scene.Triangles = static_cast<std::int64_t>(files.Triangles.size());
}

void RenderFrames(benchmark::State& State, TBenchScene& Scene, const TPreviewOptions& Options,
                  TPreviewView View) {
    TPreviewImage image;
    TPreviewCamera camera = PreviewViewCamera(View);
    for (auto _ : State) {
        Scene.Renderer.Render(camera, Options, 512, 512, image);
        benchmark::DoNotOptimize(image.Rgba.data());
        camera.Yaw += 1.0; // orbiting, as the window does while dragged
    }
    State.counters["triangles"] = static_cast<double>(Scene.Triangles);
    // The share of the picture the mesh covers, so that a mesh culled away cannot pass.
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < image.Rgba.size(); i += 4)
        covered += TRGB{image.Rgba[i], image.Rgba[i + 1], image.Rgba[i + 2]} != Options.Background;
    State.counters["covered"] = static_cast<double>(covered) / (512.0 * 512.0);
}

// The 30,000-vertex benchmark mesh (172 x 172 grid quads: 29,929 vertices, 59,168 triangles)
// from above, where it covers half the picture, and from the three-quarter view.
void BM_PreviewLargeMesh(benchmark::State& State) {
    static TBenchScene scene;
    if (scene.Triangles == 0)
        LoadScene(scene,
                  testkit::GridPrefab(172, 172, {"Pkg.Wood.Planks", "Pkg.Metal.Band", "Stencil"}));
    TPreviewOptions options;
    options.Bilinear = State.range(1) & 1;
    options.Wireframe = State.range(1) & 2;
    RenderFrames(State, scene, options, State.range(0) ? pvThreeQuarter : pvTop);
}
BENCHMARK(BM_PreviewLargeMesh)
    ->ArgNames({"threequarter", "bilinear1_wire2"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond);

// A 2,000-triangle decoration (a ball of 40 x 25 quads) from the three-quarter view.
void BM_PreviewDecoration(benchmark::State& State) {
    static TBenchScene scene;
    if (scene.Triangles == 0)
        LoadScene(scene, BallPrefab(40, 25));
    TPreviewOptions options;
    options.Bilinear = State.range(0) & 1;
    options.Wireframe = State.range(0) & 2;
    RenderFrames(State, scene, options, pvThreeQuarter);
}
BENCHMARK(BM_PreviewDecoration)
    ->ArgName("bilinear1_wire2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
