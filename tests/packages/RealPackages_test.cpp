// Real packages written by the game: the manifest's figures, every export interpreted, every
// texture decoded to the mip sizes its properties give.

#include "packages/Package.h"
#include "packages/PackageObject.h"
#include "packages/Properties.h"
#include "packages/TextureObjects.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace polyforge {
namespace {

struct TManifestRow {
    std::string File;
    int Version = 0, Licensee = 0;
    uint32_t Flags = 0;
    int Names = 0, Exports = 0, Imports = 0;
    uint64_t Bytes = 0;
};

std::filesystem::path PackagesDir() {
    return testkit::SharedTestData() / "packages";
}

std::vector<TManifestRow> ReadManifest() {
    std::ifstream in(PackagesDir() / "MANIFEST.tsv");
    std::vector<TManifestRow> rows;
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        TManifestRow r;
        std::getline(fields, r.File, '\t');
        fields >> r.Version >> r.Licensee >> r.Flags >> r.Names >> r.Exports >> r.Imports >>
            r.Bytes;
        rows.push_back(r);
    }
    return rows;
}

// Stripped for servers: most textures keep their properties but carry no mips.
bool IsServerStripped(const std::string& File) {
    return File.find("serverstripped") != std::string::npos;
}

void ExpectMipChain(const std::vector<TBitmap>& Mips, int32_t USize, int32_t VSize, int Bits) {
    for (std::size_t m = 0; m < Mips.size(); ++m) {
        SCOPED_TRACE("mip " + std::to_string(m));
        EXPECT_EQ(Mips[m].Width(), std::max(USize >> m, 1));
        EXPECT_EQ(Mips[m].Height(), std::max(VSize >> m, 1));
        EXPECT_EQ(Mips[m].BitsPerPixel(), Bits);
    }
}

class RealPackages : public ::testing::Test {
protected:
};

TEST_F(RealPackages, TablesMatchTheManifest) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const auto rows = ReadManifest();
    ASSERT_GE(rows.size(), 19u);
    TUTPackage reused; // one reader for every file, as the texture search uses it
    for (const auto& r : rows) {
        SCOPED_TRACE(r.File);
        const auto path = PackagesDir() / r.File;
        EXPECT_EQ(std::filesystem::file_size(path), r.Bytes);
        reused.Load(path);
        TUTPackage fresh(path);
        for (const TUTPackage* p : {&reused, &fresh}) {
            EXPECT_EQ(p->FileVersion(), r.Version);
            EXPECT_EQ(p->LicenseeVersion(), r.Licensee);
            EXPECT_EQ(p->PackageFlags(), r.Flags);
            EXPECT_EQ(p->Names().size(), static_cast<std::size_t>(r.Names));
            EXPECT_EQ(p->ExportCount(), r.Exports);
            EXPECT_EQ(p->ImportCount(), r.Imports);
            EXPECT_EQ(p->OpenCount(), 0);
            if (r.Version >= 68) {
                EXPECT_EQ(p->Heritage().size(), 1u);
            } else {
                EXPECT_FALSE(p->Heritage().empty());
            }
        }
        for (int32_t i = 0; i < fresh.ExportCount(); ++i)
            ASSERT_EQ(fresh.GetExport(i)->GetObjectName(), reused.GetExport(i)->GetObjectName());
    }
}

TEST_F(RealPackages, EveryExportInterpretsAndEveryTextureDecodes) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    int textures = 0, dxt1 = 0;
    for (const auto& r : ReadManifest()) {
        SCOPED_TRACE(r.File);
        TUTPackage package(PackagesDir() / r.File);
        for (int32_t i = 0; i < package.ExportCount(); ++i) {
            auto& row = *package.GetExport(i);
            SCOPED_TRACE(row.GetClassName() + " " + row.UTObject().GetFullName());
            TUTObjectRead read(row.UTObject());
            TUTObject& object = row.UTObject();
            const auto& props = object.Properties();
            EXPECT_EQ(object.Interpreted(), row.SerialSize > 0);
            if (object.Interpreted() && row.ClassIndex != 0) {
                ASSERT_GT(props.Count(), 0);
                const auto* last = props.GetProperty(props.Count() - 1);
                EXPECT_TRUE(last->PropertyType == ptNone || last->PropertyType == ptUnreadable);
                for (const auto& p : props) {
                    EXPECT_NO_THROW((void)p->GetValue(-1)) << p->Name;
                }
            }
            auto* texture = dynamic_cast<TUTObjectClassTexture*>(&object);
            if (!texture)
                continue;
            ++textures;
            const int32_t u = VarToInteger(props.GetPropertyValue("USize"));
            const int32_t v = VarToInteger(props.GetPropertyValue("VSize"));
            const int32_t format = VarToInteger(props.GetPropertyValue("Format"));
            if (!IsServerStripped(r.File)) {
                EXPECT_GT(texture->MipCount(), 0);
            }
            ExpectMipChain(texture->Mips, u, v, format == KTexfP8 ? 8 : 24);
            if (VarToBoolean(props.GetPropertyValue("bHasComp"))) {
                EXPECT_FALSE(texture->CompMips.empty());
                ExpectMipChain(texture->CompMips, u, v, 24);
                if (VarToInteger(props.GetPropertyValue("CompFormat")) == KTexfDxT1) {
                    ++dxt1;
                    const auto pixels = texture->CompMips[0].Pixels();
                    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(),
                                            [](uint8_t b) { return b != 0; }));
                }
            } else {
                EXPECT_TRUE(texture->CompMips.empty());
            }
        }
        EXPECT_EQ(package.OpenCount(), 0);
    }
    EXPECT_GT(textures, 250);
    EXPECT_GT(dxt1, 0);
}

TEST_F(RealPackages, PalettisedMipsTakeTheColoursOfTheirPalette) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TUTPackage package(PackagesDir() / "Crypt.utx");
    int checked = 0;
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
        auto* texture = dynamic_cast<TUTObjectClassTexture*>(&package.GetExport(i)->UTObject());
        if (!texture)
            continue;
        TUTObjectRead read(*texture);
        const int32_t ref = VarToInteger(texture->Properties().GetPropertyValue("Palette"));
        ASSERT_GT(ref, 0);
        auto& palette =
            dynamic_cast<TUTObjectClassPalette&>(package.GetExport(ref - 1)->UTObject());
        TUTObjectRead readPalette(palette);
        ASSERT_EQ(palette.ColorCount, 256);
        for (const auto& mip : texture->Mips) {
            ASSERT_TRUE(mip.HasPalette());
            EXPECT_EQ(mip.Palette(), palette.GetPaletteHandle());
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace polyforge
