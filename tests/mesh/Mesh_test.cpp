#include "mesh/Mesh.h"
#include "support/Errors.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace polyforge {
namespace {

using TMessages = std::vector<std::pair<int, std::string>>;

void RecordWarnings(TMesh& Mesh, TMessages& Into) {
    Mesh.OnWarning = [&Into](TMesh&, int Code, const std::string& Text) {
        Into.emplace_back(Code, Text);
    };
}

// The square of the worked example: 128 units in X and -Z, U along X, V along -Z.
TPrefabPolygon Square(const std::string& Texture = "Planks") {
    TPrefabPolygon p;
    p.Texture = Texture;
    p.TextureU = {1, 0, 0};
    p.TextureV = {0, 0, -1};
    p.Vertices = {{0, 0, 0}, {128, 0, 0}, {128, 0, -128}, {0, 0, -128}};
    return p;
}

TPrefabPolygon Fan(int Corners) {
    TPrefabPolygon p = Square();
    p.Vertices.clear();
    for (int i = 0; i < Corners; ++i)
        p.Vertices.push_back({static_cast<double>(i), static_cast<double>(i * i), 0});
    return p;
}

std::vector<TTexCoord> Corners(const TMesh& Mesh) {
    // Each corner's coordinate by vertex index.
    std::vector<TTexCoord> out(static_cast<std::size_t>(Mesh.VertexCount()));
    for (const auto& t : Mesh.Triangles)
        for (int c = 0; c < 3; ++c)
            out[static_cast<std::size_t>(t.Vertex[c])] = t.TexCoords[c];
    return out;
}

TEST(FitPan, Examples) {
    const struct {
        int Pan, Min, Max, Result;
    } cases[] = {
        {0, 10, 100, 0},      {300, 10, 100, 44},  {0, 200, 300, -45}, {0, 250, 450, -250},
        {0, -300, -200, 300}, {0, 128, 383, -128}, {0, 0, 256, 0},     {17, 5, 1000, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pan << " " << c.Min << ".." << c.Max);
        EXPECT_EQ(FitPan(c.Pan, c.Min, c.Max), c.Result);
    }
    EXPECT_EQ(PositiveMod(-300, 256), 212);
    EXPECT_EQ(PositiveMod(300, 256), 44);
    EXPECT_EQ(PositiveMod(-256, 256), 0);
}

TEST(AddPolygon, WorkedSquareExample) {
    const struct {
        int Size;
        std::vector<TTexCoord> Coords;
        bool Compressed;
    } cases[] = {
        {256, {{0, 0}, {128, 0}, {128, 128}, {0, 128}}, false},
        {128, {{0, 0}, {255, 0}, {255, 255}, {0, 255}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        TMesh mesh;
        TMessages warnings;
        RecordWarnings(mesh, warnings);
        mesh.AddSkin("Planks");
        mesh.Skins[0].Source = ssPackage;
        mesh.Skins[0].USize = mesh.Skins[0].VSize = c.Size;
        mesh.AddPolygon(Square());
        ASSERT_EQ(mesh.TriangleCount(), 2);
        EXPECT_EQ(mesh.Triangles[0].Vertex, (std::array<std::int32_t, 3>{0, 1, 2}));
        EXPECT_EQ(mesh.Triangles[1].Vertex, (std::array<std::int32_t, 3>{0, 2, 3}));
        EXPECT_EQ(Corners(mesh), c.Coords);
        EXPECT_EQ(warnings, (c.Compressed ? TMessages{{1002, "Planks"}} : TMessages{}));
    }
}

TEST(AddPolygon, UnresolvedSkinWarnsAndMapsAsIs) {
    TMesh mesh;
    TMessages warnings;
    RecordWarnings(mesh, warnings);
    TPrefabPolygon p = Square("Crate");
    p.Vertices = {{0, 0, 0}, {100, 0, 0}, {100, 0, -100}};
    mesh.AddPolygon(p);
    EXPECT_EQ(Corners(mesh), (std::vector<TTexCoord>{{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_EQ(warnings, (TMessages{{1000, "Crate"}}));
}

TEST(AddPolygon, WideSpanIsCompressed) {
    TMesh mesh;
    TMessages warnings;
    RecordWarnings(mesh, warnings);
    TPrefabPolygon p = Square();
    p.PanU = 40;
    p.Vertices = {{-50, 0, 0}, {250, 0, 0}, {250, 0, -10}};
    mesh.AddPolygon(p);
    int maxU = 0;
    for (const auto& t : mesh.Triangles)
        for (const auto& c : t.TexCoords) {
            EXPECT_GE(c.U, 0);
            EXPECT_LE(c.U, 255);
            maxU = std::max(maxU, c.U);
        }
    EXPECT_EQ(Corners(mesh)[0].U, 0);
    EXPECT_EQ(maxU, 254); // 300 x 0.85 as a double is just below 255, truncated
    EXPECT_EQ(warnings, (TMessages{{1000, "Planks"}, {1002, "Planks"}}));
}

TEST(AddPolygon, PanIsKeptWhenTheRangeFitsOneTile) {
    TMesh mesh;
    TPrefabPolygon p = Square();
    p.PanU = 300; // U 10..100 lies at 54..144 of its tile: kept
    p.PanV = -20; // V 10..50 would cross a tile border at 246: moved to 0..40
    p.Vertices = {{10, 0, -10}, {100, 0, -10}, {100, 0, -50}};
    mesh.AddPolygon(p);
    EXPECT_EQ(Corners(mesh), (std::vector<TTexCoord>{{54, 0}, {144, 0}, {144, 40}}));
}

TEST(AddPolygon, FanTriangulation) {
    const struct {
        int Corners;
        int Triangles;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Corners);
        TMesh mesh;
        mesh.AddPolygon(Fan(c.Corners));
        EXPECT_EQ(mesh.TriangleCount(), c.Triangles);
        EXPECT_EQ(mesh.PolygonCount, 1);
        EXPECT_EQ(mesh.SkinCount(), 1);
    }
}

TEST(AddPolygon, SharedAndRepeatedPositions) {
    TMesh mesh;
    TPrefabPolygon a = Square(), b = Square();
    b.Vertices = {
        {128, 0, 0}, {256, 0, 0}, {256, 0, -128}, {128, 0, -128}}; // shares an edge with a
    mesh.AddPolygon(a);
    mesh.AddPolygon(b);
    EXPECT_EQ(mesh.VertexCount(), 6);
    EXPECT_EQ(mesh.TriangleCount(), 4);

    TMesh repeated;
    TPrefabPolygon r = Square();
    r.Vertices = {{0, 0, 0}, {128, 0, 0}, {128, 0, 0}, {0, 0, -128}}; // fan step 1 collapses
    repeated.AddPolygon(r);
    ASSERT_EQ(repeated.TriangleCount(), 1);
    EXPECT_EQ(repeated.Triangles[0].Vertex, (std::array<std::int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(repeated.VertexCount(), 3);
}

TEST(AddPolygon, PolygonFlagsAddSkinFlags) {
    const struct {
        std::uint32_t Polygon;
        TSkinFlag Skin;
    } cases[] = {{0x2, sfMasked},           {0x4, sfTransparent}, {0x40, sfModulate},
                 {0x100, sfTwoSided},       {0x800, sfNoSmooth},  {0x400000, sfUnlit},
                 {0x8000000, sfEnvironment}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Polygon);
        TMesh mesh;
        mesh.AddSkin("Planks");
        mesh.Skins[0].Flags.Include(sfMasked);
        TPrefabPolygon p = Square();
        p.Flags = c.Polygon;
        mesh.AddPolygon(p);
        TSkinFlags expected;
        expected.Include(sfMasked); // the texture's own flags stay
        expected.Include(c.Skin);
        EXPECT_EQ(mesh.Triangles.at(0).Flags, expected);
    }
}

TEST(AddPolygon, SkinWithoutSizeEndsTheLoad) {
    for (const auto& size : {std::pair{0, 256}, std::pair{256, -1}}) {
        TMesh mesh;
        mesh.AddSkin("Planks");
        mesh.Skins[0].Source = ssPackage;
        mesh.Skins[0].USize = size.first;
        mesh.Skins[0].VSize = size.second;
        const std::string text = "Texture Planks has an invalid size " +
                                 std::to_string(size.first) + " x " + std::to_string(size.second);
        try {
            mesh.AddPolygon(Square());
            ADD_FAILURE() << "no error";
        } catch (const EMeshInvalidSkinSize& e) {
            EXPECT_EQ(e.what(), text);
        }
        EXPECT_EQ(mesh.TriangleCount(), 0);
    }
}

TEST(Mesh, AddSkin) {
    TMesh mesh;
    EXPECT_EQ(mesh.AddSkin("Planks"), 0);
    EXPECT_EQ(mesh.AddSkin("Metal"), 1);
    EXPECT_EQ(mesh.AddSkin("PLANKS"), 0);
    ASSERT_EQ(mesh.SkinCount(), 2);
    const TSkin& s = mesh.Skins[1];
    EXPECT_EQ(s.Source, ssNone);
    EXPECT_EQ(s.USize, 256);
    EXPECT_EQ(s.VSize, 256);
    EXPECT_EQ(s.Flags.Bits, 0);
    EXPECT_EQ(s.Package, -1);
    EXPECT_EQ(s.Group, "");
    EXPECT_EQ(s.Name, "Metal");
    mesh.ClearGeometry();
    EXPECT_EQ(mesh.AddSkin("metal"), 1); // skins survive ClearGeometry
    mesh.Clear();
    EXPECT_EQ(mesh.AddSkin("metal"), 0);
}

TEST(Mesh, AddVertexIsExactAndOrdered) {
    TMesh mesh;
    EXPECT_EQ(mesh.AddVertex({1, 2, 3}), 0);
    EXPECT_EQ(mesh.AddVertex({0.0, 0, 0}), 1);
    EXPECT_EQ(mesh.AddVertex({-0.0, -0.0, 0}), 1);
    EXPECT_EQ(mesh.AddVertex({1, 2, 3.0000000000000004}), 2);
    EXPECT_EQ(mesh.AddVertex({1, 2, 3}), 0);
    EXPECT_EQ(mesh.VertexCount(), 3);
}

// Every change of the list reaches the lookup, also one that keeps its size.
TEST(Mesh, AddVertexFollowsEveryChangeOfTheList) {
    TMesh mesh;
    EXPECT_EQ(mesh.AddVertex({1, 0, 0}), 0);
    EXPECT_EQ(mesh.AddVertex({2, 0, 0}), 1);
    mesh.Vertices = {{1, 0, 0}, {7, 0, 0}};
    EXPECT_EQ(mesh.AddVertex({7, 0, 0}), 1);
    EXPECT_EQ(mesh.AddVertex({2, 0, 0}), 2);
    EXPECT_EQ(mesh.VertexCount(), 3);
    mesh.Vertices = {{5, 0, 0}, {-0.0, 0, 0}, {5, 0, 0}};
    EXPECT_EQ(mesh.AddVertex({0, 0, 0}), 1);
    EXPECT_EQ(mesh.AddVertex({5, 0, 0}), 0);
    EXPECT_EQ(mesh.AddVertex({1, 0, 0}), 3);
    mesh.ClearGeometry();
    EXPECT_EQ(mesh.AddVertex({5, 0, 0}), 0);
    EXPECT_EQ(mesh.VertexCount(), 1);
}

TEST(Mesh, AddTriangleRefusesEqualCorners) {
    TMesh mesh;
    const std::array<TTexCoord, 3> uv{};
    EXPECT_EQ(mesh.AddTriangle({0, 0, 1}, uv, 0, {}), -1);
    EXPECT_EQ(mesh.AddTriangle({0, 1, 1}, uv, 0, {}), -1);
    EXPECT_EQ(mesh.AddTriangle({1, 0, 1}, uv, 0, {}), -1);
    EXPECT_EQ(mesh.AddTriangle({0, 1, 2}, uv, 0, {}), 0);
    EXPECT_EQ(mesh.AddTriangle({2, 1, 0}, uv, 0, {}), 1);
}

// The event, when there is one, hears of the error first; what is raised is the same either
// way: the class of the code with the text, nothing for a code without a class.
TEST(Mesh, ErrorRaisesTheClassOfItsCodeWithOrWithoutAnEvent) {
    TMesh mesh;
    std::string message;
    const auto raises = [&mesh, &message](int Code) {
        message.clear();
        try {
            mesh.Error(Code, "12x");
        } catch (const EPrefabInvalidFile& e) {
            message = e.what();
            return std::string("EPrefabInvalidFile");
        } catch (const EPrefabInvalidNumber& e) {
            message = e.what();
            return std::string("EPrefabInvalidNumber");
        } catch (const EPrefabInvalidVector& e) {
            message = e.what();
            return std::string("EPrefabInvalidVector");
        } catch (const EModelInvalidFile& e) {
            message = e.what();
            return std::string("EModelInvalidFile");
        } catch (const EMeshTooManySkins& e) {
            message = e.what();
            return std::string("EMeshTooManySkins");
        } catch (const EMesh& e) {
            message = e.what();
            return std::string("EMesh");
        }
        return std::string("nothing");
    };
    const struct {
        int Code;
        const char* Raises;
    } cases[] = {{2000, "EPrefabInvalidFile"},
                 {2001, "EPrefabInvalidNumber"},
                 {2002, "EPrefabInvalidVector"},
                 {2100, "EModelInvalidFile"},
                 {2200, "EMeshTooManySkins"},
                 {2201, "EMesh"},
                 {2202, "EMesh"},
                 {2203, "EMesh"},
                 {1234, "nothing"}};
    for (const bool withEvent : {false, true}) {
        TMessages errors;
        if (withEvent)
            mesh.OnError = [&errors](TMesh&, int Code, const std::string& Text) {
                errors.emplace_back(Code, Text);
            };
        else
            mesh.ClearEvents();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.Code << (withEvent ? " with" : " without") << " an event");
            errors.clear();
            EXPECT_EQ(raises(c.Code), c.Raises);
            EXPECT_EQ(message, std::string(c.Code == 1234 ? "" : "12x"));
            const TMessages heard = withEvent ? TMessages{{c.Code, "12x"}} : TMessages{};
            EXPECT_EQ(errors, heard);
        }
    }
    mesh.Warning(1000, "no event, no effect");
}

} // namespace
} // namespace polyforge
