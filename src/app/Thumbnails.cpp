#include "app/Thumbnails.h"

#include "packages/TextureObjects.h"

#include <algorithm>
#include <cstdint>

namespace polyforge {

namespace {

constexpr int32_t ThumbnailSide = 64;

bool HasPixels(const TBitmap* Mip) {
    return Mip != nullptr && !Mip->Empty();
}

TBitmap TrueColorCopy(const TBitmap& Source) {
    TBitmap Copy(Source.Width(), Source.Height(), 24);
    for (int32_t Y = 0; Y < Source.Height(); ++Y) {
        const uint8_t* In = Source.ScanLine(Y);
        uint8_t* Out = Copy.ScanLine(Y);
        if (Source.BitsPerPixel() == 24) {
            std::copy(In, In + Source.RowBytes(), Out);
            continue;
        }
        const TPalette& Palette = Source.Palette();
        for (int32_t X = 0; X < Source.Width(); ++X) {
            const TRGB Colour = Palette[In[X]];
            *Out++ = Colour.R;
            *Out++ = Colour.G;
            *Out++ = Colour.B;
        }
    }
    return Copy;
}

// Squared distance of point P to the segment A..B.
double DistanceSquared(double Px, double Py, double Ax, double Ay, double Bx, double By) {
    const double Dx = Bx - Ax, Dy = By - Ay;
    const double Length = Dx * Dx + Dy * Dy;
    double T = Length > 0 ? ((Px - Ax) * Dx + (Py - Ay) * Dy) / Length : 0;
    T = std::clamp(T, 0.0, 1.0);
    const double Ex = Ax + T * Dx - Px, Ey = Ay + T * Dy - Py;
    return Ex * Ex + Ey * Ey;
}

// A line of pen width 2 with round ends: every pixel whose centre lies within 1 of it.
void DrawWideLine(TBitmap& Bitmap, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TRGB Colour) {
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y)
        for (int32_t X = 0; X < Bitmap.Width(); ++X)
            if (DistanceSquared(X + 0.5, Y + 0.5, X0, Y0, X1, Y1) <= 1.0)
                Bitmap.SetPixel(X, Y, Colour);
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

    const int32_t Width = Source->Width() / Factor;
    const int32_t Height = Source->Height() / Factor;
    TBitmap Result(Width, Height, 24);
    const uint32_t Area = static_cast<uint32_t>(Factor) * static_cast<uint32_t>(Factor);
    std::vector<uint32_t> Sums(static_cast<std::size_t>(Width) * 3);
    for (int32_t Y = 0; Y < Height; ++Y) {
        std::fill(Sums.begin(), Sums.end(), 0);
        for (int32_t Row = 0; Row < Factor; ++Row) {
            const uint8_t* In = Source->ScanLine(Y * Factor + Row);
            for (int32_t X = 0; X < Width; ++X)
                for (int32_t Column = 0; Column < Factor; ++Column)
                    for (int Channel = 0; Channel < 3; ++Channel)
                        Sums[static_cast<std::size_t>(X) * 3 + Channel] += *In++;
        }
        uint8_t* Out = Result.ScanLine(Y);
        for (const uint32_t Sum : Sums)
            *Out++ = static_cast<uint8_t>(Sum / Area);
    }
    if (Target)
        *Target = std::move(Result);
    else
        Target = std::make_unique<TBitmap>(std::move(Result));
}

TBitmap CreateThumbnail(const std::vector<const TBitmap*>& Mips) {
    if (Mips.empty())
        throw EThumbnail("Texture has no mips");
    for (const TBitmap* Mip : Mips)
        if (HasPixels(Mip) && std::max(Mip->Width(), Mip->Height()) <= ThumbnailSide)
            return *Mip;
    if (!HasPixels(Mips[0]))
        throw EThumbnail("Texture mip 0 has no pixels");

    const TBitmap Copy = TrueColorCopy(*Mips[0]);
    const int64_t W = Copy.Width(), H = Copy.Height();
    // A very narrow mip would give a result side of 0 and a factor divided by it.
    const int64_t ResultWidth =
        std::max<int64_t>(1, std::min<int64_t>(ThumbnailSide, W * ThumbnailSide / H));
    const int64_t ResultHeight =
        std::max<int64_t>(1, std::min<int64_t>(ThumbnailSide, H * ThumbnailSide / W));
    auto Result = std::make_unique<TBitmap>(static_cast<int32_t>(ResultWidth),
                                            static_cast<int32_t>(ResultHeight), 24);
    ShrinkBitmap(&Copy, Result, static_cast<int>(W / ResultWidth));
    return std::move(*Result);
}

TBitmap CreateThumbnail(TUTObjectClassTexture& Texture) {
    std::vector<const TBitmap*> Mips;
    for (int32_t I = 0; I < Texture.MipCount(); ++I)
        Mips.push_back(Texture.GetMip(I));
    return CreateThumbnail(Mips);
}

TBitmap CreateNoThumbnail() {
    TBitmap Bitmap(32, 32, 24);
    const TRGB DarkGrey{64, 64, 64};
    DrawWideLine(Bitmap, 1, 1, 31, 30, DarkGrey);
    DrawWideLine(Bitmap, 1, 30, 31, 0, DarkGrey);
    return Bitmap;
}

} // namespace polyforge
