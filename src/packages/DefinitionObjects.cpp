#include "packages/DefinitionObjects.h"

#include "packages/Package.h"
#include "packages/PackageErrors.h"

#include <string_view>

namespace polyforge {

// --- fields -----------------------------------------------------------------------------

int32_t TUTObjectClassField::SuperField() {
    CheckReadObject();
    return FSuperField;
}

int32_t TUTObjectClassField::NextField() {
    CheckReadObject();
    return FNext;
}

void TUTObjectClassField::InitializeObject() {
    TUTObject::InitializeObject();
    FSuperField = 0;
    FNext = 0;
    ClearDefinition();
}

void TUTObjectClassField::InterpretObject() {
    TUTObject::InterpretObject();
    if (Package().FileVersion() < KFirstReadVersion)
        return;
    // A layout the reader does not know gives no values; the object itself stays usable.
    try {
        TByteReader& data = Buffer();
        const int32_t super = data.ReadCompactIndex("super field");
        const int32_t next = data.ReadCompactIndex("next field");
        FSuperField = super;
        FNext = next;
        ReadDefinition(data);
    } catch (const EUTPackage&) {
    }
}

void TUTObjectClassField::DoReleaseObject() {
    FSuperField = 0;
    FNext = 0;
    ClearDefinition();
    TUTObject::DoReleaseObject();
}

void TUTObjectClassField::ReadDefinition(TByteReader&) {}

// --- enums ------------------------------------------------------------------------------

int32_t TUTObjectClassEnum::ValueCount() {
    CheckReadObject();
    return static_cast<int32_t>(FNameIndexes.size());
}

std::string TUTObjectClassEnum::GetValueName(int32_t Index) {
    CheckReadObject();
    if (Index < 0 || static_cast<std::size_t>(Index) >= FNameIndexes.size())
        return {};
    return Package().GetName(FNameIndexes[static_cast<std::size_t>(Index)]);
}

void TUTObjectClassEnum::ReadDefinition(TByteReader& Data) {
    const int32_t count = Data.ReadCompactIndex("enum value count");
    // Each name index takes at least one byte.
    if (count < 0 || static_cast<uint64_t>(count) > Data.Remaining())
        throw EUTInvalidData("Enum value count " + std::to_string(count) + " of " +
                             GetObjectName() + " does not fit its data");
    std::vector<int32_t> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        names.push_back(Data.ReadCompactIndex("enum value name"));
    FNameIndexes = std::move(names);
}

// --- structs ----------------------------------------------------------------------------

int32_t TUTObjectClassStruct::Children() {
    CheckReadObject();
    return FChildren;
}

void TUTObjectClassStruct::ReadDefinition(TByteReader& Data) {
    Data.ReadCompactIndex("script text");
    // What follows (friendly name, line, text position, script) is not needed; the script's
    // size on disk differs from the size stored before it, so nothing is located by it.
    FChildren = Data.ReadCompactIndex("children");
}

// --- properties -------------------------------------------------------------------------

int32_t TUTObjectClassProperty::EnumReference() {
    CheckReadObject();
    return FKind == TKind::Byte ? FReference : 0;
}

int32_t TUTObjectClassProperty::StructReference() {
    CheckReadObject();
    return FKind == TKind::Struct ? FReference : 0;
}

std::string TUTObjectClassProperty::GetTypeName() {
    const int32_t reference = StructReference();
    if (reference == 0)
        return {};
    try {
        return Package().GetObjectPath(1, reference);
    } catch (const EUTPackage&) {
        return {};
    }
}

int32_t TUTObjectClassProperty::ArrayDim() {
    CheckReadObject();
    return FArrayDim;
}

uint32_t TUTObjectClassProperty::PropertyFlags() {
    CheckReadObject();
    return FPropertyFlags;
}

void TUTObjectClassProperty::ClearDefinition() {
    FKind = TKind::Other;
    FArrayDim = 0;
    FPropertyFlags = 0;
    FReference = 0;
}

void TUTObjectClassProperty::ReadDefinition(TByteReader& Data) {
    const int32_t arrayDim = Data.ReadInteger("array dimension");
    const uint32_t flags = Data.ReadDword("property flags");
    Data.ReadCompactIndex("category");
    if (flags & KCpfNet)
        Data.ReadWord("replication offset");
    const std::string className = GetClassName();
    TKind kind = TKind::Other;
    int32_t reference = 0;
    if (className == "ByteProperty" || className == "StructProperty") {
        kind = className == "ByteProperty" ? TKind::Byte : TKind::Struct;
        reference = Data.ReadCompactIndex(kind == TKind::Byte ? "enum" : "struct");
    }
    FArrayDim = arrayDim;
    FPropertyFlags = flags;
    FKind = kind;
    FReference = reference;
}

// --- registry ---------------------------------------------------------------------------

namespace {

struct TPropertyClass {
    std::string_view Name;
    int32_t Code;
};

constexpr TPropertyClass KPropertyClasses[] = {
    {"ByteProperty", ptByte},
    {"IntProperty", ptInt},
    {"BoolProperty", ptBool},
    {"FloatProperty", ptFloat},
    {"ObjectProperty", ptObject},
    {"NameProperty", ptName},
    {"StringProperty", ptString},
    {"ClassProperty", ptClass},
    {"ArrayProperty", ptArray},
    {"StructProperty", ptStruct},
    {"StrProperty", ptStr},
    {"MapProperty", ptMap},
    {"FixedArrayProperty", ptFixedArray},
};

} // namespace

int32_t PropertyClassTypeCode(const std::string& ClassName) {
    for (const auto& c : KPropertyClasses)
        if (ClassName == c.Name)
            return c.Code;
    return ptUnreadable;
}

std::vector<TUTKnownClass> DefinitionClasses() {
    std::vector<TUTKnownClass> classes = {{"Enum", &ConstructUTObject<TUTObjectClassEnum>}};
    // Class objects have no class reference, so their class name is empty.
    for (const char* name : {"Struct", "Function", "State", "Class", ""})
        classes.push_back({name, &ConstructUTObject<TUTObjectClassStruct>});
    for (const auto& c : KPropertyClasses)
        classes.push_back({c.Name, &ConstructUTObject<TUTObjectClassProperty>});
    classes.push_back({"PointerProperty", &ConstructUTObject<TUTObjectClassProperty>});
    classes.push_back({"Const", &ConstructUTObject<TUTObjectClassField>});
    return classes;
}

} // namespace polyforge
