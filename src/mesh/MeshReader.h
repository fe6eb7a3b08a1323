#pragma once
// The two vertex mesh files read back, ours or another tool's: triangles with their type,
// texture number and byte texture coordinates, and every animation frame's stored vertices.
// Damaged files raise EModelInvalidFile naming the file and the fault, never more.

#include "mesh/Mesh.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge {

struct TMeshFileTriangle {
    std::array<std::uint16_t, 3> Vertex{};
    std::uint8_t Type =
        0; // TriangleType: low nibble the kind, 0x10 unlit, 0x40 environment, 0x80 no smoothing
    std::uint8_t Color = 0;
    std::array<std::uint8_t, 3> U{};
    std::array<std::uint8_t, 3> V{};
    std::uint8_t TextureNum = 0; // the skin slot
    std::uint8_t Flags = 0;
};

// A vertex in the stored integer units, sign-extended from its bits.
struct TMeshFileVertex {
    std::int32_t X = 0, Y = 0, Z = 0;
    bool operator==(const TMeshFileVertex&) const = default;
};

struct TMeshFile {
    TMeshFormat Format = mfUnreal;
    std::int32_t VertexCount = 0;
    // The frames of the animation file, decoded or not.
    std::int32_t FrameCount = 0;
    std::vector<TMeshFileTriangle> Triangles;
    // The decoded frames' vertices, VertexCount of each, frame after frame from FirstFrame.
    std::vector<TMeshFileVertex> Vertices;
    std::int32_t FirstFrame = 0;

    // The vertices of frame Index; empty for a frame the counts or the decoded vertices do
    // not hold.
    std::span<const TMeshFileVertex> Frame(std::int32_t Index) const;
};

struct TMeshReadOptions {
    // The vertex format; without it the sizes decide, and a file whose sizes fit both fails.
    std::optional<TMeshFormat> Format;
    // Largest animation file; a larger one fails before anything is allocated.
    std::uint64_t MaxAnimationBytes = 256u << 20;
    // The frames decoded: DecodedFrames of them (all when not given) from FirstFrame, as far
    // as the file holds them. Only their bytes are read, so memory goes with what is used.
    std::int32_t FirstFrame = 0;
    std::optional<std::int32_t> DecodedFrames;
};

// The animation file beside a data file: "_d.3d" (any case) becomes "_a.3d", with the case of
// the letters kept. Empty when the name does not end in "_d.3d".
std::filesystem::path AnimationFileFor(const std::filesystem::path& DataFile);

// The bytes of the two files; the names serve the messages.
TMeshFile ParseMeshFiles(std::string_view Data, std::string_view Animation,
                         const std::string& DataName, const std::string& AnimationName,
                         const TMeshReadOptions& Options = {});

// Reads both files: EInOutError when one cannot be read, EModelInvalidFile when one is damaged.
TMeshFile ReadMeshFiles(const std::filesystem::path& DataFile,
                        const std::filesystem::path& AnimationFile,
                        const TMeshReadOptions& Options = {});

struct TMeshLayout;

// What SaveMesh would write, made in memory (with its checks, through Mesh's reporting) and
// read back: the mesh as the game will get it. Layout receives the placement and scales.
TMeshFile BuildMeshFiles(TMesh& Mesh, TMeshOrigin Origin, TMeshLayout& Layout);

} // namespace polyforge
