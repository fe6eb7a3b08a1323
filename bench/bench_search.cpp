// The texture search over a generated corpus of about 150 texture packages, for a prefab of
// eight textures: with one package reader and with the default pool, beside the time it
// takes to read every corpus file whole. Prints the two ratios the search is held to.

#include "app/TextureSearch.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"
#include "testkit/TextureCorpus.h"

#include "RatioReporter.h"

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
const std::vector<std::string> PrefabTextures = {"PlanksDark", "PlanksLight", "EndGrain",
                                                 "BandRust",   "Stencil",     "RedBrick",
                                                 "SteelPlate", "Tread"};

// The prefab's packages: three of them beside the corpus (the third an old copy of one
// texture), 256 x 256 and 128 x 128 textures
// with full chains, two in DXT1.
uint64_t WritePrefabPackages(const fs::path& Folder) {
    uint64_t Bytes = 0;
    const char* Files[] = {"CrateTex.utx", "Walls.utx", "OldCrates.utx"};
    for (int P = 0; P < 3; ++P) {
        testkit::PackageWriter Writer;
        const int32_t Group = Writer.AddGroup("Base");
        const int32_t Palette =
            testkit::AddPalette(Writer, "Pal", testkit::ProceduralPalette(9), Group);
        for (std::size_t T = 0; T < PrefabTextures.size(); ++T) {
            if (P == 2 ? T != 0 : static_cast<int>(T % 2) != P)
                continue;
            testkit::TTextureRecipe Recipe;
            Recipe.Width = Recipe.Height = T % 2 ? 128 : 256;
            Recipe.Seed = static_cast<uint32_t>(T);
            if (T % 4 == 3)
                Recipe.Format = testkit::FormatDXT1;
            else
                Recipe.Palette = Palette;
            testkit::AddTexture(Writer, PrefabTextures[T], Recipe, Group);
        }
        const auto Built = Writer.Build();
        testkit::WriteBytes(Folder / Files[P], Built);
        Bytes += Built.size();
    }
    return Bytes;
}

// The corpus as a game folder: its packages and the prefab's in Textures, searched from System.
struct TCorpusGame {
    testkit::TempDir Dir;
    testkit::TTextureCorpus Corpus = Make(Dir.Path());

    static testkit::TTextureCorpus Make(const fs::path& Game) {
        fs::create_directories(Game / "System");
        testkit::TTextureCorpus Corpus = testkit::WriteTextureCorpus(Game / "Textures");
        Corpus.TotalBytes += WritePrefabPackages(Game / "Textures");
        for (const char* File : {"CrateTex.utx", "Walls.utx", "OldCrates.utx"})
            Corpus.Files.push_back(Game / "Textures" / File);
        return Corpus;
    }
};

const TCorpusGame& Game() {
    static TCorpusGame game;
    return game;
}

// The worst case: every corpus package numbers its textures from Tex00, so these eight are
// found in nearly every package and each find is decoded for its thumbnail.
const std::vector<std::string> CommonTextures = {"Tex00", "Tex03", "Tex05", "Tex08",
                                                 "Tex11", "Tex13", "Tex16", "Tex19"};

std::vector<TSkinPackages> Entries(const std::vector<std::string>& Names) {
    std::vector<TSkinPackages> Result(Names.size());
    for (std::size_t I = 0; I < Names.size(); ++I)
        Result[I].TextureName = Names[I];
    return Result;
}

void SetCounters(benchmark::State& State) {
    const auto& Corpus = Game().Corpus;
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Corpus.TotalBytes));
    State.counters["packages"] = static_cast<double>(Corpus.Files.size());
}

void Search(benchmark::State& State, const std::vector<std::string>& Names) {
    const fs::path Folder = Game().Dir.Path();
    int Candidates = 0;
    for (auto _ : State) {
        TTextureSearch Search(Entries(Names), CollectSearchFiles(Folder, {"..\\Textures\\*.utx"}),
                              static_cast<int>(State.range(0)));
        Search.Execute();
        Candidates = 0;
        for (const TSkinPackages& Entry : Search.SkinPackages())
            Candidates += Entry.Count();
        benchmark::DoNotOptimize(Candidates);
    }
    SetCounters(State);
    State.counters["candidates"] = Candidates;
    State.counters["workers"] =
        State.range(0) > 0 ? static_cast<double>(State.range(0)) : DefaultSearchWorkers();
}

// Argument: workers, 0 for the default pool.
void BM_Search(benchmark::State& State) {
    Search(State, PrefabTextures);
}
void BM_SearchCommonNames(benchmark::State& State) {
    Search(State, CommonTextures);
}

void BM_ReadWhole(benchmark::State& State) {
    std::vector<char> Bytes;
    for (auto _ : State)
        benchmark::DoNotOptimize(testkit::ReadCorpusWhole(Game().Corpus, Bytes));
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
    const auto& Corpus = Game().Corpus;
    std::printf(
        "corpus: %zu packages, %llu textures, %.1f MB; default pool %d workers on %u cores\n",
        Corpus.Files.size(), static_cast<unsigned long long>(Corpus.TextureCount),
        static_cast<double>(Corpus.TotalBytes) / 1e6, DefaultSearchWorkers(),
        std::thread::hardware_concurrency());
    bench::TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto& T = Reporter.Times;
    const char *One = "BM_Search/1/real_time", *Pool = "BM_Search/0/real_time",
               *Whole = "BM_ReadWhole/real_time";
    if (T.count(One) && T.count(Pool) && T.count(Whole)) {
        std::printf("pooled search / read whole: %.3f (goal <= 0.2)\n", T.at(Pool) / T.at(Whole));
        std::printf("one worker / pool: %.2fx (goal >= 1.6 on 2 cores)\n", T.at(One) / T.at(Pool));
    }
    benchmark::Shutdown();
    return 0;
}
