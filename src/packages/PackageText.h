#pragma once
// Text helpers of the package reader: names compare without regard to (ASCII) case, and
// numbers always print with "." whatever the locale.

#include "support/TextCase.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace polyforge {

// Fixed notation with Decimals digits after ".".
std::string FormatFixed(double Value, int Decimals = 2);

} // namespace polyforge
