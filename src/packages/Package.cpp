#include "packages/Package.h"

#include "packages/ByteBuffer.h"
#include "packages/PackageErrors.h"
#include "packages/PackageObject.h"
#include "packages/PackageText.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

namespace polyforge {

namespace {

// Holds the package's stream open for a scope.
struct TStreamOpen {
    TUTPackage& Package;
    explicit TStreamOpen(TUTPackage& P) : Package(P) { Package.OpenStream(); }
    ~TStreamOpen() { Package.CloseStream(); }
    TStreamOpen(const TStreamOpen&) = delete;
    TStreamOpen& operator=(const TStreamOpen&) = delete;
};

// Header layout.
constexpr std::size_t KHeaderReadSize = 4096;
constexpr uint16_t KFirstSizedNameVersion = 64;
constexpr uint16_t KFirstGenerationVersion = 68;

// The fewest bytes one entry can take, for checking counts before anything is allocated.
constexpr uint64_t KMinNameEntry = 5;  // empty name (1) + flags (4)
constexpr uint64_t KMinExportRow = 12; // 4 one-byte compact indices + two 32-bit fields
constexpr uint64_t KMinImportRow = 7;  // 3 one-byte compact indices + one 32-bit field
constexpr uint64_t KGuidSize = 16;
constexpr uint64_t KGenerationSize = 8;

// Initial window per entry; the window grows when a table is larger.
constexpr std::size_t KGuessNameEntry = 16;
constexpr std::size_t KGuessExportRow = 20;
constexpr std::size_t KGuessImportRow = 10;
constexpr std::size_t KMinWindowGrowth = 64 * 1024;
// Tables closer together than this are read with one read, the bytes between included:
// copying them costs less than another system call.
constexpr uint64_t KMaxTableGap = 16 * 1024;

} // namespace

// Windows onto the open file, filled with few large reads and grown on demand, from which
// the tables are parsed. One cursor is in use at a time: growing a window may move its bytes.
class TFileWindow final : public IByteWindowSource {
public:
    explicit TFileWindow(TUTPackage& Package) : FPackage(Package) {}

    // Reads Count bytes at Offset (clamped to the file) now, for a cursor At asks for later.
    void Prefetch(uint64_t Offset, uint64_t Count) {
        const uint64_t size = FPackage.StreamSize();
        if (Offset >= size)
            return;
        Count = std::min(Count, size - Offset);
        FRegions.push_back({Offset, {}});
        Fill(FRegions.back(), static_cast<std::size_t>(Count));
    }

    // Whether Offset lies in bytes already read.
    bool Loaded(uint64_t Offset) const { return FindRegion(Offset) != nullptr; }

    // A cursor over the file from Offset, with about Guess bytes read ahead unless a window
    // already holds Offset.
    TByteReader At(uint64_t Offset, std::size_t Guess) {
        const uint64_t size = FPackage.StreamSize();
        if (Offset > size)
            throw EUTInvalidData("Table offset " + std::to_string(Offset) +
                                 " lies past the end of the file (" + std::to_string(size) +
                                 " bytes)");
        FLimit = static_cast<std::size_t>(size - Offset);
        FCursorBase = Offset;
        FCurrent = FindRegion(Offset);
        if (!FCurrent) {
            FRegions.push_back({Offset, {}});
            FCurrent = &FRegions.back();
            Fill(*FCurrent, std::min<std::size_t>(Guess, FLimit));
        }
        const std::size_t skip = static_cast<std::size_t>(Offset - FCurrent->Base);
        return TByteReader(*this, FCurrent->Bytes.data() + skip, FCurrent->Bytes.size() - skip,
                           FLimit, FCursorBase);
    }

    bool Extend(std::size_t MinimumSize, const uint8_t*& Data, std::size_t& Size) override {
        if (!FCurrent || MinimumSize > FLimit)
            return false;
        const std::size_t skip = static_cast<std::size_t>(FCursorBase - FCurrent->Base);
        const std::size_t have = FCurrent->Bytes.size();
        const std::size_t wanted = std::max({skip + MinimumSize, have * 2, KMinWindowGrowth});
        Fill(*FCurrent, std::min(wanted, skip + FLimit));
        Data = FCurrent->Bytes.data() + skip;
        Size = FCurrent->Bytes.size() - skip;
        return true;
    }

private:
    struct TRegion {
        uint64_t Base;
        TByteBuffer Bytes;
    };

    TRegion* FindRegion(uint64_t Offset) {
        return const_cast<TRegion*>(std::as_const(*this).FindRegion(Offset));
    }
    const TRegion* FindRegion(uint64_t Offset) const {
        for (const auto& region : FRegions)
            if (Offset >= region.Base && Offset - region.Base < region.Bytes.size())
                return &region;
        return nullptr;
    }

    // Grows a region to NewSize bytes from its base, reading only the bytes it lacks.
    void Fill(TRegion& Region, std::size_t NewSize) {
        const std::size_t have = Region.Bytes.size();
        if (NewSize <= have)
            return;
        Region.Bytes.resize(NewSize);
        try {
            FPackage.ReadFileInto(Region.Base + have, Region.Bytes.data() + have, NewSize - have,
                                  "table data");
        } catch (...) {
            Region.Bytes.resize(have);
            throw;
        }
    }

    TUTPackage& FPackage;
    // Few (the header's and one or two for the tables); a deque keeps their addresses.
    std::deque<TRegion> FRegions;
    TRegion* FCurrent = nullptr;
    uint64_t FCursorBase = 0;
    std::size_t FLimit = 0;
};

// --- rows -------------------------------------------------------------------------------

TUTExportTableObjectData::TUTExportTableObjectData(TUTPackage& Package, int32_t ExportIndex)
    : FPackage(&Package), FExportIndex(ExportIndex) {}

TUTExportTableObjectData::~TUTExportTableObjectData() = default;

std::string TUTExportTableObjectData::GetClassName() const {
    return FPackage->GetObjectPath(1, ClassIndex);
}

std::string TUTExportTableObjectData::GetObjectName() const {
    return FPackage->GetName(ObjectNameIndex);
}

std::string TUTExportTableObjectData::GetGroupPath() const {
    return FPackage->GetObjectPath(-1, PackageIndex);
}

TUTObject& TUTExportTableObjectData::UTObject() {
    if (!FUTObject)
        CreateUTObject();
    return *FUTObject;
}

void TUTExportTableObjectData::CreateUTObject() {
    FUTObject = GetUTObjectClass(GetClassName())(*FPackage, FExportIndex);
}

void TUTExportTableObjectData::FreeUTObject() {
    FUTObject.reset();
}

std::string TUTImportTableObjectData::GetClassName() const {
    return FPackage->GetName(ClassNameIndex);
}

std::string TUTImportTableObjectData::GetObjectName() const {
    return FPackage->GetName(ObjectNameIndex);
}

std::string TUTImportTableObjectData::GetGroupPath() const {
    return FPackage->GetObjectPath(-1, PackageIndex);
}

// --- package ----------------------------------------------------------------------------

TUTPackage::TUTPackage(const std::filesystem::path& FileName) {
    if (!FileName.empty()) {
        FFileName = FileName;
        ReadTables();
    }
}

TUTPackage::~TUTPackage() {
    CloseStream();
    // Objects may still reach the package while they are freed.
    FExports.clear();
    FImports.clear();
}

void TUTPackage::Clear() {
    FNameMatches.Valid = false;
    FAhead.reset();
    FAheadSize = 0;
    FNames.clear();
    FExports.clear();
    FImports.clear();
    FHeritage.clear();
    FGenerations.clear();
    EnumNameCache.clear();
    DependencyCache.clear();
    FFileVersion = 0;
    FLicenseeVersion = 0;
    FPackageFlags = 0;
}

void TUTPackage::Load(const std::filesystem::path& FileName) {
    ReleaseObjects();
    CloseStream();
    Clear();
    FFileName = FileName;
    ReadTables();
}

void TUTPackage::OpenStream() {
    if (FOpenCount == 0) {
        FFile.Open(FFileName);
        FStreamSize = FFile.Size();
    }
    ++FOpenCount;
}

void TUTPackage::CloseStream() {
    if (FOpenCount <= 0)
        return;
    if (--FOpenCount == 0) {
        FFile.Close();
        FStreamSize = 0;
        // The file may change before it is opened again.
        FAhead.reset();
        FAheadSize = 0;
    }
}

std::shared_ptr<const TByteBuffer> TUTPackage::ReadAhead(uint64_t Offset, std::size_t Size,
                                                         const uint8_t*& Bytes) {
    // Opens of object reads alone say nothing of more objects to follow.
    if (FOpenCount <= FObjectReads || Size > KReadAheadSize / 2 || !FileHolds(Offset, Size))
        return nullptr;
    const bool held = FAhead && Offset >= FAheadOffset && Offset - FAheadOffset <= FAheadSize &&
                      Size <= FAheadSize - (Offset - FAheadOffset);
    if (!held) {
        const auto count =
            static_cast<std::size_t>(std::min<uint64_t>(KReadAheadSize, FStreamSize - Offset));
        // One read ahead at a time: while objects still hold the last one, this object is
        // read alone, so objects kept buffered never pin more than one read ahead.
        if (FAhead && FAhead.use_count() > 1)
            return nullptr;
        if (!FAhead)
            FAhead = std::make_shared<TByteBuffer>();
        FAheadSize = 0;
        try {
            FAheadBytes = ReadFileAligned(Offset, *FAhead, count, "object data");
        } catch (...) {
            FAhead.reset();
            throw;
        }
        FAheadSize = count;
        FAheadOffset = Offset;
    }
    Bytes = FAheadBytes + (Offset - FAheadOffset);
    return FAhead;
}

const uint8_t* TUTPackage::ReadFileAligned(uint64_t Offset, TByteBuffer& Buffer, std::size_t Count,
                                           std::string_view What) {
    constexpr std::size_t KSlack = KReadAlignment - 1;
    if (Buffer.capacity() < Count + KSlack) {
        Buffer = FBuffers.Take(Count + KSlack);
        Buffer.reserve(Count + KSlack);
    }
    Buffer.resize(Count + KSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(Buffer.data());
    const auto start = static_cast<std::size_t>((Offset - address) & KSlack);
    ReadFileInto(Offset, Buffer.data() + start, Count, What);
    return Buffer.data() + start;
}

void TUTPackage::ReadFileInto(uint64_t Offset, void* Dest, std::size_t Count,
                              std::string_view What) {
    const TStreamOpen open(*this);
    if (!FileHolds(Offset, Count))
        throw EUTReadError("Stream read error: " + std::string(What) + " at offset " +
                           std::to_string(Offset) + " needs " + std::to_string(Count) +
                           " bytes, the file has " + std::to_string(FStreamSize));
    if (Count > 0)
        FFile.ReadAt(Offset, Dest, Count);
}

void TUTPackage::ReadTables() {
    try {
        const TStreamOpen open(*this);
        TFileWindow window(*this);
        ReadTablesFrom(window);
    } catch (const EInOutError& e) {
        throw EInOutError("Exception processing package " + FFileName.string() + "\r\n" + e.what());
    } catch (const std::exception& e) {
        throw EUTPackage("Exception processing package " + FFileName.string() + "\r\n" + e.what());
    }
}

namespace {

// A count and the offset of its table, checked against the bytes after the offset.
void CheckTable(int32_t Count, int32_t Offset, uint64_t MinEntry, uint64_t FileSize,
                const char* What) {
    if (Count < 0)
        throw EUTInvalidData(std::string(What) + " count " + std::to_string(Count) +
                             " is negative");
    if (Count == 0)
        return;
    if (Offset < 0 || static_cast<uint64_t>(Offset) > FileSize)
        throw EUTInvalidData(std::string(What) + " table offset " + std::to_string(Offset) +
                             " lies outside the file (" + std::to_string(FileSize) + " bytes)");
    const uint64_t room = FileSize - static_cast<uint64_t>(Offset);
    if (static_cast<uint64_t>(Count) * MinEntry > room)
        throw EUTInvalidData(std::string(What) + " count " + std::to_string(Count) +
                             " cannot fit in the " + std::to_string(room) + " bytes after offset " +
                             std::to_string(Offset));
}

// CheckTable without throwing, for planning reads.
bool TableFits(int32_t Count, int32_t Offset, uint64_t MinEntry, uint64_t FileSize) {
    return Count > 0 && Offset >= 0 && static_cast<uint64_t>(Offset) <= FileSize &&
           static_cast<uint64_t>(Count) * MinEntry <= FileSize - static_cast<uint64_t>(Offset);
}

struct TTableSpan {
    uint64_t Start;
    uint64_t End;
};

// Reads the tables not yet in a window ahead of parsing them, neighbours together: usually
// the name table follows the header and the import and export tables end the file, so two
// reads cover everything. Damaged tables are left to the parser to report.
void PrefetchTables(TFileWindow& Window, std::vector<TTableSpan> Spans) {
    std::erase_if(Spans, [&](const TTableSpan& s) { return Window.Loaded(s.Start); });
    std::sort(Spans.begin(), Spans.end(),
              [](const TTableSpan& a, const TTableSpan& b) { return a.Start < b.Start; });
    for (std::size_t i = 0; i < Spans.size();) {
        TTableSpan merged = Spans[i];
        for (++i; i < Spans.size() && Spans[i].Start <= merged.End + KMaxTableGap; ++i)
            merged.End = std::max(merged.End, Spans[i].End);
        Window.Prefetch(merged.Start, merged.End - merged.Start);
    }
}

} // namespace

// Where the header puts the tables; counts and offsets as stored, checked when each is read.
struct TUTPackage::TTableLayout {
    int32_t NameCount = 0, NameOffset = 0;
    int32_t ExportCount = 0, ExportOffset = 0;
    int32_t ImportCount = 0, ImportOffset = 0;
    int32_t HeritageCount = 0, HeritageOffset = 0;
};

TUTPackage::TTableLayout TUTPackage::ReadHeader(TFileWindow& Window) {
    TByteReader header = Window.At(0, KHeaderReadSize);
    if (header.Remaining() < 4 || header.ReadDword("package tag") != KUtPackageTag)
        throw EUTInvalidData("ERROR! This isn't an Unreal package");
    FFileVersion = header.ReadWord("file version");
    FLicenseeVersion = header.ReadWord("licensee version");
    FPackageFlags = header.ReadDword("package flags");
    TTableLayout layout;
    layout.NameCount = header.ReadInteger("name count");
    layout.NameOffset = header.ReadInteger("name table offset");
    layout.ExportCount = header.ReadInteger("export count");
    layout.ExportOffset = header.ReadInteger("export table offset");
    layout.ImportCount = header.ReadInteger("import count");
    layout.ImportOffset = header.ReadInteger("import table offset");

    FHeritage.clear();
    FGenerations.clear();
    if (FFileVersion < KFirstGenerationVersion) {
        layout.HeritageCount = header.ReadInteger("heritage count");
        layout.HeritageOffset = header.ReadInteger("heritage table offset");
        return layout;
    }
    // Newer files keep one GUID, in the header, followed by the generations.
    layout.HeritageCount = 1;
    layout.HeritageOffset = static_cast<int32_t>(header.Position());
    header.ReadGuid("package GUID");
    const int32_t generationCount = header.ReadInteger("generation count");
    if (generationCount < 0)
        throw EUTInvalidData("Generation count " + std::to_string(generationCount) +
                             " is negative");
    header.Require(static_cast<uint64_t>(generationCount) * KGenerationSize, "generations");
    FGenerations.reserve(static_cast<std::size_t>(generationCount));
    for (int32_t i = 0; i < generationCount; ++i) {
        TUTGeneration g;
        g.ExportCount = header.ReadInteger("generation export count");
        g.NameCount = header.ReadInteger("generation name count");
        FGenerations.push_back(g);
    }
    return layout;
}

void TUTPackage::ReadNameTable(TFileWindow& Window, int32_t Count, int32_t Offset) {
    FNameMatches.Valid = false;
    FNames.clear();
    if (Count <= 0)
        return;
    TByteReader names = Window.At(static_cast<uint64_t>(Offset),
                                  static_cast<std::size_t>(Count) * KGuessNameEntry + 64);
    FNames.reserve(static_cast<std::size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        TUTName entry;
        entry.Name = ReadNameString(names);
        entry.Flags = names.ReadDword("name flags");
        FNames.push_back(std::move(entry));
    }
}

void TUTPackage::ReadExportTable(TFileWindow& Window, int32_t Count, int32_t Offset) {
    FExports.clear();
    if (Count <= 0)
        return;
    TByteReader rows = Window.At(static_cast<uint64_t>(Offset),
                                 static_cast<std::size_t>(Count) * KGuessExportRow + 64);
    FExports.reserve(static_cast<std::size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        auto row = std::make_unique<TUTExportTableObjectData>(*this, i);
        row->ClassIndex = rows.ReadCompactIndex("export class");
        row->SuperIndex = rows.ReadCompactIndex("export super");
        row->PackageIndex = rows.ReadInteger("export package");
        row->ObjectNameIndex = rows.ReadCompactIndex("export object name");
        row->ObjectFlags = rows.ReadDword("export object flags");
        row->SerialSize = rows.ReadCompactIndex("export serial size");
        row->SerialOffset = row->SerialSize > 0 ? rows.ReadCompactIndex("export serial offset") : 0;
        FExports.push_back(std::move(row));
    }
}

void TUTPackage::ReadImportTable(TFileWindow& Window, int32_t Count, int32_t Offset) {
    FImports.clear();
    if (Count <= 0)
        return;
    TByteReader rows = Window.At(static_cast<uint64_t>(Offset),
                                 static_cast<std::size_t>(Count) * KGuessImportRow + 64);
    FImports.reserve(static_cast<std::size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        auto row = std::make_unique<TUTImportTableObjectData>(*this);
        row->ClassPackageIndex = rows.ReadCompactIndex("import class package");
        row->ClassNameIndex = rows.ReadCompactIndex("import class name");
        row->PackageIndex = rows.ReadInteger("import package");
        row->ObjectNameIndex = rows.ReadCompactIndex("import object name");
        FImports.push_back(std::move(row));
    }
}

void TUTPackage::ReadHeritageTable(TFileWindow& Window, int32_t Count, int32_t Offset) {
    if (Count <= 0)
        return;
    TByteReader guids =
        Window.At(static_cast<uint64_t>(Offset), static_cast<std::size_t>(Count) * KGuidSize);
    FHeritage.reserve(static_cast<std::size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        FHeritage.push_back(guids.ReadGuid("heritage GUID"));
}

void TUTPackage::ReadTablesFrom(TFileWindow& Window) {
    const TTableLayout layout = ReadHeader(Window);
    const uint64_t fileSize = StreamSize();

    std::vector<TTableSpan> spans;
    const auto plan = [&](int32_t Count, int32_t Offset, uint64_t MinEntry, std::size_t Guess) {
        if (TableFits(Count, Offset, MinEntry, fileSize))
            spans.push_back(
                {static_cast<uint64_t>(Offset),
                 static_cast<uint64_t>(Offset) + static_cast<uint64_t>(Count) * Guess + 64});
    };
    plan(layout.NameCount, layout.NameOffset, KMinNameEntry, KGuessNameEntry);
    plan(layout.ExportCount, layout.ExportOffset, KMinExportRow, KGuessExportRow);
    plan(layout.ImportCount, layout.ImportOffset, KMinImportRow, KGuessImportRow);
    plan(layout.HeritageCount, layout.HeritageOffset, KGuidSize, KGuidSize);
    PrefetchTables(Window, std::move(spans));

    // Each table is checked just before it is read, so that the tables before a damaged
    // one stay read.
    CheckTable(layout.NameCount, layout.NameOffset, KMinNameEntry, fileSize, "Name");
    ReadNameTable(Window, layout.NameCount, layout.NameOffset);
    CheckTable(layout.ExportCount, layout.ExportOffset, KMinExportRow, fileSize, "Export");
    ReadExportTable(Window, layout.ExportCount, layout.ExportOffset);
    CheckTable(layout.ImportCount, layout.ImportOffset, KMinImportRow, fileSize, "Import");
    ReadImportTable(Window, layout.ImportCount, layout.ImportOffset);
    CheckTable(layout.HeritageCount, layout.HeritageOffset, KGuidSize, fileSize, "Heritage");
    ReadHeritageTable(Window, layout.HeritageCount, layout.HeritageOffset);
}

std::string TUTPackage::ReadNameString(TByteReader& Source) const {
    if (FFileVersion < KFirstSizedNameVersion)
        return Source.ReadZString("name");
    std::string name = Source.ReadSizedString("name");
    if (!name.empty())
        name.pop_back();
    return name;
}

std::string TUTPackage::GetName(int32_t Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FNames.size())
        return {};
    return FNames[static_cast<std::size_t>(Index)].Name;
}

const std::string& TUTPackage::NameAt(int32_t Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FNames.size())
        throw EUTIndexError("List index out of bounds (" + std::to_string(Index) + ")");
    return FNames[static_cast<std::size_t>(Index)].Name;
}

TUTExportTableObjectData* TUTPackage::GetExport(int32_t Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FExports.size())
        return nullptr;
    return FExports[static_cast<std::size_t>(Index)].get();
}

TUTImportTableObjectData* TUTPackage::GetImport(int32_t Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FImports.size())
        return nullptr;
    return FImports[static_cast<std::size_t>(Index)].get();
}

std::string TUTPackage::GetObjectPath(int32_t Levels, int32_t Reference) const {
    // Names innermost first, joined once at the end: a path costs time in its length.
    std::array<const std::string*, KMaxOuterDepth> names{};
    std::array<int32_t, KMaxOuterDepth> visited{};
    std::size_t count = 0;
    std::size_t length = 0;
    for (int32_t r = Reference; Levels != 0 && r != 0; --Levels) {
        int32_t nameIndex = 0;
        int32_t outer = 0;
        if (r < 0) {
            const auto* row = GetImport(-(r + 1));
            if (!row)
                break; // an outer outside the tables: what could be named so far is the path
            nameIndex = row->ObjectNameIndex;
            outer = row->PackageIndex;
        } else {
            const auto* row = GetExport(r - 1);
            if (!row)
                break;
            nameIndex = row->ObjectNameIndex;
            outer = row->PackageIndex;
        }
        if (count == KMaxOuterDepth) {
            const bool loops = std::find(visited.begin(), visited.end(), r) != visited.end();
            throw EUTInvalidData("The outer chain of object reference " +
                                 std::to_string(Reference) +
                                 (loops ? " loops back on itself"
                                        : " nests deeper than " + std::to_string(KMaxOuterDepth)));
        }
        visited[count] = r;
        names[count] = &NameAt(nameIndex);
        length += names[count]->size() + 1;
        ++count;
        r = outer;
    }
    std::string result;
    result.reserve(length);
    for (std::size_t i = count; i-- > 0;) {
        result += *names[i];
        if (i > 0)
            result += '.';
    }
    return result;
}

std::string TUTPackage::GetReferenceClassName(int32_t Reference) const {
    if (Reference < 0) {
        const auto* row = GetImport(-(Reference + 1));
        return row ? row->GetClassName() : std::string();
    }
    if (Reference > 0) {
        const auto* row = GetExport(Reference - 1);
        return row ? row->GetClassName() : std::string();
    }
    return {};
}

namespace {

template <class TRow>
bool RowMatches(const TRow& Row, int Match, const std::string& Group, const std::string& Name,
                const std::string& Class) {
    if ((Match & umObjectName) && !SameText(Row.GetObjectName(), Name))
        return false;
    if ((Match & umClassName) && !SameText(Row.GetClassName(), Class))
        return false;
    if ((Match & umGroupPath) && !SameText(Row.GetGroupPath(), Group))
        return false;
    return true;
}

} // namespace

bool TUTPackage::TNameMatches::Contains(int32_t Index) const {
    if (!Marked.empty())
        return Index >= 0 && static_cast<std::size_t>(Index) < Marked.size() &&
               Marked[static_cast<std::size_t>(Index)];
    return std::find(Indexes.begin(), Indexes.end(), Index) != Indexes.end();
}

const TUTPackage::TNameMatches& TUTPackage::NameMatches(const std::string& Name) const {
    if (FNameMatches.Valid && FNameMatches.Text == Name)
        return FNameMatches;
    FNameMatches.Valid = false;
    FNameMatches.Text = Name;
    FNameMatches.Indexes.clear();
    FNameMatches.Marked.clear();
    for (std::size_t i = 0; i < FNames.size(); ++i)
        if (SameText(FNames[i].Name, Name))
            FNameMatches.Indexes.push_back(static_cast<int32_t>(i));
    // Many copies are marked in a table, so rows are still matched in one pass.
    if (FNameMatches.Indexes.size() > 4) {
        FNameMatches.Marked.assign(FNames.size(), false);
        for (const int32_t index : FNameMatches.Indexes)
            FNameMatches.Marked[static_cast<std::size_t>(index)] = true;
    }
    FNameMatches.Valid = true;
    return FNameMatches;
}

template <class TRows>
int32_t TUTPackage::FindRow(const TRows& Rows, std::size_t Start, int Match,
                            const std::string& GroupPath, const std::string& ObjectName,
                            const std::string& ClassName) const {
    // By object name, rows are matched on the name's index: the name table is searched once
    // instead of every row's name, and a package without the name is done at once. A damaged
    // table may hold the name more than once, so every index with that text counts. An empty
    // name also matches rows whose name index lies outside the table, so it takes the long way.
    const bool byIndex = (Match & umObjectName) && !ObjectName.empty();
    const TNameMatches* names = nullptr;
    if (byIndex) {
        names = &NameMatches(ObjectName);
        if (names->Indexes.empty())
            return -1;
    }
    const int rest = byIndex ? Match & ~umObjectName : Match;
    for (std::size_t i = Start; i < Rows.size(); ++i) {
        const auto& row = *Rows[i];
        if (names && !names->Contains(row.ObjectNameIndex))
            continue;
        if (RowMatches(row, rest, GroupPath, ObjectName, ClassName))
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t TUTPackage::FindObject(int Table, int Match, const std::string& GroupPath,
                               const std::string& ObjectName, const std::string& ClassName,
                               int32_t StartIndex) const {
    if (StartIndex < 0)
        return -1;
    const auto start = static_cast<std::size_t>(StartIndex);
    switch (Table) {
    case utName:
        for (std::size_t i = start; i < FNames.size(); ++i)
            if (SameText(FNames[i].Name, ObjectName))
                return static_cast<int32_t>(i);
        return -1;
    case utExport:
        return FindRow(FExports, start, Match, GroupPath, ObjectName, ClassName);
    case utImport:
        return FindRow(FImports, start, Match, GroupPath, ObjectName, ClassName);
    default:
        return -1;
    }
}

void TUTPackage::ReleaseObjects() {
    for (auto& row : FExports)
        if (row->HasUTObject() && row->UTObject().Buffered())
            row->UTObject().ReleaseObject();
}

} // namespace polyforge
