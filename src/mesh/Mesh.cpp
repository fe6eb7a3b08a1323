#include "mesh/Mesh.h"

#include "mesh/MeshMath.h"
#include "packages/Package.h"
#include "support/TextCase.h"

#include <algorithm>
#include <bit>

namespace polyforge {

using namespace meshmath;

namespace {

// Polygon flags and the skin flags they add to the polygon's triangles.
constexpr struct {
    std::uint32_t PolygonFlag;
    TSkinFlag SkinFlag;
} KPolygonSkinFlags[] = {
    {pfMasked, sfMasked},        {pfTranslucent, sfTransparent}, {pfModulated, sfModulate},
    {pfTwoSided, sfTwoSided},    {pfNoSmooth, sfNoSmooth},       {pfUnlit, sfUnlit},
    {pfMirrored, sfEnvironment},
};

// The state of one polygon while its texture coordinates are fitted.
struct TPolygonMapping {
    const TPrefabPolygon& Polygon;
    std::int32_t USize, VSize;
    std::int32_t PanU = 0, PanV = 0;
    double ScaleU = 1.0, ScaleV = 1.0;

    TTexCoord Compute(const TVector& X) const {
        const TVector& o = Polygon.Origin;
        const double dx = static_cast<double>(static_cast<long double>(X.X) - o.X);
        const double dy = static_cast<double>(static_cast<long double>(X.Y) - o.Y);
        const double dz = static_cast<double>(static_cast<long double>(X.Z) - o.Z);
        const TVector& a = Polygon.TextureU;
        const TVector& b = Polygon.TextureV;
        const long double u = static_cast<long double>(a.X) * dx +
                              static_cast<long double>(a.Y) * dy +
                              static_cast<long double>(a.Z) * dz;
        const long double v = static_cast<long double>(b.X) * dx +
                              static_cast<long double>(b.Y) * dy +
                              static_cast<long double>(b.Z) * dz;
        std::int32_t iu = Mul32(TruncInt32(u), 256) / USize;
        std::int32_t iv = Mul32(TruncInt32(v), 256) / VSize;
        iu = TruncInt32(static_cast<long double>(Add32(PanU, iu)) * ScaleU);
        iv = TruncInt32(static_cast<long double>(Add32(PanV, iv)) * ScaleV);
        return {iu, iv};
    }
};

} // namespace

std::int32_t PositiveMod(std::int32_t A, std::int32_t B) {
    if (B == 0 || B == -1)
        return 0;
    const std::int32_t r = A % B;
    return r < 0 ? Add32(r, B) : r;
}

std::int32_t FitPan(std::int32_t Pan, std::int32_t Min, std::int32_t Max) {
    if (Sub32(Max, Min) >= 256)
        return Sub32(0, Min);
    const std::int32_t d = PositiveMod(Add32(Min, Pan), 256);
    const std::int32_t p = Sub32(d, Min);
    if (Add32(Max, p) <= 255)
        return p;
    const std::int32_t over = PositiveMod(Add32(Max, p), 256);
    const std::int32_t room = PositiveMod(255 - d, 255);
    return room >= over ? Sub32(Sub32(p, over), 1) : Sub32(0, Min);
}

std::size_t TVertexList::TKeyHash::operator()(const TKey& Key) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (double c : {Key.X, Key.Y, Key.Z}) {
        h ^= std::bit_cast<std::uint64_t>(c) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    }
    return static_cast<std::size_t>(h ^ (h >> 33));
}

std::int32_t TVertexList::Add(const TVector& Position) {
    const auto next = static_cast<std::int32_t>(FPositions.size());
    const auto [it, inserted] = FIndex.try_emplace(KeyOf(Position), next);
    if (inserted)
        FPositions.push_back(Position);
    return it->second;
}

void TVertexList::Assign(std::vector<TVector> Positions) {
    FPositions = std::move(Positions);
    FIndex.clear();
    for (std::size_t i = 0; i < FPositions.size(); ++i)
        FIndex.try_emplace(KeyOf(FPositions[i]), static_cast<std::int32_t>(i));
}

void TVertexList::Clear() {
    FPositions.clear();
    FIndex.clear();
}

void TMesh::Clear() {
    Triangles.clear();
    Packages.clear();
    Skins.clear();
    Vertices.Clear();
    PolygonCount = 0;
    FSkinIndex.clear();
}

void TMesh::ClearGeometry() {
    Triangles.clear();
    Vertices.Clear();
    PolygonCount = 0;
}

void TMesh::ClearEvents() {
    OnError = nullptr;
    OnWarning = nullptr;
}

void TMesh::Error(int Code, const std::string& Text) {
    // The event only hears of the error: callers catch the same class with or without it.
    if (OnError)
        OnError(*this, Code, Text);
    switch (Code) {
    case mcInvalidFile:
        throw EPrefabInvalidFile(Text);
    case mcInvalidNumber:
        throw EPrefabInvalidNumber(Text);
    case mcInvalidVector:
        throw EPrefabInvalidVector(Text);
    case mcLineTooLong:
        throw EPrefabInvalidFile(Text);
    case mcCoordinateTooLarge:
        throw EPrefabInvalidVector(Text);
    case mcInvalidModel:
        throw EModelInvalidFile(Text);
    case mcTooManySkins:
        throw EMeshTooManySkins(Text);
    case mcTooLarge:
        throw EMeshTooLarge(Text);
    case mcUnsafeText:
        throw EMeshUnsafeText(Text);
    case mcInvalidSkinSize:
        throw EMeshInvalidSkinSize(Text);
    default:
        return;
    }
}

void TMesh::Warning(int Code, const std::string& Text) {
    if (OnWarning)
        OnWarning(*this, Code, Text);
}

std::int32_t TMesh::AddVertex(const TVector& Position) {
    return Vertices.Add(Position);
}

std::int32_t TMesh::AddTriangle(const std::array<std::int32_t, 3>& Vertex,
                                const std::array<TTexCoord, 3>& TexCoords, std::int32_t Skin,
                                TSkinFlags Flags) {
    if (Vertex[1] == Vertex[0] || Vertex[1] == Vertex[2] || Vertex[0] == Vertex[2])
        return -1;
    Triangles.push_back({Skin, Vertex, TexCoords, Flags});
    return TriangleCount() - 1;
}

void TMesh::RebuildSkinIndex() {
    FSkinIndex.clear();
    for (std::size_t i = 0; i < Skins.size(); ++i)
        FSkinIndex.try_emplace(LowerCase(Skins[i].Name), static_cast<std::int32_t>(i));
}

std::int32_t TMesh::AddSkin(const std::string& Name) {
    const auto key = LowerCase(Name);
    if (FSkinIndex.size() != Skins.size())
        RebuildSkinIndex();
    if (const auto it = FSkinIndex.find(key); it != FSkinIndex.end()) {
        if (LowerCase(Skins[static_cast<std::size_t>(it->second)].Name) == key)
            return it->second;
        // A skin was renamed from outside: look again over fresh names.
        RebuildSkinIndex();
        if (const auto again = FSkinIndex.find(key); again != FSkinIndex.end())
            return again->second;
    }
    const auto index = SkinCount();
    TSkin skin;
    skin.Name = Name;
    Skins.push_back(std::move(skin));
    FSkinIndex.emplace(key, index);
    OfferSkinToPackages(index);
    return index;
}

void TMesh::OfferSkinToPackages(std::int32_t SkinIndex) {
    TSkin& skin = Skins[static_cast<std::size_t>(SkinIndex)];
    const TSkin unresolved = skin;
    for (const TPackage& package : Packages) {
        std::int32_t found = -1;
        try {
            found = FindTexture(*package.UTPackage, unresolved.Name);
        } catch (const std::exception&) {
            continue;
        }
        if (found < 0)
            continue;
        skin.Name = package.UTPackage->GetExport(found)->GetObjectName();
        // A texture that is there but cannot be read leaves the skin unresolved (the
        // prefab's name, 256 x 256 texels), so its size is never 0.
        const std::string fileName = package.FileName;
        if (!LoadSkin(skin, ssPackage, fileName))
            skin = unresolved;
        return;
    }
}

void TMesh::AddPolygon(const TPrefabPolygon& Polygon) {
    const std::int32_t skinIndex = AddSkin(Polygon.Texture);
    const TSkin skin = Skins[static_cast<std::size_t>(skinIndex)];

    TSkinFlags flags = skin.Flags;
    for (const auto& map : KPolygonSkinFlags)
        if (Polygon.Flags & map.PolygonFlag)
            flags.Include(map.SkinFlag);

    if (skin.Source == ssNone)
        Warning(mcUnresolvedTexture, Polygon.Texture);
    // A skin without a size cannot be mapped onto the 256-unit tile.
    if (skin.USize <= 0 || skin.VSize <= 0) {
        Error(mcInvalidSkinSize, "Texture " + skin.Name + " has an invalid size " +
                                     std::to_string(skin.USize) + " x " +
                                     std::to_string(skin.VSize));
        return;
    }

    TPolygonMapping map{Polygon, skin.USize, skin.VSize};
    map.PanU = Mul32(Polygon.PanU, 256) / skin.USize;
    map.PanV = Mul32(Polygon.PanV, 256) / skin.VSize;

    const auto& corners = Polygon.Vertices;
    if (!corners.empty()) {
        const TTexCoord first = map.Compute(corners[0]);
        std::int32_t minU = first.U, maxU = first.U, minV = first.V, maxV = first.V;
        for (std::size_t i = 1; i < corners.size(); ++i) {
            const TTexCoord c = map.Compute(corners[i]);
            minU = std::min(minU, c.U);
            maxU = std::max(maxU, c.U);
            minV = std::min(minV, c.V);
            maxV = std::max(maxV, c.V);
        }
        minU = Sub32(minU, map.PanU);
        maxU = Sub32(maxU, map.PanU);
        minV = Sub32(minV, map.PanV);
        maxV = Sub32(maxV, map.PanV);
        map.PanU = FitPan(map.PanU, minU, maxU);
        map.PanV = FitPan(map.PanV, minV, maxV);
        const std::int32_t rangeU = Sub32(maxU, minU);
        const std::int32_t rangeV = Sub32(maxV, minV);
        if (rangeU >= 256)
            map.ScaleU = static_cast<double>(255.0L / rangeU);
        if (rangeV >= 256)
            map.ScaleV = static_cast<double>(255.0L / rangeV);
        if (map.ScaleU < 1 || map.ScaleV < 1)
            Warning(mcTextureCompressed, Polygon.Texture);
    }

    ++PolygonCount;

    for (std::size_t t = 1; t + 1 < corners.size(); ++t) {
        const std::array<TTexCoord, 3> coords{map.Compute(corners[0]), map.Compute(corners[t]),
                                              map.Compute(corners[t + 1])};
        const std::int32_t a = AddVertex(corners[0]);
        const std::int32_t b = AddVertex(corners[t]);
        const std::int32_t c = AddVertex(corners[t + 1]);
        AddTriangle({a, b, c}, coords, skinIndex, flags);
    }
}

} // namespace polyforge
