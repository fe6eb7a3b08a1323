// Skins resolved against texture packages: the texture lookup, the mesh's package list and
// the loading of a skin's size, flags and group from a package file.

#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "support/PathText.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace polyforge {

namespace {

constexpr std::array<std::string_view, 7> KTextureClasses = {
    "texture",     "firetexture", "icetexture",     "watertexture",
    "wavetexture", "wettexture",  "scriptedtexture"};

struct TFlagProperty {
    const char* Name;
    TSkinFlag Flag;
};
constexpr std::array<TFlagProperty, 7> KFlagProperties = {{
    {"bMasked", sfMasked},
    {"bTransparent", sfTransparent},
    {"bEnvironment", sfEnvironment},
    {"bModulate", sfModulate},
    {"bTwoSided", sfTwoSided},
    {"bNoSmooth", sfNoSmooth},
    {"bUnlit", sfUnlit},
}};

} // namespace

bool IsTextureClassName(const std::string& ClassName) {
    const std::string lower = LowerCase(ClassName);
    return std::find(KTextureClasses.begin(), KTextureClasses.end(), lower) !=
           KTextureClasses.end();
}

int32_t FindTexture(const TUTPackage& Package, const std::string& Name) {
    int32_t start = 0;
    for (;;) {
        const int32_t index = Package.FindObject(utExport, umObjectName, "", Name, "", start);
        if (index < 0)
            return index;
        const TUTExportTableObjectData* row = Package.GetExport(index);
        if (row != nullptr && IsTextureClassName(row->GetClassName()))
            return index;
        start = index + 1;
    }
}

int32_t TMesh::AddPackage(const std::shared_ptr<TUTPackage>& Package) {
    for (std::size_t i = 0; i < Packages.size(); ++i)
        if (Packages[i].UTPackage == Package)
            return static_cast<int32_t>(i);
    TPackage entry;
    entry.UTPackage = Package;
    entry.Used = false;
    entry.FileName = Package->FileName().string();
    entry.Name = Package->FileName().stem().string();
    Packages.push_back(std::move(entry));
    return static_cast<int32_t>(Packages.size() - 1);
}

bool TMesh::LoadSkin(TSkin& Skin, TSkinSource Source, const std::string& PackageFile) {
    if (Source != ssPackage)
        return false;
    try {
        std::shared_ptr<TUTPackage> package;
        for (const TPackage& entry : Packages)
            if (SameFile(entry.FileName, PackageFile)) {
                package = entry.UTPackage;
                break;
            }
        // A package opened here and not added below is released with the last reference.
        if (!package)
            package = std::make_shared<TUTPackage>(PathFromUtf8(PackageFile));

        const int32_t index = FindTexture(*package, Skin.Name);
        if (index < 0)
            return false;
        TUTExportTableObjectData& row = *package->GetExport(index);

        Skin.Source = ssPackage;
        Skin.Package = AddPackage(package);
        Skin.Name = row.GetObjectName();
        Skin.Group = row.GetGroupPath();

        TUTObject& texture = row.UTObject();
        {
            TUTObjectRead read(texture);
            const TUTPropertyList& properties = texture.Properties();
            const int32_t uSize = VarToInteger(properties.GetPropertyValue("USize"));
            const int32_t vSize = VarToInteger(properties.GetPropertyValue("VSize"));
            // Texture coordinates are divided by the sizes: a texture without them is as
            // unusable as one that cannot be read, and the skin keeps its old sizes.
            if (uSize <= 0 || vSize <= 0)
                return false;
            TSkinFlags flags;
            for (const TFlagProperty& property : KFlagProperties)
                if (VarToBoolean(properties.GetPropertyValue(property.Name)))
                    flags.Include(property.Flag);
            Skin.USize = uSize;
            Skin.VSize = vSize;
            Skin.Flags = flags;
        }

        for (TPackage& entry : Packages)
            entry.Used = false;
        for (const TSkin& each : Skins)
            if (each.Source == ssPackage && each.Package >= 0 && each.Package < PackageCount())
                Packages[static_cast<std::size_t>(each.Package)].Used = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace polyforge
