#include "cli/TabSeparated.h"

namespace polyforge::cli {

std::string EscapeField(std::string_view Field) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Field.size());
    for (const char c : Field) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (byte < 32 || byte == 127) {
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string TabLine(std::initializer_list<std::string_view> Fields) {
    std::string line;
    bool first = true;
    for (const std::string_view field : Fields) {
        if (!first)
            line += '\t';
        line += EscapeField(field);
        first = false;
    }
    return line + '\n';
}

} // namespace polyforge::cli
