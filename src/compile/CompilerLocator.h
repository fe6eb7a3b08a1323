#pragma once
// Where the game's script compiler is and how it is started: the game's own program on
// Windows, a native one the game folder ships elsewhere, else the Windows program through
// wine.

#include "support/Localization.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace polyforge {

// No compiler that can build here: none at the places searched (the message names them), a
// named one missing, a Windows compiler without wine, or one of another game folder. The
// message is in the user's language.
class ECompilerNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keys of the locator's messages with their built-in texts, for the language files.
std::vector<TLocalText> CompilerLocatorTexts();

struct TCompilerCommand {
    std::filesystem::path Compiler; // the game's compiler program
    std::filesystem::path Launcher; // wine, when the compiler is a Windows program here
    // The compiler's own folder, where the configuration's relative "Paths=" lines resolve.
    std::filesystem::path WorkingDirectory;

    bool ThroughWine() const { return !Launcher.empty(); }
    // The program to start: the compiler, or wine.
    std::string Program() const;
    // The arguments of "make" with the configuration File, paths as the compiler sees them.
    std::vector<std::string> MakeArguments(const std::string& IniFileArgument) const;
    // A path of this machine as the compiler sees it (wine's "Z:" drive).
    std::string CompilerPath(const std::filesystem::path& HostPath) const;
};

// "/a/b c" as wine's Windows programs see it: "Z:\a\b c".
std::string WinePath(const std::filesystem::path& HostPath);

// The wine program on the PATH, or empty.
std::filesystem::path FindWine();

// The compiler of the game in UnrealDirectory. A non-empty Override is used as it stands
// (a ".exe" outside Windows through wine), unless it lies in the System folder of another
// game: the compiler reads a package's classes from its own game folder only. Wine is the
// launcher to use for "ucc.exe" outside Windows (empty: there is none). Raises
// ECompilerNotFound.
TCompilerCommand FindCompiler(const std::filesystem::path& UnrealDirectory,
                              const std::string& Override, const std::filesystem::path& Wine);
// The same with wine looked up on the PATH.
TCompilerCommand FindCompiler(const std::filesystem::path& UnrealDirectory,
                              const std::string& Override);

} // namespace polyforge
