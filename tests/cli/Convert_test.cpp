#include "cli/RunCli.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <gtest/gtest.h>
#include <string>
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
        EXPECT_NE(r.Err.find("Usage: polyforge-cli convert"), std::string::npos);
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
        {{"--parent", "Engine..Decoration"},
         "in 'Engine..Decoration': '' is not a valid parent class name (letters, digits and _, "
         "not starting with a digit)"},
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
