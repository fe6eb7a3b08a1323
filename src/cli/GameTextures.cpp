#include "cli/GameTextures.h"
#include "cli/ConsoleSetup.h"
#include "support/PathText.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/GameFolder.h"
#include "app/PngFile.h"
#include "cli/CliMessages.h"
#include "mesh/Mesh.h"
#include "packages/Bitmap.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"

namespace polyforge::cli {

namespace fs = std::filesystem;

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return IsConsole(_fileno(stderr));
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

std::string NotGameFolderText(const fs::path& Game) {
    return Game.string() + " is not a game folder (no System/Core.dll, System/Core.so or System/Core.u)";
}

fs::path NormalGameFolder(const fs::path& Game) {
    std::error_code Error;
    const fs::path Absolute = fs::absolute(Game, Error);
    return (Error ? Game : Absolute).lexically_normal();
}

TGameTextures SearchGameTextures(const TMesh& Mesh, const fs::path& Game, int Workers) {
    const fs::path Folder = NormalGameFolder(Game);
    TTextureSearch Search(MakeSkinPackages(Mesh),
                          CollectSearchFiles(Folder, ReadPackagePaths(Folder)), Workers);
    const bool Progress = StandardErrorIsTerminal();
    if (Progress)
        Search.OnProgress = [](TTextureSearch& Sender) {
            std::fprintf(stderr, "\rSearching packages: %d/%d", Sender.FilesDone(),
                         Sender.FilesTotal());
            std::fflush(stderr);
        };
    Search.Execute();
    if (Progress)
        std::fputs("\r\033[K", stderr);
    return {Search.TakeSkinPackages(), Search.UnreadableFiles()};
}

void ReportUnreadable(const std::string& Command, const fs::path& Game,
                      const std::vector<TUnreadableFile>& Unreadable, bool Verbose) {
    if (Unreadable.empty())
        return;
    if (!Verbose) {
        const std::size_t Count = Unreadable.size();
        PrintMessage(Command, std::to_string(Count) +
                                  (Count == 1 ? " package file could not be read"
                                              : " package files could not be read") +
                                  "; --verbose lists them");
        return;
    }
    for (const TUnreadableFile& File : Unreadable)
        PrintMessage(Command, "cannot read " + GameRelativePath(Game, File.File.string()) + ": " +
                                  OneLine(File.Reason));
}

std::string GameRelativePath(const fs::path& Game, const std::string& File) {
    const fs::path Relative = PathFromUtf8(File).lexically_relative(NormalGameFolder(Game));
    if (Relative.empty() || *Relative.begin() == "..")
        return PathFromUtf8(File).generic_string();
    return Relative.generic_string();
}


} // namespace polyforge::cli
