// polyforge-cli package textures over built packages: the files it writes, their pixels, its
// lines and its exit status.

#include "cli/RunCli.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PngImage.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

void WritePackage(const fs::path& File, const PackageWriter& Writer) {
    fs::create_directories(File.parent_path());
    Writer.Write(File);
}

TTextureRecipe Texture(int32_t Side, uint32_t Seed, int32_t Palette = 0) {
    TTextureRecipe recipe;
    recipe.Width = recipe.Height = Side;
    recipe.Seed = Seed;
    recipe.Palette = Palette;
    return recipe;
}

// Every file below Folder, relative to it with "/" between folders, sorted.
std::vector<std::string> FilesBelow(const fs::path& Folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(Folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// Whether every pixel of Image is its texture's mip 0 index through Palette.
void ExpectColours(const TPngImage& Image, const TTextureRecipe& Recipe,
                   const std::vector<TRgba>& Palette) {
    const TMip mip = RecipeMips(Recipe)[0];
    ASSERT_EQ(Image.Width, static_cast<uint32_t>(mip.Width));
    ASSERT_EQ(Image.Height, static_cast<uint32_t>(mip.Height));
    for (uint32_t i = 0; i < Image.Width * Image.Height; ++i) {
        const TRgba want = Palette[mip.Data[i]];
        const uint8_t* got = &Image.Rgba[i * 4];
        ASSERT_EQ((TRgba{got[0], got[1], got[2], 255}), (TRgba{want.R, want.G, want.B, 255}))
            << "pixel " << i;
    }
}

std::vector<TRgba> Greys() {
    std::vector<TRgba> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(
            TRgba{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255});
    return palette;
}

class PackageTextures : public ::testing::Test {
protected:
    TCliRun Run(std::vector<std::string> Args) {
        Args.insert(Args.begin(), "textures");
        return RunCli("package", Args, Dir.Path());
    }
    std::string Path(const std::string& Relative) const { return TableField(Out / Relative); }

    TempDir Dir;
    fs::path Out = Dir.Path() / "out";
};

TEST_F(PackageTextures, GroupsBecomeFoldersAndEveryTextureClassIsWritten) {
    PackageWriter walls;
    const int32_t palette = AddPalette(walls, "Pal", ProceduralPalette(3));
    const int32_t stone = walls.AddGroup("Stone");
    const int32_t old = walls.AddGroup("Old", stone);
    const TTextureRecipe brick = Texture(16, 1, palette);
    AddTexture(walls, "Brick", brick, old);
    TTextureRecipe floor = Texture(8, 2);
    floor.Format = KFormatDxT1;
    AddTexture(walls, "Floor", floor);
    TTextureRecipe fire = Texture(8, 3, palette);
    fire.ClassName = "FireTexture";
    AddTexture(walls, "Flame", fire, stone);
    // Names from a hostile file stay inside their folder.
    AddTexture(walls, "../up", Texture(4, 4, palette));
    WritePackage(Dir.Path() / "in" / "Walls.utx", walls);
    PackageWriter doors;
    AddTexture(doors, "Door", Texture(4, 5, AddPalette(doors, "P", ProceduralPalette(4))));
    WritePackage(Dir.Path() / "in" / "Doors.u", doors);

    const TCliRun r = Run({(Dir.Path() / "in" / "Walls.utx").string(),
                           (Dir.Path() / "in" / "Doors.u").string(), "-o", Out.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "Walls\tStone.Old.Brick\t" + Path("Walls/Stone/Old/Brick.png") + "\n" +
                         "Walls\tFloor\t" + Path("Walls/Floor.png") + "\n" +
                         "Walls\tStone.Flame\t" + Path("Walls/Stone/Flame.png") + "\n" +
                         "Walls\t../up\t" + Path("Walls/___up.png") + "\n" + "Doors\tDoor\t" +
                         Path("Doors/Door.png") + "\n");
    EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{
                                   "Doors/Door.png", "Walls/Floor.png", "Walls/Stone/Flame.png",
                                   "Walls/Stone/Old/Brick.png", "Walls/___up.png"}));
    const TPngImage picture = ReadPngFile(Out / "Walls/Stone/Old/Brick.png");
    EXPECT_EQ(picture.ColorType, 2);
    ExpectColours(picture, brick, ProceduralPalette(3));
    EXPECT_EQ(ReadPngFile(Out / "Walls/Floor.png").Width, 8u);
}

TEST_F(PackageTextures, MaskedTexturesMakeIndexZeroTransparent) {
    PackageWriter writer;
    const int32_t palette = AddPalette(writer, "Pal", ProceduralPalette(7));
    TMip mip = SizedMip(4, 2);
    mip.Data = {0, 1, 2, 0, 255, 0, 3, 4};
    for (const bool masked : {true, false}) {
        TTextureRecipe recipe = Texture(4, 1, palette);
        recipe.Mips = {mip};
        if (masked)
            recipe.ExtraProperties = [](PropertyListBuilder& P) { P.Bool("bMasked", true); };
        AddTexture(writer, masked ? "Grate" : "Plate", recipe);
    }
    WritePackage(Dir.Path() / "Metal.utx", writer);
    const TCliRun r = Run({(Dir.Path() / "Metal.utx").string(), "-o", Out.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const bool masked : {true, false}) {
        SCOPED_TRACE(masked ? "masked" : "opaque");
        const TPngImage image = ReadPngFile(Out / "Metal" / (masked ? "Grate.png" : "Plate.png"));
        EXPECT_EQ(image.ColorType, masked ? 6 : 2);
        for (uint32_t i = 0; i < 8; ++i) {
            const TRgba want = ProceduralPalette(7)[mip.Data[i]];
            const uint8_t* got = &image.Rgba[i * 4];
            EXPECT_EQ((TRgba{got[0], got[1], got[2], got[3]}),
                      (TRgba{want.R, want.G, want.B,
                             static_cast<uint8_t>(masked && mip.Data[i] == 0 ? 0 : 255)}))
                << "pixel " << i;
        }
    }
}

TEST_F(PackageTextures, ImportedPalettesAreFoundBesideTheFileOrInTheGame) {
    // Walls.utx draws Brick with the palette Shared.Warm of the package Pals.
    PackageWriter walls;
    const int32_t imported =
        walls.AddImport("Engine", "Palette", "Warm",
                        walls.AddImport("Core", "Package", "Shared", walls.ImportPackage("Pals")));
    const TTextureRecipe brick = Texture(8, 11, imported);
    AddTexture(walls, "Brick", brick);
    PackageWriter pals;
    AddPalette(pals, "Cold", ProceduralPalette(1));
    AddPalette(pals, "Warm", ProceduralPalette(2), pals.AddGroup("Shared"));

    struct TCase {
        const char* Name;
        const char* PalsAt; // relative to the test folder; null: nowhere
        bool WithGame;
    };
    for (const TCase& c :
         {TCase{"beside the file", "in/pals.UTX", false},
          TCase{"in the game", "Game/Textures/Pals.utx", true}, TCase{"nowhere", nullptr, true}}) {
        SCOPED_TRACE(c.Name);
        TempDir testCase;
        WritePackage(testCase.Path() / "in" / "Walls.utx", walls);
        PackageWriter core;
        core.AddExport("", "Object", 0, TObjectData{});
        WritePackage(testCase.Path() / "Game" / "System" / "Core.u", core);
        if (c.PalsAt)
            WritePackage(testCase.Path() / c.PalsAt, pals);
        std::vector<std::string> args = {"textures",
                                         (testCase.Path() / "in" / "Walls.utx").string(), "-o",
                                         (testCase.Path() / "out").string()};
        if (c.WithGame)
            args.insert(args.end(), {"--game", (testCase.Path() / "Game").string()});
        const TCliRun r = RunCli("package", args, testCase.Path());
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, c.PalsAt ? ""
                                  : "polyforge-cli package: Walls Brick: palette package Pals "
                                    "not found; written in grey levels\n");
        ExpectColours(ReadPngFile(testCase.Path() / "out" / "Walls" / "Brick.png"), brick,
                      c.PalsAt ? ProceduralPalette(2) : Greys());
    }
}

TEST_F(PackageTextures, MipsAndCompressedMipsAsAsked) {
    PackageWriter writer;
    TTextureRecipe recipe = Texture(32, 1, AddPalette(writer, "Pal", ProceduralPalette(1)));
    recipe.MipCount = 3;
    recipe.HasComp = true;
    recipe.CompMips = MipChain(KFormatDxT1, 16, 8, 2, 5);
    AddTexture(writer, "Both", recipe);
    AddTexture(writer, "Plain", Texture(8, 2, 1));
    WritePackage(Dir.Path() / "Tex.utx", writer);
    const std::string file = (Dir.Path() / "Tex.utx").string();

    struct TCase {
        std::vector<std::string> Options;
        // File, width, height of every file written.
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> Files;
    };
    for (const TCase& c :
         {TCase{{}, {{"Both.png", 32, 32}, {"Plain.png", 8, 8}}},
          TCase{{"--mip", "2"}, {{"Both.mip2.png", 8, 8}, {"Plain.mip2.png", 2, 2}}},
          TCase{{"--all-mips"},
                {{"Both.png", 32, 32},
                 {"Both.mip1.png", 16, 16},
                 {"Both.mip2.png", 8, 8},
                 {"Plain.png", 8, 8},
                 {"Plain.mip1.png", 4, 4},
                 {"Plain.mip2.png", 2, 2},
                 {"Plain.mip3.png", 1, 1}}},
          TCase{{"--comp", "--all-mips"},
                {{"Both.png", 16, 8},
                 {"Both.mip1.png", 8, 4},
                 {"Plain.png", 8, 8},
                 {"Plain.mip1.png", 4, 4},
                 {"Plain.mip2.png", 2, 2},
                 {"Plain.mip3.png", 1, 1}}}}) {
        SCOPED_TRACE(c.Options.empty() ? std::string("mip 0") : c.Options[0]);
        fs::remove_all(Out);
        std::vector<std::string> args = {file, "-o", Out.string()};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun r = Run(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::string lines;
        std::vector<std::string> names;
        for (const auto& [Name, Width, Height] : c.Files) {
            lines += "Tex\t" + Name.substr(0, Name.find('.')) + "\t" + Path("Tex/" + Name) + "\n";
            names.push_back("Tex/" + Name);
            const TPngImage image = ReadPngFile(Out / "Tex" / Name);
            EXPECT_EQ(image.Width, Width) << Name;
            EXPECT_EQ(image.Height, Height) << Name;
            EXPECT_EQ(image.ColorType, 2) << Name;
        }
        EXPECT_EQ(r.Out, lines);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(FilesBelow(Out), names);
    }
}

TEST_F(PackageTextures, CompressedMipsAreDecodedFromDxt1) {
    PackageWriter writer;
    TTextureRecipe recipe = Texture(8, 1, AddPalette(writer, "Pal", ProceduralPalette(1)));
    recipe.HasComp = true;
    // One block of pure red and black, in four-colour mode: each row takes one of the
    // four colours.
    TMip block = SizedMip(4, 4);
    block.Data = {0x00, 0xF8, 0x00, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    recipe.CompMips = {block};
    AddTexture(writer, "Red", recipe);
    WritePackage(Dir.Path() / "Comp.utx", writer);

    const TCliRun r = Run({(Dir.Path() / "Comp.utx").string(), "-o", Out.string(), "--comp"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TPngImage image = ReadPngFile(Out / "Comp" / "Red.png");
    ASSERT_EQ(image.Width, 4u);
    ASSERT_EQ(image.Height, 4u);
    const uint8_t reds[4] = {248, 0, 165, 82};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t* got = image.Pixel(x, y);
            EXPECT_EQ((TRgba{got[0], got[1], got[2], got[3]}), (TRgba{reds[y], 0, 0, 255}))
                << x << ", " << y;
        }
}

TEST_F(PackageTextures, FilesAreReplacedWholeAndAFileThatCannotBeWrittenEndsWithStatusOne) {
    PackageWriter writer;
    const int32_t palette = AddPalette(writer, "Pal", ProceduralPalette(1));
    for (const char* name : {"Old", "Blocked", "New"})
        AddTexture(writer, name, Texture(8, 1, palette));
    WritePackage(Dir.Path() / "Tex.utx", writer);
    // A folder where a file should go cannot be replaced by it.
    fs::create_directories(Out / "Tex" / "Blocked.png");
    WriteTextFile(Out / "Tex" / "Old.png", "an older file");

    const TCliRun r = Run({(Dir.Path() / "Tex.utx").string(), "-o", Out.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out,
              "Tex\tOld\t" + Path("Tex/Old.png") + "\nTex\tNew\t" + Path("Tex/New.png") + "\n");
    EXPECT_EQ(r.Err.rfind("polyforge-cli package: Tex Blocked not written: ", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(ReadPngFile(Out / "Tex" / "Old.png").Width, 8u);
    EXPECT_TRUE(fs::is_directory(Out / "Tex" / "Blocked.png"));
    // No temporary file is left behind.
    EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"Tex/New.png", "Tex/Old.png"}));

    // An output that is a file is refused once, before any texture.
    const fs::path file = Dir.Path() / "file";
    WriteTextFile(file, "a file");
    const TCliRun onFile = Run({(Dir.Path() / "Tex.utx").string(), "-o", file.string()});
    EXPECT_EQ(onFile.Status, 1);
    EXPECT_EQ(onFile.Out, "");
    EXPECT_EQ(onFile.Err, "polyforge-cli package: " + file.string() + " is not a folder\n");
}

TEST_F(PackageTextures, TexturesThatCannotBeWrittenAreNamedWithTheReason) {
    PackageWriter writer;
    const int32_t palette = AddPalette(writer, "Pal", ProceduralPalette(1));
    TTextureLayout layout;
    TObjectData bare = TextureData(writer, Texture(8, 1, palette), &layout);
    bare.Bytes[layout.MipCountAt] = 0;
    writer.AddExport("Texture", "Stripped", 0, std::move(bare));
    TTextureRecipe damaged = Texture(8, 2, palette);
    damaged.Mips = MipChain(KFormatP8, 8, 8, 1, 2);
    damaged.Mips[0].StoredDataSize = 1 << 20;
    AddTexture(writer, "Damaged", damaged);
    TTextureRecipe rgba = Texture(8, 3);
    rgba.Format = KFormatRgbA8;
    AddTexture(writer, "Deep", rgba);
    TTextureRecipe small = Texture(4, 4, palette);
    small.MipCount = 1;
    AddTexture(writer, "Small", small);
    AddTexture(writer, "Good", Texture(8, 5, palette));
    AddTexture(writer, "GOOD", Texture(8, 6, palette));
    AddTexture(writer, "Grey", Texture(8, 7));
    WritePackage(Dir.Path() / "Mixed.utx", writer);

    const TCliRun r = Run({(Dir.Path() / "Mixed.utx").string(), "-o", Out.string(), "--mip", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Mixed\tGood\t" + Path("Mixed/Good.mip1.png") + "\nMixed\tGrey\t" +
                         Path("Mixed/Grey.mip1.png") + "\n");
    EXPECT_EQ(r.Err, "polyforge-cli package: Mixed Stripped skipped: no mips\n"
                     "polyforge-cli package: Mixed Damaged skipped: damaged: Data size 1048576 "
                     "of mip 0 of Damaged runs past its object\n"
                     "polyforge-cli package: Mixed Deep skipped: format 5 is not decoded\n"
                     "polyforge-cli package: Mixed Small skipped: no mip 1 (it has 1)\n"
                     "polyforge-cli package: Mixed GOOD skipped: its file name is taken by "
                     "Mixed Good\n"
                     "polyforge-cli package: Mixed Grey: no palette; written in grey levels\n");
}

// An outer outside the tables ends the name: the texture keeps what can be named of it.
TEST_F(PackageTextures, AnOuterOutOfRangeLeavesWhatCanBeNamed) {
    PackageWriter writer;
    const int32_t palette = AddPalette(writer, "Pal", ProceduralPalette(1));
    const int32_t lost = AddTexture(writer, "Lost", Texture(4, 1, palette));
    writer.Export(lost).Outer = 900;
    const int32_t group = writer.AddGroup("Grp");
    writer.Export(group).Outer = -900;
    AddTexture(writer, "Far", Texture(4, 2, palette), group);
    WritePackage(Dir.Path() / "Odd.utx", writer);
    const TCliRun r = Run({(Dir.Path() / "Odd.utx").string(), "-o", Out.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Odd\tLost\t" + Path("Odd/Lost.png") + "\nOdd\tGrp.Far\t" +
                         Path("Odd/Grp/Far.png") + "\n");
}

TEST_F(PackageTextures, AnUnreadablePackageEndsWithStatusOneAfterTheOthers) {
    PackageWriter writer;
    AddTexture(writer, "Fine", Texture(4, 1, AddPalette(writer, "Pal", ProceduralPalette(1))));
    WritePackage(Dir.Path() / "Good.utx", writer);
    WriteTextFile(Dir.Path() / "Bad.utx", "not a package");
    const TCliRun r = Run({(Dir.Path() / "Bad.utx").string(), (Dir.Path() / "Good.utx").string(),
                           (Dir.Path() / "Missing.utx").string(), "-o", Out.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "Good\tFine\t" + Path("Good/Fine.png") + "\n");
    const std::string bad =
        "polyforge-cli package: " + (Dir.Path() / "Bad.utx").string() + " cannot be read: ";
    const std::string missing =
        "polyforge-cli package: " + (Dir.Path() / "Missing.utx").string() + " cannot be read: ";
    ASSERT_EQ(r.Err.rfind(bad, 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("\n" + missing), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 2) << r.Err;
}

TEST_F(PackageTextures, TheSameLinesAndFilesForAnyNumberOfJobs) {
    std::vector<std::string> args;
    for (int p = 0; p < 3; ++p) {
        PackageWriter writer;
        const int32_t palette = AddPalette(writer, "Pal", ProceduralPalette(p));
        for (int t = 0; t < 12; ++t) {
            TTextureRecipe recipe =
                Texture(t % 3 ? 32 : 64, static_cast<uint32_t>(p * 20 + t), t % 5 ? palette : 0);
            if (t % 4 == 1)
                recipe.Format = KFormatDxT1;
            if (t == 7)
                recipe.MipCount = 1;
            AddTexture(writer, "T" + std::to_string(t), recipe, t % 2 ? writer.AddGroup("G") : 0);
        }
        const fs::path file = Dir.Path() / ("P" + std::to_string(p) + ".utx");
        WritePackage(file, writer);
        args.push_back(file.string());
    }
    args.insert(args.end(), {"-o", Out.string(), "--all-mips"});
    std::vector<std::string> jobs1 = args, jobs4 = args;
    jobs1.insert(jobs1.end(), {"--jobs", "1"});
    jobs4.insert(jobs4.end(), {"--jobs", "4"});
    const TCliRun one = Run(jobs1);
    ASSERT_EQ(one.Status, 0) << one.Err;
    std::vector<std::string> files = FilesBelow(Out);
    std::vector<std::string> bytes;
    for (const std::string& f : files)
        bytes.push_back(ReadWholeFile(Out / f));
    fs::remove_all(Out);
    const TCliRun four = Run(jobs4);
    ASSERT_EQ(four.Status, 0) << four.Err;
    EXPECT_EQ(four.Out, one.Out);
    EXPECT_EQ(four.Err, one.Err);
    EXPECT_NE(one.Err, "");
    ASSERT_EQ(FilesBelow(Out), files);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadWholeFile(Out / files[i]), bytes[i]) << files[i];
}

TEST(RealPackageTextures, EveryTextureWithMipsBecomesAFile) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TempDir dir;
    std::vector<std::string> args = {"textures"};
    for (const auto& entry : fs::directory_iterator(SharedTestData() / "packages"))
        if (entry.path().extension() != ".tsv")
            args.push_back(entry.path().string());
    std::sort(args.begin() + 1, args.end());
    args.insert(args.end(), {"-o", (dir.Path() / "out").string(), "--jobs", "4"});
    const TCliRun r = RunCli("package", args, dir.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Only textures without mips are skipped, and only palettes of missing packages warned of.
    std::istringstream err(r.Err);
    for (std::string line; std::getline(err, line);)
        EXPECT_TRUE(line.ends_with(" skipped: no mips") ||
                    line.ends_with(" not found; written in grey levels"))
            << line;
    std::istringstream out(r.Out);
    int files = 0;
    for (std::string line; std::getline(out, line); ++files) {
        const std::string file = line.substr(line.rfind('\t') + 1);
        SCOPED_TRACE(file);
        EXPECT_GT(ReadPngFile(file).Width, 0u);
    }
    EXPECT_GT(files, 100);
}

TEST_F(PackageTextures, WrongUsageExitsWithTwo) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"a.utx"},
                                               {"-o", "out"},
                                               {"a.utx", "-o", "out", "--mip", "1", "--all-mips"},
                                               {"a.utx", "-o", "out", "--jobs", "0"},
                                               {"a.utx", "-o", "out", "--mip", "x"}}) {
        SCOPED_TRACE(args.size());
        const TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("polyforge-cli package textures: ", 0), 0u) << r.Err;
    }
}

} // namespace
} // namespace polyforge
