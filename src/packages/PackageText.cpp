#include "packages/PackageText.h"

#include <charconv>
#include <cmath>

namespace polyforge {

std::string FormatFixed(double Value, int Decimals) {
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, Decimals);
    if (result.ec != std::errc())
        return "0";
    std::string text(buffer, result.ptr);
    // A value that rounds to zero keeps no sign ("-0.00" reads oddly in default properties).
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace polyforge
