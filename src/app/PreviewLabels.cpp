#include "app/PreviewLabels.h"

#include "app/MeshPreview.h"

#include <algorithm>
#include <array>

namespace polyforge {
namespace {

constexpr int KGlyphWidth = 5, KGlyphHeight = 7;

// Rows from the top, the leftmost pixel in the highest of five bits.
using TGlyph = std::array<std::uint8_t, KGlyphHeight>;
constexpr TGlyph KLetters[26] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // A B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}, // C D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // E F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // G H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // I J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // K L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // M N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // O P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // Q R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // S T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // U V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // W X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Y Z
};
constexpr TGlyph KDash = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
constexpr TGlyph KBlank = {};

const TGlyph& GlyphOf(char C) {
    if (C >= 'a' && C <= 'z')
        C = static_cast<char>(C - 'a' + 'A');
    if (C >= 'A' && C <= 'Z')
        return KLetters[C - 'A'];
    return C == '-' ? KDash : KBlank;
}

void FillBlock(std::uint8_t* Pixels, std::size_t Stride, std::int32_t Width, std::int32_t Height,
               std::int32_t X, std::int32_t Y, std::int32_t Side, std::uint8_t Value) {
    const std::int32_t x0 = std::max(X, 0), x1 = std::min(X + Side, Width);
    const std::int32_t y0 = std::max(Y, 0), y1 = std::min(Y + Side, Height);
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) {
            std::uint8_t* p =
                Pixels + static_cast<std::size_t>(y) * Stride + static_cast<std::size_t>(x) * 4;
            p[0] = p[1] = p[2] = Value;
            p[3] = 255;
        }
}

} // namespace

void DrawPreviewLabel(std::uint8_t* Pixels, std::size_t Stride, std::int32_t Width,
                      std::int32_t Height, std::int32_t X, std::int32_t Y, const std::string& Text,
                      std::int32_t Scale) {
    Scale = std::clamp(Scale, 1, 64);
    // The shadow first, one font pixel down and right, then the light letters over it.
    for (const bool shadow : {true, false}) {
        const std::int32_t offset = shadow ? Scale : 0;
        for (std::size_t i = 0; i < Text.size(); ++i) {
            const TGlyph& glyph = GlyphOf(Text[i]);
            const std::int32_t left =
                X + static_cast<std::int32_t>(i) * (KGlyphWidth + 1) * Scale + offset;
            if (left >= Width)
                break;
            for (int row = 0; row < KGlyphHeight; ++row)
                for (int column = 0; column < KGlyphWidth; ++column)
                    if (glyph[static_cast<std::size_t>(row)] & (0x10 >> column))
                        FillBlock(Pixels, Stride, Width, Height, left + column * Scale,
                                  Y + row * Scale + offset, Scale, shadow ? 16 : KLabelLight);
        }
    }
}

void LabelPreviewSheet(std::uint8_t* Pixels, std::size_t Stride, std::int32_t Width,
                       std::int32_t Height) {
    static const char* const names[4] = {"front", "side", "top", "three-quarter"};
    for (int i = 0; i < 4; ++i) {
        const TSheetCell cell = PreviewSheetCell(i, Width, Height);
        // About one twentieth of the quarter's height, and never wider than the quarter.
        const std::int32_t scale = std::clamp(std::min(cell.Height / 120, cell.Width / 160), 1, 8);
        DrawPreviewLabel(Pixels + static_cast<std::size_t>(cell.Y) * Stride +
                             static_cast<std::size_t>(cell.X) * 4,
                         Stride, cell.Width, cell.Height, 4 * scale, 4 * scale, names[i], scale);
    }
}

} // namespace polyforge
