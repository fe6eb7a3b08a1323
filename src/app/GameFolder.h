#pragma once
// The game folder: telling a game base directory apart and the package search patterns of
// its configuration files.

// The game's files are found without regard to case by ResolveGamePath of the system tools.
#include "support/SysTools.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge {

// True when Directory holds the game's core: System/Core.dll, or the native engine files
// (System/Core.so, System64/Core.so), or System/Core.u; names match without regard to case.
bool IsUnrealDirectory(const std::filesystem::path& Directory);

// True when Directory holds Deus Ex: System/DeusEx.dll, or its script package
// System/DeusEx.u on systems that run the game through a compatibility layer.
bool IsDeusExDirectory(const std::filesystem::path& Directory);

// The package search patterns: the five defaults ("..\System\*.u", ...), then the
// "Paths=" values of the "[Core.System]" sections of the game's System/*.ini files, read
// from the last file to the first, with "/" turned into "\" and without duplicates
// (compared without regard to case). Folders are relative to the game's System folder.
std::vector<std::string> ReadPackagePaths(const std::filesystem::path& UnrealDirectory);

} // namespace polyforge
