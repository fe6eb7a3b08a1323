// LoadPrefab: reads the first polygon list of an UnrealEd prefab, line by line, into the mesh.

#include "mesh/Mesh.h"
#include "mesh/MeshMath.h"
#include "support/Errors.h"
#include "support/ReadOnlyFile.h"
#include "support/StringFields.h"
#include "support/TextCase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace polyforge {
namespace {

bool IsBlankOrControl(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

std::string_view TrimLeft(std::string_view S) {
    std::size_t i = 0;
    while (i < S.size() && IsBlankOrControl(S[i]))
        ++i;
    return S.substr(i);
}

std::size_t FindNoCase(std::string_view Text, std::string_view Needle) {
    if (Needle.size() > Text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + Needle.size() <= Text.size(); ++i)
        if (SameText(Text.substr(i, Needle.size()), Needle))
            return i;
    return std::string_view::npos;
}

struct TKeywordLine {
    std::string Keyword; // lower case; "begin x" / "end x" for the two-word keywords
    std::string_view Rest;
};

TKeywordLine SplitKeyword(std::string_view Line) {
    TKeywordLine out;
    std::string_view rest = Trim(Line);
    const auto takeWord = [&rest]() {
        const auto blank = rest.find(' ');
        std::string word = LowerCase(rest.substr(0, blank));
        rest =
            blank == std::string_view::npos ? std::string_view() : TrimLeft(rest.substr(blank + 1));
        return word;
    };
    out.Keyword = takeWord();
    if (out.Keyword == "begin" || out.Keyword == "end")
        out.Keyword += " " + takeWord();
    out.Rest = rest;
    return out;
}

// The value of an item Key=Value (no blanks) at the start of Line or after a blank.
std::optional<std::string_view> GetKeyValue(std::string_view Line, std::string_view Key) {
    const std::string item = std::string(Key) + "=";
    std::size_t start;
    if (StartsWithText(Line, item)) {
        start = item.size();
    } else {
        const auto at = FindNoCase(Line, " " + item);
        if (at == std::string_view::npos)
            return std::nullopt;
        start = at + 1 + item.size();
    }
    const auto end = Line.find(' ', start);
    return Line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// A decimal floating-point number with optional blanks around it; "." is the only decimal
// separator whatever the locale. Empty text is not a number here.
std::optional<double> ReadNumber(std::string_view Text) {
    std::string_view t = Trim(Text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    const std::size_t bodyStart = i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const std::size_t expStart = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        if (i == expStart)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    const char* first = t.data() + bodyStart;
    const char* last = t.data() + t.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as the nearest double; too large is unreadable.
        long double wide = 0.0L;
        const auto wideResult = std::from_chars(first, last, wide, std::chars_format::general);
        if (wideResult.ec != std::errc() || !(std::fabs(wide) < 1.0L))
            return std::nullopt;
        value = static_cast<double>(wide);
    } else if (result.ec != std::errc() || result.ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The lines of a prefab read in blocks, each without its end (LF, CR LF or CR alone). A line
// is held whole, so its length is capped: a file without line ends must not take the memory.
class TPrefabLines {
public:
    static constexpr std::size_t KMaxLineLength = std::size_t{1} << 20;
    enum TResult { lrLine, lrEnd, lrTooLong };

    // Refuses what is not a regular file before anything is read.
    explicit TPrefabLines(const std::filesystem::path& FileName) { FFile.Open(FileName); }

    TResult Next(std::string& Line) {
        Line.clear();
        bool any = false;
        for (;;) {
            if (FAt == FBlock.size() && !Fill())
                return any ? lrLine : lrEnd;
            any = true;
            if (FSkipLf) {
                FSkipLf = false;
                if (FBlock[FAt] == '\n') {
                    ++FAt;
                    continue;
                }
            }
            const auto begin = FBlock.begin() + static_cast<std::ptrdiff_t>(FAt);
            const auto end =
                std::find_if(begin, FBlock.end(), [](char C) { return C == '\n' || C == '\r'; });
            if (Line.size() + static_cast<std::size_t>(end - begin) > KMaxLineLength)
                return lrTooLong;
            Line.append(begin, end);
            FAt = static_cast<std::size_t>(end - FBlock.begin());
            if (end == FBlock.end())
                continue;
            FSkipLf = *end == '\r';
            ++FAt;
            return lrLine;
        }
    }

private:
    bool Fill() {
        const std::uint64_t left = FFile.Size() - FOffset;
        if (left == 0)
            return false;
        FBlock.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, KBlockSize)));
        FFile.ReadAt(FOffset, FBlock.data(), FBlock.size());
        FOffset += FBlock.size();
        FAt = 0;
        return true;
    }

    static constexpr std::size_t KBlockSize = 64 * 1024;
    TReadOnlyFile FFile;
    std::uint64_t FOffset = 0;
    std::string FBlock;
    std::size_t FAt = 0;
    bool FSkipLf = false; // a CR ended the last line; an LF right after it belongs to it
};

class TPrefabReader {
public:
    TPrefabReader(TMesh& Mesh, const std::filesystem::path& FileName)
        : FMesh(Mesh), FFileName(FileName) {}

    void Run() {
        FLines.emplace(FFileName);
        // The line number is only meant for reports made while reading.
        struct TLineReset {
            TMesh& Mesh;
            ~TLineReset() { Mesh.ReportLine = 0; }
        } lineReset{FMesh};
        while (ReadPrefabLine())
            if (ParsePolyList())
                break;
        int leftOut = 0;
        while (ReadPrefabLine())
            if (SplitKeyword(FLine).Keyword == "begin polylist")
                ++leftOut;
        FMesh.ReportLine = 0;
        if (leftOut > 0)
            FMesh.Warning(mcPolyListsLeftOut, std::to_string(leftOut));
        if (BeyondWorld())
            FMesh.Warning(mcBeyondWorld, ExtentText());
        if (FMesh.PolygonCount == 0)
            FMesh.Error(mcInvalidFile, FFileName.string());
    }

private:
    // The next line, trimmed, becomes the current line. Lines end in LF, CR LF or CR alone;
    // a byte order mark before the first is no part of it.
    bool ReadPrefabLine() {
        const auto result = FLines->Next(FBuffer);
        if (result == TPrefabLines::lrEnd)
            return false;
        FMesh.ReportLine = ++FLineNumber;
        if (result == TPrefabLines::lrTooLong) {
            const std::string limit = std::to_string(TPrefabLines::KMaxLineLength);
            FMesh.Error(mcLineTooLong, limit);
            throw EPrefabInvalidFile(limit); // not reached: the code has a class
        }
        std::string_view line(FBuffer);
        if (FLineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        FLine = Trim(line);
        return true;
    }

    bool ParsePolyList() {
        if (SplitKeyword(FLine).Keyword != "begin polylist")
            return false;
        while (ReadPrefabLine()) {
            if (SplitKeyword(FLine).Keyword == "end polylist")
                return true;
            ParsePolygon();
        }
        FMesh.ReportLine = 0;
        FMesh.Warning(mcPrefabEndsEarly, FFileName.string());
        return true;
    }

    bool ParsePolygon() {
        const auto opening = SplitKeyword(FLine);
        if (opening.Keyword != "begin polygon")
            return false;
        FPolygon.Texture.clear();
        FPolygon.Flags = 0;
        FPolygon.Origin = FPolygon.TextureU = FPolygon.TextureV = TVector{};
        FPolygon.PanU = FPolygon.PanV = 0;
        FPolygon.Vertices.clear(); // keeps its capacity for the next polygon

        std::string texture(GetKeyValue(opening.Rest, "texture").value_or(std::string_view()));
        if (const int dots = CountSubstring(".", texture); dots > 0)
            texture = ExtractField(texture, ".", dots + 1);
        FPolygon.Texture = texture.empty() ? "None" : texture;
        FPolygon.Flags = meshmath::TruncLow32(ParseNumber(GetKeyValue(opening.Rest, "flags")));

        while (ReadPrefabLine()) {
            const auto line = SplitKeyword(FLine);
            const auto& k = line.Keyword;
            if (k == "end polygon")
                break;
            if (k == "origin")
                FPolygon.Origin = ParseVector(line.Rest);
            else if (k == "textureu")
                FPolygon.TextureU = ParseVector(line.Rest);
            else if (k == "texturev")
                FPolygon.TextureV = ParseVector(line.Rest);
            else if (k == "pan") {
                FPolygon.PanU = meshmath::TruncInt32(ParseNumber(GetKeyValue(line.Rest, "u")));
                FPolygon.PanV = meshmath::TruncInt32(ParseNumber(GetKeyValue(line.Rest, "v")));
            } else if (k == "vertex") {
                FPolygon.Vertices.push_back(ParseVector(line.Rest));
                if (!(FPolygon.Flags & pfInvisible))
                    CheckCoordinates(FPolygon.Vertices.back(), line.Rest);
            }
        }
        if (!(FPolygon.Flags & pfInvisible)) {
            for (const TVector& v : FPolygon.Vertices)
                TakeIntoExtent(v);
            FMesh.AddPolygon(FPolygon);
        }
        return true;
    }

    void TakeIntoExtent(const TVector& V) {
        FMin = {std::min(FMin.X, V.X), std::min(FMin.Y, V.Y), std::min(FMin.Z, V.Z)};
        FMax = {std::max(FMax.X, V.X), std::max(FMax.Y, V.Y), std::max(FMax.Z, V.Z)};
    }

    // False while no vertex is taken: the extent is still empty then.
    bool BeyondWorld() const {
        return FMin.X < -KWorldLimit || FMin.Y < -KWorldLimit || FMin.Z < -KWorldLimit ||
               FMax.X > KWorldLimit || FMax.Y > KWorldLimit || FMax.Z > KWorldLimit;
    }

    // Extents, centres and scales of the mesh are floats in the game: every coordinate stays
    // within half of a float's range, so that a difference of two stays within it too.
    void CheckCoordinates(const TVector& V, std::string_view Text) {
        const auto fits = [](double C) { return std::fabs(C) <= KMaxCoordinate; };
        if (fits(V.X) && fits(V.Y) && fits(V.Z))
            return;
        FMesh.Error(mcCoordinateTooLarge, std::string(Text));
        throw EPrefabInvalidVector(std::string(Text)); // not reached: the code has a class
    }

    // "X -40000 to 64, Y 0 to 64, Z 0 to 64", in whole units.
    std::string ExtentText() const {
        const auto whole = [](double Value) {
            char buffer[64];
            // Adding 0.0 turns a -0 from truncation into 0.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                              std::trunc(Value) + 0.0, std::chars_format::fixed, 0);
            return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
        };
        const auto range = [&whole](const char* Axis, double Min, double Max) {
            return std::string(Axis) + " " + whole(Min) + " to " + whole(Max);
        };
        return range("X", FMin.X, FMax.X) + ", " + range("Y", FMin.Y, FMax.Y) + ", " +
               range("Z", FMin.Z, FMax.Z);
    }

    // An item's number; a missing or empty item reads as 0.
    double ParseNumber(std::optional<std::string_view> Text) {
        if (!Text || Text->empty())
            return 0.0;
        const auto value = ReadNumber(*Text);
        if (!value)
            FMesh.Error(mcInvalidNumber, std::string(*Text));
        return value.value_or(0.0);
    }

    TVector ParseVector(std::string_view Text) {
        TVector v;
        const auto firstComma = Text.find(',');
        if (firstComma == std::string_view::npos)
            FailVector(Text); // "No vector components specified"
        const auto x = ReadNumber(Text.substr(0, firstComma));
        if (!x)
            FailVector(Text);
        v.X = *x;
        const std::string_view afterX = TrimLeft(Text.substr(firstComma + 1));
        const auto secondComma = afterX.find(',');
        const auto y = ReadNumber(afterX.substr(0, secondComma));
        if (!y)
            FailVector(afterX);
        v.Y = *y;
        const std::string_view afterY = secondComma == std::string_view::npos
                                            ? std::string_view()
                                            : TrimLeft(afterX.substr(secondComma + 1));
        const auto z = ReadNumber(afterY);
        if (!z)
            FailVector(afterY);
        v.Z = *z;
        return v;
    }

    [[noreturn]] void FailVector(std::string_view Text) {
        FMesh.Error(mcInvalidVector, std::string(Text));
        throw EPrefabInvalidVector(std::string(Text)); // not reached: the code has a class
    }

    TMesh& FMesh;
    const std::filesystem::path& FFileName;
    std::optional<TPrefabLines> FLines;
    std::string FBuffer;
    std::string_view FLine;
    TPrefabPolygon FPolygon;
    std::int32_t FLineNumber = 0;
    // The editor's world reaches this far from the origin on every axis.
    static constexpr double KWorldLimit = 32768.0;
    static constexpr double KMaxCoordinate = std::numeric_limits<float>::max() / 2.0;
    // The extent of the visible polygons' vertices; empty (Min above Max) before the first.
    static constexpr double KInfinity = std::numeric_limits<double>::infinity();
    TVector FMin{KInfinity, KInfinity, KInfinity};
    TVector FMax{-KInfinity, -KInfinity, -KInfinity};
};

} // namespace

void TMesh::LoadPrefab(const std::filesystem::path& FileName) {
    TPrefabReader reader(*this, FileName);
    reader.Run();
}

} // namespace polyforge
