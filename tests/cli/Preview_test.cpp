// The mesh and preview commands, run as the executable.

#include "cli/RunCli.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PngImage.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using namespace testkit;

// What a person calls the colour of a pixel, whatever the light made of it.
char Hue(const uint8_t* P) {
    const int r = P[0], g = P[1], b = P[2];
    if (r > 2 * g && r > 2 * b)
        return 'r';
    if (g > 2 * r && g > 2 * b)
        return 'g';
    if (b > 2 * r && b > 2 * g)
        return 'b';
    if (r > 2 * b && g > 2 * b)
        return 'y';
    if (r > 2 * g && b > 2 * g)
        return 'm';
    return '?';
}

struct TDrawn {
    uint32_t X0 = ~0u, Y0 = ~0u, X1 = 0, Y1 = 0;
    uint64_t Count = 0;
};

// The pixels that differ from the corner pixel (the background).
TDrawn Drawn(const TPngImage& Image) {
    TDrawn d;
    const uint8_t* bg = Image.Pixel(0, 0);
    for (uint32_t y = 0; y < Image.Height; ++y)
        for (uint32_t x = 0; x < Image.Width; ++x) {
            const uint8_t* p = Image.Pixel(x, y);
            if (p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2])
                continue;
            ++d.Count;
            d.X0 = std::min(d.X0, x);
            d.Y0 = std::min(d.Y0, y);
            d.X1 = std::max(d.X1, x);
            d.Y1 = std::max(d.Y1, y);
        }
    return d;
}

// The hue at fractions across the drawn box.
char HueAt(const TPngImage& Image, const TDrawn& D, double Fx, double Fy) {
    return Hue(Image.Pixel(D.X0 + static_cast<uint32_t>(Fx * (D.X1 - D.X0)),
                           D.Y0 + static_cast<uint32_t>(Fy * (D.Y1 - D.Y0))));
}

// The sample crate's textures in one flat colour each, so that where each one lands can be
// told: dark planks red, light planks green, end grain blue, bands yellow; the stencil
// magenta on its left half and masked (index 0) on its right half.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        PackageWriter core;
        core.AddExport("", "Object", 0, TObjectData{});
        fs::create_directories(Game / "System");
        core.Write(Game / "System" / "Core.u");

        PackageWriter crate;
        const int32_t wood = crate.AddGroup("Wood");
        const int32_t metal = crate.AddGroup("Metal");
        Solid(crate, "PlanksDark", {200, 30, 30, 255}, wood);
        Solid(crate, "PlanksLight", {30, 200, 30, 255}, wood);
        Solid(crate, "EndGrain", {30, 30, 200, 255}, wood);
        Solid(crate, "BandRust", {200, 200, 30, 255}, metal);
        Solid(crate, "Stencil", {200, 30, 200, 255}, 0, true);
        fs::create_directories(Game / "Textures");
        crate.Write(Game / "Textures" / "CrateTex.utx");
    }

    static void Solid(PackageWriter& Package, const std::string& Name, TRgba Colour, int32_t Group,
                      bool HalfMasked = false) {
        std::vector<TRgba> colours(256, TRgba{0, 0, 0, 255});
        colours[1] = Colour;
        TTextureRecipe recipe;
        recipe.Palette = AddPalette(Package, Name + "Pal", colours);
        TMip mip;
        mip.Width = mip.Height = 16;
        mip.Data.assign(256, 1);
        mip.UBits = mip.VBits = 4;
        if (HalfMasked) {
            for (int y = 0; y < 16; ++y)
                for (int x = 8; x < 16; ++x)
                    mip.Data[static_cast<std::size_t>(16 * y + x)] = 0;
            recipe.ExtraProperties = [](PropertyListBuilder& Properties) {
                Properties.Bool("bMasked", true);
            };
        }
        recipe.Mips = {mip};
        AddTexture(Package, Name, recipe, Group);
    }

    TCliRun Run(const std::string& Command, const std::vector<std::string>& Args) {
        return RunCli(Command, Args, Dir.Path());
    }
    std::string Sample() const {
        return (SourceDir() / "examples" / "sample" / "Crate.t3d").string();
    }

    TPngImage PreviewOf(const std::string& View) {
        const fs::path out = Dir.Path() / (View + ".png");
        const TCliRun r = Run("preview", {Sample(), "--game", Game.string(), "-o", out.string(),
                                          "--view", View, "--size", "200x160"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, out.string() + "\n");
        return ReadPngFile(out);
    }

    TempDir Dir;
    fs::path Game = Dir.Path() / "Game";
};

TEST_F(Preview, SampleCrateShowsItsTexturesWhereTheyBelong) {
    // From the front: the dark planks above and below, the band across the middle.
    TPngImage image = PreviewOf("front");
    EXPECT_EQ(image.Width, 200u);
    EXPECT_EQ(image.Height, 160u);
    TDrawn d = Drawn(image);
    EXPECT_GT(d.Count, 200u * 160 / 4) << "not a blank picture";
    EXPECT_EQ(HueAt(image, d, 0.5, 0.15), 'r');
    EXPECT_EQ(HueAt(image, d, 0.5, 0.5), 'y');
    EXPECT_EQ(HueAt(image, d, 0.5, 0.85), 'r');

    // From above: the light planks of the lid.
    image = PreviewOf("top");
    d = Drawn(image);
    EXPECT_EQ(HueAt(image, d, 0.5, 0.5), 'g');
    EXPECT_EQ(HueAt(image, d, 0.3, 0.7), 'g');

    // From the side: the stencil over the dark planks, which show through its masked half.
    image = PreviewOf("side");
    d = Drawn(image);
    int stencil = 0, planks = 0;
    for (double fy = 0.2; fy < 0.7; fy += 0.05)
        for (double fx = 0.3; fx < 0.7; fx += 0.02) {
            const char h = HueAt(image, d, fx, fy);
            stencil += h == 'm';
            planks += h == 'r';
        }
    EXPECT_GT(stencil, 20);
    EXPECT_GT(planks, 20);
    EXPECT_EQ(HueAt(image, d, 0.5, 0.92), 'r');
    EXPECT_EQ(HueAt(image, d, 0.1, 0.2), 'r');

    // The sheet: all four views, none of them blank.
    image = PreviewOf("sheet");
    for (const auto& [x, y] :
         std::vector<std::pair<uint32_t, uint32_t>>{{50, 40}, {150, 40}, {50, 120}, {150, 120}})
        EXPECT_NE(Hue(image.Pixel(x, y)), '?') << x << "," << y;
}

TEST_F(Preview, MeshInfoAndPreviewOfWrittenFiles) {
    const fs::path out = Dir.Path() / "Pkg";
    ASSERT_EQ(Run("convert", {Sample(), "--out", out.string(), "--format", "deusex"}).Status, 0);
    const fs::path data = out / "Models" / "Crate_d.3d";
    TCliRun r = Run("mesh", {"info", data.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Five skins: planks dark (8 side triangles), light lid (2, no smoothing), end grain (2),
    // bands (4, two-sided), stencil (2, masked and unlit).
    EXPECT_EQ(r.Out, "format\tdeusex\n"
                     "vertices\t20\n"
                     "triangles\t18\n"
                     "frames\t1\n"
                     "skin\t0\t8\n"
                     "skin\t1\t2\n"
                     "skin\t2\t2\n"
                     "skin\t3\t4\n"
                     "skin\t4\t2\n"
                     "type\t0\t10\n"
                     "type\t1\t4\n"
                     "type\t19\t2\n"
                     "type\t128\t2\n"
                     // 33 and 24 units (the bands stand out by one) at the scale 0.00101.
                     "bounds\t-32673\t-32673\t-23762\t32673\t32673\t23762\n");

    const fs::path png = Dir.Path() / "mesh.png";
    r = Run("preview", {"--mesh", data.string(), "-o", png.string(), "--wireframe"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TPngImage image = ReadPngFile(png);
    EXPECT_EQ(image.Width, 512u);
    EXPECT_GT(Drawn(image).Count, 512u * 512 / 5);
}

TEST_F(Preview, FailuresAndWrongUsage) {
    const fs::path png = Dir.Path() / "none" / "x.png";
    // A failure names the file and writes nothing.
    TCliRun r = Run("mesh", {"info", (Dir.Path() / "Missing_d.3d").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Missing_d.3d"), std::string::npos) << r.Err;
    WriteTextFile(Dir.Path() / "Bad_d.3d", std::string(10, '\0'));
    WriteTextFile(Dir.Path() / "Bad_a.3d", std::string(4, '\0'));
    r = Run("preview", {"--mesh", (Dir.Path() / "Bad_d.3d").string(), "-o", png.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Bad_d.3d\": 10 bytes are too few"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(png.parent_path()));
    r = Run("preview", {Sample(), "--game", (Dir.Path() / "NoGame").string(), "-o", png.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("is not a game folder"), std::string::npos) << r.Err;

    const std::vector<std::vector<std::string>> usage = {
        {"mesh"},
        {"mesh", "info"},
        {"mesh", "info", "Crate_a.3d"},
        {"mesh", "info", "Crate_d.3d", "--format", "quake"},
        {"preview", Sample(), "-o", "x.png"},
        {"preview", Sample(), "--game", Game.string()},
        {"preview", "--mesh", "Crate_d.3d", "-o", "x.png", "--size", "0x10"},
        {"preview", "--mesh", "Crate_d.3d", "-o", "x.png", "--size", "10"},
        {"preview", "--mesh", "Crate_d.3d", "-o", "x.png", "--view", "back"},
        {"preview", "--mesh", "Crate_d.3d", "-o", "x.png", "--collision"},
        {"preview", "--mesh", "Crate.3d", "-o", "x.png"},
    };
    for (const auto& args : usage) {
        SCOPED_TRACE(args.size() > 1 ? args[0] + " " + args.back() : args[0]);
        r = Run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(
            r.Err.find("\nTry 'polyforge-cli " + args[0] + " --help' for more information.\n"),
            std::string::npos)
            << r.Err;
    }
}

} // namespace
} // namespace polyforge
