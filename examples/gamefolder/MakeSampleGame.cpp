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
    const std::vector<TRgba> colours = MakePalette(Image);
    TTextureRecipe recipe;
    recipe.Palette = AddPalette(Package, Name + "Pal", colours, Group);
    recipe.Mips = PalettisedMips(Image, colours);
    AddTexture(Package, Name, recipe, Group);
}

void AddDxt1(PackageWriter& Package, const std::string& Name, const TImage& Image, int32_t Group) {
    TTextureRecipe recipe;
    recipe.Format = KFormatDxT1;
    recipe.Mips = Dxt1Mips(Image);
    AddTexture(Package, Name, recipe, Group);
}

void WriteCore(const fs::path& File) {
    PackageWriter package;
    for (const char* className : {"Object", "Package", "Class", "TextBuffer"})
        package.AddExport("", className, 0, TObjectData{});
    package.Write(File);
}

void WriteCrateTextures(const fs::path& File) {
    PackageWriter package;
    const int32_t wood = package.AddGroup("Wood");
    AddPalettised(package, "PlanksDark", Planks(128, 128, TColour{150, 98, 52}, false, 11), wood);
    AddPalettised(package, "PlanksLight", Planks(128, 128, TColour{205, 160, 100}, false, 12),
                  wood);
    AddPalettised(package, "EndGrain", EndGrain(128, 128, 13), wood);
    const int32_t metal = package.AddGroup("Metal");
    AddDxt1(package, "BandRust", RustyBands(128, 128, 14), metal);

    TTextureRecipe stencil;
    stencil.Palette = AddPalette(package, "StencilPal", StencilPalette());
    stencil.Mips = StencilMips(64, 15);
    stencil.ExtraProperties = [](PropertyListBuilder& Properties) {
        Properties.Bool("bMasked", true);
    };
    AddTexture(package, "Stencil", stencil);
    package.Write(File);
}

void WriteWallTextures(const fs::path& File) {
    PackageWriter package;
    const int32_t brick = package.AddGroup("Brick");
    AddPalettised(package, "RedBrick",
                  Bricks(128, 128, TColour{158, 66, 44}, TColour{176, 170, 156}, 21), brick);
    AddPalettised(package, "SootBrick",
                  Bricks(128, 128, TColour{92, 70, 62}, TColour{120, 116, 108}, 22), brick);
    const int32_t crates = package.AddGroup("Crates");
    AddPalettised(package, "CrateSide", CrateBoards(64, 64, 23), crates);
    package.Write(File);
}

void WriteMetalTextures(const fs::path& File) {
    PackageWriter package;
    AddDxt1(package, "SteelPlate", SteelPlate(128, 128, 31), 0);
    const int32_t floor = package.AddGroup("Floor");
    AddPalettised(package, "Tread", SteelPlate(64, 64, 32), floor);
    package.Write(File);
}

// A worn copy of the crate planks in a mod folder: the same texture in a second package.
void WriteOldCrates(const fs::path& File) {
    PackageWriter package;
    const int32_t wood = package.AddGroup("Wood");
    AddPalettised(package, "PlanksDark", Planks(64, 64, TColour{140, 100, 60}, true, 41), wood);
    package.Write(File);
}

constexpr const char* KConfiguration = "[URL]\r\n"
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
    const fs::path game = argv[1];
    try {
        for (const char* folder : {"System", "Textures", "Extras", "Maps", "Sounds", "Music"})
            fs::create_directories(game / folder);
        WriteCore(game / "System" / "Core.u");
        WriteFileAtomic(game / "System" / "UnrealTournament.ini", KConfiguration);
        WriteCrateTextures(game / "Textures" / "CrateTex.utx");
        WriteWallTextures(game / "Textures" / "SampleWalls.utx");
        WriteMetalTextures(game / "Textures" / "SampleMetal.utx");
        WriteOldCrates(game / "Extras" / "OldCrates.utx");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
