// polyforge-cli package textures: every texture of some packages as PNG files in a folder.

#include "app/GameFolder.h"
#include "app/TextureExport.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameTextures.h"
#include "cli/TabSeparated.h"
#include "packages/TextureObjects.h"
#include "support/PathText.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
    "Usage: polyforge-cli package textures FILE... -o DIR [--mip N | --all-mips] [--comp]\n"
    "                                [--game DIR] [--jobs N]\n"
    "       polyforge-cli package textures -h|--help | -V|--version\n"
    "\n"
    "Writes every texture of the packages as a PNG image, DIR/PACKAGE/GROUPS/NAME.png (mip N\n"
    "above 0 as NAME.mipN.png), with alpha where the texture is masked. Prints one line per\n"
    "file written: PACKAGE, OBJECT and the file, separated by tabs; each texture skipped is\n"
    "named on standard error with the reason. Exits with 1 when a package cannot be read or\n"
    "a file cannot be written.\n"
    "\n"
    "  -o, --output DIR    the folder the images go into (made when missing)\n"
    "  --mip N             write mip N instead of mip 0\n"
    "  --all-mips          write every mip\n"
    "  --comp              the compressed mips where a texture has them\n"
    "  --game DIR          also look for the packages of imported palettes in the game's\n"
    "                      package folders (they are looked for beside each FILE first)\n"
    "  --jobs N            textures decoded and written at once (default: one per processor)\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n";

constexpr const char* KCommand = "package textures";

void Print(const TTextureExportResult& Result) {
    const std::string texture = EscapeField(Result.Package) + " " + EscapeField(Result.Object);
    switch (Result.Kind) {
    case ekWritten: {
        const std::string text = TabLine({Result.Package, Result.Object, Result.File.string()});
        std::fwrite(text.data(), 1, text.size(), stdout);
        break;
    }
    case ekSkipped:
        PrintMessage("package", texture + " skipped: " + Result.Text);
        break;
    case ekWarning:
        PrintMessage("package", texture + ": " + Result.Text);
        break;
    case ekUnreadable:
        PrintMessage("package", Result.PackageFile.string() + " cannot be read: " + Result.Text);
        break;
    case ekFailed:
        PrintMessage("package", texture + " not written: " + Result.Text);
        break;
    }
}

} // namespace

int RunPackageTextures(const TArguments& Args) {
    TOptionParser parser;
    for (const char* name : {"output", "mip", "game", "jobs"})
        parser.AddValue(name);
    parser.AddShort('o', "output");
    parser.AddFlag("all-mips");
    parser.AddFlag("comp");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError(KCommand, error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    if (parser.Positional().empty())
        return UsageError(KCommand, "no package file given");
    TTextureExportOptions options;
    options.Folder = PathFromUtf8(parser.Value("output").value_or(""));
    if (options.Folder.empty())
        return UsageError(KCommand, "-o DIR is required");
    options.AllMips = parser.Has("all-mips");
    options.Compressed = parser.Has("comp");
    if (const auto mip = parser.Value("mip")) {
        if (options.AllMips)
            return UsageError(KCommand, "--mip and --all-mips exclude each other");
        if (!ParseNumber(*mip, 0, 255, options.Mip))
            return UsageError(KCommand, "--mip takes a mip number from 0 to 255");
    }
    if (const auto jobs = parser.Value("jobs"); jobs && !ParseNumber(*jobs, 1, 256, options.Jobs))
        return UsageError(KCommand, "--jobs takes a number from 1 to 256");
    if (const auto game = parser.Value("game")) {
        if (!IsUnrealDirectory(PathFromUtf8(*game))) {
            PrintMessage("package", NotGameFolderText(PathFromUtf8(*game)));
            return 1;
        }
        options.GameFolder = NormalGameFolder(PathFromUtf8(*game));
        options.PackagePaths = ReadPackagePaths(options.GameFolder);
    }

    // Said once here rather than once for every texture.
    if (std::error_code failure;
        fs::exists(options.Folder, failure) && !fs::is_directory(options.Folder, failure)) {
        PrintMessage("package", options.Folder.string() + " is not a folder");
        return 1;
    }

    std::vector<fs::path> files;
    for (const std::string& file : parser.Positional())
        files.push_back(PathFromUtf8(file));
    TTextureExport textureExport(std::move(files), std::move(options));
    textureExport.OnResult = Print;
    textureExport.Execute();
    std::fflush(stdout);
    return textureExport.Count(ekUnreadable) > 0 || textureExport.Count(ekFailed) > 0 ? 1 : 0;
}

} // namespace polyforge::cli
