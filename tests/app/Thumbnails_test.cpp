#include "app/Thumbnails.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

TBitmap Gradient(int32_t Width, int32_t Height) {
    TBitmap bitmap(Width, Height, 24);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bitmap.SetPixel(x, y,
                            TRGB{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5),
                                 static_cast<uint8_t>((x * y) & 0xFF)});
    return bitmap;
}

TEST(ShrinkBitmap, ChecksInOrderAndNamesTheFault) {
    const TBitmap odd = Gradient(5, 4);
    const TBitmap palettised(4, 4, 8);
    const TBitmap palettisedOdd(5, 4, 8);
    const TBitmap tall = Gradient(4, 6);
    struct Case {
        const char* Name;
        const TBitmap* Source;
        int Factor;
        bool InvalidFactor;
        const char* Message;
    };
    const Case cases[] = {
        {"factor 0 before the source", nullptr, 0, true, "Shrink factor invalid"},
        {"negative factor", &odd, -2, true, "Shrink factor invalid"},
        {"no source", nullptr, 1, false, "Source bitmap object unassigned"},
        {"width", &odd, 2, false, "Source bitmap size is not divisible by shrink factor"},
        {"height", &tall, 4, false, "Source bitmap size is not divisible by shrink factor"},
        {"size before pixel format", &palettisedOdd, 2, false,
         "Source bitmap size is not divisible by shrink factor"},
        {"8 bits", &palettised, 2, false, "Source bitmap is not TrueColor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TBitmap> target;
        try {
            ShrinkBitmap(c.Source, target, c.Factor);
            ADD_FAILURE() << "no exception";
        } catch (const EBitmapShrinkInvalidFactor& e) {
            EXPECT_TRUE(c.InvalidFactor);
            EXPECT_EQ(std::string(e.what()), c.Message);
        } catch (const EBitmapShrinkInvalidSource& e) {
            EXPECT_FALSE(c.InvalidFactor);
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_EQ(target, nullptr);
    }
}

TEST(ShrinkBitmap, AveragesEachChannelDroppingTheRemainder) {
    TBitmap source(4, 2, 24);
    const uint8_t blue[2][4] = {{0, 1, 255, 255}, {1, 1, 255, 254}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            source.SetPixel(x, y, TRGB{10, static_cast<uint8_t>(x * 3), blue[y][x]});
    std::unique_ptr<TBitmap> target;
    ShrinkBitmap(&source, target, 2);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->Width(), 2);
    ASSERT_EQ(target->Height(), 1);
    EXPECT_EQ(target->BitsPerPixel(), 24);
    EXPECT_EQ(target->Pixel(0, 0), (TRGB{10, 1, 0}));   // greens 0 3 0 3 -> 6/4
    EXPECT_EQ(target->Pixel(1, 0), (TRGB{10, 7, 254})); // greens 6 9 6 9 -> 30/4
}

TEST(ShrinkBitmap, RowsDoNotDriftAndFactorOneCopies) {
    const TBitmap source = Gradient(6, 6);
    for (int factor : {1, 2, 3}) {
        SCOPED_TRACE(factor);
        auto target = std::make_unique<TBitmap>(1, 1, 8); // an existing target is replaced
        ShrinkBitmap(&source, target, factor);
        ASSERT_EQ(target->Width(), 6 / factor);
        ASSERT_EQ(target->Height(), 6 / factor);
        ASSERT_EQ(target->BitsPerPixel(), 24);
        for (int32_t y = 0; y < target->Height(); ++y)
            for (int32_t x = 0; x < target->Width(); ++x) {
                unsigned r = 0, g = 0, b = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx) {
                        const TRGB p = source.Pixel(x * factor + dx, y * factor + dy);
                        r += p.R;
                        g += p.G;
                        b += p.B;
                    }
                const unsigned area = static_cast<unsigned>(factor * factor);
                EXPECT_EQ(target->Pixel(x, y),
                          (TRGB{static_cast<uint8_t>(r / area), static_cast<uint8_t>(g / area),
                                static_cast<uint8_t>(b / area)}))
                    << x << "," << y;
            }
    }
}

std::vector<TBitmap> Chain(int32_t Width, int32_t Height, int Bits) {
    std::vector<TBitmap> mips;
    for (;;) {
        mips.emplace_back(Width, Height, Bits);
        if (Width == 1 && Height == 1)
            return mips;
        Width = std::max(1, Width / 2);
        Height = std::max(1, Height / 2);
    }
}

std::vector<const TBitmap*> Pointers(const std::vector<TBitmap>& Mips) {
    std::vector<const TBitmap*> result;
    for (const TBitmap& mip : Mips)
        result.push_back(&mip);
    return result;
}

TEST(CreateThumbnail, CopiesTheLargestMipThatFits) {
    std::vector<TBitmap> mips = Chain(256, 256, 8);
    TPalette palette{};
    palette[7] = TRGB{1, 2, 3};
    for (TBitmap& mip : mips) {
        mip.SetPalette(palette);
        mip.ScanLine(0)[0] = 7;
    }
    const TBitmap thumbnail = CreateThumbnail(Pointers(mips));
    EXPECT_EQ(thumbnail.Width(), 64);
    EXPECT_EQ(thumbnail.Height(), 64);
    EXPECT_EQ(thumbnail.BitsPerPixel(), 8);
    EXPECT_TRUE(thumbnail.HasPalette());
    EXPECT_EQ(thumbnail.Pixel(0, 0), (TRGB{1, 2, 3}));

    const std::vector<TBitmap> small = Chain(32, 16, 8);
    const TBitmap copy = CreateThumbnail(Pointers(small));
    EXPECT_EQ(copy.Width(), 32);
    EXPECT_EQ(copy.Height(), 16);
}

TEST(CreateThumbnail, ShrinksMipZeroWhenNoMipFits) {
    struct Case {
        int32_t Width, Height, ExpectedWidth, ExpectedHeight;
    };
    const Case cases[] = {
        {256, 128, 64, 32}, {128, 256, 32, 64}, {100, 100, 100, 100},
        {2, 256, 1, 128}, // the result width would be 0 without the floor of 1
        {128, 70, 64, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const TBitmap mip = Gradient(c.Width, c.Height);
        const TBitmap thumbnail = CreateThumbnail({&mip});
        EXPECT_EQ(thumbnail.Width(), c.ExpectedWidth);
        EXPECT_EQ(thumbnail.Height(), c.ExpectedHeight);
        EXPECT_EQ(thumbnail.BitsPerPixel(), 24);
    }
}

TEST(CreateThumbnail, ShrinksPalettisedMipsThroughTheirColours) {
    TBitmap mip(128, 128, 8);
    TPalette palette{};
    palette[1] = TRGB{200, 100, 40};
    mip.SetPalette(palette);
    for (int32_t y = 0; y < 128; ++y)
        std::fill(mip.ScanLine(y), mip.ScanLine(y) + 128, static_cast<uint8_t>(y % 2));
    const TBitmap thumbnail = CreateThumbnail({&mip});
    ASSERT_EQ(thumbnail.Width(), 64);
    EXPECT_EQ(thumbnail.Pixel(10, 10), (TRGB{100, 50, 20}));
}

TEST(CreateThumbnail, FailsClearlyWithoutUsableMips) {
    const TBitmap large = Gradient(200, 200);
    const TBitmap flat = Gradient(256, 2);
    const TBitmap noPixels(0, 300, 24);
    struct Case {
        const char* Name;
        std::vector<const TBitmap*> Mips;
        const char* Message;
        bool Shrink;
    };
    const std::vector<Case> cases = {
        {"no mips", {}, "Texture has no mips", false},
        {"empty mip 0", {&noPixels}, "Texture mip 0 has no pixels", false},
        {"200 x 200 gives factor 3",
         {&large},
         "Source bitmap size is not divisible by shrink factor",
         true},
        {"256 x 2 gives factor 4",
         {&flat},
         "Source bitmap size is not divisible by shrink factor",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            CreateThumbnail(c.Mips);
            ADD_FAILURE() << "no exception";
        } catch (const EThumbnail& e) {
            EXPECT_FALSE(c.Shrink);
            EXPECT_EQ(std::string(e.what()), c.Message);
        } catch (const EBitmapShrinkInvalidSource& e) {
            EXPECT_TRUE(c.Shrink);
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}

TEST(CreateThumbnail, PassesOverMipsWithoutPixels) {
    const TBitmap large = Gradient(128, 128);
    const TBitmap empty(0, 0, 24);
    const TBitmap small = Gradient(16, 16);
    const TBitmap thumbnail = CreateThumbnail({&large, &empty, &small});
    EXPECT_EQ(thumbnail.Width(), 16);
}

TEST(NoThumbnail, IsADarkGreyCrossOnBlack) {
    const TBitmap cross = CreateNoThumbnail();
    ASSERT_EQ(cross.Width(), 32);
    ASSERT_EQ(cross.Height(), 32);
    const TRGB grey{64, 64, 64}, black{0, 0, 0};
    int greyPixels = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const TRGB p = cross.Pixel(x, y);
            ASSERT_TRUE(p == grey || p == black) << x << "," << y;
            greyPixels += p == grey;
        }
    EXPECT_GT(greyPixels, 120);
    EXPECT_LT(greyPixels, 200);
    for (auto [X, Y] : {std::pair{1, 1}, {16, 15}, {30, 29}, {1, 29}, {30, 1}})
        EXPECT_EQ(cross.Pixel(X, Y), grey) << X << "," << Y;
    for (auto [X, Y] : {std::pair{16, 2}, {2, 16}, {29, 16}, {16, 29}})
        EXPECT_EQ(cross.Pixel(X, Y), black) << X << "," << Y;
}

} // namespace
} // namespace polyforge
