#pragma once
// Objects that define script types (enums, structs and their subclasses, properties): the
// references and names the game serialises after their empty property list, which the
// enum and struct lookups follow.

#include "packages/PackageObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace polyforge {

// Every field: its super field and the next field of the same outer. Data that does not
// fit this layout (or a file older than version 61) leaves the values at 0.
class TUTObjectClassField : public TUTObject {
public:
    using TUTObject::TUTObject;

    int32_t SuperField() override;
    int32_t NextField() override;

    // The first file version whose definitions are read.
    static constexpr uint16_t KFirstReadVersion = 61;

protected:
    void InitializeObject() override;
    void InterpretObject() override;
    void DoReleaseObject() override;
    // Reads what follows the two field references; values are kept only once all of them
    // have been read.
    virtual void ReadDefinition(TByteReader& Data);
    virtual void ClearDefinition() {}

private:
    int32_t FSuperField = 0;
    int32_t FNext = 0;
};

class TUTObjectClassEnum : public TUTObjectClassField {
public:
    using TUTObjectClassField::TUTObjectClassField;

    int32_t ValueCount() override;
    std::string GetValueName(int32_t Index) override;

protected:
    void ReadDefinition(TByteReader& Data) override;
    void ClearDefinition() override { FNameIndexes.clear(); }

private:
    std::vector<int32_t> FNameIndexes;
};

// Struct, and its subclasses Function, State and Class.
class TUTObjectClassStruct : public TUTObjectClassField {
public:
    using TUTObjectClassField::TUTObjectClassField;

    int32_t Children() override;

protected:
    void ReadDefinition(TByteReader& Data) override;
    void ClearDefinition() override { FChildren = 0; }

private:
    int32_t FChildren = 0;
};

// Every property class. ByteProperty names its enum, StructProperty its struct; the other
// classes' own references are read but serve no lookup.
class TUTObjectClassProperty : public TUTObjectClassField {
public:
    using TUTObjectClassField::TUTObjectClassField;

    int32_t EnumReference() override;
    // The name of the struct of a StructProperty.
    std::string GetTypeName() override;
    // The struct of a StructProperty (object reference), else 0.
    int32_t StructReference();
    int32_t ArrayDim();
    uint32_t PropertyFlags();

    // Flag of properties that are replicated: a 16-bit offset follows their category.
    static constexpr uint32_t KCpfNet = 0x20;
    // Members the game never writes into a stored struct value: native code keeps them, or
    // they are transient.
    static constexpr uint32_t KCpfNative = 0x1000;
    static constexpr uint32_t KCpfTransient = 0x2000;

protected:
    void ReadDefinition(TByteReader& Data) override;
    void ClearDefinition() override;

private:
    enum class TKind { Other, Byte, Struct };
    TKind FKind = TKind::Other;
    int32_t FArrayDim = 0;
    uint32_t FPropertyFlags = 0;
    int32_t FReference = 0;
};

// The type code of a property class name for struct members ("ByteProperty" 1, ...,
// compared exactly); ptUnreadable for any other name.
int32_t PropertyClassTypeCode(const std::string& ClassName);

// The definition classes by package class name, for the table of known classes.
std::vector<TUTKnownClass> DefinitionClasses();

} // namespace polyforge
