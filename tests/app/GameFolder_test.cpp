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

const std::vector<std::string> KDefaults = {"..\\System\\*.u", "..\\Maps\\*.unr",
                                            "..\\Textures\\*.utx", "..\\Sounds\\*.uax",
                                            "..\\Music\\*.umx"};

std::vector<std::string> DefaultsAnd(std::vector<std::string> More) {
    std::vector<std::string> result = KDefaults;
    result.insert(result.end(), More.begin(), More.end());
    return result;
}

TEST(GameFolder, RecognisesTheGameByItsCoreFiles) {
    struct Case {
        const char* File;
        bool Unreal;
        bool DeusEx;
    };
    const Case cases[] = {
        {"System/Core.dll", true, false},  {"system/CORE.DLL", true, false},
        {"System/Core.so", true, false},   {"System64/Core.so", true, false},
        {"System/Core.u", true, false},    {"Core.dll", false, false},
        {"System/Engine.u", false, false}, {"System/DeusEx.dll", false, true},
        {"SYSTEM/deusex.u", false, true},  {"Maps/Core.u", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TempDir game;
        WriteFile(game.Path() / c.File, "x");
        EXPECT_EQ(IsUnrealDirectory(game.Path()), c.Unreal);
        EXPECT_EQ(IsDeusExDirectory(game.Path()), c.DeusEx);
    }
}

TEST(GameFolder, AFolderNamedLikeTheCoreFileDoesNotCount) {
    TempDir game;
    fs::create_directories(game.Path() / "System" / "Core.dll");
    EXPECT_FALSE(IsUnrealDirectory(game.Path()));
    EXPECT_FALSE(IsUnrealDirectory(game.Path() / "missing"));
}

TEST(PackagePaths, DefaultsWithoutConfiguration) {
    TempDir game;
    EXPECT_EQ(ReadPackagePaths(game.Path()), KDefaults);
}

TEST(PackagePaths, TakesCoreSystemPathsFromTheLastFileToTheFirst) {
    TempDir game;
    const fs::path system = game.Path() / "System";
    WriteFile(system / "A.ini",
              "[Core.System]\r\nPaths=..\\ModA\\*.u\r\nPaths=../Shared/*.utx\r\n");
    WriteFile(system / "B.ini", "[Engine.Engine]\r\nPaths=..\\Outside\\*.u\r\n"
                                "  [core.system]  \r\n"
                                "PurgeCacheDays=30\r\n"
                                "Paths=../Textures/*.utx\r\n"
                                "  paths=   ..\\shared\\*.UTX  \r\n"
                                "Paths=..\\ModB\\*.u\r\n"
                                "[Engine.GameEngine]\r\nPaths=..\\After\\*.u\r\n");
    WriteFile(system / "C.txt", "[Core.System]\nPaths=..\\NotIni\\*.u\n");
    WriteFile(system / "NoSection.ini", "Paths=..\\Loose\\*.u\n");
    EXPECT_EQ(ReadPackagePaths(game.Path()),
              DefaultsAnd({"..\\shared\\*.UTX", "..\\ModB\\*.u", "..\\ModA\\*.u"}));
}

TEST(PackagePaths, SkipsTheInstallerAndUserFiles) {
    TempDir game;
    const fs::path system = game.Path() / "system";
    for (const char* name :
         {"Default.ini", "DefUser.ini", "Detected.ini", "Manifest.ini", "MPlayNow.ini",
          "OpenGLDrv.ini", "Presets.ini", "UnrealEd.ini", "User.ini"})
        WriteFile(system / name, "[Core.System]\nPaths=..\\Skipped\\*.u\n");
    WriteFile(system / "UnrealTournament.ini", "[Core.System]\nPaths=..\\Kept\\*.u\n");
    EXPECT_EQ(ReadPackagePaths(game.Path()), DefaultsAnd({"..\\Kept\\*.u"}));
}

TEST(RealPackagePaths, TheStockConfigurationAddsNothing) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TempDir game;
    fs::create_directories(game.Path() / "System");
    fs::copy_file(testkit::SharedTestData() / "ini" / "UnrealTournament_436stock.ini",
                  game.Path() / "System" / "UnrealTournament.ini");
    EXPECT_EQ(ReadPackagePaths(game.Path()), KDefaults);
}

} // namespace
} // namespace polyforge
