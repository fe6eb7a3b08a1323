// The preview renderer: perspective projection, near-plane clipping, a depth buffer and
// perspective-correct texturing over edge functions evaluated exactly on a snapped grid.

#include "mesh/PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace polyforge {
namespace {

constexpr std::uint8_t KTypeKind = 0x0F;
constexpr std::uint8_t KTypeUnlit = 0x10;
constexpr std::uint8_t KTypeEnvironment = 0x40;
constexpr std::uint8_t KKindTwoSided = 1;
constexpr std::uint8_t KKindTranslucent = 2;
constexpr std::uint8_t KKindMasked = 3;
constexpr std::uint8_t KKindModulated = 4;
constexpr std::uint8_t KKindWeapon = 8;

// The game draws masked, translucent and modulated triangles from both sides, as it does the
// two-sided ones; only normal triangles (and unknown kinds, drawn as normal) are culled.
bool DrawnFromBehind(std::uint8_t Kind) {
    return Kind >= KKindTwoSided && Kind <= KKindModulated;
}

// Screen positions snap to 1/256 pixel, so edge functions in doubles are exact and the
// top-left rule draws a pixel on a shared edge exactly once.
constexpr double KSnap = 256.0;

// Truncation whose conversion is always defined: NaN gives 0, a value beyond the int range the
// range's end. A mesh of extreme coordinates or a degenerate view reaches these.
inline int TruncInt(double A) {
    constexpr double KLow = std::numeric_limits<int>::min(),
                     KHigh = std::numeric_limits<int>::max();
    if (!(A > KLow))
        return A <= KLow ? std::numeric_limits<int>::min() : 0;
    return A < KHigh ? static_cast<int>(A) : std::numeric_limits<int>::max();
}

// Rounding without the library calls the baseline instruction set needs for std::floor and
// std::ceil; NaN and values beyond the int range as TruncInt takes them.
inline int FloorInt(double A) {
    const int i = TruncInt(A);
    return i > A && i != std::numeric_limits<int>::min() ? i - 1 : i;
}
inline int CeilInt(double A) {
    const int i = TruncInt(A);
    return i < A && i != std::numeric_limits<int>::max() ? i + 1 : i;
}

// U within 0 to High; NaN gives 0.
inline float ClampCoordinate(float U, float High) {
    return U > 0.0f ? (U < High ? U : High) : 0.0f;
}

TVector Sub(const TVector& A, const TVector& B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
TVector Scale(const TVector& A, double S) {
    return {A.X * S, A.Y * S, A.Z * S};
}
TVector Add(const TVector& A, const TVector& B) {
    return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
double Dot(const TVector& A, const TVector& B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
TVector Cross(const TVector& A, const TVector& B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
TVector Normalized(const TVector& A) {
    const double l = std::sqrt(Dot(A, A));
    return l > 0 ? Scale(A, 1.0 / l) : TVector{};
}
TVector ToVector(const TPreviewRenderer::TPoint& P) {
    return {P.X, P.Y, P.Z};
}

struct TEye {
    TVector Position, Right, Up, Forward;
    double Focal = 1, Near = 1, HalfW = 0, HalfH = 0;
    TVector Light; // toward the light, world
};

// A corner in camera space with its texture coordinates (texels).
struct TCorner {
    double X, Y, Z, U, V;
};
// A projected corner: screen position, 1/z and the coordinates over z.
struct TScreen {
    double X, Y;
    float IZ, UZ, VZ;
};

struct TTarget {
    std::uint8_t* Pixels;
    std::size_t Stride;
    std::int32_t Width, Height;
    float* Depth;
};

struct TShade {
    std::uint8_t Kind;
    bool Flat;
    std::uint32_t Colour; // flat colour, already lit
    std::uint32_t Light;  // in 1/256 steps, for textured triangles
    const TPreviewRenderer::TTexture* Texture;
    bool Bilinear;
};

std::uint32_t Pack(TRGB C, std::uint8_t A = 255) {
    return C.R | (std::uint32_t{C.G} << 8) | (std::uint32_t{C.B} << 16) | (std::uint32_t{A} << 24);
}

// Light in 1/256 steps, at most 256 (so no channel overflows).
inline std::uint32_t LightColour(std::uint32_t C, std::uint32_t L) {
    const std::uint32_t rb = (((C & 0x00FF00FFu) * L) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((C & 0x0000FF00u) * L) >> 8) & 0x0000FF00u;
    return rb | g | (C & 0xFF000000u);
}

// A + (B - A) x W / 256 on all four channels at once.
inline std::uint32_t Lerp(std::uint32_t A, std::uint32_t B, std::uint32_t W) {
    const std::uint32_t rb =
        (((A & 0x00FF00FFu) * (256 - W) + (B & 0x00FF00FFu) * W) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        ((((A >> 8) & 0x00FF00FFu) * (256 - W) + ((B >> 8) & 0x00FF00FFu) * W) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

inline std::uint32_t Nearest(const TPreviewRenderer::TTexture& T, float U, float V) {
    const int x = static_cast<int>(ClampCoordinate(U, T.MaxU));
    const int y = static_cast<int>(ClampCoordinate(V, T.MaxV));
    return T.Texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(T.Width) +
                    static_cast<std::size_t>(x)];
}

// Texel centres at i + 0.5; the texture repeats, as it does in the game.
inline std::uint32_t Bilinear(const TPreviewRenderer::TTexture& T, float U, float V) {
    const float fu = ClampCoordinate(U, static_cast<float>(T.Width)) - 0.5f;
    const float fv = ClampCoordinate(V, static_cast<float>(T.Height)) - 0.5f;
    int x0 = FloorInt(fu), y0 = FloorInt(fv);
    const auto wu = static_cast<std::uint32_t>((fu - static_cast<float>(x0)) * 256.0f);
    const auto wv = static_cast<std::uint32_t>((fv - static_cast<float>(y0)) * 256.0f);
    if (x0 < 0)
        x0 += T.Width;
    if (y0 < 0)
        y0 += T.Height;
    const int x1 = x0 + 1 == T.Width ? 0 : x0 + 1, y1 = y0 + 1 == T.Height ? 0 : y0 + 1;
    const std::uint32_t* r0 =
        T.Texels.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(T.Width);
    const std::uint32_t* r1 =
        T.Texels.data() + static_cast<std::size_t>(y1) * static_cast<std::size_t>(T.Width);
    return Lerp(Lerp(r0[x0], r0[x1], wu), Lerp(r1[x0], r1[x1], wu), wv);
}

enum TBlend { bnOpaque, bnAdd, bnMultiply };

// The attributes of one pixel row, stepped along x.
struct TSpan {
    int X0, X1;
    float Z, U, V, Dz, Du, Dv;
};

// One row of a triangle. Opaque pixels test and write the depth; blended ones only test it.
template <bool Textured, bool Filtered, bool Masked, bool Lit, TBlend Blend>
void DrawSpan(std::uint8_t* Row, float* Depth, TSpan Span, const TShade& S) {
    // Locals, so that the pixel stores (which may alias anything) force no reloads.
    const TPreviewRenderer::TTexture& tex = *S.Texture;
    const std::uint32_t colour = S.Colour, light = S.Light;
    for (int x = Span.X0; x <= Span.X1;
         ++x, Span.Z += Span.Dz, Span.U += Span.Du, Span.V += Span.Dv) {
        if (!(Span.Z > Depth[x]))
            continue;
        std::uint32_t c = colour;
        if constexpr (Textured) {
            const float r = 1.0f / Span.Z;
            const float u = Span.U * r, v = Span.V * r;
            if constexpr (Masked) {
                c = Nearest(tex, u, v);
                if ((c >> 24) == 0)
                    continue;
                if constexpr (Filtered)
                    c = Bilinear(tex, u, v);
            } else {
                c = Filtered ? Bilinear(tex, u, v) : Nearest(tex, u, v);
            }
            if constexpr (Lit)
                c = LightColour(c, light);
        }
        std::uint8_t* p = Row + static_cast<std::size_t>(x) * 4;
        if constexpr (Blend == bnOpaque) {
            c |= 0xFF000000u;
            std::memcpy(p, &c, 4);
            Depth[x] = Span.Z;
        } else if constexpr (Blend == bnAdd) {
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>(std::min(255u, p[i] + ((c >> (8 * i)) & 0xFF)));
        } else {
            // Mid grey keeps the background, as the game's modulation does.
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>(
                    std::min(255u, (p[i] * ((c >> (8 * i)) & 0xFF)) >> 7));
        }
    }
}

using TSpanDrawer = void (*)(std::uint8_t*, float*, TSpan, const TShade&);

// The span loop made for the triangle's case: flat colours need no texture, only masked
// triangles test the texel, modulated ones and unlit ones skip the light.
template <bool Textured, bool Filtered, bool Masked, bool Lit>
TSpanDrawer PickBlend(std::uint8_t Kind) {
    if (Kind == KKindTranslucent)
        return &DrawSpan<Textured, Filtered, Masked, Lit, bnAdd>;
    if (Kind == KKindModulated)
        return &DrawSpan<Textured, Filtered, Masked, false, bnMultiply>;
    return &DrawSpan<Textured, Filtered, Masked, Lit, bnOpaque>;
}

template <bool Filtered, bool Masked> TSpanDrawer PickLight(const TShade& S) {
    return S.Light != 256 ? PickBlend<true, Filtered, Masked, true>(S.Kind)
                          : PickBlend<true, Filtered, Masked, false>(S.Kind);
}

TSpanDrawer PickSpanDrawer(const TShade& S) {
    if (S.Flat)
        return PickBlend<false, false, false, false>(S.Kind);
    const bool masked = S.Kind == KKindMasked;
    if (S.Bilinear)
        return masked ? PickLight<true, true>(S) : PickLight<true, false>(S);
    return masked ? PickLight<false, true>(S) : PickLight<false, false>(S);
}

// Draws one triangle whose corners are in front of the near plane.
void Rasterize(const TTarget& T, const TScreen& A, const TScreen& B0, const TScreen& C0,
               const TShade& S) {
    // Orientation made positive: the edge functions are then all >= 0 inside.
    TScreen p[3] = {A, B0, C0};
    double area = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(p[1], p[2]);
        area = -area;
    }
    const double minX = std::min({p[0].X, p[1].X, p[2].X}),
                 maxX = std::max({p[0].X, p[1].X, p[2].X});
    const double minY = std::min({p[0].Y, p[1].Y, p[2].Y}),
                 maxY = std::max({p[0].Y, p[1].Y, p[2].Y});
    // Pixel centres at i + 0.5 inside the box.
    const int x0 = CeilInt(std::clamp(minX - 0.5, 0.0, static_cast<double>(T.Width)));
    const int x1 = FloorInt(std::clamp(maxX - 0.5, -1.0, T.Width - 1.0));
    const int y0 = CeilInt(std::clamp(minY - 0.5, 0.0, static_cast<double>(T.Height)));
    const int y1 = FloorInt(std::clamp(maxY - 0.5, -1.0, T.Height - 1.0));
    if (x0 > x1 || y0 > y1)
        return;

    // Edge i runs from P[i] to P[i+1]; E(p) = (bx-ax)(py-ay) - (by-ay)(px-ax), exact in
    // doubles on the snapped grid. The top-left rule includes a pixel on a left edge (inside
    // to its right) or a flat top edge.
    double ex[3], ey[3], e0[3], inverse[3];
    bool include[3];
    const double px = x0 + 0.5, py = y0 + 0.5;
    for (int i = 0; i < 3; ++i) {
        const TScreen& a = p[i];
        const TScreen& b = p[(i + 1) % 3];
        ex[i] = -(b.Y - a.Y);
        ey[i] = b.X - a.X;
        e0[i] = ey[i] * (py - a.Y) + ex[i] * (px - a.X);
        include[i] = ex[i] > 0 || (ex[i] == 0 && ey[i] > 0);
        inverse[i] = ex[i] != 0 ? 1.0 / ex[i] : 0.0;
    }
    // Attribute planes: value at the first pixel centre and steps.
    const auto plane = [&](float TScreen::*F, float& At, float& Dx, float& Dy) {
        const double a0 = p[0].*F, a1 = p[1].*F, a2 = p[2].*F;
        const double dx = ((a1 - a0) * (p[2].Y - p[0].Y) - (a2 - a0) * (p[1].Y - p[0].Y)) / area;
        const double dy = ((a2 - a0) * (p[1].X - p[0].X) - (a1 - a0) * (p[2].X - p[0].X)) / area;
        At = static_cast<float>(a0 + dx * (px - p[0].X) + dy * (py - p[0].Y));
        Dx = static_cast<float>(dx);
        Dy = static_cast<float>(dy);
    };
    float iz, izx, izy, uz, uzx, uzy, vz, vzx, vzy;
    plane(&TScreen::IZ, iz, izx, izy);
    plane(&TScreen::UZ, uz, uzx, uzy);
    plane(&TScreen::VZ, vz, vzx, vzy);

    const TSpanDrawer draw = PickSpanDrawer(S);
    for (int y = y0; y <= y1; ++y, iz += izy, uz += uzy, vz += vzy) {
        // The row's pixels inside every edge: each edge bounds the span from one side.
        int lo = x0, hi = x1;
        for (int i = 0; i < 3 && lo <= hi; ++i) {
            const auto pass = [&](int X) {
                const double w = e0[i] + ex[i] * (X - x0);
                return w > 0 || (w == 0 && include[i]);
            };
            if (ex[i] == 0) {
                if (!pass(lo))
                    hi = lo - 1;
                continue;
            }
            // The crossing estimated, then settled by exact evaluation.
            const double t = std::clamp(x0 - e0[i] * inverse[i], lo - 1.0, hi + 1.0);
            if (ex[i] > 0) {
                int x = std::clamp(CeilInt(t), lo, hi + 1);
                while (x > lo && pass(x - 1))
                    --x;
                while (x <= hi && !pass(x))
                    ++x;
                lo = x;
            } else {
                int x = std::clamp(FloorInt(t), lo - 1, hi);
                while (x < hi && pass(x + 1))
                    ++x;
                while (x >= lo && !pass(x))
                    --x;
                hi = x;
            }
        }
        for (int i = 0; i < 3; ++i)
            e0[i] += ey[i];
        if (lo > hi)
            continue;
        const float step = static_cast<float>(lo - x0);
        draw(T.Pixels + static_cast<std::size_t>(y) * T.Stride,
             T.Depth + static_cast<std::size_t>(y) * static_cast<std::size_t>(T.Width),
             {lo, hi, iz + izx * step, uz + uzx * step, vz + vzx * step, izx, uzx, vzx}, S);
    }
}

TScreen Project(const TEye& E, const TCorner& C) {
    const double iz = 1.0 / C.Z;
    // Far beyond the picture the grid is left alone (the rounding would exceed the int range).
    const auto snap = [](double A) {
        return std::fabs(A) < 1e6 ? FloorInt(A * KSnap + 0.5) / KSnap : A;
    };
    return {snap(E.HalfW + C.X * E.Focal * iz), snap(E.HalfH - C.Y * E.Focal * iz),
            static_cast<float>(iz), static_cast<float>(C.U * iz), static_cast<float>(C.V * iz)};
}

// Clips the triangle against the near plane; 0, 3 or 4 corners come out.
int ClipNear(const TCorner In[3], double Near, TCorner Out[4]) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const TCorner& a = In[i];
        const TCorner& b = In[(i + 1) % 3];
        const bool ain = a.Z >= Near, bin = b.Z >= Near;
        if (ain)
            Out[n++] = a;
        if (ain != bin) {
            const double t = (Near - a.Z) / (b.Z - a.Z);
            Out[n++] = {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, Near, a.U + (b.U - a.U) * t,
                        a.V + (b.V - a.V) * t};
        }
    }
    return n;
}

void PutPixel(const TTarget& T, int X, int Y, TRGB C) {
    std::uint8_t* p =
        T.Pixels + static_cast<std::size_t>(Y) * T.Stride + static_cast<std::size_t>(X) * 4;
    p[0] = C.R;
    p[1] = C.G;
    p[2] = C.B;
}

// A line between two camera-space points, clipped to the near plane and the picture. With
// DepthTest, pixels behind the drawn surfaces (beyond a small tolerance) are left alone.
void DrawScreenLine(const TTarget& T, double ax, double ay, double az, double bx, double by,
                    double bz, TRGB Colour, bool DepthTest);

void DrawLine(const TTarget& T, const TEye& E, TVector A, TVector B, TRGB Colour, bool DepthTest) {
    if (A.Z < E.Near && B.Z < E.Near)
        return;
    if (A.Z < E.Near || B.Z < E.Near) {
        const double t = (E.Near - A.Z) / (B.Z - A.Z);
        const TVector cut = Add(A, Scale(Sub(B, A), t));
        (A.Z < E.Near ? A : B) = cut;
    }
    DrawScreenLine(T, E.HalfW + A.X * E.Focal / A.Z, E.HalfH - A.Y * E.Focal / A.Z, 1.0 / A.Z,
                   E.HalfW + B.X * E.Focal / B.Z, E.HalfH - B.Y * E.Focal / B.Z, 1.0 / B.Z, Colour,
                   DepthTest);
}

// A line between two points on the screen with their 1/z.
void DrawScreenLine(const TTarget& T, double ax, double ay, double az, double bx, double by,
                    double bz, TRGB Colour, bool DepthTest) {
    // Liang-Barsky against the picture, so that a long line costs no more than its pixels.
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax, T.Width - 1 - ax, ay, T.Height - 1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return;
    const double sx = ax + dx * t0, sy = ay + dy * t0, sz = az + (bz - az) * t0;
    const double ex = ax + dx * t1, ey = ay + dy * t1, ez = az + (bz - az) * t1;
    const int steps = CeilInt(std::max(std::fabs(ex - sx), std::fabs(ey - sy)));
    const double step = steps ? 1.0 / steps : 0.0;
    const double stepX = (ex - sx) * step, stepY = (ey - sy) * step, stepZ = (ez - sz) * step;
    double x = sx + 0.5, y = sy + 0.5, z = sz;
    for (int i = 0; i <= steps; ++i, x += stepX, y += stepY, z += stepZ) {
        const int px = FloorInt(x), py = FloorInt(y);
        if (px < 0 || py < 0 || px >= T.Width || py >= T.Height)
            continue;
        if (DepthTest &&
            z * 1.01 < T.Depth[static_cast<std::size_t>(py) * static_cast<std::size_t>(T.Width) +
                               static_cast<std::size_t>(px)])
            continue;
        PutPixel(T, px, py, Colour);
    }
}

TEye MakeEye(const TPreviewCamera& Camera, double Radius, std::int32_t Width, std::int32_t Height) {
    const double rad = std::numbers::pi / 180.0;
    const auto finite = [](double A, double Otherwise) { return std::isfinite(A) ? A : Otherwise; };
    const double yaw = std::fmod(finite(Camera.Yaw, 0.0), 360.0) * rad;
    const double pitch = std::clamp(finite(Camera.Pitch, 0.0), -90.0, 90.0) * rad;
    const double fov = std::clamp(finite(Camera.FieldOfView, 40.0), 1.0, 170.0) * rad;
    const double zoom = std::isfinite(Camera.Zoom) ? std::clamp(Camera.Zoom, 0.01, 1000.0) : 1.0;
    TEye e;
    // The eye's direction from the centre; the right vector needs no help at the poles.
    const TVector toEye{std::sin(yaw) * std::cos(pitch), -std::cos(yaw) * std::cos(pitch),
                        std::sin(pitch)};
    // The narrower side of the picture fits the bounding sphere.
    const double halfFov = fov / 2;
    const double aspect = static_cast<double>(Width) / Height;
    const double fitHalf = aspect < 1 ? std::atan(std::tan(halfFov) * aspect) : halfFov;
    const double distance = Radius / std::sin(fitHalf) * zoom;
    e.Position = Scale(toEye, distance);
    e.Forward = Scale(toEye, -1.0);
    e.Right = {-std::cos(yaw), -std::sin(yaw), 0.0};
    e.Up = Cross(e.Forward, e.Right);
    e.HalfW = Width / 2.0;
    e.HalfH = Height / 2.0;
    e.Focal = e.HalfH / std::tan(halfFov);
    e.Near = std::max(distance * 1e-3, Radius * 1e-4);
    // From the upper left, in front of the viewer.
    e.Light =
        Normalized(Add(Add(Scale(e.Right, -0.45), Scale(e.Up, 0.6)), Scale(e.Forward, -0.66)));
    return e;
}

} // namespace

TPreviewCamera PreviewViewCamera(TPreviewView View) {
    TPreviewCamera c;
    switch (View) {
    case pvFront:
        break;
    case pvSide:
        c.Yaw = 90;
        break;
    case pvTop:
        c.Yaw = 180;
        c.Pitch = 90;
        break;
    case pvThreeQuarter:
        c.Yaw = 45;
        c.Pitch = 30;
        break;
    }
    return c;
}

TRGB PreviewSlotColour(int Slot) {
    static constexpr TRGB KColours[8] = {{205, 92, 92},  {92, 170, 92},  {90, 120, 215},
                                         {215, 185, 70}, {175, 95, 195}, {70, 185, 185},
                                         {225, 135, 60}, {160, 160, 160}};
    return KColours[static_cast<unsigned>(Slot) % 8];
}

TRGB PreviewEnvironmentTint() {
    return {175, 195, 220};
}

void TPreviewRenderer::SetMesh(const TMeshFile& Mesh, std::int32_t Frame) {
    SetMesh(Mesh, Frame, TVector{1.0, 1.0, Mesh.Format == mfUnreal ? 2.0 : 1.0});
}

void TPreviewRenderer::SetMesh(const TMeshFile& Mesh, std::int32_t Frame, const TVector& Units) {
    FWorld.clear();
    FTriangles.clear();
    const auto frame = Mesh.Frame(Frame);
    for (const auto& v : frame)
        FWorld.push_back({static_cast<float>(v.X * Units.X), static_cast<float>(v.Y * Units.Y),
                          static_cast<float>(v.Z * Units.Z)});
    TVector lo, hi;
    for (std::size_t i = 0; i < FWorld.size(); ++i) {
        const TVector p = ToVector(FWorld[i]);
        if (i == 0) {
            lo = hi = p;
            continue;
        }
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    FCenter = Scale(Add(lo, hi), 0.5);
    double radius = 0;
    for (const auto& p : FWorld) {
        const TVector d = Sub(ToVector(p), FCenter);
        radius = std::max(radius, Dot(d, d));
    }
    // A single point still gets a view.
    FRadius = radius > 0 ? std::sqrt(radius) : 1.0;
    if (frame.empty())
        return;
    FTriangles.reserve(Mesh.Triangles.size());
    for (const auto& t : Mesh.Triangles) {
        if ((t.Type & KTypeKind) == KKindWeapon || t.Vertex[0] >= frame.size() ||
            t.Vertex[1] >= frame.size() || t.Vertex[2] >= frame.size())
            continue;
        TRenderTriangle out;
        out.Vertex = t.Vertex;
        const TVector v0 = ToVector(FWorld[t.Vertex[0]]);
        out.Normal =
            Cross(Sub(ToVector(FWorld[t.Vertex[1]]), v0), Sub(ToVector(FWorld[t.Vertex[2]]), v0));
        out.UnitNormal = Normalized(out.Normal);
        for (int c = 0; c < 3; ++c) {
            out.U[c] = t.U[c] / 256.0f;
            out.V[c] = t.V[c] / 256.0f;
        }
        out.Type = t.Type;
        out.Kind = static_cast<std::uint8_t>(t.Type & KTypeKind);
        out.Slot = t.TextureNum;
        FTriangles.push_back(out);
    }
}

void TPreviewRenderer::SetSkin(int Slot, const TBitmap& Texture) {
    if (Slot < 0 || Slot >= static_cast<int>(FTextures.size()))
        return;
    TTexture& t = FTextures[static_cast<std::size_t>(Slot)];
    t = {};
    if (Texture.Empty())
        return;
    t.Width = Texture.Width();
    t.Height = Texture.Height();
    t.MaxU = static_cast<float>(t.Width - 1);
    t.MaxV = static_cast<float>(t.Height - 1);
    t.Texels.resize(static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height));
    const TPalette& palette = Texture.Palette();
    std::size_t at = 0;
    for (std::int32_t y = 0; y < t.Height; ++y) {
        const std::uint8_t* row = Texture.ScanLine(y);
        for (std::int32_t x = 0; x < t.Width; ++x) {
            if (Texture.BitsPerPixel() == 8)
                t.Texels[at++] = Pack(palette[row[x]], row[x] == 0 ? 0 : 255);
            else
                t.Texels[at++] = Pack({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
    }
}

void TPreviewRenderer::ClearSkins() {
    for (auto& t : FTextures)
        t = {};
}

bool TPreviewRenderer::Render(const TPreviewCamera& Camera, const TPreviewOptions& Options,
                              std::int32_t Width, std::int32_t Height, TPreviewImage& Image) {
    if (Width < 1 || Height < 1 || Width > KMaxSide || Height > KMaxSide) {
        Image = {};
        return true;
    }
    Image.Width = Width;
    Image.Height = Height;
    Image.Rgba.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
    return Render(Camera, Options, Width, Height, Image.Rgba.data(),
                  static_cast<std::size_t>(Width) * 4);
}

bool TPreviewRenderer::Render(const TPreviewCamera& Camera, const TPreviewOptions& Options,
                              std::int32_t Width, std::int32_t Height, std::uint8_t* Pixels,
                              std::size_t Stride) {
    if (Width < 1 || Height < 1 || Width > KMaxSide || Height > KMaxSide || Pixels == nullptr ||
        Stride < static_cast<std::size_t>(Width) * 4)
        return true;
    if (Stopped())
        return false;
    const std::uint8_t background[4] = {Options.Background.R, Options.Background.G,
                                        Options.Background.B, 255};
    for (std::int32_t x = 0; x < Width; ++x)
        std::memcpy(Pixels + 4 * static_cast<std::size_t>(x), background, 4);
    for (std::int32_t y = 1; y < Height; ++y)
        std::memcpy(Pixels + static_cast<std::size_t>(y) * Stride, Pixels,
                    static_cast<std::size_t>(Width) * 4);
    FDepth.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0.0f);
    const TTarget target{Pixels, Stride, Width, Height, FDepth.data()};
    const TEye eye = MakeEye(Camera, FRadius, Width, Height);
    const TVector& centre = FCenter;

    FView.resize(FWorld.size());
    FProjected.resize(FWorld.size());
    for (std::size_t i = 0; i < FWorld.size(); ++i) {
        const TVector d = Sub(Sub(ToVector(FWorld[i]), centre), eye.Position);
        const TPoint& v =
            FView[i] = {static_cast<float>(Dot(d, eye.Right)), static_cast<float>(Dot(d, eye.Up)),
                        static_cast<float>(Dot(d, eye.Forward))};
        // Projected once here for every triangle that needs no clipping; the same arithmetic
        // as for clipped corners, so that shared edges meet exactly.
        if (v.Z >= eye.Near) {
            const TScreen p = Project(eye, {v.X, v.Y, v.Z, 0, 0});
            FProjected[i] = {p.X, p.Y, 1.0 / v.Z};
        } else {
            FProjected[i] = {};
        }
    }

    // Opaque and masked triangles first; translucent and modulated ones over them, tested
    // against the depth buffer but leaving it alone (adding and multiplying need no order).
    FDrawn.assign(Options.Wireframe ? FTriangles.size() : 0, 0);
    for (const bool blendPass : {false, true}) {
        for (std::size_t ti = 0; ti < FTriangles.size(); ++ti) {
            if (Stopped())
                return false;
            const TRenderTriangle& t = FTriangles[ti];
            const bool blend = t.Kind == KKindTranslucent || t.Kind == KKindModulated;
            if (blend != blendPass)
                continue;
            const TTexture& texture = FTextures[t.Slot];
            const bool textured = !texture.Texels.empty() && !(t.Type & KTypeEnvironment);
            TCorner corners[3];
            for (int c = 0; c < 3; ++c) {
                const TPoint& v = FView[t.Vertex[c]];
                corners[c] = {v.X, v.Y, v.Z, textured ? t.U[c] * texture.Width : 0.0,
                              textured ? t.V[c] * texture.Height : 0.0};
            }
            // The front side, as the editor's polygons have it: the normal (V1 - V0) x (V2 - V0).
            const TVector toEye = Sub(Add(centre, eye.Position), ToVector(FWorld[t.Vertex[0]]));
            const bool front = Dot(t.Normal, toEye) > 0;
            if (!front && !DrawnFromBehind(t.Kind))
                continue;
            // A back face is lit by its own side: the reversed normal.
            const double facing = Dot(t.UnitNormal, eye.Light);
            TShade shade{};
            shade.Kind = t.Kind;
            shade.Light =
                (t.Type & KTypeUnlit)
                    ? 256
                    : static_cast<std::uint32_t>(
                          256 * (0.4 + 0.6 * std::max(0.0, front ? facing : -facing)) + 0.5);
            shade.Flat = !textured;
            shade.Texture = &texture;
            shade.Bilinear = Options.Bilinear;
            if (!textured) {
                const TRGB flat = (t.Type & KTypeEnvironment) ? PreviewEnvironmentTint()
                                                              : PreviewSlotColour(t.Slot);
                shade.Colour =
                    t.Kind == KKindModulated ? Pack(flat) : LightColour(Pack(flat), shade.Light);
            }
            TScreen s[4];
            int n = 3;
            if (FProjected[t.Vertex[0]].IZ > 0 && FProjected[t.Vertex[1]].IZ > 0 &&
                FProjected[t.Vertex[2]].IZ > 0) {
                for (int c = 0; c < 3; ++c) {
                    const TProjected& p = FProjected[t.Vertex[c]];
                    s[c] = {p.X, p.Y, static_cast<float>(p.IZ),
                            static_cast<float>(corners[c].U * p.IZ),
                            static_cast<float>(corners[c].V * p.IZ)};
                }
            } else {
                TCorner clipped[4];
                n = ClipNear(corners, eye.Near, clipped);
                if (n < 3)
                    continue;
                for (int c = 0; c < n; ++c)
                    s[c] = Project(eye, clipped[c]);
            }
            Rasterize(target, s[0], s[1], s[2], shade);
            if (n == 4)
                Rasterize(target, s[0], s[2], s[3], shade);
            if (!FDrawn.empty())
                FDrawn[ti] = 1;
        }
    }

    if (Options.Wireframe) {
        for (std::size_t ti = 0; ti < FTriangles.size(); ++ti) {
            if (!FDrawn[ti])
                continue;
            if (Stopped())
                return false;
            const TRenderTriangle& t = FTriangles[ti];
            for (int c = 0; c < 3; ++c) {
                const std::uint16_t from = t.Vertex[c], to = t.Vertex[(c + 1) % 3];
                const TProjected& pa = FProjected[from];
                const TProjected& pb = FProjected[to];
                if (pa.IZ > 0 && pb.IZ > 0) {
                    DrawScreenLine(target, pa.X, pa.Y, pa.IZ, pb.X, pb.Y, pb.IZ, Options.WireColour,
                                   true);
                    continue;
                }
                const TPoint& a = FView[from];
                const TPoint& b = FView[to];
                DrawLine(target, eye, ToVector(a), ToVector(b), Options.WireColour, true);
            }
        }
    }

    if (Options.CollisionCylinder && Options.CollisionRadius > 0 &&
        std::isfinite(Options.CollisionRadius) && std::isfinite(Options.CollisionHeight)) {
        const auto view = [&](const TVector& P) {
            const TVector d = Sub(Sub(P, centre), eye.Position);
            return TVector{Dot(d, eye.Right), Dot(d, eye.Up), Dot(d, eye.Forward)};
        };
        const double r = Options.CollisionRadius, h = Options.CollisionHeight;
        constexpr int KSegments = 64;
        for (int i = 0; i < KSegments; ++i) {
            const double a0 = 2 * std::numbers::pi * i / KSegments,
                         a1 = 2 * std::numbers::pi * (i + 1) / KSegments;
            for (const double z : {-h, h})
                DrawLine(target, eye, view({r * std::cos(a0), r * std::sin(a0), z}),
                         view({r * std::cos(a1), r * std::sin(a1), z}), Options.CylinderColour,
                         false);
        }
        // The two outlines of the side as the eye sees it.
        for (const double side : {-1.0, 1.0}) {
            const TVector edge = Scale(eye.Right, side * r);
            DrawLine(target, eye, view({edge.X, edge.Y, -h}), view({edge.X, edge.Y, h}),
                     Options.CylinderColour, false);
        }
    }
    return true;
}

} // namespace polyforge
