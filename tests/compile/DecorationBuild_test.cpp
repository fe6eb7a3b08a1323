#include "compile/DecorationBuild.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

// A game folder whose package folder is spelled in another case than the package name, and
// the stand-in compiler outside it, as a compiler setting names one.
class DecorationBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Temp.Path() / "System");
        fs::create_directories(Temp.Path() / "Tools");
        fs::create_directories(Temp.Path() / "MYDECOS" / "classes");
        std::ofstream(Temp.Path() / "MYDECOS" / "classes" / "Crate.uc", std::ios::binary)
            << "// Include EditPackages=UWindow in UnrealTournament.ini\r\n"
               "class Crate extends Decoration;\r\n";
        Build = {Temp.Path(),
                 {"..\\System\\*.u"},
                 "MyDecos",
                 (Temp.Path() / "Tools" / "ucc-bin").string()};
#ifdef _WIN32
        // A copy, as links need rights on Windows.
        fs::copy_file(POLYFORGE_FAKEUCC, Build.CompilerOverride);
#else
        fs::create_symlink(POLYFORGE_FAKEUCC, Build.CompilerOverride);
#endif
    }

    testkit::TempDir Temp;
    TDecorationBuild Build;
    TCompileSession Session;
};

TEST_F(DecorationBuildTest, TheSessionGetsTheCompilerPathsAndTheClassHeadersPackages) {
    PrepareDecorationBuild(Session, Build);
    EXPECT_EQ(Session.Compiler.Compiler, fs::absolute(Build.CompilerOverride));
    EXPECT_EQ(Session.UnrealDirectory, Temp.Path());
    EXPECT_EQ(Session.PackagePaths, Build.PackagePaths);
    EXPECT_EQ(Session.PackageName, "MyDecos");
    EXPECT_EQ(Session.EditPackages, (std::vector<std::string>{"Core", "Engine", "UWindow"}));
}

TEST_F(DecorationBuildTest, WithoutACompilerTheSessionStaysAsItWas) {
    Build.CompilerOverride.clear(); // and no compiler in the game folder
    Session.PackageName = "Before";
    try {
        PrepareDecorationBuild(Session, Build);
        FAIL() << "no error";
    } catch (const ECompilerNotFound& error) {
        EXPECT_NE(std::string(error.what()).find((Temp.Path() / "System").string()),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Session.PackageName, "Before");
    EXPECT_TRUE(Session.EditPackages.empty());
    EXPECT_TRUE(Session.UnrealDirectory.empty());
}

} // namespace
} // namespace polyforge
