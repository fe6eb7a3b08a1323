// polyforge-cli run as a user runs it: the start-up of a small command, and the PNG export of
// every texture of the real packages beside the checkout, in one 'package textures' run (with
// 1 to 8 jobs and the default) beside one 'package texture' run per texture. Prints the
// figures the command line is held to. The texture export is skipped without the real
// packages.

#include "cli/RunCli.h"
#include "RatioReporter.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace polyforge;
namespace fs = std::filesystem;

// Runs polyforge-cli with Args, its output thrown away; its exit status.
int RunCli(const std::vector<std::string>& Args) {
    return TCliChild(Args).Wait();
}

testkit::TempDir& Scratch() {
    static testkit::TempDir dir;
    return dir;
}

// A package of one palette and two textures: start-up, not reading, is measured.
const std::string& SmallPackage() {
    static const std::string file = [] {
        testkit::PackageWriter writer;
        const int32_t palette = testkit::AddPalette(writer, "Pal", testkit::ProceduralPalette(1));
        testkit::TTextureRecipe texture;
        texture.Palette = palette;
        testkit::AddTexture(writer, "A", texture);
        testkit::AddTexture(writer, "B", texture);
        const fs::path path = Scratch().Path() / "Small.utx";
        writer.Write(path);
        return path.string();
    }();
    return file;
}

struct TRealPackages {
    std::vector<std::string> Files;
    // Package file and texture of every PNG file the batch export writes.
    std::vector<std::pair<std::string, std::string>> Textures;
};

// The real packages, and the textures a batch export writes of them (from its output).
const TRealPackages& RealPackages() {
    static const TRealPackages real = [] {
        TRealPackages r;
        const fs::path folder = testkit::SharedTestData() / "packages";
        if (testkit::SharedTestData().empty() || !fs::is_directory(folder))
            return r;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".u" || extension == ".utx" || extension == ".unr")
                r.Files.push_back(entry.path().string());
        }
        std::sort(r.Files.begin(), r.Files.end());
        std::vector<std::string> args = {"textures"};
        args.insert(args.end(), r.Files.begin(), r.Files.end());
        args.insert(args.end(), {"-o", (Scratch().Path() / "list").string()});
        const TCliRun listed = polyforge::RunCli("package", args, Scratch().Path());
        if (listed.Status != 0)
            return r;
        const std::string& text = listed.Out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
            const std::string package = line.substr(0, tab);
            for (const std::string& f : r.Files)
                if (fs::path(f).stem() == package)
                    r.Textures.emplace_back(f, line.substr(tab + 1, tab2 - tab - 1));
        }
        return r;
    }();
    return real;
}

void BM_StartExports(benchmark::State& State) {
    const std::string& file = SmallPackage();
    for (auto _ : State)
        if (RunCli({"package", "exports", file}) != 0)
            State.SkipWithError("package exports failed");
}
BENCHMARK(BM_StartExports)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TexturesBatch(benchmark::State& State) {
    const TRealPackages& real = RealPackages();
    if (real.Textures.empty()) {
        State.SkipWithError("no real packages beside this checkout");
        return;
    }
    std::vector<std::string> args = {"package", "textures"};
    args.insert(args.end(), real.Files.begin(), real.Files.end());
    args.insert(args.end(), {"-o", (Scratch().Path() / "batch").string()});
    if (State.range(0) > 0)
        args.insert(args.end(), {"--jobs", std::to_string(State.range(0))});
    for (auto _ : State)
        if (RunCli(args) != 0)
            State.SkipWithError("package textures failed");
    State.counters["textures"] = static_cast<double>(real.Textures.size());
}
// 0: the default, one job per processor.
BENCHMARK(BM_TexturesBatch)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TexturesOneByOne(benchmark::State& State) {
    const TRealPackages& real = RealPackages();
    if (real.Textures.empty()) {
        State.SkipWithError("no real packages beside this checkout");
        return;
    }
    const std::string output = (Scratch().Path() / "one.png").string();
    for (auto _ : State)
        for (const auto& [File, Texture] : real.Textures)
            RunCli({"package", "texture", File, Texture, "-o", output});
}
BENCHMARK(BM_TexturesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::TRatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names as the reporter keeps them: with "/real_time" for benchmarks timed by the clock.
    const auto& t = reporter.Times;
    auto time = [&](const std::string& Name) {
        const auto it = t.find(Name + "/real_time");
        return it == t.end() ? 0.0 : it->second;
    };
    if (const double start = time("BM_StartExports"); start > 0)
        std::printf("package exports start-up: %.2f ms (goal <= 4)\n", start);
    const double one = time("BM_TexturesBatch/jobs:1");
    if (const double each = time("BM_TexturesOneByOne"), batch = time("BM_TexturesBatch/jobs:0");
        each > 0 && batch > 0)
        std::printf("one run per texture / package textures: %.1f (goal >= 3), with 1 job: "
                    "%.1f\n",
                    each / batch, one > 0 ? each / one : 0.0);
    for (const char* jobs : {"2", "4", "8", "0"})
        if (const double many = time(std::string("BM_TexturesBatch/jobs:") + jobs);
            one > 0 && many > 0)
            std::printf("package textures, 1 job / %s jobs: %.2f\n",
                        jobs[0] == '0' ? "default" : jobs, one / many);
    benchmark::Shutdown();
    return 0;
}
