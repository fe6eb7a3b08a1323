#pragma once
// Geometry of a prefab as the reader hands it to the mesh.

#include <cstdint>
#include <string>
#include <vector>

namespace polyforge {

struct TVector {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// Polygon flag bits of the editor that the conversion interprets.
enum TPolygonFlag : std::uint32_t {
    pfInvisible = 0x1,
    pfMasked = 0x2,
    pfTranslucent = 0x4,
    pfModulated = 0x40,
    pfTwoSided = 0x100,
    pfNoSmooth = 0x800,
    pfUnlit = 0x400000,
    pfMirrored = 0x8000000,
};

// One polygon as read from the prefab file.
struct TPrefabPolygon {
    std::string Texture = "None";
    std::uint32_t Flags = 0;
    TVector Origin;
    TVector TextureU;
    TVector TextureV;
    std::int32_t PanU = 0;
    std::int32_t PanV = 0;
    std::vector<TVector> Vertices;
};

} // namespace polyforge
