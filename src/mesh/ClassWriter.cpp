// The UnrealScript class that imports the mesh and shows it with its skins.

#include "mesh/MeshFiles.h"
#include "support/StringFields.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace polyforge {
namespace {

constexpr const char* KEol = "\r\n";

bool IsControl(unsigned char C) {
    return C < 32 || C == 127;
}

// The value as it can be shown in a message: control characters become \xNN.
std::string Printable(const std::string& Value) {
    std::string out;
    for (unsigned char c : Value) {
        if (IsControl(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A value from outside must not end its line, its string or its Texture'...' reference.
void CheckText(TMesh& Mesh, const std::string& What, const std::string& Value,
               const char* AlsoUnsafe) {
    for (unsigned char c : Value) {
        if (IsControl(c) ||
            std::char_traits<char>::find(AlsoUnsafe, std::char_traits<char>::length(AlsoUnsafe),
                                         static_cast<char>(c))) {
            Mesh.Error(mcUnsafeText, What + " unfit for the class source: " + Printable(Value));
            return;
        }
    }
}

constexpr const char* KQuotes = "\"'";

std::string LowerExtension(const std::string& Path) {
    const auto name = ExtractFileName(Path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

// The game's own lines name files with backslashes (its compiler reads them on every
// platform), so a path found on this machine is written the same way.
std::string GamePath(std::string Path) {
    for (char& c : Path)
        if (c == '/')
            c = '\\';
    return Path;
}

std::string QuotedWhenBlank(const std::string& Value) {
    return Value.find(' ') == std::string::npos ? Value : "\"" + Value + "\"";
}

// The texture reference of a resolved skin: Package.Group.Name or Package.Name.
std::string TextureReference(const TMesh& Mesh, const TSkin& Skin) {
    if (Skin.Source == ssName)
        return Skin.Name;
    const auto& package = Mesh.Packages.at(static_cast<std::size_t>(Skin.Package));
    std::string reference = ExtractBaseName(package.FileName) + ".";
    if (!Skin.Group.empty())
        reference += Skin.Group + ".";
    return reference + Skin.Name;
}

} // namespace

std::string FormatFixed5(double Value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, 5);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00000");
}

std::string BuildClassSource(TMesh& Mesh, const TMeshLayout& Layout, const std::string& Directory,
                             const std::string& ClassName, const std::string& ParentClass,
                             bool Collision, const std::string& Banner) {
    CheckText(Mesh, "Banner", Banner, "");
    CheckText(Mesh, "Class name", ClassName, "\"'/\\");
    CheckText(Mesh, "Parent class", ParentClass, KQuotes);

    std::string out;
    const auto line = [&out](const std::string& Text) { out += Text + KEol; };
    if (!Banner.empty()) {
        line("// " + Banner);
        line("");
    }
    line("class " + ClassName + " extends " + ParentClass + ";");
    line("");
    for (const auto& package : Mesh.Packages) {
        if (!package.Used)
            continue;
        CheckText(Mesh, "Package name", package.Name, KQuotes);
        const std::string found = RelativePath(package.FileName, Directory);
        CheckText(Mesh, "Package file", found, KQuotes);
        const std::string rel = GamePath(found);
        if (LowerExtension(package.FileName) == ".u")
            line("// Include EditPackages=" + package.Name + " in UnrealTournament.ini");
        else
            line("#exec obj load file=" + QuotedWhenBlank(rel) +
                 " package=" + QuotedWhenBlank(package.Name));
    }
    line("");
    line("#exec mesh import mesh=" + ClassName + " anivfile=Models\\" + ClassName +
         "_a.3d datafile=Models\\" + ClassName + "_d.3d x=0 y=0 z=0 mlod=0");
    line("#exec mesh origin mesh=" + ClassName + " x=0 y=0 z=0");
    line("#exec mesh sequence mesh=" + ClassName + " seq=All startframe=0 numframes=1");
    line("");
    line("#exec meshmap new meshmap=" + ClassName + " mesh=" + ClassName);
    line("#exec meshmap scale meshmap=" + ClassName + " x=" + FormatFixed5(Layout.ScaleX) +
         " y=" + FormatFixed5(Layout.ScaleY) + " z=" + FormatFixed5(Layout.ScaleZ));
    line("");
    line("defaultproperties");
    line("{");
    line("  DrawType=DT_Mesh");
    line("  Mesh=Mesh'" + ClassName + "'");
    line("  ScaleGlow=3.00000");
    if (Collision) {
        line("  bCollideWhenPlacing=True");
        line("  bCollideActors=True");
        line("  bCollideWorld=True");
        line("  bBlockActors=True");
        line("  bBlockPlayers=True");
    }
    line("  CollisionRadius=" + FormatFixed5(std::max(Layout.Extent.X, Layout.Extent.Y)));
    line("  CollisionHeight=" + FormatFixed5(Layout.Extent.Z));
    for (std::int32_t k = 0; k < Mesh.SkinCount(); ++k) {
        const auto& skin = Mesh.Skins[static_cast<std::size_t>(k)];
        if (skin.Source == ssNone)
            continue;
        const std::string reference = TextureReference(Mesh, skin);
        CheckText(Mesh, "Texture", reference, KQuotes);
        line("  MultiSkins(" + std::to_string(Layout.SkinSlot(k)) + ")=Texture'" + reference + "'");
    }
    line("}");
    return out;
}

} // namespace polyforge
