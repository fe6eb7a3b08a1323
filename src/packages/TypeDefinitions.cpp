#include "packages/TypeDefinitions.h"

#include "packages/ByteReader.h"

namespace polyforge {

std::string LookupEnumValueName(const TUTProperty&, const std::string&, uint8_t) {
    return {};
}

TUTPropertyValue DecodeStructByDefinition(const TUTProperty&, const std::string&, int32_t,
                                          TByteReader&) {
    TUTPropertyValue result;
    result.Name = "unknown";
    result.PropertyType = ptUnreadable;
    result.Text = "0";
    result.Variant = uint8_t{0};
    return result;
}

} // namespace polyforge
