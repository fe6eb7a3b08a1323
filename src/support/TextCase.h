#pragma once
// Letter case of the game's names: ASCII only, so a byte above 127 is never folded and
// names compare the same whatever the locale.

#include <string>
#include <string_view>

namespace polyforge {

char LowerAscii(char C);
char UpperAscii(char C);
bool IsAsciiLetter(char C);
std::string LowerCase(std::string_view Text);
std::string UpperCase(std::string_view Text);
bool SameText(std::string_view A, std::string_view B);
bool StartsWithText(std::string_view Text, std::string_view Prefix);
bool EndsWithText(std::string_view Text, std::string_view Suffix);

} // namespace polyforge
