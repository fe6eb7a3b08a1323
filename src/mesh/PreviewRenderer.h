#pragma once
// A small software renderer of a vertex mesh as its files store it (TMeshFile), with the
// skins' real textures: what the game will draw, before the package is built.
//
// Use: SetMesh once per mesh, SetSkin for each texture slot that has a texture, then Render
// as often as the camera or the options change; a stop flag ends a frame that is no longer
// wanted. The renderer keeps its own copies of the
// mesh frame and the textures and reuses its buffers between frames; one object renders one
// frame at a time (give each thread its own object). A widget renders straight into an
// image of 8-bit RGBA pixels (QImage::Format_RGBA8888: its bits and bytesPerLine as Pixels and
// Stride). Its time grows with the triangles times the pixels they cover: a window draws on a
// thread of its own.
//
// World units are the stored units times the scale of SetMesh, with the game's axes: X
// forward, Y right, Z up (left-handed). The camera orbits the centre of the frame's
// bounding box.
//
// What it draws, per triangle type byte (TriangleType):
//  - low nibble 0 normal, 1 two-sided, 2 translucent (adds), 3 masked (palette index 0 of an
//    8-bit texture transparent), 4 modulated (multiplies, mid grey keeps the background);
//    8 (the weapon triangle) is never drawn, other values draw as normal;
//  - the front of a triangle is the side of its normal (V1 - V0) x (V2 - V0), the editor's
//    polygon normal; back faces of normal triangles are culled, those of two-sided,
//    translucent, masked and modulated ones drawn, whatever flags the high bits hold;
//  - a light from the viewer's upper left shades each triangle by its normal; 0x10 (unlit)
//    triangles and modulated ones go without it;
//  - opaque and masked triangles are drawn first with the depth buffer; translucent and
//    modulated ones then blend over them where they are nearer, leaving the depth alone;
//  - 0x40 (environment-mapped) draws in a flat tint; a slot without a texture draws in a flat
//    colour of its own (PreviewSlotColour);
//  - textures: mip 0, nearest texel (the game's software look) or bilinear; the byte texture
//    coordinates 0..255 span the texture once, perspective-correct.

#include "mesh/MeshReader.h"
#include "mesh/Prefab.h"
#include "packages/Bitmap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace polyforge {

enum TPreviewView : std::uint8_t { pvFront = 0, pvSide = 1, pvTop = 2, pvThreeQuarter = 3 };

struct TPreviewCamera {
    // Degrees around the vertical axis: 0 looks from the front (-Y) toward +Y, 90 from the
    // side (+X) toward -X. Dragging sideways changes it.
    double Yaw = 0.0;
    // Degrees above the horizon, -90..90 (clamped); 90 looks straight down.
    double Pitch = 0.0;
    // Distance to the centre as a multiple of the distance at which the whole frame fits the
    // picture; the wheel changes it. Below 1 moves in; parts behind the eye are clipped.
    double Zoom = 1.0;
    // Vertical field of view in degrees, 1..170 (clamped).
    double FieldOfView = 40.0;

    bool operator==(const TPreviewCamera&) const = default;
};

// The named views, each at zoom 1: front (yaw 0, pitch 0: +Z up, -X to the right), side
// (yaw 90: -Y to the right), top (yaw 180, pitch 90: looking down as the editor's top view
// does, +X to the right and +Y down) and three-quarter (yaw 45, pitch 30).
TPreviewCamera PreviewViewCamera(TPreviewView View);

struct TPreviewOptions {
    bool Wireframe = false; // the edges of the drawn triangles over the picture
    bool Bilinear = false;  // bilinear texture filtering instead of the nearest texel
    // The outline of the collision cylinder, centred on the mesh origin (world units).
    bool CollisionCylinder = false;
    double CollisionRadius = 0.0;
    double CollisionHeight = 0.0; // half the height, as the game's CollisionHeight
    TRGB Background{48, 52, 60};
    TRGB WireColour{235, 235, 235};
    TRGB CylinderColour{255, 214, 0};

    bool operator==(const TPreviewOptions&) const = default;
};

// A picture of Width x Height pixels, R, G, B, A bytes each, rows from the top.
struct TPreviewImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Rgba;

    const std::uint8_t* Pixel(std::int32_t X, std::int32_t Y) const {
        return &Rgba[(static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(X)) *
                     4];
    }
};

// The flat colour of a texture slot without a texture, distinct for slots 0..7.
TRGB PreviewSlotColour(int Slot);
// The tint of environment-mapped triangles.
TRGB PreviewEnvironmentTint();

class TPreviewRenderer {
public:
    // The largest side of a picture.
    static constexpr std::int32_t KMaxSide = 8192;

    // Takes frame Frame of Mesh (no frame: nothing to draw). Scale turns stored units into
    // world units; the default is the game's: the unreal format stores z at half the
    // resolution of x and y.
    void SetMesh(const TMeshFile& Mesh, std::int32_t Frame = 0);
    void SetMesh(const TMeshFile& Mesh, std::int32_t Frame, const TVector& Scale);
    // The texture of slot Slot (the triangles' texture number): a copy of mip 0, 8-bit with
    // its palette or 24-bit. An empty bitmap clears the slot.
    void SetSkin(int Slot, const TBitmap& Texture);
    void ClearSkins();

    // Renders into Pixels: Height rows of Width RGBA pixels, Stride bytes from row to row
    // (at least 4 x Width). Sides outside 1..MaxSide draw nothing. False when the stop flag
    // ended the frame early (the pixels are then unfinished).
    bool Render(const TPreviewCamera& Camera, const TPreviewOptions& Options, std::int32_t Width,
                std::int32_t Height, std::uint8_t* Pixels, std::size_t Stride);
    // The same into Image, resized to Width x Height (its memory reused).
    bool Render(const TPreviewCamera& Camera, const TPreviewOptions& Options, std::int32_t Width,
                std::int32_t Height, TPreviewImage& Image);

    // A flag another thread may set to end the frame being drawn (tested between triangles);
    // null for none. It must outlive its use.
    void SetStopFlag(const std::atomic<bool>* Stop) { FStop = Stop; }

    // Radius of the frame's bounding sphere, in world units.
    double Radius() const { return FRadius; }

    struct TTexture {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        float MaxU = 0, MaxV = 0;          // Width - 1, Height - 1
        std::vector<std::uint32_t> Texels; // R | G << 8 | B << 16 | A << 24; A 0 for index 0
    };
    // A triangle of the mesh file as the renderer draws it.
    struct TRenderTriangle {
        std::array<std::uint16_t, 3> Vertex{};
        std::array<float, 3> U{}, V{}; // 0..1 over the texture
        // The front side's normal (V1 - V0) x (V2 - V0) in world units, and its unit length
        // form for the light: the corners do not move once the mesh is set.
        TVector Normal, UnitNormal;
        std::uint8_t Kind = 0;
        std::uint8_t Type = 0;
        std::uint8_t Slot = 0;
    };
    struct TPoint {
        float X, Y, Z;
    };
    // A vertex on the screen; IZ is 1/z, 0 behind the near plane.
    struct TProjected {
        double X = 0, Y = 0, IZ = 0;
    };

private:
    bool Stopped() const { return FStop != nullptr && FStop->load(std::memory_order_relaxed); }

    const std::atomic<bool>* FStop = nullptr;
    std::vector<TPoint> FWorld;
    std::vector<TRenderTriangle> FTriangles;
    std::array<TTexture, 256> FTextures;
    TVector FCenter;
    double FRadius = 1.0;
    // Scratch kept between frames.
    std::vector<TPoint> FView;
    std::vector<TProjected> FProjected;
    std::vector<float> FDepth;
    std::vector<std::uint8_t> FDrawn; // per triangle, for the wireframe
};

} // namespace polyforge
