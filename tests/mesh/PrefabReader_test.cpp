#include "mesh/Mesh.h"
#include "mesh/MeshErrors.h"
#include "support/Errors.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace polyforge {
namespace {

using testkit::PolygonText;
using testkit::PrefabText;
using testkit::TPolygonText;

TPolygonText Square(const std::string& Texture = "Pkg.Wood.Planks", const std::string& Flags = "") {
    TPolygonText p;
    p.Texture = Texture;
    p.Flags = Flags;
    p.Vertices = {{0, 0, 0}, {128, 0, 0}, {128, 0, -128}, {0, 0, -128}};
    return p;
}

class PrefabReader : public ::testing::Test {
protected:
    // Loads Text as a prefab file into Mesh.
    void Load(const std::string& Text) {
        testkit::WriteTextFile(File, Text);
        Mesh.LoadPrefab(File);
    }

    testkit::TempDir Dir;
    std::filesystem::path File = Dir.Path() / "Prefab.t3d";
    TMesh Mesh;
};

TEST_F(PrefabReader, ReadsTheEditorsNotation) {
    TPolygonText p = Square();
    p.Origin = {-128.5, 0.25, 3};
    p.Vertices = {{-128.5, 0, 0}, {1e2, -0.0, 0}, {0, 0, -7.75}};
    Load(PrefabText({p}));
    ASSERT_EQ(Mesh.VertexCount(), 3);
    EXPECT_EQ(Mesh.Vertices[0].X, -128.5);
    EXPECT_EQ(Mesh.Vertices[1].X, 100.0);
    EXPECT_EQ(Mesh.Vertices[2].Z, -7.75);
    EXPECT_EQ(Mesh.PolygonCount, 1);
    EXPECT_EQ(Mesh.TriangleCount(), 1);
}

TEST_F(PrefabReader, NumberForms) {
    const struct {
        const char* Text;
        double Value;
    } cases[] = {{"+00128.500000", 128.5}, {"128.5", 128.5}, {"-0.5", -0.5}, {" 7 ", 7.0},
                 {"1e2", 100.0},           {"1.5E-1", 0.15}, {".5", 0.5},    {"5.", 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Mesh.Clear();
        Load(std::string("Begin PolyList\nBegin Polygon\nVertex 0,0,") + c.Text +
             "\nVertex 1,0,0\nVertex 0,1,0\nEnd Polygon\nEnd PolyList\n");
        ASSERT_EQ(Mesh.VertexCount(), 3);
        EXPECT_EQ(Mesh.Vertices[0].Z, c.Value);
    }
}

TEST_F(PrefabReader, TextureNameIsTheLastComponent) {
    const struct {
        const char* Opening;
        const char* Texture;
    } cases[] = {
        {"Begin Polygon Texture=Pkg.Group.Planks Flags=0", "Planks"},
        {"Begin Polygon Texture=Planks", "Planks"},
        {"Begin Polygon Item=Wall texture=Pkg.Planks Link=3", "Planks"},
        {"Begin Polygon Texture= Flags=0", "None"},
        {"Begin Polygon Texture=Pkg.Planks.", "None"},
        {"Begin Polygon", "None"},
        {"Begin Polygon MyTexture=Other", "None"}, // a key counts only after a blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Opening);
        Mesh.Clear();
        Load(std::string("Begin PolyList\r\n") + c.Opening +
             "\r\nVertex 0,0,0\r\nEnd Polygon\r\nEnd PolyList\r\n");
        ASSERT_EQ(Mesh.SkinCount(), 1);
        EXPECT_EQ(Mesh.Skins[0].Name, c.Texture);
    }
}

TEST_F(PrefabReader, FlagsKeepTheirBitPattern) {
    const struct {
        const char* Flags;
        bool Added;
        bool Masked;
    } cases[] = {
        {"3221225472", true, false}, // 0xC0000000: no bit of interest, not invisible
        {"4294967294", true, true},  // 0xFFFFFFFE: masked and more, but not invisible
        {"1", false, false},         {"1073741825", false, false}, // 0x40000001: invisible
        {"", true, false},           {"2.9", true, true},          // truncated to 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        Mesh.Clear();
        Load(PrefabText({Square("Planks", ""), Square("Other", c.Flags)}));
        const bool added = Mesh.PolygonCount == 2;
        EXPECT_EQ(added, c.Added);
        EXPECT_EQ(Mesh.SkinCount(), c.Added ? 2 : 1); // a dropped polygon registers no skin
        if (added) {
            EXPECT_EQ(Mesh.Triangles.back().Flags.Has(sfMasked), c.Masked);
        }
    }
}

TEST_F(PrefabReader, OnlyTheFirstPolygonListCounts) {
    Load("Begin Map\r\n" + PrefabText({Square("First")}) +
         PrefabText({Square("Second"), Square("Third")}));
    EXPECT_EQ(Mesh.PolygonCount, 1);
    ASSERT_EQ(Mesh.SkinCount(), 1);
    EXPECT_EQ(Mesh.Skins[0].Name, "First");
}

// What the reader leaves out or doubts is said, once, after the polygons are read.
TEST_F(PrefabReader, WarnsWhatItSkipped) {
    TPolygonText far = Square("Far");
    far.Vertices[1] = {40000.5, 0, 0};
    far.Vertices[2] = {0, 0, -32769};
    std::string cut = PrefabText({Square()});
    cut.resize(cut.find("End PolyList"));
    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::pair<int, std::string>> Warnings;
    } cases[] = {
        {"one list", PrefabText({Square()}), {}},
        {"three lists",
         PrefabText({Square("First")}) + PrefabText({Square("Second")}) + "Begin Map\r\n" +
             PrefabText({Square("Third")}) + "End Map\r\n",
         {{mcPolyListsLeftOut, "2"}}},
        {"cut off", cut, {{mcPrefabEndsEarly, File.string()}}},
        {"world's edge",
         PrefabText({Square("Edge", ""), far}),
         {{mcBeyondWorld, "X 0 to 40000, Y 0 to 0, Z -32769 to 0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<int, std::string>> warnings;
        Mesh.Clear();
        Mesh.OnWarning = [&](TMesh&, int Code, const std::string& Text) {
            if (Code != mcUnresolvedTexture && Code != mcTextureCompressed)
                warnings.emplace_back(Code, Text);
        };
        Load(c.Text);
        EXPECT_EQ(warnings, c.Warnings);
        EXPECT_EQ(Mesh.ReportLine, 0);
    }
}

// A report made on a line tells which, for the place in the message.
TEST_F(PrefabReader, ErrorsKnowTheirLine) {
    int line = 0;
    Mesh.OnError = [&](TMesh& Sender, int, const std::string&) { line = Sender.ReportLine; };
    EXPECT_THROW(Load("Begin PolyList\r\nBegin Polygon\r\nVertex 0,0,0\r\nPan U=zz V=0\r\n"),
                 EPrefabInvalidNumber);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(Mesh.ReportLine, 0);
    EXPECT_EQ(MeshMessageText(mcInvalidNumber, "zz"), "'zz' is not a number");
    EXPECT_EQ(MeshMessageText(4242, "as it is"), "as it is");
}

TEST_F(PrefabReader, KeywordsInAnyCaseAndIndentation) {
    Load("  BEGIN   POLYLIST\n\t\tbegin polygon TEXTURE=a.B flags=0\n   vertex 0,0,0\nVERTEX   128 "
         ", 0 , 0\n"
         "VeRtEx 0,0,128\n  END polygon\nend polylist\n");
    EXPECT_EQ(Mesh.TriangleCount(), 1);
    EXPECT_EQ(Mesh.Skins.at(0).Name, "B");
}

TEST_F(PrefabReader, TabAfterKeywordIsNotRecognised) {
    Load("Begin PolyList\nBegin Polygon\nVertex\t0,0,0\nVertex\t1,0,0\nVertex\t0,1,0\nEnd "
         "Polygon\nEnd PolyList\n");
    EXPECT_EQ(Mesh.PolygonCount, 1);
    EXPECT_EQ(Mesh.TriangleCount(), 0);
}

TEST_F(PrefabReader, LineEndings) {
    const std::string crlf = PrefabText({Square()});
    for (const std::string ending : {"\n", "\r"}) {
        SCOPED_TRACE(ending == "\n" ? "LF" : "CR");
        std::string text;
        for (std::size_t i = 0; i < crlf.size(); ++i)
            if (crlf.compare(i, 2, "\r\n") == 0)
                text += ending, ++i;
            else
                text += crlf[i];
        Mesh.Clear();
        Load(text);
        EXPECT_EQ(Mesh.TriangleCount(), 2);
        EXPECT_EQ(Mesh.VertexCount(), 4);
    }
}

TEST_F(PrefabReader, PolygonCutOffByTheEndOfTheFileIsAdded) {
    std::string text = PrefabText({Square()});
    text.resize(text.find("\tEnd Polygon"));
    Load(text);
    EXPECT_EQ(Mesh.TriangleCount(), 2);
}

TEST_F(PrefabReader, MissingAxesAndPanGiveZeroCoordinates) {
    Load("Begin PolyList\nBegin Polygon\nVertex 0,0,0\nVertex 64,0,0\nVertex 0,64,0\nEnd "
         "Polygon\nEnd PolyList\n");
    ASSERT_EQ(Mesh.TriangleCount(), 1);
    for (const auto& c : Mesh.Triangles[0].TexCoords)
        EXPECT_EQ(c, (TTexCoord{0, 0}));
}

TEST_F(PrefabReader, FilesWithoutVisiblePolygons) {
    const std::string cases[] = {
        "Begin PolyList\r\nEnd PolyList\r\n",
        "Begin Map\r\nEnd Map\r\n",
        PrefabText({Square("A", "1"), Square("B", "257")}),
        "",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        Mesh.Clear();
        try {
            Load(text);
            ADD_FAILURE() << "no error";
        } catch (const EPrefabInvalidFile& e) {
            EXPECT_EQ(e.what(), File.string());
        }
    }
}

// Failures of the number and vector rules: class and text, with or without an event; the
// event hears the code and the text.
TEST_F(PrefabReader, ErrorsWithTheirCodesAndTexts) {
    enum TKind { KNumber, KVector };
    const struct {
        const char* Line; // inside a polygon
        TKind Kind;
        const char* Text;
    } cases[] = {
        {"Vertex 1,2", KVector, ""},        {"Vertex 1;2;3", KVector, "1;2;3"},
        {"Vertex ,2,3", KVector, ",2,3"},   {"Vertex 1, x ,3", KVector, "x ,3"},
        {"Vertex 1,2,3,4", KVector, "3,4"}, {"Origin 1,2,3e", KVector, "3e"},
        {"TextureU", KVector, ""},          {"Pan U=abc V=0", KNumber, "abc"},
        {"Pan U=0 V=1,5", KNumber, "1,5"},  {"Vertex 1e999,0,0", KVector, "1e999,0,0"},
    };
    for (const auto& c : cases) {
        for (const bool withEvent : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.Line << (withEvent ? " with" : " without") << " an event");
            const std::string text = std::string("Begin PolyList\nBegin Polygon\n") + c.Line +
                                     "\nEnd Polygon\nEnd PolyList\n";
            int code = 0;
            std::string reported;
            Mesh.Clear();
            Mesh.ClearEvents();
            if (withEvent)
                Mesh.OnError = [&](TMesh&, int Code, const std::string& Text) {
                    code = Code, reported = Text;
                };
            try {
                Load(text);
                ADD_FAILURE() << "no error";
            } catch (const EPrefabInvalidNumber& e) {
                EXPECT_EQ(c.Kind, KNumber);
                EXPECT_EQ(e.what(), std::string(c.Text));
            } catch (const EPrefabInvalidVector& e) {
                EXPECT_EQ(c.Kind, KVector);
                EXPECT_EQ(e.what(), std::string(c.Text));
            }
            if (withEvent) {
                EXPECT_EQ(code, c.Kind == KNumber ? 2001 : 2002);
                EXPECT_EQ(reported, c.Text);
            }
        }
    }
}

TEST_F(PrefabReader, FlagsThatAreNoNumber) {
    try {
        Load(PrefabText({Square("A", "Masked")}));
        FAIL() << "no error";
    } catch (const EPrefabInvalidNumber& e) {
        EXPECT_STREQ(e.what(), "Masked");
    }
}

TEST_F(PrefabReader, MissingFileIsAnInputOutputError) {
    Mesh.AddSkin("Kept");
    try {
        Mesh.LoadPrefab(Dir.Path() / "Missing.t3d");
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("Missing.t3d"), std::string::npos);
    }
    EXPECT_EQ(Mesh.SkinCount(), 1);
}

// What is not a regular file is refused before a byte of it is read: a FIFO without a writer
// would block, a device like /dev/zero never ends.
TEST_F(PrefabReader, OnlyRegularFilesAreRead) {
#ifdef _WIN32
    GTEST_SKIP()
        << "needs named pipes, devices and symbolic links, which Windows does not give every user";
#else
    const auto fifo = Dir.Path() / "Pipe.t3d";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto link = Dir.Path() / "Zero.t3d";
    std::filesystem::create_symlink("/dev/zero", link);
    for (const auto& file : {fifo, link, std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(file.string());
        try {
            Mesh.LoadPrefab(file);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(),
                      "Cannot open file \"" + file.string() + "\": it is not a regular file");
        }
    }
    // A link to a regular file is followed.
    const auto target = Dir.Path() / "Real.t3d";
    testkit::WriteTextFile(target, PrefabText({Square()}));
    std::filesystem::create_symlink(target, Dir.Path() / "Link.t3d");
    Mesh.LoadPrefab(Dir.Path() / "Link.t3d");
    EXPECT_EQ(Mesh.TriangleCount(), 2);
#endif
}

// A line is held whole while it is read, so a file without line ends fails at the cap (the
// message names the line) instead of taking the memory; a line at the cap is read.
TEST_F(PrefabReader, LinesLongerThanOneMebibyteAreRefused) {
    constexpr std::size_t KCap = std::size_t{1} << 20;
    const std::string head = "Begin PolyList\r\nBegin Polygon\r\n";
    const std::string tail = "\r\nEnd Polygon\r\nEnd PolyList\r\n";
    int code = 0, line = 0;
    std::string reported;
    Mesh.OnError = [&](TMesh& Sender, int Code, const std::string& Text) {
        code = Code, line = Sender.ReportLine, reported = Text;
    };
    for (const char end : {'\n', '\r'}) {
        SCOPED_TRACE(end == '\n' ? "LF" : "CR");
        Mesh.Clear();
        code = line = 0;
        EXPECT_THROW(Load(head + std::string(KCap + 1, end == '\n' ? ' ' : 'x') + tail),
                     EPrefabInvalidFile);
        EXPECT_EQ(code, mcLineTooLong);
        EXPECT_EQ(line, 3);
        EXPECT_EQ(reported, "1048576");
        EXPECT_EQ(MeshMessageText(code, reported), "the line is longer than 1048576 bytes");
    }
    Mesh.Clear();
    Mesh.ClearEvents();
    EXPECT_THROW(Load(std::string(3 * KCap, '\0')), EPrefabInvalidFile);
    Mesh.Clear();
    // Spread over reading blocks, a line exactly at the cap is taken.
    std::string atCap = "Vertex 0,0,0" + std::string(KCap - 12, ' ');
    Load(head + atCap + "\r\nVertex 64,0,0\r\nVertex 0,0,64" + tail);
    EXPECT_EQ(Mesh.TriangleCount(), 1);
}

// A byte order mark before the first line is no part of it.
TEST_F(PrefabReader, AByteOrderMarkIsSkipped) {
    const std::string text = PrefabText({Square("Planks"), Square("Rock")});
    Load("\xEF\xBB\xBF" + text);
    const auto withMark = Mesh.Triangles.size();
    ASSERT_EQ(Mesh.SkinCount(), 2);
    Mesh.Clear();
    Load(text);
    EXPECT_EQ(Mesh.Triangles.size(), withMark);
    EXPECT_EQ(Mesh.SkinCount(), 2);
}

// Coordinates whose extents a float could not hold are refused with the vertex's text; an
// invisible polygon's are never used. Extents beyond 32 bits are told with their real values.
TEST_F(PrefabReader, CoordinatesAMeshCannotHoldAreRefused) {
    const auto polygon = [](const std::string& Vertex, const std::string& Flags = "0") {
        return "Begin PolyList\nBegin Polygon Flags=" + Flags + "\nVertex 0,0,0\nVertex 64,0,0\n" +
               Vertex + "\nEnd Polygon\nEnd PolyList\n";
    };
    const char* refused[] = {"1e308,0,0", "0,-1.8e38,0",
                             "0,0,170141183460469231731687303715884105728.1"};
    for (const char* vertex : refused) {
        SCOPED_TRACE(vertex);
        int code = 0, line = 0;
        std::string reported;
        Mesh.Clear();
        Mesh.OnError = [&](TMesh& Sender, int Code, const std::string& Text) {
            code = Code, line = Sender.ReportLine, reported = Text;
        };
        EXPECT_THROW(Load(polygon(std::string("Vertex ") + vertex)), EPrefabInvalidVector);
        EXPECT_EQ(code, mcCoordinateTooLarge);
        EXPECT_EQ(line, 5);
        EXPECT_EQ(reported, vertex);
        Mesh.Clear();
        Mesh.ClearEvents();
        EXPECT_THROW(Load(polygon(std::string("Vertex ") + vertex)), EPrefabInvalidVector);
    }
    EXPECT_EQ(MeshMessageText(mcCoordinateTooLarge, "1e308,0,0"),
              "vertex 1e308,0,0 lies too far out for a mesh (at most 1.7e38 units from the "
              "origin on each axis)");

    std::vector<std::string> warnings;
    Mesh.Clear();
    Mesh.OnWarning = [&](TMesh&, int Code, const std::string& Text) {
        if (Code == mcBeyondWorld)
            warnings.push_back(Text);
    };
    Load(polygon("Vertex 5e9,-1e20,0"));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "X 0 to 5000000000, Y -100000000000000000000 to 0, Z 0 to 0"});
    Mesh.Clear();
    std::string text = PrefabText({Square("Hidden", "1"), Square("Shown")});
    text.replace(text.find("+00128.000000"), 13, "1e300"); // in the invisible polygon
    Load(text);
    EXPECT_EQ(Mesh.PolygonCount, 1);
}

using RealPrefabReader = PrefabReader;

TEST_F(RealPrefabReader, ReadsTheEditorsFiles) {
    POLYFORGE_REQUIRE_SHARED_TESTDATA();
    const struct {
        const char* File;
        int Polygons;
    } cases[] = {{"BoxModel.t3d", 6}, {"test_map.t3d", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TMesh mesh;
        mesh.LoadPrefab(testkit::SharedTestData() / "t3d" / c.File);
        EXPECT_EQ(mesh.PolygonCount, c.Polygons);
        EXPECT_EQ(mesh.Skins.at(0).Name, "None");
    }
}

} // namespace
} // namespace polyforge
