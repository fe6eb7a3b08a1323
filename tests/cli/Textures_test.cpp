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
    const int32_t outer = Group.empty() ? 0 : Writer.AddGroup(Group);
    for (const std::string& name : Names) {
        TTextureRecipe recipe;
        recipe.Width = recipe.Height = 128;
        AddTexture(Writer, name, recipe, outer);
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
        PackageWriter core;
        core.AddExport("", "Object", 0, TObjectData{});
        WritePackage(Game / "System" / "Core.u", core);
        PackageWriter crate;
        AddTextures(crate, "Wood", {"PlanksDark", "PlanksLight", "EndGrain"});
        AddTextures(crate, "Metal", {"BandRust"});
        WritePackage(Game / "Textures" / "CrateTex.utx", crate);
        PackageWriter old;
        AddTextures(old, "Wood", {"PlanksDark"});
        AddTextures(old, "", {"Stencil"});
        WritePackage(Game / "Mod" / "Old.utx", old);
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
    const fs::path pictures = Dir.Path() / "pictures";
    const TCliRun r =
        Run("textures", {Sample(), "--game", Game.string(), "--thumbnails", pictures.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "PlanksDark\tCrateTex\tmultiple\tTextures/CrateTex.utx\tMod/Old.utx\n"
                     "PlanksLight\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "EndGrain\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "BandRust\tCrateTex\tfound\tTextures/CrateTex.utx\n"
                     "Stencil\tOld\tfound\tMod/Old.utx\n");
    for (const char* name : {"PlanksDark.CrateTex.png", "PlanksDark.Old.png", "Stencil.Old.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWholeFile(pictures / name).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

TEST_F(GameFolderCommands, TexturesWithoutAPackageFail) {
    const TCliRun r = Run("textures", {Sample(), "--game", Game.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("\nStencil\t\tmissing\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err,
              "polyforge-cli textures: Some texture/package mappings are still unresolved.\n");
}

TEST_F(GameFolderCommands, ConvertWritesIntoThePackageFolder) {
    AddModFolder();
    const TCliRun r = Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string source = ReadWholeFile(Game / "Boxes" / "Classes" / "Crate.uc");
    EXPECT_NE(source.find("MultiSkins(0)=Texture'CrateTex.Wood.PlanksDark'"), std::string::npos)
        << source;
    EXPECT_NE(source.find("MultiSkins(4)=Texture'Old.Stencil'"), std::string::npos) << source;
    EXPECT_TRUE(fs::exists(Game / "Boxes" / "Models" / "Crate_d.3d"));
    // The real sizes are known when the prefab is read again: no texture without package.
    EXPECT_EQ(r.Err.find("warning 1000"), std::string::npos) << r.Err;
}

TEST_F(GameFolderCommands, ADeusExFolderGetsItsVertexFormat) {
    AddModFolder();
    WriteTextFile(Game / "System" / "DeusEx.dll", "");
    const struct {
        const char* Package;
        std::vector<std::string> Format;
        bool DeusEx;
    } cases[] = {{"Dx", {}, true}, {"Ut", {"--format", "unreal"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Package);
        std::vector<std::string> args = {Sample(), "--game", Game.string(), "--package", c.Package};
        args.insert(args.end(), c.Format.begin(), c.Format.end());
        const TCliRun r = Run("convert", args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string source = ReadWholeFile(Game / c.Package / "Classes" / "Crate.uc");
        // Deus Ex meshes have one scale for all axes.
        EXPECT_EQ(source.find("x=0.00101 y=0.00101 z=0.00101") != std::string::npos, c.DeusEx)
            << source;
    }
}

TEST_F(GameFolderCommands, ConvertTakesTheChosenPackages) {
    AddModFolder();
    const TCliRun r = Run("convert", {Sample(), "--game", Game.string(), "--texture",
                                      "planksdark=" + (Game / "Mod" / "Old.utx").string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string source = ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc");
    EXPECT_NE(source.find("MultiSkins(0)=Texture'Old.Wood.PlanksDark'"), std::string::npos)
        << source;
}

TEST_F(GameFolderCommands, ConvertRefusals) {
    AddModFolder();
    const std::string crate = (Game / "Textures" / "CrateTex.utx").string();
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } cases[] = {
        {{"--texture", "Stencil=" + crate},
         1,
         "polyforge-cli convert: --texture Stencil=" + crate +
             ": The selected file doesn't contain this texture.\n"},
        {{"--texture", "Lamp=" + crate},
         1,
         "polyforge-cli convert: the prefab uses no texture Lamp\n"},
        {{"--texture", "Stencil"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        std::vector<std::string> args = {Sample(), "--game", Game.string()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TCliRun r = Run("convert", args);
        EXPECT_EQ(r.Status, c.Status);
        if (c.Status == 1) {
            EXPECT_EQ(r.Err, c.Err);
        }
    }
    fs::remove(Game / "System" / "Game.ini");
    const TCliRun missing = Run("convert", {Sample(), "--game", Game.string()});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err,
              "polyforge-cli convert: Some texture/package mappings are still unresolved.\n"
              "polyforge-cli convert: missing: Stencil\n");
    EXPECT_FALSE(fs::exists(Game / "Crate"));

    const TCliRun noGame = Run("textures", {Sample(), "--game", Dir.Path().string()});
    EXPECT_EQ(noGame.Status, 1);
    EXPECT_NE(noGame.Err.find("is not a game folder"), std::string::npos);
    EXPECT_EQ(Run("textures", {Sample()}).Status, 2);
}

// Texture names come from outside: as thumbnail file names they stay inside the folder.
TEST_F(GameFolderCommands, ThumbnailNamesStayInTheirFolder) {
    PackageWriter evil;
    AddTextures(evil, "", {"/Root", "Up/Out"});
    WritePackage(Game / "Textures" / "Evil.utx", evil);
    TPolygonText polygon;
    polygon.Vertices = {{0, 0, 0}, {64, 0, 0}, {64, 0, -64}};
    std::vector<TPolygonText> polygons;
    for (const char* name : {"Evil./Root", "Up/Out"}) {
        polygon.Texture = name;
        polygons.push_back(polygon);
    }
    const fs::path prefab = Dir.Path() / "Evil.t3d";
    WriteTextFile(prefab, PrefabText(polygons));
    const fs::path pictures = Dir.Path() / "pictures";
    const TCliRun r = Run(
        "textures", {prefab.string(), "--game", Game.string(), "--thumbnails", pictures.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(pictures))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Up_Out.Evil.png", "_Root.Evil.png"}));
}

// Files the search passes over are counted at the end, and named with --verbose; the
// result itself stays as it was.
TEST_F(GameFolderCommands, UnreadablePackagesAreReported) {
    AddModFolder();
    WriteTextFile(Game / "Textures" / "Broken.utx", "not a package");
    WriteTextFile(Game / "Mod" / "Empty.utx", "");
    const std::string summary = "2 package files could not be read; --verbose lists them\n";
    for (const char* command : {"textures", "convert"}) {
        SCOPED_TRACE(command);
        const std::string prefix = std::string("polyforge-cli ") + command + ": ";
        TCliRun r = Run(command, {Sample(), "--game", Game.string()});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, prefix + summary);
        r = Run(command, {Sample(), "--game", Game.string(), "--verbose"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        const auto second = r.Err.find('\n') + 1;
        EXPECT_EQ(r.Err.substr(0, r.Err.find(':', prefix.size()) + 1),
                  prefix + "cannot read Textures/Broken.utx:")
            << r.Err;
        EXPECT_EQ(r.Err.substr(second, r.Err.find(':', second + prefix.size()) + 1 - second),
                  prefix + "cannot read Mod/Empty.utx:")
            << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 2) << r.Err;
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
    } cases[] = {
        {"Mod/Old.utx", ""},
        {(Game / "Mod" / "Old.utx").string(), ""},
        {"Mod/Missing.utx", "there is no file " + (Game / "Mod" / "Missing.utx").string()},
        {"Mod/Notes.utx",
         (Game / "Mod" / "Notes.utx").string() + " is not a package that can be read: "},
        {"Mod/Folder.utx", (Game / "Mod" / "Folder.utx").string() + " is not a file"},
        {"Textures/CrateTex.utx", "The selected file doesn't contain this texture."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        fs::remove_all(Game / "Crate");
        const TCliRun r =
            Run("convert", {Sample(), "--game", Game.string(), "--texture", "Stencil=" + c.File});
        const std::string start = "polyforge-cli convert: --texture Stencil=" + c.File + ": ";
        if (c.Err.empty()) {
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_NE(ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc")
                          .find("MultiSkins(4)=Texture'Old.Stencil'"),
                      std::string::npos);
        } else {
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err.substr(0, start.size() + c.Err.size()), start + c.Err) << r.Err;
            EXPECT_FALSE(fs::exists(Game / "Crate"));
        }
    }
}

// Beside Textures/CrateTex.utx a cratetex.utx of its own, whose EndGrain lies in another
// group: each --texture loads the very file it names, not one whose name differs only in
// letter case.
TEST_F(GameFolderCommands, TextureChoiceLoadsTheFileNamedNotItsNamesake) {
    const fs::path lower = Game / "Textures" / "cratetex.utx";
    if (fs::exists(lower))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    PackageWriter namesake;
    AddTextures(namesake, "Oak", {"EndGrain"});
    WritePackage(lower, namesake);
    AddModFolder();
    const struct {
        std::string File;
        std::string Skin;
    } cases[] = {
        {"Textures/cratetex.utx", "MultiSkins(2)=Texture'cratetex.Oak.EndGrain'"},
        {"Textures/CrateTex.utx", "MultiSkins(2)=Texture'CrateTex.Wood.EndGrain'"},
        {lower.string(), "MultiSkins(2)=Texture'cratetex.Oak.EndGrain'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        fs::remove_all(Game / "Crate");
        const TCliRun r =
            Run("convert", {Sample(), "--game", Game.string(), "--texture", "EndGrain=" + c.File});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string source = ReadWholeFile(Game / "Crate" / "Classes" / "Crate.uc");
        EXPECT_NE(source.find(c.Skin), std::string::npos) << source;
    }
}

// The decoration road with the stand-in compiler: the package is listed with the other files;
// a class that fails is skipped only when asked for, and a failed build exits with 1.
TEST_F(GameFolderCommands, ConvertBuildsTheDecorationPackage) {
    AddModFolder();
    // The compiler works in its own folder, as the game's does in System.
    const fs::path compiler = Game / "System" / KCompilerName;
    fs::copy_file(POLYFORGE_FAKEUCC, compiler);
    const std::vector<std::string> base = {Sample(),     "--game",         Game.string(),
                                           "--package",  "Boxes",          "--decoration",
                                           "--compiler", compiler.string()};
    TCliRun r = Run("convert", base);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const fs::path package = Game / "System" / "Boxes.u";
    EXPECT_NE(r.Out.find((fs::path("Classes") / "Crate.uc").string() + "\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find(package.string() + "\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(fs::exists(package));

    WriteTextFile(Game / "Boxes" / "Classes" / "Broken.uc",
                  "// fakeucc: error 3 Unexpected end of file\r\nclass Broken extends Crate;\r\n");
    r = Run("convert", base);
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_NE(r.Err.find("Broken"), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::exists(package)) << "the old package is restored";

    // Every line of the failure has its text, and it names the class, file and line.
    for (std::size_t start = 0, end; (end = r.Err.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = r.Err.substr(start, end - start);
        EXPECT_GT(line.size(), std::string("polyforge-cli convert: ").size()) << r.Err;
    }
    EXPECT_NE(r.Err.find("polyforge-cli convert: Compiler error in class Broken (" +
                         (Game / "Boxes" / "Classes" / "Broken.uc").string() +
                         ", line 3): Unexpected end of file\n"),
              std::string::npos)
        << r.Err;

    std::vector<std::string> skip = base;
    skip.push_back("--skip-failing-classes");
    r = Run("convert", skip);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Game / "Boxes" / "Classes" / "Broken.uc.error"));
    EXPECT_TRUE(fs::exists(package));
}

// Without a compiler the error lists where it looked and names the two ways to choose one.
TEST_F(GameFolderCommands, NoCompilerSaysWhereItLookedAndHowToChooseOne) {
    AddModFolder();
    const TCliRun r =
        Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes", "--decoration"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("polyforge-cli convert: Unable to find the game's compiler. Polyforge "
                         "looked for:\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find((Game / "System").string()), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--compiler PATH"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("CompilerPath"), std::string::npos) << r.Err;
    const TCliRun help = Run("convert", {"--help"});
    EXPECT_NE(help.Out.find("CompilerPath"), std::string::npos);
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
    void TearDown() override { SetTempVariable(SavedTemp); }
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
                          std::string("// fakeucc: ") + marker +
                              "\r\nclass Slow extends Actor;\r\n");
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
                    "to '" +
                        Package.string() + "' is not a package.\n"},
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
    const fs::path compiler = Game / "System" / KCompilerName;
    fs::copy_file(POLYFORGE_FAKEUCC, compiler);
    fs::create_directories(Game / "Boxes" / "Classes");
    WriteTextFile(Game / "Boxes" / "Classes" / "Fatal.uc",
                  "// fakeucc: fatal Script vanished\r\nclass Fatal extends Actor;\r\n");
    // Other tests' runs write the log beside the build's program too: this run's copy of the
    // program keeps a log of its own (on Windows the copy would miss the libraries beside it).
    fs::path program = POLYFORGE_CLI;
#ifndef _WIN32
    fs::create_directories(Dir.Path() / "bin");
    program = Dir.Path() / "bin" / "polyforge-cli";
    fs::copy_file(POLYFORGE_CLI, program);
#endif
    const std::string saved = CliProgram();
    CliProgram() = program.string();
    const TCliRun r = Run("convert", {Sample(), "--game", Game.string(), "--package", "Boxes",
                                      "--decoration", "--compiler", compiler.string()});
    CliProgram() = saved;
    EXPECT_EQ(r.Status, 1);
    const fs::path log =
        fs::absolute(program).make_preferred().replace_extension(".log").lexically_normal();
    EXPECT_NE(r.Err.find("polyforge-cli convert: Check " + log.string() + " for details.\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(ReadWholeFile(log).find("Compiler error: Script vanished"), std::string::npos);
}

} // namespace
} // namespace polyforge
