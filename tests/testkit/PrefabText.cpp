#include "testkit/PrefabText.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace polyforge::testkit {

std::string PrefabNumber(double Value) {
    char digits[64];
    const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(Value),
                                 std::chars_format::fixed, 6);
    std::string body(digits, r.ptr);
    const auto dot = body.find('.');
    if (dot < 5)
        body.insert(0, 5 - dot, '0');
    return (std::signbit(Value) ? "-" : "+") + body;
}

std::string PrefabVector(const TVector& V) {
    return PrefabNumber(V.X) + "," + PrefabNumber(V.Y) + "," + PrefabNumber(V.Z);
}

std::string PolygonText(const TPolygonText& P) {
    std::string out = "\tBegin Polygon";
    if (!P.Texture.empty())
        out += " Texture=" + P.Texture;
    if (!P.Flags.empty())
        out += " Flags=" + P.Flags;
    out += "\r\n";
    out += "\t\tOrigin   " + PrefabVector(P.Origin) + "\r\n";
    out += "\t\tNormal   " + PrefabVector(P.Normal) + "\r\n";
    out += "\t\tTextureU " + PrefabVector(P.TextureU) + "\r\n";
    out += "\t\tTextureV " + PrefabVector(P.TextureV) + "\r\n";
    out += "\t\tPan      U=" + std::to_string(P.PanU) + " V=" + std::to_string(P.PanV) + "\r\n";
    for (const auto& v : P.Vertices)
        out += "\t\tVertex   " + PrefabVector(v) + "\r\n";
    out += "\tEnd Polygon\r\n";
    return out;
}

std::string PrefabText(const std::vector<TPolygonText>& Polygons) {
    std::string out = "Begin PolyList\r\n";
    for (const auto& p : Polygons)
        out += PolygonText(p);
    out += "End PolyList\r\n";
    return out;
}

std::string GridPrefab(int Columns, int Rows, const std::vector<std::string>& Textures) {
    std::string out = "Begin PolyList\r\n";
    out.reserve(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows) * 420);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            TPolygonText p;
            p.Texture = Textures.empty()
                            ? std::string()
                            : Textures[static_cast<std::size_t>(r * Columns + c) % Textures.size()];
            const double x = c * 16.0, y = r * 16.0;
            p.Origin = {x, y, 0};
            p.Normal = {0, 0, 1};
            p.TextureU = {1, 0, 0};
            p.TextureV = {0, 1, 0};
            p.Vertices = {{x, y, 0}, {x + 16, y, 0}, {x + 16, y + 16, 0}, {x, y + 16, 0}};
            out += PolygonText(p);
        }
    }
    out += "End PolyList\r\n";
    return out;
}

void WriteTextFile(const std::filesystem::path& FileName, const std::string& Text) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out << Text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + FileName.string());
}

std::string ReadWholeFile(const std::filesystem::path& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + FileName.string());
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace polyforge::testkit
