#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "mesh/MeshReader.h"
#include "support/Errors.h"
#include "testkit/PrefabText.h"
#include "testkit/TestData.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

void PutU16(std::string& Out, std::size_t At, std::uint32_t Value) {
    Out[At] = static_cast<char>(Value & 0xFF);
    Out[At + 1] = static_cast<char>((Value >> 8) & 0xFF);
}

// Five skins, one environment-mapped, every kind of triangle, and vertices on both sides of
// the origin on every axis, so that sign extension and slots are both exercised.
TMesh MixedMesh(TMeshFormat Format) {
    TMesh mesh;
    mesh.Format = Format;
    for (int i = 0; i < 5; ++i)
        mesh.AddSkin("Skin" + std::to_string(i));
    mesh.Vertices = {{-100, -50, -20}, {300, 40, 7}, {12.5, -49, 60}, {-3, 90, -19.75}, {0, 0, 0}};
    const std::vector<std::vector<TSkinFlag>> flags = {{},
                                                       {sfTwoSided},
                                                       {sfTransparent, sfUnlit},
                                                       {sfMasked},
                                                       {sfModulate, sfNoSmooth},
                                                       {sfEnvironment}};
    int skin = 0;
    for (const auto& f : flags) {
        TSkinFlags set;
        for (auto one : f)
            set.Include(one);
        const int s = f.size() == 1 && f[0] == sfEnvironment ? 3 : skin++ % 5;
        mesh.AddTriangle({skin % 5, (skin + 1) % 5, (skin + 3) % 5},
                         {TTexCoord{0, 255}, TTexCoord{17 + skin, 3}, TTexCoord{200, 100 - skin}},
                         s, set);
    }
    return mesh;
}

TEST(MeshReader, RoundTripOfSaveMesh) {
    for (const TMeshFormat format : {mfUnreal, mfDeusEx}) {
        SCOPED_TRACE(format == mfUnreal ? "unreal" : "deusex");
        testkit::TempDir dir;
        TMesh mesh = MixedMesh(format);
        mesh.SaveMesh(dir.Path(), "Mixed", "Decoration", true, moCenter, "");
        const TMeshLayout layout = ComputeMeshLayout(mesh, moCenter);

        const TMeshFile file = ReadMeshFiles(dir.Path() / "Models" / "Mixed_d.3d",
                                             dir.Path() / "Models" / "Mixed_a.3d");
        EXPECT_EQ(file.Format, format);
        EXPECT_EQ(file.FrameCount, 1);
        ASSERT_EQ(file.VertexCount, mesh.VertexCount());
        ASSERT_EQ(file.Triangles.size(), mesh.Triangles.size());
        for (std::size_t i = 0; i < mesh.Triangles.size(); ++i) {
            SCOPED_TRACE(i);
            const TTriangle& t = mesh.Triangles[i];
            const TMeshFileTriangle& r = file.Triangles[i];
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(r.Vertex[c], t.Vertex[c]);
                EXPECT_EQ(r.U[c], t.TexCoords[c].U);
                EXPECT_EQ(r.V[c], t.TexCoords[c].V);
            }
            EXPECT_EQ(r.Type, TriangleType(t.Flags));
            EXPECT_EQ(r.TextureNum, layout.SkinSlot(t.Skin));
        }
        // The environment skin (3) took the last slot.
        EXPECT_EQ(file.Triangles.back().TextureNum, 4);
        // Each stored coordinate lies within one stored unit of the exact position.
        const auto frame = file.Frame(0);
        ASSERT_EQ(frame.size(), mesh.Vertices.size());
        for (std::size_t i = 0; i < frame.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            const TVector& p = mesh.Vertices[i];
            EXPECT_LT(std::fabs(frame[i].X * layout.ScaleX - (p.X - layout.Center.X)),
                      layout.ScaleX);
            EXPECT_LT(std::fabs(frame[i].Y * layout.ScaleY - (p.Y - layout.Center.Y)),
                      layout.ScaleY);
            EXPECT_LT(std::fabs(frame[i].Z * layout.ScaleZ - (p.Z - layout.Center.Z)),
                      layout.ScaleZ);
        }
    }
}

// A data file with reserved bytes, colours and flags set, and bytes after the records; an
// animation file of two frames: as other tools write them.
TEST(MeshReader, ReadsFilesOfOtherTools) {
    std::string data(48 + 16 + 7, '\x5A');
    PutU16(data, 0, 1);
    PutU16(data, 2, 3);
    for (std::size_t c = 0; c < 3; ++c)
        PutU16(data, 48 + 2 * c, static_cast<std::uint32_t>(2 - c));
    data[48 + 6] = 0x13;
    data[48 + 14] = 6;
    std::string animation(4 + 2 * 3 * 8, '\0');
    PutU16(animation, 0, 2);
    PutU16(animation, 2, 24);
    for (std::size_t v = 0; v < 6; ++v) {
        PutU16(animation, 4 + 8 * v,
               static_cast<std::uint32_t>(-1000 - static_cast<int>(v)) & 0xFFFF);
        PutU16(animation, 4 + 8 * v + 4, 32767);
    }
    const TMeshFile file = ParseMeshFiles(data, animation, "Other_d.3d", "Other_a.3d");
    EXPECT_EQ(file.Format, mfDeusEx);
    EXPECT_EQ(file.FrameCount, 2);
    ASSERT_EQ(file.Triangles.size(), 1u);
    EXPECT_EQ(file.Triangles[0].Vertex, (std::array<std::uint16_t, 3>{2, 1, 0}));
    EXPECT_EQ(file.Triangles[0].Type, 0x13);
    EXPECT_EQ(file.Triangles[0].Color, 0x5A);
    EXPECT_EQ(file.Triangles[0].Flags, 0x5A);
    EXPECT_EQ(file.Triangles[0].TextureNum, 6);
    EXPECT_EQ(file.Frame(1)[2], (TMeshFileVertex{-1005, 0, 32767}));
    EXPECT_TRUE(file.Frame(2).empty());
}

struct TDamaged {
    const char* Name;
    std::string Data, Animation;
    std::optional<TMeshFormat> Format;
    const char* File;    // the file the message names
    const char* Message; // part of the message
};

std::string DataFile(std::uint32_t Triangles, std::uint32_t Vertices, std::size_t Records) {
    std::string d(48 + 16 * Records, '\0');
    PutU16(d, 0, Triangles);
    PutU16(d, 2, Vertices);
    return d;
}
std::string AnimationFile(std::uint32_t Frames, std::uint32_t FrameSize, std::size_t Bytes) {
    std::string a(4 + Bytes, '\0');
    PutU16(a, 0, Frames);
    PutU16(a, 2, FrameSize);
    return a;
}

TEST(MeshReader, DamagedFilesNameFileAndFault) {
    std::string badIndex = DataFile(1, 3, 1);
    PutU16(badIndex, 48 + 2, 3);
    const TDamaged cases[] = {
        {"data_header_truncated",
         std::string(47, '\0'),
         AnimationFile(1, 12, 12),
         {},
         "d.3d",
         "47 bytes are too few for the 48-byte header"},
        {"triangle_count_too_large",
         DataFile(5, 3, 1),
         AnimationFile(1, 12, 12),
         {},
         "d.3d",
         "5 triangles need 128 bytes, the file has 64"},
        {"vertex_index_out_of_range",
         badIndex,
         AnimationFile(1, 12, 12),
         {},
         "d.3d",
         "triangle 0 uses vertex 3 of 3"},
        {"animation_header_truncated",
         DataFile(1, 3, 1),
         std::string(3, '\0'),
         {},
         "a.3d",
         "3 bytes are too few for the 4-byte header"},
        {"frame_size_mismatch",
         DataFile(1, 3, 1),
         AnimationFile(1, 16, 16),
         {},
         "a.3d",
         "fit neither vertex format"},
        {"frame_count_too_large",
         DataFile(1, 3, 1),
         AnimationFile(65535, 12, 12),
         {},
         "a.3d",
         "fit neither vertex format"},
        {"frames_truncated",
         DataFile(1, 3, 1),
         AnimationFile(2, 12, 23),
         {},
         "a.3d",
         "fit neither vertex format"},
        {"no_vertices_format_open",
         DataFile(0, 0, 0),
         AnimationFile(1, 0, 0),
         {},
         "a.3d",
         "fit both vertex formats; the format must be given"},
        {"wrong_format_given", DataFile(1, 3, 1), AnimationFile(1, 24, 24), mfUnreal, "a.3d",
         "do not fit the unreal format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMeshReadOptions options;
        options.Format = c.Format;
        try {
            (void)ParseMeshFiles(c.Data, c.Animation, "Box_d.3d", "Box_a.3d", options);
            ADD_FAILURE() << "no error";
        } catch (const EModelInvalidFile& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(std::string("\"Box_") + c.File + "\""), std::string::npos) << text;
            EXPECT_NE(text.find(c.Message), std::string::npos) << text;
        }
    }
}

TEST(MeshReader, SizesDecideTheFormatWhereTheFrameSizeFieldWraps) {
    // 16384 vertices: the 16-bit frame size field is 0 in both formats.
    for (const TMeshFormat format : {mfUnreal, mfDeusEx}) {
        const std::size_t entry = format == mfDeusEx ? 8 : 4;
        const std::string animation = AnimationFile(1, 0, 16384 * entry);
        const TMeshFile file = ParseMeshFiles(DataFile(0, 16384, 0), animation, "W_d.3d", "W_a.3d");
        EXPECT_EQ(file.Format, format);
        EXPECT_EQ(file.Frame(0).size(), 16384u);
    }
    TMeshReadOptions given;
    given.Format = mfDeusEx;
    EXPECT_EQ(
        ParseMeshFiles(DataFile(0, 0, 0), AnimationFile(1, 0, 0), "E_d.3d", "E_a.3d", given).Format,
        mfDeusEx);
}

TEST(MeshReader, LimitsAndMissingFiles) {
    testkit::TempDir dir;
    testkit::WriteTextFile(dir.Path() / "Box_d.3d", DataFile(0, 3, 0));
    testkit::WriteTextFile(dir.Path() / "Box_a.3d", AnimationFile(100, 12, 12 * 100));
    TMeshReadOptions small;
    small.MaxAnimationBytes = 1000;
    EXPECT_THROW((void)ReadMeshFiles(dir.Path() / "Box_d.3d", dir.Path() / "Box_a.3d", small),
                 EModelInvalidFile);
    EXPECT_EQ(ReadMeshFiles(dir.Path() / "Box_d.3d", dir.Path() / "Box_a.3d").FrameCount, 100);
    EXPECT_THROW((void)ReadMeshFiles(dir.Path() / "None_d.3d", dir.Path() / "Box_a.3d"),
                 EInOutError);
}

// Only the frames asked for are decoded, and from a file only their bytes are read: a sparse
// animation file at the size limit costs one frame's memory.
TEST(MeshReader, OnlyTheChosenFramesAreDecoded) {
    std::string animation = AnimationFile(3, 12, 36);
    for (std::size_t frame = 0; frame < 3; ++frame)
        PutU16(animation, 4 + 12 * frame + 4 * 2,
               static_cast<std::uint32_t>(frame + 1)); // X of vertex 2
    const struct {
        std::int32_t First;
        std::optional<std::int32_t> Count;
        std::int32_t Held; // the first frame held
        std::size_t Vertices;
    } cases[] = {{0, {}, 0, 9}, {1, 1, 1, 3},  {2, 5, 2, 3},
                 {3, 1, 3, 0},  {-4, 1, 0, 3}, {0, 0, 0, 0}};
    testkit::TempDir dir;
    testkit::WriteTextFile(dir.Path() / "F_d.3d", DataFile(0, 3, 0));
    testkit::WriteTextFile(dir.Path() / "F_a.3d", animation);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + " " + std::to_string(c.Count.value_or(-1)));
        TMeshReadOptions options;
        options.FirstFrame = c.First;
        options.DecodedFrames = c.Count;
        for (const bool fromFile : {false, true}) {
            const TMeshFile file =
                fromFile
                    ? ReadMeshFiles(dir.Path() / "F_d.3d", dir.Path() / "F_a.3d", options)
                    : ParseMeshFiles(DataFile(0, 3, 0), animation, "F_d.3d", "F_a.3d", options);
            EXPECT_EQ(file.FrameCount, 3);
            EXPECT_EQ(file.FirstFrame, c.Held);
            EXPECT_EQ(file.Vertices.size(), c.Vertices);
            for (std::int32_t frame = 0; frame < 3; ++frame) {
                const bool held =
                    frame >= c.Held && (frame - c.Held) * 3 < static_cast<int>(c.Vertices);
                ASSERT_EQ(file.Frame(frame).size(), held ? 3u : 0u) << frame;
                if (held) {
                    EXPECT_EQ(file.Frame(frame)[2].X, frame + 1);
                }
            }
        }
    }

    // 65535 vertices in 1024 frames: 256 MiB of animation, of which one frame is read.
    const auto sparse = dir.Path() / "Sparse_a.3d";
    testkit::WriteTextFile(sparse, AnimationFile(1024, (65535 * 4) & 0xFFFF, 0));
    fs::resize_file(sparse, 4 + std::uint64_t{65535} * 4 * 1024);
    testkit::WriteTextFile(dir.Path() / "Sparse_d.3d", DataFile(0, 65535, 0));
    TMeshReadOptions one;
    one.DecodedFrames = 1;
    const TMeshFile file = ReadMeshFiles(dir.Path() / "Sparse_d.3d", sparse, one);
    EXPECT_EQ(file.FrameCount, 1024);
    EXPECT_EQ(file.Vertices.size(), 65535u);
    EXPECT_EQ(file.Frame(0).size(), 65535u);
    EXPECT_TRUE(file.Frame(1).empty());
}

TEST(MeshReader, AnimationFileBesideTheDataFile) {
    EXPECT_EQ(AnimationFileFor("Models/Crate_d.3d"), fs::path("Models/Crate_a.3d"));
    EXPECT_EQ(AnimationFileFor("CRATE_D.3D"), fs::path("CRATE_A.3D"));
    EXPECT_EQ(AnimationFileFor("Crate_a.3d"), fs::path());
    EXPECT_EQ(AnimationFileFor("d.3d"), fs::path());
}

} // namespace
} // namespace polyforge
