// DXT1 decoders: the portable and the vector decoders against a pixel-by-pixel reading of the
// format, over sizes that take every path (groups of four blocks, single blocks, narrow last
// columns, short last rows) and blocks of both colour modes.

#include "packages/Bitmap.h"
#include "packages/Dxt1.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace polyforge {
namespace {

// Pixel (X, Y) as the format defines it, one pixel at a time.
TRGB ReferencePixel(const std::vector<uint8_t>& Blocks, int32_t Width, int32_t X, int32_t Y) {
    const int32_t across = (Width + 3) / 4;
    const uint8_t* b = Blocks.data() + 8 * static_cast<std::size_t>((Y / 4) * across + X / 4);
    const int c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
    const int r[2] = {(c0 >> 11) << 3, (c1 >> 11) << 3};
    const int g[2] = {((c0 >> 5) & 63) << 2, ((c1 >> 5) & 63) << 2};
    const int bl[2] = {(c0 & 31) << 3, (c1 & 31) << 3};
    const int index = (b[4 + Y % 4] >> (2 * (X % 4))) & 3;
    const auto rgb = [](int R, int G, int B) {
        return TRGB{static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B)};
    };
    if (index < 2)
        return rgb(r[index], g[index], bl[index]);
    if (c0 > c1) {
        const int near = index == 2 ? 0 : 1;
        return rgb((2 * r[near] + r[1 - near]) / 3, (2 * g[near] + g[1 - near]) / 3,
                   (2 * bl[near] + bl[1 - near]) / 3);
    }
    if (index == 2)
        return rgb((r[0] + r[1]) / 2, (g[0] + g[1]) / 2, (bl[0] + bl[1]) / 2);
    return rgb(0, 0, 0);
}

std::vector<uint8_t> RandomBlocks(int32_t Width, int32_t Height, uint32_t Seed) {
    std::mt19937 random(Seed);
    const std::size_t count =
        static_cast<std::size_t>((Width + 3) / 4) * static_cast<std::size_t>((Height + 3) / 4);
    std::vector<uint8_t> blocks(count * 8);
    for (auto& b : blocks)
        b = static_cast<uint8_t>(random());
    // Ends of the colour range and equal colours, in both orders.
    const uint16_t pairs[][2] = {{0xFFFF, 0},      {0, 0xFFFF},      {0x1234, 0x1234},
                                 {0xFFFF, 0xFFFF}, {0xF800, 0x07E0}, {0x001F, 0xF81F}};
    for (std::size_t i = 0; i < count && i < std::size(pairs); ++i) {
        uint8_t* b = blocks.data() + 8 * (i * 3 % count);
        b[0] = static_cast<uint8_t>(pairs[i][0]);
        b[1] = static_cast<uint8_t>(pairs[i][0] >> 8);
        b[2] = static_cast<uint8_t>(pairs[i][1]);
        b[3] = static_cast<uint8_t>(pairs[i][1] >> 8);
    }
    return blocks;
}

TEST(Dxt1Decoders, GiveTheFormatsPixelsAtEverySize) {
    const std::pair<int32_t, int32_t> sizes[] = {
        {1, 1},   {2, 3},  {3, 1},  {4, 4},  {5, 5},   {8, 4},  {12, 8}, {15, 2},
        {16, 16}, {17, 9}, {19, 4}, {20, 7}, {31, 13}, {32, 1}, {3, 64}, {64, 64},
        {256, 8}, {32, 4}, {36, 8}, {44, 6}, {60, 4},  {63, 5}, {96, 12}};
    std::vector<TDXT1Decoder> decoders;
    for (const auto decoder : {TDXT1Decoder::Portable, TDXT1Decoder::Vector, TDXT1Decoder::Avx2})
        if (RunsDXT1Decoder(decoder))
            decoders.push_back(decoder);
    const char* const names[] = {"portable", "vector", "avx2"};
    for (const auto& [w, h] : sizes) {
        const auto blocks = RandomBlocks(w, h, static_cast<uint32_t>(w * 1000 + h));
        for (const auto decoder : decoders) {
            SCOPED_TRACE(::testing::Message()
                         << w << " x " << h << ", decoder " << names[static_cast<int>(decoder)]);
            TBitmap bitmap(w, h, 24);
            DecodeDXT1Blocks(blocks.data(), bitmap, decoder);
            int mismatches = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (bitmap.Pixel(x, y) != ReferencePixel(blocks, w, x, y) && ++mismatches <= 3)
                        ADD_FAILURE() << "pixel " << x << ", " << y;
            EXPECT_EQ(mismatches, 0);
        }
    }
}

} // namespace
} // namespace polyforge
