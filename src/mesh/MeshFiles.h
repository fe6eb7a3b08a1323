#pragma once
// The pieces SaveMesh is made of: the placement of the mesh in its 16-bit (or 11/10-bit)
// coordinates, and the bytes of the data file, the animation file and the class source.
// SaveMesh checks first and writes last, so everything here works in memory.

#include "mesh/Mesh.h"

#include <cstdint>
#include <string>

namespace polyforge {

// The mesh files' counts and indices are 16-bit.
constexpr std::int32_t KMaxMeshItems = 65535;

struct TMeshLayout {
    std::int32_t EnvSkin = -1;
    std::int32_t SkinCount = 0;
    TVector Min, Max, Center, Extent;
    double ScaleX = 0.0, ScaleY = 0.0, ScaleZ = 0.0;

    // Texture slot of skin K: the environment skin takes the last slot.
    std::int32_t SkinSlot(std::int32_t K) const;
};

// The checks of SaveMesh before anything is made: at most eight skins (error 2200), at most
// KMaxMeshItems vertices and triangles (error 2201), reported through Mesh.Error.
void CheckMeshFilesFit(TMesh& Mesh);

// Environment skin (warning 1100 for every environment triangle of another skin), bounding
// box, origin, extent and the scales, rounded up to five decimals. Needs a vertex.
TMeshLayout ComputeMeshLayout(TMesh& Mesh, TMeshOrigin Origin);

// Triangle type byte of the data file.
std::uint8_t TriangleType(TSkinFlags Flags);

// One vertex of the unreal format: x and y in 11 bits, z in 10.
std::uint32_t PackUnrealVertex(std::int32_t X, std::int32_t Y, std::int32_t Z);

std::string BuildDataFile(const TMesh& Mesh, const TMeshLayout& Layout);
std::string BuildAnimationFile(const TMesh& Mesh, const TMeshLayout& Layout);

// The class source; raises error 2202 (through Mesh.Error) for a value that would change what
// the game's compiler reads.
std::string BuildClassSource(TMesh& Mesh, const TMeshLayout& Layout, const std::string& Directory,
                             const std::string& ClassName, const std::string& ParentClass,
                             bool Collision, const std::string& Banner);

// "%.5f" with "." whatever the locale.
std::string FormatFixed5(double Value);

} // namespace polyforge
