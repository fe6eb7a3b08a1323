#pragma once
// Names of enum values and members of structs that the property reader does not know,
// looked up in the script type definitions of the packages. Until objects of the
// definition classes are decoded, nothing is found: bytes show their number and such
// structs are "unknown".

#include <cstdint>
#include <string>

#include "packages/Properties.h"

namespace polyforge {

class TByteReader;

// The value name of a byte property (or byte struct member) named PropertyName, or empty.
std::string LookupEnumValueName(const TUTProperty& Property, const std::string& PropertyName,
                                uint8_t Value);

// The whole struct (Index -1) or member number Index, read from Reader (over the
// property's value) at its position.
TUTPropertyValue DecodeStructByDefinition(const TUTProperty& Property,
                                          const std::string& StructName, int32_t Index,
                                          TByteReader& Reader);

} // namespace polyforge
