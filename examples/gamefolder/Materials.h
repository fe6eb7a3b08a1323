#pragma once
// Procedurally drawn surfaces for the sample game folder (bricks, planks, crate boards,
// steel), turned into mip chains of 8-bit palettised or DXT1 data.

#include "testkit/PackageContent.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace polyforge::sample {

struct TColour {
    double R = 0, G = 0, B = 0;
};

// A colour image, rows from the top.
struct TImage {
    int32_t Width = 0, Height = 0;
    std::vector<TColour> Pixels;
    TColour& At(int32_t X, int32_t Y) { return Pixels[static_cast<std::size_t>(Y * Width + X)]; }
    const TColour& At(int32_t X, int32_t Y) const {
        return Pixels[static_cast<std::size_t>(Y * Width + X)];
    }
};

using TPainter = std::function<TColour(int32_t X, int32_t Y)>;

TImage Paint(int32_t Width, int32_t Height, const TPainter& Painter);

// Painters of Width x Height tiles that repeat seamlessly.
TImage Bricks(int32_t Width, int32_t Height, TColour Brick, TColour Mortar, uint32_t Seed);
TImage Planks(int32_t Width, int32_t Height, TColour Wood, bool Worn, uint32_t Seed);
TImage CrateBoards(int32_t Width, int32_t Height, uint32_t Seed);
TImage SteelPlate(int32_t Width, int32_t Height, uint32_t Seed);
TImage EndGrain(int32_t Width, int32_t Height, uint32_t Seed);
TImage RustyBands(int32_t Width, int32_t Height, uint32_t Seed);

// A masked stencil ("this side up" arrows): palette entry 0 is the see-through colour and
// every mip is drawn at its own size, so the arrows stay sharp down the chain.
std::vector<testkit::TRgba> StencilPalette();
std::vector<testkit::TMip> StencilMips(int32_t Side, uint32_t Seed);

// 256 colours for an image: a ramp through its darkest, middle and lightest tones per
// channel band, so quantised mips keep their look.
std::vector<testkit::TRgba> MakePalette(const TImage& Image);

// The full chain from the image down to 1 x 1, each mip the box average of the one above,
// stored as palette indexes (nearest colour) or as DXT1 blocks.
std::vector<testkit::TMip> PalettisedMips(const TImage& Image,
                                          const std::vector<testkit::TRgba>& Palette);
std::vector<testkit::TMip> Dxt1Mips(const TImage& Image);

} // namespace polyforge::sample
