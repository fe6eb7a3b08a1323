#pragma once
// Names of enum values and members of structs that the property reader does not know,
// looked up in the script type definitions of the property's package and, when the package
// allows it, of the packages the definitions come from (Name.u beside the property's file,
// its name matched without regard to case).

#include "packages/Properties.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace polyforge {

class TByteReader;

// The value name of a byte property named PropertyName, or empty. Names found (and names
// not found) are kept in the package's EnumNameCache.
std::string LookupEnumValueName(const TUTProperty& Property, const std::string& PropertyName,
                                uint8_t Value);

// The whole struct (Index -1) or member number Index, read from Reader (over the
// property's value) at its position. Members are read as the game stores struct items:
// parents' members first, only property fields, each in its own item layout.
TUTPropertyValue DecodeStructByDefinition(const TUTProperty& Property,
                                          const std::string& StructName, int32_t Index,
                                          TByteReader& Reader);

// The file of package PackageName beside the package file Beside ("PackageName.u", any
// case), or nothing when there is none or the name is not a plain file name.
std::optional<std::filesystem::path> DependencyFile(const std::filesystem::path& Beside,
                                                    const std::string& PackageName);

} // namespace polyforge
