#pragma once
// What both front ends need around the preview renderer: the textures of a mesh's skins put
// into the slots the mesh files give them, the sheet of four views, and a rendered picture as
// a bitmap.

#include "mesh/MeshFiles.h"
#include "mesh/PreviewRenderer.h"
#include "packages/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace polyforge {

// Gives each skin of Mesh that was loaded from a package (ssPackage) mip 0 of its texture, in
// slot Layout.SkinSlot(skin); other slots are cleared. The names of the skins that have no
// texture to show (not from a package, or the texture could not be read), in skin order.
std::vector<std::string> SetPreviewSkins(TPreviewRenderer& Renderer, const TMesh& Mesh,
                                         const TMeshLayout& Layout);

// The picture as a 24-bit bitmap (the preview is opaque).
TBitmap PreviewBitmap(const TPreviewImage& Image);

// The sheet: the four named views in one picture, front and side above, top and
// three-quarter below.
constexpr TPreviewView KSheetViews[4] = {pvFront, pvSide, pvTop, pvThreeQuarter};

struct TSheetCell {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
// Where view Index (0..3 of KSheetViews) lies in a sheet of Width x Height pixels.
TSheetCell PreviewSheetCell(int Index, std::int32_t Width, std::int32_t Height);

// Draws the sheet into Pixels (Height rows of Width RGBA pixels, Stride bytes apart), each
// view at Zoom; false when the renderer's stop flag ended it.
bool RenderPreviewSheet(TPreviewRenderer& Renderer, const TPreviewOptions& Options, double Zoom,
                        std::int32_t Width, std::int32_t Height, std::uint8_t* Pixels,
                        std::size_t Stride);

} // namespace polyforge
