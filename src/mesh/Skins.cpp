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

constexpr std::array<std::string_view, 7> TextureClasses = {
    "texture",     "firetexture", "icetexture",     "watertexture",
    "wavetexture", "wettexture",  "scriptedtexture"};

struct TFlagProperty {
    const char* Name;
    TSkinFlag Flag;
};
constexpr std::array<TFlagProperty, 7> FlagProperties = {{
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
    const std::string Lower = LowerCase(ClassName);
    return std::find(TextureClasses.begin(), TextureClasses.end(), Lower) != TextureClasses.end();
}

int32_t FindTexture(const TUTPackage& Package, const std::string& Name) {
    int32_t Start = 0;
    for (;;) {
        const int32_t Index = Package.FindObject(utExport, umObjectName, "", Name, "", Start);
        if (Index < 0)
            return Index;
        const TUTExportTableObjectData* Row = Package.GetExport(Index);
        if (Row != nullptr && IsTextureClassName(Row->GetClassName()))
            return Index;
        Start = Index + 1;
    }
}

int32_t TMesh::AddPackage(const std::shared_ptr<TUTPackage>& Package) {
    for (std::size_t I = 0; I < Packages.size(); ++I)
        if (Packages[I].UTPackage == Package)
            return static_cast<int32_t>(I);
    TPackage Entry;
    Entry.UTPackage = Package;
    Entry.Used = false;
    Entry.FileName = Package->FileName().string();
    Entry.Name = Package->FileName().stem().string();
    Packages.push_back(std::move(Entry));
    return static_cast<int32_t>(Packages.size() - 1);
}

bool TMesh::LoadSkin(TSkin& Skin, TSkinSource Source, const std::string& PackageFile) {
    if (Source != ssPackage)
        return false;
    try {
        std::shared_ptr<TUTPackage> Package;
        for (const TPackage& Entry : Packages)
            if (SameFile(Entry.FileName, PackageFile)) {
                Package = Entry.UTPackage;
                break;
            }
        // A package opened here and not added below is released with the last reference.
        if (!Package)
            Package = std::make_shared<TUTPackage>(PathFromUtf8(PackageFile));

        const int32_t Index = FindTexture(*Package, Skin.Name);
        if (Index < 0)
            return false;
        TUTExportTableObjectData& Row = *Package->GetExport(Index);

        Skin.Source = ssPackage;
        Skin.Package = AddPackage(Package);
        Skin.Name = Row.GetObjectName();
        Skin.Group = Row.GetGroupPath();

        TUTObject& Texture = Row.UTObject();
        {
            TUTObjectRead Read(Texture);
            const TUTPropertyList& Properties = Texture.Properties();
            const int32_t USize = VarToInteger(Properties.GetPropertyValue("USize"));
            const int32_t VSize = VarToInteger(Properties.GetPropertyValue("VSize"));
            // Texture coordinates are divided by the sizes: a texture without them is as
            // unusable as one that cannot be read, and the skin keeps its old sizes.
            if (USize <= 0 || VSize <= 0)
                return false;
            TSkinFlags Flags;
            for (const TFlagProperty& Property : FlagProperties)
                if (VarToBoolean(Properties.GetPropertyValue(Property.Name)))
                    Flags.Include(Property.Flag);
            Skin.USize = USize;
            Skin.VSize = VSize;
            Skin.Flags = Flags;
        }

        for (TPackage& Entry : Packages)
            Entry.Used = false;
        for (const TSkin& Each : Skins)
            if (Each.Source == ssPackage && Each.Package >= 0 && Each.Package < PackageCount())
                Packages[static_cast<std::size_t>(Each.Package)].Used = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace polyforge
