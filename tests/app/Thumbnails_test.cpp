#include "app/Thumbnails.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

TBitmap Gradient(int32_t Width, int32_t Height) {
    TBitmap Bitmap(Width, Height, 24);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            Bitmap.SetPixel(X, Y,
                            TRGB{static_cast<uint8_t>(X * 7 + Y), static_cast<uint8_t>(Y * 5),
                                 static_cast<uint8_t>((X * Y) & 0xFF)});
    return Bitmap;
}

TEST(ShrinkBitmap, ChecksInOrderAndNamesTheFault) {
    const TBitmap Odd = Gradient(5, 4);
    const TBitmap Palettised(4, 4, 8);
    const TBitmap PalettisedOdd(5, 4, 8);
    const TBitmap Tall = Gradient(4, 6);
    struct Case {
        const char* Name;
        const TBitmap* Source;
        int Factor;
        bool InvalidFactor;
        const char* Message;
    };
    const Case Cases[] = {
        {"factor 0 before the source", nullptr, 0, true, "Shrink factor invalid"},
        {"negative factor", &Odd, -2, true, "Shrink factor invalid"},
        {"no source", nullptr, 1, false, "Source bitmap object unassigned"},
        {"width", &Odd, 2, false, "Source bitmap size is not divisible by shrink factor"},
        {"height", &Tall, 4, false, "Source bitmap size is not divisible by shrink factor"},
        {"size before pixel format", &PalettisedOdd, 2, false,
         "Source bitmap size is not divisible by shrink factor"},
        {"8 bits", &Palettised, 2, false, "Source bitmap is not TrueColor"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TBitmap> Target;
        try {
            ShrinkBitmap(C.Source, Target, C.Factor);
            ADD_FAILURE() << "no exception";
        } catch (const EBitmapShrinkInvalidFactor& E) {
            EXPECT_TRUE(C.InvalidFactor);
            EXPECT_EQ(std::string(E.what()), C.Message);
        } catch (const EBitmapShrinkInvalidSource& E) {
            EXPECT_FALSE(C.InvalidFactor);
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
        EXPECT_EQ(Target, nullptr);
    }
}

TEST(ShrinkBitmap, AveragesEachChannelDroppingTheRemainder) {
    TBitmap Source(4, 2, 24);
    const uint8_t Blue[2][4] = {{0, 1, 255, 255}, {1, 1, 255, 254}};
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            Source.SetPixel(X, Y, TRGB{10, static_cast<uint8_t>(X * 3), Blue[Y][X]});
    std::unique_ptr<TBitmap> Target;
    ShrinkBitmap(&Source, Target, 2);
    ASSERT_NE(Target, nullptr);
    ASSERT_EQ(Target->Width(), 2);
    ASSERT_EQ(Target->Height(), 1);
    EXPECT_EQ(Target->BitsPerPixel(), 24);
    EXPECT_EQ(Target->Pixel(0, 0), (TRGB{10, 1, 0}));   // greens 0 3 0 3 -> 6/4
    EXPECT_EQ(Target->Pixel(1, 0), (TRGB{10, 7, 254})); // greens 6 9 6 9 -> 30/4
}

TEST(ShrinkBitmap, RowsDoNotDriftAndFactorOneCopies) {
    const TBitmap Source = Gradient(6, 6);
    for (int Factor : {1, 2, 3}) {
        SCOPED_TRACE(Factor);
        auto Target = std::make_unique<TBitmap>(1, 1, 8); // an existing target is replaced
        ShrinkBitmap(&Source, Target, Factor);
        ASSERT_EQ(Target->Width(), 6 / Factor);
        ASSERT_EQ(Target->Height(), 6 / Factor);
        ASSERT_EQ(Target->BitsPerPixel(), 24);
        for (int32_t Y = 0; Y < Target->Height(); ++Y)
            for (int32_t X = 0; X < Target->Width(); ++X) {
                unsigned R = 0, G = 0, B = 0;
                for (int Dy = 0; Dy < Factor; ++Dy)
                    for (int Dx = 0; Dx < Factor; ++Dx) {
                        const TRGB P = Source.Pixel(X * Factor + Dx, Y * Factor + Dy);
                        R += P.R;
                        G += P.G;
                        B += P.B;
                    }
                const unsigned Area = static_cast<unsigned>(Factor * Factor);
                EXPECT_EQ(Target->Pixel(X, Y),
                          (TRGB{static_cast<uint8_t>(R / Area), static_cast<uint8_t>(G / Area),
                                static_cast<uint8_t>(B / Area)}))
                    << X << "," << Y;
            }
    }
}

std::vector<TBitmap> Chain(int32_t Width, int32_t Height, int Bits) {
    std::vector<TBitmap> Mips;
    for (;;) {
        Mips.emplace_back(Width, Height, Bits);
        if (Width == 1 && Height == 1)
            return Mips;
        Width = std::max(1, Width / 2);
        Height = std::max(1, Height / 2);
    }
}

std::vector<const TBitmap*> Pointers(const std::vector<TBitmap>& Mips) {
    std::vector<const TBitmap*> Result;
    for (const TBitmap& Mip : Mips)
        Result.push_back(&Mip);
    return Result;
}

TEST(CreateThumbnail, CopiesTheLargestMipThatFits) {
    std::vector<TBitmap> Mips = Chain(256, 256, 8);
    TPalette Palette{};
    Palette[7] = TRGB{1, 2, 3};
    for (TBitmap& Mip : Mips) {
        Mip.SetPalette(Palette);
        Mip.ScanLine(0)[0] = 7;
    }
    const TBitmap Thumbnail = CreateThumbnail(Pointers(Mips));
    EXPECT_EQ(Thumbnail.Width(), 64);
    EXPECT_EQ(Thumbnail.Height(), 64);
    EXPECT_EQ(Thumbnail.BitsPerPixel(), 8);
    EXPECT_TRUE(Thumbnail.HasPalette());
    EXPECT_EQ(Thumbnail.Pixel(0, 0), (TRGB{1, 2, 3}));

    const std::vector<TBitmap> Small = Chain(32, 16, 8);
    const TBitmap Copy = CreateThumbnail(Pointers(Small));
    EXPECT_EQ(Copy.Width(), 32);
    EXPECT_EQ(Copy.Height(), 16);
}

TEST(CreateThumbnail, ShrinksMipZeroWhenNoMipFits) {
    struct Case {
        int32_t Width, Height, ExpectedWidth, ExpectedHeight;
    };
    const Case Cases[] = {
        {256, 128, 64, 32}, {128, 256, 32, 64}, {100, 100, 100, 100},
        {2, 256, 1, 128}, // the result width would be 0 without the floor of 1
        {128, 70, 64, 35},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height));
        const TBitmap Mip = Gradient(C.Width, C.Height);
        const TBitmap Thumbnail = CreateThumbnail({&Mip});
        EXPECT_EQ(Thumbnail.Width(), C.ExpectedWidth);
        EXPECT_EQ(Thumbnail.Height(), C.ExpectedHeight);
        EXPECT_EQ(Thumbnail.BitsPerPixel(), 24);
    }
}

TEST(CreateThumbnail, ShrinksPalettisedMipsThroughTheirColours) {
    TBitmap Mip(128, 128, 8);
    TPalette Palette{};
    Palette[1] = TRGB{200, 100, 40};
    Mip.SetPalette(Palette);
    for (int32_t Y = 0; Y < 128; ++Y)
        std::fill(Mip.ScanLine(Y), Mip.ScanLine(Y) + 128, static_cast<uint8_t>(Y % 2));
    const TBitmap Thumbnail = CreateThumbnail({&Mip});
    ASSERT_EQ(Thumbnail.Width(), 64);
    EXPECT_EQ(Thumbnail.Pixel(10, 10), (TRGB{100, 50, 20}));
}

TEST(CreateThumbnail, FailsClearlyWithoutUsableMips) {
    const TBitmap Large = Gradient(200, 200);
    const TBitmap Flat = Gradient(256, 2);
    const TBitmap NoPixels(0, 300, 24);
    struct Case {
        const char* Name;
        std::vector<const TBitmap*> Mips;
        const char* Message;
        bool Shrink;
    };
    const std::vector<Case> Cases = {
        {"no mips", {}, "Texture has no mips", false},
        {"empty mip 0", {&NoPixels}, "Texture mip 0 has no pixels", false},
        {"200 x 200 gives factor 3",
         {&Large},
         "Source bitmap size is not divisible by shrink factor",
         true},
        {"256 x 2 gives factor 4",
         {&Flat},
         "Source bitmap size is not divisible by shrink factor",
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            CreateThumbnail(C.Mips);
            ADD_FAILURE() << "no exception";
        } catch (const EThumbnail& E) {
            EXPECT_FALSE(C.Shrink);
            EXPECT_EQ(std::string(E.what()), C.Message);
        } catch (const EBitmapShrinkInvalidSource& E) {
            EXPECT_TRUE(C.Shrink);
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
}

TEST(CreateThumbnail, PassesOverMipsWithoutPixels) {
    const TBitmap Large = Gradient(128, 128);
    const TBitmap Empty(0, 0, 24);
    const TBitmap Small = Gradient(16, 16);
    const TBitmap Thumbnail = CreateThumbnail({&Large, &Empty, &Small});
    EXPECT_EQ(Thumbnail.Width(), 16);
}

TEST(NoThumbnail, IsADarkGreyCrossOnBlack) {
    const TBitmap Cross = CreateNoThumbnail();
    ASSERT_EQ(Cross.Width(), 32);
    ASSERT_EQ(Cross.Height(), 32);
    const TRGB Grey{64, 64, 64}, Black{0, 0, 0};
    int GreyPixels = 0;
    for (int32_t Y = 0; Y < 32; ++Y)
        for (int32_t X = 0; X < 32; ++X) {
            const TRGB P = Cross.Pixel(X, Y);
            ASSERT_TRUE(P == Grey || P == Black) << X << "," << Y;
            GreyPixels += P == Grey;
        }
    EXPECT_GT(GreyPixels, 120);
    EXPECT_LT(GreyPixels, 200);
    for (auto [X, Y] : {std::pair{1, 1}, {16, 15}, {30, 29}, {1, 29}, {30, 1}})
        EXPECT_EQ(Cross.Pixel(X, Y), Grey) << X << "," << Y;
    for (auto [X, Y] : {std::pair{16, 2}, {2, 16}, {29, 16}, {16, 29}})
        EXPECT_EQ(Cross.Pixel(X, Y), Black) << X << "," << Y;
}

} // namespace
} // namespace polyforge
