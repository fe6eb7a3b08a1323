#pragma once
// The decoration branch of the convert command: builds System/<Package>.u with the game's
// compiler after the mesh and class files are written.

#include <filesystem>
#include <string>

namespace polyforge::cli {

struct TDecorationResult {
    bool Built = false;
    std::filesystem::path PackageFile; // where the new package is, when Built
    std::string Message;               // why not, when not Built
    int StopSignal = 0;                // the stop signal that ended the build, if one did
};

// Loads "Core", "Engine" and the packages named in the class headers of
// <GameDirectory>/<PackageName>/Classes, then runs the compiler (CompilerOverride when not
// empty) and waits for it. A failing class is asked about on the terminal when standard
// input is one, else skipped when SkipFailingClasses is set. Progress goes to standard error
// when it is a terminal.
TDecorationResult CompileDecoration(const std::filesystem::path& GameDirectory,
                                    const std::string& PackageName,
                                    const std::string& CompilerOverride, bool SkipFailingClasses);

} // namespace polyforge::cli
