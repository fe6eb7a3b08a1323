#include "support/PathText.h"

namespace polyforge {

namespace {

#ifdef _WIN32
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size()) {
        const auto lead = static_cast<unsigned char>(Text[i]);
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (Text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(Text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
#endif

} // namespace

std::filesystem::path PathFromUtf8(std::string_view Text) {
#ifdef _WIN32
    if (IsUtf8(Text))
        return std::filesystem::path(
            std::u8string_view(reinterpret_cast<const char8_t*>(Text.data()), Text.size()));
    std::wstring wide;
    wide.reserve(Text.size());
    for (const char c : Text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(std::string(Text));
#endif
}

std::string PathToUtf8(const std::filesystem::path& Path) {
    const std::u8string text = Path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace polyforge
