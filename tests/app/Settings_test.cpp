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
    TMemorySettingsStore store;
    const TOptions options = ReadOptions(store);
    EXPECT_TRUE(options.Collision);
    EXPECT_EQ(options.Kind, "Decoration");
    EXPECT_EQ(options.DefaultPackage, "");
}

TEST(Options, StoredValuesReplaceTheDefaultsAndWrongTypesReadAsAbsent) {
    TMemorySettingsStore store;
    store.Values = {{KSettingExportCollision, std::string("yes")},
                    {KSettingExportType, std::string("model")},
                    {KSettingExportPackage, std::int64_t{5}}};
    TOptions options = ReadOptions(store);
    EXPECT_TRUE(options.Collision);   // text where a number belongs: the default
    EXPECT_EQ(options.Kind, "model"); // kept as stored
    EXPECT_EQ(options.DefaultPackage, "");
    store.Values[KSettingExportCollision] = std::int64_t{0};
    EXPECT_FALSE(ReadOptions(store).Collision);
}

// The last package is proposed again, also one named like its class; a name the compiler
// would refuse keeps the one before.
TEST(Options, SaveRemembersTheLastPackageTheCompilerWouldTake) {
    const struct {
        const char* Package;
        const char* Stored; // what "ExportPackage" holds afterwards
    } cases[] = {{"Lamp", "Lamp"},
                 {"MyDecos", "MyDecos"},
                 {"1Bad", "Kept"},
                 {"default", "Kept"},
                 {"", "Kept"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Package);
        TMemorySettingsStore store;
        TOptions options;
        options.DefaultPackage = "Kept";
        SaveOptions(options, store, false, true, testCase.Package);
        EXPECT_EQ(store.ReadString(KSettingExportPackage), testCase.Stored);
        EXPECT_EQ(store.ReadInteger(KSettingExportCollision), 0);
        EXPECT_EQ(store.ReadString(KSettingExportType), "Model");
    }
}

TEST(Options, AStoreWithoutWriteRightsTakesNothingAndSaysNothing) {
    TMemorySettingsStore store;
    store.ReadOnly = true;
    TOptions options;
    SaveOptions(options, store, true, false, "MyDecos");
    EXPECT_TRUE(store.Values.empty());
    EXPECT_EQ(options.DefaultPackage, "MyDecos");
}

// A package built into and a compiler chosen are kept at once, not only on the way out.
TEST(Options, APackageUsedAndACompilerChosenAreStoredAtOnce) {
    TMemorySettingsStore store;
    TOptions options;
    RememberPackage(options, store, "LiandriDecos");
    EXPECT_EQ(options.DefaultPackage, "LiandriDecos");
    EXPECT_EQ(store.ReadString(KSettingExportPackage), "LiandriDecos");
    RememberPackage(options, store, "class");
    EXPECT_EQ(options.DefaultPackage, "LiandriDecos") << "a reserved word is no package";
    RememberCompiler(options, store, "/games/ut/System/ucc-bin");
    EXPECT_EQ(options.CompilerPath, "/games/ut/System/ucc-bin");
    EXPECT_EQ(ReadOptions(store).CompilerPath, "/games/ut/System/ucc-bin");
}

TEST(LanguageSetting, AStoredLanguageOverridesTheSystemLanguage) {
    TMemorySettingsStore store;
    SetUserLanguageId(7);
    ReadLanguageSetting(store);
    EXPECT_EQ(GetLanguageCode(0), "de");
    store.Values[KSettingLanguage] = std::string("fr");
    ReadLanguageSetting(store);
    EXPECT_EQ(GetLanguageCode(0), "fr");
    SetLanguage("");
    SetUserLanguageId(0);
}

TEST(GameFolderSearch, FindsTheGameInOrder) {
    TempDir dir;
    const fs::path game = dir.Path() / "UT";
    const fs::path other = dir.Path() / "Other";
    MakeGame(game);
    MakeGame(other);
    fs::create_directories(dir.Path() / "Tools");
    TMemorySettingsStore store;
    const TGameFolderSetting stored{store, "GameFolder"};

    // The program in the game's System folder or in the game folder itself.
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, game / "System" / "polyforge", stored), game);
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, game / "polyforge", stored), game);
    // Elsewhere: nothing, then the stored folder, but never a stored folder that is no game.
    const fs::path program = dir.Path() / "Tools" / "polyforge";
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, program, stored), fs::path());
    store.Values["GameFolder"] = (dir.Path() / "Tools").string();
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, program, stored), fs::path());
    StoreUnrealDirectory(stored, game.string() + "/");
    EXPECT_EQ(store.ReadString("GameFolder"), game.string());
    EXPECT_EQ(FindUnrealDirectoryCandidate({}, program, stored), game);
    // A folder given on the command line comes first; one that is no game is passed over.
    EXPECT_EQ(FindUnrealDirectoryCandidate(other, game / "System" / "polyforge", stored), other);
    EXPECT_EQ(FindUnrealDirectoryCandidate(dir.Path() / "Tools", program, stored), game);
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
