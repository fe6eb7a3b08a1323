#include "support/StringFields.h"

namespace polyforge {

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    return Text;
}

std::string ExtractFileName(std::string_view Path) {
    const std::size_t separator = Path.find_last_of("\\/:");
    return std::string(separator == std::string_view::npos ? Path : Path.substr(separator + 1));
}

std::string ExtractBaseName(std::string_view Path) {
    std::string name = ExtractFileName(Path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

int CountSubstring(const std::string& SubStr, const std::string& S) {
    if (SubStr.empty() || S.empty())
        return 0;
    int count = 0;
    for (auto pos = S.find(SubStr); pos != std::string::npos;
         pos = S.find(SubStr, pos + SubStr.size()))
        ++count;
    return count;
}

std::string ExtractField(const std::string& S, const std::string& Delimiter, int Index) {
    if (Index < 1)
        return {};
    if (Delimiter.empty())
        return Index == 1 ? S : std::string();
    std::string::size_type start = 0;
    for (int field = 1;; ++field) {
        const auto end = S.find(Delimiter, start);
        if (field == Index)
            return S.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            return {};
        start = end + Delimiter.size();
    }
}

std::string OneLine(std::string_view Text) {
    std::string out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            continue;
        out += (Text[i] == '\n' || Text[i] == '\r') ? ' ' : Text[i];
    }
    return out;
}

} // namespace polyforge
