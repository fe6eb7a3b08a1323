#include "support/CommandLine.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs what windows.h defines.
#include <shellapi.h>
#endif

namespace polyforge {

#ifdef _WIN32
std::string Utf8FromWide(const wchar_t* Text, std::size_t Length) {
    if (Length == 0)
        return {};
    const int wide = static_cast<int>(Length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, Text, wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, Text, wide, result.data(), size, nullptr, nullptr);
    return result;
}
#endif

TUtf8Arguments::TUtf8Arguments(int Count, char** Values) {
#ifdef _WIN32
    int wideCount = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount)) {
        for (int i = 0; i < wideCount; ++i)
            FText.push_back(Utf8FromWide(wide[i], wcslen(wide[i])));
        LocalFree(wide);
    }
    if (FText.empty())
#endif
        FText.assign(Values, Values + Count);
    for (std::string& text : FText)
        FPointers.push_back(text.data());
    FPointers.push_back(nullptr);
}

} // namespace polyforge
