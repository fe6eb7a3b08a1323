// polyforge-cli textures: which game packages hold the textures of a prefab.

#include "app/GameFolder.h"
#include "app/Names.h"
#include "app/PngFile.h"
#include "app/TextureSearch.h"
#include "app/Thumbnails.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameTextures.h"
#include "cli/TabSeparated.h"
#include "mesh/Mesh.h"
#include "packages/TextureObjects.h"
#include "support/Errors.h"
#include "support/PathText.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* KUsage =
    "Usage: polyforge-cli textures PREFAB --game DIR [--thumbnails OUTDIR] [--workers N] "
    "[--verbose]\n"
    "       polyforge-cli textures -h|--help | -V|--version\n"
    "\n"
    "Searches the packages of the game folder DIR for the textures of the prefab and prints\n"
    "one line per texture: TEXTURE, PACKAGE (the chosen one), STATUS (found, missing or\n"
    "multiple) and each candidate package file relative to DIR, separated by tabs.\n"
    "\n"
    "  --game DIR          the game's base folder (holding System)\n"
    "  --thumbnails OUTDIR write each candidate's thumbnail as OUTDIR/TEXTURE.PACKAGE.png\n"
    "  --workers N         package readers working at once (default: one per core)\n"
    "  --verbose           name each package file that could not be read, with the reason\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n";

struct TOptions {
    fs::path Prefab;
    fs::path Game;
    fs::path Thumbnails;
    int Workers = 0;
    bool Verbose = false;
};

// -1 when the options are good, else the exit status.
int ParseOptions(const TArguments& Args, TOptions& Options) {
    TOptionParser parser;
    for (const char* name : {"game", "thumbnails", "workers"})
        parser.AddValue(name);
    parser.AddFlag("verbose");
    std::string error;
    if (!parser.Parse(Args, error))
        return UsageError("textures", error);
    if (const int status = HelpOrVersion(parser, KUsage); status >= 0)
        return status;
    Options.Verbose = parser.Has("verbose");
    if (parser.Positional().size() != 1)
        return UsageError("textures", parser.Positional().empty() ? "no prefab given"
                                                                  : "more than one prefab given");
    Options.Prefab = PathFromUtf8(parser.Positional()[0]);
    Options.Game = PathFromUtf8(parser.Value("game").value_or(""));
    if (Options.Game.empty())
        return UsageError("textures", "--game DIR is required");
    Options.Thumbnails = PathFromUtf8(parser.Value("thumbnails").value_or(""));
    if (parser.Has("workers")) {
        if (!ParseNumber(*parser.Value("workers"), 1, 64, Options.Workers))
            return UsageError("textures", "--workers takes a number from 1 to 64");
    }
    return -1;
}

// A texture name as one file name inside the thumbnail folder: it comes from the prefab and
// the package, so a separator or a control byte must not lead the file elsewhere.
std::string FileNamePart(const std::string& Name) {
    std::string part = Name;
    for (char& c : part)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return part;
}

void WriteThumbnails(const std::vector<TSkinPackages>& Entries, const fs::path& Folder) {
    std::error_code error;
    fs::create_directories(Folder, error);
    if (error)
        throw EInOutError("Unable to create " + Folder.string() + ": " + error.message());
    const TBitmap placeholder = CreateNoThumbnail();
    for (const TSkinPackages& entry : Entries)
        for (int i = 0; i < entry.Count(); ++i) {
            const auto index = static_cast<std::size_t>(i);
            const TBitmap& picture =
                entry.Thumbnails[index] ? *entry.Thumbnails[index] : placeholder;
            SavePngFile(picture,
                        Folder /
                            PathFromUtf8(FileNamePart(entry.TextureName) + "." +
                                         FileNamePart(ExtractBaseName(entry.PackageFiles[index])) +
                                         ".png"));
        }
}

} // namespace

int RunTextures(const TArguments& Args) {
    TOptions options;
    if (const int status = ParseOptions(Args, options); status >= 0)
        return status;
    if (!IsUnrealDirectory(options.Game)) {
        PrintMessage("textures", NotGameFolderText(options.Game));
        return 1;
    }
    TMesh mesh;
    TMeshMessages messages;
    try {
        mesh.Clear();
        mesh.ClearEvents();
        messages.Attach(mesh, options.Prefab.string());
        mesh.LoadPrefab(options.Prefab);
    } catch (const std::exception& e) {
        if (messages.HasError())
            messages.PrintWarnings("textures", false);
        PrintMessage("textures", messages.HasError() ? messages.ErrorMessage() : e.what());
        return 1;
    }
    // Every texture is unresolved before the search; what the prefab left out still counts.
    messages.PrintWarnings("textures", false);

    const TGameTextures found = SearchGameTextures(mesh, options.Game, options.Workers);
    for (const TSkinPackages& entry : found.Entries) {
        std::string line =
            EscapeField(entry.TextureName) + "\t" +
            EscapeField(entry.Count() > 0 ? ExtractBaseName(entry.SelectedFile()) : "") + "\t" +
            TextureStatusText(entry).Default;
        for (const std::string& file : entry.PackageFiles)
            line += "\t" + EscapeField(GameRelativePath(options.Game, file));
        line += "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);

    int result = 0;
    if (!options.Thumbnails.empty()) {
        try {
            WriteThumbnails(found.Entries, options.Thumbnails);
        } catch (const std::exception& e) {
            PrintMessage("textures", e.what());
            result = 1;
        }
    }
    const TTexturesStatus status = GetTexturesStatus(found.Entries);
    if (!status.CanProceed) {
        PrintMessage("textures", status.Message->Default);
        result = 1;
    }
    ReportUnreadable("textures", options.Game, found.Unreadable, options.Verbose);
    return result;
}

} // namespace polyforge::cli
