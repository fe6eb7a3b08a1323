// polyforge-cli convert: a prefab becomes the two vertex mesh files and the class source.

#include "app/GameFolder.h"
#include "app/Names.h"
#include "app/TextureSearch.h"
#include "cli/CliCompile.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameMesh.h"
#include "cli/GameTextures.h"
#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/TextureObjects.h"
#include "support/PathText.h"
#include "support/TextCase.h"
#include "Version.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
    "Usage: polyforge-cli convert PREFAB --out DIR [OPTIONS]\n"
    "       polyforge-cli convert PREFAB --game DIR [--out DIR] [--package NAME]\n"
    "                             [--texture NAME=FILE]... [--verbose] [OPTIONS]\n"
    "       polyforge-cli convert PREFAB --game DIR [--package NAME] [--texture NAME=FILE]...\n"
    "                             --decoration [--compiler PATH] [--skip-failing-classes]\n"
    "                             [--verbose] [OPTIONS]\n"
    "       polyforge-cli convert -h|--help | -V|--version\n"
    "OPTIONS: [--class NAME] [--parent CLASS] [--no-collision] [--format unreal|deusex]\n"
    "         [--origin center|prefab] [--banner TEXT]\n"
    "\n"
    "Converts an UnrealEd prefab (.t3d) into DIR/Models/CLASS_d.3d, DIR/Models/CLASS_a.3d and\n"
    "DIR/Classes/CLASS.uc, and prints the three paths. DIR is created when missing.\n"
    "\n"
    "  --out DIR                 the package folder to write into\n"
    "  --game DIR                look the textures up in the game folder's packages and write\n"
    "                            into DIR/PACKAGE (unless --out names another folder)\n"
    "  --package NAME            the package, with --game (default: the class name)\n"
    "  --texture NAME=FILE       with --game: take texture NAME from the package file FILE\n"
    "                            (relative to the game folder, as 'textures' prints it)\n"
    "                            instead of the first package found (repeatable)\n"
    "  --verbose                 with --game: name each package file that could not be read\n"
    "  --decoration              with --game: also build the decoration package\n"
    "                            GAME/System/PACKAGE.u with the game's compiler\n"
    "  --compiler PATH           with --decoration: the compiler to run (default: the game's own,\n"
    "                            found in its System folder); one of another game folder cannot\n"
    "                            build here. The wizard's choice is the setting CompilerPath\n"
    "  --skip-failing-classes    with --decoration: skip a class that does not compile and build\n"
    "                            again (asked on the terminal when standard input is one)\n"
    "  --class NAME              class and mesh name (default: made from the prefab's name)\n"
    "  --parent CLASS            the class it extends (default: Decoration)\n"
    "  --no-collision            leave out the collision flags (bCollideWhenPlacing,\n"
    "                            bCollideActors, bCollideWorld, bBlockActors, bBlockPlayers);\n"
    "                            the collision cylinder's size stays\n"
    "  --format unreal|deusex    vertex format (default: deusex in a Deus Ex folder, else unreal)\n"
    "  --origin center|prefab    mesh origin: bounding box centre or the prefab's own (default: "
    "center)\n"
    "  --banner TEXT             first comment line of the class (default names Polyforge; \"\" "
    "for none)\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n";

struct TConvertOptions {
    std::string Prefab;
    fs::path Out;
    std::string ClassName;
    std::string ParentClass = "Decoration";
    bool Collision = true;
    TMeshFormat Format = mfUnreal;
    TMeshOrigin Origin = moCenter;
    std::string Banner = std::string("Made with Polyforge ") + POLYFORGE_VERSION;
    fs::path Game;
    std::string Package;
    TTextureChoices Textures;
    bool Decoration = false;
    std::string Compiler;
    bool SkipFailingClasses = false;
    bool Verbose = false;
};

// -1 when the options are good, else the exit status.
int ParseOptions(const TArguments& Args, TConvertOptions& Options) {
    TOptionParser parser;
    for (const char* name :
         {"out", "class", "parent", "format", "origin", "banner", "game", "package"})
        parser.AddValue(name);
    parser.AddFlag("no-collision");
    parser.AddValue("compiler");
    parser.AddFlag("decoration");
    parser.AddFlag("skip-failing-classes");
    parser.AddFlag("verbose");
    std::string error;
    TArguments args = Args;
    if (!TakeTextureOptions(args, Options.Textures, error) || !parser.Parse(args, error))
        return UsageError("convert", error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    if (parser.Positional().size() != 1)
        return UsageError("convert", parser.Positional().empty() ? "no prefab given"
                                                                 : "more than one prefab given");
    Options.Prefab = parser.Positional()[0];
    Options.Game = PathFromUtf8(parser.Value("game").value_or(""));
    const auto out = parser.Value("out");
    if ((!out || out->empty()) && Options.Game.empty())
        return UsageError("convert", "--out DIR or --game DIR is required");
    if (Options.Game.empty() &&
        (parser.Has("package") || !Options.Textures.empty() || parser.Has("verbose")))
        return UsageError("convert", "--package, --texture and --verbose need --game");
    Options.Verbose = parser.Has("verbose");
    Options.Decoration = parser.Has("decoration");
    Options.Compiler = parser.Value("compiler").value_or("");
    Options.SkipFailingClasses = parser.Has("skip-failing-classes");
    if (Options.Decoration && (Options.Game.empty() || (out && !out->empty())))
        return UsageError("convert",
                          "--decoration needs --game and builds in the game folder (no --out)");
    if (!Options.Decoration && (parser.Has("compiler") || Options.SkipFailingClasses))
        return UsageError("convert", "--compiler and --skip-failing-classes need --decoration");
    Options.ClassName =
        parser.Value("class").value_or(MakeIdentifier(ExtractBaseName(Options.Prefab), "Deco"));
    if (const TNameCheck check = CheckName(Options.ClassName, "class name"); !check.Ok())
        return UsageError("convert", check.Message);
    Options.Package = parser.Value("package").value_or(Options.ClassName);
    if (const TNameCheck check = CheckName(Options.Package, "package name"); !check.Ok())
        return UsageError("convert", check.Message);
    Options.Out =
        out && !out->empty() ? PathFromUtf8(*out) : ResolveGamePath(Options.Game, Options.Package);
    Options.ParentClass = parser.Value("parent").value_or(Options.ParentClass);
    if (const std::string problem = ParentClassProblem(Options.ParentClass, Options.ClassName);
        !problem.empty())
        return UsageError("convert", problem);
    Options.Collision = !parser.Has("no-collision");
    const auto format = parser.Value("format").value_or(
        !Options.Game.empty() && IsDeusExDirectory(Options.Game) ? "deusex" : "unreal");
    if (format != "unreal" && format != "deusex")
        return UsageError("convert", "--format takes unreal or deusex");
    Options.Format = format == "deusex" ? mfDeusEx : mfUnreal;
    const auto origin = parser.Value("origin").value_or("center");
    if (origin != "center" && origin != "prefab")
        return UsageError("convert", "--origin takes center or prefab");
    Options.Origin = origin == "prefab" ? moOrigin : moCenter;
    Options.Banner = parser.Value("banner").value_or(Options.Banner);
    return -1;
}

// A prefab whose polygons give no triangle: SaveMesh would silently write nothing.
class ENoTriangles : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the mesh files and the class source of a mesh that holds the prefab's geometry
// (with whatever skins were resolved), and prints the written files.
void SaveConverted(TMesh& Mesh, const TConvertOptions& Options) {
    if (Mesh.TriangleCount() == 0)
        throw ENoTriangles(Options.Prefab + " yields no triangle; nothing written");
    Mesh.SaveMesh(Options.Out, Options.ClassName, Options.ParentClass, Options.Collision,
                  Options.Origin, Options.Banner);
    for (const auto& file : {Options.Out / "Models" / PathFromUtf8(Options.ClassName + "_d.3d"),
                             Options.Out / "Models" / PathFromUtf8(Options.ClassName + "_a.3d"),
                             Options.Out / "Classes" / PathFromUtf8(Options.ClassName + ".uc")})
        std::printf("%s\n", file.string().c_str());
}

} // namespace

int RunConvert(const TArguments& Args) {
    TConvertOptions options;
    if (const int status = ParseOptions(Args, options); status >= 0)
        return status;

    TMesh mesh;
    mesh.Format = options.Format;
    TMeshMessages messages;
    std::vector<TUnreadableFile> unreadable;
    std::string failure;
    int stopSignal = 0;
    try {
        if (!options.Game.empty()) {
            LoadWithGameTextures(mesh, options.Prefab, options.Game, options.Textures, messages,
                                 unreadable);
        } else {
            messages.Attach(mesh, options.Prefab);
            mesh.LoadPrefab(PathFromUtf8(options.Prefab));
        }
        SaveConverted(mesh, options);
        if (options.Decoration) {
            const TDecorationResult built = CompileDecoration(
                options.Game, options.Package, options.Compiler, options.SkipFailingClasses);
            if (built.Built)
                std::printf("%s\n", built.PackageFile.string().c_str());
            else
                failure = built.Message;
            stopSignal = built.StopSignal;
        }
    } catch (const EMapping& e) {
        failure = e.what();
    } catch (const ENoTriangles& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = messages.HasError() ? messages.ErrorMessage() : std::string("error: ") + e.what();
    }
    const int status = messages.Finish("convert", failure);
    ReportUnreadable("convert", options.Game, unreadable, options.Verbose);
    return stopSignal ? StoppedStatus(stopSignal) : status;
}

} // namespace polyforge::cli
