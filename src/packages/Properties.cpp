#include "packages/Properties.h"

#include "packages/ByteReader.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"
#include "packages/PackageText.h"
#include "packages/TypeDefinitions.h"

#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

namespace polyforge {

// --- variants ---------------------------------------------------------------------------

namespace {

int32_t ParseInteger(const std::string& Text, int32_t Default) {
    int32_t value = 0;
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last || first == last)
        return Default;
    return value;
}

double ParseDouble(const std::string& Text) {
    double value = 0;
    const char* first = Text.data();
    const char* last = first + Text.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last)
        return 0;
    return value;
}

const char KHexDigits[] = "0123456789abcdef";

} // namespace

int32_t VarToInteger(const TUTVariant& Value) {
    struct TVisitor {
        int32_t operator()(uint8_t v) const { return v; }
        int32_t operator()(int32_t v) const { return v; }
        int32_t operator()(bool v) const { return v ? 1 : 0; }
        int32_t operator()(double v) const {
            if (!(v > -2147483649.0 && v < 2147483648.0))
                return 0;
            return static_cast<int32_t>(v);
        }
        int32_t operator()(const std::string& v) const { return ParseInteger(v, 0); }
        int32_t operator()(const std::vector<uint8_t>&) const { return 0; }
    };
    return std::visit(TVisitor{}, Value);
}

double VarToDouble(const TUTVariant& Value) {
    struct TVisitor {
        double operator()(uint8_t v) const { return v; }
        double operator()(int32_t v) const { return v; }
        double operator()(bool v) const { return v ? 1 : 0; }
        double operator()(double v) const { return v; }
        double operator()(const std::string& v) const { return ParseDouble(v); }
        double operator()(const std::vector<uint8_t>&) const { return 0; }
    };
    return std::visit(TVisitor{}, Value);
}

bool VarToBoolean(const TUTVariant& Value) {
    if (const auto* s = std::get_if<std::string>(&Value))
        return SameText(*s, "true") || VarToDouble(Value) != 0;
    return VarToDouble(Value) != 0;
}

std::string VarToString(const TUTVariant& Value) {
    struct TVisitor {
        std::string operator()(uint8_t v) const { return std::to_string(v); }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(double v) const { return FormatFixed(v, 2); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::vector<uint8_t>& v) const {
            std::string text;
            text.reserve(v.size() * 2);
            for (uint8_t b : v) {
                text += KHexDigits[b >> 4];
                text += KHexDigits[b & 15];
            }
            return text;
        }
    };
    return std::visit(TVisitor{}, Value);
}

// --- reading ----------------------------------------------------------------------------

namespace {

constexpr uint8_t KTypeMask = 0x0F;
constexpr uint8_t KArrayFlag = 0x80;

std::string UnreadableNote(int Type) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "Unknown type 0x";
    text += digits[(Type >> 4) & 15];
    text += digits[Type & 15];
    text += ", scan stopped";
    return text;
}

int32_t ReadArrayIndex(TByteReader& Source) {
    const uint8_t b = Source.ReadByte("array index");
    if (b < 0x80)
        return b;
    if ((b & 0xC0) == 0x80) {
        const uint8_t c = Source.ReadByte("array index");
        return ((b & 0x7F) << 8) | c;
    }
    const uint8_t c1 = Source.ReadByte("array index");
    const uint8_t c2 = Source.ReadByte("array index");
    const uint8_t c3 = Source.ReadByte("array index");
    return ((b & 0x3F) << 24) | (c1 << 16) | (c2 << 8) | c3;
}

// The value's size from the three size bits of the info byte; the last three read it.
std::size_t ReadPropertySize(int SizeCode, TByteReader& Source) {
    switch (SizeCode) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 12;
    case 4:
        return 16;
    case 5:
        return Source.ReadByte("property size");
    case 6:
        return Source.ReadWord("property size");
    default:
        return Source.ReadDword("property size");
    }
}

void StoreInt(uint8_t* Dest, int32_t Value) {
    const auto v = static_cast<uint32_t>(Value);
    Dest[0] = static_cast<uint8_t>(v);
    Dest[1] = static_cast<uint8_t>(v >> 8);
    Dest[2] = static_cast<uint8_t>(v >> 16);
    Dest[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

bool TUTPackage::ReadProperty(TUTProperty& Property, TByteReader& Source) {
    int32_t nameIndex = 0;
    const std::string* name = nullptr;
    try {
        nameIndex = Source.ReadCompactIndex("property name");
        name = &NameAt(nameIndex);
        if (SameText(*name, "none")) {
            Property.SetData(this, *name, {}, nullptr, 0, ptNone, -1);
            return false;
        }
        const uint8_t info = Source.ReadByte("property info");
        const int type = info & KTypeMask;
        const int sizeCode = (info >> 4) & 7;
        const bool arrayFlag = (info & KArrayFlag) != 0;

        std::string structName;
        if (type == ptStruct)
            structName = NameAt(Source.ReadCompactIndex("struct name"));

        const std::size_t size = ReadPropertySize(sizeCode, Source);

        int32_t arrayIndex = -1;
        if (arrayFlag && type != ptBool)
            arrayIndex = ReadArrayIndex(Source);

        return ReadPropertyValue(Property, Source, *name, structName, info, size, arrayIndex);
    } catch (const std::exception& e) {
        throw EUTProperty(
            "Exception reading property " + (name ? *name : std::to_string(nameIndex)), e.what());
    }
}

// The value of a property whose tag has been read: true when one was stored, false for a type
// that cannot be read (the scan stops there).
bool TUTPackage::ReadPropertyValue(TUTProperty& Property, TByteReader& Source,
                                   const std::string& Name, const std::string& StructName,
                                   uint8_t Info, std::size_t Size, int32_t ArrayIndex) {
    const int type = Info & KTypeMask;
    const bool arrayFlag = (Info & KArrayFlag) != 0;
    uint8_t scalar[12];
    switch (type) {
    case ptByte:
        scalar[0] = Source.ReadByte("byte property");
        Property.SetData(this, Name, {}, scalar, 1, type, ArrayIndex);
        return true;
    case ptInt:
    case ptFloat:
        Source.ReadBuffer(scalar, 4, type == ptInt ? "int property" : "float property");
        Property.SetData(this, Name, {}, scalar, 4, type, ArrayIndex);
        return true;
    case ptBool:
        StoreInt(scalar, arrayFlag ? 1 : 0);
        Property.SetData(this, Name, {}, scalar, 4, type, ArrayIndex);
        return true;
    case ptObject:
    case ptName:
        StoreInt(scalar,
                 Source.ReadCompactIndex(type == ptObject ? "object property" : "name property"));
        Property.SetData(this, Name, {}, scalar, 4, type, ArrayIndex);
        return true;
    case ptString: {
        const auto bytes = Source.ReadBytes(Size, "string property");
        Property.SetData(this, Name, {}, bytes.data(), bytes.size(), type, ArrayIndex);
        return true;
    }
    case ptStruct: {
        if (SameText(StructName, "pointregion")) {
            StoreInt(scalar, Source.ReadCompactIndex("point region zone"));
            StoreInt(scalar + 4, Source.ReadInteger("point region leaf"));
            StoreInt(scalar + 8, Source.ReadCompactIndex("point region zone number"));
            Property.SetData(this, Name, StructName, scalar, 12, type, ArrayIndex);
            return true;
        }
        const auto bytes = Source.ReadBytes(Size, "struct property");
        Property.SetData(this, Name, StructName, bytes.data(), bytes.size(), type, ArrayIndex);
        return true;
    }
    case ptStr: {
        const int32_t length = Source.ReadCompactIndex("string length");
        if (length < 0)
            throw EUTInvalidData("String length " + std::to_string(length) + " is negative");
        const auto bytes = Source.ReadBytes(static_cast<std::size_t>(length), "string");
        Property.SetData(this, Name, {}, bytes.data(), bytes.size(), type, ArrayIndex);
        return true;
    }
    default:
        Source.Skip(Size <= 4 ? Size : 4, "property value");
        Property.SetData(this, Name, UnreadableNote(type), nullptr, 0, ptUnreadable, ArrayIndex);
        return false;
    }
}

// --- one property -----------------------------------------------------------------------

void TUTProperty::SetData(TUTPackage* APackage, const std::string& AName,
                          const std::string& ATypeName, const uint8_t* AValue, std::size_t Size,
                          int32_t APropertyType, int32_t AArrayIndex) {
    Package = APackage;
    Name = AName;
    TypeName = ATypeName;
    if (Size > 0)
        Value.assign(AValue, AValue + Size);
    else
        Value.clear();
    PropertyType = APropertyType;
    ArrayIndex = AArrayIndex;
    Valid = true;
}

std::string ObjectText(const TUTPackage& Package, int32_t Reference) {
    if (Reference == 0)
        return "None";
    std::string className = Package.GetReferenceClassName(Reference);
    if (className.empty())
        className = "Class";
    return className + "'" + Package.GetObjectPath(-1, Reference) + "'";
}

namespace {

// CompactObject: a reference stored as a compact index.
enum class TMemberKind { Byte, Int, Float, Object, CompactObject };

struct TMember {
    const char* Name;
    TMemberKind Kind;
};

struct TKnownStruct {
    const char* Name; // lower case
    std::vector<TMember> Members;
    // Members whose byte value is named by this enum (by member position).
    int EnumMember = -1;
    const char* EnumName = nullptr;
    // How the members are stored inside another struct, where that differs from the tag's
    // layout (by member position); empty when it does not.
    std::vector<TMemberKind> ItemKinds = {};
};

const std::vector<TKnownStruct>& KnownStructs() {
    using K = TMemberKind;
    static const std::vector<TKnownStruct> structs = {
        {"color", {{"R", K::Byte}, {"G", K::Byte}, {"B", K::Byte}, {"A", K::Byte}}},
        {"vector", {{"X", K::Float}, {"Y", K::Float}, {"Z", K::Float}}},
        {"rotator", {{"Pitch", K::Int}, {"Yaw", K::Int}, {"Roll", K::Int}}},
        // The tag reader widens these fields; inside a struct they are stored as the game
        // keeps them: compact zone, 32-bit leaf, one byte zone number.
        {"pointregion",
         {{"Zone", K::Object}, {"iLeaf", K::Int}, {"ZoneNumber", K::Int}},
         -1,
         nullptr,
         {K::CompactObject, K::Int, K::Byte}},
        {"scale",
         {{"X", K::Float},
          {"Y", K::Float},
          {"Z", K::Float},
          {"SheerRate", K::Float},
          {"SheerAxis", K::Byte}},
         4,
         "ESheerAxis"},
        {"plane", {{"X", K::Float}, {"Y", K::Float}, {"Z", K::Float}, {"W", K::Float}}},
        {"sphere", {{"X", K::Float}, {"Y", K::Float}, {"Z", K::Float}, {"W", K::Float}}},
        {"adrop",
         {{"Type", K::Byte},
          {"Heat", K::Byte},
          {"X", K::Byte},
          {"Y", K::Byte},
          {"XSpeed", K::Byte},
          {"YSpeed", K::Byte},
          {"Age", K::Byte},
          {"ExpTime", K::Byte}},
         0,
         "EDropType"},
        {"aspark",
         {{"Type", K::Byte},
          {"Heat", K::Byte},
          {"X", K::Byte},
          {"Y", K::Byte},
          {"XSpeed", K::Byte},
          {"YSpeed", K::Byte},
          {"Age", K::Byte},
          {"ExpTime", K::Byte}},
         0,
         "ESparkType"},
    };
    return structs;
}

const TKnownStruct* FindKnownStruct(const std::string& LowerName) {
    for (const auto& s : KnownStructs())
        if (LowerName == s.Name)
            return &s;
    return nullptr;
}

// Package is only used (and required) for references.
TUTPropertyValue DecodeMember(const TUTPackage* Package, const TKnownStruct& Struct,
                              std::size_t Position, TMemberKind Kind, TByteReader& Reader) {
    const TMember& member = Struct.Members[Position];
    TUTPropertyValue v;
    v.Name = member.Name;
    switch (Kind) {
    case TMemberKind::Byte: {
        const uint8_t b = Reader.ReadByte(member.Name);
        v.PropertyType = ptByte;
        v.Variant = b;
        v.Text = Struct.EnumMember == static_cast<int>(Position)
                     ? GetKnownEnumValueName(Struct.EnumName, b)
                     : std::to_string(b);
        break;
    }
    case TMemberKind::Int: {
        const int32_t i = Reader.ReadInteger(member.Name);
        v.PropertyType = ptInt;
        v.Variant = i;
        v.Text = std::to_string(i);
        break;
    }
    case TMemberKind::Float: {
        const double d = Reader.ReadFloat(member.Name);
        v.PropertyType = ptFloat;
        v.Variant = d;
        v.Text = FormatFixed(d, 2);
        break;
    }
    case TMemberKind::Object:
    case TMemberKind::CompactObject: {
        const int32_t r = Kind == TMemberKind::Object ? Reader.ReadInteger(member.Name)
                                                      : Reader.ReadCompactIndex(member.Name);
        v.PropertyType = ptObject;
        v.Variant = r;
        v.Text = ObjectText(*Package, r);
        break;
    }
    }
    return v;
}

// The members of a known struct as a tag stores them or, with AsItem, as a struct item.
std::vector<TUTPropertyValue> DecodeKnownMembers(const TUTPackage* Package,
                                                 const TKnownStruct& Known, bool AsItem,
                                                 const std::string& Name, TByteReader& Reader) {
    std::vector<TUTPropertyValue> members;
    members.reserve(Known.Members.size());
    for (std::size_t i = 0; i < Known.Members.size(); ++i) {
        const TMemberKind kind =
            AsItem && !Known.ItemKinds.empty() ? Known.ItemKinds[i] : Known.Members[i].Kind;
        if ((kind == TMemberKind::Object || kind == TMemberKind::CompactObject) && !Package)
            throw EAssertionFailed("Property " + Name + " has no package (UT_Packages)");
        members.push_back(DecodeMember(Package, Known, i, kind, Reader));
    }
    return members;
}

// The whole text of a known struct from its decoded members.
std::string StructText(const std::string& LowerName, const std::vector<TUTPropertyValue>& M) {
    auto t = [&](std::size_t i) -> const std::string& { return M[i].Text; };
    if (LowerName == "color")
        return "(R=" + t(0) + ",G=" + t(1) + ",B=" + t(2) + ",A=" + t(3) + ")";
    if (LowerName == "vector")
        return "(X=" + t(0) + ",Y=" + t(1) + ",Z=" + t(2) + ")";
    if (LowerName == "rotator")
        return "(Pitch=" + t(0) + ",Yaw=" + t(1) + ",Roll=" + t(2) + ")";
    if (LowerName == "pointregion")
        return "(Zone=" + t(0) + ", iLeaf=" + t(1) + ", ZoneNumber=" + t(2) + ")";
    if (LowerName == "scale")
        return "(X=" + t(0) + ", Y=" + t(1) + ", Z=" + t(2) + ", SheerRate=" + t(3) +
               ", SheerAxis=" + t(4) + ")";
    if (LowerName == "plane" || LowerName == "sphere")
        return "(X=" + t(0) + ", Y=" + t(1) + ", Z=" + t(2) + ", W=" + t(3) + ")";
    // adrop, aspark
    return "(Type=" + t(0) + ", Heat=" + t(1) + ", X=" + t(2) + ", Y=" + t(3) + ", XSpeed=" + t(4) +
           ", YSpeed=" + t(5) + ", Age=" + t(6) + ", ExpTime=" + t(7) + ")";
}

std::string TrailingZerosRemoved(std::span<const uint8_t> Bytes) {
    std::size_t n = Bytes.size();
    while (n > 0 && Bytes[n - 1] == 0)
        --n;
    return std::string(reinterpret_cast<const char*>(Bytes.data()), n);
}

} // namespace

std::optional<TUTPropertyValue> DecodeKnownStructItem(const TUTPackage& Package,
                                                      const std::string& LowerName,
                                                      TByteReader& Reader) {
    const TKnownStruct* known = FindKnownStruct(LowerName);
    if (!known)
        return std::nullopt;
    const auto members = DecodeKnownMembers(&Package, *known, true, LowerName, Reader);
    TUTPropertyValue v;
    v.PropertyType = ptStruct;
    v.Text = StructText(LowerName, members);
    v.Variant = v.Text;
    return v;
}

TUTPropertyValue DecodePropertyValue(const TUTProperty& Property, const std::string& Name,
                                     int32_t Type, const std::string& TypeName, TByteReader& Reader,
                                     int32_t Index) {
    TUTPropertyValue v;
    v.Name = Name;
    v.PropertyType = Type;
    v.Variant = uint8_t{0};
    switch (Type) {
    case ptNone:
        break;
    case ptByte: {
        const uint8_t b = Reader.ReadByte("byte value");
        v.Variant = b;
        v.Text = LookupEnumValueName(Property, Name, b);
        if (v.Text.empty())
            v.Text = std::to_string(b);
        break;
    }
    case ptInt: {
        const int32_t i = Reader.ReadInteger("int value");
        v.Variant = i;
        v.Text = std::to_string(i);
        break;
    }
    case ptBool: {
        const bool b = Reader.ReadByte("bool value") != 0;
        v.Variant = b;
        v.Text = b ? "True" : "False";
        break;
    }
    case ptFloat: {
        const double d = Reader.ReadFloat("float value");
        v.Variant = d;
        v.Text = FormatFixed(d, 2);
        break;
    }
    case ptObject: {
        const int32_t r = Reader.ReadInteger("object value");
        v.Variant = r;
        v.Text = Property.Package ? ObjectText(*Property.Package, r) : std::string();
        break;
    }
    case ptName: {
        const int32_t n = Reader.ReadInteger("name value");
        v.Variant = n;
        if (Property.Package)
            v.Text = Property.Package->NameAt(n);
        break;
    }
    case ptString:
    case ptStr: {
        const std::string s =
            TrailingZerosRemoved(Reader.ReadBytes(Reader.Remaining(), "string value"));
        v.Variant = s;
        v.Text = "\"" + s + "\"";
        break;
    }
    case ptStruct: {
        const std::string lower = LowerCase(TypeName);
        const TKnownStruct* known = FindKnownStruct(lower);
        if (!known)
            return DecodeStructByDefinition(Property, TypeName, Index, Reader);
        const auto members = DecodeKnownMembers(Property.Package, *known, false, Name, Reader);
        if (Index < 0) {
            v.Text = StructText(lower, members);
            v.Variant = v.Text;
        } else if (static_cast<std::size_t>(Index) < members.size()) {
            return members[static_cast<std::size_t>(Index)];
        }
        break;
    }
    case ptUnreadable: {
        const auto bytes = Reader.ReadBytes(Reader.Remaining(), "value");
        v.Variant = std::vector<uint8_t>(bytes.begin(), bytes.end());
        break;
    }
    default: {
        const std::size_t at = Reader.Position();
        const auto bytes = Reader.ReadBytes(Reader.Remaining(), "value");
        v.Variant = std::vector<uint8_t>(bytes.begin(), bytes.end());
        Reader.Seek(at);
        break;
    }
    }
    return v;
}

TUTPropertyValue TUTProperty::GetValue(int32_t Index) const {
    if (!Valid) {
        TUTPropertyValue v;
        v.Text = "0";
        v.Variant = std::string("0");
        return v;
    }
    TByteReader reader(Value.data(), Value.size());
    return DecodePropertyValue(*this, Name, PropertyType, TypeName, reader, Index);
}

TUTVariant TUTProperty::GetVariant() const {
    if (!Valid)
        return GetValue(-1).Variant;
    TByteReader reader(Value.data(), Value.size());
    switch (PropertyType) {
    case ptByte:
        return reader.ReadByte("byte value");
    case ptInt:
        return reader.ReadInteger("int value");
    case ptBool:
        return reader.ReadByte("bool value") != 0;
    case ptFloat:
        return static_cast<double>(reader.ReadFloat("float value"));
    case ptObject:
        return reader.ReadInteger("object value");
    default:
        return GetValue(-1).Variant;
    }
}

// --- the list ---------------------------------------------------------------------------

std::unique_ptr<TUTProperty> TUTPropertyPool::Take() {
    if (FSpare.empty())
        return nullptr;
    auto property = std::move(FSpare.back());
    FSpare.pop_back();
    return property;
}

void TUTPropertyPool::GiveBack(std::vector<std::unique_ptr<TUTProperty>>& Properties) {
    for (auto& property : Properties) {
        if (FSpare.size() >= KMaxKept)
            break;
        if (!property || property->Value.capacity() > KMaxKeptValueBytes ||
            property->Name.capacity() > KMaxKeptValueBytes ||
            property->TypeName.capacity() > KMaxKeptValueBytes)
            continue;
        // Back to what a new property is; clear() keeps the memory.
        property->Valid = false;
        property->Package = nullptr;
        property->Owner = nullptr;
        property->Name.clear();
        property->ArrayIndex = -1;
        property->PropertyType = ptNone;
        property->Value.clear();
        property->TypeName.clear();
        FSpare.push_back(std::move(property));
    }
    Properties.clear();
}

void TUTPropertyList::Clear(TUTPropertyPool* Pool) {
    if (Pool)
        Pool->GiveBack(FProperties);
    FProperties.clear();
}

TUTProperty& TUTPropertyList::NewProperty(TUTPropertyPool* Pool) {
    auto property = Pool ? Pool->Take() : nullptr;
    FProperties.push_back(property ? std::move(property) : std::make_unique<TUTProperty>());
    return *FProperties.back();
}

TUTProperty* TUTPropertyList::GetProperty(int32_t Position) {
    if (Position < 0 || static_cast<std::size_t>(Position) >= FProperties.size())
        return nullptr;
    return FProperties[static_cast<std::size_t>(Position)].get();
}

const TUTProperty* TUTPropertyList::GetProperty(int32_t Position) const {
    return const_cast<TUTPropertyList*>(this)->GetProperty(Position);
}

const TUTProperty* TUTPropertyList::FindProperty(std::string_view Name) const {
    std::string_view name = Name;
    int32_t index = -1;
    const auto bracket = name.find('[');
    if (bracket != std::string_view::npos) {
        const std::string number =
            name.size() >= bracket + 2
                ? std::string(name.substr(bracket + 1, name.size() - bracket - 2))
                : std::string();
        index = ParseInteger(number, 0);
        name = name.substr(0, bracket);
    }
    for (const auto& p : FProperties)
        if (p->ArrayIndex == index && SameText(p->Name, name))
            return p.get();
    return nullptr;
}

void TUTPropertyList::FixArrayIndexes() {
    // Short lists, the usual case, are compared pairwise without building a map.
    constexpr std::size_t KShortList = 32;
    if (FProperties.size() <= KShortList) {
        bool repeated[KShortList] = {};
        for (std::size_t i = 0; i < FProperties.size(); ++i)
            for (std::size_t j = i + 1; j < FProperties.size(); ++j)
                if (const auto& a = FProperties[i]->Name, &b = FProperties[j]->Name;
                    a.size() == b.size() && (a.empty() || LowerAscii(a[0]) == LowerAscii(b[0])) &&
                    SameText(a, b))
                    repeated[i] = repeated[j] = true;
        for (std::size_t i = 0; i < FProperties.size(); ++i) {
            auto& p = *FProperties[i];
            if (p.ArrayIndex == -1 && (repeated[i] || IsArrayPropertyName(p.Name)))
                p.ArrayIndex = 0;
        }
        return;
    }
    // Counted by name first: a quadratic scan would hang on objects with huge lists.
    std::unordered_map<std::string, int> counts;
    counts.reserve(FProperties.size());
    for (const auto& p : FProperties)
        ++counts[LowerCase(p->Name)];
    for (auto& p : FProperties)
        if (p->ArrayIndex == -1 && (IsArrayPropertyName(p->Name) || counts[LowerCase(p->Name)] > 1))
            p->ArrayIndex = 0;
}

TUTVariant TUTPropertyList::GetPropertyValue(std::string_view Name) const {
    return GetPropertyValueDef(Name, uint8_t{0});
}

TUTVariant TUTPropertyList::GetPropertyValueDef(std::string_view Name,
                                                const TUTVariant& Default) const {
    const TUTProperty* p = FindProperty(Name);
    if (!p)
        return Default;
    return p->GetVariant();
}

// --- known enums and array names --------------------------------------------------------

namespace {

struct TKnownEnumValues {
    std::string EnumName;
    std::vector<std::string> ValueNames;
};

const std::vector<TKnownEnumValues>& KnownEnums() {
    static const std::vector<TKnownEnumValues> enums = {
        {"ESheerAxis",
         {"SHEER_None", "SHEER_XY", "SHEER_XZ", "SHEER_YX", "SHEER_YZ", "SHEER_ZX", "SHEER_ZY"}},
        {"EDropType", {"DROP_FixedDepth",    "DROP_PhaseSpot",     "DROP_ShallowSpot",
                       "DROP_HalfAmpl",      "DROP_RandomMover",   "DROP_FixedRandomMover",
                       "DROP_WhirlyThing",   "DROP_BigWhirly",     "DROP_HorizontalLine",
                       "DROP_VerticalLine",  "DROP_DiagonalLine1", "DROP_DiagonalLine2",
                       "DROP_HorizontalOsc", "DROP_VerticalOsc",   "DROP_DiagonalOsc1",
                       "DROP_DiagonalOsc2",  "DROP_RainDrops",     "DROP_AreaClamp",
                       "DROP_LeakyTap",      "DROP_DrippyTap"}},
        {"ESparkType", {"SPARK_Burn",          "SPARK_Sparkle",
                        "SPARK_Pulse",         "SPARK_Signal",
                        "SPARK_Blaze",         "SPARK_OzHasSpoken",
                        "SPARK_Cone",          "SPARK_BlazeRight",
                        "SPARK_BlazeLeft",     "SPARK_Cylinder",
                        "SPARK_Cylinder3D",    "SPARK_Lissajous",
                        "SPARK_Jugglers",      "SPARK_Emit",
                        "SPARK_Fountain",      "SPARK_Flocks",
                        "SPARK_Eels",          "SPARK_Organic",
                        "SPARK_WanderOrganic", "SPARK_RandomCloud",
                        "SPARK_CustomCloud",   "SPARK_LocalCloud",
                        "SPARK_Starts",        "SPARK_LineLightning",
                        "SPARK_RampLightning", "SPARK_SphereLightning",
                        "SPARK_Wheel",         "SPARK_Gametes",
                        "SPARK_Sprinkler"}},
    };
    return enums;
}

} // namespace

std::string GetKnownEnumValueName(std::string_view EnumName, int32_t Value) {
    for (const auto& e : KnownEnums())
        if (SameText(e.EnumName, EnumName)) {
            if (Value < 0 || static_cast<std::size_t>(Value) >= e.ValueNames.size())
                return {};
            return e.ValueNames[static_cast<std::size_t>(Value)];
        }
    return {};
}

const char* const KArrayPropertyNames[23] = {"paths",
                                             "visnoreachpaths",
                                             "upstreampaths",
                                             "prunedpaths",
                                             "aiprofile",
                                             "multiskins",
                                             "lensaflare",
                                             "lensflareoffset",
                                             "lensflarescale",
                                             "delay",
                                             "gain",
                                             "outevents",
                                             "outdelays",
                                             "objshots",
                                             "objdesc",
                                             "damageevent",
                                             "damageeventthreshold",
                                             "tags",
                                             "events",
                                             "opentimes",
                                             "closetimes",
                                             "splats",
                                             "internaltime"};

bool IsArrayPropertyName(std::string_view Name) {
    // Grouped by length, so a name is compared with the two or three of its own length.
    constexpr std::size_t KLongest = 20;
    static const auto byLength = [] {
        std::array<std::vector<std::string_view>, KLongest + 1> groups;
        for (const char* n : KArrayPropertyNames)
            groups.at(std::string_view(n).size()).push_back(n);
        return groups;
    }();
    if (Name.size() > KLongest)
        return false;
    for (const std::string_view n : byLength[Name.size()])
        if (n[0] == LowerAscii(Name[0]) && SameText(n, Name))
            return true;
    return false;
}

} // namespace polyforge
