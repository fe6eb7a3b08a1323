#include "cli/RunCli.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

class Convert : public ::testing::Test {
protected:
    TCliRun Run(const std::vector<std::string>& Args) {
        return RunCli("convert", Args, Dir.Path());
    }
    fs::path Sample() const { return testkit::SourceDir() / "examples" / "sample" / "Crate.t3d"; }

    testkit::TempDir Dir;
    fs::path Out = Dir.Path() / "deep" / "SampleCrate";
};

TEST_F(Convert, SampleWritesThreeFilesAndCountsWarnings) {
    const TCliRun r = Run({Sample().string(), "--out", Out.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, (Out / "Models" / "Crate_d.3d").string() + "\n" +
                         (Out / "Models" / "Crate_a.3d").string() + "\n" +
                         (Out / "Classes" / "Crate.uc").string() + "\n");
    const std::string w = "polyforge-cli convert: warning 1000: no package holds texture ";
    EXPECT_EQ(r.Err, w + "PlanksDark (4 polygons)\n" + w + "PlanksLight (1 polygon)\n" + w +
                         "EndGrain (1 polygon)\n" + w + "BandRust (2 polygons)\n" + w +
                         "Stencil (1 polygon)\n");
    const auto source = testkit::ReadWholeFile(Out / "Classes" / "Crate.uc");
    EXPECT_EQ(source.rfind("// Made with Polyforge ", 0), 0u);
    EXPECT_NE(source.find("  bBlockPlayers=True\r\n"), std::string::npos);
}

TEST_F(Convert, OptionsReachTheClassSource) {
    const TCliRun r = Run({"--class", "BigCrate", "--parent", "Engine.Decoration", "--no-collision",
                           "--format=deusex", "--origin", "prefab", "--banner", "", "--out",
                           Out.string(), Sample().string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto source = testkit::ReadWholeFile(Out / "Classes" / "BigCrate.uc");
    EXPECT_EQ(source.rfind("class BigCrate extends Engine.Decoration;\r\n", 0), 0u);
    EXPECT_EQ(source.find("bBlockPlayers"), std::string::npos);
    // Deus Ex: one scale for all axes, 33 / 32767 rounded up.
    EXPECT_NE(source.find("x=0.00101 y=0.00101 z=0.00101"), std::string::npos) << source;
    EXPECT_EQ(testkit::ReadWholeFile(Out / "Models" / "BigCrate_a.3d").size(), 4u + 8 * 20);
}

TEST_F(Convert, WrongUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {Sample().string()},
        {"--out", Out.string()},
        {Sample().string(), "--out", Out.string(), "--class", "3Crate"},
        {Sample().string(), "--out", Out.string(), "--format", "quake"},
        {Sample().string(), "--out", Out.string(), "--origin", "top"},
        {Sample().string(), "--out", Out.string(), "--colour"},
        {Sample().string(), "--out"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("\nTry 'polyforge-cli convert --help' for more information.\n"),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(r.Err.find("Usage:"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    EXPECT_FALSE(fs::exists(Out));
    const TCliRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: polyforge-cli convert", 0), 0u);
}

// When the class file cannot be written, the mesh files are not replaced either.
TEST_F(Convert, AllThreeFilesOrNone) {
    ASSERT_EQ(Run({Sample().string(), "--out", Out.string()}).Status, 0);
    const auto data = Out / "Models" / "Crate_d.3d";
    const std::string before = testkit::ReadWholeFile(data);
    fs::remove(Out / "Classes" / "Crate.uc");
    fs::create_directory(Out / "Classes" / "Crate.uc");
    const TCliRun r = Run({Sample().string(), "--out", Out.string(), "--origin", "prefab"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Crate.uc: it exists and is not a regular file"), std::string::npos)
        << r.Err;
    EXPECT_EQ(testkit::ReadWholeFile(data), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Out / "Models"), fs::directory_iterator()), 2);
}

// The three files of a conversion into Folder as class Deco.
std::vector<std::string> DecoSet(const fs::path& Folder) {
    return {testkit::ReadWholeFile(Folder / "Models" / "Deco_d.3d"),
            testkit::ReadWholeFile(Folder / "Models" / "Deco_a.3d"),
            testkit::ReadWholeFile(Folder / "Classes" / "Deco.uc")};
}

// Whatever the folder holds besides the lock file and the three files: temporaries.
int Leftovers(const fs::path& Folder) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Folder)) {
        const bool counted =
            entry.is_regular_file() && entry.path().filename() != ".polyforge.lock";
        count += counted;
        if (counted && entry.path().extension() == ".tmp")
            ADD_FAILURE() << "left behind: " << entry.path();
    }
    return count - 3;
}

// Two prefabs of one class name, and the set each converts to on its own.
class ConvertSets : public Convert {
protected:
    void SetUp() override {
        testkit::WriteTextFile(Prefabs[0], testkit::GridPrefab(2, 2, {"Planks"}));
        testkit::WriteTextFile(Prefabs[1], testkit::GridPrefab(5, 1, {"Stone", "Moss"}));
        for (int i = 0; i < 2; ++i) {
            const fs::path alone = Dir.Path() / ("alone" + std::to_string(i));
            ASSERT_EQ(Run(Args(i, alone)).Status, 0);
            Sets[i] = DecoSet(alone);
        }
        ASSERT_NE(Sets[0], Sets[1]);
    }
    std::vector<std::string> Args(int Prefab, const fs::path& Folder) const {
        return {"convert", Prefabs[Prefab].string(), "--out", Folder.string(), "--class", "Deco"};
    }
    TCliRun Run(std::vector<std::string> Args) {
        Args.erase(Args.begin());
        return Convert::Run(Args);
    }
    // Which prefab's set the folder holds: 0 or 1, -1 for a mix.
    int WhoseSet(const fs::path& Folder) const {
        const auto set = DecoSet(Folder);
        return set == Sets[0] ? 0 : set == Sets[1] ? 1 : -1;
    }

    fs::path Prefabs[2] = {Dir.Path() / "Small.t3d", Dir.Path() / "Long.t3d"};
    std::vector<std::string> Sets[2];
};

// Four conversions at once into one folder, round after round: the folder always holds the
// set of one of them, never a mix.
TEST_F(ConvertSets, ParallelConversionsLeaveOneRunsSet) {
    int mixed = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<std::unique_ptr<TCliChild>> runs;
        for (int i = 0; i < 4; ++i)
            runs.push_back(std::make_unique<TCliChild>(Args(i % 2, Out)));
        for (auto& run : runs)
            EXPECT_EQ(run->Wait(), 0);
        mixed += WhoseSet(Out) < 0;
    }
    EXPECT_EQ(mixed, 0) << "rounds that left a set mixed from two runs";
    EXPECT_EQ(Leftovers(Out), 0);
}

// Ctrl+C, TERM or HUP at any moment of a conversion over another's files: the set is all old
// or all new, and no temporary file stays.
TEST_F(ConvertSets, AStopSignalLeavesAllOldOrAllNew) {
#ifdef _WIN32
    GTEST_SKIP() << "sends signals to another process, which Windows cannot";
#else
    ASSERT_EQ(Run(Args(0, Out)).Status, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(Args(1, Out)).Status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(19);
    std::uniform_int_distribution<long> delay(0, took.count());
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int stopped = 0;
    for (int round = 0; round < 40; ++round) {
        const int signal = signals[round % 3];
        SCOPED_TRACE(round);
        TCliChild run(Args(round % 2, Out));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(run.Pid(), signal);
        // -1: the signal came before the program had set its handlers, and ended it.
        const int status = run.Wait();
        EXPECT_TRUE(status == 0 || status == 128 + signal || status == -1) << status;
        stopped += status != 0;
        EXPECT_NE(WhoseSet(Out), -1);
        ASSERT_EQ(Leftovers(Out), 0);
    }
    EXPECT_GT(stopped, 0);
#endif
}

// A class file its owner made read-only is left alone, and so are the mesh files beside it.
TEST_F(Convert, AReadOnlyClassFileIsLeftAlone) {
    ASSERT_EQ(Run({Sample().string(), "--out", Out.string()}).Status, 0);
    const auto source = Out / "Classes" / "Crate.uc", data = Out / "Models" / "Crate_d.3d";
    const std::string before = testkit::ReadWholeFile(source),
                      dataBefore = testkit::ReadWholeFile(data);
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const TCliRun r = Run({Sample().string(), "--out", Out.string(), "--no-collision"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("polyforge-cli convert: error: Cannot replace file " + source.string() +
                         ": it is read-only\n"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(testkit::ReadWholeFile(source), before);
    EXPECT_EQ(testkit::ReadWholeFile(data), dataBefore);
    EXPECT_EQ(fs::status(source).permissions(), fs::perms(0444));

    // A file its owner may write keeps its permissions when it is replaced.
    fs::permissions(source, fs::perms(0640));
    ASSERT_EQ(Run({Sample().string(), "--out", Out.string(), "--no-collision"}).Status, 0);
    EXPECT_NE(testkit::ReadWholeFile(source), before);
#ifndef _WIN32
    // Windows keeps no permission bits beyond the read-only attribute.
    EXPECT_EQ(fs::status(source).permissions(), fs::perms(0640));
#endif
}

// A name the compiler would refuse is refused before any folder is made.
TEST_F(Convert, ClassAndPackageNamesTheCompilerTakes) {
    const std::string longName(64, 'L');
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"--class", "default"},
         "'default' is a reserved word of UnrealScript; choose another class name"},
        {{"--class", longName},
         "'" + longName + "' is longer than 63 characters, the engine's limit for a name"},
        {{"--class", "3Crate"},
         "'3Crate' is not a valid class name (letters, digits and _, not starting with a digit)"},
        {{"--class", "Decoration"},
         "class Decoration cannot extend Decoration, itself; choose another class name or parent "
         "class"},
        {{"--class", "Lamp", "--parent", "Engine.lamp"},
         "class Lamp cannot extend Engine.lamp, itself; choose another class name or parent class"},
        {{"--parent", "static"},
         "'static' is a reserved word of UnrealScript; choose another parent class name"},
        {{"--parent", "Engine.class"},
         "in 'Engine.class': 'class' is a reserved word of UnrealScript; choose another parent "
         "class name"},
        {{"--parent", "Engine..Decoration"}, "in 'Engine..Decoration': no parent class name given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        std::vector<std::string> args = {Sample().string(), "--out", Out.string()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "polyforge-cli convert: " + c.Message);
    }
    const auto self = Dir.Path() / "Self.t3d";
    fs::copy_file(Sample(), self);
    const TCliRun r = Run({self.string(), "--out", Out.string()});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("'Self' is a reserved word"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(Out));
}

TEST_F(Convert, FailuresExitWithOne) {
    const auto bad = Dir.Path() / "Bad.t3d";
    testkit::WriteTextFile(
        bad, "Begin PolyList\r\nBegin Polygon\r\nVertex 1,2\r\nEnd Polygon\r\nEnd PolyList\r\n");
    const auto flat = Dir.Path() / "Flat.t3d";
    testkit::WriteTextFile(
        flat, "Begin PolyList\r\nBegin Polygon\r\nVertex 1,2,3\r\nEnd Polygon\r\nEnd PolyList\r\n");
    const auto missing = Dir.Path() / "Missing.t3d";
    const auto crowded = Dir.Path() / "Crowded.t3d";
    std::vector<std::string> textures;
    std::string unresolved; // without game folder no texture has a package
    for (int i = 0; i < 20; ++i) {
        textures.push_back("T" + std::to_string(i));
        unresolved += "polyforge-cli convert: warning 1000: no package holds texture T" +
                      std::to_string(i) + " (1 polygon)\n";
    }
    testkit::WriteTextFile(crowded, testkit::GridPrefab(20, 1, textures));
    const auto wordy = Dir.Path() / "Wordy.t3d";
    testkit::WriteTextFile(wordy, "Begin PolyList\r\nBegin Polygon\r\nVertex 0,0,0\r\n"
                                  "Pan U=zz V=0\r\nEnd Polygon\r\nEnd PolyList\r\n");
    const struct {
        fs::path Prefab;
        std::string Err;
    } cases[] = {
        {bad, "polyforge-cli convert: error 2002: " + bad.string() +
                  " line 3: a vector of three numbers breaks off at ''\n"},
        {Dir.Path() / "Empty.t3d",
         "polyforge-cli convert: error 2000: " + (Dir.Path() / "Empty.t3d").string() +
             " holds no visible polygon in its first polygon list\n"},
        {flat, "polyforge-cli convert: warning 1000: no package holds texture None (1 polygon)\n"
               "polyforge-cli convert: " +
                   flat.string() + " yields no triangle; nothing written\n"},
        {wordy, "polyforge-cli convert: error 2001: " + wordy.string() +
                    " line 4: 'zz' is not a number\n"},
        {crowded, unresolved + "polyforge-cli convert: error 2200: the prefab uses 20 textures; "
                               "a mesh holds at most 8\n"},
        {missing, "polyforge-cli convert: error: Cannot open file \"" + missing.string() +
                      "\": No such file or directory\n"},
    };
    testkit::WriteTextFile(Dir.Path() / "Empty.t3d", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Prefab.string());
        const TCliRun r = Run({c.Prefab.string(), "--out", Out.string()});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(fs::exists(Out));
    }
}

} // namespace
} // namespace polyforge
