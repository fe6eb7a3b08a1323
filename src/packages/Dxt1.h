#pragma once
// DXT1 blocks into 24-bit bitmaps: a portable decoder, and on x86 processors with SSSE3 a
// vector decoder that writes the same bytes in about half the time.

#include <cstdint>

namespace polyforge {

class TBitmap;

enum class TDXT1Decoder { Portable, Vector };

// Whether this processor runs the vector decoder.
bool HasVectorDXT1Decoder();
// The vector decoder where it runs, else the portable one.
TDXT1Decoder BestDXT1Decoder();

// Blocks holds (Width + 3) / 4 x (Height + 3) / 4 blocks of 8 bytes, block rows from the top;
// the caller has checked that they are there. Bitmap has 24 bits per pixel. Decoder Vector
// falls back to Portable where it does not run.
void DecodeDXT1Blocks(const uint8_t* Blocks, TBitmap& Bitmap, TDXT1Decoder Decoder);

} // namespace polyforge
