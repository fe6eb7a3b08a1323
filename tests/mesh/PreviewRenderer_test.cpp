#include "mesh/PreviewRenderer.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace polyforge {
namespace {

constexpr std::uint8_t KUnlit = 0x10;
constexpr int KSide = 64;

struct TBox {
    int X0 = KSide, Y0 = KSide, X1 = -1, Y1 = -1;
    bool Empty() const { return X1 < X0; }
};

bool Is(const std::uint8_t* P, TRGB C) {
    return P[0] == C.R && P[1] == C.G && P[2] == C.B && P[3] == 255;
}

std::string Show(const std::uint8_t* P) {
    return std::to_string(P[0]) + "," + std::to_string(P[1]) + "," + std::to_string(P[2]);
}

// Pixels that are not Background.
TBox Drawn(const TPreviewImage& Image, TRGB Background) {
    TBox b;
    for (int y = 0; y < Image.Height; ++y)
        for (int x = 0; x < Image.Width; ++x)
            if (!Is(Image.Pixel(x, y), Background)) {
                b.X0 = std::min(b.X0, x);
                b.Y0 = std::min(b.Y0, y);
                b.X1 = std::max(b.X1, x);
                b.Y1 = std::max(b.Y1, y);
            }
    return b;
}

// A square of side 2 x Half in the plane y = Y, facing the front camera (or away from it),
// texture coordinates 0..255 from its top left corner as the camera sees it. Front view:
// screen right is -X, up is +Z.
void AddQuad(TMeshFile& Mesh, std::int32_t Y, std::int32_t Half, std::uint8_t Type,
             std::uint8_t Slot, bool Away = false) {
    const auto first = static_cast<std::uint16_t>(Mesh.Vertices.size());
    // Top left, top right, bottom right, bottom left on the screen.
    Mesh.Vertices.push_back({Half, Y, Half});
    Mesh.Vertices.push_back({-Half, Y, Half});
    Mesh.Vertices.push_back({-Half, Y, -Half});
    Mesh.Vertices.push_back({Half, Y, -Half});
    const std::uint8_t u[4] = {0, 255, 255, 0}, v[4] = {0, 0, 255, 255};
    for (const auto& corners : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        TMeshFileTriangle t;
        for (int c = 0; c < 3; ++c) {
            const int k = corners[static_cast<std::size_t>(Away ? 2 - c : c)];
            t.Vertex[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(first + k);
            t.U[static_cast<std::size_t>(c)] = u[k];
            t.V[static_cast<std::size_t>(c)] = v[k];
        }
        t.Type = Type;
        t.TextureNum = Slot;
        Mesh.Triangles.push_back(t);
    }
    Mesh.VertexCount = static_cast<std::int32_t>(Mesh.Vertices.size());
    Mesh.FrameCount = 1;
}

TMeshFile QuadMesh(std::uint8_t Type, std::uint8_t Slot = 0, bool Away = false) {
    TMeshFile mesh;
    mesh.Format = mfDeusEx;
    AddQuad(mesh, 0, 100, Type, Slot, Away);
    return mesh;
}

// 4 x 4 texels of distinct colours; index 0 (texel 0, 0) is the masked one.
TBitmap GridTexture() {
    TBitmap texture(4, 4, 8);
    TPalette palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(16 * i),
                                                static_cast<std::uint8_t>(255 - 16 * i),
                                                static_cast<std::uint8_t>(40 + i)};
        texture.ScanLine(i / 4)[i % 4] = static_cast<std::uint8_t>(i);
    }
    texture.SetPalette(palette);
    return texture;
}

TBitmap FlatTexture(TRGB Colour) {
    TBitmap texture(2, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            texture.SetPixel(x, y, Colour);
    return texture;
}

TPreviewImage Render(const TMeshFile& Mesh, const std::vector<std::optional<TBitmap>>& Skins,
                     const TPreviewOptions& Options = {},
                     TPreviewCamera Camera = PreviewViewCamera(pvFront)) {
    TPreviewRenderer renderer;
    renderer.SetMesh(Mesh);
    for (std::size_t i = 0; i < Skins.size(); ++i)
        if (Skins[i])
            renderer.SetSkin(static_cast<int>(i), *Skins[i]);
    TPreviewImage image;
    renderer.Render(Camera, Options, KSide, KSide, image);
    return image;
}

// The pixel at fractions Fx, Fy across the drawn box.
const std::uint8_t* At(const TPreviewImage& Image, const TBox& Box, double Fx, double Fy) {
    const int x = Box.X0 + static_cast<int>(Fx * (Box.X1 - Box.X0 + 1));
    const int y = Box.Y0 + static_cast<int>(Fy * (Box.Y1 - Box.Y0 + 1));
    return Image.Pixel(x, y);
}

TEST(PreviewRenderer, TexturedQuadShowsItsTexelsInPlace) {
    const TPreviewOptions options;
    const TBitmap texture = GridTexture();
    const TPreviewImage image = Render(QuadMesh(KUnlit), {texture}, options);
    const TBox box = Drawn(image, options.Background);
    ASSERT_FALSE(box.Empty());
    EXPECT_GT(box.X1 - box.X0, KSide / 3);
    EXPECT_EQ(box.X1 - box.X0, box.Y1 - box.Y0) << "a square stays square";
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("texel " + std::to_string(i) + "," + std::to_string(j));
            const std::uint8_t* p = At(image, box, (i + 0.5) / 4, (j + 0.5) / 4);
            EXPECT_TRUE(Is(p, texture.Pixel(i, j))) << Show(p);
        }
}

TEST(PreviewRenderer, MaskedTexelShowsTheBackground) {
    const TPreviewOptions options;
    const TBitmap texture = GridTexture();
    for (const std::uint8_t type : {std::uint8_t{3 | KUnlit}, KUnlit}) {
        SCOPED_TRACE(type);
        const TPreviewImage image = Render(QuadMesh(type), {texture}, options);
        const TBox box = Drawn(image, options.Background);
        const bool masked = (type & 0x0F) == 3;
        EXPECT_EQ(Is(At(image, box, 0.125, 0.125), options.Background), masked);
        EXPECT_TRUE(Is(At(image, box, 0.875, 0.125), texture.Pixel(3, 0)));
    }
}

TEST(PreviewRenderer, OnlyNormalTrianglesAreCulledFromBehind) {
    const TPreviewOptions options;
    // Masked, translucent and modulated faces show from behind with any flags above the kind
    // (0x92: translucent, unlit, not smoothed, as a glass pane); normal ones and unknown kinds
    // do not, flags or none.
    const struct {
        std::uint8_t Type;
        bool Away, Shown;
    } cases[] = {{KUnlit, false, true},     {KUnlit, true, false},    {0x80, true, false},
                 {0xD0, true, false},       {1 | KUnlit, true, true}, {2 | KUnlit, true, true},
                 {0x92, true, true},        {3, true, true},          {3 | 0xC0, true, true},
                 {4, true, true},           {4 | 0x50, true, true},   {5 | KUnlit, true, false},
                 {2 | KUnlit, false, true}, {4, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + (c.Away ? " away" : " facing"));
        const TPreviewImage image =
            Render(QuadMesh(c.Type, 0, c.Away), {FlatTexture({200, 10, 10})}, options);
        EXPECT_EQ(!Drawn(image, options.Background).Empty(), c.Shown);
    }
}

TEST(PreviewRenderer, TranslucentAddsAndModulatedMultiplies) {
    const struct {
        std::uint8_t Type;
        TRGB Background, Texel, Expected;
    } cases[] = {
        {2 | KUnlit, {10, 20, 30}, {100, 50, 25}, {110, 70, 55}},
        {2 | KUnlit, {200, 20, 30}, {100, 0, 0}, {255, 20, 30}},
        {4, {100, 40, 200}, {128, 64, 255}, {100, 20, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TPreviewOptions options;
        options.Background = c.Background;
        const TPreviewImage image = Render(QuadMesh(c.Type), {FlatTexture(c.Texel)}, options);
        const TBox box = Drawn(image, c.Background);
        ASSERT_FALSE(box.Empty());
        // Every pixel of the square, the shared diagonal too, blends exactly once.
        for (int y = box.Y0; y <= box.Y1; ++y)
            for (int x = box.X0; x <= box.X1; ++x)
                ASSERT_TRUE(Is(image.Pixel(x, y), c.Expected))
                    << x << "," << y << ": " << Show(image.Pixel(x, y));
    }
}

TEST(PreviewRenderer, NearerQuadWinsInEitherOrder) {
    const TPreviewOptions options;
    for (const bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        TMeshFile mesh;
        mesh.Format = mfDeusEx;
        // The far quad is larger, so both show; y grows away from the front camera.
        if (nearFirst)
            AddQuad(mesh, -20, 50, KUnlit, 0);
        AddQuad(mesh, 20, 100, KUnlit, 1);
        if (!nearFirst)
            AddQuad(mesh, -20, 50, KUnlit, 0);
        const TPreviewImage image = Render(mesh, {}, options);
        const TBox box = Drawn(image, options.Background);
        EXPECT_TRUE(Is(At(image, box, 0.5, 0.5), PreviewSlotColour(0)));
        EXPECT_TRUE(Is(At(image, box, 0.02, 0.02), PreviewSlotColour(1)));
    }
}

TEST(PreviewRenderer, FlatColoursLightAndFiltering) {
    const TPreviewOptions options;
    // A slot without a texture, and an environment-mapped triangle whatever its texture.
    TPreviewImage image = Render(QuadMesh(KUnlit, 2), {});
    EXPECT_TRUE(Is(At(image, Drawn(image, options.Background), 0.5, 0.5), PreviewSlotColour(2)));
    image = Render(QuadMesh(0x40 | KUnlit), {GridTexture()});
    EXPECT_TRUE(
        Is(At(image, Drawn(image, options.Background), 0.5, 0.5), PreviewEnvironmentTint()));
    EXPECT_NE(PreviewSlotColour(0), PreviewSlotColour(1));

    // The light darkens a lit face that is not turned fully toward it.
    const TRGB white{250, 250, 250};
    image = Render(QuadMesh(0), {FlatTexture(white)});
    const std::uint8_t* lit = At(image, Drawn(image, options.Background), 0.5, 0.5);
    EXPECT_LT(lit[0], white.R);
    EXPECT_GT(lit[0], 60);

    // Bilinear filtering blends neighbouring texels; the nearest texel never does.
    TBitmap checker(2, 2, 24);
    checker.SetPixel(0, 0, {255, 255, 255});
    checker.SetPixel(1, 1, {255, 255, 255});
    for (const bool bilinear : {false, true}) {
        TPreviewOptions o;
        o.Bilinear = bilinear;
        image = Render(QuadMesh(KUnlit), {checker}, o);
        const TBox box = Drawn(image, o.Background);
        bool between = false;
        for (int x = box.X0; x <= box.X1; ++x) {
            const std::uint8_t v = image.Pixel(x, (box.Y0 + box.Y1) / 4)[0];
            between = between || (v > 10 && v < 245);
        }
        EXPECT_EQ(between, bilinear);
    }
}

// A small unlit two-sided star of three squares around Centre, seen from every side.
void AddMarker(TMeshFile& Mesh, const std::array<std::int32_t, 3>& Centre, std::uint8_t Slot) {
    constexpr std::int32_t KH = 20;
    for (int plane = 0; plane < 3; ++plane) {
        const auto first = static_cast<std::uint16_t>(Mesh.Vertices.size());
        const int a = (plane + 1) % 3, b = (plane + 2) % 3;
        for (const auto& [da, db] : {std::pair{-KH, -KH}, {KH, -KH}, {KH, KH}, {-KH, KH}}) {
            std::array<std::int32_t, 3> p = Centre;
            p[static_cast<std::size_t>(a)] += da;
            p[static_cast<std::size_t>(b)] += db;
            Mesh.Vertices.push_back({p[0], p[1], p[2]});
        }
        for (const auto& corners : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            TMeshFileTriangle t;
            for (int c = 0; c < 3; ++c)
                t.Vertex[static_cast<std::size_t>(c)] =
                    static_cast<std::uint16_t>(first + corners[static_cast<std::size_t>(c)]);
            t.Type = 1 | KUnlit;
            t.TextureNum = Slot;
            Mesh.Triangles.push_back(t);
        }
    }
    Mesh.VertexCount = static_cast<std::int32_t>(Mesh.Vertices.size());
    Mesh.FrameCount = 1;
}

// Where the named views put the axes: the top view looks down as the editor's does (+X to
// the right, +Y down), the front and side views keep +Z up.
TEST(PreviewRenderer, NamedViewsShowTheAxesAsTheEditorDoes) {
    TMeshFile mesh;
    mesh.Format = mfDeusEx;
    AddMarker(mesh, {200, 0, 0}, 0);        // +X
    AddMarker(mesh, {0, 200, 0}, 1);        // +Y
    AddMarker(mesh, {0, 0, 200}, 2);        // +Z
    AddMarker(mesh, {-200, -200, -200}, 3); // keeps the centre near the origin
    // Screen direction of each marker from the picture's centre: -1 left or up, 1 right or
    // down, 0 on the centre line.
    const struct {
        TPreviewView View;
        int X[3], Y[3]; // per marker +X, +Y, +Z
    } cases[] = {
        {pvFront, {-1, 0, 0}, {0, 0, -1}},
        {pvSide, {0, -1, 0}, {0, 0, -1}},
        {pvTop, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.View));
        const TPreviewImage image = Render(mesh, {}, {}, PreviewViewCamera(c.View));
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(m);
            double sx = 0, sy = 0;
            int n = 0;
            for (int y = 0; y < image.Height; ++y)
                for (int x = 0; x < image.Width; ++x)
                    if (Is(image.Pixel(x, y), PreviewSlotColour(m))) {
                        sx += x + 0.5;
                        sy += y + 0.5;
                        ++n;
                    }
            ASSERT_GT(n, 0);
            const auto side = [](double At) {
                return At < KSide * 0.4 ? -1 : At > KSide * 0.6 ? 1 : 0;
            };
            EXPECT_EQ(side(sx / n), c.X[m]);
            EXPECT_EQ(side(sy / n), c.Y[m]);
        }
    }
}

// A stop flag set before or during a frame ends it: Render says so, and draws on when cleared.
TEST(PreviewRenderer, StopFlagEndsTheFrame) {
    TPreviewRenderer renderer;
    renderer.SetMesh(QuadMesh(KUnlit));
    std::atomic<bool> stop{true};
    renderer.SetStopFlag(&stop);
    TPreviewImage image;
    EXPECT_FALSE(renderer.Render(PreviewViewCamera(pvFront), {}, KSide, KSide, image));
    stop = false;
    EXPECT_TRUE(renderer.Render(PreviewViewCamera(pvFront), {}, KSide, KSide, image));
    EXPECT_FALSE(Drawn(image, TPreviewOptions{}.Background).Empty());
}

TEST(PreviewRenderer, WireframeCylinderAndCloseCamera) {
    TPreviewOptions options;
    options.Wireframe = true;
    options.CollisionCylinder = true;
    options.CollisionRadius = 100;
    options.CollisionHeight = 100;
    const auto count = [](const TPreviewImage& Image, TRGB C) {
        int n = 0;
        for (int y = 0; y < Image.Height; ++y)
            for (int x = 0; x < Image.Width; ++x)
                n += Is(Image.Pixel(x, y), C);
        return n;
    };
    TPreviewImage image = Render(QuadMesh(KUnlit), {}, options, PreviewViewCamera(pvThreeQuarter));
    EXPECT_GT(count(image, options.WireColour), KSide);
    EXPECT_GT(count(image, options.CylinderColour), KSide);

    // The eye inside the mesh, and views from every side: clipped, never a crash.
    for (const TPreviewView view : {pvFront, pvSide, pvTop, pvThreeQuarter}) {
        TPreviewCamera camera = PreviewViewCamera(view);
        camera.Zoom = 0.05;
        image = Render(QuadMesh(1), {GridTexture()}, options, camera);
        EXPECT_EQ(image.Width, KSide);
    }
    // No frame, no picture size: nothing drawn, nothing broken.
    TPreviewRenderer renderer;
    renderer.SetMesh(TMeshFile{});
    renderer.Render(PreviewViewCamera(pvFront), {}, 0, 10, image);
    EXPECT_TRUE(image.Rgba.empty());
    renderer.Render(PreviewViewCamera(pvFront), {}, 8, 8, image);
    EXPECT_TRUE(Drawn(image, TPreviewOptions{}.Background).Empty());
}

TEST(PreviewRenderer, OddCamerasAndMeshesDrawNothingWrong) {
    const TPreviewOptions options;
    for (const double odd : {std::nan(""), HUGE_VAL, -1e300}) {
        TPreviewCamera camera;
        camera.Yaw = camera.Pitch = camera.Zoom = camera.FieldOfView = odd;
        const TPreviewImage image = Render(QuadMesh(KUnlit), {GridTexture()}, options, camera);
        EXPECT_EQ(image.Width, KSide);
    }
    // Counts that promise more vertices than the mesh holds: no frame to draw.
    TMeshFile shortFile = QuadMesh(KUnlit);
    shortFile.VertexCount = 40;
    EXPECT_TRUE(shortFile.Frame(0).empty());
    TPreviewImage image = Render(shortFile, {});
    EXPECT_TRUE(Drawn(image, options.Background).Empty());
    // A tiny mesh is drawn as large as any other.
    TMeshFile tiny = QuadMesh(KUnlit);
    TPreviewRenderer renderer;
    renderer.SetMesh(tiny, 0, TVector{0.001, 0.001, 0.001});
    renderer.Render(PreviewViewCamera(pvFront), options, KSide, KSide, image);
    const TBox box = Drawn(image, options.Background);
    EXPECT_GT(box.X1 - box.X0, KSide / 3);
}

// A cylinder and mesh scales that are not finite or far too large reach every float-to-int
// conversion of the renderer (the sanitizer build reports an undefined one); the picture
// keeps its size and the mesh beside the cylinder is still drawn where it can be.
TEST(PreviewRenderer, CylindersAndScalesBeyondTheIntRangeDrawNothingWrong) {
    for (const double odd : {std::nan(""), HUGE_VAL, 1e300, -1e300, 3e9}) {
        SCOPED_TRACE(odd);
        TPreviewOptions options;
        options.Wireframe = true;
        options.Bilinear = true;
        options.CollisionCylinder = true;
        options.CollisionRadius = odd;
        options.CollisionHeight = odd;
        for (const TPreviewView view : {pvFront, pvTop, pvThreeQuarter}) {
            TPreviewImage image =
                Render(QuadMesh(KUnlit), {GridTexture()}, options, PreviewViewCamera(view));
            EXPECT_EQ(image.Width, KSide);
            TPreviewRenderer renderer;
            renderer.SetMesh(QuadMesh(KUnlit), 0, TVector{odd, odd, odd});
            renderer.SetSkin(0, GridTexture());
            renderer.Render(PreviewViewCamera(view), options, KSide, KSide, image);
            EXPECT_EQ(image.Height, KSide);
        }
    }
}

} // namespace
} // namespace polyforge
