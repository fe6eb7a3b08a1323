#pragma once
// Paths made from our 8-bit text. The user's text and paths are UTF-8; on Windows a narrow
// string would pass through the ANSI code page, so paths are built from UTF-8 there, and text
// that is not UTF-8 (a game's Latin-1 names) is taken as Latin-1. Elsewhere the bytes stand.

#include <filesystem>
#include <string>
#include <string_view>

namespace polyforge {

std::filesystem::path PathFromUtf8(std::string_view Text);

// The path as UTF-8 text (what PathFromUtf8 takes back).
std::string PathToUtf8(const std::filesystem::path& Path);

} // namespace polyforge
