#include "packages/PackageText.h"

#include <charconv>
#include <cmath>

namespace polyforge {

namespace {

char Lower(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

} // namespace

std::string LowerCase(std::string_view Text) {
    std::string result(Text);
    for (char& c : result)
        c = Lower(c);
    return result;
}

bool SameText(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (Lower(A[i]) != Lower(B[i]))
            return false;
    return true;
}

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
