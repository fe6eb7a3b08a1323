#pragma once
// The game folder: telling a game base directory apart, finding its files without regard
// to case, and the package search patterns of its configuration files.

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

// Base joined with Text, a path whose components are separated by "\" or "/". Each
// component that names an existing entry is spelled as on disk, found without regard to
// case (the exact spelling wins); the rest stay as written. An absolute Text ("/x",
// "\x", "C:\x") is taken on its own.
std::filesystem::path ResolveGamePath(const std::filesystem::path& Base, std::string_view Text);

} // namespace polyforge
