// Package tables and objects: paths and searches, reuse of one reader, counted reads and
// the class registry, and the table reader's wrapped errors.

#include <gtest/gtest.h>

#include <fstream>

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"

namespace polyforge {
namespace {

using namespace testkit;

class PackageTables : public ::testing::Test {
protected:
    // Group2.Group1.Sky, a second Sky at top level, and an empty export.
    void SetUp() override {
        PackageWriter w;
        const int32_t group2 = w.AddGroup("Group2");
        const int32_t group1 = w.AddGroup("Group1", group2);
        Sky = w.AddExport("Actor", "Sky", group1, {EmptyPropertyList(w), {}});
        OtherSky = w.AddExport("Palette", "SKY", 0, {EmptyPropertyList(w), {}});
        Empty = w.AddExport("Sound", "Quiet", 0, {});
        Path = WritePackageFile(Dir, "Tables", w.Build());
    }
    TempDir Dir;
    std::filesystem::path Path;
    int32_t Sky = 0, OtherSky = 0, Empty = 0;
};

TEST_F(PackageTables, PathsOverLevelsAndRepeatedSearches) {
    TUTPackage p(Path);
    EXPECT_EQ(p.GetObjectPath(-1, Sky), "Group2.Group1.Sky");
    EXPECT_EQ(p.GetObjectPath(1, Sky), "Sky");
    EXPECT_EQ(p.GetObjectPath(-1, 1000), "");
    EXPECT_EQ(p.GetExport(Sky - 1)->GetGroupPath(), "Group2.Group1");
    EXPECT_EQ(p.GetExport(Sky - 1)->UTObject().GetFullName(), "Group2.Group1.Sky");

    const int32_t first = p.FindObject(utExport, umObjectName, "", "sky", "");
    EXPECT_EQ(first, Sky - 1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName, "", "sky", "", first + 1), OtherSky - 1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName, "", "sky", "", OtherSky), -1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName | umClassName, "", "sky", "palette"), OtherSky - 1);
    EXPECT_EQ(p.FindObject(utExport, umGroupPath | umObjectName, "group2.GROUP1", "Sky", ""), Sky - 1);
    EXPECT_EQ(p.FindObject(utExport, 0, "", "", "", 2), 2);
    EXPECT_EQ(p.FindObject(utExport, 0, "", "", "", -1), -1);
    EXPECT_EQ(p.FindObject(utName, 0, "", "QUIET", ""), p.FindObject(utName, 0, "", "quiet", ""));
    EXPECT_EQ(p.FindObject(utImport, umObjectName | umClassName, "", "texture", "class"),
              p.FindObject(utImport, umObjectName, "", "Texture", ""));
}

TEST_F(PackageTables, OneReaderLoadsFileAfterFileAsAFreshOneWould) {
    TUTPackage reused;
    EXPECT_EQ(reused.ExportCount(), 0);
    reused.Load(Path);
    auto& sky = reused.GetExport(Sky - 1)->UTObject();
    sky.ReadObject(true);
    reused.Load(Path); // frees the rows and with them the object that was read
    TUTPackage fresh(Path);
    ASSERT_EQ(reused.ExportCount(), fresh.ExportCount());
    ASSERT_EQ(reused.Names().size(), fresh.Names().size());
    for (int32_t i = 0; i < fresh.ExportCount(); ++i)
        EXPECT_EQ(reused.GetObjectPath(-1, i + 1), fresh.GetObjectPath(-1, i + 1));
    EXPECT_FALSE(reused.GetExport(Sky - 1)->HasUTObject());
    EXPECT_EQ(reused.OpenCount(), 0);
}

TEST_F(PackageTables, ReadsAreCountedAndPropertiesNeedARead) {
    TUTPackage p(Path);
    auto& sky = p.GetExport(Sky - 1)->UTObject();
    sky.ReadObject(false);
    EXPECT_TRUE(sky.Buffered());
    EXPECT_FALSE(sky.Interpreted());
    EXPECT_EQ(sky.Properties().Count(), 0);
    sky.ReadObject(true); // interprets what is already buffered
    EXPECT_TRUE(sky.Interpreted());
    EXPECT_EQ(sky.Properties().Count(), 1); // the terminating None
    sky.ReleaseObject();
    EXPECT_TRUE(sky.Buffered());
    sky.ReleaseObject();
    EXPECT_FALSE(sky.Buffered());
    try {
        (void)sky.Properties();
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Sky: ReadObject was not called for this object! (UT_Packages)");
    }

    auto& quiet = p.GetExport(Empty - 1)->UTObject();
    quiet.ReadObject(true);
    EXPECT_TRUE(quiet.Buffered());
    EXPECT_FALSE(quiet.Interpreted());
    EXPECT_EQ(quiet.Properties().Count(), 0);
    p.ReleaseObjects();
    EXPECT_FALSE(quiet.Buffered());
    EXPECT_EQ(p.OpenCount(), 0);
}

std::unique_ptr<TUTObject> MakeOther(TUTPackage& P, int32_t I) {
    return ConstructUTObject<TUTObjectClassFont>(P, I);
}

TEST(ClassRegistry, NamesAnyCaseReplaceAndFallBackToPlainObjects) {
    RegisterKnownClasses();
    EXPECT_EQ(GetUTObjectClass("FIRETEXTURE"), &ConstructUTObject<TUTObjectClassFireTexture>);
    EXPECT_EQ(GetUTObjectClass("watertexture"), &ConstructUTObject<TUTObjectClassTexture>);
    EXPECT_EQ(GetUTObjectClass("Sound"), &TUTObject::Create);
    RegisterUTObjectClass("Texture", &MakeOther);
    EXPECT_EQ(GetUTObjectClass("texture"), &MakeOther);
    RegisterKnownClasses(); // puts the texture class back in the same entry
    EXPECT_EQ(GetUTObjectClass("Texture"), &ConstructUTObject<TUTObjectClassTexture>);
}

TEST(PackageErrors, TableErrorsAreWrappedWithTheFileName) {
    TempDir dir;
    const auto bad = dir.Path() / "bad.utx";
    std::ofstream(bad, std::ios::binary) << "\xC1\x83\x2A\x9F and more";
    try {
        TUTPackage p(bad);
        FAIL() << "no error";
    } catch (const EUTPackage& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Exception processing package " + bad.string() + "\r\nERROR! This isn't an Unreal package");
    }
    const auto missing = dir.Path() / "missing.utx";
    TUTPackage p;
    try {
        p.Load(missing);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Exception processing package " + missing.string() +
                                                  "\r\nCannot open file \"" + missing.string() + "\"",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(p.OpenCount(), 0);
}

TEST(TextureMips, Version62StoresThePositionBeforeEachMip) {
    // The position field is what tells 62 from 61; reading 62 without it misreads the mips.
    RegisterKnownClasses();
    TempDir dir;
    for (uint16_t version : {61, 62}) {
        SCOPED_TRACE(version);
        PackageWriter w(version);
        TTextureSpec spec;
        spec.Width = 16;
        spec.Height = 8;
        const int32_t tex = AddTexture(w, "Tex", spec);
        TUTPackage p(WritePackageFile(dir, "V" + std::to_string(version), w.Build()));
        TObjectRead read(p, tex);
        const auto& mips = read.As<TUTObjectClassTexture>().Mips;
        ASSERT_EQ(mips.size(), 5u);
        EXPECT_EQ(mips[0]->Width(), 16);
        EXPECT_EQ(mips[4]->Height(), 1);
    }
}

TEST(TextureMips, Dxt1BlocksCoverEveryStartedGroupOfFour) {
    // Two blocks across for 5 pixels; red | blue in the four-colour mode, indexes 0 then 1.
    const std::vector<uint8_t> data = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x1F, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    TBitmap bitmap(5, 1, 24);
    TByteReader in(data);
    DecodeDXT1(in, bitmap);
    EXPECT_EQ(in.Position(), 16u);
    EXPECT_EQ(bitmap.Pixel(0, 0), (TRGB{248, 0, 0}));
    EXPECT_EQ(bitmap.Pixel(4, 0), (TRGB{0, 0, 0})); // equal colours: index 3 is black
    EXPECT_EQ(DXT1DataSize(2, 2), 8u);
    EXPECT_EQ(DXT1DataSize(242, 60), 61u * 15u * 8u);
    TBitmap tooBig(8, 8, 24);
    TByteReader short_(data);
    EXPECT_THROW(DecodeDXT1(short_, tooBig), EUTReadError);
}

} // namespace
} // namespace polyforge
