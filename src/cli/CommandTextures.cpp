// polyforge-cli textures: which game packages hold the textures of a prefab.

#include "app/GameFolder.h"
#include "app/Names.h"
#include "app/PngFile.h"
#include "app/TextureSearch.h"
#include "app/Thumbnails.h"
#include "support/PathText.h"
#include "cli/CliMessages.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/GameTextures.h"
#include "cli/TabSeparated.h"
#include "mesh/Mesh.h"
#include "packages/TextureObjects.h"
#include "support/Errors.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace polyforge::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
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
    TOptionParser Parser;
    for (const char* Name : {"game", "thumbnails", "workers"})
        Parser.AddValue(Name);
    Parser.AddFlag("verbose");
    std::string Error;
    if (!Parser.Parse(Args, Error))
        return UsageError("textures", Error);
    if (const int Status = HelpOrVersion(Parser, Usage); Status >= 0)
        return Status;
    Options.Verbose = Parser.Has("verbose");
    if (Parser.Positional().size() != 1)
        return UsageError("textures", Parser.Positional().empty() ? "no prefab given"
                                                                  : "more than one prefab given");
    Options.Prefab = PathFromUtf8(Parser.Positional()[0]);
    Options.Game = PathFromUtf8(Parser.Value("game").value_or(""));
    if (Options.Game.empty())
        return UsageError("textures", "--game DIR is required");
    Options.Thumbnails = PathFromUtf8(Parser.Value("thumbnails").value_or(""));
    if (Parser.Has("workers")) {
        if (!ParseNumber(*Parser.Value("workers"), 1, 64, Options.Workers))
            return UsageError("textures", "--workers takes a number from 1 to 64");
    }
    return -1;
}

// A texture name as one file name inside the thumbnail folder: it comes from the prefab and
// the package, so a separator or a control byte must not lead the file elsewhere.
std::string FileNamePart(const std::string& Name) {
    std::string Part = Name;
    for (char& C : Part)
        if (static_cast<unsigned char>(C) < 32 ||
            std::string_view("/\\:*?\"<>|").find(C) != std::string_view::npos)
            C = '_';
    return Part;
}

void WriteThumbnails(const std::vector<TSkinPackages>& Entries, const fs::path& Folder) {
    std::error_code Error;
    fs::create_directories(Folder, Error);
    if (Error)
        throw EInOutError("Unable to create " + Folder.string() + ": " + Error.message());
    const TBitmap Placeholder = CreateNoThumbnail();
    for (const TSkinPackages& Entry : Entries)
        for (int I = 0; I < Entry.Count(); ++I) {
            const auto Index = static_cast<std::size_t>(I);
            const TBitmap& Picture =
                Entry.Thumbnails[Index] ? *Entry.Thumbnails[Index] : Placeholder;
            SavePngFile(Picture,
                          Folder / PathFromUtf8(FileNamePart(Entry.TextureName) + "." +
                                                FileNamePart(ExtractBaseName(Entry.PackageFiles[Index])) +
                                                ".png"));
        }
}

} // namespace

int RunTextures(const TArguments& Args) {
    TOptions Options;
    if (const int Status = ParseOptions(Args, Options); Status >= 0)
        return Status;
    if (!IsUnrealDirectory(Options.Game)) {
        PrintMessage("textures", NotGameFolderText(Options.Game));
        return 1;
    }
    TMesh Mesh;
    TMeshMessages Messages;
    try {
        Mesh.Clear();
        Mesh.ClearEvents();
        Messages.Attach(Mesh, Options.Prefab.string());
        Mesh.LoadPrefab(Options.Prefab);
    } catch (const std::exception& E) {
        if (Messages.HasError())
            Messages.PrintWarnings("textures", false);
        PrintMessage("textures", Messages.HasError() ? Messages.ErrorMessage() : E.what());
        return 1;
    }
    // Every texture is unresolved before the search; what the prefab left out still counts.
    Messages.PrintWarnings("textures", false);

    const TGameTextures Found = SearchGameTextures(Mesh, Options.Game, Options.Workers);
    for (const TSkinPackages& Entry : Found.Entries) {
        std::string Line =
            EscapeField(Entry.TextureName) + "\t" +
            EscapeField(Entry.Count() > 0 ? ExtractBaseName(Entry.SelectedFile()) : "") + "\t" +
            TextureStatusText(Entry).Default;
        for (const std::string& File : Entry.PackageFiles)
            Line += "\t" + EscapeField(GameRelativePath(Options.Game, File));
        Line += "\n";
        std::fwrite(Line.data(), 1, Line.size(), stdout);
    }
    std::fflush(stdout);

    int Result = 0;
    if (!Options.Thumbnails.empty()) {
        try {
            WriteThumbnails(Found.Entries, Options.Thumbnails);
        } catch (const std::exception& E) {
            PrintMessage("textures", E.what());
            Result = 1;
        }
    }
    const TTexturesStatus Status = GetTexturesStatus(Found.Entries);
    if (!Status.CanProceed) {
        PrintMessage("textures", Status.Message->Default);
        Result = 1;
    }
    ReportUnreadable("textures", Options.Game, Found.Unreadable, Options.Verbose);
    return Result;
}

} // namespace polyforge::cli
