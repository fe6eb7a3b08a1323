#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "support/Errors.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

std::uint32_t U16(const std::string& Bytes, std::size_t At) {
    return static_cast<unsigned char>(Bytes.at(At)) |
           static_cast<unsigned>(static_cast<unsigned char>(Bytes.at(At + 1))) << 8;
}
std::uint32_t U32(const std::string& Bytes, std::size_t At) {
    return U16(Bytes, At) | U16(Bytes, At + 2) << 16;
}

// Sign-extends the low Bits bits of Value.
std::int32_t Signed(std::uint32_t Value, int Bits) {
    const std::uint32_t sign = 1u << (Bits - 1);
    Value &= (sign << 1) - 1;
    return static_cast<std::int32_t>(Value ^ sign) - static_cast<std::int32_t>(sign);
}

// One triangle spanning the box Min..Max.
TMesh BoxMesh(TVector Min, TVector Max, int Skins = 1) {
    TMesh mesh;
    for (int i = 0; i < Skins; ++i)
        mesh.AddSkin("Skin" + std::to_string(i));
    mesh.Vertices = {Min, Max, {Min.X, Max.Y, Min.Z}};
    mesh.AddTriangle({0, 1, 2}, {}, 0, {});
    return mesh;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto end = Text.find("\r\n"); end != std::string::npos; end = Text.find("\r\n", start)) {
        out.push_back(Text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, Text.size()) << "the last line ends with CR LF";
    return out;
}

bool HasLine(const std::vector<std::string>& Lines, const std::string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

TEST(MeshFiles, TriangleTypes) {
    const struct {
        std::vector<TSkinFlag> Flags;
        int Type;
    } cases[] = {
        {{}, 0},
        {{sfTwoSided}, 1},
        {{sfTransparent, sfMasked, sfTwoSided}, 2},
        {{sfMasked, sfTwoSided}, 3},
        {{sfModulate, sfTwoSided}, 4},
        {{sfTransparent, sfUnlit, sfNoSmooth}, 0x92},
        {{sfEnvironment}, 0x40},
        {{sfTwoSided, sfUnlit, sfEnvironment, sfNoSmooth}, 0xD1},
    };
    for (const auto& c : cases) {
        TSkinFlags flags;
        for (auto f : c.Flags)
            flags.Include(f);
        SCOPED_TRACE(static_cast<int>(flags.Bits));
        EXPECT_EQ(TriangleType(flags), c.Type);
    }
}

TEST(MeshFiles, UnrealVertexPacking) {
    const std::uint32_t word = PackUnrealVertex(-1, 1, -1);
    EXPECT_EQ(word & 0x7FFu, 0x7FFu);
    EXPECT_EQ((word >> 11) & 0x7FFu, 1u);
    EXPECT_EQ(word >> 22, 0x3FFu);
    EXPECT_EQ(PackUnrealVertex(1023, -1023, 255), 0x3FFu | (0x401u << 11) | (0xFFu << 22));
}

TEST(MeshFiles, EnvironmentSkinTakesTheLastSlot) {
    TMesh mesh = BoxMesh({0, 0, 0}, {1, 1, 1}, 5);
    TSkinFlags env;
    env.Include(sfEnvironment);
    mesh.Triangles.clear();
    for (int skin : {0, 1, 3, 1, 3, 2})
        mesh.AddTriangle({0, 1, 2}, {}, skin, skin == 1 || skin == 3 ? env : TSkinFlags{});
    std::vector<std::pair<int, std::string>> warnings;
    mesh.OnWarning = [&](TMesh&, int Code, const std::string& Text) {
        warnings.emplace_back(Code, Text);
    };
    const TMeshLayout layout = ComputeMeshLayout(mesh, moCenter);
    EXPECT_EQ(layout.EnvSkin, 1);
    EXPECT_EQ(warnings,
              (std::vector<std::pair<int, std::string>>{{1100, "Skin3"}, {1100, "Skin3"}}));
    const int slots[] = {0, 4, 1, 2, 3};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(layout.SkinSlot(k), slots[k]) << k;
    const std::string data = BuildDataFile(mesh, layout);
    EXPECT_EQ(static_cast<int>(data.at(48 + 16 * 2 + 14)), 2); // the third triangle uses skin 3
}

TEST(MeshFiles, OriginExtentAndScale) {
    const struct {
        TMeshOrigin Origin;
        TMeshFormat Format;
        TVector Center, Extent;
        const char* Scale; // x y z as the class source prints them
    } cases[] = {
        {moCenter, mfUnreal, {128, 64, 32}, {128, 64, 32}, "x=0.12513 y=0.12513 z=0.25026"},
        {moCenter, mfDeusEx, {128, 64, 32}, {128, 64, 32}, "x=0.00391 y=0.00391 z=0.00391"},
        {moOrigin, mfUnreal, {0, 0, 0}, {256, 128, 64}, "x=0.25025 y=0.25025 z=0.50050"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        TMesh mesh = BoxMesh({0, 0, 0}, {256, 128, 64});
        mesh.Format = c.Format;
        const TMeshLayout l = ComputeMeshLayout(mesh, c.Origin);
        EXPECT_EQ(l.Center.X, c.Center.X);
        EXPECT_EQ(l.Center.Y, c.Center.Y);
        EXPECT_EQ(l.Center.Z, c.Center.Z);
        EXPECT_EQ(l.Extent.X, c.Extent.X);
        EXPECT_EQ(l.Extent.Y, c.Extent.Y);
        EXPECT_EQ(l.Extent.Z, c.Extent.Z);
        const auto text = BuildClassSource(mesh, l, "/", "Box", "Decoration", true, "");
        EXPECT_TRUE(HasLine(Lines(text), std::string("#exec meshmap scale meshmap=Box ") + c.Scale))
            << text;
        EXPECT_EQ(FormatFixed5(l.ScaleZ),
                  FormatFixed5(c.Format == mfUnreal ? 2 * l.ScaleX : l.ScaleX));
    }
    // The printed scale is the stored one: a scale of exactly five decimals is kept.
    TMesh unit = BoxMesh({-1023, -1023, -511}, {1023, 1023, 511});
    const TMeshLayout l = ComputeMeshLayout(unit, moCenter);
    EXPECT_EQ(l.ScaleX, 1.0);
    EXPECT_EQ(l.ScaleZ, 2.0);
}

TEST(MeshFiles, DataFileBytes) {
    TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64}, 2);
    ASSERT_EQ(mesh.AddVertex({64, 0, 0}), 3);
    TSkinFlags masked;
    masked.Include(sfMasked);
    mesh.AddTriangle({3, 1, 0}, {{{255, 0}, {7, 300}, {0, 128}}}, 1, masked);
    const std::string data = BuildDataFile(mesh, ComputeMeshLayout(mesh, moCenter));
    ASSERT_EQ(data.size(), 48u + 2 * 16);
    EXPECT_EQ(U16(data, 0), 2u);
    EXPECT_EQ(U16(data, 2), 4u);
    EXPECT_EQ(data.substr(4, 44), std::string(44, '\0'));
    const std::string second = data.substr(64, 16);
    EXPECT_EQ(U16(second, 0), 3u);
    EXPECT_EQ(U16(second, 2), 1u);
    EXPECT_EQ(U16(second, 4), 0u);
    EXPECT_EQ(second.substr(6), std::string("\x03\x00\xff\x00\x07\x2c\x00\x80\x01\x00", 10));
}

TEST(MeshFiles, AnimationFileBytes) {
    const TVector corners[] = {{0, 0, 0}, {2046, 1023, 511}, {0, 1023, 0}};
    for (auto format : {mfUnreal, mfDeusEx}) {
        SCOPED_TRACE(static_cast<int>(format));
        TMesh mesh = BoxMesh(corners[0], corners[1]);
        mesh.Format = format;
        const TMeshLayout layout = ComputeMeshLayout(mesh, moCenter);
        const std::string a = BuildAnimationFile(mesh, layout);
        const std::size_t entry = format == mfUnreal ? 4 : 8;
        ASSERT_EQ(a.size(), 4 + 3 * entry);
        EXPECT_EQ(U16(a, 0), 1u);
        EXPECT_EQ(U16(a, 2), 3 * entry);
        std::int32_t x, y, z;
        if (format == mfUnreal) {
            // Center (1023, 511.5, 255.5), scale 1 (x, y) and 2 (z).
            const auto w = U32(a, 4 + 4);
            x = Signed(w, 11), y = Signed(w >> 11, 11), z = Signed(w >> 22, 10);
            EXPECT_EQ(x, 1023);
            EXPECT_EQ(y, 511);
            EXPECT_EQ(z, 127);
            const auto w0 = U32(a, 4);
            EXPECT_EQ(Signed(w0, 11), -1023);
            EXPECT_EQ(Signed(w0 >> 11, 11), -511); // truncated toward zero
        } else {
            // One scale for all axes: 1023 / 32767 rounded up to 0.03123.
            x = Signed(U16(a, 12), 16), y = Signed(U16(a, 14), 16), z = Signed(U16(a, 16), 16);
            EXPECT_EQ(x, 32756);
            EXPECT_EQ(y, 16378);
            EXPECT_EQ(z, 8181);
            EXPECT_EQ(U16(a, 18), 0u);
        }
    }
}

TEST(ClassSource, WholeText) {
    TMesh mesh = BoxMesh({0, 0, 0}, {256, 128, 64});
    const auto text = BuildClassSource(mesh, ComputeMeshLayout(mesh, moCenter), "/game/Box/", "Box",
                                       "Decoration", true, "Made with Polyforge");
    EXPECT_EQ(text, "// Made with Polyforge\r\n"
                    "\r\n"
                    "class Box extends Decoration;\r\n"
                    "\r\n"
                    "\r\n"
                    "#exec mesh import mesh=Box anivfile=Models\\Box_a.3d "
                    "datafile=Models\\Box_d.3d x=0 y=0 z=0 mlod=0\r\n"
                    "#exec mesh origin mesh=Box x=0 y=0 z=0\r\n"
                    "#exec mesh sequence mesh=Box seq=All startframe=0 numframes=1\r\n"
                    "\r\n"
                    "#exec meshmap new meshmap=Box mesh=Box\r\n"
                    "#exec meshmap scale meshmap=Box x=0.12513 y=0.12513 z=0.25026\r\n"
                    "\r\n"
                    "defaultproperties\r\n"
                    "{\r\n"
                    "  DrawType=DT_Mesh\r\n"
                    "  Mesh=Mesh'Box'\r\n"
                    "  ScaleGlow=3.00000\r\n"
                    "  bCollideWhenPlacing=True\r\n"
                    "  bCollideActors=True\r\n"
                    "  bCollideWorld=True\r\n"
                    "  bBlockActors=True\r\n"
                    "  bBlockPlayers=True\r\n"
                    "  CollisionRadius=128.00000\r\n"
                    "  CollisionHeight=32.00000\r\n"
                    "}\r\n");
}

TEST(ClassSource, WithoutBannerAndCollision) {
    TMesh mesh = BoxMesh({0, 0, 0}, {256, 128, 64});
    const auto lines = Lines(
        BuildClassSource(mesh, ComputeMeshLayout(mesh, moCenter), "/", "Box", "Actor", false, ""));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "class Box extends Actor;");
    EXPECT_FALSE(HasLine(lines, "  bCollideActors=True"));
    EXPECT_FALSE(HasLine(lines, "  bBlockPlayers=True"));
    EXPECT_TRUE(HasLine(lines, "  CollisionRadius=128.00000"));
    EXPECT_TRUE(HasLine(lines, "  CollisionHeight=32.00000"));
}

// The mesh of the package cases: skins from two texture packages, a script package and one
// skin referred to by name.
TMesh MeshWithPackages(const std::vector<std::string>& Files) {
    TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64}, 0);
    const auto skin = [&mesh](const std::string& Name, TSkinSource Source, int Package,
                              const std::string& Group) {
        const auto k = static_cast<std::size_t>(mesh.AddSkin(Name));
        mesh.Skins[k].Source = Source;
        mesh.Skins[k].Package = Package;
        mesh.Skins[k].Group = Group;
    };
    skin("PlanksDark", ssPackage, 0, "Wood");
    skin("Unresolved", ssNone, -1, "");
    skin("Stencil", ssPackage, 0, "");
    skin("Engine.DefaultTexture", ssName, -1, "");
    skin("Glow", ssPackage, 1, "Fx.Lights");
    // Packages without a reader object: only their names and files reach the class source.
    for (const auto& file : Files) {
        TPackage p;
        p.Used = true;
        p.FileName = file;
        auto name = file.substr(file.find_last_of("/\\") + 1);
        p.Name = name.substr(0, name.rfind('.'));
        mesh.Packages.push_back(p);
    }
    return mesh;
}

TEST(ClassSource, PackagesAndSkins) {
    const struct {
        std::vector<std::string> Files;
        std::string Directory;
        std::vector<std::string> Lines;
    } cases[] = {
        {{"/game/Textures/CrateTex.utx", "/game/My Textures/My Tex.utx",
          "/game/System/CrateScripts.U"},
         "/game/CratePkg/",
         {"#exec obj load file=..\\Textures\\CrateTex.utx package=CrateTex",
          "#exec obj load file=\"..\\My Textures\\My Tex.utx\" package=\"My Tex\"",
          "// Include EditPackages=CrateScripts in UnrealTournament.ini"}},
        {{"C:\\UT\\Textures\\CrateTex.utx", "D:\\Tex Files\\Glow.utx", "C:\\UT\\System\\Scripts.u"},
         "C:\\UT\\CratePkg\\",
         {"#exec obj load file=..\\Textures\\CrateTex.utx package=CrateTex",
          "#exec obj load file=\"D:\\Tex Files\\Glow.utx\" package=Glow",
          "// Include EditPackages=Scripts in UnrealTournament.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Directory);
        TMesh mesh = MeshWithPackages(c.Files);
        mesh.Packages.push_back({nullptr, false, "NotUsed", "/game/Textures/NotUsed.utx"});
        const auto lines = Lines(BuildClassSource(mesh, ComputeMeshLayout(mesh, moCenter),
                                                  c.Directory, "Crate", "Decoration", true, ""));
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 5), c.Lines);
        EXPECT_EQ(lines[5], "");
        EXPECT_EQ(lines[6].substr(0, 18), "#exec mesh import ");
        const std::string second = c.Files[1].substr(c.Files[1].find_last_of("/\\") + 1);
        const std::vector<std::string> skins(lines.end() - 5, lines.end() - 1);
        EXPECT_EQ(skins, (std::vector<std::string>{
                             "  MultiSkins(0)=Texture'CrateTex.Wood.PlanksDark'",
                             "  MultiSkins(2)=Texture'CrateTex.Stencil'",
                             "  MultiSkins(3)=Texture'Engine.DefaultTexture'",
                             "  MultiSkins(4)=Texture'" + second.substr(0, second.rfind('.')) +
                                 ".Fx.Lights.Glow'"}));
    }
}

TEST(ClassSource, SkinLinesFollowTheSlots) {
    TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64}, 4);
    for (auto& s : mesh.Skins)
        s.Source = ssName;
    TSkinFlags env;
    env.Include(sfEnvironment);
    mesh.AddTriangle({0, 2, 1}, {}, 1, env);
    const auto text =
        BuildClassSource(mesh, ComputeMeshLayout(mesh, moCenter), "/", "C", "Decoration", true, "");
    const auto lines = Lines(text);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end() - 1),
              (std::vector<std::string>{
                  "  MultiSkins(0)=Texture'Skin0'", "  MultiSkins(3)=Texture'Skin1'",
                  "  MultiSkins(1)=Texture'Skin2'", "  MultiSkins(2)=Texture'Skin3'"}));
}

class SaveMesh : public ::testing::Test {
protected:
    std::vector<fs::path> Written() const {
        return {Out / "Models" / "Crate_d.3d", Out / "Models" / "Crate_a.3d",
                Out / "Classes" / "Crate.uc"};
    }
    void Save(TMesh& Mesh, const std::string& ClassName = "Crate", const std::string& Banner = "") {
        Mesh.SaveMesh(Out, ClassName, "Decoration", true, moCenter, Banner);
    }

    testkit::TempDir Dir;
    fs::path Out = Dir.Path() / "Game" / "CratePkg";
};

TEST_F(SaveMesh, WritesTheThreeFilesIntoNewFolders) {
    TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64});
    Save(mesh);
    for (const auto& file : Written())
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(testkit::ReadWholeFile(Written()[0]),
              BuildDataFile(mesh, ComputeMeshLayout(mesh, moCenter)));

    // Writing again replaces the files and leaves no temporary file behind.
    TMesh other = BoxMesh({0, 0, 0}, {32, 16, 8});
    other.AddTriangle({2, 1, 0}, {}, 0, {});
    Save(other);
    EXPECT_EQ(U16(testkit::ReadWholeFile(Written()[0]), 0), 2u);
    for (const auto& folder : {Out / "Models", Out / "Classes"})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  folder == Out / "Models" ? 2 : 1);
}

TEST_F(SaveMesh, WithoutTrianglesNothingIsWritten) {
    TMesh mesh;
    mesh.AddPolygon({"Planks", 0, {}, {}, {}, 0, 0, {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}});
    Save(mesh);
    EXPECT_FALSE(fs::exists(Out));
}

// Refusals happen before any folder or file is touched.
TEST_F(SaveMesh, RefusalsWriteNothing) {
    using TSetup = std::function<void(TMesh&)>;
    const auto package = [](TMesh& M, const std::string& Name, const std::string& File) {
        M.Packages.push_back({nullptr, true, Name, File});
        M.Skins[0].Source = ssPackage;
        M.Skins[0].Package = 0;
    };
    const struct {
        const char* Name;
        TSetup Setup;
        std::string ClassName;
        std::string Banner;
        std::string Message;
    } cases[] = {
        {"nine skins",
         [](TMesh& M) {
             for (int i = 1; i < 9; ++i)
                 M.AddSkin("S" + std::to_string(i));
         },
         "Crate", "", "9"},
        {"vertices",
         [](TMesh& M) {
             std::vector<TVector> many(65536);
             for (std::size_t i = 0; i < many.size(); ++i)
                 many[i] = {static_cast<double>(i), 0, 0};
             M.Vertices.Assign(std::move(many));
         },
         "Crate", "", "65536 vertices exceed the limit of 65535 of the mesh files"},
        {"triangles", [](TMesh& M) { M.Triangles.resize(65536, M.Triangles[0]); }, "Crate", "",
         "65536 triangles exceed the limit of 65535 of the mesh files"},
        {"apostrophe in a texture",
         [&](TMesh& M) {
             package(M, "Tex", "/t/Tex.utx");
             M.Skins[0].Name = "Plank's";
         },
         "Crate", "", "Texture unfit for the class source: Tex.Plank's"},
        {"line break in a group",
         [&](TMesh& M) {
             package(M, "Tex", "/t/Tex.utx");
             M.Skins[0].Group = "Wood\nX";
         },
         "Crate", "", "Texture unfit for the class source: Tex.Wood\\x0AX.Skin0"},
        {"quote in a package name", [&](TMesh& M) { package(M, "Te\"x", "/t/Tex.utx"); }, "Crate",
         "", "Package name unfit for the class source: Te\"x"},
        {"control character in a path", [&](TMesh& M) { package(M, "Tex", "/t\x01/Tex.utx"); },
         "Crate", "",
#ifdef _WIN32
         // A path from the root of the current drive, with the drive.
         "Package file unfit for the class source: " + fs::current_path().root_name().string() +
             "\\t\\x01\\Tex.utx"},
#else
         "Package file unfit for the class source: /t\\x01/Tex.utx"},
#endif
        {"apostrophe in the class name", [](TMesh&) {}, "Cra'te", "",
         "Class name unfit for the class source: Cra'te"},
        {"line break in the banner", [](TMesh&) {}, "Crate", "one\r\ntwo",
         "Banner unfit for the class source: one\\x0D\\x0Atwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64});
        c.Setup(mesh);
        try {
            Save(mesh, c.ClassName, c.Banner);
            ADD_FAILURE() << "no error";
        } catch (const EMesh& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        EXPECT_FALSE(fs::exists(Dir.Path() / "Game"));
    }
    TMesh eight = BoxMesh({0, 0, 0}, {64, 64, 64}, 8);
    EXPECT_NO_THROW(Save(eight));
}

TEST_F(SaveMesh, AFileThatCannotBeWrittenKeepsAllOlderFiles) {
    TMesh mesh = BoxMesh({0, 0, 0}, {64, 64, 64});
    Save(mesh);
    std::vector<std::string> before;
    for (const auto& file : Written())
        before.push_back(testkit::ReadWholeFile(file));
    // A folder in place of the class file: the mesh files must not change either.
    fs::remove(Written()[2]);
    fs::create_directories(Written()[2] / "sub");
    TMesh other = BoxMesh({0, 0, 0}, {32, 16, 8});
    other.AddTriangle({2, 1, 0}, {}, 0, {});
    EXPECT_THROW(Save(other), EInOutError);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(testkit::ReadWholeFile(Written()[i]), before[i]) << Written()[i];
    for (const auto& folder : {Out / "Models", Out / "Classes"})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  folder == Out / "Models" ? 2 : 1)
            << "a temporary file stayed in " << folder;

    fs::remove_all(Out / "Models");
    testkit::WriteTextFile(Out / "Models", "a file where the folder goes");
    EXPECT_THROW(Save(mesh), EInOutError);
}

// Every real prefab converts and its files keep the format's invariants.
TEST(RealPrefabs, ConvertWithinTheInvariants) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    testkit::TempDir dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(testkit::SharedTestData() / "t3d")) {
        if (entry.path().extension() != ".t3d")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        for (auto format : {mfUnreal, mfDeusEx}) {
            TMesh mesh;
            mesh.Format = format;
            mesh.LoadPrefab(entry.path());
            ASSERT_GT(mesh.TriangleCount(), 0);
            for (const auto& t : mesh.Triangles) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(t.TexCoords[c].U, 0);
                    EXPECT_LE(t.TexCoords[c].U, 255);
                    EXPECT_GE(t.TexCoords[c].V, 0);
                    EXPECT_LE(t.TexCoords[c].V, 255);
                }
            }
            const auto out = dir.Path() / entry.path().stem();
            mesh.SaveMesh(out, "Deco", "Decoration", true, moCenter, "test");
            const auto d = testkit::ReadWholeFile(out / "Models" / "Deco_d.3d");
            const auto a = testkit::ReadWholeFile(out / "Models" / "Deco_a.3d");
            const std::uint32_t triangles = U16(d, 0), vertices = U16(d, 2);
            EXPECT_EQ(triangles, static_cast<std::uint32_t>(mesh.TriangleCount()));
            EXPECT_EQ(vertices, static_cast<std::uint32_t>(mesh.VertexCount()));
            ASSERT_EQ(d.size(), 48 + 16 * triangles);
            for (std::uint32_t t = 0; t < triangles; ++t) {
                const std::size_t at = 48 + 16 * t;
                const std::uint32_t i0 = U16(d, at), i1 = U16(d, at + 2), i2 = U16(d, at + 4);
                EXPECT_LT(i0, vertices);
                EXPECT_LT(i1, vertices);
                EXPECT_LT(i2, vertices);
                EXPECT_TRUE(i0 != i1 && i1 != i2 && i0 != i2);
            }
            const std::size_t entrySize = format == mfUnreal ? 4 : 8;
            ASSERT_EQ(a.size(), 4 + entrySize * vertices);
            for (std::uint32_t v = 0; v < vertices; ++v) {
                if (format == mfUnreal) {
                    const auto w = U32(a, 4 + 4 * v);
                    EXPECT_LE(std::abs(Signed(w, 11)), 1023);
                    EXPECT_LE(std::abs(Signed(w >> 11, 11)), 1023);
                    EXPECT_LE(std::abs(Signed(w >> 22, 10)), 256);
                } else {
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_LE(std::abs(Signed(U16(a, 4 + 8 * v + 2 * axis), 16)), 32767);
                }
            }
        }
    }
    EXPECT_GE(files, 3);
}

} // namespace
} // namespace polyforge
