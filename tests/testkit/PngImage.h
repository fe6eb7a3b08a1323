#pragma once
// PNG files read back with libspng, for tests of what the program wrote.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace polyforge::testkit {

struct TPngImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ColorType = 0; // as stored: 2 RGB, 6 RGBA
    // Decoded to 8-bit RGBA, rows from the top (opaque alpha for RGB files).
    std::vector<uint8_t> Rgba;

    const uint8_t* Pixel(uint32_t X, uint32_t Y) const { return &Rgba[(Y * Width + X) * 4]; }
};

// Throws std::runtime_error when Bytes are not a PNG file libspng reads.
TPngImage DecodePng(const std::string& Bytes);
TPngImage ReadPngFile(const std::filesystem::path& File);

} // namespace polyforge::testkit
