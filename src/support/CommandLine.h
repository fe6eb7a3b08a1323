#pragma once
// The program's arguments as UTF-8 text. On Windows the narrow argv holds the ANSI code
// page's rendering of the command line, which loses every letter outside it, so the
// arguments are read anew from the wide command line; elsewhere argv stands as it is.

#include <string>
#include <vector>

namespace polyforge {

class TUtf8Arguments {
public:
    TUtf8Arguments(int Count, char** Values);
    TUtf8Arguments(const TUtf8Arguments&) = delete;
    TUtf8Arguments& operator=(const TUtf8Arguments&) = delete;

    // An argc/argv pair over the UTF-8 text, valid while this object lives.
    int Count() const { return static_cast<int>(FText.size()); }
    char** Values() { return FPointers.data(); }

private:
    std::vector<std::string> FText;
    std::vector<char*> FPointers;
};

#ifdef _WIN32
// UTF-16 text as UTF-8.
std::string Utf8FromWide(const wchar_t* Text, std::size_t Length);
#endif

} // namespace polyforge
