// Bitmaps whose pixels stay in memory they do not own: reads come from there, writes and
// copies never go there, and a copy outlives that memory.

#include "packages/Bitmap.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace polyforge {
namespace {

using namespace testkit;

TEST(BorrowedPixels, ReadInPlaceWrittenOnlyInACopy) {
    auto memory = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> original = *memory;
    TBitmap bitmap(3, 2, 8, TBitmap::TBorrowedPixels{}, memory->data());
    ASSERT_TRUE(bitmap.Borrowed());
    EXPECT_EQ(static_cast<const TBitmap&>(bitmap).ScanLine(1), memory->data() + 3);
    EXPECT_EQ(bitmap.Pixel(2, 1), (TRGB{6, 6, 6}));

    const TBitmap copy = bitmap;
    TBitmap moved = std::move(bitmap);
    EXPECT_EQ(bitmap.Width(), 0); // NOLINT(bugprone-use-after-move): moving leaves 0 x 0
    EXPECT_TRUE(moved.Borrowed());
    moved.ScanLine(0)[0] = 9;
    EXPECT_FALSE(moved.Borrowed());
    EXPECT_EQ(*memory, original);
    EXPECT_EQ(moved.Pixel(0, 0), (TRGB{9, 9, 9}));
    EXPECT_EQ(moved.Pixel(1, 1), (TRGB{5, 5, 5}));

    memory.reset(); // the copy has pixels of its own
    EXPECT_FALSE(copy.Borrowed());
    EXPECT_TRUE(std::ranges::equal(copy.Pixels(), original));

    TBitmap colour(2, 1, 24, TBitmap::TBorrowedPixels{}, original.data());
    colour.SetPixel(1, 0, TRGB{7, 8, 9});
    EXPECT_EQ(colour.Pixel(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(colour.Pixel(1, 0), (TRGB{7, 8, 9}));
    EXPECT_EQ(original[3], 4);
    EXPECT_THROW(TBitmap(1, 1, 8, TBitmap::TBorrowedPixels{}, nullptr), std::invalid_argument);
}

TEST(BorrowedPixels, EightBitMipsKeepTheObjectsBytesAndCopiesOutliveIt) {
    TempDir dir;
    PackageWriter w;
    TTextureRecipe recipe;
    recipe.Width = 64;
    recipe.Height = 32;
    recipe.Palette = AddPalette(w, "Pal", ProceduralPalette(3));
    const int32_t tex = AddTexture(w, "Tex", recipe);
    const auto expected = MipChain(KFormatP8, 64, 32, 0, recipe.Seed);
    TUTPackage p(WritePackageFile(dir, "Borrowed", w.Build()));
    std::vector<TBitmap> copies;
    {
        TObjectRead read(p, tex);
        const auto& mips = read.As<TUTObjectClassTexture>().Mips;
        ASSERT_EQ(mips.size(), expected.size());
        for (std::size_t i = 0; i < mips.size(); ++i) {
            EXPECT_TRUE(mips[i].Borrowed());
            EXPECT_TRUE(mips[i].HasPalette());
            copies.push_back(mips[i]);
        }
    }
    // Read again: the object's data and the mips are gone; the copies are intact.
    ASSERT_FALSE(p.GetExport(tex - 1)->UTObject().Buffered());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copies[i].Width(), expected[i].Width);
        EXPECT_TRUE(std::ranges::equal(copies[i].Pixels(), expected[i].Data));
        EXPECT_TRUE(copies[i].HasPalette());
    }
}

} // namespace
} // namespace polyforge
