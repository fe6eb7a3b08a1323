// Package reader speed over a generated corpus of texture packages: reading every package's
// tables, reading and decoding every texture, and reading every file whole (the floor for
// decoding everything). Prints the two ratios the reader is held to.

#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "RatioReporter.h"
#include "testkit/TestData.h"
#include "testkit/TextureCorpus.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace polyforge;

struct TCorpusFolder {
    testkit::TempDir Dir;
    testkit::TTextureCorpus Corpus = testkit::WriteTextureCorpus(Dir.Path() / "Textures");
};

const testkit::TTextureCorpus& Corpus() {
    static TCorpusFolder folder;
    return folder.Corpus;
}

void SetCounters(benchmark::State& state, uint64_t textures) {
    const auto& corpus = Corpus();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.TotalBytes));
    state.counters["packages"] = static_cast<double>(corpus.Files.size());
    if (textures)
        state.counters["textures"] = static_cast<double>(textures);
}

void BM_ReadTables(benchmark::State& state) {
    const auto& corpus = Corpus();
    for (auto _ : state) {
        for (const auto& file : corpus.Files) {
            TUTPackage package(file);
            benchmark::DoNotOptimize(package.ExportCount());
        }
    }
    SetCounters(state, 0);
}

void BM_DecodeTextures(benchmark::State& state) {
    const auto& corpus = Corpus();
    uint64_t textures = 0;
    for (auto _ : state) {
        textures = 0;
        for (const auto& file : corpus.Files) {
            TUTPackage package(file);
            // Held over the loop, as a caller reading many objects does; each read still
            // counts its own open.
            package.OpenStream();
            for (int32_t i = 0; i < package.ExportCount(); ++i) {
                auto* row = package.GetExport(i);
                if (row->GetClassName() != "Texture")
                    continue;
                auto& texture = dynamic_cast<TUTObjectClassTexture&>(row->UTObject());
                texture.ReadObject(true);
                benchmark::DoNotOptimize(texture.GetMip(0));
                texture.ReleaseObject();
                ++textures;
            }
            package.CloseStream();
        }
    }
    SetCounters(state, textures);
}

void BM_ReadWhole(benchmark::State& state) {
    const auto& corpus = Corpus();
    std::vector<char> bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(testkit::ReadCorpusWhole(corpus, bytes));
    SetCounters(state, 0);
}

BENCHMARK(BM_ReadTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto& corpus = Corpus();
    std::printf("corpus: %zu packages, %llu textures, %.1f MB\n", corpus.Files.size(),
                static_cast<unsigned long long>(corpus.TextureCount),
                static_cast<double>(corpus.TotalBytes) / 1e6);
    bench::TRatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times;
    if (t.count("BM_ReadTables") && t.count("BM_DecodeTextures") && t.count("BM_ReadWhole")) {
        const double whole = t.at("BM_ReadWhole");
        std::printf("tables / whole: %.3f (goal <= 0.25)\n", t.at("BM_ReadTables") / whole);
        std::printf("decode / whole: %.3f (goal <= 3)\n", t.at("BM_DecodeTextures") / whole);
    }
    benchmark::Shutdown();
    return 0;
}
