#include "app/Names.h"

#include "support/TextCase.h"

namespace polyforge {
namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsIdentifierChar(char C) {
    return IsAsciiLetter(C) || IsDigit(C) || C == '_';
}

} // namespace

bool IsIdentifierName(const std::string& Text) {
    if (Text.empty() || !(IsAsciiLetter(Text[0]) || Text[0] == '_'))
        return false;
    for (char c : Text)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

std::string ExtractBaseName(const std::string& FileName) {
    const auto slash = FileName.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string MakeIdentifier(const std::string& Text, const std::string& Prefix) {
    std::string result;
    for (char c : Text)
        if (IsIdentifierChar(c))
            result += c;
    if (result.empty() || IsDigit(result[0]))
        result.insert(0, Prefix);
    return result;
}

} // namespace polyforge
