#include "app/MeshPreview.h"
#include "app/PreviewLabels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

struct TCanvas {
    std::int32_t Width, Height;
    std::vector<std::uint8_t> Rgba;
    TCanvas(std::int32_t W, std::int32_t H)
        : Width(W), Height(H), Rgba(static_cast<std::size_t>(W * H) * 4, 100) {}
    std::uint8_t At(std::int32_t X, std::int32_t Y) const {
        return Rgba[(static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(X)) *
                    4];
    }
    std::size_t Stride() const { return static_cast<std::size_t>(Width) * 4; }
};

// Rows of a drawn text: '#' light, 's' shadow, '.' untouched.
std::vector<std::string> Rows(const TCanvas& C) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < C.Height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < C.Width; ++x)
            row += C.At(x, y) == KLabelLight ? '#' : C.At(x, y) == 100 ? '.' : 's';
        rows.push_back(row);
    }
    return rows;
}

TEST(PreviewLabels, LettersScaleAndCastAShadow) {
    TCanvas canvas(8, 10);
    DrawPreviewLabel(canvas.Rgba.data(), canvas.Stride(), canvas.Width, canvas.Height, 1, 1, "t",
                     1);
    const std::vector<std::string> expected = {
        "........", ".#####..", "..s#sss.", "...#s...", "...#s...",
        "...#s...", "...#s...", "...#s...", "....s...", "........",
    };
    EXPECT_EQ(Rows(canvas), expected);

    // Twice the size; what is not a letter or a dash stays blank; nothing is written outside.
    TCanvas big(14, 6);
    DrawPreviewLabel(big.Rgba.data(), big.Stride(), big.Width, big.Height, -2, -4, "?-", 2);
    const std::vector<std::string> dash = {
        "..............", "..............", "..........####",
        "..........####", "............ss", "............ss",
    };
    EXPECT_EQ(Rows(big), dash);
}

TEST(PreviewLabels, EachQuarterOfTheSheetIsNamedInItsCorner) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{64, 48}, std::pair{3, 3}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TCanvas sheet(w, h);
        LabelPreviewSheet(sheet.Rgba.data(), sheet.Stride(), w, h);
        if (w < 10)
            continue; // too small for a letter: clipped, nothing else
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const TSheetCell cell = PreviewSheetCell(i, w, h);
            int light = 0, below = 0;
            for (std::int32_t y = cell.Y; y < cell.Y + cell.Height; ++y)
                for (std::int32_t x = cell.X; x < cell.X + cell.Width; ++x)
                    if (sheet.At(x, y) == KLabelLight)
                        (y < cell.Y + std::max(cell.Height / 3, 16) ? light : below) += 1;
            EXPECT_GT(light, 0);
            EXPECT_EQ(below, 0) << "the label keeps to the top of its quarter";
        }
    }
}

} // namespace
} // namespace polyforge
