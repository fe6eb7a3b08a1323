#pragma once
// A small well-formed package with one object of every kind the reader interprets, and
// damaged variants of it, each named after its defect (name_count_too_large, ...).

#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge::testkit {

// Export references of the sample package.
namespace Sample {
inline constexpr int32_t KBase = 1;  // group "Base"
inline constexpr int32_t KPal = 2;   // "Base.Pal": palette of ProceduralPalette(PaletteSeed)
inline constexpr int32_t KRock = 3;  // "Base.Rock": 8-bit 16 x 16, full chain, palette Pal
inline constexpr int32_t KIce = 4;   // "Base.Ice": DXT1 10 x 6, full chain
inline constexpr int32_t KLava = 5;  // "Lava": fire texture 8 x 8, palette Pal, three sparks
inline constexpr int32_t KSmall = 6; // "Small": font of two pages on Rock and Ice
inline constexpr int32_t KInfo = 7;  // "Info": ZoneInfo with a state frame and properties
inline constexpr int32_t KComp = 8;  // "Base.Comp": 8-bit 16 x 16 with DXT1 compressed mips
inline constexpr uint32_t KPaletteSeed = 7;
} // namespace Sample

// The writer of the sample package, for tests that change one object before building.
PackageWriter SampleWriter(uint16_t fileVersion = 69);
// The texture recipes the sample uses for Rock, Ice, Lava and Comp.
TTextureRecipe SampleRockRecipe();
TTextureRecipe SampleIceRecipe();
TTextureRecipe SampleLavaRecipe();
TTextureRecipe SampleCompRecipe();

struct TDamagedPackage {
    std::string Name;
    std::vector<uint8_t> Bytes;
    // Reference of the export whose reading meets the defect (a Sample value); 0 when the
    // tables are damaged and opening fails.
    int32_t Export = 0;
};

// Every damaged variant, in a fixed order.
std::vector<TDamagedPackage> DamagedPackages();
// One of them by name; std::out_of_range for an unknown name.
TDamagedPackage DamagedPackage(std::string_view name);

} // namespace polyforge::testkit
