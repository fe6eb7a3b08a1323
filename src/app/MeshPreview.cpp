#include "app/MeshPreview.h"

#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"

#include <exception>

namespace polyforge {

namespace {

// True when the skin's texture gave a picture.
bool SetSkinTexture(TPreviewRenderer& Renderer, int Slot, const TMesh& Mesh, const TSkin& Skin) {
    if (Skin.Source != ssPackage || Skin.Package < 0 || Skin.Package >= Mesh.PackageCount())
        return false;
    const auto& package = Mesh.Packages[static_cast<std::size_t>(Skin.Package)].UTPackage;
    if (!package)
        return false;
    try {
        const std::int32_t index = FindTexture(*package, Skin.Name);
        TUTExportTableObjectData* row = index < 0 ? nullptr : package->GetExport(index);
        if (row == nullptr)
            return false;
        auto* texture = dynamic_cast<TUTObjectClassTexture*>(&row->UTObject());
        if (texture == nullptr)
            return false;
        TUTObjectRead read(*texture);
        const TBitmap* mip = texture->GetMip(0);
        if (mip == nullptr || mip->Empty())
            return false;
        Renderer.SetSkin(Slot, *mip);
        return true;
    } catch (const std::exception&) {
        // A texture the reader cannot decode is shown as an untextured slot.
        return false;
    }
}

} // namespace

std::vector<std::string> SetPreviewSkins(TPreviewRenderer& Renderer, const TMesh& Mesh,
                                         const TMeshLayout& Layout) {
    Renderer.ClearSkins();
    std::vector<std::string> missing;
    for (std::int32_t k = 0; k < Mesh.SkinCount(); ++k) {
        const TSkin& skin = Mesh.Skins[static_cast<std::size_t>(k)];
        if (!SetSkinTexture(Renderer, Layout.SkinSlot(k), Mesh, skin))
            missing.push_back(skin.Name);
    }
    return missing;
}

TBitmap PreviewBitmap(const TPreviewImage& Image) {
    TBitmap bitmap(Image.Width, Image.Height, 24, TBitmap::TUndefinedPixels{});
    for (std::int32_t y = 0; y < Image.Height; ++y) {
        std::uint8_t* out = bitmap.ScanLine(y);
        const std::uint8_t* in = Image.Rgba.data() + static_cast<std::size_t>(y) *
                                                         static_cast<std::size_t>(Image.Width) * 4;
        for (std::int32_t x = 0; x < Image.Width; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return bitmap;
}

TSheetCell PreviewSheetCell(int Index, std::int32_t Width, std::int32_t Height) {
    const std::int32_t left = Width / 2, top = Height / 2;
    const bool right = Index % 2 != 0, bottom = Index / 2 != 0;
    return {right ? left : 0, bottom ? top : 0, right ? Width - left : left,
            bottom ? Height - top : top};
}

bool RenderPreviewSheet(TPreviewRenderer& Renderer, const TPreviewOptions& Options, double Zoom,
                        std::int32_t Width, std::int32_t Height, std::uint8_t* Pixels,
                        std::size_t Stride) {
    for (int i = 0; i < 4; ++i) {
        const TSheetCell cell = PreviewSheetCell(i, Width, Height);
        TPreviewCamera camera = PreviewViewCamera(KSheetViews[i]);
        camera.Zoom = Zoom;
        std::uint8_t* corner = Pixels + static_cast<std::size_t>(cell.Y) * Stride +
                               static_cast<std::size_t>(cell.X) * 4;
        if (!Renderer.Render(camera, Options, cell.Width, cell.Height, corner, Stride))
            return false;
    }
    return true;
}

} // namespace polyforge
