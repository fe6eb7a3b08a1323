#include "Materials.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace polyforge::sample {

using testkit::TMip;
using testkit::TRgba;

namespace {

uint32_t Hash(int32_t X, int32_t Y, uint32_t Seed) {
    uint32_t H = static_cast<uint32_t>(X) * 0x8DA6B343u ^ static_cast<uint32_t>(Y) * 0xD8163841u ^
                 Seed * 0xCB1AB31Fu;
    H ^= H >> 13;
    H *= 0x5BD1E995u;
    H ^= H >> 15;
    return H;
}

double Random01(int32_t X, int32_t Y, uint32_t Seed) {
    return (Hash(X, Y, Seed) & 0xFFFFFF) / 16777216.0;
}

int32_t Wrap(int32_t V, int32_t Period) {
    return ((V % Period) + Period) % Period;
}

// Value noise on a lattice of PeriodX x PeriodY cells that repeats after that many cells.
double Noise(double X, double Y, int32_t PeriodX, int32_t PeriodY, uint32_t Seed) {
    const double FloorX = std::floor(X), FloorY = std::floor(Y);
    const auto IX = static_cast<int32_t>(FloorX), IY = static_cast<int32_t>(FloorY);
    double FX = X - FloorX, FY = Y - FloorY;
    FX = FX * FX * (3 - 2 * FX);
    FY = FY * FY * (3 - 2 * FY);
    auto Corner = [&](int32_t DX, int32_t DY) {
        return Random01(Wrap(IX + DX, PeriodX), Wrap(IY + DY, PeriodY), Seed);
    };
    const double Top = Corner(0, 0) + (Corner(1, 0) - Corner(0, 0)) * FX;
    const double Bottom = Corner(0, 1) + (Corner(1, 1) - Corner(0, 1)) * FX;
    return Top + (Bottom - Top) * FY;
}

// Octaves of noise over a tile of Width x Height pixels; CellsX x CellsY cells at the
// first octave.
double Fractal(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t CellsX, int32_t CellsY,
               uint32_t Seed, int Octaves = 4) {
    double Sum = 0, Weight = 1, Total = 0;
    for (int O = 0; O < Octaves; ++O) {
        const int32_t CX = CellsX << O, CY = CellsY << O;
        Sum += Weight * Noise(X * static_cast<double>(CX) / Width,
                              Y * static_cast<double>(CY) / Height, CX, CY,
                              Seed + static_cast<uint32_t>(O));
        Total += Weight;
        Weight *= 0.5;
    }
    return Sum / Total;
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
    const double R = A.R - B.R, G = A.G - B.G, Bl = A.B - B.B;
    return R * R * 0.3 + G * G * 0.59 + Bl * Bl * 0.11;
}

TImage Halve(const TImage& Image) {
    TImage Half;
    Half.Width = std::max(1, Image.Width / 2);
    Half.Height = std::max(1, Image.Height / 2);
    Half.Pixels.resize(static_cast<std::size_t>(Half.Width * Half.Height));
    for (int32_t Y = 0; Y < Half.Height; ++Y)
        for (int32_t X = 0; X < Half.Width; ++X) {
            TColour Sum;
            int Count = 0;
            for (int32_t DY = 0; DY < 2; ++DY)
                for (int32_t DX = 0; DX < 2; ++DX) {
                    const int32_t SX = std::min(X * 2 + DX, Image.Width - 1);
                    const int32_t SY = std::min(Y * 2 + DY, Image.Height - 1);
                    const TColour& P = Image.At(SX, SY);
                    Sum = {Sum.R + P.R, Sum.G + P.G, Sum.B + P.B};
                    ++Count;
                }
            Half.At(X, Y) = Scale(Sum, 1.0 / Count);
        }
    return Half;
}

std::vector<TImage> Chain(const TImage& Image) {
    std::vector<TImage> Mips{Image};
    while (Mips.back().Width > 1 || Mips.back().Height > 1)
        Mips.push_back(Halve(Mips.back()));
    return Mips;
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
    std::vector<uint8_t> Data;
    const int32_t BlocksX = std::max(1, Image.Width / 4), BlocksY = std::max(1, Image.Height / 4);
    for (int32_t BY = 0; BY < BlocksY; ++BY)
        for (int32_t BX = 0; BX < BlocksX; ++BX) {
            TColour Block[4][4];
            double Low = 1e9, High = -1;
            TColour Dark, Light;
            for (int32_t Y = 0; Y < 4; ++Y)
                for (int32_t X = 0; X < 4; ++X) {
                    const TColour& P = Image.At(std::min(BX * 4 + X, Image.Width - 1),
                                                std::min(BY * 4 + Y, Image.Height - 1));
                    Block[Y][X] = P;
                    const double Luma = P.R * 0.3 + P.G * 0.59 + P.B * 0.11;
                    if (Luma < Low) {
                        Low = Luma;
                        Dark = P;
                    }
                    if (Luma > High) {
                        High = Luma;
                        Light = P;
                    }
                }
            uint16_t C0 = Pack565(Light), C1 = Pack565(Dark);
            if (C0 < C1)
                std::swap(C0, C1);
            TRgba Colours[4] = {Expand565(C0), Expand565(C1), {}, {}};
            if (C0 > C1) {
                for (int I = 0; I < 2; ++I) {
                    const TRgba A = Colours[I == 0 ? 0 : 1], B = Colours[I == 0 ? 1 : 0];
                    Colours[2 + I] = TRgba{static_cast<uint8_t>((2 * A.R + B.R) / 3),
                                           static_cast<uint8_t>((2 * A.G + B.G) / 3),
                                           static_cast<uint8_t>((2 * A.B + B.B) / 3), 255};
                }
            } else {
                Colours[2] = Colours[0];
                Colours[3] = TRgba{0, 0, 0, 255};
            }
            Data.push_back(static_cast<uint8_t>(C0 & 0xFF));
            Data.push_back(static_cast<uint8_t>(C0 >> 8));
            Data.push_back(static_cast<uint8_t>(C1 & 0xFF));
            Data.push_back(static_cast<uint8_t>(C1 >> 8));
            for (int32_t Y = 0; Y < 4; ++Y) {
                uint8_t Row = 0;
                for (int32_t X = 0; X < 4; ++X) {
                    int Best = 0;
                    for (int I = 1; I < 4; ++I)
                        if (Distance2(Block[Y][X], Colours[I]) <
                            Distance2(Block[Y][X], Colours[Best]))
                            Best = I;
                    Row = static_cast<uint8_t>(Row | (Best << (2 * X)));
                }
                Data.push_back(Row);
            }
        }
    return Data;
}

} // namespace

TImage Paint(int32_t Width, int32_t Height, const TPainter& Painter) {
    TImage Image{Width, Height, {}};
    Image.Pixels.resize(static_cast<std::size_t>(Width * Height));
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            Image.At(X, Y) = Painter(X, Y);
    return Image;
}

TImage Bricks(int32_t Width, int32_t Height, TColour Brick, TColour Mortar, uint32_t Seed) {
    const int32_t Rows = 8, Columns = 4;
    const int32_t BrickH = Height / Rows, BrickW = Width / Columns, Joint = std::max(1, Width / 64);
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t Row = Y / BrickH;
        const int32_t Shifted = Wrap(X + (Row % 2) * BrickW / 2, Width);
        const int32_t Column = Shifted / BrickW;
        const int32_t LX = Shifted % BrickW, LY = Y % BrickH;
        const double Grain = Fractal(X, Y, Width, Height, 16, 16, Seed);
        if (LX < Joint || LY < Joint)
            return Scale(Mortar, 0.8 + 0.35 * Grain);
        const double Tone = 0.75 + 0.4 * Random01(Column, Row, Seed + 99);
        // Edges of a brick catch less light than its face.
        const int32_t Edge = std::min({LX - Joint, LY - Joint, BrickW - 1 - LX, BrickH - 1 - LY});
        const double Bevel = Edge < 2 ? 0.78 + 0.1 * Edge : 1.0;
        const double Speckle = Random01(X, Y, Seed + 7) < 0.04 ? 0.7 : 1.0;
        return Scale(Brick, Tone * Bevel * Speckle * (0.8 + 0.4 * Grain));
    });
}

TImage Planks(int32_t Width, int32_t Height, TColour Wood, bool Worn, uint32_t Seed) {
    const int32_t Count = 4, PlankW = Width / Count;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t Plank = X / PlankW, LX = X % PlankW;
        if (LX == 0)
            return Scale(Wood, 0.25);
        // Grain runs along the plank: stretched noise, rings from a sine of it.
        const double Stretch =
            Fractal(X, Y, Width, Height, 32, 2, Seed + static_cast<uint32_t>(Plank));
        const double Rings = 0.5 + 0.5 * std::sin(Stretch * 28 + LX * 0.35);
        const double Tone = 0.8 + 0.3 * Random01(Plank, 0, Seed + 5);
        TColour C = Scale(Wood, Tone * (0.7 + 0.35 * Rings));
        if (Worn)
            C = Mix(C, TColour{120, 118, 110},
                    0.35 * Fractal(X, Y, Width, Height, 8, 8, Seed + 50));
        // A nail near each end of every plank.
        const int32_t NailX = PlankW / 2, NailY = Height / 8;
        const int32_t DX = LX - NailX,
                      DY = std::min(Wrap(Y - NailY, Height), Wrap(NailY - Y, Height));
        if (DX * DX + DY * DY <= 2)
            return TColour{70, 70, 75};
        return C;
    });
}

TImage CrateBoards(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour Wood{186, 132, 72};
    const int32_t Frame = Width / 10;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const double Grain = Fractal(X, Y, Width, Height, 2, 16, Seed);
        const bool Border = X < Frame || Y < Frame || X >= Width - Frame || Y >= Height - Frame;
        // The brace runs from the bottom left to the top right.
        const int32_t Diagonal = std::abs((Width - 1 - X) - Y);
        const bool Brace = !Border && Diagonal <= Frame / 2 + 1;
        double Shade;
        if (Border || Brace) {
            const double Along = Border && (X < Frame || X >= Width - Frame) ? Y : X;
            Shade = 0.85 + 0.25 * std::sin(Grain * 20 + Along * 0.05);
            if (X == Frame || Y == Frame || X == Width - Frame - 1 || Y == Height - Frame - 1 ||
                (Brace && Diagonal == Frame / 2 + 1))
                Shade *= 0.45;
        } else {
            const int32_t Board = Y / (Height / 5);
            Shade = (0.65 + 0.25 * std::sin(Grain * 24 + X * 0.08)) *
                    (0.85 + 0.2 * Random01(Board, 1, Seed));
            if (Y % (Height / 5) == 0)
                Shade *= 0.4;
        }
        const bool Nail =
            (std::abs(X - Frame / 2) <= 1 || std::abs(X - (Width - 1 - Frame / 2)) <= 1) &&
            (std::abs(Y - Frame / 2) <= 1 || std::abs(Y - (Height - 1 - Frame / 2)) <= 1);
        if (Nail)
            return TColour{60, 60, 64};
        return Scale(Wood, Shade);
    });
}

TImage SteelPlate(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour Steel{128, 134, 142};
    const int32_t Panel = Width / 2;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const double Brushed = Fractal(X, Y, Width, Height, 2, 64, Seed, 3);
        const double Stain = Fractal(X, Y, Width, Height, 4, 4, Seed + 20);
        TColour C = Scale(Steel, 0.8 + 0.3 * Brushed);
        C = Mix(C, TColour{110, 92, 70}, 0.25 * std::max(0.0, Stain - 0.55) * 2);
        const int32_t LX = X % Panel, LY = Y % Panel;
        if (LX == 0 || LY == 0)
            return Scale(C, 0.45);
        if (LX == 1 || LY == 1)
            return Scale(C, 1.25);
        // Rivets near the corners of each panel, lit from the top left.
        for (const int32_t RX : {5, Panel - 6})
            for (const int32_t RY : {5, Panel - 6}) {
                const int32_t DX = LX - RX, DY = LY - RY;
                if (DX * DX + DY * DY <= 4)
                    return Scale(Steel, DX + DY < 0 ? 1.45 : 0.7);
            }
        return C;
    });
}

TImage EndGrain(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour Light{196, 150, 96}, Dark{122, 80, 44};
    const int32_t Boards = 4, BoardH = Height / Boards;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t Board = Y / BoardH, LY = Y % BoardH;
        if (LY == 0)
            return Scale(Dark, 0.35);
        // Rings around a pith below or above each board, as sawn ends show them.
        const double CX = Width * (0.3 + 0.4 * Random01(Board, 3, Seed));
        const double CY = Board * BoardH + (Board % 2 ? -BoardH * 0.6 : BoardH * 1.6);
        const double Wobble = Fractal(X, Y, Width, Height, 8, 8, Seed) * 6;
        const double Radius = std::hypot(X - CX, Y - CY) + Wobble;
        const double Rings = 0.5 + 0.5 * std::cos(Radius * 1.4);
        return Mix(Dark, Light, 0.25 + 0.7 * Rings * (0.85 + 0.3 * Random01(X, Y, Seed + 3)));
    });
}

TImage RustyBands(int32_t Width, int32_t Height, uint32_t Seed) {
    const TColour Steel{112, 116, 122}, Rust{142, 72, 34};
    const int32_t Band = Height / 8;
    return Paint(Width, Height, [=](int32_t X, int32_t Y) {
        const int32_t LY = Y % Band;
        const double Brushed = Fractal(X, Y, Width, Height, 2, 32, Seed, 3);
        const double Corrosion = Fractal(X, Y, Width, Height, 8, 8, Seed + 40);
        TColour C = Scale(Steel, 0.75 + 0.35 * Brushed);
        C = Mix(C, Scale(Rust, 0.8 + 0.4 * Random01(X, Y, Seed)),
                std::clamp((Corrosion - 0.45) * 2.5, 0.0, 1.0));
        if (LY == 0)
            return Scale(C, 1.3);
        if (LY == Band - 1)
            return Scale(C, 0.5);
        // A rivet every sixteenth of the band's length.
        const int32_t DX = X % (Width / 8) - Width / 16, DY = LY - Band / 2;
        if (DX * DX + DY * DY <= 3)
            return Scale(Steel, DX + DY < 0 ? 1.5 : 0.65);
        return C;
    });
}

std::vector<TRgba> StencilPalette() {
    std::vector<TRgba> Palette(256, TRgba{0, 0, 0, 255});
    for (int I = 1; I < 256; ++I) {
        const double T = (I - 1) / 254.0;
        Palette[static_cast<std::size_t>(I)] =
            TRgba{Byte(28 + 60 * T), Byte(26 + 52 * T), Byte(24 + 40 * T), 255};
    }
    return Palette;
}

std::vector<TMip> StencilMips(int32_t Side, uint32_t Seed) {
    auto Inside = [](double U, double V) {
        for (const double Centre : {0.36, 0.64}) {
            const double D = std::abs(U - Centre);
            if (V >= 0.14 && V < 0.3 && D < (V - 0.14) * 0.75)
                return true;
            if (V >= 0.3 && V < 0.56 && D < 0.045)
                return true;
        }
        return V >= 0.62 && V < 0.68 && U >= 0.22 && U < 0.78;
    };
    std::vector<TMip> Mips;
    for (int32_t Size = Side;; Size /= 2) {
        TMip Mip = testkit::SizedMip(Size, Size);
        for (int32_t Y = 0; Y < Size; ++Y)
            for (int32_t X = 0; X < Size; ++X) {
                const double U = (X + 0.5) / Size, V = (Y + 0.5) / Size;
                const double Wear = Noise(U * 12, V * 12, 12, 12, Seed);
                Mip.Data.push_back(Inside(U, V) && Wear > 0.18
                                       ? static_cast<uint8_t>(1 + 254 * Wear)
                                       : uint8_t{0});
            }
        Mips.push_back(std::move(Mip));
        if (Size == 1)
            return Mips;
    }
}

std::vector<TRgba> MakePalette(const TImage& Image) {
    struct TBox {
        std::vector<TColour> Colours;
    };
    std::vector<TBox> Boxes{{Image.Pixels}};
    auto Range = [](const TBox& Box, int& Channel) {
        double Low[3] = {1e9, 1e9, 1e9}, High[3] = {-1, -1, -1};
        for (const TColour& C : Box.Colours) {
            const double V[3] = {C.R, C.G, C.B};
            for (int I = 0; I < 3; ++I) {
                Low[I] = std::min(Low[I], V[I]);
                High[I] = std::max(High[I], V[I]);
            }
        }
        Channel = 0;
        for (int I = 1; I < 3; ++I)
            if (High[I] - Low[I] > High[Channel] - Low[Channel])
                Channel = I;
        return High[Channel] - Low[Channel];
    };
    // Median cut: split the box of the widest spread until there are 256.
    while (Boxes.size() < 256) {
        std::size_t Widest = 0;
        double WidestRange = -1;
        int Channel = 0;
        for (std::size_t I = 0; I < Boxes.size(); ++I) {
            int C = 0;
            const double R = Boxes[I].Colours.size() > 1 ? Range(Boxes[I], C) : -1;
            if (R > WidestRange) {
                WidestRange = R;
                Widest = I;
                Channel = C;
            }
        }
        if (WidestRange <= 0)
            break;
        std::vector<TColour>& Colours = Boxes[Widest].Colours;
        auto Key = [Channel](const TColour& C) {
            return Channel == 0 ? C.R : Channel == 1 ? C.G : C.B;
        };
        const auto Middle = Colours.begin() + static_cast<std::ptrdiff_t>(Colours.size() / 2);
        std::nth_element(Colours.begin(), Middle, Colours.end(),
                         [&](const TColour& A, const TColour& B) { return Key(A) < Key(B); });
        TBox Upper{std::vector<TColour>(Middle, Colours.end())};
        Colours.erase(Middle, Colours.end());
        Boxes.push_back(std::move(Upper));
    }
    std::vector<TRgba> Palette;
    for (const TBox& Box : Boxes) {
        TColour Sum;
        for (const TColour& C : Box.Colours)
            Sum = {Sum.R + C.R, Sum.G + C.G, Sum.B + C.B};
        const double N = static_cast<double>(Box.Colours.size());
        Palette.push_back(TRgba{Byte(Sum.R / N), Byte(Sum.G / N), Byte(Sum.B / N), 255});
    }
    Palette.resize(256, TRgba{0, 0, 0, 255});
    return Palette;
}

std::vector<TMip> PalettisedMips(const TImage& Image, const std::vector<TRgba>& Palette) {
    std::vector<TMip> Mips;
    for (const TImage& Level : Chain(Image)) {
        TMip Mip = testkit::SizedMip(Level.Width, Level.Height);
        for (const TColour& C : Level.Pixels) {
            std::size_t Best = 0;
            for (std::size_t I = 1; I < Palette.size(); ++I)
                if (Distance2(C, Palette[I]) < Distance2(C, Palette[Best]))
                    Best = I;
            Mip.Data.push_back(static_cast<uint8_t>(Best));
        }
        Mips.push_back(std::move(Mip));
    }
    return Mips;
}

std::vector<TMip> Dxt1Mips(const TImage& Image) {
    std::vector<TMip> Mips;
    for (const TImage& Level : Chain(Image)) {
        TMip Mip = testkit::SizedMip(Level.Width, Level.Height);
        Mip.Data = EncodeDxt1(Level);
        Mips.push_back(std::move(Mip));
    }
    return Mips;
}

} // namespace polyforge::sample
