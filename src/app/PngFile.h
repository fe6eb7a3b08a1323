#pragma once
// PNG images of bitmaps through libspng: 8 bits a channel, RGB, or RGBA with palette index 0
// transparent for masked textures. Compressed for speed rather than for the smallest file.

#include "packages/Bitmap.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace polyforge {

// The encoder refused the image (a bitmap without pixels, or a failure inside libspng).
class EPngFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TPngOptions {
    // Colours for an 8-bit bitmap in place of its own; null keeps the bitmap's.
    const TPalette* Palette = nullptr;
    // An 8-bit bitmap gets an alpha channel in which index 0 is transparent.
    bool Masked = false;
};

// The bytes of the PNG file.
std::string EncodePng(const TBitmap& Bitmap, const TPngOptions& Options = {});

// Writes the PNG file atomically; EPngFile or EInOutError on failure.
void SavePngFile(const TBitmap& Bitmap, const std::filesystem::path& File,
                 const TPngOptions& Options = {});

} // namespace polyforge
