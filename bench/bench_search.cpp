// The texture search over a generated corpus of about 150 texture packages, for a prefab of
// eight textures: with one package reader and with the default pool, beside the time it
// takes to read every corpus file whole. Prints the two ratios the search is held to.

#include "app/TextureSearch.h"
#include "packages/TextureObjects.h"
#include "RatioReporter.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"
#include "testkit/TextureCorpus.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace polyforge;
namespace fs = std::filesystem;

// Eight textures as a prefab uses them: each name is held by one package of the game, one
// by two (a package and its older copy), as in a real game folder.
const std::vector<std::string> KPrefabTextures = {"PlanksDark", "PlanksLight", "EndGrain",
                                                  "BandRust",   "Stencil",     "RedBrick",
                                                  "SteelPlate", "Tread"};

// The prefab's packages: three of them beside the corpus (the third an old copy of one
// texture), 256 x 256 and 128 x 128 textures
// with full chains, two in DXT1.
uint64_t WritePrefabPackages(const fs::path& Folder) {
    uint64_t bytes = 0;
    const char* files[] = {"CrateTex.utx", "Walls.utx", "OldCrates.utx"};
    for (int p = 0; p < 3; ++p) {
        testkit::PackageWriter writer;
        const int32_t group = writer.AddGroup("Base");
        const int32_t palette =
            testkit::AddPalette(writer, "Pal", testkit::ProceduralPalette(9), group);
        for (std::size_t t = 0; t < KPrefabTextures.size(); ++t) {
            if (p == 2 ? t != 0 : static_cast<int>(t % 2) != p)
                continue;
            testkit::TTextureRecipe recipe;
            recipe.Width = recipe.Height = t % 2 ? 128 : 256;
            recipe.Seed = static_cast<uint32_t>(t);
            if (t % 4 == 3)
                recipe.Format = testkit::KFormatDxT1;
            else
                recipe.Palette = palette;
            testkit::AddTexture(writer, KPrefabTextures[t], recipe, group);
        }
        const auto built = writer.Build();
        testkit::WriteBytes(Folder / files[p], built);
        bytes += built.size();
    }
    return bytes;
}

// The corpus as a game folder: its packages and the prefab's in Textures, searched from System.
struct TCorpusGame {
    testkit::TempDir Dir;
    testkit::TTextureCorpus Corpus = Make(Dir.Path());

    static testkit::TTextureCorpus Make(const fs::path& Game) {
        fs::create_directories(Game / "System");
        testkit::TTextureCorpus corpus = testkit::WriteTextureCorpus(Game / "Textures");
        corpus.TotalBytes += WritePrefabPackages(Game / "Textures");
        for (const char* file : {"CrateTex.utx", "Walls.utx", "OldCrates.utx"})
            corpus.Files.push_back(Game / "Textures" / file);
        return corpus;
    }
};

const TCorpusGame& Game() {
    static TCorpusGame game;
    return game;
}

// The worst case: every corpus package numbers its textures from Tex00, so these eight are
// found in nearly every package and each find is decoded for its thumbnail.
const std::vector<std::string> KCommonTextures = {"Tex00", "Tex03", "Tex05", "Tex08",
                                                  "Tex11", "Tex13", "Tex16", "Tex19"};

std::vector<TSkinPackages> Entries(const std::vector<std::string>& Names) {
    std::vector<TSkinPackages> result(Names.size());
    for (std::size_t i = 0; i < Names.size(); ++i)
        result[i].TextureName = Names[i];
    return result;
}

void SetCounters(benchmark::State& State) {
    const auto& corpus = Game().Corpus;
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * corpus.TotalBytes));
    State.counters["packages"] = static_cast<double>(corpus.Files.size());
}

void Search(benchmark::State& State, const std::vector<std::string>& Names) {
    const fs::path folder = Game().Dir.Path();
    int candidates = 0;
    for (auto _ : State) {
        TTextureSearch search(Entries(Names), CollectSearchFiles(folder, {"..\\Textures\\*.utx"}),
                              static_cast<int>(State.range(0)));
        search.Execute();
        candidates = 0;
        for (const TSkinPackages& entry : search.SkinPackages())
            candidates += entry.Count();
        benchmark::DoNotOptimize(candidates);
    }
    SetCounters(State);
    State.counters["candidates"] = candidates;
    State.counters["workers"] =
        State.range(0) > 0 ? static_cast<double>(State.range(0)) : DefaultSearchWorkers();
}

// Argument: workers, 0 for the default pool.
void BM_Search(benchmark::State& State) {
    Search(State, KPrefabTextures);
}
void BM_SearchCommonNames(benchmark::State& State) {
    Search(State, KCommonTextures);
}

void BM_ReadWhole(benchmark::State& State) {
    std::vector<char> bytes;
    for (auto _ : State)
        benchmark::DoNotOptimize(testkit::ReadCorpusWhole(Game().Corpus, bytes));
    SetCounters(State);
}

BENCHMARK(BM_Search)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchCommonNames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto& corpus = Game().Corpus;
    std::printf(
        "corpus: %zu packages, %llu textures, %.1f MB; default pool %d workers on %u cores\n",
        corpus.Files.size(), static_cast<unsigned long long>(corpus.TextureCount),
        static_cast<double>(corpus.TotalBytes) / 1e6, DefaultSearchWorkers(),
        std::thread::hardware_concurrency());
    bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    const char *one = "BM_Search/1/real_time", *pool = "BM_Search/0/real_time",
               *whole = "BM_ReadWhole/real_time";
    if (t.count(one) && t.count(pool) && t.count(whole)) {
        std::printf("pooled search / read whole: %.3f (goal <= 0.2)\n", t.at(pool) / t.at(whole));
        std::printf("one worker / pool: %.2fx (goal >= 1.6 on 2 cores)\n", t.at(one) / t.at(pool));
    }
    benchmark::Shutdown();
    return 0;
}
