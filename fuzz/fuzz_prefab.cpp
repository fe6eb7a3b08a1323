// Fuzz target of the prefab reader: reads the input as a prefab and builds the three output
// files in memory. The mesh unit's own errors and the input/output error are expected;
// anything else (another exception, a crash, a leak, a hang) is a finding.

#include "FuzzInput.h"
#include "mesh/Mesh.h"
#include "mesh/MeshErrors.h"
#include "mesh/MeshFiles.h"
#include "support/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    using namespace polyforge;
    static const auto path = fuzz::InputPath(".t3d");
    if (!fuzz::WriteInput(path, Data, Size))
        return 0;
    TMesh mesh;
    try {
        mesh.LoadPrefab(path);
        if (mesh.TriangleCount() == 0 || mesh.SkinCount() > 8 || mesh.VertexCount() > 65535 ||
            mesh.TriangleCount() > 65535)
            return 0;
        for (const auto& format : {mfUnreal, mfDeusEx}) {
            mesh.Format = format;
            const TMeshLayout layout = ComputeMeshLayout(mesh, moCenter);
            (void)BuildDataFile(mesh, layout);
            (void)BuildAnimationFile(mesh, layout);
            (void)BuildClassSource(mesh, layout, "/game/Fuzz/", "Fuzz", "Decoration", true, "Fuzz");
        }
    } catch (const EPrefab&) {
    } catch (const EMesh&) {
    } catch (const EInOutError&) {
    }
    return 0;
}
