// Reading the data file and the animation file of a vertex mesh.

#include "mesh/MeshReader.h"
#include "support/PathText.h"

#include "mesh/MeshFiles.h"
#include "support/ReadOnlyFile.h"
#include "support/Errors.h"

#include <algorithm>
#include <cctype>

namespace polyforge {
namespace {

constexpr std::size_t kDataHeaderSize = 48;
constexpr std::size_t kTriangleRecordSize = 16;
constexpr std::size_t kAnimationHeaderSize = 4;
// The largest data file the 16-bit triangle count describes.
constexpr std::size_t kMaxDataFileSize = kDataHeaderSize + kTriangleRecordSize * 65535;

std::uint32_t U8(std::string_view Bytes, std::size_t At) {
    return static_cast<unsigned char>(Bytes[At]);
}
std::uint32_t U16(std::string_view Bytes, std::size_t At) {
    return U8(Bytes, At) | (U8(Bytes, At + 1) << 8);
}
std::uint32_t U32(std::string_view Bytes, std::size_t At) {
    return U16(Bytes, At) | (U16(Bytes, At + 2) << 16);
}

// The low Bits bits of Value as a two's-complement number.
std::int32_t SignExtend(std::uint32_t Value, int Bits) {
    const std::uint32_t sign = 1u << (Bits - 1);
    Value &= (sign << 1) - 1;
    return static_cast<std::int32_t>(Value ^ sign) - static_cast<std::int32_t>(sign);
}

[[noreturn]] void Fail(const std::string& Name, const std::string& What) {
    throw EModelInvalidFile("Invalid mesh file \"" + Name + "\": " + What);
}

std::size_t EntrySize(TMeshFormat Format) {
    return Format == mfDeusEx ? 8 : 4;
}

const char* FormatName(TMeshFormat Format) {
    return Format == mfDeusEx ? "deusex" : "unreal";
}

// Whether the animation file's frame size field and length fit Format.
bool Fits(TMeshFormat Format, std::uint32_t VertexCount, std::uint32_t Frames, std::uint32_t FrameSizeField,
          std::size_t Size, bool Exact) {
    const std::uint64_t frameSize = std::uint64_t{VertexCount} * EntrySize(Format);
    if ((frameSize & 0xFFFF) != FrameSizeField)
        return false;
    const std::uint64_t need = kAnimationHeaderSize + frameSize * Frames;
    return Exact ? Size == need : Size >= need;
}

TMeshFormat ChooseFormat(std::uint32_t VertexCount, std::uint32_t Frames, std::uint32_t FrameSizeField,
                         std::size_t Size, const TMeshReadOptions& Options, const std::string& Name) {
    const auto describe = [&] {
        return "frame size " + std::to_string(FrameSizeField) + " and " + std::to_string(Size) +
               " bytes for " + std::to_string(Frames) + " frames of " + std::to_string(VertexCount) +
               " vertices";
    };
    if (Options.Format) {
        if (!Fits(*Options.Format, VertexCount, Frames, FrameSizeField, Size, false))
            Fail(Name, describe() + " do not fit the " + FormatName(*Options.Format) + " format");
        return *Options.Format;
    }
    for (const bool exact : {true, false}) {
        const bool unreal = Fits(mfUnreal, VertexCount, Frames, FrameSizeField, Size, exact);
        const bool deusEx = Fits(mfDeusEx, VertexCount, Frames, FrameSizeField, Size, exact);
        if (unreal && deusEx)
            Fail(Name, describe() + " fit both vertex formats; the format must be given");
        if (unreal || deusEx)
            return unreal ? mfUnreal : mfDeusEx;
    }
    Fail(Name, describe() + " fit neither vertex format");
}

// The file's bytes, at most Limit of them; a longer file fails unless Cut.
std::string ReadUpTo(const std::filesystem::path& File, std::uint64_t Limit, bool Cut) {
    TReadOnlyFile file;
    file.Open(File);
    if (file.Size() > Limit && !Cut)
        Fail(File.string(), std::to_string(file.Size()) + " bytes exceed the limit of " + std::to_string(Limit));
    std::string bytes(static_cast<std::size_t>(std::min(file.Size(), Limit)), '\0');
    if (!bytes.empty())
        file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

} // namespace

std::span<const TMeshFileVertex> TMeshFile::Frame(std::int32_t Index) const {
    if (Index < 0 || Index >= FrameCount || VertexCount < 0)
        return {};
    const auto count = static_cast<std::size_t>(VertexCount);
    // A mesh put together by hand may hold fewer vertices than its counts say.
    if ((static_cast<std::size_t>(Index) + 1) * count > Vertices.size())
        return {};
    return std::span<const TMeshFileVertex>(Vertices).subspan(static_cast<std::size_t>(Index) * count, count);
}

std::filesystem::path AnimationFileFor(const std::filesystem::path& DataFile) {
    std::string name = DataFile.filename().string();
    if (name.size() < 5)
        return {};
    const auto tail = name.size() - 5;
    const auto lower = [&](std::size_t At) { return std::tolower(static_cast<unsigned char>(name[At])); };
    if (name[tail] != '_' || lower(tail + 1) != 'd' || name[tail + 2] != '.' || name[tail + 3] != '3' ||
        lower(tail + 4) != 'd')
        return {};
    name[tail + 1] = name[tail + 1] == 'D' ? 'A' : 'a';
    return DataFile.parent_path() / PathFromUtf8(name);
}

TMeshFile ParseMeshFiles(std::string_view Data, std::string_view Animation, const std::string& DataName,
                         const std::string& AnimationName, const TMeshReadOptions& Options) {
    TMeshFile mesh;
    if (Data.size() < kDataHeaderSize)
        Fail(DataName, std::to_string(Data.size()) + " bytes are too few for the 48-byte header");
    const std::uint32_t triangles = U16(Data, 0);
    const std::uint32_t vertices = U16(Data, 2);
    if (Data.size() < kDataHeaderSize + std::size_t{triangles} * kTriangleRecordSize)
        Fail(DataName, std::to_string(triangles) + " triangles need " +
                           std::to_string(kDataHeaderSize + std::size_t{triangles} * kTriangleRecordSize) +
                           " bytes, the file has " + std::to_string(Data.size()));
    if (Animation.size() < kAnimationHeaderSize)
        Fail(AnimationName, std::to_string(Animation.size()) + " bytes are too few for the 4-byte header");
    const std::uint32_t frames = U16(Animation, 0);
    const std::uint32_t frameSizeField = U16(Animation, 2);
    if (Animation.size() - kAnimationHeaderSize > Options.MaxAnimationBytes)
        Fail(AnimationName, std::to_string(Animation.size()) + " bytes exceed the limit of " +
                                std::to_string(Options.MaxAnimationBytes));
    mesh.Format = ChooseFormat(vertices, frames, frameSizeField, Animation.size(), Options, AnimationName);
    mesh.VertexCount = static_cast<std::int32_t>(vertices);
    mesh.FrameCount = static_cast<std::int32_t>(frames);

    mesh.Triangles.resize(triangles);
    std::size_t at = kDataHeaderSize;
    for (std::uint32_t i = 0; i < triangles; ++i, at += kTriangleRecordSize) {
        TMeshFileTriangle& t = mesh.Triangles[i];
        for (std::size_t c = 0; c < 3; ++c) {
            t.Vertex[c] = static_cast<std::uint16_t>(U16(Data, at + 2 * c));
            if (t.Vertex[c] >= vertices)
                Fail(DataName, "triangle " + std::to_string(i) + " uses vertex " + std::to_string(t.Vertex[c]) +
                                   " of " + std::to_string(vertices));
            t.U[c] = static_cast<std::uint8_t>(U8(Data, at + 8 + 2 * c));
            t.V[c] = static_cast<std::uint8_t>(U8(Data, at + 9 + 2 * c));
        }
        t.Type = static_cast<std::uint8_t>(U8(Data, at + 6));
        t.Color = static_cast<std::uint8_t>(U8(Data, at + 7));
        t.TextureNum = static_cast<std::uint8_t>(U8(Data, at + 14));
        t.Flags = static_cast<std::uint8_t>(U8(Data, at + 15));
    }

    // ChooseFormat checked these bytes against the file's length.
    mesh.Vertices.resize(std::size_t{frames} * vertices);
    at = kAnimationHeaderSize;
    for (auto& v : mesh.Vertices) {
        if (mesh.Format == mfDeusEx) {
            v = {SignExtend(U16(Animation, at), 16), SignExtend(U16(Animation, at + 2), 16),
                 SignExtend(U16(Animation, at + 4), 16)};
            at += 8;
        } else {
            const std::uint32_t word = U32(Animation, at);
            v = {SignExtend(word, 11), SignExtend(word >> 11, 11), SignExtend(word >> 22, 10)};
            at += 4;
        }
    }
    return mesh;
}

TMeshFile ReadMeshFiles(const std::filesystem::path& DataFile, const std::filesystem::path& AnimationFile,
                        const TMeshReadOptions& Options) {
    // Bytes beyond what the 16-bit counts can describe are never looked at.
    const std::string data = ReadUpTo(DataFile, kMaxDataFileSize, true);
    const std::string animation = ReadUpTo(AnimationFile, Options.MaxAnimationBytes + kAnimationHeaderSize, false);
    return ParseMeshFiles(data, animation, DataFile.string(), AnimationFile.string(), Options);
}

TMeshFile BuildMeshFiles(TMesh& Mesh, TMeshOrigin Origin, TMeshLayout& Layout) {
    CheckMeshFilesFit(Mesh);
    Layout = ComputeMeshLayout(Mesh, Origin);
    TMeshReadOptions options;
    options.Format = Mesh.Format;
    return ParseMeshFiles(BuildDataFile(Mesh, Layout), BuildAnimationFile(Mesh, Layout), "(data file in memory)",
                          "(animation file in memory)", options);
}

} // namespace polyforge
