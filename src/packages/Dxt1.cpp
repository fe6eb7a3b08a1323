#include "packages/Dxt1.h"

#include "packages/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define POLYFORGE_DXT1_VECTOR 1
#include <immintrin.h>
#endif

namespace polyforge {

namespace {

// The block's four colours, red in the low byte, then green and blue: the order they take
// in a row. Channels are the 5 or 6 bits shifted up, without filling the low bits.
[[gnu::always_inline]] inline void BlockColours(const uint8_t* Block, uint32_t (&Colours)[4]) {
    const uint32_t c0 = Block[0] | (Block[1] << 8);
    const uint32_t c1 = Block[2] | (Block[3] << 8);
    const uint32_t r0 = (c0 & 0xF800) >> 8, g0 = (c0 & 0x7E0) >> 3, b0 = (c0 & 31) << 3;
    const uint32_t r1 = (c1 & 0xF800) >> 8, g1 = (c1 & 0x7E0) >> 3, b1 = (c1 & 31) << 3;
    const auto pack = [](uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); };
    Colours[0] = pack(r0, g0, b0);
    Colours[1] = pack(r1, g1, b1);
    if (c0 > c1) {
        Colours[2] = pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
        Colours[3] = pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
    } else {
        Colours[2] = pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        Colours[3] = 0;
    }
}

// Little-endian stores: the low byte of V lands at P[0].
void StoreLow(uint8_t* P, uint64_t V, std::size_t Bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(P, &V, Bytes);
    } else {
        for (std::size_t i = 0; i < Bytes; ++i)
            P[i] = static_cast<uint8_t>(V >> (8 * i));
    }
}

// One row of a block with Columns pixels (1 to 4) from the 2-bit indexes in Bits.
void PutRow(uint8_t* P, const uint32_t (&Colours)[4], uint32_t Bits, int32_t Columns) {
    if (Columns == 4) {
        const uint64_t c2 = Colours[(Bits >> 4) & 3];
        StoreLow(P,
                 Colours[Bits & 3] | (static_cast<uint64_t>(Colours[(Bits >> 2) & 3]) << 24) |
                     (c2 << 48),
                 8);
        StoreLow(P + 8, (c2 >> 16) | (static_cast<uint64_t>(Colours[Bits >> 6]) << 8), 4);
        return;
    }
    for (int32_t i = 0; i < Columns; ++i)
        StoreLow(P + 3 * i, Colours[(Bits >> (2 * i)) & 3], 3);
}

struct TBlockGrid {
    int32_t Width, Height, Across, Down;
    std::size_t Stride;
    uint8_t* Pixels;

    explicit TBlockGrid(TBitmap& Bitmap)
        : Width(Bitmap.Width()), Height(Bitmap.Height()), Across((Width + 3) / 4),
          Down((Height + 3) / 4), Stride(Bitmap.RowBytes()), Pixels(Bitmap.Bits()) {}

    uint8_t* BlockAt(int32_t BX, int32_t BY) const {
        return Pixels + static_cast<std::size_t>(4 * BY) * Stride +
               static_cast<std::size_t>(12 * BX);
    }
    int32_t Rows(int32_t BY) const { return std::min(4, Height - 4 * BY); }
    int32_t Columns(int32_t BX) const { return std::min(4, Width - 4 * BX); }
};

void DecodePortable(const uint8_t* Blocks, const TBlockGrid& Grid) {
    for (int32_t by = 0; by < Grid.Down; ++by) {
        const int32_t rows = Grid.Rows(by);
        for (int32_t bx = 0; bx < Grid.Across; ++bx, Blocks += 8) {
            uint32_t colours[4];
            BlockColours(Blocks, colours);
            uint8_t* p = Grid.BlockAt(bx, by);
            const int32_t columns = Grid.Columns(bx);
            for (int32_t r = 0; r < rows; ++r, p += Grid.Stride)
                PutRow(p, colours, Blocks[4 + r], columns);
        }
    }
}

#ifdef POLYFORGE_DXT1_VECTOR

// For every byte of four 2-bit indexes: the byte shuffle that takes each pixel's red, green
// and blue out of the four colours held as 32-bit lanes, and zeros for the last 4 bytes.
struct TRowShuffles {
    alignas(16) uint8_t Masks[256][16];
    TRowShuffles() {
        for (int bits = 0; bits < 256; ++bits) {
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 3; ++k)
                    Masks[bits][3 * i + k] = static_cast<uint8_t>(4 * ((bits >> (2 * i)) & 3) + k);
            for (int k = 12; k < 16; ++k)
                Masks[bits][k] = 0x80;
        }
    }
};

const TRowShuffles KRowShuffles;

#define POLYFORGE_SSSE3 __attribute__((target("ssse3"))) inline

// The palettes of four blocks at once: for each, its four colours as 32-bit lanes.
// Arithmetic runs in 16-bit lanes that hold colour 0 (even lanes) and colour 1 (odd lanes) of
// each block; the swap of each lane pair gives the other colour, so 2 x lane + swap is the
// two-thirds mix of colour 2 in even lanes and of colour 3 in odd lanes.
// Each 16-bit lane swapped with the other of its pair.
POLYFORGE_SSSE3 __m128i SwapPairs(__m128i V) {
    return _mm_shuffle_epi8(V, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
}

// Colour 2 of one channel in even lanes and colour 3 in odd lanes; Four marks the pairs of
// four-colour blocks, the others get the half mix and black.
POLYFORGE_SSSE3 __m128i MixChannel(__m128i X, __m128i Four) {
    const __m128i other = SwapPairs(X);
    // x * 21846 >> 16 is x / 3 for x <= 765.
    const __m128i thirds =
        _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(X, X), other), _mm_set1_epi16(21846));
    const __m128i halves =
        _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(X, other), 1), _mm_set1_epi32(0xFFFF));
    return _mm_or_si128(_mm_and_si128(Four, thirds), _mm_andnot_si128(Four, halves));
}

POLYFORGE_SSSE3 void FourPalettes(const uint8_t* Blocks, __m128i (&Palettes)[4]) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16));
    const __m128i ends = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    // Four colours when colour 0 > colour 1 (unsigned), else three and black.
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i biased = _mm_xor_si128(ends, sign);
    const __m128i greater =
        _mm_and_si128(_mm_cmpgt_epi16(biased, SwapPairs(biased)), _mm_set1_epi32(0xFFFF));
    const __m128i four = _mm_or_si128(greater, _mm_slli_epi32(greater, 16));
    const __m128i r = _mm_and_si128(_mm_srli_epi16(ends, 8), _mm_set1_epi16(0xF8));
    const __m128i g = _mm_and_si128(_mm_srli_epi16(ends, 3), _mm_set1_epi16(0xFC));
    const __m128i bl = _mm_and_si128(_mm_slli_epi16(ends, 3), _mm_set1_epi16(0xF8));
    const __m128i rg01 = _mm_or_si128(r, _mm_slli_epi16(g, 8));
    const __m128i rg23 = _mm_or_si128(MixChannel(r, four), _mm_slli_epi16(MixChannel(g, four), 8));
    const __m128i b23 = MixChannel(bl, four);
    // 32-bit colours: colour 0 and 1 of blocks 0 and 1, then of blocks 2 and 3; the same for
    // colours 2 and 3.
    const __m128i c01Low = _mm_unpacklo_epi16(rg01, bl);
    const __m128i c01High = _mm_unpackhi_epi16(rg01, bl);
    const __m128i c23Low = _mm_unpacklo_epi16(rg23, b23);
    const __m128i c23High = _mm_unpackhi_epi16(rg23, b23);
    Palettes[0] = _mm_unpacklo_epi64(c01Low, c23Low);
    Palettes[1] = _mm_unpackhi_epi64(c01Low, c23Low);
    Palettes[2] = _mm_unpacklo_epi64(c01High, c23High);
    Palettes[3] = _mm_unpackhi_epi64(c01High, c23High);
}

// Rows of one block whose four columns lie in the bitmap. Wide: the next block has four
// columns too, so a whole 16-byte store is safe (it writes the 4 spare bytes again later).
POLYFORGE_SSSE3 void PutVectorRows(uint8_t* P, std::size_t Stride, __m128i Palette,
                                   const uint8_t* Bits, int32_t Rows, bool Wide) {
    for (int32_t r = 0; r < Rows; ++r, P += Stride) {
        const __m128i mask =
            _mm_load_si128(reinterpret_cast<const __m128i*>(KRowShuffles.Masks[Bits[r]]));
        const __m128i row = _mm_shuffle_epi8(Palette, mask);
        if (Wide) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(P), row);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(P), row);
            const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(row, 8)));
            std::memcpy(P + 8, &last, 4);
        }
    }
}

// All four rows of four blocks side by side, each with four columns in the bitmap. LastWide:
// the block after the fourth has four columns too. Unrolled: the rows of the four blocks
// are independent, and a loop over them would leave the processor idle between stores.
template <bool LastWide>
POLYFORGE_SSSE3 void PutFourBlocks(uint8_t* P, std::size_t Stride, const __m128i* Palettes,
                                   const uint8_t* Blocks) {
    uint32_t bits[4];
    for (int j = 0; j < 4; ++j)
        std::memcpy(&bits[j], Blocks + 8 * j + 4, 4);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r, P += Stride) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const __m128i mask = _mm_load_si128(
                reinterpret_cast<const __m128i*>(KRowShuffles.Masks[(bits[j] >> (8 * r)) & 255]));
            const __m128i row = _mm_shuffle_epi8(Palettes[j], mask);
            uint8_t* q = P + 12 * j;
            if (j < 3 || LastWide) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q), row);
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(q), row);
                const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(row, 8)));
                std::memcpy(q + 8, &last, 4);
            }
        }
    }
}

// One row of blocks from block BX on: groups of four, then single blocks. Returns the
// blocks after the row.
POLYFORGE_SSSE3 const uint8_t* VectorRow(const uint8_t* Blocks, const TBlockGrid Grid, int32_t BY,
                                         int32_t BX) {
    // Grid is a copy: the pixel stores could alias a grid held elsewhere, which would be
    // loaded again after each of them.
    const int32_t full = Grid.Width / 4; // blocks with four columns
    const int32_t rows = Grid.Rows(BY);
    uint8_t* p = Grid.BlockAt(BX, BY);
    int32_t bx = BX;
    for (; bx + 4 <= full; bx += 4, Blocks += 32, p += 48) {
        __m128i palettes[4];
        FourPalettes(Blocks, palettes);
        if (rows == 4) {
            if (bx + 4 < full)
                PutFourBlocks<true>(p, Grid.Stride, palettes, Blocks);
            else
                PutFourBlocks<false>(p, Grid.Stride, palettes, Blocks);
            continue;
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) // unrolled, so the palettes stay in registers
            PutVectorRows(p + 12 * j, Grid.Stride, palettes[j], Blocks + 8 * j + 4, rows,
                          bx + j + 1 < full);
    }
    for (; bx < Grid.Across; ++bx, Blocks += 8, p += 12) {
        uint32_t colours[4];
        BlockColours(Blocks, colours);
        const int32_t columns = Grid.Columns(bx);
        if (columns < 4) {
            uint8_t* q = p;
            for (int32_t r = 0; r < rows; ++r, q += Grid.Stride)
                PutRow(q, colours, Blocks[4 + r], columns);
            continue;
        }
        // Built in registers: four 32-bit stores read back as one 128-bit load would
        // stall on store forwarding.
        const __m128i palette =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colours[0])),
                                                  _mm_cvtsi32_si128(static_cast<int>(colours[1]))),
                               _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colours[2])),
                                                  _mm_cvtsi32_si128(static_cast<int>(colours[3]))));
        PutVectorRows(p, Grid.Stride, palette, Blocks + 4, rows, bx + 1 < full);
    }
    return Blocks;
}

__attribute__((target("ssse3"))) void DecodeVector(const uint8_t* Blocks, const TBlockGrid& Grid) {
    const TBlockGrid grid = Grid; // a copy: the pixel stores could alias the original
    for (int32_t by = 0; by < grid.Down; ++by)
        Blocks = VectorRow(Blocks, grid, by, 0);
}

// The AVX2 decoder: the same colour arithmetic on eight blocks at once, the same row stores.
#define POLYFORGE_AVX2 __attribute__((target("avx2"))) inline

POLYFORGE_AVX2 __m256i SwapPairs(__m256i V) {
    const __m128i swap = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    return _mm256_shuffle_epi8(V, _mm256_broadcastsi128_si256(swap));
}

POLYFORGE_AVX2 __m256i MixChannel(__m256i X, __m256i Four) {
    const __m256i other = SwapPairs(X);
    const __m256i thirds = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(X, X), other),
                                              _mm256_set1_epi16(21846));
    const __m256i halves = _mm256_and_si256(_mm256_srli_epi16(_mm256_add_epi16(X, other), 1),
                                            _mm256_set1_epi32(0xFFFF));
    return _mm256_or_si256(_mm256_and_si256(Four, thirds), _mm256_andnot_si256(Four, halves));
}

// The palettes of eight blocks as FourPalettes makes them, computed in the two 128-bit halves
// of each register: the first half holds blocks 0, 1, 4 and 5, the second 2, 3, 6 and 7.
POLYFORGE_AVX2 void EightPalettes(const uint8_t* Blocks, __m128i (&Palettes)[8]) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks + 32));
    const __m256i ends = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i sign = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i biased = _mm256_xor_si256(ends, sign);
    const __m256i greater =
        _mm256_and_si256(_mm256_cmpgt_epi16(biased, SwapPairs(biased)), _mm256_set1_epi32(0xFFFF));
    const __m256i four = _mm256_or_si256(greater, _mm256_slli_epi32(greater, 16));
    const __m256i r = _mm256_and_si256(_mm256_srli_epi16(ends, 8), _mm256_set1_epi16(0xF8));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi16(ends, 3), _mm256_set1_epi16(0xFC));
    const __m256i bl = _mm256_and_si256(_mm256_slli_epi16(ends, 3), _mm256_set1_epi16(0xF8));
    const __m256i rg01 = _mm256_or_si256(r, _mm256_slli_epi16(g, 8));
    const __m256i rg23 =
        _mm256_or_si256(MixChannel(r, four), _mm256_slli_epi16(MixChannel(g, four), 8));
    const __m256i b23 = MixChannel(bl, four);
    const __m256i c01Low = _mm256_unpacklo_epi16(rg01, bl);
    const __m256i c01High = _mm256_unpackhi_epi16(rg01, bl);
    const __m256i c23Low = _mm256_unpacklo_epi16(rg23, b23);
    const __m256i c23High = _mm256_unpackhi_epi16(rg23, b23);
    // Written out, not looped: the palettes must stay in registers.
    const __m256i p02 = _mm256_unpacklo_epi64(c01Low, c23Low);
    const __m256i p13 = _mm256_unpackhi_epi64(c01Low, c23Low);
    const __m256i p46 = _mm256_unpacklo_epi64(c01High, c23High);
    const __m256i p57 = _mm256_unpackhi_epi64(c01High, c23High);
    Palettes[0] = _mm256_castsi256_si128(p02);
    Palettes[1] = _mm256_castsi256_si128(p13);
    Palettes[2] = _mm256_extracti128_si256(p02, 1);
    Palettes[3] = _mm256_extracti128_si256(p13, 1);
    Palettes[4] = _mm256_castsi256_si128(p46);
    Palettes[5] = _mm256_castsi256_si128(p57);
    Palettes[6] = _mm256_extracti128_si256(p46, 1);
    Palettes[7] = _mm256_extracti128_si256(p57, 1);
}

__attribute__((target("avx2"))) void DecodeAvx2(const uint8_t* Blocks, const TBlockGrid& Grid) {
    const TBlockGrid grid = Grid;
    const int32_t full = grid.Width / 4;
    for (int32_t by = 0; by < grid.Down; ++by) {
        int32_t bx = 0;
        if (grid.Rows(by) == 4) {
            uint8_t* p = grid.BlockAt(0, by);
            for (; bx + 8 <= full; bx += 8, Blocks += 64, p += 96) {
                __m128i palettes[8];
                EightPalettes(Blocks, palettes);
                PutFourBlocks<true>(p, grid.Stride, palettes, Blocks);
                if (bx + 8 < full)
                    PutFourBlocks<true>(p + 48, grid.Stride, palettes + 4, Blocks + 32);
                else
                    PutFourBlocks<false>(p + 48, grid.Stride, palettes + 4, Blocks + 32);
            }
        }
        Blocks = VectorRow(Blocks, grid, by, bx);
    }
}

#endif

} // namespace

bool RunsDXT1Decoder(TDXT1Decoder Decoder) {
    switch (Decoder) {
    case TDXT1Decoder::Portable:
        return true;
#ifdef POLYFORGE_DXT1_VECTOR
    case TDXT1Decoder::Vector: {
        static const bool runs = __builtin_cpu_supports("ssse3");
        return runs;
    }
    case TDXT1Decoder::Avx2: {
        static const bool runs = __builtin_cpu_supports("avx2");
        return runs;
    }
#endif
    default:
        return false;
    }
}

TDXT1Decoder BestDXT1Decoder() {
    static const TDXT1Decoder best = RunsDXT1Decoder(TDXT1Decoder::Avx2) ? TDXT1Decoder::Avx2
                                     : RunsDXT1Decoder(TDXT1Decoder::Vector)
                                         ? TDXT1Decoder::Vector
                                         : TDXT1Decoder::Portable;
    return best;
}

void DecodeDXT1Blocks(const uint8_t* Blocks, TBitmap& Bitmap, TDXT1Decoder Decoder) {
    if (Bitmap.Empty())
        return;
    const TBlockGrid grid(Bitmap);
#ifdef POLYFORGE_DXT1_VECTOR
    if (Decoder == TDXT1Decoder::Avx2 && RunsDXT1Decoder(Decoder)) {
        DecodeAvx2(Blocks, grid);
        return;
    }
    if (Decoder != TDXT1Decoder::Portable && RunsDXT1Decoder(TDXT1Decoder::Vector)) {
        DecodeVector(Blocks, grid);
        return;
    }
#else
    (void)Decoder;
#endif
    DecodePortable(Blocks, grid);
}

} // namespace polyforge
