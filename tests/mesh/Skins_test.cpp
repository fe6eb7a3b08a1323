#include "mesh/Mesh.h"
#include "packages/Package.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageFiles.h"
#include "testkit/PackageWriter.h"
#include "testkit/TestData.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

TObjectData NoProperties(PackageWriter& Writer) {
    return TObjectData{EmptyPropertyList(Writer), {}};
}

// A texture of Width x Height with extra boolean properties set to true.
int32_t AddFlaggedTexture(PackageWriter& Writer, const std::string& Name, int32_t Width,
                          int32_t Height, std::vector<std::string> TrueProperties = {},
                          int32_t Outer = 0) {
    TTextureRecipe Recipe;
    Recipe.Width = Width;
    Recipe.Height = Height;
    Recipe.MipCount = 1;
    Recipe.ExtraProperties = [TrueProperties](PropertyListBuilder& Properties) {
        for (const std::string& Property : TrueProperties)
            Properties.Bool(Property, true);
    };
    return AddTexture(Writer, Name, Recipe, Outer);
}

class SkinsTest : public ::testing::Test {
protected:

    std::string Write(const std::string& Name, const PackageWriter& Writer) {
        return WritePackageFile(Dir, Name, Writer.Build()).string();
    }

    TempDir Dir;
};

TEST_F(SkinsTest, FindTextureSkipsOtherClassesOfTheSameName) {
    PackageWriter Writer;
    Writer.AddExport("Sound", "Wood", 0, NoProperties(Writer));
    Writer.AddExport("TextureCanvas", "Wood", 0, NoProperties(Writer));
    const int32_t Wood = AddFlaggedTexture(Writer, "WOOD", 16, 16);
    Writer.AddExport("FireTexture", "Flame", 0, NoProperties(Writer));
    Writer.AddExport("ScriptedTextureX", "Fake", 0, NoProperties(Writer));
    const auto Package = OpenPackage(Dir, "Mixed", Writer);

    EXPECT_EQ(FindTexture(*Package, "wood"), Wood - 1);
    EXPECT_EQ(FindTexture(*Package, "FLAME"), 3);
    EXPECT_LT(FindTexture(*Package, "Fake"), 0);
    EXPECT_LT(FindTexture(*Package, "Absent"), 0);
}

TEST(TextureClasses, TheSevenClassesInAnyCase) {
    for (const char* Name : {"Texture", "FIRETEXTURE", "icetexture", "WaterTexture", "WaveTexture",
                             "WetTexture", "ScriptedTexture"})
        EXPECT_TRUE(IsTextureClassName(Name)) << Name;
    for (const char* Name : {"", "Textures", "FractalTexture", "TextureCanvas", "Palette"})
        EXPECT_FALSE(IsTextureClassName(Name)) << Name;
}

TEST_F(SkinsTest, LoadSkinReadsSizeFlagsAndGroup) {
    PackageWriter Writer;
    const int32_t Outer = Writer.AddGroup("Walls");
    const int32_t Inner = Writer.AddGroup("Old", Outer);
    AddFlaggedTexture(Writer, "Bricks", 128, 64, {"bEnvironment", "bTwoSided", "bUnlit"}, Inner);
    AddFlaggedTexture(Writer, "Plain", 32, 32);
    const std::string File = Write("Town", Writer);

    TMesh Mesh;
    Mesh.AddSkin("bricks");
    Mesh.AddSkin("plain");
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, File));
    const TSkin& Bricks = Mesh.Skins[0];
    EXPECT_EQ(Bricks.Source, ssPackage);
    EXPECT_EQ(Bricks.Name, "Bricks");
    EXPECT_EQ(Bricks.Group, "Walls.Old");
    EXPECT_EQ(Bricks.USize, 128);
    EXPECT_EQ(Bricks.VSize, 64);
    EXPECT_EQ(Bricks.Flags.Bits, 0x20 | 0x08 | 0x10);
    EXPECT_EQ(Bricks.Package, 0);

    // The same file, also when reached through a link, is not opened a second time.
    std::string Again = File;
    std::error_code Error;
    fs::create_symlink(File, Dir.Path() / "TownLink.utx", Error);
    if (!Error)
        Again = (Dir.Path() / "TownLink.utx").string();
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[1], ssPackage, Again));
    EXPECT_EQ(Mesh.Skins[1].Group, "");
    EXPECT_EQ(Mesh.Skins[1].Flags.Bits, 0);
    ASSERT_EQ(Mesh.PackageCount(), 1);
    EXPECT_EQ(Mesh.Packages[0].Name, "Town");
    EXPECT_EQ(Mesh.Packages[0].FileName, File);
    EXPECT_TRUE(Mesh.Packages[0].Used);
}

// A file whose name differs from an open package's only in letter case is a package of its
// own where the file system tells them apart.
TEST_F(SkinsTest, LoadSkinTellsFilesApartByCase) {
    PackageWriter Lower, Upper;
    AddFlaggedTexture(Lower, "Metal", 64, 64);
    AddFlaggedTexture(Upper, "Metal", 32, 16);
    const std::string LowerFile = Write("metal", Lower);
    if (fs::exists(Dir.Path() / "METAL.utx"))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    const std::string UpperFile = Write("METAL", Upper);

    TMesh Mesh;
    Mesh.AddSkin("Metal");
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, LowerFile));
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, UpperFile));
    ASSERT_EQ(Mesh.PackageCount(), 2);
    EXPECT_EQ(Mesh.Skins[0].Package, 1);
    EXPECT_EQ(Mesh.Packages[1].FileName, UpperFile);
    EXPECT_EQ(Mesh.Skins[0].USize, 32);
}

TEST_F(SkinsTest, ReloadingFromAnotherPackageKeepsTheOldOneUnused) {
    PackageWriter First, Second;
    AddFlaggedTexture(First, "Metal", 64, 64);
    AddFlaggedTexture(Second, "Metal", 32, 16, {"bMasked"});
    const std::string FirstFile = Write("First", First), SecondFile = Write("Second", Second);

    TMesh Mesh;
    Mesh.AddSkin("Metal");
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, FirstFile));
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, SecondFile));
    ASSERT_EQ(Mesh.PackageCount(), 2);
    EXPECT_FALSE(Mesh.Packages[0].Used);
    EXPECT_TRUE(Mesh.Packages[1].Used);
    EXPECT_EQ(Mesh.Skins[0].Package, 1);
    EXPECT_EQ(Mesh.Skins[0].USize, 32);
    EXPECT_EQ(Mesh.Skins[0].Flags.Bits, 0x01);
    EXPECT_EQ(Mesh.AddPackage(Mesh.Packages[0].UTPackage), 0);
}

TEST_F(SkinsTest, LoadSkinFailuresReturnFalse) {
    PackageWriter Writer;
    AddFlaggedTexture(Writer, "Good", 64, 64);
    // Properties without a size, then an empty mip list.
    ObjectWriter NoSize;
    NoSize.Bytes(PropertyListBuilder(Writer).Int("VSize", 16).Finish());
    NoSize.Byte(0);
    Writer.AddExport("Texture", "NoSize", 0, std::move(NoSize).Finish());
    const int32_t Cut = AddFlaggedTexture(Writer, "Cut", 64, 64);
    Writer.Export(Cut).SerialSizeOverride = 1 << 20;
    const std::string File = Write("Faults", Writer);
    const std::string NotPackage = (Dir.Path() / "Junk.utx").string();
    WriteBytes(NotPackage, std::vector<uint8_t>(64, 0x41));

    struct Case {
        const char* Name;
        TSkinSource Source;
        std::string File;
        TSkinSource SourceAfter;
    };
    const Case Cases[] = {
        {"Good", ssNone, File, ssNone},
        {"Good", ssName, File, ssNone},
        {"Absent", ssPackage, File, ssNone},
        {"Good", ssPackage, (Dir.Path() / "Missing.utx").string(), ssNone},
        {"Good", ssPackage, NotPackage, ssNone},
        // Found, so source and package are set; the sizes stay what they were.
        {"NoSize", ssPackage, File, ssPackage},
        {"Cut", ssPackage, File, ssPackage},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " from " + C.File);
        TMesh Mesh;
        Mesh.AddSkin(C.Name);
        EXPECT_FALSE(Mesh.LoadSkin(Mesh.Skins[0], C.Source, C.File));
        EXPECT_EQ(Mesh.Skins[0].Source, C.SourceAfter);
        EXPECT_EQ(Mesh.Skins[0].USize, 256);
        EXPECT_EQ(Mesh.Skins[0].VSize, 256);
        EXPECT_EQ(Mesh.PackageCount(), C.SourceAfter == ssPackage ? 1 : 0);
    }
}

TEST_F(SkinsTest, NewSkinsAreOfferedToTheMeshPackages) {
    PackageWriter Writer;
    AddFlaggedTexture(Writer, "Floor", 64, 32);
    AddFlaggedTexture(Writer, "Ceiling", 16, 128, {"bModulate"});
    const int32_t Cut = AddFlaggedTexture(Writer, "Broken", 64, 64);
    Writer.Export(Cut).SerialSizeOverride = 1 << 20;
    const std::string File = Write("Rooms", Writer);

    TMesh Mesh;
    EXPECT_EQ(Mesh.AddSkin("floor"), 0);
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, File));

    ASSERT_EQ(Mesh.AddSkin("CEILING"), 1);
    const TSkin& Ceiling = Mesh.Skins[1];
    EXPECT_EQ(Ceiling.Source, ssPackage);
    EXPECT_EQ(Ceiling.Name, "Ceiling");
    EXPECT_EQ(Ceiling.USize, 16);
    EXPECT_EQ(Ceiling.VSize, 128);
    EXPECT_EQ(Ceiling.Flags.Bits, 0x04);
    EXPECT_EQ(Ceiling.Package, 0);

    // Held but unreadable: unresolved, with the prefab's spelling and the default size.
    ASSERT_EQ(Mesh.AddSkin("broken"), 2);
    const TSkin& Broken = Mesh.Skins[2];
    EXPECT_EQ(Broken.Source, ssNone);
    EXPECT_EQ(Broken.Name, "broken");
    EXPECT_EQ(Broken.USize, 256);
    EXPECT_EQ(Broken.VSize, 256);
    EXPECT_EQ(Broken.Package, -1);

    ASSERT_EQ(Mesh.AddSkin("Elsewhere"), 3);
    EXPECT_EQ(Mesh.Skins[3].Source, ssNone);
    EXPECT_EQ(Mesh.PackageCount(), 1);
}

using RealSkins = SkinsTest;

TEST_F(RealSkins, PackageGivesTheTextureProperties) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const fs::path File = SharedTestData() / "packages" / "Checkers.utx";
    TUTPackage Package(File);
    ASSERT_GT(Package.ExportCount(), 0);
    int32_t Texture = -1;
    for (int32_t I = 0; I < Package.ExportCount() && Texture < 0; ++I)
        if (IsTextureClassName(Package.GetExport(I)->GetClassName()))
            Texture = I;
    ASSERT_GE(Texture, 0);
    const std::string Name = Package.GetExport(Texture)->GetObjectName();
    EXPECT_EQ(FindTexture(Package, Name), Texture);

    TMesh Mesh;
    Mesh.AddSkin(Name);
    ASSERT_TRUE(Mesh.LoadSkin(Mesh.Skins[0], ssPackage, File.string()));
    EXPECT_GT(Mesh.Skins[0].USize, 0);
    EXPECT_GT(Mesh.Skins[0].VSize, 0);
    EXPECT_EQ(Mesh.Packages[0].Name, "Checkers");
}

} // namespace
} // namespace polyforge
