// SaveMesh and the two vertex mesh files.

#include "mesh/MeshFiles.h"
#include "mesh/MeshMath.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/FolderLock.h"
#include "support/PathText.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace polyforge {
namespace {

void PutU16(std::string& Out, std::size_t At, std::uint32_t Value) {
    Out[At] = static_cast<char>(Value & 0xFF);
    Out[At + 1] = static_cast<char>((Value >> 8) & 0xFF);
}

void PutU32(std::string& Out, std::size_t At, std::uint32_t Value) {
    PutU16(Out, At, Value & 0xFFFF);
    PutU16(Out, At + 2, Value >> 16);
}

// The scale is rounded up to the five decimals the class source prints, so that the vertices
// are stored with the very scale the game applies.
double RoundScaleUp(long double T) {
    return static_cast<double>(std::ceil(T * 100000.0L) / 100000.0L);
}

long double Larger(long double A, long double B) {
    return B > A ? B : A;
}

void CreateFolder(const std::filesystem::path& Folder) {
    std::error_code ec;
    std::filesystem::create_directories(Folder, ec);
    if (ec || !std::filesystem::is_directory(Folder, ec))
        throw EInOutError("Cannot create folder " + Folder.string() +
                          (ec ? ": " + ec.message() : std::string()));
}

} // namespace

std::int32_t TMeshLayout::SkinSlot(std::int32_t K) const {
    if (EnvSkin < 0 || K < EnvSkin)
        return K;
    if (K == EnvSkin)
        return SkinCount - 1;
    return K - 1;
}

TMeshLayout ComputeMeshLayout(TMesh& Mesh, TMeshOrigin Origin) {
    TMeshLayout l;
    l.SkinCount = Mesh.SkinCount();
    for (const auto& t : Mesh.Triangles) {
        if (!t.Flags.Has(sfEnvironment) || t.Skin == l.EnvSkin)
            continue;
        if (l.EnvSkin < 0)
            l.EnvSkin = t.Skin;
        else if (t.Skin >= 0 && t.Skin < Mesh.SkinCount())
            Mesh.Warning(mcSecondEnvironmentSkin,
                         Mesh.Skins[static_cast<std::size_t>(t.Skin)].Name);
    }

    if (Mesh.Vertices.empty())
        return l;
    l.Min = l.Max = Mesh.Vertices[0];
    for (const auto& v : Mesh.Vertices) {
        l.Min.X = std::min(l.Min.X, v.X);
        l.Min.Y = std::min(l.Min.Y, v.Y);
        l.Min.Z = std::min(l.Min.Z, v.Z);
        l.Max.X = std::max(l.Max.X, v.X);
        l.Max.Y = std::max(l.Max.Y, v.Y);
        l.Max.Z = std::max(l.Max.Z, v.Z);
    }

    const auto half = [](double A, double B) {
        return static_cast<double>((static_cast<long double>(A) + B) / 2);
    };
    const auto halfSize = [](double A, double B) {
        return static_cast<double>((static_cast<long double>(B) - A) / 2);
    };
    const auto larger = [](double A, double B) { return std::max(std::fabs(A), std::fabs(B)); };
    if (Origin == moCenter) {
        l.Center = {half(l.Min.X, l.Max.X), half(l.Min.Y, l.Max.Y), half(l.Min.Z, l.Max.Z)};
        l.Extent = {halfSize(l.Min.X, l.Max.X), halfSize(l.Min.Y, l.Max.Y),
                    halfSize(l.Min.Z, l.Max.Z)};
    } else {
        l.Center = {};
        l.Extent = {larger(l.Min.X, l.Max.X), larger(l.Min.Y, l.Max.Y), larger(l.Min.Z, l.Max.Z)};
    }

    if (Mesh.Format == mfDeusEx) {
        const long double t =
            static_cast<long double>(std::max({l.Extent.X, l.Extent.Y, l.Extent.Z})) / 32767;
        l.ScaleX = l.ScaleY = l.ScaleZ = RoundScaleUp(t);
    } else {
        const long double t =
            Larger(static_cast<long double>(std::max(l.Extent.X, l.Extent.Y)) / 1023,
                   static_cast<long double>(l.Extent.Z) / 511);
        l.ScaleX = l.ScaleY = RoundScaleUp(t);
        l.ScaleZ = 2 * l.ScaleX;
    }
    return l;
}

std::uint8_t TriangleType(TSkinFlags Flags) {
    std::uint8_t type = 0;
    if (Flags.Has(sfTransparent))
        type = 2;
    else if (Flags.Has(sfMasked))
        type = 3;
    else if (Flags.Has(sfModulate))
        type = 4;
    else if (Flags.Has(sfTwoSided))
        type = 1;
    if (Flags.Has(sfUnlit))
        type |= 0x10;
    if (Flags.Has(sfEnvironment))
        type |= 0x40;
    if (Flags.Has(sfNoSmooth))
        type |= 0x80;
    return type;
}

std::uint32_t PackUnrealVertex(std::int32_t X, std::int32_t Y, std::int32_t Z) {
    const auto x = static_cast<std::uint32_t>(X) & 0x7FFu;
    const auto y = static_cast<std::uint32_t>(Y) & 0x7FFu;
    const auto z = static_cast<std::uint32_t>(Z) & 0x3FFu;
    return x | (y << 11) | (z << 22);
}

std::string BuildDataFile(const TMesh& Mesh, const TMeshLayout& Layout) {
    constexpr std::size_t KHeader = 48, KRecord = 16;
    std::string out(KHeader + KRecord * Mesh.Triangles.size(), '\0');
    PutU16(out, 0, static_cast<std::uint32_t>(Mesh.TriangleCount()) & 0xFFFF);
    PutU16(out, 2, static_cast<std::uint32_t>(Mesh.VertexCount()) & 0xFFFF);
    std::size_t at = KHeader;
    for (const auto& t : Mesh.Triangles) {
        for (int c = 0; c < 3; ++c) {
            PutU16(out, at + 2 * static_cast<std::size_t>(c),
                   static_cast<std::uint32_t>(t.Vertex[c]) & 0xFFFF);
            out[at + 8 + 2 * static_cast<std::size_t>(c)] =
                static_cast<char>(t.TexCoords[c].U & 0xFF);
            out[at + 9 + 2 * static_cast<std::size_t>(c)] =
                static_cast<char>(t.TexCoords[c].V & 0xFF);
        }
        out[at + 6] = static_cast<char>(TriangleType(t.Flags));
        out[at + 14] = static_cast<char>(Layout.SkinSlot(std::max(0, t.Skin)) & 0xFF);
        at += KRecord;
    }
    return out;
}

std::string BuildAnimationFile(const TMesh& Mesh, const TMeshLayout& Layout) {
    const bool deusEx = Mesh.Format == mfDeusEx;
    const std::size_t entry = deusEx ? 8 : 4;
    std::string out(4 + entry * Mesh.Vertices.size(), '\0');
    PutU16(out, 0, 1);
    PutU16(out, 2, static_cast<std::uint32_t>(Mesh.Vertices.size() * entry) & 0xFFFF);
    const auto stored = [](double P, double Center, double Scale) {
        return meshmath::TruncInt32((static_cast<long double>(P) - Center) / Scale);
    };
    std::size_t at = 4;
    for (const auto& v : Mesh.Vertices) {
        const auto x = stored(v.X, Layout.Center.X, Layout.ScaleX);
        const auto y = stored(v.Y, Layout.Center.Y, Layout.ScaleY);
        const auto z = stored(v.Z, Layout.Center.Z, Layout.ScaleZ);
        if (deusEx) {
            PutU16(out, at, static_cast<std::uint32_t>(x) & 0xFFFF);
            PutU16(out, at + 2, static_cast<std::uint32_t>(y) & 0xFFFF);
            PutU16(out, at + 4, static_cast<std::uint32_t>(z) & 0xFFFF);
        } else {
            PutU32(out, at, PackUnrealVertex(x, y, z));
        }
        at += entry;
    }
    return out;
}

void CheckMeshFilesFit(TMesh& Mesh) {
    if (Mesh.SkinCount() > 8)
        Mesh.Error(mcTooManySkins, std::to_string(Mesh.SkinCount()));
    // Counts and indices beyond 16 bits would silently wrap in the files.
    if (Mesh.VertexCount() > KMaxMeshItems)
        Mesh.Error(mcTooLarge, std::to_string(Mesh.VertexCount()) +
                                   " vertices exceed the limit of " +
                                   std::to_string(KMaxMeshItems) + " of the mesh files");
    if (Mesh.TriangleCount() > KMaxMeshItems)
        Mesh.Error(mcTooLarge, std::to_string(Mesh.TriangleCount()) +
                                   " triangles exceed the limit of " +
                                   std::to_string(KMaxMeshItems) + " of the mesh files");
}

void TMesh::SaveMesh(const std::filesystem::path& Directory, const std::string& ClassName,
                     const std::string& ParentClass, bool Collision, TMeshOrigin Origin,
                     const std::string& Banner) {
    if (Triangles.empty())
        return;
    CheckMeshFilesFit(*this);

    const TMeshLayout layout = ComputeMeshLayout(*this, Origin);
    std::string base = Directory.string();
    if (base.empty() || base.back() != std::filesystem::path::preferred_separator)
        base += std::filesystem::path::preferred_separator;
    // Everything is made (and checked) before the first folder or file is touched.
    const std::string data = BuildDataFile(*this, layout);
    const std::string animation = BuildAnimationFile(*this, layout);
    const std::string source =
        BuildClassSource(*this, layout, base, ClassName, ParentClass, Collision, Banner);

    const auto models = Directory / "Models";
    const auto classes = Directory / "Classes";
    CreateFolder(Directory);
    CreateFolder(models);
    CreateFolder(classes);
    // All three or none: a mesh without its class (or the reverse) would not build. Another
    // program converting into the same folder waits, so the three are one conversion's.
    const TFolderLock lock(Directory);
    WriteFilesAtomic({{models / PathFromUtf8(ClassName + "_d.3d"), data},
                      {models / PathFromUtf8(ClassName + "_a.3d"), animation},
                      {classes / PathFromUtf8(ClassName + ".uc"), source}});
}

} // namespace polyforge
