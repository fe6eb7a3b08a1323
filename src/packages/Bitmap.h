#pragma once
// The core's own small bitmap: 8-bit palettised or 24-bit colour, rows stored top first
// without padding. Mips decode into it; thumbnails and image files are made from it.

#include "packages/ByteBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace polyforge {

struct TRGB {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    bool operator==(const TRGB&) const = default;
};

using TPalette = std::array<TRGB, 256>;

// Grey levels 0..255: what an 8-bit bitmap shows until it is given a palette.
const TPalette& DefaultPalette();

class TBitmap {
public:
    // The largest side a bitmap may have; larger sides come only from damaged files.
    static constexpr int32_t KMaxSide = 8192;

    TBitmap() = default;
    // A blank (all zero) bitmap; BitsPerPixel is 8 or 24. Throws std::invalid_argument for
    // a side outside 0..MaxSide or another pixel size.
    TBitmap(int32_t Width, int32_t Height, int BitsPerPixel = 24);
    // The same with the pixels left undefined, for a decoder that writes every one.
    struct TUndefinedPixels {};
    TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TUndefinedPixels);
    // The same in Storage's memory (grown when too small), for memory kept for reuse.
    TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TUndefinedPixels, TByteBuffer Storage);
    // Pixels read in place from memory that the bitmap's owner keeps, at least
    // Height x RowBytes() bytes; the owner frees the bitmap before that memory. They are never
    // written there: a call that may write (the non-const Bits and ScanLine, SetPixel,
    // SetBitsPerPixel) first gives the bitmap a copy of its own, and so does copying it.
    struct TBorrowedPixels {};
    TBitmap(int32_t Width, int32_t Height, int BitsPerPixel, TBorrowedPixels,
            const uint8_t* Pixels);

    TBitmap(const TBitmap& Other);
    TBitmap& operator=(const TBitmap& Other);
    // Moving leaves Other 0 x 0.
    TBitmap(TBitmap&& Other) noexcept;
    TBitmap& operator=(TBitmap&& Other) noexcept;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Bytes per row: Width for 8 bits, 3 x Width (red, green, blue) for 24 bits.
    std::size_t RowBytes() const { return static_cast<std::size_t>(FWidth) * (FBitsPerPixel / 8); }

    // Changes the pixel size and blanks the pixels, keeping the dimensions.
    void SetBitsPerPixel(int BitsPerPixel);

    // Row Y (0 is the top); Y must lie in 0..Height-1.
    uint8_t* ScanLine(int32_t Y) {
        if (Y < 0 || Y >= FHeight)
            FailScanLine(Y);
        return Bits() + RowBytes() * static_cast<std::size_t>(Y);
    }
    const uint8_t* ScanLine(int32_t Y) const {
        if (Y < 0 || Y >= FHeight)
            FailScanLine(Y);
        return Data() + RowBytes() * static_cast<std::size_t>(Y);
    }
    // All rows, top first, RowBytes() apart; for decoders that check their range once.
    uint8_t* Bits() {
        if (FBorrowed)
            Own();
        return FPixels.data();
    }
    std::span<const uint8_t> Pixels() const {
        return {Data(), RowBytes() * static_cast<std::size_t>(FHeight)};
    }
    bool Borrowed() const { return FBorrowed != nullptr; }
    // Gives up the pixel memory for reuse (none for borrowed pixels); the bitmap is left
    // 0 x 0.
    TByteBuffer TakePixels();

    const TPalette& Palette() const { return FPalette ? *FPalette : DefaultPalette(); }
    // Whether SetPalette gave the bitmap colours of its own (else the default grey levels).
    bool HasPalette() const { return FPalette != nullptr; }
    void SetPalette(const TPalette& Palette);
    // Shares colours that never change, such as one texture's palette among its mips;
    // std::invalid_argument for nullptr.
    void SetPalette(std::shared_ptr<const TPalette> Palette);

    // The colour at (X, Y), through the palette for 8-bit bitmaps.
    TRGB Pixel(int32_t X, int32_t Y) const;
    void SetPixel(int32_t X, int32_t Y, TRGB Colour);

private:
    [[noreturn]] static void FailScanLine(int32_t Y);
    void Size(int32_t Width, int32_t Height, int BitsPerPixel);
    const uint8_t* Data() const { return FBorrowed ? FBorrowed : FPixels.data(); }
    // Copies borrowed pixels into FPixels.
    void Own();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int FBitsPerPixel = 24;
    TByteBuffer FPixels;
    // Set for borrowed pixels (FPixels then empty); moves carry it along, copies do not.
    const uint8_t* FBorrowed = nullptr;
    // Shared and never changed in place; nullptr for the grey levels.
    std::shared_ptr<const TPalette> FPalette;
};

// Writes the bitmap as a Windows bitmap file (8-bit with its palette, or 24-bit), through a
// temporary name beside FileName; EInOutError when that fails.
void SaveBitmapFile(const TBitmap& Bitmap, const std::filesystem::path& FileName);

} // namespace polyforge
