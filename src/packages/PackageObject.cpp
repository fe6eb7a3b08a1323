#include "packages/PackageObject.h"

#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageText.h"

#include <algorithm>

namespace polyforge {

namespace {

struct TStreamGuard {
    TUTPackage& Package;
    explicit TStreamGuard(TUTPackage& P) : Package(P) { Package.BeginObjectRead(); }
    ~TStreamGuard() { Package.EndObjectRead(); }
    TStreamGuard(const TStreamGuard&) = delete;
    TStreamGuard& operator=(const TStreamGuard&) = delete;
};

} // namespace

TUTObject::TUTObject(TUTPackage& Package, int32_t ExportIndex)
    : FPackage(&Package), FExportIndex(ExportIndex) {}

TUTObject::~TUTObject() = default;

std::unique_ptr<TUTObject> TUTObject::Create(TUTPackage& Package, int32_t ExportIndex) {
    return ConstructUTObject<TUTObject>(Package, ExportIndex);
}

void TUTObject::ReadObject(bool Interpret) {
    ++FReadCount;
    if (FBuffered && (!Interpret || FInterpreted))
        return;
    TStreamGuard stream(*FPackage);
    if (!FBuffered) {
        const auto& row = Row();
        FDataOffset = static_cast<uint32_t>(row.SerialOffset);
        FData.clear();
        FShared.reset();
        FView = {};
        if (row.SerialSize < 0)
            throw EUTInvalidData("Serial size " + std::to_string(row.SerialSize) + " of " +
                                 GetObjectName() + " is negative");
        if (row.SerialSize > 0) {
            if (row.SerialOffset < 0)
                throw EUTInvalidData("Serial offset " + std::to_string(row.SerialOffset) + " of " +
                                     GetObjectName() + " is negative");
            const auto offset = static_cast<uint64_t>(row.SerialOffset);
            const auto size = static_cast<std::size_t>(row.SerialSize);
            // The message names the object; built only when the range error is thrown.
            if (!FPackage->FileHolds(offset, size))
                FPackage->ReadFileInto(offset, nullptr, size, "object data of " + GetObjectName());
            const uint8_t* ahead = nullptr;
            FShared = FPackage->ReadAhead(offset, size, ahead);
            if (FShared) {
                FView = {ahead, size};
            } else {
                // Sized only once the file is known to hold it; the read fills every byte.
                try {
                    FView = {FPackage->ReadFileAligned(offset, FData, size, "object data"), size};
                } catch (const EInOutError&) {
                    FData.clear();
                    throw;
                }
            }
        }
        FBuffer = TByteReader(FView, FDataOffset);
        FBuffered = true;
    }
    if (Interpret && !FView.empty()) {
        FBuffer = TByteReader(FView, FDataOffset);
        FDecodedStructMembers = 0;
        InitializeObject();
        InterpretObject();
        FBuffer.Seek(0);
        FInterpreted = true;
    }
}

void TUTObject::ReleaseObject() {
    const int32_t before = FReadCount--;
    if (before != 1)
        return;
    if (FBuffered)
        DoReleaseObject();
    FBuffered = false;
    FInterpreted = false;
}

TUTObjectRead::TUTObjectRead(TUTObject& Object, bool Interpret) : FObject(Object) {
    try {
        FObject.ReadObject(Interpret);
    } catch (...) {
        FObject.ReleaseObject();
        throw;
    }
}

TUTObjectRead::~TUTObjectRead() {
    FObject.ReleaseObject();
}

void TUTObject::CheckReadObject() const {
    if (!FBuffered)
        throw EAssertionFailed(GetObjectName() +
                               ": ReadObject was not called for this object! (UT_Packages)");
}

TUTPropertyList& TUTObject::Properties() {
    CheckReadObject();
    return FProperties;
}

const TUTPropertyList& TUTObject::Properties() const {
    CheckReadObject();
    return FProperties;
}

TUTExportTableObjectData& TUTObject::Row() const {
    auto* row = FPackage->GetExport(FExportIndex);
    if (!row)
        throw EAssertionFailed("Export " + std::to_string(FExportIndex) +
                               " is not in the package (UT_Packages)");
    return *row;
}

std::string TUTObject::GetClassName() const {
    return Row().GetClassName();
}
std::string TUTObject::GetObjectName() const {
    return Row().GetObjectName();
}
std::string TUTObject::GetFullName() const {
    return FPackage->GetObjectPath(-1, FExportIndex + 1);
}
int32_t TUTObject::ClassIndex() const {
    return Row().ClassIndex;
}
int32_t TUTObject::SuperIndex() const {
    return Row().SuperIndex;
}
int32_t TUTObject::SerialOffset() const {
    return Row().SerialOffset;
}
int32_t TUTObject::SerialSize() const {
    return Row().SerialSize;
}
uint32_t TUTObject::ObjectFlags() const {
    return Row().ObjectFlags;
}

int32_t TUTObject::EnumReference() {
    CheckReadObject();
    return 0;
}
int32_t TUTObject::ValueCount() {
    CheckReadObject();
    return 0;
}
std::string TUTObject::GetValueName(int32_t) {
    CheckReadObject();
    return {};
}
int32_t TUTObject::Children() {
    CheckReadObject();
    return 0;
}
int32_t TUTObject::NextField() {
    CheckReadObject();
    return 0;
}
int32_t TUTObject::SuperField() {
    CheckReadObject();
    return 0;
}
std::string TUTObject::GetTypeName() {
    CheckReadObject();
    return {};
}

void TUTObject::InitializeObject() {
    FProperties.Clear(&FPackage->PropertyPool());
}

void TUTObject::InterpretObject() {
    if (ObjectFlags() & KRfHasStack) {
        const int32_t node = FBuffer.ReadCompactIndex("state frame node");
        FBuffer.ReadCompactIndex("state frame state node");
        FBuffer.ReadQword("state frame probe mask");
        FBuffer.ReadInteger("state frame latch action");
        if (node != 0)
            FBuffer.ReadCompactIndex("state frame code offset");
    }
    if (ClassIndex() != 0)
        ReadProperties();
}

void TUTObject::DoReleaseObject() {
    FShared.reset();
    FView = {};
    FPackage->Buffers().GiveBack(std::move(FData));
    FData = TByteBuffer();
    FBuffer = TByteReader();
    FProperties.Clear(&FPackage->PropertyPool());
}

void TUTObject::ReadProperties() {
    FProperties.Reserve(16); // most objects have fewer
    for (;;) {
        TUTProperty& property = FProperties.NewProperty(&FPackage->PropertyPool());
        property.Owner = this;
        if (!FPackage->ReadProperty(property, FBuffer))
            break;
    }
    FProperties.FixArrayIndexes();
}

} // namespace polyforge
