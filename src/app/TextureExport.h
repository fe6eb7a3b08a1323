#pragma once
// Every texture of a list of packages written as PNG files into a folder tree,
// <Folder>/<Package>/<groups>/<Name>.png, decoded and encoded on a pool of workers, with the
// results reported in the same order for any number of them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge {

struct TTextureExportOptions {
    std::filesystem::path Folder;
    // The one mip written, unless AllMips; mip N > 0 goes to <Name>.mipN.png.
    int Mip = 0;
    bool AllMips = false;
    // The compressed mip list where a texture has one.
    bool Compressed = false;
    // Where the packages of imported palettes are looked for after the package's own folder:
    // the game's folder and its package search patterns; none when GameFolder is empty.
    std::filesystem::path GameFolder;
    std::vector<std::string> PackagePaths;
    // Workers at once; 0 for one per processor.
    int Jobs = 0;
};

enum TTextureExportKind {
    ekWritten,    // File holds the picture
    ekSkipped,    // Text says why the texture (or one mip) has no file
    ekWarning,    // written, but Text says what is not as it should be
    ekUnreadable, // the package could not be read; Text says why
    ekFailed,     // the file could not be written; Text says why
};

struct TTextureExportResult {
    TTextureExportKind Kind = ekWritten;
    std::filesystem::path PackageFile;
    std::string Package; // the package's name
    std::string Object;  // the texture's full name; empty for the package itself
    std::filesystem::path File;
    std::string Text;
};

class TTextureExport {
public:
    // Each result, on the thread that runs Execute: packages in the order given, their
    // textures in export order, mips from the largest.
    std::function<void(const TTextureExportResult&)> OnResult;

    TTextureExport(std::vector<std::filesystem::path> Files, TTextureExportOptions Options);
    void Execute();

    int Count(TTextureExportKind Kind) const { return FCounts[Kind]; }

private:
    void Report(const TTextureExportResult& Result);

    std::vector<std::filesystem::path> FFiles;
    TTextureExportOptions FOptions;
    int FCounts[ekFailed + 1] = {};
};

// Name as one component of a path: separators, dots, control bytes and the characters Windows
// refuses become "_"; never empty nor longer than 200 bytes.
std::string SafeFileName(std::string_view Name);

} // namespace polyforge
