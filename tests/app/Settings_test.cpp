#include "app/Settings.h"
#include "support/Localization.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

void MakeGame(const fs::path& Folder) {
    fs::create_directories(Folder / "System");
    std::ofstream(Folder / "System" / "Core.dll") << "";
}

TEST(Options, DefaultsWithNothingStored) {
    TMemorySettingsStore Store;
    const TOptions Options = ReadOptions(Store);
    EXPECT_TRUE(Options.Collision);
    EXPECT_EQ(Options.Kind, "Decoration");
    EXPECT_EQ(Options.DefaultPackage, "");
}

TEST(Options, StoredValuesReplaceTheDefaultsAndWrongTypesReadAsAbsent) {
    TMemorySettingsStore Store;
    Store.Values = {{KSettingExportCollision, std::string("yes")},
                    {KSettingExportType, std::string("model")},
                    {KSettingExportPackage, std::int64_t{5}}};
    TOptions Options = ReadOptions(Store);
    EXPECT_TRUE(Options.Collision); // text where a number belongs: the default
    EXPECT_EQ(Options.Kind, "model"); // kept as stored
    EXPECT_EQ(Options.DefaultPackage, "");
    Store.Values[KSettingExportCollision] = std::int64_t{0};
    EXPECT_FALSE(ReadOptions(Store).Collision);
}

// The last package is proposed again, also one named like its class; a name the compiler
// would refuse keeps the one before.
TEST(Options, SaveRemembersTheLastPackageTheCompilerWouldTake) {
    const struct {
        const char* Package;
        const char* Stored; // what "ExportPackage" holds afterwards
    } Cases[] = {{"Lamp", "Lamp"},
                 {"MyDecos", "MyDecos"},
                 {"1Bad", "Kept"},
                 {"default", "Kept"},
                 {"", "Kept"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Package);
        TMemorySettingsStore Store;
        TOptions Options;
        Options.DefaultPackage = "Kept";
        SaveOptions(Options, Store, false, true, Case.Package);
        EXPECT_EQ(Store.ReadString(KSettingExportPackage), Case.Stored);
        EXPECT_EQ(Store.ReadInteger(KSettingExportCollision), 0);
        EXPECT_EQ(Store.ReadString(KSettingExportType), "Model");
    }
}

TEST(Options, AStoreWithoutWriteRightsTakesNothingAndSaysNothing) {
    TMemorySettingsStore Store;
    Store.ReadOnly = true;
    TOptions Options;
    SaveOptions(Options, Store, true, false, "MyDecos");
    EXPECT_TRUE(Store.Values.empty());
    EXPECT_EQ(Options.DefaultPackage, "MyDecos");
}

// A package built into and a compiler chosen are kept at once, not only on the way out.
TEST(Options, APackageUsedAndACompilerChosenAreStoredAtOnce) {
    TMemorySettingsStore Store;
    TOptions Options;
    RememberPackage(Options, Store, "LiandriDecos");
    EXPECT_EQ(Options.DefaultPackage, "LiandriDecos");
    EXPECT_EQ(Store.ReadString(KSettingExportPackage), "LiandriDecos");
    RememberPackage(Options, Store, "class");
    EXPECT_EQ(Options.DefaultPackage, "LiandriDecos") << "a reserved word is no package";
    RememberCompiler(Options, Store, "/games/ut/System/ucc-bin");
    EXPECT_EQ(Options.CompilerPath, "/games/ut/System/ucc-bin");
    EXPECT_EQ(ReadOptions(Store).CompilerPath, "/games/ut/System/ucc-bin");
}

TEST(LanguageSetting, AStoredLanguageOverridesTheSystemLanguage) {
    TMemorySettingsStore Store;
    SetUserLanguageId(7);
    ReadLanguageSetting(Store);
    EXPECT_EQ(GetLanguageCode(0), "de");
    Store.Values[KSettingLanguage] = std::string("fr");
    ReadLanguageSetting(Store);
    EXPECT_EQ(GetLanguageCode(0), "fr");
    SetLanguage("");
    SetUserLanguageId(0);
}

TEST(GameFolderSearch, FindsTheGameInOrder) {
    TempDir Dir;
    const fs::path Game = Dir.Path() / "UT";
    const fs::path Other = Dir.Path() / "Other";
    MakeGame(Game);
    MakeGame(Other);
    fs::create_directories(Dir.Path() / "Tools");
    TMemorySettingsStore Store;
    const TGameFolderSetting Stored{Store, "GameFolder"};

    // The program in the game's System folder or in the game folder itself.
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, Game / "System" / "polyforge", Stored), Game);
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, Game / "polyforge", Stored), Game);
    // Elsewhere: nothing, then the stored folder, but never a stored folder that is no game.
    const fs::path Program = Dir.Path() / "Tools" / "polyforge";
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, Program, Stored), fs::path());
    Store.Values["GameFolder"] = (Dir.Path() / "Tools").string();
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, Program, Stored), fs::path());
    StoreUnrealDirectory(Stored, Game.string() + "/");
    EXPECT_EQ(Store.ReadString("GameFolder"), Game.string());
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, Program, Stored), Game);
    // A folder given on the command line comes first; one that is no game is passed over.
    EXPECT_EQ(FindUnrealDirectoryCandidate(Other, Game / "System" / "polyforge", Stored), Other);
    EXPECT_EQ(FindUnrealDirectoryCandidate(Dir.Path() / "Tools", Program, Stored), Game);
}

TEST(GameFolderSearch, TrailingSeparator) {
#ifdef _WIN32
    EXPECT_EQ(WithTrailingSeparator("C:\\Games\\UT"), "C:\\Games\\UT\\");
    EXPECT_EQ(WithTrailingSeparator("C:/Games/UT//"), "C:/Games/UT\\");
    EXPECT_EQ(WithTrailingSeparator("\\"), "\\");
#else
    EXPECT_EQ(WithTrailingSeparator("/games/UT"), "/games/UT/");
    EXPECT_EQ(WithTrailingSeparator("/games/UT//"), "/games/UT/");
    EXPECT_EQ(WithTrailingSeparator("/"), "/");
#endif
}

} // namespace
} // namespace polyforge
