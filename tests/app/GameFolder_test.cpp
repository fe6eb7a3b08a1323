#include "app/GameFolder.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

void WriteFile(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
}

const std::vector<std::string> Defaults = {"..\\System\\*.u", "..\\Maps\\*.unr",
                                           "..\\Textures\\*.utx", "..\\Sounds\\*.uax",
                                           "..\\Music\\*.umx"};

std::vector<std::string> DefaultsAnd(std::vector<std::string> More) {
    std::vector<std::string> Result = Defaults;
    Result.insert(Result.end(), More.begin(), More.end());
    return Result;
}

TEST(GameFolder, RecognisesTheGameByItsCoreFiles) {
    struct Case {
        const char* File;
        bool Unreal;
        bool DeusEx;
    };
    const Case Cases[] = {
        {"System/Core.dll", true, false},  {"system/CORE.DLL", true, false},
        {"System/Core.so", true, false},   {"System64/Core.so", true, false},
        {"System/Core.u", true, false},    {"Core.dll", false, false},
        {"System/Engine.u", false, false}, {"System/DeusEx.dll", false, true},
        {"SYSTEM/deusex.u", false, true},  {"Maps/Core.u", false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        TempDir Game;
        WriteFile(Game.Path() / C.File, "x");
        EXPECT_EQ(IsUnrealDirectory(Game.Path()), C.Unreal);
        EXPECT_EQ(IsDeusExDirectory(Game.Path()), C.DeusEx);
    }
}

TEST(GameFolder, AFolderNamedLikeTheCoreFileDoesNotCount) {
    TempDir Game;
    fs::create_directories(Game.Path() / "System" / "Core.dll");
    EXPECT_FALSE(IsUnrealDirectory(Game.Path()));
    EXPECT_FALSE(IsUnrealDirectory(Game.Path() / "missing"));
}

TEST(PackagePaths, DefaultsWithoutConfiguration) {
    TempDir Game;
    EXPECT_EQ(ReadPackagePaths(Game.Path()), Defaults);
}

TEST(PackagePaths, TakesCoreSystemPathsFromTheLastFileToTheFirst) {
    TempDir Game;
    const fs::path System = Game.Path() / "System";
    WriteFile(System / "A.ini",
              "[Core.System]\r\nPaths=..\\ModA\\*.u\r\nPaths=../Shared/*.utx\r\n");
    WriteFile(System / "B.ini", "[Engine.Engine]\r\nPaths=..\\Outside\\*.u\r\n"
                                "  [core.system]  \r\n"
                                "PurgeCacheDays=30\r\n"
                                "Paths=../Textures/*.utx\r\n"
                                "  paths=   ..\\shared\\*.UTX  \r\n"
                                "Paths=..\\ModB\\*.u\r\n"
                                "[Engine.GameEngine]\r\nPaths=..\\After\\*.u\r\n");
    WriteFile(System / "C.txt", "[Core.System]\nPaths=..\\NotIni\\*.u\n");
    WriteFile(System / "NoSection.ini", "Paths=..\\Loose\\*.u\n");
    EXPECT_EQ(ReadPackagePaths(Game.Path()),
              DefaultsAnd({"..\\shared\\*.UTX", "..\\ModB\\*.u", "..\\ModA\\*.u"}));
}

TEST(PackagePaths, SkipsTheInstallerAndUserFiles) {
    TempDir Game;
    const fs::path System = Game.Path() / "system";
    for (const char* Name :
         {"Default.ini", "DefUser.ini", "Detected.ini", "Manifest.ini", "MPlayNow.ini",
          "OpenGLDrv.ini", "Presets.ini", "UnrealEd.ini", "User.ini"})
        WriteFile(System / Name, "[Core.System]\nPaths=..\\Skipped\\*.u\n");
    WriteFile(System / "UnrealTournament.ini", "[Core.System]\nPaths=..\\Kept\\*.u\n");
    EXPECT_EQ(ReadPackagePaths(Game.Path()), DefaultsAnd({"..\\Kept\\*.u"}));
}

TEST(RealPackagePaths, TheStockConfigurationAddsNothing) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TempDir Game;
    fs::create_directories(Game.Path() / "System");
    fs::copy_file(testkit::SharedTestData() / "ini" / "UnrealTournament_436stock.ini",
                  Game.Path() / "System" / "UnrealTournament.ini");
    EXPECT_EQ(ReadPackagePaths(Game.Path()), Defaults);
}

} // namespace
} // namespace polyforge
