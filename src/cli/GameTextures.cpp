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
    return Game.string() +
           " is not a game folder (no System/Core.dll, System/Core.so or System/Core.u)";
}

fs::path NormalGameFolder(const fs::path& Game) {
    std::error_code error;
    const fs::path absolute = fs::absolute(Game, error);
    return (error ? Game : absolute).lexically_normal();
}

TGameTextures SearchGameTextures(const TMesh& Mesh, const fs::path& Game, int Workers) {
    const fs::path folder = NormalGameFolder(Game);
    TTextureSearch search(MakeSkinPackages(Mesh),
                          CollectSearchFiles(folder, ReadPackagePaths(folder)), Workers);
    const bool progress = StandardErrorIsTerminal();
    if (progress)
        search.OnProgress = [](TTextureSearch& Sender) {
            std::fprintf(stderr, "\rSearching packages: %d/%d", Sender.FilesDone(),
                         Sender.FilesTotal());
            std::fflush(stderr);
        };
    search.Execute();
    if (progress)
        std::fputs("\r\033[K", stderr);
    return {search.TakeSkinPackages(), search.UnreadableFiles()};
}

void ReportUnreadable(const std::string& Command, const fs::path& Game,
                      const std::vector<TUnreadableFile>& Unreadable, bool Verbose) {
    if (Unreadable.empty())
        return;
    if (!Verbose) {
        const std::size_t count = Unreadable.size();
        PrintMessage(Command, std::to_string(count) +
                                  (count == 1 ? " package file could not be read"
                                              : " package files could not be read") +
                                  "; --verbose lists them");
        return;
    }
    for (const TUnreadableFile& file : Unreadable)
        PrintMessage(Command, "cannot read " + GameRelativePath(Game, file.File.string()) + ": " +
                                  OneLine(file.Reason));
}

std::string GameRelativePath(const fs::path& Game, const std::string& File) {
    const fs::path relative = PathFromUtf8(File).lexically_relative(NormalGameFolder(Game));
    if (relative.empty() || *relative.begin() == "..")
        return PathFromUtf8(File).generic_string();
    return relative.generic_string();
}

} // namespace polyforge::cli
