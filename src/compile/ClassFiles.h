#pragma once
// The class sources of a package folder: which files the compiler will read, and the
// packages their header comments ask it to load first.

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace polyforge {

// The "*.uc" files of ClassesDirectory (names matched without regard to case), sorted by
// name without regard to case; empty when the folder cannot be read.
std::vector<std::filesystem::path> ListClassFiles(const std::filesystem::path& ClassesDirectory);

// Adds the names of the "EditPackages=" comments of one class's header to Packages, each
// once (compared without regard to case). The header ends at the first non-empty line that
// is neither the class declaration nor a comment or directive.
void ScanClassHeader(std::istream& Source, std::vector<std::string>& Packages);

// "Core", "Engine", then the header names of every class in ClassesDirectory, in file and
// line order. Unreadable files are skipped.
std::vector<std::string> CollectEditPackages(const std::filesystem::path& ClassesDirectory);

} // namespace polyforge
