#pragma once
// Small pictures of textures for the candidate menu: the largest mip that fits 64 x 64, or
// mip 0 shrunk with an integer box filter, and the placeholder for a candidate without one.

#include "packages/Bitmap.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace polyforge {

class TUTObjectClassTexture;

class EBitmapShrink : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EBitmapShrinkInvalidFactor : public EBitmapShrink {
public:
    using EBitmapShrink::EBitmapShrink;
};
class EBitmapShrinkInvalidSource : public EBitmapShrink {
public:
    using EBitmapShrink::EBitmapShrink;
};

// A texture that cannot give a thumbnail: no mips, or only mips without pixels.
class EThumbnail : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes Target (created when null) a 24-bit bitmap of Source's size divided by Factor,
// each pixel the per-channel average of a Factor x Factor block, remainders dropped.
void ShrinkBitmap(const TBitmap* Source, std::unique_ptr<TBitmap>& Target, int Factor);

// The thumbnail of a texture's mips, largest first: a copy (pixel size and palette too) of
// the first mip of at most 64 pixels a side, else mip 0 shrunk to fit 64 x 64. A mip with
// a side of 0 is passed over; each side of a shrunk result is at least 1.
TBitmap CreateThumbnail(const std::vector<const TBitmap*>& Mips);

// The same for a texture object read with interpretation.
TBitmap CreateThumbnail(TUTObjectClassTexture& Texture);

// The placeholder: 32 x 32, black, with a dark grey cross.
TBitmap CreateNoThumbnail();

} // namespace polyforge
