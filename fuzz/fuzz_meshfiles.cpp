// Fuzz target of the mesh file reader and the preview renderer: reads the two files of the
// input (see MeshFilesInput.h) and draws what they hold from every view, with a texture, the
// wireframe and the cylinder. The reader's own error is expected; anything else (another
// exception, a crash, a leak, a hang) is a finding.

#include "mesh/MeshErrors.h"
#include "mesh/MeshReader.h"
#include "mesh/PreviewRenderer.h"
#include "MeshFilesInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    using namespace polyforge;
    const auto input = fuzz::UnpackMeshFiles({reinterpret_cast<const char*>(Data), Size});
    if (!input)
        return 0;
    const std::uint8_t format = input->Format;
    TMeshReadOptions options;
    if (format % 3)
        options.Format = format % 3 == 1 ? mfUnreal : mfDeusEx;
    options.MaxAnimationBytes = 1u << 20;
    try {
        const TMeshFile mesh =
            ParseMeshFiles(input->Data, input->Animation, "fuzz_d.3d", "fuzz_a.3d", options);
        TPreviewRenderer renderer;
        renderer.SetMesh(mesh, 0);
        TBitmap texture(3, 5, 8);
        texture.ScanLine(1)[1] = 7;
        for (int slot = 0; slot < 8; slot += 2)
            renderer.SetSkin(slot, texture);
        TPreviewOptions drawing;
        drawing.Wireframe = true;
        drawing.Bilinear = format & 4;
        drawing.CollisionCylinder = true;
        drawing.CollisionRadius = renderer.Radius();
        drawing.CollisionHeight = renderer.Radius() / 2;
        TPreviewImage image;
        for (const TPreviewView view : {pvFront, pvSide, pvTop, pvThreeQuarter}) {
            TPreviewCamera camera = PreviewViewCamera(view);
            camera.Zoom = (format & 8) ? 0.1 : 1.0;
            renderer.Render(camera, drawing, 24, 16, image);
        }
    } catch (const EModel&) {
    }
    return 0;
}
