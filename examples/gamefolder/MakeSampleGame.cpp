// Writes the sample game folder: System/Core.u, a configuration with the package search
// paths, and texture packages with drawn crate, brick and metal textures.
//   make_sample_game OUTDIR

#include "Materials.h"
#include "support/AtomicFile.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace polyforge;
using namespace polyforge::testkit;
using namespace polyforge::sample;

namespace {

// An 8-bit texture with its own palette beside it in the same group.
void AddPalettised(PackageWriter& Package, const std::string& Name, const TImage& Image,
                   int32_t Group) {
    const std::vector<TRgba> Colours = MakePalette(Image);
    TTextureRecipe Recipe;
    Recipe.Palette = AddPalette(Package, Name + "Pal", Colours, Group);
    Recipe.Mips = PalettisedMips(Image, Colours);
    AddTexture(Package, Name, Recipe, Group);
}

void AddDxt1(PackageWriter& Package, const std::string& Name, const TImage& Image, int32_t Group) {
    TTextureRecipe Recipe;
    Recipe.Format = FormatDXT1;
    Recipe.Mips = Dxt1Mips(Image);
    AddTexture(Package, Name, Recipe, Group);
}

void WriteCore(const fs::path& File) {
    PackageWriter Package;
    for (const char* Class : {"Object", "Package", "Class", "TextBuffer"})
        Package.AddExport("", Class, 0, TObjectData{});
    Package.Write(File);
}

void WriteCrateTextures(const fs::path& File) {
    PackageWriter Package;
    const int32_t Wood = Package.AddGroup("Wood");
    AddPalettised(Package, "PlanksDark", Planks(128, 128, TColour{150, 98, 52}, false, 11), Wood);
    AddPalettised(Package, "PlanksLight", Planks(128, 128, TColour{205, 160, 100}, false, 12),
                  Wood);
    AddPalettised(Package, "EndGrain", EndGrain(128, 128, 13), Wood);
    const int32_t Metal = Package.AddGroup("Metal");
    AddDxt1(Package, "BandRust", RustyBands(128, 128, 14), Metal);

    TTextureRecipe Stencil;
    Stencil.Palette = AddPalette(Package, "StencilPal", StencilPalette());
    Stencil.Mips = StencilMips(64, 15);
    Stencil.ExtraProperties = [](PropertyListBuilder& Properties) {
        Properties.Bool("bMasked", true);
    };
    AddTexture(Package, "Stencil", Stencil);
    Package.Write(File);
}

void WriteWallTextures(const fs::path& File) {
    PackageWriter Package;
    const int32_t Brick = Package.AddGroup("Brick");
    AddPalettised(Package, "RedBrick",
                  Bricks(128, 128, TColour{158, 66, 44}, TColour{176, 170, 156}, 21), Brick);
    AddPalettised(Package, "SootBrick",
                  Bricks(128, 128, TColour{92, 70, 62}, TColour{120, 116, 108}, 22), Brick);
    const int32_t Crates = Package.AddGroup("Crates");
    AddPalettised(Package, "CrateSide", CrateBoards(64, 64, 23), Crates);
    Package.Write(File);
}

void WriteMetalTextures(const fs::path& File) {
    PackageWriter Package;
    AddDxt1(Package, "SteelPlate", SteelPlate(128, 128, 31), 0);
    const int32_t Floor = Package.AddGroup("Floor");
    AddPalettised(Package, "Tread", SteelPlate(64, 64, 32), Floor);
    Package.Write(File);
}

// A worn copy of the crate planks in a mod folder: the same texture in a second package.
void WriteOldCrates(const fs::path& File) {
    PackageWriter Package;
    const int32_t Wood = Package.AddGroup("Wood");
    AddPalettised(Package, "PlanksDark", Planks(64, 64, TColour{140, 100, 60}, true, 41), Wood);
    Package.Write(File);
}

constexpr const char* Configuration = "[URL]\r\n"
                                      "Protocol=unreal\r\n"
                                      "Map=Index.unr\r\n"
                                      "\r\n"
                                      "[Core.System]\r\n"
                                      "PurgeCacheDays=30\r\n"
                                      "SavePath=../Save\r\n"
                                      "CachePath=../Cache\r\n"
                                      "CacheExt=.uxx\r\n"
                                      "Paths=../System/*.u\r\n"
                                      "Paths=../Maps/*.unr\r\n"
                                      "Paths=../Textures/*.utx\r\n"
                                      "Paths=../Sounds/*.uax\r\n"
                                      "Paths=../Music/*.umx\r\n"
                                      "Paths=../Extras/*.utx\r\n"
                                      "Suppress=DevLoad\r\n"
                                      "\r\n"
                                      "[Engine.Engine]\r\n"
                                      "GameEngine=Engine.GameEngine\r\n"
                                      "EditorEngine=Editor.EditorEngine\r\n";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_sample_game OUTDIR\n", stderr);
        return 2;
    }
    const fs::path Game = argv[1];
    try {
        for (const char* Folder : {"System", "Textures", "Extras", "Maps", "Sounds", "Music"})
            fs::create_directories(Game / Folder);
        WriteCore(Game / "System" / "Core.u");
        WriteFileAtomic(Game / "System" / "UnrealTournament.ini", Configuration);
        WriteCrateTextures(Game / "Textures" / "CrateTex.utx");
        WriteWallTextures(Game / "Textures" / "SampleWalls.utx");
        WriteMetalTextures(Game / "Textures" / "SampleMetal.utx");
        WriteOldCrates(Game / "Extras" / "OldCrates.utx");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "make_sample_game: %s\n", E.what());
        return 1;
    }
    return 0;
}
