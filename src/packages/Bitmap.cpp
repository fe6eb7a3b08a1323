#include "packages/Bitmap.h"

#include "support/AtomicFile.h"
#include "support/Errors.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace polyforge {

const TPalette& DefaultPalette() {
    static const TPalette grey = [] {
        TPalette p{};
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto v = static_cast<uint8_t>(i);
            p[i] = TRGB{v, v, v};
        }
        return p;
    }();
    return grey;
}

namespace {

void CheckBits(int BitsPerPixel) {
    if (BitsPerPixel != 8 && BitsPerPixel != 24)
        throw std::invalid_argument("Bitmaps have 8 or 24 bits per pixel, not " +
                                    std::to_string(BitsPerPixel));
}

} // namespace

void TBitmap::Size(int32_t Width, int32_t Height, int BitsPerPixel) {
    if (Width < 0 || Height < 0 || Width > KMaxSide || Height > KMaxSide)
        throw std::invalid_argument("Bitmap size " + std::to_string(Width) + " x " +
                                    std::to_string(Height) + " is outside 0.." +
                                    std::to_string(KMaxSide));
    CheckBits(BitsPerPixel);
    FWidth = Width;
    FHeight = Height;
    FBitsPerPixel = BitsPerPixel;
}

TBitmap::TBitmap(int32_t Width, int32_t Height, int BitsPerPixel) {
    Size(Width, Height, BitsPerPixel);
    FPixels.assign(RowBytes() * static_cast<std::size_t>(FHeight), 0);
}

TBitmap::TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TUndefinedPixels) {
    Size(Width, Height, BitsPerPixel);
    FPixels.resize(RowBytes() * static_cast<std::size_t>(FHeight));
}

TBitmap::TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TUndefinedPixels,
                 TByteBuffer Storage)
    : FPixels(std::move(Storage)) {
    Size(Width, Height, BitsPerPixel);
    FPixels.resize(RowBytes() * static_cast<std::size_t>(FHeight));
}

TBitmap::TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TBorrowedPixels,
                 const uint8_t* Pixels) {
    Size(Width, Height, BitsPerPixel);
    if (!Empty()) {
        if (!Pixels)
            throw std::invalid_argument("Borrowed pixels cannot be null");
        FBorrowed = Pixels;
    }
}

TBitmap::TBitmap(const TBitmap& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FBitsPerPixel(Other.FBitsPerPixel),
      FPalette(Other.FPalette) {
    const auto pixels = Other.Pixels();
    FPixels.assign(pixels.begin(), pixels.end());
}

TBitmap& TBitmap::operator=(const TBitmap& Other) {
    if (this != &Other)
        *this = TBitmap(Other);
    return *this;
}

TBitmap::TBitmap(TBitmap&& Other) noexcept
    : FWidth(std::exchange(Other.FWidth, 0)), FHeight(std::exchange(Other.FHeight, 0)),
      FBitsPerPixel(Other.FBitsPerPixel), FPixels(std::move(Other.FPixels)),
      FBorrowed(std::exchange(Other.FBorrowed, nullptr)), FPalette(std::move(Other.FPalette)) {
    Other.FPixels.clear();
}

TBitmap& TBitmap::operator=(TBitmap&& Other) noexcept {
    if (this != &Other) {
        FWidth = std::exchange(Other.FWidth, 0);
        FHeight = std::exchange(Other.FHeight, 0);
        FBitsPerPixel = Other.FBitsPerPixel;
        FPixels = std::move(Other.FPixels);
        Other.FPixels.clear();
        FBorrowed = std::exchange(Other.FBorrowed, nullptr);
        FPalette = std::move(Other.FPalette);
    }
    return *this;
}

void TBitmap::Own() {
    const auto pixels = Pixels();
    FPixels.assign(pixels.begin(), pixels.end());
    FBorrowed = nullptr;
}

TByteBuffer TBitmap::TakePixels() {
    FWidth = 0;
    FHeight = 0;
    FBorrowed = nullptr;
    return std::exchange(FPixels, TByteBuffer());
}

void TBitmap::SetBitsPerPixel(int BitsPerPixel) {
    CheckBits(BitsPerPixel);
    if (BitsPerPixel == FBitsPerPixel)
        return;
    FBitsPerPixel = BitsPerPixel;
    FBorrowed = nullptr;
    FPixels.assign(RowBytes() * static_cast<std::size_t>(FHeight), 0);
}

void TBitmap::FailScanLine(int32_t Y) {
    throw std::out_of_range("Scan line " + std::to_string(Y) + " out of range");
}

void TBitmap::SetPalette(const TPalette& Palette) {
    FPalette = std::make_shared<const TPalette>(Palette);
}

void TBitmap::SetPalette(std::shared_ptr<const TPalette> Palette) {
    if (!Palette)
        throw std::invalid_argument("A bitmap's palette cannot be null");
    FPalette = std::move(Palette);
}

TRGB TBitmap::Pixel(int32_t X, int32_t Y) const {
    if (X < 0 || X >= FWidth)
        throw std::out_of_range("Pixel column " + std::to_string(X) + " out of range");
    const uint8_t* row = ScanLine(Y);
    if (FBitsPerPixel == 8)
        return Palette()[row[X]];
    const uint8_t* p = row + static_cast<std::size_t>(X) * 3;
    return TRGB{p[0], p[1], p[2]};
}

void TBitmap::SetPixel(int32_t X, int32_t Y, TRGB Colour) {
    if (X < 0 || X >= FWidth || FBitsPerPixel != 24)
        throw std::out_of_range("Pixel column " + std::to_string(X) + " out of range");
    uint8_t* p = ScanLine(Y) + static_cast<std::size_t>(X) * 3;
    p[0] = Colour.R;
    p[1] = Colour.G;
    p[2] = Colour.B;
}

namespace {

void Put16(std::string& Out, uint32_t V) {
    Out += static_cast<char>(V & 0xFF);
    Out += static_cast<char>((V >> 8) & 0xFF);
}

void Put32(std::string& Out, uint32_t V) {
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

} // namespace

void SaveBitmapFile(const TBitmap& Bitmap, const std::filesystem::path& FileName) {
    const bool palettised = Bitmap.BitsPerPixel() == 8;
    const auto width = static_cast<uint32_t>(Bitmap.Width());
    const auto height = static_cast<uint32_t>(Bitmap.Height());
    const uint32_t stride = (static_cast<uint32_t>(Bitmap.RowBytes()) + 3u) & ~3u;
    const uint32_t paletteBytes = palettised ? 256 * 4 : 0;
    const uint32_t pixelOffset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = stride * height;

    std::string out;
    out.reserve(pixelOffset + imageBytes);
    out += "BM";
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height); // positive: rows stored bottom first
    Put16(out, 1);
    Put16(out, palettised ? 8 : 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, palettised ? 256 : 0);
    Put32(out, 0);
    if (palettised)
        for (const TRGB& c : Bitmap.Palette()) {
            out += static_cast<char>(c.B);
            out += static_cast<char>(c.G);
            out += static_cast<char>(c.R);
            out += '\0';
        }
    for (uint32_t row = height; row-- > 0;) {
        const uint8_t* line = Bitmap.ScanLine(static_cast<int32_t>(row));
        if (palettised) {
            out.append(reinterpret_cast<const char*>(line), width);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                out += static_cast<char>(line[3 * x + 2]);
                out += static_cast<char>(line[3 * x + 1]);
                out += static_cast<char>(line[3 * x]);
            }
        }
        out.append(stride - static_cast<uint32_t>(Bitmap.RowBytes()), '\0');
    }

    WriteFileAtomic(FileName, out);
}

} // namespace polyforge
