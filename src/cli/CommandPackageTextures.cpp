// polyforge-cli package textures: every texture of some packages as PNG files in a folder.

#include "app/GameFolder.h"
#include "support/PathText.h"
#include "app/TextureExport.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameTextures.h"
#include "cli/TabSeparated.h"
#include "packages/TextureObjects.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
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

constexpr const char* Command = "package textures";

void Print(const TTextureExportResult& Result) {
    const std::string Texture = EscapeField(Result.Package) + " " + EscapeField(Result.Object);
    switch (Result.Kind) {
    case ekWritten: {
        const std::string Text = TabLine({Result.Package, Result.Object, Result.File.string()});
        std::fwrite(Text.data(), 1, Text.size(), stdout);
        break;
    }
    case ekSkipped:
        PrintMessage("package", Texture + " skipped: " + Result.Text);
        break;
    case ekWarning:
        PrintMessage("package", Texture + ": " + Result.Text);
        break;
    case ekUnreadable:
        PrintMessage("package", Result.PackageFile.string() + " cannot be read: " + Result.Text);
        break;
    case ekFailed:
        PrintMessage("package", Texture + " not written: " + Result.Text);
        break;
    }
}

} // namespace

int RunPackageTextures(const TArguments& Args) {
    TOptionParser Parser;
    for (const char* Name : {"output", "mip", "game", "jobs"})
        Parser.AddValue(Name);
    Parser.AddShort('o', "output");
    Parser.AddFlag("all-mips");
    Parser.AddFlag("comp");
    std::string Error;
    if (!Parser.Parse(Args, Error))
        return UsageError(Command, Error);
    if (const int Status = HelpOrVersion(Parser, Usage); Status >= 0)
        return Status;
    if (Parser.Positional().empty())
        return UsageError(Command, "no package file given");
    TTextureExportOptions Options;
    Options.Folder = PathFromUtf8(Parser.Value("output").value_or(""));
    if (Options.Folder.empty())
        return UsageError(Command, "-o DIR is required");
    Options.AllMips = Parser.Has("all-mips");
    Options.Compressed = Parser.Has("comp");
    if (const auto Mip = Parser.Value("mip")) {
        if (Options.AllMips)
            return UsageError(Command, "--mip and --all-mips exclude each other");
        if (!ParseNumber(*Mip, 0, 255, Options.Mip))
            return UsageError(Command, "--mip takes a mip number from 0 to 255");
    }
    if (const auto Jobs = Parser.Value("jobs"); Jobs && !ParseNumber(*Jobs, 1, 256, Options.Jobs))
        return UsageError(Command, "--jobs takes a number from 1 to 256");
    if (const auto Game = Parser.Value("game")) {
        if (!IsUnrealDirectory(PathFromUtf8(*Game))) {
            PrintMessage("package", NotGameFolderText(PathFromUtf8(*Game)));
            return 1;
        }
        Options.GameFolder = NormalGameFolder(PathFromUtf8(*Game));
        Options.PackagePaths = ReadPackagePaths(Options.GameFolder);
    }

    // Said once here rather than once for every texture.
    if (std::error_code Failure;
        fs::exists(Options.Folder, Failure) && !fs::is_directory(Options.Folder, Failure)) {
        PrintMessage("package", Options.Folder.string() + " is not a folder");
        return 1;
    }

    std::vector<fs::path> Files;
    for (const std::string& File : Parser.Positional())
        Files.push_back(PathFromUtf8(File));
    TTextureExport Export(std::move(Files), std::move(Options));
    Export.OnResult = Print;
    Export.Execute();
    std::fflush(stdout);
    return Export.Count(ekUnreadable) > 0 || Export.Count(ekFailed) > 0 ? 1 : 0;
}

} // namespace polyforge::cli
