// Package tables and objects: paths and searches, reuse of one reader, counted reads and
// the class registry, and the table reader's wrapped errors.

#include "packages/DefinitionObjects.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "support/TextCase.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <system_error>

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

    // "Sky" and "SKY" are two entries of the name table; a search by name finds the rows
    // of both.
    ASSERT_EQ(std::count_if(p.Names().begin(), p.Names().end(),
                            [](const TUTName& n) { return SameText(n.Name, "sky"); }),
              2);
    const int32_t first = p.FindObject(utExport, umObjectName, "", "sky", "");
    EXPECT_EQ(first, Sky - 1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName, "", "sky", "", first + 1), OtherSky - 1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName, "", "sky", "", OtherSky), -1);
    EXPECT_EQ(p.FindObject(utExport, umObjectName | umClassName, "", "sky", "palette"),
              OtherSky - 1);
    EXPECT_EQ(p.FindObject(utExport, umGroupPath | umObjectName, "group2.GROUP1", "Sky", ""),
              Sky - 1);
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

TEST(PackageLayouts, TablesReadAlikeWhereverTheyLie) {
    // Names after the header or at the end, tables beside each other or apart, a name table
    // larger than the first read, and versions with a heritage table of their own.
    TempDir dir;
    struct TCase {
        uint16_t Version;
        bool NamesLast;
        std::size_t Names;
        std::size_t DataBytes;
    };
    const TCase cases[] = {{69, false, 20, 100},     {69, true, 20, 100},
                           {69, false, 900, 100},    {69, true, 900, 200000},
                           {64, false, 900, 200000}, {61, true, 5, 300000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Version << (c.NamesLast ? " names last " : " ")
                                          << c.Names << " names, " << c.DataBytes << " bytes");
        PackageWriter w(c.Version);
        w.SetNameTableLast(c.NamesLast);
        for (std::size_t i = 0; i < c.Names; ++i)
            w.AddName("SomeLongerName" + std::to_string(i));
        TObjectData data{EmptyPropertyList(w), {}};
        data.Bytes.resize(data.Bytes.size() + c.DataBytes, 0x5A);
        const int32_t group = w.AddGroup("Group");
        const int32_t big = w.AddExport("Sound", "Big", group, std::move(data));
        TUTPackage p(WritePackageFile(dir, "Layout", w.Build()));
        ASSERT_EQ(p.Names().size(), w.NameCount());
        EXPECT_EQ(p.Names()[c.Names - 1].Name, "SomeLongerName" + std::to_string(c.Names - 1));
        EXPECT_EQ(p.GetObjectPath(-1, big), "Group.Big");
        EXPECT_EQ(p.GetExport(big - 1)->GetClassName(), "Sound");
        EXPECT_EQ(p.ImportCount(), static_cast<int32_t>(w.ImportCount()));
        EXPECT_EQ(p.Heritage().size(), 1u);
        TObjectRead read(p, big);
        EXPECT_EQ(read.Object().Data().size(),
                  static_cast<std::size_t>(p.GetExport(big - 1)->SerialSize));
        EXPECT_EQ(read.Object().Data().back(), 0x5A);
        EXPECT_EQ(p.OpenCount(), 0);
    }
}

TEST_F(PackageTables, AStreamHeldOverManyReadsStaysOpenUntilItsLastClose) {
    TUTPackage p(Path);
    p.OpenStream();
    const uint64_t size = p.StreamSize();
    EXPECT_GT(size, 0u);
    for (int32_t reference : {Sky, Empty, Sky}) {
        TObjectRead read(p, reference);
        EXPECT_EQ(p.OpenCount(), 1);
    }
    EXPECT_EQ(p.OpenCount(), 1);
    EXPECT_EQ(p.StreamSize(), size);
    p.CloseStream();
    EXPECT_EQ(p.OpenCount(), 0);
    EXPECT_EQ(p.StreamSize(), 0u);
    p.CloseStream(); // one close too many changes nothing
    EXPECT_EQ(p.OpenCount(), 0);
    TObjectRead again(p, Sky); // opens the file anew
    EXPECT_TRUE(again.Object().Buffered());
}

TEST(KnownClasses, NamesAnyCaseAndFallBackToPlainObjects) {
    const struct {
        const char* Name;
        TUTObjectClass Expected;
    } cases[] = {
        {"FIRETEXTURE", &ConstructUTObject<TUTObjectClassFireTexture>},
        {"watertexture", &ConstructUTObject<TUTObjectClassTexture>},
        {"Palette", &ConstructUTObject<TUTObjectClassPalette>},
        {"ByteProperty", &ConstructUTObject<TUTObjectClassProperty>},
        {"", &ConstructUTObject<TUTObjectClassStruct>}, // a class object has no class name
        {"Sound", &TUTObject::Create},
        {"Texture2", &TUTObject::Create},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetUTObjectClass(c.Name), c.Expected);
    }
}

TEST(PackageErrors, TableErrorsAreWrappedWithTheFileName) {
    TempDir dir;
    const auto bad = dir.Path() / "bad.utx";
    std::ofstream(bad, std::ios::binary) << "\xC1\x83\x2A\x9F and more";
    try {
        TUTPackage p(bad);
        FAIL() << "no error";
    } catch (const EUTPackage& e) {
        EXPECT_EQ(std::string(e.what()), "Exception processing package " + bad.string() +
                                             "\r\nERROR! This isn't an Unreal package");
    }
    const auto missing = dir.Path() / "missing.utx";
    const auto folder = dir.Path() / "folder.utx";
    std::filesystem::create_directory(folder);
    for (const auto& [path, reason] :
         {std::pair{missing, std::generic_category().message(ENOENT)},
          std::pair{folder, std::generic_category().message(EISDIR)}}) {
        SCOPED_TRACE(path.string());
        TUTPackage p;
        try {
            p.Load(path);
            FAIL() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Exception processing package " + path.string() +
                                                 "\r\nCannot open file \"" + path.string() +
                                                 "\": " + reason);
        }
        EXPECT_EQ(p.OpenCount(), 0);
        EXPECT_EQ(p.ExportCount(), 0);
    }
}

TEST(TextureMips, TexturesOfOnePaletteShareItAndLeaveItReleased) {
    TempDir dir;
    PackageWriter w;
    const auto colours = ProceduralPalette(7);
    const int32_t palette = AddPalette(w, "Pal", colours);
    TTextureRecipe recipe;
    recipe.Width = 8;
    recipe.Height = 8;
    recipe.Palette = palette;
    const int32_t first = AddTexture(w, "First", recipe);
    const int32_t second = AddTexture(w, "Second", recipe);
    TUTPackage p(WritePackageFile(dir, "Shared", w.Build()));
    TObjectRead a(p, first);
    TObjectRead b(p, second);
    const auto& mipsA = a.As<TUTObjectClassTexture>().Mips;
    const auto& mipsB = b.As<TUTObjectClassTexture>().Mips;
    ASSERT_FALSE(mipsA.empty());
    ASSERT_FALSE(mipsB.empty());
    for (const auto* mip : {&mipsA.front(), &mipsA.back(), &mipsB.front()}) {
        ASSERT_TRUE(mip->HasPalette());
        EXPECT_EQ(mip->Palette()[200], (TRGB{colours[200].R, colours[200].G, colours[200].B}));
    }
    EXPECT_EQ(&mipsA.front().Palette(), &mipsB.back().Palette());
    const auto& paletteObject = p.GetExport(palette - 1)->UTObject();
    EXPECT_FALSE(paletteObject.Buffered());
    EXPECT_EQ(paletteObject.ReadCount(), 0);
}

TEST(TextureMips, Version62StoresThePositionBeforeEachMip) {
    // The position field is what tells 62 from 61; reading 62 without it misreads the mips.
    TempDir dir;
    for (uint16_t version : {61, 62}) {
        SCOPED_TRACE(version);
        PackageWriter w(version);
        TTextureRecipe recipe;
        recipe.Width = 16;
        recipe.Height = 8;
        const int32_t tex = AddTexture(w, "Tex", recipe);
        TUTPackage p(WritePackageFile(dir, "V" + std::to_string(version), w.Build()));
        TObjectRead read(p, tex);
        const auto& mips = read.As<TUTObjectClassTexture>().Mips;
        ASSERT_EQ(mips.size(), 5u);
        EXPECT_EQ(mips[0].Width(), 16);
        EXPECT_EQ(mips[4].Height(), 1);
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
    TByteReader shortFile(data);
    EXPECT_THROW(DecodeDXT1(shortFile, tooBig), EUTReadError);
}

} // namespace
} // namespace polyforge
