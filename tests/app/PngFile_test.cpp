// PNG files of bitmaps, decoded again with libspng and compared pixel by pixel.

#include "app/PngFile.h"
#include "testkit/PngImage.h"
#include "testkit/TestData.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

using testkit::DecodePng;
using testkit::TPngImage;

// A palette whose entries all differ, and an 8-bit bitmap using every index.
TPalette Colours(uint8_t Seed) {
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] =
            TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                 static_cast<uint8_t>(i * 7 + Seed)};
    return palette;
}

TBitmap Indexed(int32_t Width, int32_t Height) {
    TBitmap bitmap(Width, Height, 8);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bitmap.ScanLine(y)[x] = static_cast<uint8_t>(x * 13 + y * 31);
    return bitmap;
}

void ExpectPixels(const TPngImage& Image, const TBitmap& Bitmap, const TPalette& Palette,
                  bool Masked) {
    ASSERT_EQ(Image.Width, static_cast<uint32_t>(Bitmap.Width()));
    ASSERT_EQ(Image.Height, static_cast<uint32_t>(Bitmap.Height()));
    for (int32_t y = 0; y < Bitmap.Height(); ++y)
        for (int32_t x = 0; x < Bitmap.Width(); ++x) {
            const TRGB want =
                Bitmap.BitsPerPixel() == 8 ? Palette[Bitmap.ScanLine(y)[x]] : Bitmap.Pixel(x, y);
            const bool clear = Masked && Bitmap.ScanLine(y)[x] == 0;
            const uint8_t* got = Image.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            ASSERT_EQ((TRGB{got[0], got[1], got[2]}), want) << x << ", " << y;
            ASSERT_EQ(got[3], clear ? 0 : 255) << x << ", " << y;
        }
}

TEST(PngFile, EightBitBitmapsThroughTheirPaletteOrAnother) {
    TBitmap bitmap = Indexed(37, 19);
    bitmap.SetPalette(Colours(1));
    const TPalette other = Colours(99);
    struct TCase {
        const char* Name;
        const TPalette* Palette;
        bool Masked;
        int ColorType;
    };
    for (const TCase& c :
         {TCase{"own palette", nullptr, false, 2}, TCase{"given palette", &other, false, 2},
          TCase{"masked", nullptr, true, 6}, TCase{"masked, given palette", &other, true, 6}}) {
        SCOPED_TRACE(c.Name);
        const TPngImage image = DecodePng(EncodePng(bitmap, {c.Palette, c.Masked}));
        EXPECT_EQ(image.ColorType, c.ColorType);
        ExpectPixels(image, bitmap, c.Palette ? *c.Palette : bitmap.Palette(), c.Masked);
    }
    // Without a palette of its own: grey levels.
    const TBitmap grey = Indexed(5, 3);
    ExpectPixels(DecodePng(EncodePng(grey)), grey, DefaultPalette(), false);
}

TEST(PngFile, TrueColourBitmapsStayOpaqueAlsoWhenMasked) {
    TBitmap bitmap(300, 2, 24);
    for (int32_t x = 0; x < 300; ++x) {
        bitmap.SetPixel(x, 0, {static_cast<uint8_t>(x), 0, 0});
        bitmap.SetPixel(x, 1, {0, 0, 0});
    }
    const TPngImage image = DecodePng(EncodePng(bitmap, {nullptr, true}));
    EXPECT_EQ(image.ColorType, 2);
    ExpectPixels(image, bitmap, DefaultPalette(), false);
}

TEST(PngFile, BitmapsWithoutPixelsAreRefusedAndLeaveNoFile) {
    testkit::TempDir dir;
    const auto file = dir.Path() / "empty.png";
    for (const TBitmap& bitmap : {TBitmap(0, 4, 8), TBitmap(4, 0, 24)}) {
        try {
            SavePngFile(bitmap, file);
            ADD_FAILURE() << "no error";
        } catch (const EPngFile& e) {
            EXPECT_STREQ(e.what(), ("Cannot encode PNG image of " + std::to_string(bitmap.Width()) +
                                    " x " + std::to_string(bitmap.Height()) + " pixels")
                                       .c_str());
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    const TBitmap bitmap = Indexed(8, 8);
    SavePngFile(bitmap, file);
    ExpectPixels(testkit::ReadPngFile(file), bitmap, DefaultPalette(), false);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

} // namespace
} // namespace polyforge
