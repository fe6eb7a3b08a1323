#pragma once
// DXT1 blocks into 24-bit bitmaps: a portable decoder, and on x86 processors vector decoders
// that write the same bytes: with SSSE3 (four blocks' colours at a time) and with AVX2
// (eight).

#include <cstdint>

namespace polyforge {

class TBitmap;

enum class TDXT1Decoder { Portable, Vector, Avx2 };

// Whether this processor runs Decoder.
bool RunsDXT1Decoder(TDXT1Decoder Decoder);
// The fastest decoder that runs here.
TDXT1Decoder BestDXT1Decoder();

// Blocks holds (Width + 3) / 4 x (Height + 3) / 4 blocks of 8 bytes, block rows from the top;
// the caller has checked that they are there. Bitmap has 24 bits per pixel. A decoder that
// does not run here falls back to the next simpler one.
void DecodeDXT1Blocks(const uint8_t* Blocks, TBitmap& Bitmap, TDXT1Decoder Decoder);

} // namespace polyforge
