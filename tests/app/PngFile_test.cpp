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
    TPalette Palette;
    for (int I = 0; I < 256; ++I)
        Palette[static_cast<std::size_t>(I)] =
            TRGB{static_cast<uint8_t>(I), static_cast<uint8_t>(255 - I),
                 static_cast<uint8_t>(I * 7 + Seed)};
    return Palette;
}

TBitmap Indexed(int32_t Width, int32_t Height) {
    TBitmap Bitmap(Width, Height, 8);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            Bitmap.ScanLine(Y)[X] = static_cast<uint8_t>(X * 13 + Y * 31);
    return Bitmap;
}

void ExpectPixels(const TPngImage& Image, const TBitmap& Bitmap, const TPalette& Palette,
                  bool Masked) {
    ASSERT_EQ(Image.Width, static_cast<uint32_t>(Bitmap.Width()));
    ASSERT_EQ(Image.Height, static_cast<uint32_t>(Bitmap.Height()));
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y)
        for (int32_t X = 0; X < Bitmap.Width(); ++X) {
            const TRGB Want =
                Bitmap.BitsPerPixel() == 8 ? Palette[Bitmap.ScanLine(Y)[X]] : Bitmap.Pixel(X, Y);
            const bool Clear = Masked && Bitmap.ScanLine(Y)[X] == 0;
            const uint8_t* Got = Image.Pixel(static_cast<uint32_t>(X), static_cast<uint32_t>(Y));
            ASSERT_EQ((TRGB{Got[0], Got[1], Got[2]}), Want) << X << ", " << Y;
            ASSERT_EQ(Got[3], Clear ? 0 : 255) << X << ", " << Y;
        }
}

TEST(PngFile, EightBitBitmapsThroughTheirPaletteOrAnother) {
    TBitmap Bitmap = Indexed(37, 19);
    Bitmap.SetPalette(Colours(1));
    const TPalette Other = Colours(99);
    struct TCase {
        const char* Name;
        const TPalette* Palette;
        bool Masked;
        int ColorType;
    };
    for (const TCase& C :
         {TCase{"own palette", nullptr, false, 2}, TCase{"given palette", &Other, false, 2},
          TCase{"masked", nullptr, true, 6}, TCase{"masked, given palette", &Other, true, 6}}) {
        SCOPED_TRACE(C.Name);
        const TPngImage Image = DecodePng(EncodePng(Bitmap, {C.Palette, C.Masked}));
        EXPECT_EQ(Image.ColorType, C.ColorType);
        ExpectPixels(Image, Bitmap, C.Palette ? *C.Palette : Bitmap.Palette(), C.Masked);
    }
    // Without a palette of its own: grey levels.
    const TBitmap Grey = Indexed(5, 3);
    ExpectPixels(DecodePng(EncodePng(Grey)), Grey, DefaultPalette(), false);
}

TEST(PngFile, TrueColourBitmapsStayOpaqueAlsoWhenMasked) {
    TBitmap Bitmap(300, 2, 24);
    for (int32_t X = 0; X < 300; ++X) {
        Bitmap.SetPixel(X, 0, {static_cast<uint8_t>(X), 0, 0});
        Bitmap.SetPixel(X, 1, {0, 0, 0});
    }
    const TPngImage Image = DecodePng(EncodePng(Bitmap, {nullptr, true}));
    EXPECT_EQ(Image.ColorType, 2);
    ExpectPixels(Image, Bitmap, DefaultPalette(), false);
}

TEST(PngFile, BitmapsWithoutPixelsAreRefusedAndLeaveNoFile) {
    testkit::TempDir Dir;
    const auto File = Dir.Path() / "empty.png";
    for (const TBitmap& Bitmap : {TBitmap(0, 4, 8), TBitmap(4, 0, 24)}) {
        try {
            SavePngFile(Bitmap, File);
            ADD_FAILURE() << "no error";
        } catch (const EPngFile& E) {
            EXPECT_STREQ(E.what(), ("Cannot encode PNG image of " + std::to_string(Bitmap.Width()) +
                                    " x " + std::to_string(Bitmap.Height()) + " pixels")
                                       .c_str());
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path()));
    const TBitmap Bitmap = Indexed(8, 8);
    SavePngFile(Bitmap, File);
    ExpectPixels(testkit::ReadPngFile(File), Bitmap, DefaultPalette(), false);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

} // namespace
} // namespace polyforge
