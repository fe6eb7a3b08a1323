#pragma once
// Palette, texture, fire texture and font objects for built packages, with procedural pixels
// so fixtures of any size need no committed images.

#include "testkit/PackageWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge::testkit {

struct TRgba {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    bool operator==(const TRgba&) const = default;
};

inline constexpr uint8_t KFormatP8 = 0;
inline constexpr uint8_t KFormatRgbA7 = 1;
inline constexpr uint8_t KFormatDxT1 = 3;
inline constexpr uint8_t KFormatRgbA8 = 5;

// 256 colours that differ from entry to entry and from seed to seed.
std::vector<TRgba> ProceduralPalette(uint32_t seed);
// Width x height palette indexes, row by row from the top.
std::vector<uint8_t> ProceduralPixels8(int32_t width, int32_t height, uint32_t seed);
// DXT1 blocks for every started 4 x 4 group of pixels, alternating the four- and the
// three-colour mode.
std::vector<uint8_t> ProceduralDxt1(int32_t width, int32_t height, uint32_t seed);
// Bytes of DXT1 data for a mip: 8 per block of the (w + 3) / 4 by (h + 3) / 4 grid.
std::size_t Dxt1DataSize(int32_t width, int32_t height);

// One stored mip. The overrides write other values than the real ones, for damaged mips.
struct TMip {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Data;
    uint8_t UBits = 0, VBits = 0;
    std::optional<int32_t> StoredDataSize;
    // Version 62 and above: the absolute file offset stored before the data instead of the
    // real position after it.
    std::optional<int32_t> StoredPositionAfterData;
};

// The pixels of a mip of a format: procedural 8-bit or DXT1 data, or 4 bytes a pixel for
// the formats that are not decoded.
std::vector<uint8_t> ProceduralMipData(uint8_t format, int32_t width, int32_t height,
                                       uint32_t seed);
// A mip of width x height with the side bits the game stores for it, without data.
TMip SizedMip(int32_t width, int32_t height);
// Mips from width x height down, halving each side (at least 1): Count mips, 0 for the full
// chain down to 1 x 1.
std::vector<TMip> MipChain(uint8_t format, int32_t width, int32_t height, int count, uint32_t seed);

struct TTextureRecipe {
    std::string ClassName = "Texture";
    uint8_t Format = KFormatP8;
    int32_t Width = 64, Height = 64;
    int MipCount = 0;     // 0: the full chain
    int32_t Palette = 0;  // object reference written as the "Palette" property; 0 writes none
    bool HasComp = false; // writes bHasComp, CompFormat and a second mip list
    uint8_t CompFormat = KFormatDxT1;
    int CompMipCount = 0;
    std::vector<TMip> Mips; // when not empty, written instead of the generated chain
    std::vector<TMip> CompMips;
    uint32_t Seed = 1;
    std::vector<std::array<uint8_t, 8>> Sparks;                // written for class FireTexture only
    std::function<void(PropertyListBuilder&)> ExtraProperties; // after the standard ones
};

// Where the fields of a texture's serial data lie, from the start of the object.
struct TMipLayout {
    std::size_t PositionField = 0; // version 62 and above
    std::size_t SizeField = 0;
    std::size_t DataStart = 0;
    std::size_t WidthField = 0;
    std::size_t HeightField = 0;
};
struct TTextureLayout {
    std::size_t MipCountAt = 0;
    std::vector<TMipLayout> Mips;
    std::size_t CompMipCountAt = 0;
    std::vector<TMipLayout> CompMips;
    std::size_t SparkCountAt = 0;
};

// The mips a texture description stands for (its own or the generated chain).
std::vector<TMip> RecipeMips(const TTextureRecipe& recipe);
std::vector<TMip> RecipeCompMips(const TTextureRecipe& recipe);

TObjectData TextureData(PackageWriter& package, const TTextureRecipe& recipe,
                        TTextureLayout* layout = nullptr);
int32_t AddTexture(PackageWriter& package, std::string_view name, const TTextureRecipe& recipe,
                   int32_t outer = 0);

TObjectData PaletteData(PackageWriter& package, const std::vector<TRgba>& colors);
int32_t AddPalette(PackageWriter& package, std::string_view name, const std::vector<TRgba>& colors,
                   int32_t outer = 0);

struct TFontPage {
    int32_t Texture = 0; // object reference
    std::vector<std::array<int32_t, 4>> Characters;
};
TObjectData FontData(PackageWriter& package, const std::vector<TFontPage>& pages);
int32_t AddFont(PackageWriter& package, std::string_view name, const std::vector<TFontPage>& pages,
                int32_t outer = 0);

} // namespace polyforge::testkit
