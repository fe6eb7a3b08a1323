#pragma once
// Tab-separated output lines whose fields cannot break them: names from packages may hold
// tabs, line breaks and other control bytes.

#include <initializer_list>
#include <string>
#include <string_view>

namespace polyforge::cli {

// Field with "\t", "\n", "\r" and "\\" written as those escapes and every other control byte
// (below 32, and 127) as "\xNN".
std::string EscapeField(std::string_view Field);

// The escaped fields joined by tabs, ending in a line feed.
std::string TabLine(std::initializer_list<std::string_view> Fields);

} // namespace polyforge::cli
