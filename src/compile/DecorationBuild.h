#pragma once
// The set-up of a build of the decoration package, the same for every front: the compiler
// looked up, the game's package paths, and the packages to load first from the package's
// class sources.

#include "compile/CompileSession.h"

#include <filesystem>
#include <string>
#include <vector>

namespace polyforge {

// What a front knows of the build it asks for.
struct TDecorationBuild {
    std::filesystem::path UnrealDirectory; // the game base directory
    // The game's package search patterns (ReadPackagePaths).
    std::vector<std::string> PackagePaths;
    std::string PackageName;
    // The compiler setting; empty looks for the game's own compiler.
    std::string CompilerOverride;
};

// Readies Session to build System/<PackageName>.u: the compiler (ECompilerNotFound when there
// is none; Session is then unchanged), the game folder and its package paths, the package,
// and "Core", "Engine" and the packages the class headers of its Classes folder name.
void PrepareDecorationBuild(TCompileSession& Session, const TDecorationBuild& Build);

} // namespace polyforge
