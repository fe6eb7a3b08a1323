#pragma once
// The mesh that carries one prefab through the conversion: triangles over shared vertices
// with byte-range texture coordinates, its skins and the texture packages they come from.

#include "mesh/MeshErrors.h"
#include "mesh/Prefab.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace polyforge {

class TUTPackage;

enum TMeshFormat : std::uint8_t { mfUnreal = 0, mfDeusEx = 1 };
enum TMeshOrigin : std::uint8_t { moOrigin = 0, moCenter = 1 };
enum TSkinSource : std::uint8_t { ssNone = 0, ssPackage = 1, ssName = 2 };
enum TSkinFlag : std::uint8_t {
    sfMasked = 0,
    sfTransparent = 1,
    sfModulate = 2,
    sfTwoSided = 3,
    sfUnlit = 4,
    sfEnvironment = 5,
    sfNoSmooth = 6,
};

// A set of TSkinFlag in one byte, bit n for the member with ordinal n.
struct TSkinFlags {
    std::uint8_t Bits = 0;

    bool Has(TSkinFlag Flag) const { return (Bits >> Flag) & 1u; }
    void Include(TSkinFlag Flag) { Bits = static_cast<std::uint8_t>(Bits | (1u << Flag)); }
    bool operator==(const TSkinFlags&) const = default;
};

struct TTexCoord {
    std::int32_t U = 0;
    std::int32_t V = 0;
    bool operator==(const TTexCoord&) const = default;
};

struct TTriangle {
    std::int32_t Skin = 0;
    std::array<std::int32_t, 3> Vertex{};
    std::array<TTexCoord, 3> TexCoords{};
    TSkinFlags Flags;
};

struct TSkin {
    TSkinSource Source = ssNone;
    TSkinFlags Flags;
    std::int32_t USize = 256;
    std::int32_t VSize = 256;
    std::string Name;
    std::int32_t Package = -1;
    std::string Group;
};

// A texture package opened for the skins; the mesh owns it until Clear.
struct TPackage {
    std::shared_ptr<TUTPackage> UTPackage;
    bool Used = false;
    std::string Name;     // file name without folder and extension: the game's package name
    std::string FileName; // path of the package file
};

// Remainder of A / B with truncating division, plus B when negative (0..B-1 for B > 0).
std::int32_t PositiveMod(std::int32_t A, std::int32_t B);

// The pan that places the range Min..Max (coordinates without pan) inside one 256-unit tile,
// moving the texture as little as possible; -Min for a range of 256 or more.
std::int32_t FitPan(std::int32_t Pan, std::int32_t Min, std::int32_t Max);

// True for the texture classes ("Texture", "FireTexture", "IceTexture", "WaterTexture",
// "WaveTexture", "WetTexture", "ScriptedTexture"), without regard to case.
bool IsTextureClassName(const std::string& ClassName);

// Export index of the first export named Name (without regard to case) whose class is a
// texture class; negative when there is none. Passes on the package reader's errors.
std::int32_t FindTexture(const TUTPackage& Package, const std::string& Name);

// The mesh's vertices and the index that finds a position among them, changed only
// together, so that the index is in step with every change. Reads as a vector of TVector.
class TVertexList {
public:
    using const_iterator = std::vector<TVector>::const_iterator;

    TVertexList() = default;
    TVertexList(std::initializer_list<TVector> Positions) { Assign(Positions); }
    TVertexList& operator=(std::initializer_list<TVector> Positions) {
        Assign(Positions);
        return *this;
    }

    // Index of Position (exact equality, 0.0 equals -0.0); appended when new.
    std::int32_t Add(const TVector& Position);
    // Replaces every position; of equal ones, the first is the one Add finds.
    void Assign(std::vector<TVector> Positions);
    void Clear();

    std::size_t size() const noexcept { return FPositions.size(); }
    bool empty() const noexcept { return FPositions.empty(); }
    const TVector& operator[](std::size_t Index) const { return FPositions[Index]; }
    const_iterator begin() const noexcept { return FPositions.begin(); }
    const_iterator end() const noexcept { return FPositions.end(); }

private:
    struct TKey {
        double X, Y, Z;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& Key) const noexcept;
    };
    // Adding 0.0 turns -0.0 into 0.0, which the prefab's equality treats as the same position.
    static TKey KeyOf(const TVector& Position) {
        return {Position.X + 0.0, Position.Y + 0.0, Position.Z + 0.0};
    }

    std::vector<TVector> FPositions;
    std::unordered_map<TKey, std::int32_t, TKeyHash> FIndex;
};

class TMesh {
public:
    using TMeshMessageEvent = std::function<void(TMesh& Sender, int Code, const std::string& Text)>;

    TMeshMessageEvent OnError;
    TMeshMessageEvent OnWarning;
    std::int32_t PolygonCount = 0;
    // The prefab line being read while LoadPrefab reports, so that a front can say where;
    // 0 outside a line.
    std::int32_t ReportLine = 0;
    TMeshFormat Format = mfUnreal;
    std::vector<TTriangle> Triangles;
    std::vector<TPackage> Packages;
    std::vector<TSkin> Skins;
    TVertexList Vertices;

    std::int32_t TriangleCount() const { return static_cast<std::int32_t>(Triangles.size()); }
    std::int32_t PackageCount() const { return static_cast<std::int32_t>(Packages.size()); }
    std::int32_t SkinCount() const { return static_cast<std::int32_t>(Skins.size()); }
    std::int32_t VertexCount() const { return static_cast<std::int32_t>(Vertices.size()); }

    // Drops everything, packages included; Format stays.
    void Clear();
    // Drops triangles, vertices and the polygon count; skins and packages stay.
    void ClearGeometry();
    void ClearEvents();

    // Reports an error: calls OnError when assigned, then raises the exception class of Code
    // with Text, the same with or without the event. A code without a class returns.
    void Error(int Code, const std::string& Text);
    void Warning(int Code, const std::string& Text);

    // Index of Position in Vertices (exact equality, 0.0 equals -0.0); appended when new.
    std::int32_t AddVertex(const TVector& Position);
    // Index of the new triangle, or -1 (nothing added) when two corners are the same vertex.
    std::int32_t AddTriangle(const std::array<std::int32_t, 3>& Vertex,
                             const std::array<TTexCoord, 3>& TexCoords, std::int32_t Skin,
                             TSkinFlags Flags);
    // Index of the skin named Name (without regard to case); a new one is appended.
    std::int32_t AddSkin(const std::string& Name);
    // Turns a polygon into fan triangles with fitted texture coordinates.
    void AddPolygon(const TPrefabPolygon& Polygon);

    // Index of Package in Packages (the very object); appended, unused, when new.
    std::int32_t AddPackage(const std::shared_ptr<TUTPackage>& Package);
    // Resolves Skin (one of Skins) from the texture of its name in PackageFile: source,
    // package, name, group, size and flags. The file is opened once and kept in Packages.
    // False, without raising, for another Source, a file that cannot be read, a texture the
    // file does not hold or cannot give a size; fields set before the failure keep their
    // new values, the sizes never become 0.
    bool LoadSkin(TSkin& Skin, TSkinSource Source, const std::string& PackageFile);

    // Reads the first polygon list of a prefab file into the mesh (adds to what it holds).
    void LoadPrefab(const std::filesystem::path& FileName);

    // Writes Directory/Models/<ClassName>_d.3d and _a.3d and Directory/Classes/<ClassName>.uc,
    // creating the folders when missing. A mesh without triangles writes nothing.
    void SaveMesh(const std::filesystem::path& Directory, const std::string& ClassName,
                  const std::string& ParentClass, bool Collision, TMeshOrigin Origin,
                  const std::string& Banner);

private:
    // Step 3 of AddSkin: a new skin is offered to the mesh's packages, which may resolve it.
    // Nothing happens while Packages is empty.
    void OfferSkinToPackages(std::int32_t SkinIndex);
    void RebuildSkinIndex();

    // A lookup beside the public list; rebuilt when the list was changed from outside.
    std::unordered_map<std::string, std::int32_t> FSkinIndex;
};

} // namespace polyforge
