#pragma once
// What the textures and convert commands share when they work against a game folder: the
// texture search with progress on a terminal, candidate paths for output, and thumbnails
// as PNG files.

#include "app/TextureSearch.h"

#include <filesystem>
#include <string>
#include <vector>

namespace polyforge {
class TBitmap;
class TMesh;
} // namespace polyforge

namespace polyforge::cli {

// The folder as an absolute, normalised path (the form candidate paths are given in).
std::filesystem::path NormalGameFolder(const std::filesystem::path& Game);

// "GAME is not a game folder (...)": what the commands say of a folder without the game.
std::string NotGameFolderText(const std::filesystem::path& Game);

struct TGameTextures {
    std::vector<TSkinPackages> Entries;
    std::vector<TUnreadableFile> Unreadable;
};

// The search for the skins of Mesh over the packages of the game's search patterns. Shows
// its progress on standard error when that is a terminal.
TGameTextures SearchGameTextures(const TMesh& Mesh, const std::filesystem::path& Game,
                                 int Workers = 0);

// Says on standard error that package files could not be read: one line, or with Verbose
// one per file with its reason. Nothing when every file was read.
void ReportUnreadable(const std::string& Command, const std::filesystem::path& Game,
                      const std::vector<TUnreadableFile>& Unreadable, bool Verbose);

// File relative to Game with "/" between folders; File itself when it lies elsewhere.
std::string GameRelativePath(const std::filesystem::path& Game, const std::string& File);

bool StandardErrorIsTerminal();

} // namespace polyforge::cli
