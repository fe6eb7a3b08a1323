#include "support/TextCase.h"

#include <algorithm>

namespace polyforge {

bool IsAsciiLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

std::string LowerCase(std::string_view Text) {
    std::string result(Text);
    std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
    return result;
}

std::string UpperCase(std::string_view Text) {
    std::string result(Text);
    std::transform(result.begin(), result.end(), result.begin(), UpperAscii);
    return result;
}

bool SameText(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return LowerAscii(X) == LowerAscii(Y);
           });
}

bool StartsWithText(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

bool EndsWithText(std::string_view Text, std::string_view Suffix) {
    return Text.size() >= Suffix.size() &&
           SameText(Text.substr(Text.size() - Suffix.size()), Suffix);
}

} // namespace polyforge
