#pragma once
// Names written into a preview picture without a font library: a small built-in pixel font
// for the command line's sheet of views (the wizard paints its own, localised labels).

#include <cstddef>
#include <cstdint>
#include <string>

namespace polyforge {

// Writes Text (letters, "-" and blanks; lower case is drawn as upper case, other characters as
// blanks) at X, Y into Pixels (Height rows of Width RGBA pixels, Stride bytes apart), each
// pixel of the 5 x 7 font Scale pixels wide, light on a dark shadow; clipped to the picture.
void DrawPreviewLabel(std::uint8_t* Pixels, std::size_t Stride, std::int32_t Width,
                      std::int32_t Height, std::int32_t X, std::int32_t Y, const std::string& Text,
                      std::int32_t Scale);

// The name of each view in the corner of its quarter of a sheet (PreviewSheetCell), as the
// command line's --view names them.
void LabelPreviewSheet(std::uint8_t* Pixels, std::size_t Stride, std::int32_t Width,
                       std::int32_t Height);

// The light colour of the labels (R, G, B); the shadow is near black.
constexpr std::uint8_t KLabelLight = 235;

} // namespace polyforge
