// Reading the data file and the animation file of a vertex mesh.

#include "mesh/MeshReader.h"

#include "mesh/MeshFiles.h"
#include "packages/ByteReader.h"
#include "packages/PackageErrors.h"
#include "support/Errors.h"
#include "support/PathText.h"
#include "support/ReadOnlyFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace polyforge {
namespace {

constexpr std::size_t KDataHeaderSize = 48;
constexpr std::size_t KTriangleRecordSize = 16;
constexpr std::size_t KAnimationHeaderSize = 4;
// The largest data file the 16-bit triangle count describes.
constexpr std::size_t KMaxDataFileSize = KDataHeaderSize + KTriangleRecordSize * 65535;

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

std::span<const std::uint8_t> Bytes(std::string_view Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// Whether the animation file's frame size field and length fit Format.
bool Fits(TMeshFormat Format, std::uint32_t VertexCount, std::uint32_t Frames,
          std::uint32_t FrameSizeField, std::uint64_t Size, bool Exact) {
    const std::uint64_t frameSize = std::uint64_t{VertexCount} * EntrySize(Format);
    if ((frameSize & 0xFFFF) != FrameSizeField)
        return false;
    const std::uint64_t need = KAnimationHeaderSize + frameSize * Frames;
    return Exact ? Size == need : Size >= need;
}

TMeshFormat ChooseFormat(std::uint32_t VertexCount, std::uint32_t Frames,
                         std::uint32_t FrameSizeField, std::uint64_t Size,
                         const TMeshReadOptions& Options, const std::string& Name) {
    const auto describe = [&] {
        return "frame size " + std::to_string(FrameSizeField) + " and " + std::to_string(Size) +
               " bytes for " + std::to_string(Frames) + " frames of " +
               std::to_string(VertexCount) + " vertices";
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

// The data file's counts and triangles.
void ParseData(TByteReader Data, const std::string& DataName, TMeshFile& Mesh) {
    if (Data.Size() < KDataHeaderSize)
        Fail(DataName, std::to_string(Data.Size()) + " bytes are too few for the 48-byte header");
    const std::uint32_t triangles = Data.ReadWord("triangle count");
    const std::uint32_t vertices = Data.ReadWord("vertex count");
    const std::size_t need = KDataHeaderSize + std::size_t{triangles} * KTriangleRecordSize;
    if (Data.Size() < need)
        Fail(DataName, std::to_string(triangles) + " triangles need " + std::to_string(need) +
                           " bytes, the file has " + std::to_string(Data.Size()));
    Mesh.VertexCount = static_cast<std::int32_t>(vertices);
    Mesh.Triangles.resize(triangles);
    Data.Seek(KDataHeaderSize);
    for (std::uint32_t i = 0; i < triangles; ++i) {
        TMeshFileTriangle& t = Mesh.Triangles[i];
        for (std::size_t c = 0; c < 3; ++c) {
            t.Vertex[c] = Data.ReadWord("triangle vertex");
            if (t.Vertex[c] >= vertices)
                Fail(DataName, "triangle " + std::to_string(i) + " uses vertex " +
                                   std::to_string(t.Vertex[c]) + " of " + std::to_string(vertices));
        }
        t.Type = Data.ReadByte("triangle type");
        t.Color = Data.ReadByte("triangle colour");
        for (std::size_t c = 0; c < 3; ++c) {
            t.U[c] = Data.ReadByte("texture coordinate");
            t.V[c] = Data.ReadByte("texture coordinate");
        }
        t.TextureNum = Data.ReadByte("texture number");
        t.Flags = Data.ReadByte("triangle flags");
    }
}

// The animation header: frames and the frame size field; the format from them and Size.
void ParseAnimationHeader(TByteReader Header, std::uint64_t Size, const std::string& AnimationName,
                          const TMeshReadOptions& Options, TMeshFile& Mesh) {
    if (Size < KAnimationHeaderSize)
        Fail(AnimationName, std::to_string(Size) + " bytes are too few for the 4-byte header");
    const std::uint32_t frames = Header.ReadWord("frame count");
    const std::uint32_t frameSizeField = Header.ReadWord("frame size");
    if (Size - KAnimationHeaderSize > Options.MaxAnimationBytes)
        Fail(AnimationName, std::to_string(Size) + " bytes exceed the limit of " +
                                std::to_string(Options.MaxAnimationBytes));
    Mesh.Format = ChooseFormat(static_cast<std::uint32_t>(Mesh.VertexCount), frames, frameSizeField,
                               Size, Options, AnimationName);
    Mesh.FrameCount = static_cast<std::int32_t>(frames);
}

// The frames Options asks for, within the file's: the first and how many.
std::pair<std::int32_t, std::int32_t> ChosenFrames(const TMeshFile& Mesh,
                                                   const TMeshReadOptions& Options) {
    const std::int32_t first = std::clamp(Options.FirstFrame, 0, Mesh.FrameCount);
    const std::int32_t left = Mesh.FrameCount - first;
    return {first, std::clamp(Options.DecodedFrames.value_or(left), 0, left)};
}

std::size_t FrameSize(const TMeshFile& Mesh) {
    return static_cast<std::size_t>(Mesh.VertexCount) * EntrySize(Mesh.Format);
}

// The vertices of the chosen frames from their bytes (ChooseFormat checked the length).
void ParseFrames(TByteReader Frames, std::int32_t First, std::int32_t Count, TMeshFile& Mesh) {
    Mesh.FirstFrame = First;
    Mesh.Vertices.resize(static_cast<std::size_t>(Count) *
                         static_cast<std::size_t>(Mesh.VertexCount));
    for (auto& v : Mesh.Vertices) {
        if (Mesh.Format == mfDeusEx) {
            const std::uint32_t x = Frames.ReadWord("vertex"), y = Frames.ReadWord("vertex");
            const std::uint32_t z = Frames.ReadWord("vertex");
            Frames.Skip(2, "vertex");
            v = {SignExtend(x, 16), SignExtend(y, 16), SignExtend(z, 16)};
        } else {
            const std::uint32_t word = Frames.ReadDword("vertex");
            v = {SignExtend(word, 11), SignExtend(word >> 11, 11), SignExtend(word >> 22, 10)};
        }
    }
}

// The cursor's own error, which the checks before it leave for a fault of this reader, still
// names the file.
template <class TBody> void ReadingFile(const std::string& Name, TBody&& Body) {
    try {
        Body();
    } catch (const EUTReadError& e) {
        Fail(Name, e.what());
    }
}

// The file's bytes, at most Limit of them.
std::string ReadUpTo(const std::filesystem::path& File, std::uint64_t Limit) {
    TReadOnlyFile file;
    file.Open(File);
    std::string bytes(static_cast<std::size_t>(std::min(file.Size(), Limit)), '\0');
    if (!bytes.empty())
        file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

} // namespace

std::span<const TMeshFileVertex> TMeshFile::Frame(std::int32_t Index) const {
    if (Index < FirstFrame || Index >= FrameCount || VertexCount < 0)
        return {};
    const auto count = static_cast<std::size_t>(VertexCount);
    const auto at = static_cast<std::size_t>(Index - FirstFrame);
    // A mesh put together by hand may hold fewer vertices than its counts say.
    if ((at + 1) * count > Vertices.size())
        return {};
    return std::span<const TMeshFileVertex>(Vertices).subspan(at * count, count);
}

std::filesystem::path AnimationFileFor(const std::filesystem::path& DataFile) {
    std::string name = DataFile.filename().string();
    if (name.size() < 5)
        return {};
    const auto tail = name.size() - 5;
    const auto lower = [&](std::size_t At) {
        return std::tolower(static_cast<unsigned char>(name[At]));
    };
    if (name[tail] != '_' || lower(tail + 1) != 'd' || name[tail + 2] != '.' ||
        name[tail + 3] != '3' || lower(tail + 4) != 'd')
        return {};
    name[tail + 1] = name[tail + 1] == 'D' ? 'A' : 'a';
    return DataFile.parent_path() / PathFromUtf8(name);
}

TMeshFile ParseMeshFiles(std::string_view Data, std::string_view Animation,
                         const std::string& DataName, const std::string& AnimationName,
                         const TMeshReadOptions& Options) {
    TMeshFile mesh;
    ReadingFile(DataName, [&] { ParseData(TByteReader(Bytes(Data)), DataName, mesh); });
    ReadingFile(AnimationName, [&] {
        ParseAnimationHeader(TByteReader(Bytes(Animation)), Animation.size(), AnimationName,
                             Options, mesh);
        const auto [first, count] = ChosenFrames(mesh, Options);
        const std::size_t at =
            KAnimationHeaderSize + static_cast<std::size_t>(first) * FrameSize(mesh);
        ParseFrames(TByteReader(Bytes(Animation.substr(at)), at), first, count, mesh);
    });
    return mesh;
}

TMeshFile ReadMeshFiles(const std::filesystem::path& DataFile,
                        const std::filesystem::path& AnimationFile,
                        const TMeshReadOptions& Options) {
    TMeshFile mesh;
    const std::string dataName = DataFile.string(), animationName = AnimationFile.string();
    {
        // Bytes beyond what the 16-bit counts can describe are never looked at.
        const std::string data = ReadUpTo(DataFile, KMaxDataFileSize);
        ReadingFile(dataName, [&] { ParseData(TByteReader(Bytes(data)), dataName, mesh); });
    }
    TReadOnlyFile file;
    file.Open(AnimationFile);
    std::uint8_t header[KAnimationHeaderSize] = {};
    if (file.Size() >= KAnimationHeaderSize)
        file.ReadAt(0, header, sizeof header);
    ReadingFile(animationName, [&] {
        ParseAnimationHeader(TByteReader(header, sizeof header), file.Size(), animationName,
                             Options, mesh);
        // Only the chosen frames are read: their size is checked against the file's above.
        const auto [first, count] = ChosenFrames(mesh, Options);
        const std::uint64_t at =
            KAnimationHeaderSize + static_cast<std::uint64_t>(first) * FrameSize(mesh);
        std::vector<std::uint8_t> frames(static_cast<std::size_t>(count) * FrameSize(mesh));
        if (!frames.empty())
            file.ReadAt(at, frames.data(), frames.size());
        ParseFrames(TByteReader(frames.data(), frames.size(), at), first, count, mesh);
    });
    return mesh;
}

TMeshFile BuildMeshFiles(TMesh& Mesh, TMeshOrigin Origin, TMeshLayout& Layout) {
    CheckMeshFilesFit(Mesh);
    Layout = ComputeMeshLayout(Mesh, Origin);
    TMeshReadOptions options;
    options.Format = Mesh.Format;
    return ParseMeshFiles(BuildDataFile(Mesh, Layout), BuildAnimationFile(Mesh, Layout),
                          "(data file in memory)", "(animation file in memory)", options);
}

} // namespace polyforge
