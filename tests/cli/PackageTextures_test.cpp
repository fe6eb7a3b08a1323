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
    TTextureRecipe Recipe;
    Recipe.Width = Recipe.Height = Side;
    Recipe.Seed = Seed;
    Recipe.Palette = Palette;
    return Recipe;
}

// Every file below Folder, relative to it with "/" between folders, sorted.
std::vector<std::string> FilesBelow(const fs::path& Folder) {
    std::vector<std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file())
            Files.push_back(Entry.path().lexically_relative(Folder).generic_string());
    std::sort(Files.begin(), Files.end());
    return Files;
}

// Whether every pixel of Image is its texture's mip 0 index through Palette.
void ExpectColours(const TPngImage& Image, const TTextureRecipe& Recipe,
                   const std::vector<TRgba>& Palette) {
    const TMip Mip = RecipeMips(Recipe)[0];
    ASSERT_EQ(Image.Width, static_cast<uint32_t>(Mip.Width));
    ASSERT_EQ(Image.Height, static_cast<uint32_t>(Mip.Height));
    for (uint32_t I = 0; I < Image.Width * Image.Height; ++I) {
        const TRgba Want = Palette[Mip.Data[I]];
        const uint8_t* Got = &Image.Rgba[I * 4];
        ASSERT_EQ((TRgba{Got[0], Got[1], Got[2], 255}), (TRgba{Want.R, Want.G, Want.B, 255}))
            << "pixel " << I;
    }
}

std::vector<TRgba> Greys() {
    std::vector<TRgba> Palette;
    for (int I = 0; I < 256; ++I)
        Palette.push_back(
            TRgba{static_cast<uint8_t>(I), static_cast<uint8_t>(I), static_cast<uint8_t>(I), 255});
    return Palette;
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
    PackageWriter Walls;
    const int32_t Palette = AddPalette(Walls, "Pal", ProceduralPalette(3));
    const int32_t Stone = Walls.AddGroup("Stone");
    const int32_t Old = Walls.AddGroup("Old", Stone);
    const TTextureRecipe Brick = Texture(16, 1, Palette);
    AddTexture(Walls, "Brick", Brick, Old);
    TTextureRecipe Floor = Texture(8, 2);
    Floor.Format = FormatDXT1;
    AddTexture(Walls, "Floor", Floor);
    TTextureRecipe Fire = Texture(8, 3, Palette);
    Fire.ClassName = "FireTexture";
    AddTexture(Walls, "Flame", Fire, Stone);
    // Names from a hostile file stay inside their folder.
    AddTexture(Walls, "../up", Texture(4, 4, Palette));
    WritePackage(Dir.Path() / "in" / "Walls.utx", Walls);
    PackageWriter Doors;
    AddTexture(Doors, "Door", Texture(4, 5, AddPalette(Doors, "P", ProceduralPalette(4))));
    WritePackage(Dir.Path() / "in" / "Doors.u", Doors);

    const TCliRun R = Run({(Dir.Path() / "in" / "Walls.utx").string(),
                           (Dir.Path() / "in" / "Doors.u").string(), "-o", Out.string()});
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out, "Walls\tStone.Old.Brick\t" + Path("Walls/Stone/Old/Brick.png") + "\n" +
                         "Walls\tFloor\t" + Path("Walls/Floor.png") + "\n" +
                         "Walls\tStone.Flame\t" + Path("Walls/Stone/Flame.png") + "\n" +
                         "Walls\t../up\t" + Path("Walls/___up.png") + "\n" + "Doors\tDoor\t" +
                         Path("Doors/Door.png") + "\n");
    EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{
                                   "Doors/Door.png", "Walls/Floor.png", "Walls/Stone/Flame.png",
                                   "Walls/Stone/Old/Brick.png", "Walls/___up.png"}));
    const TPngImage Picture = ReadPngFile(Out / "Walls/Stone/Old/Brick.png");
    EXPECT_EQ(Picture.ColorType, 2);
    ExpectColours(Picture, Brick, ProceduralPalette(3));
    EXPECT_EQ(ReadPngFile(Out / "Walls/Floor.png").Width, 8u);
}

TEST_F(PackageTextures, MaskedTexturesMakeIndexZeroTransparent) {
    PackageWriter Writer;
    const int32_t Palette = AddPalette(Writer, "Pal", ProceduralPalette(7));
    TMip Mip = SizedMip(4, 2);
    Mip.Data = {0, 1, 2, 0, 255, 0, 3, 4};
    for (const bool Masked : {true, false}) {
        TTextureRecipe Recipe = Texture(4, 1, Palette);
        Recipe.Mips = {Mip};
        if (Masked)
            Recipe.ExtraProperties = [](PropertyListBuilder& P) { P.Bool("bMasked", true); };
        AddTexture(Writer, Masked ? "Grate" : "Plate", Recipe);
    }
    WritePackage(Dir.Path() / "Metal.utx", Writer);
    const TCliRun R = Run({(Dir.Path() / "Metal.utx").string(), "-o", Out.string()});
    ASSERT_EQ(R.Status, 0) << R.Err;
    for (const bool Masked : {true, false}) {
        SCOPED_TRACE(Masked ? "masked" : "opaque");
        const TPngImage Image = ReadPngFile(Out / "Metal" / (Masked ? "Grate.png" : "Plate.png"));
        EXPECT_EQ(Image.ColorType, Masked ? 6 : 2);
        for (uint32_t I = 0; I < 8; ++I) {
            const TRgba Want = ProceduralPalette(7)[Mip.Data[I]];
            const uint8_t* Got = &Image.Rgba[I * 4];
            EXPECT_EQ((TRgba{Got[0], Got[1], Got[2], Got[3]}),
                      (TRgba{Want.R, Want.G, Want.B,
                             static_cast<uint8_t>(Masked && Mip.Data[I] == 0 ? 0 : 255)}))
                << "pixel " << I;
        }
    }
}

TEST_F(PackageTextures, ImportedPalettesAreFoundBesideTheFileOrInTheGame) {
    // Walls.utx draws Brick with the palette Shared.Warm of the package Pals.
    PackageWriter Walls;
    const int32_t Imported =
        Walls.AddImport("Engine", "Palette", "Warm",
                        Walls.AddImport("Core", "Package", "Shared", Walls.ImportPackage("Pals")));
    const TTextureRecipe Brick = Texture(8, 11, Imported);
    AddTexture(Walls, "Brick", Brick);
    PackageWriter Pals;
    AddPalette(Pals, "Cold", ProceduralPalette(1));
    AddPalette(Pals, "Warm", ProceduralPalette(2), Pals.AddGroup("Shared"));

    struct TCase {
        const char* Name;
        const char* PalsAt; // relative to the test folder; null: nowhere
        bool WithGame;
    };
    for (const TCase& C :
         {TCase{"beside the file", "in/pals.UTX", false},
          TCase{"in the game", "Game/Textures/Pals.utx", true}, TCase{"nowhere", nullptr, true}}) {
        SCOPED_TRACE(C.Name);
        TempDir Case;
        WritePackage(Case.Path() / "in" / "Walls.utx", Walls);
        PackageWriter Core;
        Core.AddExport("", "Object", 0, TObjectData{});
        WritePackage(Case.Path() / "Game" / "System" / "Core.u", Core);
        if (C.PalsAt)
            WritePackage(Case.Path() / C.PalsAt, Pals);
        std::vector<std::string> Args = {"textures", (Case.Path() / "in" / "Walls.utx").string(),
                                         "-o", (Case.Path() / "out").string()};
        if (C.WithGame)
            Args.insert(Args.end(), {"--game", (Case.Path() / "Game").string()});
        const TCliRun R = RunCli("package", Args, Case.Path());
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Err, C.PalsAt ? ""
                                  : "polyforge-cli package: Walls Brick: palette package Pals "
                                    "not found; written in grey levels\n");
        ExpectColours(ReadPngFile(Case.Path() / "out" / "Walls" / "Brick.png"), Brick,
                      C.PalsAt ? ProceduralPalette(2) : Greys());
    }
}

TEST_F(PackageTextures, MipsAndCompressedMipsAsAsked) {
    PackageWriter Writer;
    TTextureRecipe Recipe = Texture(32, 1, AddPalette(Writer, "Pal", ProceduralPalette(1)));
    Recipe.MipCount = 3;
    Recipe.HasComp = true;
    Recipe.CompMips = MipChain(FormatDXT1, 16, 8, 2, 5);
    AddTexture(Writer, "Both", Recipe);
    AddTexture(Writer, "Plain", Texture(8, 2, 1));
    WritePackage(Dir.Path() / "Tex.utx", Writer);
    const std::string File = (Dir.Path() / "Tex.utx").string();

    struct TCase {
        std::vector<std::string> Options;
        // File, width, height of every file written.
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> Files;
    };
    for (const TCase& C :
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
        SCOPED_TRACE(C.Options.empty() ? std::string("mip 0") : C.Options[0]);
        fs::remove_all(Out);
        std::vector<std::string> Args = {File, "-o", Out.string()};
        Args.insert(Args.end(), C.Options.begin(), C.Options.end());
        const TCliRun R = Run(Args);
        ASSERT_EQ(R.Status, 0) << R.Err;
        std::string Lines;
        std::vector<std::string> Names;
        for (const auto& [Name, Width, Height] : C.Files) {
            Lines += "Tex\t" + Name.substr(0, Name.find('.')) + "\t" + Path("Tex/" + Name) + "\n";
            Names.push_back("Tex/" + Name);
            const TPngImage Image = ReadPngFile(Out / "Tex" / Name);
            EXPECT_EQ(Image.Width, Width) << Name;
            EXPECT_EQ(Image.Height, Height) << Name;
            EXPECT_EQ(Image.ColorType, 2) << Name;
        }
        EXPECT_EQ(R.Out, Lines);
        std::sort(Names.begin(), Names.end());
        EXPECT_EQ(FilesBelow(Out), Names);
    }
}

TEST_F(PackageTextures, CompressedMipsAreDecodedFromDxt1) {
    PackageWriter Writer;
    TTextureRecipe Recipe = Texture(8, 1, AddPalette(Writer, "Pal", ProceduralPalette(1)));
    Recipe.HasComp = true;
    // One block of pure red and black, in four-colour mode: each row takes one of the
    // four colours.
    TMip Block = SizedMip(4, 4);
    Block.Data = {0x00, 0xF8, 0x00, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    Recipe.CompMips = {Block};
    AddTexture(Writer, "Red", Recipe);
    WritePackage(Dir.Path() / "Comp.utx", Writer);

    const TCliRun R = Run({(Dir.Path() / "Comp.utx").string(), "-o", Out.string(), "--comp"});
    ASSERT_EQ(R.Status, 0) << R.Err;
    const TPngImage Image = ReadPngFile(Out / "Comp" / "Red.png");
    ASSERT_EQ(Image.Width, 4u);
    ASSERT_EQ(Image.Height, 4u);
    const uint8_t Reds[4] = {248, 0, 165, 82};
    for (uint32_t Y = 0; Y < 4; ++Y)
        for (uint32_t X = 0; X < 4; ++X) {
            const uint8_t* Got = Image.Pixel(X, Y);
            EXPECT_EQ((TRgba{Got[0], Got[1], Got[2], Got[3]}), (TRgba{Reds[Y], 0, 0, 255}))
                << X << ", " << Y;
        }
}

TEST_F(PackageTextures, FilesAreReplacedWholeAndAFileThatCannotBeWrittenEndsWithStatusOne) {
    PackageWriter Writer;
    const int32_t Palette = AddPalette(Writer, "Pal", ProceduralPalette(1));
    for (const char* Name : {"Old", "Blocked", "New"})
        AddTexture(Writer, Name, Texture(8, 1, Palette));
    WritePackage(Dir.Path() / "Tex.utx", Writer);
    // A folder where a file should go cannot be replaced by it.
    fs::create_directories(Out / "Tex" / "Blocked.png");
    WriteTextFile(Out / "Tex" / "Old.png", "an older file");

    const TCliRun R = Run({(Dir.Path() / "Tex.utx").string(), "-o", Out.string()});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "Tex\tOld\t" + Path("Tex/Old.png") + "\nTex\tNew\t" + Path("Tex/New.png") +
                         "\n");
    EXPECT_EQ(R.Err.rfind("polyforge-cli package: Tex Blocked not written: ", 0), 0u) << R.Err;
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
    EXPECT_EQ(ReadPngFile(Out / "Tex" / "Old.png").Width, 8u);
    EXPECT_TRUE(fs::is_directory(Out / "Tex" / "Blocked.png"));
    // No temporary file is left behind.
    EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"Tex/New.png", "Tex/Old.png"}));

    // An output that is a file is refused once, before any texture.
    const fs::path File = Dir.Path() / "file";
    WriteTextFile(File, "a file");
    const TCliRun OnFile = Run({(Dir.Path() / "Tex.utx").string(), "-o", File.string()});
    EXPECT_EQ(OnFile.Status, 1);
    EXPECT_EQ(OnFile.Out, "");
    EXPECT_EQ(OnFile.Err, "polyforge-cli package: " + File.string() + " is not a folder\n");
}

TEST_F(PackageTextures, TexturesThatCannotBeWrittenAreNamedWithTheReason) {
    PackageWriter Writer;
    const int32_t Palette = AddPalette(Writer, "Pal", ProceduralPalette(1));
    TTextureLayout Layout;
    TObjectData Bare = TextureData(Writer, Texture(8, 1, Palette), &Layout);
    Bare.Bytes[Layout.MipCountAt] = 0;
    Writer.AddExport("Texture", "Stripped", 0, std::move(Bare));
    TTextureRecipe Damaged = Texture(8, 2, Palette);
    Damaged.Mips = MipChain(FormatP8, 8, 8, 1, 2);
    Damaged.Mips[0].StoredDataSize = 1 << 20;
    AddTexture(Writer, "Damaged", Damaged);
    TTextureRecipe Rgba = Texture(8, 3);
    Rgba.Format = FormatRGBA8;
    AddTexture(Writer, "Deep", Rgba);
    TTextureRecipe Small = Texture(4, 4, Palette);
    Small.MipCount = 1;
    AddTexture(Writer, "Small", Small);
    AddTexture(Writer, "Good", Texture(8, 5, Palette));
    AddTexture(Writer, "GOOD", Texture(8, 6, Palette));
    AddTexture(Writer, "Grey", Texture(8, 7));
    WritePackage(Dir.Path() / "Mixed.utx", Writer);

    const TCliRun R = Run({(Dir.Path() / "Mixed.utx").string(), "-o", Out.string(), "--mip", "1"});
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "Mixed\tGood\t" + Path("Mixed/Good.mip1.png") + "\nMixed\tGrey\t" +
                         Path("Mixed/Grey.mip1.png") + "\n");
    EXPECT_EQ(R.Err, "polyforge-cli package: Mixed Stripped skipped: no mips\n"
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
    PackageWriter Writer;
    const int32_t Palette = AddPalette(Writer, "Pal", ProceduralPalette(1));
    const int32_t Lost = AddTexture(Writer, "Lost", Texture(4, 1, Palette));
    Writer.Export(Lost).Outer = 900;
    const int32_t Group = Writer.AddGroup("Grp");
    Writer.Export(Group).Outer = -900;
    AddTexture(Writer, "Far", Texture(4, 2, Palette), Group);
    WritePackage(Dir.Path() / "Odd.utx", Writer);
    const TCliRun R = Run({(Dir.Path() / "Odd.utx").string(), "-o", Out.string()});
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "Odd\tLost\t" + Path("Odd/Lost.png") + "\nOdd\tGrp.Far\t" +
                         Path("Odd/Grp/Far.png") + "\n");
}

TEST_F(PackageTextures, AnUnreadablePackageEndsWithStatusOneAfterTheOthers) {
    PackageWriter Writer;
    AddTexture(Writer, "Fine", Texture(4, 1, AddPalette(Writer, "Pal", ProceduralPalette(1))));
    WritePackage(Dir.Path() / "Good.utx", Writer);
    WriteTextFile(Dir.Path() / "Bad.utx", "not a package");
    const TCliRun R = Run({(Dir.Path() / "Bad.utx").string(), (Dir.Path() / "Good.utx").string(),
                           (Dir.Path() / "Missing.utx").string(), "-o", Out.string()});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "Good\tFine\t" + Path("Good/Fine.png") + "\n");
    const std::string Bad =
        "polyforge-cli package: " + (Dir.Path() / "Bad.utx").string() + " cannot be read: ";
    const std::string Missing =
        "polyforge-cli package: " + (Dir.Path() / "Missing.utx").string() + " cannot be read: ";
    ASSERT_EQ(R.Err.rfind(Bad, 0), 0u) << R.Err;
    EXPECT_NE(R.Err.find("\n" + Missing), std::string::npos) << R.Err;
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 2) << R.Err;
}

TEST_F(PackageTextures, TheSameLinesAndFilesForAnyNumberOfJobs) {
    std::vector<std::string> Args;
    for (int P = 0; P < 3; ++P) {
        PackageWriter Writer;
        const int32_t Palette = AddPalette(Writer, "Pal", ProceduralPalette(P));
        for (int T = 0; T < 12; ++T) {
            TTextureRecipe Recipe =
                Texture(T % 3 ? 32 : 64, static_cast<uint32_t>(P * 20 + T), T % 5 ? Palette : 0);
            if (T % 4 == 1)
                Recipe.Format = FormatDXT1;
            if (T == 7)
                Recipe.MipCount = 1;
            AddTexture(Writer, "T" + std::to_string(T), Recipe, T % 2 ? Writer.AddGroup("G") : 0);
        }
        const fs::path File = Dir.Path() / ("P" + std::to_string(P) + ".utx");
        WritePackage(File, Writer);
        Args.push_back(File.string());
    }
    Args.insert(Args.end(), {"-o", Out.string(), "--all-mips"});
    std::vector<std::string> Jobs1 = Args, Jobs4 = Args;
    Jobs1.insert(Jobs1.end(), {"--jobs", "1"});
    Jobs4.insert(Jobs4.end(), {"--jobs", "4"});
    const TCliRun One = Run(Jobs1);
    ASSERT_EQ(One.Status, 0) << One.Err;
    std::vector<std::string> Files = FilesBelow(Out);
    std::vector<std::string> Bytes;
    for (const std::string& F : Files)
        Bytes.push_back(ReadWholeFile(Out / F));
    fs::remove_all(Out);
    const TCliRun Four = Run(Jobs4);
    ASSERT_EQ(Four.Status, 0) << Four.Err;
    EXPECT_EQ(Four.Out, One.Out);
    EXPECT_EQ(Four.Err, One.Err);
    EXPECT_NE(One.Err, "");
    ASSERT_EQ(FilesBelow(Out), Files);
    for (std::size_t I = 0; I < Files.size(); ++I)
        EXPECT_EQ(ReadWholeFile(Out / Files[I]), Bytes[I]) << Files[I];
}

TEST(RealPackageTextures, EveryTextureWithMipsBecomesAFile) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    TempDir Dir;
    std::vector<std::string> Args = {"textures"};
    for (const auto& Entry : fs::directory_iterator(SharedTestData() / "packages"))
        if (Entry.path().extension() != ".tsv")
            Args.push_back(Entry.path().string());
    std::sort(Args.begin() + 1, Args.end());
    Args.insert(Args.end(), {"-o", (Dir.Path() / "out").string(), "--jobs", "4"});
    const TCliRun R = RunCli("package", Args, Dir.Path());
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Only textures without mips are skipped, and only palettes of missing packages warned of.
    std::istringstream Err(R.Err);
    for (std::string Line; std::getline(Err, Line);)
        EXPECT_TRUE(Line.ends_with(" skipped: no mips") ||
                    Line.ends_with(" not found; written in grey levels"))
            << Line;
    std::istringstream Out(R.Out);
    int Files = 0;
    for (std::string Line; std::getline(Out, Line); ++Files) {
        const std::string File = Line.substr(Line.rfind('\t') + 1);
        SCOPED_TRACE(File);
        EXPECT_GT(ReadPngFile(File).Width, 0u);
    }
    EXPECT_GT(Files, 100);
}

TEST_F(PackageTextures, WrongUsageExitsWithTwo) {
    for (const std::vector<std::string>& Args :
         std::vector<std::vector<std::string>>{{"a.utx"},
                                               {"-o", "out"},
                                               {"a.utx", "-o", "out", "--mip", "1", "--all-mips"},
                                               {"a.utx", "-o", "out", "--jobs", "0"},
                                               {"a.utx", "-o", "out", "--mip", "x"}}) {
        SCOPED_TRACE(Args.size());
        const TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Err.rfind("polyforge-cli package textures: ", 0), 0u) << R.Err;
    }
}

} // namespace
} // namespace polyforge
