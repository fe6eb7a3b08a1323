#pragma once
// Tagged properties of package objects: the raw tag and value of each, lookups by name
// (with array index), and their values as variants and as default-properties text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace polyforge {

class TUTPackage;
class TUTObject;
class TByteReader;

// Property type codes of a tag; ptUnreadable is no file code: a type the reader cannot read.
enum TUTPropertyType : int32_t {
    ptNone = 0,
    ptByte = 1,
    ptInt = 2,
    ptBool = 3,
    ptFloat = 4,
    ptObject = 5,
    ptName = 6,
    ptString = 7,
    ptClass = 8,
    ptArray = 9,
    ptStruct = 10,
    ptStr = 13,
    ptMap = 14,
    ptFixedArray = 15,
    ptUnreadable = 256,
};

// A property's value: unsigned byte, 32-bit integer, boolean, double, string or raw bytes.
using TUTVariant = std::variant<uint8_t, int32_t, bool, double, std::string, std::vector<uint8_t>>;

// Conversions as callers use them: numbers from numbers, booleans and numeric strings (0
// otherwise); true is 1.
int32_t VarToInteger(const TUTVariant& Value);
double VarToDouble(const TUTVariant& Value);
bool VarToBoolean(const TUTVariant& Value);
// Numbers in "." notation, strings as they are, bytes as lower-case hex.
std::string VarToString(const TUTVariant& Value);

// The four results of TUTProperty::GetValue.
struct TUTPropertyValue {
    std::string Name;
    int32_t PropertyType = ptNone;
    std::string Text;
    TUTVariant Variant = uint8_t{0};
};

class TUTProperty {
public:
    void SetData(TUTPackage* Package, const std::string& Name, const std::string& TypeName,
                 const uint8_t* Value, std::size_t Size, int32_t PropertyType, int32_t ArrayIndex);

    // Index -1: the whole value; 0 or more: one member of a struct value.
    TUTPropertyValue GetValue(int32_t Index = -1) const;
    // GetValue(-1).Variant, without making the display text where the type allows.
    TUTVariant GetVariant() const;

    bool Valid = false;
    TUTPackage* Package = nullptr;
    TUTObject* Owner = nullptr;
    std::string Name;
    int32_t ArrayIndex = -1;
    int32_t PropertyType = ptNone;
    std::vector<uint8_t> Value;
    // Struct name for structs, the reader's note for ptUnreadable.
    std::string TypeName;
};

// Decodes a value of type Type (struct name TypeName) at Reader's position as GetValue does;
// Reader runs over Property's value. Also used for struct members read by definition.
TUTPropertyValue DecodePropertyValue(const TUTProperty& Property, const std::string& Name,
                                     int32_t Type, const std::string& TypeName, TByteReader& Reader,
                                     int32_t Index);

// A struct the reader decodes by its own table (LowerName in lower case), read as it is
// stored inside another struct; nothing when the struct is not one of them.
std::optional<TUTPropertyValue>
DecodeKnownStructItem(const TUTPackage& Package, const std::string& LowerName, TByteReader& Reader);

// "None" for 0, else Class'Group.Name' ("Class" when the row has no class name).
std::string ObjectText(const TUTPackage& Package, int32_t Reference);

// Properties that released objects gave back, with the memory of their texts and values, so
// a reader of object after object allocates nothing per property.
class TUTPropertyPool {
public:
    // A property as a new one is (its members empty), or nullptr when none is kept.
    std::unique_ptr<TUTProperty> Take();
    // Keeps Properties while the pool stays within its limit (and drops those holding
    // large values); empties the vector.
    void GiveBack(std::vector<std::unique_ptr<TUTProperty>>& Properties);
    std::size_t Kept() const { return FSpare.size(); }

    static constexpr std::size_t KMaxKept = 256;
    static constexpr std::size_t KMaxKeptValueBytes = 64;

private:
    std::vector<std::unique_ptr<TUTProperty>> FSpare;
};

class TUTPropertyList {
public:
    // Pool, when given, takes the properties for reuse.
    void Clear(TUTPropertyPool* Pool = nullptr);
    void Reserve(std::size_t Count) { FProperties.reserve(Count); }
    // A new property at the end; from Pool when it keeps one.
    TUTProperty& NewProperty(TUTPropertyPool* Pool = nullptr);
    // The property at Position, or nullptr.
    TUTProperty* GetProperty(int32_t Position);
    const TUTProperty* GetProperty(int32_t Position) const;
    int32_t Count() const { return static_cast<int32_t>(FProperties.size()); }

    // "Name" finds the property stored without index, "Name[2]" element 2 (any case).
    const TUTProperty* FindProperty(std::string_view Name) const;
    // Gives index 0 to elements of arrays that were stored without index.
    void FixArrayIndexes();

    // The whole value's variant, or the byte 0 when there is no such property.
    TUTVariant GetPropertyValue(std::string_view Name) const;
    TUTVariant GetPropertyValueDef(std::string_view Name, const TUTVariant& Default) const;

    auto begin() const { return FProperties.begin(); }
    auto end() const { return FProperties.end(); }

private:
    std::vector<std::unique_ptr<TUTProperty>> FProperties;
};

// The value name of one of the game's three enums that struct texts show (ESheerAxis,
// EDropType, ESparkType), or empty for an unknown enum or value.
std::string GetKnownEnumValueName(std::string_view EnumName, int32_t Value);

// Properties that are arrays even when only one element is stored.
extern const char* const KArrayPropertyNames[23];
bool IsArrayPropertyName(std::string_view Name);

} // namespace polyforge
