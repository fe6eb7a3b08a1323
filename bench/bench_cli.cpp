// polyforge-cli run as a user runs it: the start-up of a small command, and the PNG export of
// every texture of the real packages beside the checkout, in one 'package textures' run (with
// 1 to 8 jobs and the default) beside one 'package texture' run per texture. Prints the
// figures the command line is held to. The texture export is skipped without the real
// packages.

#include "RatioReporter.h"
#include "cli/RunCli.h"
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
    static testkit::TempDir Dir;
    return Dir;
}

// A package of one palette and two textures: start-up, not reading, is measured.
const std::string& SmallPackage() {
    static const std::string File = [] {
        testkit::PackageWriter Writer;
        const int32_t Palette = testkit::AddPalette(Writer, "Pal", testkit::ProceduralPalette(1));
        testkit::TTextureRecipe Texture;
        Texture.Palette = Palette;
        testkit::AddTexture(Writer, "A", Texture);
        testkit::AddTexture(Writer, "B", Texture);
        const fs::path Path = Scratch().Path() / "Small.utx";
        Writer.Write(Path);
        return Path.string();
    }();
    return File;
}

struct TRealPackages {
    std::vector<std::string> Files;
    // Package file and texture of every PNG file the batch export writes.
    std::vector<std::pair<std::string, std::string>> Textures;
};

// The real packages, and the textures a batch export writes of them (from its output).
const TRealPackages& RealPackages() {
    static const TRealPackages Real = [] {
        TRealPackages R;
        const fs::path Folder = testkit::SharedTestData() / "packages";
        if (testkit::SharedTestData().empty() || !fs::is_directory(Folder))
            return R;
        for (const auto& Entry : fs::directory_iterator(Folder)) {
            const std::string Extension = Entry.path().extension().string();
            if (Extension == ".u" || Extension == ".utx" || Extension == ".unr")
                R.Files.push_back(Entry.path().string());
        }
        std::sort(R.Files.begin(), R.Files.end());
        std::vector<std::string> Args = {"textures"};
        Args.insert(Args.end(), R.Files.begin(), R.Files.end());
        Args.insert(Args.end(), {"-o", (Scratch().Path() / "list").string()});
        const TCliRun Listed = polyforge::RunCli("package", Args, Scratch().Path());
        if (Listed.Status != 0)
            return R;
        const std::string& Text = Listed.Out;
        for (std::size_t At = 0; At < Text.size();) {
            const std::size_t End = Text.find('\n', At);
            const std::string Line = Text.substr(At, End - At);
            At = End == std::string::npos ? Text.size() : End + 1;
            const std::size_t Tab = Line.find('\t'), Tab2 = Line.find('\t', Tab + 1);
            const std::string Package = Line.substr(0, Tab);
            for (const std::string& F : R.Files)
                if (fs::path(F).stem() == Package)
                    R.Textures.emplace_back(F, Line.substr(Tab + 1, Tab2 - Tab - 1));
        }
        return R;
    }();
    return Real;
}

void BM_StartExports(benchmark::State& State) {
    const std::string& File = SmallPackage();
    for (auto _ : State)
        if (RunCli({"package", "exports", File}) != 0)
            State.SkipWithError("package exports failed");
}
BENCHMARK(BM_StartExports)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TexturesBatch(benchmark::State& State) {
    const TRealPackages& Real = RealPackages();
    if (Real.Textures.empty()) {
        State.SkipWithError("no real packages beside this checkout");
        return;
    }
    std::vector<std::string> Args = {"package", "textures"};
    Args.insert(Args.end(), Real.Files.begin(), Real.Files.end());
    Args.insert(Args.end(), {"-o", (Scratch().Path() / "batch").string()});
    if (State.range(0) > 0)
        Args.insert(Args.end(), {"--jobs", std::to_string(State.range(0))});
    for (auto _ : State)
        if (RunCli(Args) != 0)
            State.SkipWithError("package textures failed");
    State.counters["textures"] = static_cast<double>(Real.Textures.size());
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
    const TRealPackages& Real = RealPackages();
    if (Real.Textures.empty()) {
        State.SkipWithError("no real packages beside this checkout");
        return;
    }
    const std::string Output = (Scratch().Path() / "one.png").string();
    for (auto _ : State)
        for (const auto& [File, Texture] : Real.Textures)
            RunCli({"package", "texture", File, Texture, "-o", Output});
}
BENCHMARK(BM_TexturesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::TRatioReporter Reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // Names as the reporter keeps them: with "/real_time" for benchmarks timed by the clock.
    const auto& T = Reporter.Times;
    auto Time = [&](const std::string& Name) {
        const auto It = T.find(Name + "/real_time");
        return It == T.end() ? 0.0 : It->second;
    };
    if (const double Start = Time("BM_StartExports"); Start > 0)
        std::printf("package exports start-up: %.2f ms (goal <= 4)\n", Start);
    const double One = Time("BM_TexturesBatch/jobs:1");
    if (const double Each = Time("BM_TexturesOneByOne"), Batch = Time("BM_TexturesBatch/jobs:0");
        Each > 0 && Batch > 0)
        std::printf("one run per texture / package textures: %.1f (goal >= 3), with 1 job: "
                    "%.1f\n",
                    Each / Batch, One > 0 ? Each / One : 0.0);
    for (const char* Jobs : {"2", "4", "8", "0"})
        if (const double Many = Time(std::string("BM_TexturesBatch/jobs:") + Jobs);
            One > 0 && Many > 0)
            std::printf("package textures, 1 job / %s jobs: %.2f\n",
                        Jobs[0] == '0' ? "default" : Jobs, One / Many);
    benchmark::Shutdown();
    return 0;
}
