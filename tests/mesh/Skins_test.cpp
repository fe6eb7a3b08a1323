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
    TTextureRecipe recipe;
    recipe.Width = Width;
    recipe.Height = Height;
    recipe.MipCount = 1;
    recipe.ExtraProperties = [TrueProperties](PropertyListBuilder& Properties) {
        for (const std::string& property : TrueProperties)
            Properties.Bool(property, true);
    };
    return AddTexture(Writer, Name, recipe, Outer);
}

class SkinsTest : public ::testing::Test {
protected:
    std::string Write(const std::string& Name, const PackageWriter& Writer) {
        return WritePackageFile(Dir, Name, Writer.Build()).string();
    }

    TempDir Dir;
};

TEST_F(SkinsTest, FindTextureSkipsOtherClassesOfTheSameName) {
    PackageWriter writer;
    writer.AddExport("Sound", "Wood", 0, NoProperties(writer));
    writer.AddExport("TextureCanvas", "Wood", 0, NoProperties(writer));
    const int32_t wood = AddFlaggedTexture(writer, "WOOD", 16, 16);
    writer.AddExport("FireTexture", "Flame", 0, NoProperties(writer));
    writer.AddExport("ScriptedTextureX", "Fake", 0, NoProperties(writer));
    const auto package = OpenPackage(Dir, "Mixed", writer);

    EXPECT_EQ(FindTexture(*package, "wood"), wood - 1);
    EXPECT_EQ(FindTexture(*package, "FLAME"), 3);
    EXPECT_LT(FindTexture(*package, "Fake"), 0);
    EXPECT_LT(FindTexture(*package, "Absent"), 0);
}

TEST(TextureClasses, TheSevenClassesInAnyCase) {
    for (const char* name : {"Texture", "FIRETEXTURE", "icetexture", "WaterTexture", "WaveTexture",
                             "WetTexture", "ScriptedTexture"})
        EXPECT_TRUE(IsTextureClassName(name)) << name;
    for (const char* name : {"", "Textures", "FractalTexture", "TextureCanvas", "Palette"})
        EXPECT_FALSE(IsTextureClassName(name)) << name;
}

TEST_F(SkinsTest, LoadSkinReadsSizeFlagsAndGroup) {
    PackageWriter writer;
    const int32_t outer = writer.AddGroup("Walls");
    const int32_t inner = writer.AddGroup("Old", outer);
    AddFlaggedTexture(writer, "Bricks", 128, 64, {"bEnvironment", "bTwoSided", "bUnlit"}, inner);
    AddFlaggedTexture(writer, "Plain", 32, 32);
    const std::string file = Write("Town", writer);

    TMesh mesh;
    mesh.AddSkin("bricks");
    mesh.AddSkin("plain");
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, file));
    const TSkin& bricks = mesh.Skins[0];
    EXPECT_EQ(bricks.Source, ssPackage);
    EXPECT_EQ(bricks.Name, "Bricks");
    EXPECT_EQ(bricks.Group, "Walls.Old");
    EXPECT_EQ(bricks.USize, 128);
    EXPECT_EQ(bricks.VSize, 64);
    EXPECT_EQ(bricks.Flags.Bits, 0x20 | 0x08 | 0x10);
    EXPECT_EQ(bricks.Package, 0);

    // The same file, also when reached through a link, is not opened a second time.
    std::string again = file;
    std::error_code error;
    fs::create_symlink(file, Dir.Path() / "TownLink.utx", error);
    if (!error)
        again = (Dir.Path() / "TownLink.utx").string();
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[1], ssPackage, again));
    EXPECT_EQ(mesh.Skins[1].Group, "");
    EXPECT_EQ(mesh.Skins[1].Flags.Bits, 0);
    ASSERT_EQ(mesh.PackageCount(), 1);
    EXPECT_EQ(mesh.Packages[0].Name, "Town");
    EXPECT_EQ(mesh.Packages[0].FileName, file);
    EXPECT_TRUE(mesh.Packages[0].Used);
}

// A file whose name differs from an open package's only in letter case is a package of its
// own where the file system tells them apart.
TEST_F(SkinsTest, LoadSkinTellsFilesApartByCase) {
    PackageWriter lower, upper;
    AddFlaggedTexture(lower, "Metal", 64, 64);
    AddFlaggedTexture(upper, "Metal", 32, 16);
    const std::string lowerFile = Write("metal", lower);
    if (fs::exists(Dir.Path() / "METAL.utx"))
        GTEST_SKIP() << "the file system does not tell letter case apart";
    const std::string upperFile = Write("METAL", upper);

    TMesh mesh;
    mesh.AddSkin("Metal");
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, lowerFile));
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, upperFile));
    ASSERT_EQ(mesh.PackageCount(), 2);
    EXPECT_EQ(mesh.Skins[0].Package, 1);
    EXPECT_EQ(mesh.Packages[1].FileName, upperFile);
    EXPECT_EQ(mesh.Skins[0].USize, 32);
}

TEST_F(SkinsTest, ReloadingFromAnotherPackageKeepsTheOldOneUnused) {
    PackageWriter first, second;
    AddFlaggedTexture(first, "Metal", 64, 64);
    AddFlaggedTexture(second, "Metal", 32, 16, {"bMasked"});
    const std::string firstFile = Write("First", first), secondFile = Write("Second", second);

    TMesh mesh;
    mesh.AddSkin("Metal");
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, firstFile));
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, secondFile));
    ASSERT_EQ(mesh.PackageCount(), 2);
    EXPECT_FALSE(mesh.Packages[0].Used);
    EXPECT_TRUE(mesh.Packages[1].Used);
    EXPECT_EQ(mesh.Skins[0].Package, 1);
    EXPECT_EQ(mesh.Skins[0].USize, 32);
    EXPECT_EQ(mesh.Skins[0].Flags.Bits, 0x01);
    EXPECT_EQ(mesh.AddPackage(mesh.Packages[0].UTPackage), 0);
}

TEST_F(SkinsTest, LoadSkinFailuresReturnFalse) {
    PackageWriter writer;
    AddFlaggedTexture(writer, "Good", 64, 64);
    // Properties without a size, then an empty mip list.
    ObjectWriter noSize;
    noSize.Bytes(PropertyListBuilder(writer).Int("VSize", 16).Finish());
    noSize.Byte(0);
    writer.AddExport("Texture", "NoSize", 0, std::move(noSize).Finish());
    const int32_t cut = AddFlaggedTexture(writer, "Cut", 64, 64);
    writer.Export(cut).SerialSizeOverride = 1 << 20;
    const std::string file = Write("Faults", writer);
    const std::string notPackage = (Dir.Path() / "Junk.utx").string();
    WriteBytes(notPackage, std::vector<uint8_t>(64, 0x41));

    struct Case {
        const char* Name;
        TSkinSource Source;
        std::string File;
        TSkinSource SourceAfter;
    };
    const Case cases[] = {
        {"Good", ssNone, file, ssNone},
        {"Good", ssName, file, ssNone},
        {"Absent", ssPackage, file, ssNone},
        {"Good", ssPackage, (Dir.Path() / "Missing.utx").string(), ssNone},
        {"Good", ssPackage, notPackage, ssNone},
        // Found, so source and package are set; the sizes stay what they were.
        {"NoSize", ssPackage, file, ssPackage},
        {"Cut", ssPackage, file, ssPackage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " from " + c.File);
        TMesh mesh;
        mesh.AddSkin(c.Name);
        EXPECT_FALSE(mesh.LoadSkin(mesh.Skins[0], c.Source, c.File));
        EXPECT_EQ(mesh.Skins[0].Source, c.SourceAfter);
        EXPECT_EQ(mesh.Skins[0].USize, 256);
        EXPECT_EQ(mesh.Skins[0].VSize, 256);
        EXPECT_EQ(mesh.PackageCount(), c.SourceAfter == ssPackage ? 1 : 0);
    }
}

TEST_F(SkinsTest, NewSkinsAreOfferedToTheMeshPackages) {
    PackageWriter writer;
    AddFlaggedTexture(writer, "Floor", 64, 32);
    AddFlaggedTexture(writer, "Ceiling", 16, 128, {"bModulate"});
    const int32_t cut = AddFlaggedTexture(writer, "Broken", 64, 64);
    writer.Export(cut).SerialSizeOverride = 1 << 20;
    const std::string file = Write("Rooms", writer);

    TMesh mesh;
    EXPECT_EQ(mesh.AddSkin("floor"), 0);
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, file));

    ASSERT_EQ(mesh.AddSkin("CEILING"), 1);
    const TSkin& ceiling = mesh.Skins[1];
    EXPECT_EQ(ceiling.Source, ssPackage);
    EXPECT_EQ(ceiling.Name, "Ceiling");
    EXPECT_EQ(ceiling.USize, 16);
    EXPECT_EQ(ceiling.VSize, 128);
    EXPECT_EQ(ceiling.Flags.Bits, 0x04);
    EXPECT_EQ(ceiling.Package, 0);

    // Held but unreadable: unresolved, with the prefab's spelling and the default size.
    ASSERT_EQ(mesh.AddSkin("broken"), 2);
    const TSkin& broken = mesh.Skins[2];
    EXPECT_EQ(broken.Source, ssNone);
    EXPECT_EQ(broken.Name, "broken");
    EXPECT_EQ(broken.USize, 256);
    EXPECT_EQ(broken.VSize, 256);
    EXPECT_EQ(broken.Package, -1);

    ASSERT_EQ(mesh.AddSkin("Elsewhere"), 3);
    EXPECT_EQ(mesh.Skins[3].Source, ssNone);
    EXPECT_EQ(mesh.PackageCount(), 1);
}

using RealSkins = SkinsTest;

TEST_F(RealSkins, PackageGivesTheTextureProperties) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const fs::path file = SharedTestData() / "packages" / "Checkers.utx";
    TUTPackage package(file);
    ASSERT_GT(package.ExportCount(), 0);
    int32_t texture = -1;
    for (int32_t i = 0; i < package.ExportCount() && texture < 0; ++i)
        if (IsTextureClassName(package.GetExport(i)->GetClassName()))
            texture = i;
    ASSERT_GE(texture, 0);
    const std::string name = package.GetExport(texture)->GetObjectName();
    EXPECT_EQ(FindTexture(package, name), texture);

    TMesh mesh;
    mesh.AddSkin(name);
    ASSERT_TRUE(mesh.LoadSkin(mesh.Skins[0], ssPackage, file.string()));
    EXPECT_GT(mesh.Skins[0].USize, 0);
    EXPECT_GT(mesh.Skins[0].VSize, 0);
    EXPECT_EQ(mesh.Packages[0].Name, "Checkers");
}

} // namespace
} // namespace polyforge
