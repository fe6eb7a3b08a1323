#pragma once
// Builds package files in memory for tests, fuzz seeds, benchmarks and examples: the header,
// name, import and export tables of file versions 61 to 69, and property lists in every tag
// form. The layout of what was built is reported so tests can damage chosen bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace polyforge::testkit {

inline constexpr uint32_t KPackageTag = 0x9E2A83C1u;
inline constexpr uint32_t KStateFrameFlag = 0x02000000u;
// Object flags the game gives ordinary exports (public, standalone, load for client/server/edit).
inline constexpr uint32_t KDefaultObjectFlags = 0x00070004u;
inline constexpr uint32_t KDefaultNameFlags = 0x00070010u;

// The shortest compact index for a value (1 to 5 bytes).
std::vector<uint8_t> EncodeCompactIndex(int32_t value);

// Little-endian byte sink.
class ByteWriter {
public:
    void Byte(uint8_t value) { FData.push_back(value); }
    void Word(uint16_t value);
    void Int(int32_t value);
    void UInt(uint32_t value) { Int(static_cast<int32_t>(value)); }
    void Float(float value);
    void Compact(int32_t value);
    void Bytes(std::span<const uint8_t> bytes);
    void Text(std::string_view text);
    void Zeros(std::size_t count) { FData.insert(FData.end(), count, 0); }
    void PatchInt(std::size_t at, int32_t value);

    std::size_t Size() const { return FData.size(); }
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }

private:
    std::vector<uint8_t> FData;
};

// Patches a little-endian 32-bit value into bytes that were already built.
void PatchInt32(std::vector<uint8_t>& bytes, std::size_t at, int32_t value);

// The serial data of one export. OffsetFixups lists the positions of 32-bit fields that hold
// a position inside Bytes; the package adds the object's file offset when it is laid out.
struct TObjectData {
    std::vector<uint8_t> Bytes;
    std::vector<std::size_t> OffsetFixups;
};

// Serial data being written: a ByteWriter that can also store file offsets of its own bytes.
class ObjectWriter : public ByteWriter {
public:
    // A 32-bit field holding the file offset of position PositionInObject of this object.
    void FileOffsetOf(std::size_t PositionInObject);
    // Points an earlier FileOffsetOf field (at FieldAt) at another position.
    void RepointFileOffset(std::size_t FieldAt, std::size_t PositionInObject);
    void StateFrame(int32_t Node, int32_t StateNode, uint64_t ProbeMask, int32_t LatchAction,
                    int32_t CodeOffset);
    TObjectData Finish() &&;

private:
    std::vector<std::size_t> FFixups;
};

// How a property tag stores its size: a fixed code for sizes 1, 2, 4, 12 and 16, or a size of
// one, two or four bytes after the tag. Auto takes the fixed code when it fits, else the
// smallest size field.
enum class TSizeForm { Auto, Fixed, Byte, Word, Int };

// How an array index is stored: one byte (below 0x80), two bytes (below 0x4000) or four.
enum class TIndexForm { Auto, OneByte, TwoBytes, FourBytes };

struct TArrayIndex {
    int32_t Value = -1; // -1: the tag has no array index
    TIndexForm Form = TIndexForm::Auto;
};

// Tag bytes for an array index of the given form.
std::vector<uint8_t> EncodeArrayIndex(int32_t value, TIndexForm form);

class PackageWriter;

// Writes one object's property list. Every call appends one tag and its value; Finish adds
// the terminating "None".
class PropertyListBuilder {
public:
    explicit PropertyListBuilder(PackageWriter& package) : FPackage(package) {}

    PropertyListBuilder& Byte(std::string_view name, uint8_t value, TArrayIndex index = {},
                              TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& Int(std::string_view name, int32_t value, TArrayIndex index = {},
                             TSizeForm form = TSizeForm::Auto);
    // The value lives in the tag's array flag; no index is ever stored.
    PropertyListBuilder& Bool(std::string_view name, bool value);
    PropertyListBuilder& Float(std::string_view name, float value, TArrayIndex index = {},
                               TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& Object(std::string_view name, int32_t reference, TArrayIndex index = {},
                                TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& NameValue(std::string_view name, std::string_view value,
                                   TArrayIndex index = {}, TSizeForm form = TSizeForm::Auto);
    // Type 7: the text and a zero byte, sized by the tag.
    PropertyListBuilder& String(std::string_view name, std::string_view text,
                                TArrayIndex index = {}, TSizeForm form = TSizeForm::Auto);
    // Type 13: its own compact length (text plus zero byte), then the bytes.
    PropertyListBuilder& Str(std::string_view name, std::string_view text, TArrayIndex index = {},
                             TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& Struct(std::string_view name, std::string_view structName,
                                std::span<const uint8_t> value, TArrayIndex index = {},
                                TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& Color(std::string_view name, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                               TArrayIndex index = {});
    PropertyListBuilder& Vector(std::string_view name, float x, float y, float z,
                                TArrayIndex index = {});
    PropertyListBuilder& Rotator(std::string_view name, int32_t pitch, int32_t yaw, int32_t roll,
                                 TArrayIndex index = {});
    PropertyListBuilder& PointRegion(std::string_view name, int32_t zone, int32_t leaf,
                                     int32_t zoneNumber, TSizeForm form = TSizeForm::Auto);
    PropertyListBuilder& Scale(std::string_view name, float x, float y, float z, float sheerRate,
                               uint8_t sheerAxis);
    PropertyListBuilder& Plane(std::string_view name, std::string_view structName, float x, float y,
                               float z, float w);

    // Any tag: a type code (also the ones the reader cannot read), a stored size that may
    // differ from the value's length, and raw value bytes. For hostile lists.
    PropertyListBuilder& Raw(std::string_view name, uint8_t type, uint32_t storedSize,
                             std::span<const uint8_t> value, TArrayIndex index = {},
                             TSizeForm form = TSizeForm::Auto, std::string_view structName = {});
    // Bytes as they stand, for tags no helper can make (a bad name index, a cut tag).
    PropertyListBuilder& Bytes(std::span<const uint8_t> bytes);

    // The list with its "None" terminator.
    std::vector<uint8_t> Finish();
    // The list so far, without a terminator.
    const std::vector<uint8_t>& Partial() const { return FOut.Data(); }

private:
    void Tag(std::string_view name, uint8_t type, uint32_t size, bool arrayFlag, TArrayIndex index,
             TSizeForm form, std::string_view structName);

    PackageWriter& FPackage;
    ByteWriter FOut;
};

struct TExportRow {
    int32_t Class = 0; // object reference; 0 for a class
    int32_t Super = 0;
    int32_t Outer = 0;
    int32_t Name = 0; // name index
    uint32_t Flags = KDefaultObjectFlags;
    TObjectData Data;
    // Values written instead of the real ones, for damaged tables.
    std::optional<int32_t> SerialSizeOverride;
    std::optional<int32_t> SerialOffsetOverride;
};

struct TImportRow {
    int32_t ClassPackage = 0; // name indices
    int32_t ClassName = 0;
    int32_t Outer = 0; // object reference
    int32_t ObjectName = 0;
};

// Where the parts of a built package lie.
struct TPackageLayout {
    std::size_t NameTableOffset = 0;
    std::size_t ImportTableOffset = 0;
    std::size_t ExportTableOffset = 0;
    std::size_t HeritageTableOffset = 0; // below version 68 only
    std::vector<std::size_t> NameEntryOffsets;
    std::vector<std::size_t> ImportRowOffsets;
    std::vector<std::size_t> ExportRowOffsets;
    std::vector<std::size_t> ExportDataOffsets;
    std::size_t FileSize = 0;
};

struct TBuiltPackage {
    std::vector<uint8_t> Bytes;
    TPackageLayout Layout;
};

// Header field offsets, for patching.
namespace HeaderOffset {
inline constexpr std::size_t KTag = 0, KFileVersion = 4, KLicenseeVersion = 6, KPackageFlags = 8,
                             KNameCount = 12, KNameOffset = 16, KExportCount = 20,
                             KExportOffset = 24, KImportCount = 28, KImportOffset = 32,
                             KHeritageCount = 36, KHeritageOffset = 40, KGuid = 36,
                             KGenerationCount = 52, KGenerations = 56;
}

// One package file being built. The file holds, in this order: header, name table, export
// data, import table, export table, and below version 68 the heritage table (the name table
// may be moved to the end).
class PackageWriter {
public:
    explicit PackageWriter(uint16_t fileVersion = 69, uint16_t licenseeVersion = 0);

    uint16_t FileVersion() const { return FFileVersion; }
    void SetPackageFlags(uint32_t flags) { FPackageFlags = flags; }

    // The index of the name, added when no entry is spelled exactly so.
    int32_t Name(std::string_view name, uint32_t flags = KDefaultNameFlags);
    // Always a new entry, also for a name already present.
    int32_t AddName(std::string_view name, uint32_t flags = KDefaultNameFlags);
    // An entry of pre-encoded bytes (name and flags), for lengths no real name has.
    int32_t AddRawName(std::vector<uint8_t> entry);
    std::size_t NameCount() const { return FNames.size(); }
    // The names as added (raw entries as an unmatchable placeholder).
    const std::vector<std::string>& NameTexts() const { return FNameTexts; }

    // The reference of a new import row.
    int32_t AddImport(std::string_view classPackage, std::string_view className,
                      std::string_view objectName, int32_t outer = 0);
    int32_t AddImport(const TImportRow& row);
    // The import of a package (Core.Package), reused.
    int32_t ImportPackage(std::string_view package);
    // The import of a class of a package, for example Engine.Texture, reused.
    int32_t ImportClass(std::string_view package, std::string_view className);
    // ImportClass of the package that defines the class, for the classes tests use.
    int32_t ClassReference(std::string_view className);

    // The reference of a new export row.
    int32_t AddExport(TExportRow row);
    int32_t AddExport(std::string_view className, std::string_view name, int32_t outer,
                      TObjectData data, uint32_t flags = KDefaultObjectFlags);
    // A group (an export of class Package) holding only an empty property list.
    int32_t AddGroup(std::string_view name, int32_t outer = 0);
    TExportRow& Export(int32_t reference);
    TImportRow& Import(int32_t reference);
    std::size_t ExportCount() const { return FExports.size(); }
    std::size_t ImportCount() const { return FImports.size(); }
    // The reference the next AddExport returns.
    int32_t NextExportReference() const { return static_cast<int32_t>(FExports.size()) + 1; }

    // Version 68 and above: the generations of the header; by default one of the final counts.
    void SetGenerations(std::vector<std::pair<int32_t, int32_t>> generations);
    // Below version 68: the heritage GUIDs; by default one.
    void SetHeritage(std::vector<std::array<uint8_t, 16>> heritage);
    // Puts the name table at the end of the file instead of after the header.
    void SetNameTableLast(bool last) { FNameTableLast = last; }

    TBuiltPackage BuildWithLayout() const;
    std::vector<uint8_t> Build() const { return BuildWithLayout().Bytes; }
    // Writes Build() to a file (through a temporary name beside it).
    void Write(const std::filesystem::path& path) const;

private:
    uint16_t FFileVersion;
    uint16_t FLicenseeVersion;
    uint32_t FPackageFlags = 1;
    std::vector<std::vector<uint8_t>> FNames; // encoded entries
    std::vector<std::string> FNameTexts;
    std::vector<TImportRow> FImports;
    std::vector<TExportRow> FExports;
    std::optional<std::vector<std::pair<int32_t, int32_t>>> FGenerations;
    std::vector<std::array<uint8_t, 16>> FHeritage;
    bool FNameTableLast = false;
};

// A property list with only "None", the data of objects without properties.
std::vector<uint8_t> EmptyPropertyList(PackageWriter& package);

// Writes bytes to a file through a temporary name beside it.
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace polyforge::testkit
