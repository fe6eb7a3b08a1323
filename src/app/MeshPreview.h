#pragma once
// What both front ends need around the preview renderer: the textures of a mesh's skins put
// into the slots the mesh files give them, and a rendered picture as a bitmap.

#include "mesh/MeshFiles.h"
#include "mesh/PreviewRenderer.h"
#include "packages/Bitmap.h"

#include <string>
#include <vector>

namespace polyforge {

// Gives each skin of Mesh that was loaded from a package (ssPackage) mip 0 of its texture, in
// slot Layout.SkinSlot(skin); other slots are cleared. The names of the skins that have no
// texture to show (not from a package, or the texture could not be read), in skin order.
std::vector<std::string> SetPreviewSkins(TPreviewRenderer& Renderer, const TMesh& Mesh, const TMeshLayout& Layout);

// The picture as a 24-bit bitmap (the preview is opaque).
TBitmap PreviewBitmap(const TPreviewImage& Image);

} // namespace polyforge
