#pragma once
// Prefab text as UnrealEd writes it, for tests, benchmarks and fuzz seeds.

#include "mesh/Prefab.h"

#include <filesystem>
#include <string>
#include <vector>

namespace polyforge::testkit {

struct TPolygonText {
    std::string Texture; // value of the texture item; none when empty
    std::string Flags;   // value of the flags item; none when empty
    TVector Origin;
    TVector Normal;
    TVector TextureU{1, 0, 0};
    TVector TextureV{0, 0, -1};
    int PanU = 0;
    int PanV = 0;
    std::vector<TVector> Vertices;
};

// "+00128.000000": the signed, zero-padded notation of the editor, "." whatever the locale.
std::string PrefabNumber(double Value);
std::string PrefabVector(const TVector& V);

// One "Begin Polygon" ... "End Polygon" block, lines ended by CR LF.
std::string PolygonText(const TPolygonText& Polygon);
// "Begin PolyList", the polygons, "End PolyList".
std::string PrefabText(const std::vector<TPolygonText>& Polygons);

// A flat grid of Columns x Rows quads 16 units apart, cycling through Textures: (Columns + 1)
// x (Rows + 1) vertices and 2 x Columns x Rows triangles.
std::string GridPrefab(int Columns, int Rows, const std::vector<std::string>& Textures);

// Writes Text to FileName as it stands (binary); throws std::runtime_error when it cannot.
void WriteTextFile(const std::filesystem::path& FileName, const std::string& Text);
// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& FileName);

} // namespace polyforge::testkit
