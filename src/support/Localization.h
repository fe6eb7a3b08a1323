#pragma once
// Language files beside the executable and the lookup of every text the user sees by
// (window, key), with the built-in English text as the default.
// Thread: the language table and the language choice are unguarded, so only the front's
// main thread (the one that runs its window or command) sets, reads or looks them up;
// workers get their texts as keys and defaults and leave the lookup to it. FormatText,
// ExpandEscapes and the name helpers touch no shared state and are safe anywhere.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace polyforge {

// The language chosen by the user's settings; empty means the user's system language.
void SetLanguage(const std::string& Code);

// The user's system language as a primary language identifier (German is 7); front ends
// set it at start from the system locale. Unset, it is 0, which selects "int".
void SetUserLanguageId(std::uint8_t PrimaryLanguageId);

// The primary language identifier of a locale name such as "de_DE", "pt-BR" or "sr";
// 0 for a name it does not know.
std::uint8_t LanguageIdFromLocaleName(std::string_view LocaleName);

// The code of a "Language" setting: a code as it stands ("de", "int"), or the language of a
// locale name ("pt_BR" and "PT-br" give "pt"), in lower case.
std::string LanguageCodeOfSetting(std::string_view Setting);

// The code that selects a language file: with 0 the override of SetLanguage when set,
// else the user's language; any other value is mapped itself. Unknown ids give "int".
std::string GetLanguageCode(std::uint8_t LanguageId);

// Name/value entries read from language files. Names are "<window>.<key>", compared
// without regard to case; storing an empty value removes the entry.
class TLanguageTable {
public:
    void Store(const std::string& Name, const std::string& Value);
    // The raw value, or nullptr when there is no entry.
    const std::string* Find(const std::string& Name) const;
    std::size_t Count() const { return FEntries.size(); }

private:
    std::map<std::string, std::string> FEntries; // by lower-case name
};

// The one table of the run; entries only accumulate.
TLanguageTable& LanguageTable();

// Executable with its extension replaced by "-<Code>.lang".
std::filesystem::path LanguageFileName(const std::filesystem::path& Executable,
                                       const std::string& Code);

// The language file for Code beside Executable, else the "-int.lang" one, else empty.
std::filesystem::path FindLanguageFile(const std::filesystem::path& Executable,
                                       const std::string& Code);

// Reads the section "[FormName]" of File into the language table. The table holds UTF-8:
// a file that is valid UTF-8 is taken as it is, any other as Windows-1252. Errors are
// swallowed: the entries read until then stay.
void ReadLanguageSection(const std::filesystem::path& File, const std::string& FormName);

// Reads the window's section from the language file of the current language beside the
// executable; false when there is no language file.
bool LoadLanguageSection(const std::string& FormName);

// Read from the left in one pass: "\n" becomes CR LF, "\t" a tab, "\\" one backslash; any
// other backslash stays as it is.
std::string ExpandEscapes(std::string Text);

// The text for (window, key): the table's entry or Default, with escapes expanded.
std::string Localize(const std::string& Form, const std::string& Key, const std::string& Default);

// A text the user sees, by its language file key with its built-in English text (escapes as
// in a language file): units that do not show it themselves hand it on like this.
struct TLocalText {
    const char* Key;
    const char* Default;
};

// Localize of Text under the window Form.
std::string Localize(const std::string& Form, const TLocalText& Text);

// Replaces each "%s" of Format, in order, with the next argument ("%%" is one "%"); a
// placeholder without argument becomes empty.
std::string FormatText(std::string_view Format, std::initializer_list<std::string_view> Args);

} // namespace polyforge
