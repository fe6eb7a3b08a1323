#include "Materials.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace polyforge::sample {

using testkit::TMip;
using testkit::TRgba;

namespace {

uint32_t Hash(int32_t X, int32_t Y, uint32_t Seed) {
    uint32_t h = static_cast<uint32_t>(X) * 0x8DA6B343u ^ static_cast<uint32_t>(Y) * 0xD8163841u ^
                 Seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

double Random01(int32_t X, int32_t Y, uint32_t Seed) {
    return (Hash(X, Y, Seed) & 0xFFFFFF) / 16777216.0;
}

int32_t Wrap(int32_t V, int32_t Period) {
    return ((V % Period) + Period) % Period;
}

// Value noise on a lattice of PeriodX x PeriodY cells that repeats after that many cells.
double Noise(double X, double Y, int32_t PeriodX, int32_t PeriodY, uint32_t Seed) {
    const double floorX = std::floor(X), floorY = std::floor(Y);
    const auto ix = static_cast<int32_t>(floorX), iy = static_cast<int32_t>(floorY);
    double fx = X - floorX, fy = Y - floorY;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto corner = [&](int32_t DX, int32_t DY) {
        return Random01(Wrap(ix + DX, PeriodX), Wrap(iy + DY, PeriodY), Seed);
    };
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * fx;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octaves of noise over a tile of Width x Height pixels; CellsX x CellsY cells at the
// first octave.
double Fractal(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t CellsX, int32_t CellsY,
               uint32_t Seed, int Octaves = 4) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < Octaves; ++o) {
        const int32_t cx = CellsX << o, cy = CellsY << o;
        sum += weight * Noise(X * static_cast<double>(cx) / Width,
                              Y * static_cast<double>(cy) / Height, cx, cy,
                              Seed + static_cast<uint32_t>(o));
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

TColour Scale(TColour C, double F) {
    return {C.R * F, C.G * F, C.B * F};
}
TColour Mix(TColour A, TColour B, double T) {
    return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T};
}

uint8_t Byte(double V) {
    return static_cast<uint8_t>(std::clamp(std::lround(V), 0L, 255L));
}

double Distance2(const TColour& A, const TRgba& B) {
    const double r = A.R - B.R, g = A.G - B.G, bl = A.B - B.B;
    return r * r * 0.3 + g * g * 0.59 + bl * bl * 0.11;
}

TImage Halve(const TImage& Image) {
    TImage half;
    half.Width = std::max(1, Image.Width / 2);
    half.Height = std::max(1, Image.Height / 2);
    half.Pixels.resize(static_cast<std::size_t>(half.Width * half.Height));
    for (int32_t y = 0; y < half.Height; ++y)
        for (int32_t x = 0; x < half.Width; ++x) {
            TColour sum;
            int count = 0;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const int32_t sx = std::min(x * 2 + dx, Image.Width - 1);
                    const int32_t sy = std::min(y * 2 + dy, Image.Height - 1);
                    const TColour& p = Image.At(sx, sy);
                    sum = {sum.R + p.R, sum.G + p.G, sum.B + p.B};
                    ++count;
                }
            half.At(x, y) = Scale(sum, 1.0 / count);
        }
    return half;
}

std::vector<TImage> Chain(const TImage& Image) {
    std::vector<TImage> mips{Image};
    while (mips.back().Width > 1 || mips.back().Height > 1)
        mips.push_back(Halve(mips.back()));
    return mips;
}

uint16_t Pack565(const TColour& C) {
    return static_cast<uint16_t>(((Byte(C.R) >> 3) << 11) | ((Byte(C.G) >> 2) << 5) |
                                 (Byte(C.B) >> 3));
}

// As the game's decoder expands them (low bits 0).
TRgba Expand565(uint16_t C) {
    return TRgba{static_cast<uint8_t>((C & 0xF800) >> 8), static_cast<uint8_t>((C & 0x7E0) >> 3),
                 static_cast<uint8_t>((C & 31) << 3), 255};
}

std::vector<uint8_t> EncodeDxt1(const TImage& Image) {
    std::vector<uint8_t> data;
    const int32_t blocksX = std::max(1, Image.Width / 4), blocksY = std::max(1, Image.Height / 4);
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx) {
            TColour block[4][4];
            double low = 1e9, high = -1;
            TColour dark, light;
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) {
                    const TColour& p = Image.At(std::min(bx * 4 + x, Image.Width - 1),
                                                std::min(by * 4 + y, Image.Height - 1));
                    block[y][x] = p;
                    const double luma = p.R * 0.3 + p.G * 0.59 + p.B * 0.11;
                    if (luma < low) {
                        low = luma;
                        dark = p;
                    }
                    if (luma > high) {
                        high = luma;
                        light = p;
                    }
                }
            uint16_t c0 = Pack565(light), c1 = Pack565(dark);
            if (c0 < c1)
                std::swap(c0, c1);
            TRgba colours[4] = {Expand565(c0), Expand565(c1), {}, {}};
            if (c0 > c1) {
                for (int i = 0; i < 2; ++i) {
                    const TRgba a = colours[i == 0 ? 0 : 1], b = colours[i == 0 ? 1 : 0];
                    colours[2 + i] = TRgba{static_cast<uint8_t>((2 * a.R + b.R) / 3),
                                           static_cast<uint8_t>((2 * a.G + b.G) / 3),
                                           static_cast<uint8_t>((2 * a.B + b.B) / 3), 255};
                }
            } else {
                colours[2] = colours[0];
                colours[3] = TRgba{0, 0, 0, 255};
            }
            data.push_back(static_cast<uint8_t>(c0 & 0xFF));
            data.push_back(static_cast<uint8_t>(c0 >> 8));
            data.push_back(static_cast<uint8_t>(c1 & 0xFF));
            data.push_back(static_cast<uint8_t>(c1 >> 8));
            for (int32_t y = 0; y < 4; ++y) {
                uint8_t row = 0;
                for (int32_t x = 0; x < 4; ++x) {
                    int best = 0;
                    for (int i = 1; i < 4; ++i)
                        if (Distance2(block[y][x], colours[i]) <
                            Distance2(block[y][x], colours[best]))
                            best = i;
                    row = static_cast<uint8_t>(row | (best << (2 * x)));
                }
                data.push_back(row);
            }
        }
    return data;
}

} // namespace

TImage Paint(int32_t Width, int32_t Height, const TPainter& Painter) {
    TImage image{Width, Height, {}};
    image.Pixels.resize(static_cast<std::size_t>(Width * Height));
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            image.At(x, y) = Painter(x, y);
    return image;
}

TImage Bricks(int32_t Width, int32_t Height, TColour Brick, TColour Mortar, uint32_t Seed) {
    const int32_t rows = 8, columns = 4;
    const int32_t brickH = Height / rows, brickW = Width / columns, joint = std::max(1, Width / 64);
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t row = Y / brickH;
        const int32_t shifted = Wrap(X + (row % 2) * brickW / 2, Width);
        const int32_t column = shifted / brickW;
        const int32_t lx = shifted % brickW, ly = Y % brickH;
        const double grain = Fractal(X, Y, Width, Height, 16, 16, Seed);
        if (lx < joint || ly < joint)
            return Scale(Mortar, 0.8 + 0.35 * grain);
        const double tone = 0.75 + 0.4 * Random01(column, row, Seed + 99);
        // Edges of a brick catch less light than its face.
        const int32_t edge = std::min({lx - joint, ly - joint, brickW - 1 - lx, brickH - 1 - ly});
        const double bevel = edge < 2 ? 0.78 + 0.1 * edge : 1.0;
        const double speckle = Random01(X, Y, Seed + 7) < 0.04 ? 0.7 : 1.0;
        return Scale(Brick, tone * bevel * speckle * (0.8 + 0.4 * grain));
    });
}

TImage Planks(int32_t Width, int32_t Height, TColour Wood, bool Worn, uint32_t Seed) {
    const int32_t count = 4, plankW = Width / count;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t plank = X / plankW, lx = X % plankW;
        if (lx == 0)
            return Scale(Wood, 0.25);
        // Grain runs along the plank: stretched noise, rings from a sine of it.
        const double stretch =
            Fractal(X, Y, Width, Height, 32, 2, Seed + static_cast<uint32_t>(plank));
        const double rings = 0.5 + 0.5 * std::sin(stretch * 28 + lx * 0.35);
        const double tone = 0.8 + 0.3 * Random01(plank, 0, Seed + 5);
        TColour c = Scale(Wood, tone * (0.7 + 0.35 * rings));
        if (Worn)
            c = Mix(c, TColour{120, 118, 110},
                    0.35 * Fractal(X, Y, Width, Height, 8, 8, Seed + 50));
        // A nail near each end of every plank.
        const int32_t nailX = plankW / 2, nailY = Height / 8;
        const int32_t dx = lx - nailX,
                      dy = std::min(Wrap(Y - nailY, Height), Wrap(nailY - Y, Height));
        if (dx * dx + dy * dy <= 2)
            return TColour{70, 70, 75};
        return c;
    });
}

TImage CrateBoards(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour wood{186, 132, 72};
    const int32_t frame = Width / 10;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const double grain = Fractal(X, Y, Width, Height, 2, 16, Seed);
        const bool border = X < frame || Y < frame || X >= Width - frame || Y >= Height - frame;
        // The brace runs from the bottom left to the top right.
        const int32_t diagonal = std::abs((Width - 1 - X) - Y);
        const bool brace = !border && diagonal <= frame / 2 + 1;
        double shade;
        if (border || brace) {
            const double along = border && (X < frame || X >= Width - frame) ? Y : X;
            shade = 0.85 + 0.25 * std::sin(grain * 20 + along * 0.05);
            if (X == frame || Y == frame || X == Width - frame - 1 || Y == Height - frame - 1 ||
                (brace && diagonal == frame / 2 + 1))
                shade *= 0.45;
        } else {
            const int32_t board = Y / (Height / 5);
            shade = (0.65 + 0.25 * std::sin(grain * 24 + X * 0.08)) *
                    (0.85 + 0.2 * Random01(board, 1, Seed));
            if (Y % (Height / 5) == 0)
                shade *= 0.4;
        }
        const bool nail =
            (std::abs(X - frame / 2) <= 1 || std::abs(X - (Width - 1 - frame / 2)) <= 1) &&
            (std::abs(Y - frame / 2) <= 1 || std::abs(Y - (Height - 1 - frame / 2)) <= 1);
        if (nail)
            return TColour{60, 60, 64};
        return Scale(wood, shade);
    });
}

TImage SteelPlate(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour steel{128, 134, 142};
    const int32_t panel = Width / 2;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const double brushed = Fractal(X, Y, Width, Height, 2, 64, Seed, 3);
        const double stain = Fractal(X, Y, Width, Height, 4, 4, Seed + 20);
        TColour c = Scale(steel, 0.8 + 0.3 * brushed);
        c = Mix(c, TColour{110, 92, 70}, 0.25 * std::max(0.0, stain - 0.55) * 2);
        const int32_t lx = X % panel, ly = Y % panel;
        if (lx == 0 || ly == 0)
            return Scale(c, 0.45);
        if (lx == 1 || ly == 1)
            return Scale(c, 1.25);
        // Rivets near the corners of each panel, lit from the top left.
        for (const int32_t rx : {5, panel - 6})
            for (const int32_t ry : {5, panel - 6}) {
                const int32_t dx = lx - rx, dy = ly - ry;
                if (dx * dx + dy * dy <= 4)
                    return Scale(steel, dx + dy < 0 ? 1.45 : 0.7);
            }
        return c;
    });
}

TImage EndGrain(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour light{196, 150, 96}, dark{122, 80, 44};
    const int32_t boards = 4, boardH = Height / boards;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t board = Y / boardH, ly = Y % boardH;
        if (ly == 0)
            return Scale(dark, 0.35);
        // Rings around a pith below or above each board, as sawn ends show them.
        const double cx = Width * (0.3 + 0.4 * Random01(board, 3, Seed));
        const double cy = board * boardH + (board % 2 ? -boardH * 0.6 : boardH * 1.6);
        const double wobble = Fractal(X, Y, Width, Height, 8, 8, Seed) * 6;
        const double radius = std::hypot(X - cx, Y - cy) + wobble;
        const double rings = 0.5 + 0.5 * std::cos(radius * 1.4);
        return Mix(dark, light, 0.25 + 0.7 * rings * (0.85 + 0.3 * Random01(X, Y, Seed + 3)));
    });
}

TImage RustyBands(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour steel{112, 116, 122}, rust{142, 72, 34};
    const int32_t band = Height / 8;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t ly = Y % band;
        const double brushed = Fractal(X, Y, Width, Height, 2, 32, Seed, 3);
        const double corrosion = Fractal(X, Y, Width, Height, 8, 8, Seed + 40);
        TColour c = Scale(steel, 0.75 + 0.35 * brushed);
        c = Mix(c, Scale(rust, 0.8 + 0.4 * Random01(X, Y, Seed)),
                std::clamp((corrosion - 0.45) * 2.5, 0.0, 1.0));
        if (ly == 0)
            return Scale(c, 1.3);
        if (ly == band - 1)
            return Scale(c, 0.5);
        // A rivet every sixteenth of the band's length.
        const int32_t dx = X % (Width / 8) - Width / 16, dy = ly - band / 2;
        if (dx * dx + dy * dy <= 3)
            return Scale(steel, dx + dy < 0 ? 1.5 : 0.65);
        return c;
    });
}

std::vector<TRgba> StencilPalette() {
    std::vector<TRgba> palette(256, TRgba{0, 0, 0, 255});
    for (int i = 1; i < 256; ++i) {
        const double t = (i - 1) / 254.0;
        palette[static_cast<std::size_t>(i)] =
            TRgba{Byte(28 + 60 * t), Byte(26 + 52 * t), Byte(24 + 40 * t), 255};
    }
    return palette;
}

std::vector<TMip> StencilMips(int32_t Side, uint32_t Seed) {
    auto inside = [](double U, double V) {
        for (const double centre : {0.36, 0.64}) {
            const double d = std::abs(U - centre);
            if (V >= 0.14 && V < 0.3 && d < (V - 0.14) * 0.75)
                return true;
            if (V >= 0.3 && V < 0.56 && d < 0.045)
                return true;
        }
        return V >= 0.62 && V < 0.68 && U >= 0.22 && U < 0.78;
    };
    std::vector<TMip> mips;
    for (int32_t size = Side;; size /= 2) {
        TMip mip = testkit::SizedMip(size, size);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                const double u = (x + 0.5) / size, v = (y + 0.5) / size;
                const double wear = Noise(u * 12, v * 12, 12, 12, Seed);
                mip.Data.push_back(inside(u, v) && wear > 0.18
                                       ? static_cast<uint8_t>(1 + 254 * wear)
                                       : uint8_t{0});
            }
        mips.push_back(std::move(mip));
        if (size == 1)
            return mips;
    }
}

std::vector<TRgba> MakePalette(const TImage& Image) {
    struct TBox {
        std::vector<TColour> Colours;
    };
    std::vector<TBox> boxes{{Image.Pixels}};
    auto range = [](const TBox& Box, int& Channel) {
        double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1, -1, -1};
        for (const TColour& c : Box.Colours) {
            const double v[3] = {c.R, c.G, c.B};
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], v[i]);
                high[i] = std::max(high[i], v[i]);
            }
        }
        Channel = 0;
        for (int i = 1; i < 3; ++i)
            if (high[i] - low[i] > high[Channel] - low[Channel])
                Channel = i;
        return high[Channel] - low[Channel];
    };
    // Median cut: split the box of the widest spread until there are 256.
    while (boxes.size() < 256) {
        std::size_t widest = 0;
        double widestRange = -1;
        int channel = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            int c = 0;
            const double r = boxes[i].Colours.size() > 1 ? range(boxes[i], c) : -1;
            if (r > widestRange) {
                widestRange = r;
                widest = i;
                channel = c;
            }
        }
        if (widestRange <= 0)
            break;
        std::vector<TColour>& colours = boxes[widest].Colours;
        auto key = [channel](const TColour& C) {
            return channel == 0 ? C.R : channel == 1 ? C.G : C.B;
        };
        const auto middle = colours.begin() + static_cast<std::ptrdiff_t>(colours.size() / 2);
        std::nth_element(colours.begin(), middle, colours.end(),
                         [&](const TColour& A, const TColour& B) { return key(A) < key(B); });
        TBox upper{std::vector<TColour>(middle, colours.end())};
        colours.erase(middle, colours.end());
        boxes.push_back(std::move(upper));
    }
    std::vector<TRgba> palette;
    for (const TBox& box : boxes) {
        TColour sum;
        for (const TColour& c : box.Colours)
            sum = {sum.R + c.R, sum.G + c.G, sum.B + c.B};
        const double n = static_cast<double>(box.Colours.size());
        palette.push_back(TRgba{Byte(sum.R / n), Byte(sum.G / n), Byte(sum.B / n), 255});
    }
    palette.resize(256, TRgba{0, 0, 0, 255});
    return palette;
}

std::vector<TMip> PalettisedMips(const TImage& Image, const std::vector<TRgba>& Palette) {
    std::vector<TMip> mips;
    for (const TImage& level : Chain(Image)) {
        TMip mip = testkit::SizedMip(level.Width, level.Height);
        for (const TColour& c : level.Pixels) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < Palette.size(); ++i)
                if (Distance2(c, Palette[i]) < Distance2(c, Palette[best]))
                    best = i;
            mip.Data.push_back(static_cast<uint8_t>(best));
        }
        mips.push_back(std::move(mip));
    }
    return mips;
}

std::vector<TMip> Dxt1Mips(const TImage& Image) {
    std::vector<TMip> mips;
    for (const TImage& level : Chain(Image)) {
        TMip mip = testkit::SizedMip(level.Width, level.Height);
        mip.Data = EncodeDxt1(level);
        mips.push_back(std::move(mip));
    }
    return mips;
}

} // namespace polyforge::sample
