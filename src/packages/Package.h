#pragma once
// One Unreal package file (.u, .utx, .unr): its header, name, export and import tables,
// lookups over them, and the counted file handle through which object data is copied.

#include "packages/BufferPool.h"
#include "packages/ByteReader.h"
#include "packages/Properties.h"
#include "support/ReadOnlyFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace polyforge {

class TUTPackage;
class TUTObject;
class TUTProperty;

inline constexpr uint32_t KUtPackageTag = 0x9E2A83C1u;

// The table FindObject searches.
enum TUTTable : int { utName = 0, utExport = 1, utImport = 2 };
// Criteria of FindObject, combined with "|".
enum TUTMatch : int { umObjectName = 1, umGroupPath = 2, umClassName = 4 };

struct TUTName {
    std::string Name;
    uint32_t Flags = 0;
};

struct TUTGeneration {
    int32_t ExportCount = 0;
    int32_t NameCount = 0;
};

// One row of the export table. Owns the row's object, created on first use.
class TUTExportTableObjectData {
public:
    TUTExportTableObjectData(TUTPackage& Package, int32_t ExportIndex);
    ~TUTExportTableObjectData();
    TUTExportTableObjectData(const TUTExportTableObjectData&) = delete;
    TUTExportTableObjectData& operator=(const TUTExportTableObjectData&) = delete;

    TUTPackage& Package() const { return *FPackage; }
    int32_t ExportIndex() const { return FExportIndex; }

    // The class's own name; empty when the object is itself a class.
    std::string GetClassName() const;
    std::string GetObjectName() const;
    // Dotted outers without limit; empty at top level.
    std::string GetGroupPath() const;

    // The row's object, made by the class registry on first use.
    TUTObject& UTObject();
    bool HasUTObject() const { return FUTObject != nullptr; }
    void CreateUTObject();
    void FreeUTObject();

    int32_t SerialOffset = 0;
    int32_t ClassIndex = 0;
    int32_t ObjectNameIndex = 0;
    int32_t SerialSize = 0;
    int32_t PackageIndex = 0;
    int32_t SuperIndex = 0;
    uint32_t ObjectFlags = 0;

private:
    TUTPackage* FPackage;
    std::unique_ptr<TUTObject> FUTObject;
    int32_t FExportIndex;
};

// One row of the import table.
class TUTImportTableObjectData {
public:
    explicit TUTImportTableObjectData(TUTPackage& Package) : FPackage(&Package) {}

    TUTPackage& Package() const { return *FPackage; }
    std::string GetClassName() const;
    std::string GetObjectName() const;
    // Begins with the package that holds the import, e.g. "Engine" for Engine.Texture.
    std::string GetGroupPath() const;

    int32_t ObjectNameIndex = 0;
    int32_t ClassPackageIndex = 0;
    int32_t ClassNameIndex = 0;
    int32_t PackageIndex = 0;

private:
    TUTPackage* FPackage;
};

// Used by one thread at a time; separate packages may be used by separate threads.
class TUTPackage {
public:
    // An empty FileName leaves the package empty until Load; otherwise the tables are read
    // and their errors propagate.
    explicit TUTPackage(const std::filesystem::path& FileName = {});
    ~TUTPackage();
    TUTPackage(const TUTPackage&) = delete;
    TUTPackage& operator=(const TUTPackage&) = delete;

    // Switches this object to another file: releases and frees what belongs to the old one,
    // then reads the new tables.
    void Load(const std::filesystem::path& FileName);

    const std::filesystem::path& FileName() const { return FFileName; }
    uint16_t FileVersion() const { return FFileVersion; }
    uint16_t LicenseeVersion() const { return FLicenseeVersion; }
    uint32_t PackageFlags() const { return FPackageFlags; }
    int32_t OpenCount() const { return FOpenCount; }

    const std::vector<TUTName>& Names() const { return FNames; }
    const std::vector<TGuid>& Heritage() const { return FHeritage; }
    const std::vector<TUTGeneration>& Generations() const { return FGenerations; }
    bool LoadDependencies = true;
    std::vector<std::string> EnumNameCache;
    // Dependency packages opened for type definitions, by lower-case package name; only
    // files that opened are kept, so a failure is tried again. Shared so that a reader
    // holding one keeps it while a vanished file drops it from here.
    std::map<std::string, std::shared_ptr<TUTPackage>> DependencyCache;

    // Counted opening of the file; the handle is held only while something reads.
    void OpenStream();
    void CloseStream();
    // The opening of an object's own read, counted apart: a read inside another (a texture's
    // palette) says nothing of objects to come.
    void BeginObjectRead() {
        OpenStream();
        ++FObjectReads;
    }
    void EndObjectRead() {
        --FObjectReads;
        CloseStream();
    }
    // Size of the open file.
    uint64_t StreamSize() const { return FStreamSize; }
    // Whether the open file holds Count bytes at Offset.
    bool FileHolds(uint64_t Offset, uint64_t Count) const {
        return Offset <= FStreamSize && Count <= FStreamSize - Offset;
    }
    // Copies Count bytes at Offset of the open file into Dest, which has room for them;
    // EUTReadError when they are not all in the file, EInOutError when the read fails.
    void ReadFileInto(uint64_t Offset, void* Dest, std::size_t Count, std::string_view What);
    // The same into Buffer (memory kept for reuse when it is too small), sized for them at a
    // start that keeps the copy from the file fast (see ReadAlignment); gives that start.
    const uint8_t* ReadFileAligned(uint64_t Offset, TByteBuffer& Buffer, std::size_t Count,
                                   std::string_view What);
    // Some processors copy several times slower when the target lies a few bytes past the
    // source within a page, as it may for the file's bytes in the system's cache; a target
    // at the same place as the source within this many bytes avoids that.
    static constexpr std::size_t KReadAlignment = 64;

    // The name, or empty for an index outside the table.
    std::string GetName(int32_t Index) const;
    // The name; EUTIndexError ("List index out of bounds (%d)") outside the table.
    const std::string& NameAt(int32_t Index) const;
    // FileVersion below 64: zero-terminated; else sized with the stored terminator dropped.
    std::string ReadNameString(TByteReader& Source) const;

    int32_t ExportCount() const { return static_cast<int32_t>(FExports.size()); }
    int32_t ImportCount() const { return static_cast<int32_t>(FImports.size()); }
    TUTExportTableObjectData* GetExport(int32_t Index) const;
    TUTImportTableObjectData* GetImport(int32_t Index) const;

    // Dotted path of a reference over at most Levels outers (-1: no limit); empty when the
    // row does not exist, the names up to it when an outer does not. An outer chain deeper
    // than MaxOuterDepth (one that comes back on itself is) is an EUTInvalidData.
    std::string GetObjectPath(int32_t Levels, int32_t Reference) const;
    static constexpr std::size_t KMaxOuterDepth = 64;
    // Class name of a reference's row ("" for a class, and for 0 or a missing row).
    std::string GetReferenceClassName(int32_t Reference) const;

    // Index of the first row (or name) at or after StartIndex matching every criterion of
    // Match (TUTMatch values), compared without regard to case; -1 when none.
    int32_t FindObject(int Table, int Match, const std::string& GroupPath,
                       const std::string& ObjectName, const std::string& ClassName,
                       int32_t StartIndex = 0) const;

    // Reads one tag and value into Property; false after "None" or an unreadable type.
    bool ReadProperty(TUTProperty& Property, TByteReader& Source);
    bool ReadPropertyValue(TUTProperty& Property, TByteReader& Source, const std::string& Name,
                           const std::string& StructName, uint8_t Info, std::size_t Size,
                           int32_t ArrayIndex);

    // Releases once every object whose data is buffered.
    void ReleaseObjects();

    // Buffers for object data and pixels that released objects gave back, so a reader of
    // object after object reuses memory that is still in the cache.
    TBufferPool& Buffers() { return FBuffers; }
    // The same for the properties of objects.
    TUTPropertyPool& PropertyPool() { return FPropertyPool; }

    // While a caller holds the stream open beside the object reads themselves, as a reader
    // of object after object does, an object's read also brings the bytes after it, so the
    // next objects need no read of their own: the buffer holding the Size bytes at Offset
    // (checked to lie in the file), with Bytes pointing at them; null when the stream is not
    // held or the object is large, and the caller reads it alone.
    std::shared_ptr<const TByteBuffer> ReadAhead(uint64_t Offset, std::size_t Size,
                                                 const uint8_t*& Bytes);
    static constexpr std::size_t KReadAheadSize = 1024 * 1024;

private:
    // The name entries spelled like a searched name (any case), kept for the next search of
    // the same name: a caller that goes on from a found row does not scan the table again.
    struct TNameMatches {
        bool Valid = false;
        std::string Text;
        std::vector<int32_t> Indexes;
        // For many copies (only a hostile file has them): every entry, true where it matches.
        std::vector<bool> Marked;
        bool Contains(int32_t Index) const;
    };
    const TNameMatches& NameMatches(const std::string& Name) const;
    template <class TRows>
    int32_t FindRow(const TRows& Rows, std::size_t Start, int Match, const std::string& GroupPath,
                    const std::string& ObjectName, const std::string& ClassName) const;
    void ReadTables();
    struct TTableLayout;
    void ReadTablesFrom(class TFileWindow& Window);
    TTableLayout ReadHeader(TFileWindow& Window);
    void ReadNameTable(TFileWindow& Window, int32_t Count, int32_t Offset);
    void ReadExportTable(TFileWindow& Window, int32_t Count, int32_t Offset);
    void ReadImportTable(TFileWindow& Window, int32_t Count, int32_t Offset);
    void ReadHeritageTable(TFileWindow& Window, int32_t Count, int32_t Offset);
    void Clear();

    std::filesystem::path FFileName;
    TBufferPool FBuffers;
    TUTPropertyPool FPropertyPool;
    std::shared_ptr<TByteBuffer> FAhead;
    const uint8_t* FAheadBytes = nullptr;
    std::size_t FAheadSize = 0;
    uint64_t FAheadOffset = 0;
    int32_t FObjectReads = 0;
    mutable TNameMatches FNameMatches;
    uint16_t FFileVersion = 0;
    uint16_t FLicenseeVersion = 0;
    uint32_t FPackageFlags = 0;
    int32_t FOpenCount = 0;
    std::vector<TUTName> FNames;
    std::vector<std::unique_ptr<TUTImportTableObjectData>> FImports;
    std::vector<std::unique_ptr<TUTExportTableObjectData>> FExports;
    std::vector<TGuid> FHeritage;
    std::vector<TUTGeneration> FGenerations;

    TReadOnlyFile FFile;
    uint64_t FStreamSize = 0;
};

} // namespace polyforge
