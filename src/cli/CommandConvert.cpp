// polyforge-cli convert: a prefab becomes the two vertex mesh files and the class source.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Version.h"
#include "app/Names.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "mesh/Mesh.h"
#include "support/Errors.h"

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Usage: polyforge-cli convert PREFAB --out DIR [options]\n"
    "\n"
    "Converts an UnrealEd prefab (.t3d) into DIR/Models/CLASS_d.3d, DIR/Models/CLASS_a.3d and\n"
    "DIR/Classes/CLASS.uc, and prints the three paths. DIR is created when missing.\n"
    "\n"
    "  --out DIR                 the package folder to write into\n"
    "  --class NAME              class and mesh name (default: made from the prefab's name)\n"
    "  --parent CLASS            the class it extends (default: Decoration)\n"
    "  --no-collision            leave out the collision and blocking defaults\n"
    "  --format unreal|deusex    vertex format (default: unreal)\n"
    "  --origin center|prefab    mesh origin: bounding box centre or the prefab's own (default: center)\n"
    "  --banner TEXT             first comment line of the class (default names Polyforge; \"\" for none)\n"
    "  -h, --help                show this text\n";

struct TConvertOptions {
    std::string Prefab;
    fs::path Out;
    std::string ClassName;
    std::string ParentClass = "Decoration";
    bool Collision = true;
    TMeshFormat Format = mfUnreal;
    TMeshOrigin Origin = moCenter;
    std::string Banner = std::string("Made with Polyforge ") + POLYFORGE_VERSION;
};

// A class name, optionally behind its package: Decoration, Engine.Decoration.
bool IsQualifiedName(const std::string& Name) {
    std::size_t start = 0;
    for (;;) {
        const auto dot = Name.find('.', start);
        if (!IsIdentifierName(Name.substr(start, dot == std::string::npos ? std::string::npos : dot - start)))
            return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

// -1 when the options are good, else the exit status.
int ParseOptions(const TArguments& Args, TConvertOptions& Options) {
    TOptionParser parser;
    for (const char* name : {"out", "class", "parent", "format", "origin", "banner"})
        parser.AddValue(name);
    parser.AddFlag("no-collision");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError("convert", error, kUsage);
    if (parser.Has("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parser.Positional().size() != 1)
        return UsageError("convert", parser.Positional().empty() ? "no prefab given" : "more than one prefab given",
                          kUsage);
    Options.Prefab = parser.Positional()[0];
    const auto out = parser.Value("out");
    if (!out || out->empty())
        return UsageError("convert", "--out DIR is required", kUsage);
    Options.Out = *out;
    Options.ClassName = parser.Value("class").value_or(MakeIdentifier(ExtractBaseName(Options.Prefab), "Deco"));
    if (!IsIdentifierName(Options.ClassName))
        return UsageError("convert", "'" + Options.ClassName + "' is not a valid class name", kUsage);
    Options.ParentClass = parser.Value("parent").value_or(Options.ParentClass);
    if (!IsQualifiedName(Options.ParentClass))
        return UsageError("convert", "'" + Options.ParentClass + "' is not a valid class name", kUsage);
    Options.Collision = !parser.Has("no-collision");
    const auto format = parser.Value("format").value_or("unreal");
    if (format != "unreal" && format != "deusex")
        return UsageError("convert", "--format takes unreal or deusex", kUsage);
    Options.Format = format == "deusex" ? mfDeusEx : mfUnreal;
    const auto origin = parser.Value("origin").value_or("center");
    if (origin != "center" && origin != "prefab")
        return UsageError("convert", "--origin takes center or prefab", kUsage);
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
        throw ENoTriangles("polyforge-cli convert: " + Options.Prefab + " yields no triangle; nothing written");
    Mesh.SaveMesh(Options.Out, Options.ClassName, Options.ParentClass, Options.Collision, Options.Origin,
                  Options.Banner);
    for (const auto& file : {Options.Out / "Models" / (Options.ClassName + "_d.3d"),
                             Options.Out / "Models" / (Options.ClassName + "_a.3d"),
                             Options.Out / "Classes" / (Options.ClassName + ".uc")})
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
    messages.Attach(mesh);
    std::string failure;
    try {
        mesh.LoadPrefab(options.Prefab);
        SaveConverted(mesh, options);
    } catch (const ENoTriangles& e) {
        failure = e.what();
    } catch (const EAbort&) {
        failure = "error " + std::to_string(messages.ErrorCode()) + ": " + messages.ErrorText();
    } catch (const std::exception& e) {
        failure = std::string("error: ") + e.what();
    }
    messages.PrintWarnings(stderr);
    if (!failure.empty())
        std::fprintf(stderr, "%s\n", failure.c_str());
    return failure.empty() ? 0 : 1;
}

} // namespace polyforge::cli
