// The textures command and convert against a game folder, run as the executable.

#include "cli/RunCli.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

// The stand-in compiler under the name the game's own has here.
#ifdef _WIN32
constexpr const char* KCompilerName = "ucc.exe";
#else
constexpr const char* KCompilerName = "ucc-bin";
#endif

void AddTextures(PackageWriter& Writer, const std::string& Group,
                 const std::vector<std::string>& Names) {
    const int32_t Outer = Group.empty() ? 0 : Writer.AddGroup(Group);
    for (const std::string& Name : Names) {
        TTextureRecipe Recipe;
        Recipe.Width = Recipe.Height = 128;
        AddTexture(Writer, Name, Recipe, Outer);
    }
}

void WritePackage(const fs::path& File, const PackageWriter& Writer) {
    fs::create_directories(File.parent_path());
    Writer.Write(File);
}

// The textures of the sample crate: all but the stencil in Textures/CrateTex.utx, the stencil
// and an old copy of the dark planks in a folder that the configuration adds.
class GameFolderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        PackageWriter Core;
        Core.AddExport("", "Object", 0, TObjectData{});
        WritePackage(Game / "System" / "Core.u", Core);
        PackageWriter Crate;
        AddTextures(Crate, "Wood", {"PlanksDark", "PlanksLight", "EndGrain"});
        AddTextures(Crate, "Metal", {"BandRust"});
        WritePackage(Game / "Textures" / "CrateTex.utx", Crate);
        PackageWriter Old;
        AddTextures(Old, "Wood", {"PlanksDark"});
        AddTextures(Old, "", {"Stencil"});
        WritePackage(Game / "Mod" / "Old.utx", Old);
    }

    void AddModFolder() {
        WriteTextFile(Game / "System" / "Game.ini", "[Core.System]\r\nPaths=../Mod/*.utx\r\n");
    }

    TCliRun Run(const std::string& Command, const std::vector<std::string>& Args) {
        return RunCli(Command, Args, Dir.Path());
    }

    std::string Sample() const {
        return (SourceDir() / "examples" / "sample" / "Crate.t3d").string();
    }

    TempDir Dir;
    fs::path Game = Dir.Path() / "Game";
};

TEST_F(GameFolderCommands, TexturesPrintsTheMappingAndThumbnails) {
    AddModFolder();
    const fs::path Pictures = Dir.Path() / "pictures";
    const TCliRun R =
        Run("textures", {Sample(), "--game", Game.string(), "--thumbnails", Pictures.string()});
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "PlanksDark\tCrateTex\tmultiple\tTextures/CrateTex.utx\tMod/Old.utx\n"
                     "PlanksLight\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "EndGrain\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "BandRust\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "Stencil\tOld\tfound\tMod/Old.utx\n");
    for (const char* Name : {"PlanksDark.CrateTex.png", "PlanksDark.Old.png", "Stencil.Old.png"}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(ReadWholeFile(Pictures / Name).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

TEST_F(GameFolderCommands, TexturesWithoutAPackageFail) {
    const TCliRun R = Run("textures", {Sample(), "--game", Game.string()});
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Out.find("\nStencil\t\tmissing\n"), std::string::npos) << R.Out;
    EXPECT_EQ(R.Err,
              "polyforge-cli textures: Some texture/package mappings are still unresolved.\n");
}

TEST_F(GameFolderCommands, ConvertWritesIntoThePackageFolder) {
    AddModFolder();
    const TCliRun R = Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes"});
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Source = ReadWholeFile(Game / "Boxes" / "Classes" / "Crate.uc");
    EXPECT_NE(Source.find("MultiSkins(0)=Texture'CrateTex.Wood.PlanksDark'"), std::string::npos)
        << Source;
    EXPECT_NE(Source.find("MultiSkins(4)=Texture'Old.Stencil'"), std::string::npos) << Source;
    EXPECT_TRUE(fs::exists(Game / "Boxes" / "Models" / "Crate_d.3d"));
    // The real sizes are known when the prefab is read again: no texture without package.
    EXPECT_EQ(R.Err.find("warning 1000"), std::string::npos) << R.Err;
}

TEST_F(GameFolderCommands, ADeusExFolderGetsItsVertexFormat) {
    AddModFolder();
    WriteTextFile(Game / "System" / "DeusEx.dll", "");
    const struct {
        const char* Package;
        std::vector<std::string> Format;
        bool DeusEx;
    } Cases[] = {{"Dx", {}, true}, {"Ut", {"--format", "unreal"}, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Package);
        std::vector<std::string> Args = {Sample(), "--game", Game.string(), "--package", C.Package};
        Args.insert(Args.end(), C.Format.begin(), C.Format.end());
        const TCliRun R = Run("convert", Args);
        ASSERT_EQ(R.Status, 0) << R.Err;
        const std::string Source = ReadWholeFile(Game / C.Package / "Classes" / "Crate.uc");
        // Deus Ex meshes have one scale for all axes.
        EXPECT_EQ(Source.find("x=0.00101 y=0.00101 z=0.00101") != std::string::npos, C.DeusEx)
            << Source;
    }
}

TEST_F(GameFolderCommands, ConvertTakesTheChosenPackages) {
    AddModFolder();
    const TCliRun R = Run("convert", {Sample(), "--game", Game.string(), "--texture",
                                      "planksdark=" + (Game / "Mod" / "Old.utx").string()});
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Source = ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc");
    EXPECT_NE(Source.find("MultiSkins(0)=Texture'Old.Wood.PlanksDark'"), std::string::npos)
        << Source;
}

TEST_F(GameFolderCommands, ConvertRefusals) {
    AddModFolder();
    const std::string Crate = (Game / "Textures" / "CrateTex.utx").string();
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } Cases[] = {
        {{"--texture", "Stencil=" + Crate},
         1,
         "polyforge-cli convert: --texture Stencil=" + Crate +
             ": The selected file doesn't contain this texture.\n"},
        {{"--texture", "Lamp=" + Crate},
         1,
         "polyforge-cli convert: the prefab uses no texture Lamp\n"},
        {{"--texture", "Stencil"}, 2, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.back());
        std::vector<std::string> Args = {Sample(), "--game", Game.string()};
        Args.insert(Args.end(), C.Args.begin(), C.Args.end());
        const TCliRun R = Run("convert", Args);
        EXPECT_EQ(R.Status, C.Status);
        if (C.Status == 1) {
            EXPECT_EQ(R.Err, C.Err);
        }
    }
    fs::remove(Game / "System" / "Game.ini");
    const TCliRun Missing = Run("convert", {Sample(), "--game", Game.string()});
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_EQ(Missing.Err,
              "polyforge-cli convert: Some texture/package mappings are still unresolved.\n"
              "polyforge-cli convert: missing: Stencil\n");
    EXPECT_FALSE(fs::exists(Game / "Crate"));

    const TCliRun NoGame = Run("textures", {Sample(), "--game", Dir.Path().string()});
    EXPECT_EQ(NoGame.Status, 1);
    EXPECT_NE(NoGame.Err.find("is not a game folder"), std::string::npos);
    EXPECT_EQ(Run("textures", {Sample()}).Status, 2);
}

// Texture names come from outside: as thumbnail file names they stay inside the folder.
TEST_F(GameFolderCommands, ThumbnailNamesStayInTheirFolder) {
    PackageWriter Evil;
    AddTextures(Evil, "", {"/Root", "Up/Out"});
    WritePackage(Game / "Textures" / "Evil.utx", Evil);
    TPolygonText Polygon;
    Polygon.Vertices = {{0, 0, 0}, {64, 0, 0}, {64, 0, -64}};
    std::vector<TPolygonText> Polygons;
    for (const char* Name : {"Evil./Root", "Up/Out"}) {
        Polygon.Texture = Name;
        Polygons.push_back(Polygon);
    }
    const fs::path Prefab = Dir.Path() / "Evil.t3d";
    WriteTextFile(Prefab, PrefabText(Polygons));
    const fs::path Pictures = Dir.Path() / "pictures";
    const TCliRun R = Run(
        "textures", {Prefab.string(), "--game", Game.string(), "--thumbnails", Pictures.string()});
    EXPECT_EQ(R.Status, 0) << R.Err;
    std::vector<std::string> Written;
    for (const auto& Entry : fs::directory_iterator(Pictures))
        Written.push_back(Entry.path().filename().string());
    std::sort(Written.begin(), Written.end());
    EXPECT_EQ(Written, (std::vector<std::string>{"Up_Out.Evil.png", "_Root.Evil.png"}));
}

// Files the search passes over are counted at the end, and named with --verbose; the
// result itself stays as it was.
TEST_F(GameFolderCommands, UnreadablePackagesAreReported) {
    AddModFolder();
    WriteTextFile(Game / "Textures" / "Broken.utx", "not a package");
    WriteTextFile(Game / "Mod" / "Empty.utx", "");
    const std::string Summary = "2 package files could not be read; --verbose lists them\n";
    for (const char* Command : {"textures", "convert"}) {
        SCOPED_TRACE(Command);
        const std::string Prefix = std::string("polyforge-cli ") + Command + ": ";
        TCliRun R = Run(Command, {Sample(), "--game", Game.string()});
        EXPECT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Err, Prefix + Summary);
        R = Run(Command, {Sample(), "--game", Game.string(), "--verbose"});
        EXPECT_EQ(R.Status, 0) << R.Err;
        const auto Second = R.Err.find('\n') + 1;
        EXPECT_EQ(R.Err.substr(0, R.Err.find(':', Prefix.size()) + 1),
                  Prefix + "cannot read Textures/Broken.utx:")
            << R.Err;
        EXPECT_EQ(R.Err.substr(Second, R.Err.find(':', Second + Prefix.size()) + 1 - Second),
                  Prefix + "cannot read Mod/Empty.utx:")
            << R.Err;
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 2) << R.Err;
    }
}

// FILE of --texture is read as 'textures' prints it; each wrong FILE says what is wrong.
TEST_F(GameFolderCommands, TextureChoicesTakeTheFileAsTexturesPrintsIt) {
    AddModFolder();
    WriteTextFile(Game / "Mod" / "Notes.utx", "not a package");
    fs::create_directories(Game / "Mod" / "Folder.utx");
    const struct {
        std::string File;
        std::string Err; // empty: converts
    } Cases[] = {
        {"Mod/Old.utx", ""},
        {(Game / "Mod" / "Old.utx").string(), ""},
        {"Mod/Missing.utx", "there is no file " + (Game / "Mod" / "Missing.utx").string()},
        {"Mod/Notes.utx",
         (Game / "Mod" / "Notes.utx").string() + " is not a package that can be read: "},
        {"Mod/Folder.utx", (Game / "Mod" / "Folder.utx").string() + " is not a file"},
        {"Textures/CrateTex.utx", "The selected file doesn't contain this texture."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        fs::remove_all(Game / "Crate");
        const TCliRun R =
            Run("convert", {Sample(), "--game", Game.string(), "--texture", "Stencil=" + C.File});
        const std::string Start = "polyforge-cli convert: --texture Stencil=" + C.File + ": ";
        if (C.Err.empty()) {
            EXPECT_EQ(R.Status, 0) << R.Err;
            EXPECT_NE(ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc")
                          .find("MultiSkins(4)=Texture'Old.Stencil'"),
                      std::string::npos);
        } else {
            EXPECT_EQ(R.Status, 1);
            EXPECT_EQ(R.Err.substr(0, Start.size() + C.Err.size()), Start + C.Err) << R.Err;
            EXPECT_FALSE(fs::exists(Game / "Crate"));
        }
    }
}

// Beside Textures/CrateTex.utx a cratetex.utx of its own, whose EndGrain lies in another
// group: each --texture loads the very file it names, not one whose name differs only in
// letter case.
TEST_F(GameFolderCommands, TextureChoiceLoadsTheFileNamedNotItsNamesake) {
    const fs::path Lower = Game / "Textures" / "cratetex.utx";
    if (fs::exists(Lower))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    PackageWriter Namesake;
    AddTextures(Namesake, "Oak", {"EndGrain"});
    WritePackage(Lower, Namesake);
    AddModFolder();
    const struct {
        std::string File;
        std::string Skin;
    } Cases[] = {
        {"Textures/cratetex.utx", "MultiSkins(2)=Texture'cratetex.Oak.EndGrain'"},
        {"Textures/CrateTex.utx", "MultiSkins(2)=Texture'CrateTex.Wood.EndGrain'"},
        {Lower.string(), "MultiSkins(2)=Texture'cratetex.Oak.EndGrain'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        fs::remove_all(Game / "Crate");
        const TCliRun R =
            Run("convert", {Sample(), "--game", Game.string(), "--texture", "EndGrain=" + C.File});
        ASSERT_EQ(R.Status, 0) << R.Err;
        const std::string Source = ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc");
        EXPECT_NE(Source.find(C.Skin), std::string::npos) << Source;
    }
}

// The decoration road with the stand-in compiler: the package is listed with the other files;
// a class that fails is skipped only when asked for, and a failed build exits with 1.
TEST_F(GameFolderCommands, ConvertBuildsTheDecorationPackage) {
    AddModFolder();
    // The compiler works in its own folder, as the game's does in System.
    const fs::path Compiler = Game / "System" / KCompilerName;
    fs::copy_file(POLYFORGE_FAKEUCC, Compiler);
    const std::vector<std::string> Base = {Sample(),   "--game",       Game.string(),
                                           "--package", "Boxes",       "--decoration",
                                           "--compiler", Compiler.string()};
    TCliRun R = Run("convert", Base);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const fs::path Package = Game / "System" / "Boxes.u";
    EXPECT_NE(R.Out.find((fs::path("Classes") / "Crate.uc").string() + "\n"), std::string::npos)
        << R.Out;
    EXPECT_NE(R.Out.find(Package.string() + "\n"), std::string::npos) << R.Out;
    EXPECT_TRUE(fs::exists(Package));

    WriteTextFile(Game / "Boxes" / "Classes" / "Broken.uc",
                  "// fakeucc: error 3 Unexpected end of file\r\nclass Broken extends Crate;\r\n");
    R = Run("convert", Base);
    EXPECT_EQ(R.Status, 1) << R.Out;
    EXPECT_NE(R.Err.find("Broken"), std::string::npos) << R.Err;
    EXPECT_TRUE(fs::exists(Package)) << "the old package is restored";

    // Every line of the failure has its text, and it names the class, file and line.
    for (std::size_t start = 0, end; (end = R.Err.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = R.Err.substr(start, end - start);
        EXPECT_GT(line.size(), std::string("polyforge-cli convert: ").size()) << R.Err;
    }
    EXPECT_NE(R.Err.find("polyforge-cli convert: Compiler error in class Broken (" +
                         (Game / "Boxes" / "Classes" / "Broken.uc").string() +
                         ", line 3): Unexpected end of file\n"),
              std::string::npos)
        << R.Err;

    std::vector<std::string> Skip = Base;
    Skip.push_back("--skip-failing-classes");
    R = Run("convert", Skip);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(fs::exists(Game / "Boxes" / "Classes" / "Broken.uc.error"));
    EXPECT_TRUE(fs::exists(Package));
}

// Without a compiler the error lists where it looked and names the two ways to choose one.
TEST_F(GameFolderCommands, NoCompilerSaysWhereItLookedAndHowToChooseOne) {
    AddModFolder();
    const TCliRun R = Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes",
                                      "--decoration"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("polyforge-cli convert: Unable to find the game's compiler. Polyforge "
                         "looked for:\n"),
              std::string::npos)
        << R.Err;
    EXPECT_NE(R.Err.find((Game / "System").string()), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("--compiler PATH"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("CompilerPath"), std::string::npos) << R.Err;
    const TCliRun Help = Run("convert", {"--help"});
    EXPECT_NE(Help.Out.find("CompilerPath"), std::string::npos);
}

#ifndef _WIN32
// Whether the process works still: not gone and no zombie (whose parent may never reap it).
bool Working(const fs::path& PidFile) {
    const std::string pid = ReadWholeFile(PidFile);
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}
#endif

// Where the temporary folder comes from, and a way to set it or (empty) remove it.
#ifdef _WIN32
constexpr const char* KTempVariable = "TMP";
#else
constexpr const char* KTempVariable = "TMPDIR";
#endif

void SetTempVariable(const std::optional<std::string>& Value) {
#ifdef _WIN32
    _putenv_s(KTempVariable, Value ? Value->c_str() : "");
#else
    if (Value)
        setenv(KTempVariable, Value->c_str(), 1);
    else
        unsetenv(KTempVariable);
#endif
}

// The decoration road with an old package in place, and what a build leaves beside it.
class DecorationBuild : public GameFolderCommands {
protected:
    void SetUp() override {
        GameFolderCommands::SetUp();
        AddModFolder();
        fs::copy_file(POLYFORGE_FAKEUCC, Compiler);
        fs::create_directories(Temporary);
        const char* previous = std::getenv(KTempVariable);
        SavedTemp = previous ? std::optional<std::string>(previous) : std::nullopt;
        SetTempVariable(Temporary.string());
        ASSERT_EQ(Run(Args[0], {Args.begin() + 1, Args.end()}).Status, 0);
        Before = ReadWholeFile(Package);
    }
    void TearDown() override {
        SetTempVariable(SavedTemp);
    }
    // The old package is back, alone, and the compiler's configuration is gone.
    void ExpectOldPackageAlone() {
        EXPECT_EQ(ReadWholeFile(Package), Before);
        EXPECT_FALSE(fs::exists(Package.string() + ".old"));
        EXPECT_TRUE(fs::is_empty(Temporary));
        for (const auto& entry : fs::directory_iterator(System))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    const fs::path System = Game / "System";
    const fs::path Compiler = System / KCompilerName;
    const fs::path Package = System / "Boxes.u";
    const fs::path Temporary = Dir.Path() / "tmp";
    const std::vector<std::string> Args = {"convert",      Sample(),     "--game",
                                           Game.string(),  "--package",  "Boxes",
                                           "--decoration", "--compiler", Compiler.string()};
    std::string Before;
    std::optional<std::string> SavedTemp;
};

// Ctrl+C, TERM or HUP during a build stop the compiler and the child it left at work, bring
// the old package back once all of them have ended, remove the temporaries and exit 128 + the
// signal.
TEST_F(DecorationBuild, AStopSignalBringsTheOldPackageBack) {
#ifdef _WIN32
    GTEST_SKIP() << "sends signals to another process, which Windows cannot";
#else
    for (const char* marker : {"hang", "child-at-work"}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(marker) + " " + std::to_string(signal));
            for (const char* file : {"fakeucc.pid", "fakeucc-child.pid"})
                fs::remove(System / file);
            WriteTextFile(Game / "Boxes" / "Classes" / "Slow.uc",
                          std::string("// fakeucc: ") + marker + "\r\nclass Slow extends Actor;\r\n");
            const bool child = std::string(marker) == "child-at-work";
            TCliChild run(Args);
            ASSERT_GT(run.Pid(), 0);
            ASSERT_TRUE(WaitFor([&] {
                return fs::exists(System / "fakeucc.pid") &&
                       (!child || fs::exists(System / "fakeucc-child.pid"));
            }));
            kill(run.Pid(), signal);
            EXPECT_EQ(run.Wait(), 128 + signal);
            ExpectOldPackageAlone();
            EXPECT_FALSE(Working(System / "fakeucc.pid"));
            if (child) {
                EXPECT_FALSE(Working(System / "fakeucc-child.pid"));
            }
        }
    }
#endif
}

// A build the compiler calls a success is refused when an import failed or when what it
// wrote is no package; a compiler killed says by which signal. The old package comes back.
TEST_F(DecorationBuild, ARejectedBuildBringsTheOldPackageBack) {
    const struct {
        const char* Marker;
        std::string Err;
    } cases[] = {
        {"execwarning 6 Bad MESH ORIGIN",
         "polyforge-cli convert: The compiler could not import everything the package needs:\n"},
        {"garbage", "polyforge-cli convert: The compiler ended without an error but what it wrote "
                    "to '" + Package.string() + "' is not a package.\n"},
#ifndef _WIN32
        // Windows ends programs without a signal to name.
        {"killed", "polyforge-cli convert: Compiler error: ended by signal SIGKILL\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Marker);
        WriteTextFile(Game / "Boxes" / "Classes" / "Odd.uc",
                      std::string("// fakeucc: ") + c.Marker + "\r\nclass Odd extends Actor;\r\n");
        const TCliRun r = Run(Args[0], {Args.begin() + 1, Args.end()});
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out.find(Package.string()), std::string::npos) << r.Out;
        ExpectOldPackageAlone();
    }
}

// The compile failure names the log it wrote: beside the program, whose folder is writable.
TEST_F(GameFolderCommands, CompileFailureNamesTheLogWritten) {
    AddModFolder();
    const fs::path Compiler = Game / "System" / KCompilerName;
    fs::copy_file(POLYFORGE_FAKEUCC, Compiler);
    fs::create_directories(Game / "Boxes" / "Classes");
    WriteTextFile(Game / "Boxes" / "Classes" / "Fatal.uc",
                  "// fakeucc: fatal Script vanished\r\nclass Fatal extends Actor;\r\n");
    const TCliRun R = Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes",
                                      "--decoration", "--compiler", Compiler.string()});
    EXPECT_EQ(R.Status, 1);
    const fs::path Log =
        fs::absolute(POLYFORGE_CLI).make_preferred().replace_extension(".log").lexically_normal();
    EXPECT_NE(R.Err.find("polyforge-cli convert: Check " + Log.string() + " for details.\n"),
              std::string::npos)
        << R.Err;
    EXPECT_NE(ReadWholeFile(Log).find("Compiler error: Script vanished"), std::string::npos);
}

} // namespace
} // namespace polyforge
