#pragma once
// Script type definitions for built packages: classes, structs, enums, constants and
// property fields laid out as the game serialises them, and struct values as the game
// stores struct items.

#include "testkit/PackageWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace polyforge::testkit {

inline constexpr uint32_t KPropertyFlagNet = 0x20; // a 16-bit replication offset follows

// One field of a struct or class, in declaration order.
struct TFieldRecipe {
    // A property (ClassName ends in "Property") or a constant ("Const").
    TFieldRecipe(std::string className, std::string name, int32_t reference = 0,
                 int32_t arrayDim = 1, uint32_t flags = 0)
        : ClassName(std::move(className)), Name(std::move(name)), Reference(reference),
          ArrayDim(arrayDim), Flags(flags) {}
    static TFieldRecipe Enum(std::string name, std::vector<std::string> values) {
        TFieldRecipe field("Enum", std::move(name));
        field.Values = std::move(values);
        return field;
    }

    std::string ClassName;
    std::string Name;
    // ByteProperty: its enum; StructProperty: its struct; ObjectProperty, ClassProperty:
    // the class; ArrayProperty: the inner property.
    int32_t Reference = 0;
    int32_t ArrayDim = 1;
    uint32_t Flags = 0;              // PropertyFlagNet writes a replication offset
    std::vector<std::string> Values; // an Enum's value names
};

// The data of one field (an enum, a constant or a property) whose next field is Next.
TObjectData FieldData(PackageWriter& package, const TFieldRecipe& field, int32_t next);

// Adds the fields as exports inside Outer, each linked to the next; their references are
// consecutive from the returned one (0 for no fields).
int32_t AddFields(PackageWriter& package, int32_t outer, const std::vector<TFieldRecipe>& fields);

// A struct inside Outer extending Super, its fields the exports right after it.
int32_t AddStruct(PackageWriter& package, std::string_view name, int32_t outer,
                  const std::vector<TFieldRecipe>& fields, int32_t super = 0);

// A class (an export without class reference) extending Super, its fields right after it.
int32_t AddClass(PackageWriter& package, std::string_view name, int32_t super,
                 const std::vector<TFieldRecipe>& fields = {});

// A package of type definitions and objects that use them: class Thing (extending Core's
// Object, an import) with the enum EMode, the byte property Mode and the struct Pair that
// extends Base; an object of Thing, and one of the imported class Core.Thing, each with a
// Mode and a Pair property.
PackageWriter DefinitionSampleWriter(uint16_t fileVersion = 69);

// Struct items as the game stores them: compact object and name indexes, one byte for a
// bool, strings with their compact length.
class StructValueWriter : public ByteWriter {
public:
    explicit StructValueWriter(PackageWriter& package) : FPackage(package) {}
    StructValueWriter& Object(int32_t reference);
    StructValueWriter& NameValue(std::string_view name);
    StructValueWriter& Bool(bool value);
    StructValueWriter& String(std::string_view text);

private:
    PackageWriter& FPackage;
};

} // namespace polyforge::testkit
