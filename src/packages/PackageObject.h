#pragma once
// The object behind an export row: its data copied from the file on demand (counted reads,
// paired by a guard), the optional state frame and the property list, and the table of known
// classes that picks the class made for each package class name.

#include "packages/ByteBuffer.h"
#include "packages/ByteReader.h"
#include "packages/Properties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace polyforge {

class TUTPackage;
class TUTExportTableObjectData;
class TUTObject;

// Makes an object of one class for a package's export row, already initialised.
using TUTObjectClass = std::unique_ptr<TUTObject> (*)(TUTPackage& Package, int32_t ExportIndex);

inline constexpr uint32_t KRfHasStack = 0x02000000u;

class TUTObject {
public:
    TUTObject(TUTPackage& Package, int32_t ExportIndex);
    virtual ~TUTObject();
    TUTObject(const TUTObject&) = delete;
    TUTObject& operator=(const TUTObject&) = delete;

    // The factory of this class for the table of known classes.
    static std::unique_ptr<TUTObject> Create(TUTPackage& Package, int32_t ExportIndex);

    // Counts one read; buffers the data once, and interprets it when asked. Errors propagate
    // with the count raised and what was buffered kept.
    void ReadObject(bool Interpret = true);
    // Counts one release; the data is freed when the count drops from 1 to 0.
    void ReleaseObject();
    // EAssertionFailed unless the data is buffered.
    void CheckReadObject() const;

    TUTPropertyList& Properties();
    const TUTPropertyList& Properties() const;

    TUTPackage& Package() const { return *FPackage; }
    int32_t ExportIndex() const { return FExportIndex; }
    uint32_t DataOffset() const { return FDataOffset; }
    bool Buffered() const { return FBuffered; }
    bool Interpreted() const { return FInterpreted; }
    int32_t ReadCount() const { return FReadCount; }
    // The buffered data (empty when not buffered).
    std::span<const uint8_t> Data() const { return FView; }
    // Struct members decoded by definition for this object's properties since it was last
    // interpreted. Hostile definitions multiply members, and a cap per value alone would let
    // many values of one object run on without bound; the decoder counts here against one cap.
    int32_t& DecodedStructMembers() { return FDecodedStructMembers; }

    // Through the export row.
    TUTExportTableObjectData& Row() const;
    std::string GetClassName() const;
    std::string GetObjectName() const;
    // Groups and name, dotted (Base.Tex).
    std::string GetFullName() const;
    int32_t ClassIndex() const;
    int32_t SuperIndex() const;
    int32_t SerialOffset() const;
    int32_t SerialSize() const;
    uint32_t ObjectFlags() const;

    // Script type definitions, decoded by the definition classes; plain objects give
    // nothing (0, no names, an empty type name).
    virtual int32_t EnumReference();
    virtual int32_t ValueCount();
    virtual std::string GetValueName(int32_t Index);
    virtual int32_t Children();
    virtual int32_t NextField();
    virtual int32_t SuperField();
    virtual std::string GetTypeName();

protected:
    // Called by the factory after construction and before every interpretation.
    virtual void InitializeObject();
    // Reads the state frame and the properties from Buffer(); subclasses read on after them.
    virtual void InterpretObject();
    virtual void DoReleaseObject();
    virtual void ReadProperties();

    // The cursor over the buffered data, for InterpretObject.
    TByteReader& Buffer() { return FBuffer; }

    template <class T>
    friend std::unique_ptr<TUTObject> ConstructUTObject(TUTPackage& Package, int32_t ExportIndex);

private:
    TUTPackage* FPackage;
    int32_t FExportIndex;
    uint32_t FDataOffset = 0;
    bool FBuffered = false;
    bool FInterpreted = false;
    int32_t FReadCount = 0;
    int32_t FDecodedStructMembers = 0;
    TUTPropertyList FProperties;
    // The data: in FData, read for this object alone, or in FShared, the package's read
    // ahead, which this object keeps alive while it is buffered.
    TByteBuffer FData;
    std::shared_ptr<const TByteBuffer> FShared;
    std::span<const uint8_t> FView;
    TByteReader FBuffer;
};

// One ReadObject paired with its ReleaseObject. ReadObject counts the read before it can
// fail, so a read that throws is released too.
class TUTObjectRead {
public:
    explicit TUTObjectRead(TUTObject& Object, bool Interpret = true);
    ~TUTObjectRead();
    TUTObjectRead(const TUTObjectRead&) = delete;
    TUTObjectRead& operator=(const TUTObjectRead&) = delete;

    TUTObject& Object() const { return FObject; }

private:
    TUTObject& FObject;
};

template <class T>
std::unique_ptr<TUTObject> ConstructUTObject(TUTPackage& Package, int32_t ExportIndex) {
    std::unique_ptr<TUTObject> object = std::make_unique<T>(Package, ExportIndex);
    object->InitializeObject();
    return object;
}

// One entry of the table of known classes.
struct TUTKnownClass {
    std::string_view ClassName;
    TUTObjectClass ObjectClass;
};

// The class for a package class name (any case) from the table of known classes (palettes,
// fonts, textures, type definitions), else TUTObject::Create. The table is made on first use
// and never changes afterwards, so any thread may ask.
TUTObjectClass GetUTObjectClass(const std::string& ClassName);

} // namespace polyforge
