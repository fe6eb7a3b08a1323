#include "testkit/PackageWriter.h"

#include "support/Errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace polyforge::testkit {

std::vector<uint8_t> EncodeCompactIndex(int32_t value) {
    std::vector<uint8_t> out;
    const bool negative = value < 0;
    // Widen first: the magnitude of the most negative value does not fit in 32 bits.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                  : static_cast<uint64_t>(value);
    uint8_t first = static_cast<uint8_t>(magnitude & 0x3F);
    if (negative)
        first |= 0x80;
    magnitude >>= 6;
    if (magnitude != 0)
        first |= 0x40;
    out.push_back(first);
    for (int i = 1; i < 4 && magnitude != 0; ++i) {
        uint8_t b = static_cast<uint8_t>(magnitude & 0x7F);
        magnitude >>= 7;
        if (magnitude != 0)
            b |= 0x80;
        out.push_back(b);
    }
    if (magnitude != 0)
        out.push_back(static_cast<uint8_t>(magnitude & 0xFF));
    return out;
}

std::vector<uint8_t> EncodeArrayIndex(int32_t value, TIndexForm form) {
    if (form == TIndexForm::Auto)
        form = value < 0x80 ? TIndexForm::OneByte
                            : (value < 0x4000 ? TIndexForm::TwoBytes : TIndexForm::FourBytes);
    const auto v = static_cast<uint32_t>(value);
    switch (form) {
    case TIndexForm::OneByte:
        return {static_cast<uint8_t>(v & 0x7F)};
    case TIndexForm::TwoBytes:
        return {static_cast<uint8_t>(0x80 | ((v >> 8) & 0x3F)), static_cast<uint8_t>(v & 0xFF)};
    case TIndexForm::FourBytes:
    case TIndexForm::Auto:
        break;
    }
    return {static_cast<uint8_t>(0xC0 | ((v >> 24) & 0x3F)), static_cast<uint8_t>((v >> 16) & 0xFF),
            static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>(v & 0xFF)};
}

void ByteWriter::Word(uint16_t value) {
    Byte(static_cast<uint8_t>(value & 0xFF));
    Byte(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::Int(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        Byte(static_cast<uint8_t>((v >> shift) & 0xFF));
}

void ByteWriter::Float(float value) {
    UInt(std::bit_cast<uint32_t>(value));
}

void ByteWriter::Compact(int32_t value) {
    Bytes(EncodeCompactIndex(value));
}

void ByteWriter::Bytes(std::span<const uint8_t> bytes) {
    FData.insert(FData.end(), bytes.begin(), bytes.end());
}

void ByteWriter::Text(std::string_view text) {
    FData.insert(FData.end(), text.begin(), text.end());
}

void ByteWriter::PatchInt(std::size_t at, int32_t value) {
    PatchInt32(FData, at, value);
}

void PatchInt32(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
    if (at > bytes.size() || bytes.size() - at < 4)
        throw std::out_of_range("PatchInt32 past the end of the bytes");
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

void ObjectWriter::FileOffsetOf(std::size_t PositionInObject) {
    FFixups.push_back(Size());
    Int(static_cast<int32_t>(PositionInObject));
}

void ObjectWriter::RepointFileOffset(std::size_t FieldAt, std::size_t PositionInObject) {
    PatchInt(FieldAt, static_cast<int32_t>(PositionInObject));
}

void ObjectWriter::StateFrame(int32_t Node, int32_t StateNode, uint64_t ProbeMask,
                              int32_t LatchAction, int32_t CodeOffset) {
    Compact(Node);
    Compact(StateNode);
    UInt(static_cast<uint32_t>(ProbeMask & 0xFFFFFFFFu));
    UInt(static_cast<uint32_t>(ProbeMask >> 32));
    Int(LatchAction);
    if (Node != 0)
        Compact(CodeOffset);
}

TObjectData ObjectWriter::Finish() && {
    return TObjectData{std::move(Data()), std::move(FFixups)};
}

// ---- properties

namespace {

constexpr uint8_t KTypeByte = 1, KTypeInt = 2, KTypeBool = 3, KTypeFloat = 4, KTypeObject = 5,
                  KTypeName = 6, KTypeString = 7, KTypeStruct = 10, KTypeStr = 13;

uint8_t FixedSizeCode(uint32_t size) {
    switch (size) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 12:
        return 3;
    case 16:
        return 4;
    default:
        return 0xFF;
    }
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    ByteWriter w;
    for (float f : values)
        w.Float(f);
    return w.Data();
}

} // namespace

void PropertyListBuilder::Tag(std::string_view name, uint8_t type, uint32_t size, bool arrayFlag,
                              TArrayIndex index, TSizeForm form, std::string_view structName) {
    FOut.Compact(FPackage.Name(name));
    if (form == TSizeForm::Auto) {
        if (FixedSizeCode(size) != 0xFF)
            form = TSizeForm::Fixed;
        else if (size <= 0xFF)
            form = TSizeForm::Byte;
        else if (size <= 0xFFFF)
            form = TSizeForm::Word;
        else
            form = TSizeForm::Int;
    }
    uint8_t code = 0;
    switch (form) {
    case TSizeForm::Fixed:
        code = FixedSizeCode(size);
        if (code == 0xFF)
            throw std::logic_error("no fixed size code for this size");
        break;
    case TSizeForm::Byte:
        if (size > 0xFF)
            throw std::logic_error("size does not fit a size byte");
        code = 5;
        break;
    case TSizeForm::Word:
        if (size > 0xFFFF)
            throw std::logic_error("size does not fit a size word");
        code = 6;
        break;
    case TSizeForm::Int:
    case TSizeForm::Auto:
        code = 7;
        break;
    }
    const bool hasIndex = index.Value >= 0;
    uint8_t info = static_cast<uint8_t>((type & 0x0F) | (code << 4));
    if (arrayFlag || hasIndex)
        info |= 0x80;
    FOut.Byte(info);
    if (type == KTypeStruct)
        FOut.Compact(FPackage.Name(structName));
    if (code == 5)
        FOut.Byte(static_cast<uint8_t>(size));
    else if (code == 6)
        FOut.Word(static_cast<uint16_t>(size));
    else if (code == 7)
        FOut.UInt(size);
    if (hasIndex && type != KTypeBool)
        FOut.Bytes(EncodeArrayIndex(index.Value, index.Form));
}

PropertyListBuilder& PropertyListBuilder::Byte(std::string_view name, uint8_t value,
                                               TArrayIndex index, TSizeForm form) {
    Tag(name, KTypeByte, 1, false, index, form, {});
    FOut.Byte(value);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Int(std::string_view name, int32_t value,
                                              TArrayIndex index, TSizeForm form) {
    Tag(name, KTypeInt, 4, false, index, form, {});
    FOut.Int(value);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Bool(std::string_view name, bool value) {
    Tag(name, KTypeBool, 1, value, {}, TSizeForm::Fixed, {});
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Float(std::string_view name, float value,
                                                TArrayIndex index, TSizeForm form) {
    Tag(name, KTypeFloat, 4, false, index, form, {});
    FOut.Float(value);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Object(std::string_view name, int32_t reference,
                                                 TArrayIndex index, TSizeForm form) {
    const auto bytes = EncodeCompactIndex(reference);
    Tag(name, KTypeObject, static_cast<uint32_t>(bytes.size()), false, index, form, {});
    FOut.Bytes(bytes);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::NameValue(std::string_view name, std::string_view value,
                                                    TArrayIndex index, TSizeForm form) {
    const auto bytes = EncodeCompactIndex(FPackage.Name(value));
    Tag(name, KTypeName, static_cast<uint32_t>(bytes.size()), false, index, form, {});
    FOut.Bytes(bytes);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::String(std::string_view name, std::string_view text,
                                                 TArrayIndex index, TSizeForm form) {
    Tag(name, KTypeString, static_cast<uint32_t>(text.size() + 1), false, index, form, {});
    FOut.Text(text);
    FOut.Byte(0);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Str(std::string_view name, std::string_view text,
                                              TArrayIndex index, TSizeForm form) {
    const auto length = EncodeCompactIndex(static_cast<int32_t>(text.size() + 1));
    Tag(name, KTypeStr, static_cast<uint32_t>(length.size() + text.size() + 1), false, index, form,
        {});
    FOut.Bytes(length);
    FOut.Text(text);
    FOut.Byte(0);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Struct(std::string_view name, std::string_view structName,
                                                 std::span<const uint8_t> value, TArrayIndex index,
                                                 TSizeForm form) {
    Tag(name, KTypeStruct, static_cast<uint32_t>(value.size()), false, index, form, structName);
    FOut.Bytes(value);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Color(std::string_view name, uint8_t r, uint8_t g,
                                                uint8_t b, uint8_t a, TArrayIndex index) {
    const uint8_t bytes[] = {r, g, b, a};
    return Struct(name, "Color", bytes, index);
}

PropertyListBuilder& PropertyListBuilder::Vector(std::string_view name, float x, float y, float z,
                                                 TArrayIndex index) {
    return Struct(name, "Vector", FloatBytes({x, y, z}), index);
}

PropertyListBuilder& PropertyListBuilder::Rotator(std::string_view name, int32_t pitch, int32_t yaw,
                                                  int32_t roll, TArrayIndex index) {
    ByteWriter w;
    w.Int(pitch);
    w.Int(yaw);
    w.Int(roll);
    return Struct(name, "Rotator", w.Data(), index);
}

PropertyListBuilder& PropertyListBuilder::PointRegion(std::string_view name, int32_t zone,
                                                      int32_t leaf, int32_t zoneNumber,
                                                      TSizeForm form) {
    ByteWriter w;
    w.Compact(zone);
    w.Int(leaf);
    w.Compact(zoneNumber);
    return Struct(name, "PointRegion", w.Data(), {}, form);
}

PropertyListBuilder& PropertyListBuilder::Scale(std::string_view name, float x, float y, float z,
                                                float sheerRate, uint8_t sheerAxis) {
    auto bytes = FloatBytes({x, y, z, sheerRate});
    bytes.push_back(sheerAxis);
    return Struct(name, "Scale", bytes);
}

PropertyListBuilder& PropertyListBuilder::Plane(std::string_view name, std::string_view structName,
                                                float x, float y, float z, float w) {
    return Struct(name, structName, FloatBytes({x, y, z, w}));
}

PropertyListBuilder& PropertyListBuilder::Raw(std::string_view name, uint8_t type,
                                              uint32_t storedSize, std::span<const uint8_t> value,
                                              TArrayIndex index, TSizeForm form,
                                              std::string_view structName) {
    Tag(name, type, storedSize, false, index, form, structName);
    FOut.Bytes(value);
    return *this;
}

PropertyListBuilder& PropertyListBuilder::Bytes(std::span<const uint8_t> bytes) {
    FOut.Bytes(bytes);
    return *this;
}

std::vector<uint8_t> PropertyListBuilder::Finish() {
    FOut.Compact(FPackage.Name("None"));
    return std::move(FOut.Data());
}

std::vector<uint8_t> EmptyPropertyList(PackageWriter& package) {
    return PropertyListBuilder(package).Finish();
}

// ---- tables

PackageWriter::PackageWriter(uint16_t fileVersion, uint16_t licenseeVersion)
    : FFileVersion(fileVersion), FLicenseeVersion(licenseeVersion) {
    FHeritage.push_back({0x50, 0x6F, 0x6C, 0x79, 0x66, 0x6F, 0x72, 0x67, 0x65, 0x01, 0x02, 0x03,
                         0x04, 0x05, 0x06, 0x07});
}

int32_t PackageWriter::Name(std::string_view name, uint32_t flags) {
    for (std::size_t i = 0; i < FNameTexts.size(); ++i)
        if (FNameTexts[i] == name)
            return static_cast<int32_t>(i);
    return AddName(name, flags);
}

int32_t PackageWriter::AddName(std::string_view name, uint32_t flags) {
    ByteWriter w;
    if (FFileVersion >= 64)
        w.Compact(static_cast<int32_t>(name.size() + 1));
    w.Text(name);
    w.Byte(0);
    w.UInt(flags);
    FNames.push_back(std::move(w.Data()));
    FNameTexts.emplace_back(name);
    return static_cast<int32_t>(FNames.size() - 1);
}

int32_t PackageWriter::AddRawName(std::vector<uint8_t> entry) {
    FNames.push_back(std::move(entry));
    // A text no lookup matches, so Name() never returns this entry.
    FNameTexts.emplace_back(std::string(1, '\0') + "raw");
    return static_cast<int32_t>(FNames.size() - 1);
}

int32_t PackageWriter::AddImport(std::string_view classPackage, std::string_view className,
                                 std::string_view objectName, int32_t outer) {
    return AddImport(TImportRow{Name(classPackage), Name(className), outer, Name(objectName)});
}

int32_t PackageWriter::AddImport(const TImportRow& row) {
    FImports.push_back(row);
    return -static_cast<int32_t>(FImports.size());
}

int32_t PackageWriter::ImportPackage(std::string_view package) {
    const int32_t core = Name("Core"), packageClass = Name("Package"), name = Name(package);
    for (std::size_t i = 0; i < FImports.size(); ++i) {
        const auto& r = FImports[i];
        if (r.Outer == 0 && r.ClassPackage == core && r.ClassName == packageClass &&
            r.ObjectName == name)
            return -static_cast<int32_t>(i + 1);
    }
    return AddImport("Core", "Package", package, 0);
}

int32_t PackageWriter::ImportClass(std::string_view package, std::string_view className) {
    const int32_t outer = ImportPackage(package);
    const int32_t core = Name("Core"), classClass = Name("Class"), name = Name(className);
    for (std::size_t i = 0; i < FImports.size(); ++i) {
        const auto& r = FImports[i];
        if (r.Outer == outer && r.ClassPackage == core && r.ClassName == classClass &&
            r.ObjectName == name)
            return -static_cast<int32_t>(i + 1);
    }
    return AddImport("Core", "Class", className, outer);
}

int32_t PackageWriter::ClassReference(std::string_view className) {
    static constexpr std::string_view KCoreClasses[] = {"Package",  "Class", "Enum",       "Struct",
                                                        "Function", "State", "TextBuffer", "Const"};
    static constexpr std::string_view KFireClasses[] = {
        "FireTexture", "IceTexture", "WaterTexture", "WaveTexture", "WetTexture", "FractalTexture"};
    std::string_view package = "Engine";
    if (std::find(std::begin(KCoreClasses), std::end(KCoreClasses), className) !=
            std::end(KCoreClasses) ||
        className.ends_with("Property"))
        package = "Core";
    else if (std::find(std::begin(KFireClasses), std::end(KFireClasses), className) !=
             std::end(KFireClasses))
        package = "Fire";
    return ImportClass(package, className);
}

int32_t PackageWriter::AddExport(TExportRow row) {
    FExports.push_back(std::move(row));
    return static_cast<int32_t>(FExports.size());
}

int32_t PackageWriter::AddExport(std::string_view className, std::string_view name, int32_t outer,
                                 TObjectData data, uint32_t flags) {
    TExportRow row;
    row.Class = className.empty() ? 0 : ClassReference(className);
    row.Outer = outer;
    row.Name = Name(name);
    row.Flags = flags;
    row.Data = std::move(data);
    return AddExport(std::move(row));
}

int32_t PackageWriter::AddGroup(std::string_view name, int32_t outer) {
    return AddExport("Package", name, outer, TObjectData{EmptyPropertyList(*this), {}});
}

TExportRow& PackageWriter::Export(int32_t reference) {
    if (reference <= 0 || static_cast<std::size_t>(reference) > FExports.size())
        throw std::out_of_range("no export with this reference");
    return FExports[static_cast<std::size_t>(reference - 1)];
}

TImportRow& PackageWriter::Import(int32_t reference) {
    if (reference >= 0 ||
        static_cast<std::size_t>(-static_cast<int64_t>(reference)) > FImports.size())
        throw std::out_of_range("no import with this reference");
    return FImports[static_cast<std::size_t>(-static_cast<int64_t>(reference) - 1)];
}

void PackageWriter::SetGenerations(std::vector<std::pair<int32_t, int32_t>> generations) {
    FGenerations = std::move(generations);
}

void PackageWriter::SetHeritage(std::vector<std::array<uint8_t, 16>> heritage) {
    FHeritage = std::move(heritage);
}

TBuiltPackage PackageWriter::BuildWithLayout() const {
    TBuiltPackage built;
    TPackageLayout& layout = built.Layout;
    ByteWriter out;
    const bool newHeader = FFileVersion >= 68;
    const auto generations = FGenerations.value_or(std::vector<std::pair<int32_t, int32_t>>{
        {static_cast<int32_t>(FExports.size()), static_cast<int32_t>(FNames.size())}});

    out.UInt(KPackageTag);
    out.Word(FFileVersion);
    out.Word(FLicenseeVersion);
    out.UInt(FPackageFlags);
    for (int i = 0; i < 6; ++i)
        out.Int(0); // counts and offsets, patched below
    if (newHeader) {
        out.Bytes(FHeritage.empty() ? std::array<uint8_t, 16>{} : FHeritage.front());
        out.Int(static_cast<int32_t>(generations.size()));
        for (const auto& [exports, names] : generations) {
            out.Int(exports);
            out.Int(names);
        }
    } else {
        out.Int(static_cast<int32_t>(FHeritage.size()));
        out.Int(0); // heritage offset, patched below
    }

    const auto writeNames = [&] {
        layout.NameTableOffset = out.Size();
        for (const auto& entry : FNames) {
            layout.NameEntryOffsets.push_back(out.Size());
            out.Bytes(entry);
        }
    };
    if (!FNameTableLast)
        writeNames();

    for (const auto& row : FExports) {
        const std::size_t at = out.Size();
        layout.ExportDataOffsets.push_back(at);
        out.Bytes(row.Data.Bytes);
        for (std::size_t fix : row.Data.OffsetFixups) {
            const std::size_t field = at + fix;
            const auto& d = out.Data();
            const uint32_t inObject = static_cast<uint32_t>(d[field]) |
                                      (static_cast<uint32_t>(d[field + 1]) << 8) |
                                      (static_cast<uint32_t>(d[field + 2]) << 16) |
                                      (static_cast<uint32_t>(d[field + 3]) << 24);
            out.PatchInt(field, static_cast<int32_t>(inObject + at));
        }
    }

    layout.ImportTableOffset = out.Size();
    for (const auto& row : FImports) {
        layout.ImportRowOffsets.push_back(out.Size());
        out.Compact(row.ClassPackage);
        out.Compact(row.ClassName);
        out.Int(row.Outer);
        out.Compact(row.ObjectName);
    }

    layout.ExportTableOffset = out.Size();
    for (std::size_t i = 0; i < FExports.size(); ++i) {
        const auto& row = FExports[i];
        layout.ExportRowOffsets.push_back(out.Size());
        out.Compact(row.Class);
        out.Compact(row.Super);
        out.Int(row.Outer);
        out.Compact(row.Name);
        out.UInt(row.Flags);
        const int32_t size =
            row.SerialSizeOverride.value_or(static_cast<int32_t>(row.Data.Bytes.size()));
        out.Compact(size);
        if (size > 0)
            out.Compact(row.SerialOffsetOverride.value_or(
                static_cast<int32_t>(layout.ExportDataOffsets[i])));
    }

    if (!newHeader) {
        layout.HeritageTableOffset = out.Size();
        for (const auto& guid : FHeritage)
            out.Bytes(guid);
        out.PatchInt(HeaderOffset::KHeritageOffset,
                     static_cast<int32_t>(layout.HeritageTableOffset));
    }
    if (FNameTableLast)
        writeNames();

    out.PatchInt(HeaderOffset::KNameCount, static_cast<int32_t>(FNames.size()));
    out.PatchInt(HeaderOffset::KNameOffset, static_cast<int32_t>(layout.NameTableOffset));
    out.PatchInt(HeaderOffset::KExportCount, static_cast<int32_t>(FExports.size()));
    out.PatchInt(HeaderOffset::KExportOffset, static_cast<int32_t>(layout.ExportTableOffset));
    out.PatchInt(HeaderOffset::KImportCount, static_cast<int32_t>(FImports.size()));
    out.PatchInt(HeaderOffset::KImportOffset, static_cast<int32_t>(layout.ImportTableOffset));

    layout.FileSize = out.Size();
    built.Bytes = std::move(out.Data());
    return built;
}

void PackageWriter::Write(const std::filesystem::path& path) const {
    WriteBytes(path, Build());
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        if (out)
            out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            throw EInOutError("Cannot write " + temporary.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw EInOutError("Cannot rename " + temporary.string() + " to " + path.string());
    }
}

} // namespace polyforge::testkit
