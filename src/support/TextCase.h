#pragma once
// Letter case of the game's names: ASCII only, so a byte above 127 is never folded and
// names compare the same whatever the locale.

#include <string>
#include <string_view>

namespace polyforge {

inline char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}
inline char UpperAscii(char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}
bool IsAsciiLetter(char C);
std::string LowerCase(std::string_view Text);
std::string UpperCase(std::string_view Text);
bool SameText(std::string_view A, std::string_view B);
bool StartsWithText(std::string_view Text, std::string_view Prefix);
bool EndsWithText(std::string_view Text, std::string_view Suffix);

} // namespace polyforge
