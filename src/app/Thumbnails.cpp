#include "app/Thumbnails.h"

#include "packages/TextureObjects.h"

#include <algorithm>
#include <cstdint>

namespace polyforge {

namespace {

constexpr int32_t KThumbnailSide = 64;

bool HasPixels(const TBitmap* Mip) {
    return Mip != nullptr && !Mip->Empty();
}

TBitmap TrueColorCopy(const TBitmap& Source) {
    TBitmap copy(Source.Width(), Source.Height(), 24);
    for (int32_t y = 0; y < Source.Height(); ++y) {
        const uint8_t* in = Source.ScanLine(y);
        uint8_t* out = copy.ScanLine(y);
        if (Source.BitsPerPixel() == 24) {
            std::copy(in, in + Source.RowBytes(), out);
            continue;
        }
        const TPalette& palette = Source.Palette();
        for (int32_t x = 0; x < Source.Width(); ++x) {
            const TRGB colour = palette[in[x]];
            *out++ = colour.R;
            *out++ = colour.G;
            *out++ = colour.B;
        }
    }
    return copy;
}

// Squared distance of point P to the segment A..B.
double DistanceSquared(double Px, double Py, double Ax, double Ay, double Bx, double By) {
    const double dx = Bx - Ax, dy = By - Ay;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((Px - Ax) * dx + (Py - Ay) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = Ax + t * dx - Px, ey = Ay + t * dy - Py;
    return ex * ex + ey * ey;
}

// A line of pen width 2 with round ends: every pixel whose centre lies within 1 of it.
void DrawWideLine(TBitmap& Bitmap, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TRGB Colour) {
    for (int32_t y = 0; y < Bitmap.Height(); ++y)
        for (int32_t x = 0; x < Bitmap.Width(); ++x)
            if (DistanceSquared(x + 0.5, y + 0.5, X0, Y0, X1, Y1) <= 1.0)
                Bitmap.SetPixel(x, y, Colour);
}

} // namespace

void ShrinkBitmap(const TBitmap* Source, std::unique_ptr<TBitmap>& Target, int Factor) {
    if (Factor < 1)
        throw EBitmapShrinkInvalidFactor("Shrink factor invalid");
    if (Source == nullptr)
        throw EBitmapShrinkInvalidSource("Source bitmap object unassigned");
    if (Source->Width() % Factor != 0 || Source->Height() % Factor != 0)
        throw EBitmapShrinkInvalidSource("Source bitmap size is not divisible by shrink factor");
    if (Source->BitsPerPixel() != 24)
        throw EBitmapShrinkInvalidSource("Source bitmap is not TrueColor");

    const int32_t width = Source->Width() / Factor;
    const int32_t height = Source->Height() / Factor;
    TBitmap result(width, height, 24);
    const uint32_t area = static_cast<uint32_t>(Factor) * static_cast<uint32_t>(Factor);
    std::vector<uint32_t> sums(static_cast<std::size_t>(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t row = 0; row < Factor; ++row) {
            const uint8_t* in = Source->ScanLine(y * Factor + row);
            for (int32_t x = 0; x < width; ++x)
                for (int32_t column = 0; column < Factor; ++column)
                    for (int channel = 0; channel < 3; ++channel)
                        sums[static_cast<std::size_t>(x) * 3 + channel] += *in++;
        }
        uint8_t* out = result.ScanLine(y);
        for (const uint32_t sum : sums)
            *out++ = static_cast<uint8_t>(sum / area);
    }
    if (Target)
        *Target = std::move(result);
    else
        Target = std::make_unique<TBitmap>(std::move(result));
}

TBitmap CreateThumbnail(const std::vector<const TBitmap*>& Mips) {
    if (Mips.empty())
        throw EThumbnail("Texture has no mips");
    for (const TBitmap* mip : Mips)
        if (HasPixels(mip) && std::max(mip->Width(), mip->Height()) <= KThumbnailSide)
            return *mip;
    if (!HasPixels(Mips[0]))
        throw EThumbnail("Texture mip 0 has no pixels");

    const TBitmap copy = TrueColorCopy(*Mips[0]);
    const int64_t w = copy.Width(), h = copy.Height();
    // A very narrow mip would give a result side of 0 and a factor divided by it.
    const int64_t resultWidth =
        std::max<int64_t>(1, std::min<int64_t>(KThumbnailSide, w * KThumbnailSide / h));
    const int64_t resultHeight =
        std::max<int64_t>(1, std::min<int64_t>(KThumbnailSide, h * KThumbnailSide / w));
    auto result = std::make_unique<TBitmap>(static_cast<int32_t>(resultWidth),
                                            static_cast<int32_t>(resultHeight), 24);
    ShrinkBitmap(&copy, result, static_cast<int>(w / resultWidth));
    return std::move(*result);
}

TBitmap CreateThumbnail(TUTObjectClassTexture& Texture) {
    std::vector<const TBitmap*> mips;
    for (int32_t i = 0; i < Texture.MipCount(); ++i)
        mips.push_back(Texture.GetMip(i));
    return CreateThumbnail(mips);
}

TBitmap CreateNoThumbnail() {
    TBitmap bitmap(32, 32, 24);
    const TRGB darkGrey{64, 64, 64};
    DrawWideLine(bitmap, 1, 1, 31, 30, darkGrey);
    DrawWideLine(bitmap, 1, 30, 31, 0, darkGrey);
    return bitmap;
}

} // namespace polyforge
