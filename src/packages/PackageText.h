#pragma once
// Text helpers of the package reader: names compare without regard to (ASCII) case, and
// numbers always print with "." whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace polyforge {

std::string LowerCase(std::string_view Text);
bool SameText(std::string_view A, std::string_view B);
// Fixed notation with Decimals digits after ".".
std::string FormatFixed(double Value, int Decimals = 2);

} // namespace polyforge
