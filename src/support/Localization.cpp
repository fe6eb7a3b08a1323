#include "support/Localization.h"

#include "support/Errors.h"
#include "support/PathText.h"
#include "support/ReadOnlyFile.h"
#include "support/StringFields.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

namespace polyforge {

namespace {

std::string& LanguageOverride() {
    static std::string code;
    return code;
}

std::uint8_t& UserLanguageId() {
    static std::uint8_t id = 0;
    return id;
}

// Windows primary language identifiers and the codes of their language files.
constexpr std::pair<std::uint8_t, const char*> KLanguageCodes[] = {
    {1, "ar"},  {2, "bg"},  {3, "ca"},  {4, "zh"},  {5, "cs"},  {6, "da"},  {7, "de"},
    {8, "el"},  {10, "es"}, {11, "fi"}, {12, "fr"}, {13, "he"}, {14, "hu"}, {15, "is"},
    {16, "it"}, {17, "ja"}, {18, "ko"}, {19, "nl"}, {20, "no"}, {21, "pl"}, {22, "pt"},
    {24, "ro"}, {25, "ru"}, {26, "hr"}, {27, "sk"}, {28, "sq"}, {29, "sv"}, {30, "th"},
    {31, "tr"}, {33, "in"}, {34, "uk"}, {35, "be"}, {36, "sl"}, {37, "et"}, {38, "lv"},
    {39, "lt"}, {41, "fa"}, {42, "vi"}, {45, "eu"}, {54, "af"}, {56, "fo"},
};

// ISO 639 language codes of locale names and their primary language identifiers. Serbian
// and Bosnian share Croatian's identifier, the Norwegian variants share one.
constexpr std::pair<const char*, std::uint8_t> KLocaleLanguages[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},
    {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"iw", 13}, {"hu", 14}, {"is", 15},
    {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20}, {"nb", 20}, {"nn", 20}, {"pl", 21},
    {"pt", 22}, {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sr", 26}, {"bs", 26}, {"sk", 27}, {"sq", 28},
    {"sv", 29}, {"th", 30}, {"tr", 31}, {"ur", 32}, {"id", 33}, {"in", 33}, {"uk", 34}, {"be", 35},
    {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39}, {"fa", 41}, {"vi", 42}, {"eu", 45}, {"af", 54},
    {"fo", 56}, {"hi", 57},
};

// A language file larger than this is read only this far: no translation needs more, and a
// stray huge file must not take the memory.
constexpr std::size_t KMaxLanguageFileSize = 4 * 1024 * 1024;

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        constexpr std::uint32_t KSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < KSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252 as UTF-8; the five bytes it leaves undefined keep their Latin-1 meaning.
std::string Windows1252ToUtf8(std::string_view text) {
    static constexpr std::uint16_t KHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? KHigh[c - 0x80] : c);
    }
    return out;
}

// The file's text as UTF-8: kept when it is valid UTF-8 (a byte order mark goes), else read
// as Windows-1252. Empty when the file cannot be read.
std::string ReadLanguageFileText(const std::filesystem::path& file) {
    // Only a regular file is read: a device or a FIFO would never end or never answer.
    std::string content;
    try {
        TReadOnlyFile in;
        in.Open(file);
        content.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), KMaxLanguageFileSize)));
        in.ReadAt(0, content.data(), content.size());
    } catch (const EInOutError&) {
        return {};
    }
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    if (IsValidUtf8(content))
        return content;
    return Windows1252ToUtf8(content);
}

} // namespace

void SetLanguage(const std::string& Code) {
    LanguageOverride() = Code;
}

void SetUserLanguageId(std::uint8_t PrimaryLanguageId) {
    UserLanguageId() = PrimaryLanguageId;
}

std::uint8_t LanguageIdFromLocaleName(std::string_view LocaleName) {
    const std::size_t end = LocaleName.find_first_of("_-.@");
    const std::string language = LowerCase(LocaleName.substr(0, end));
    for (const auto& [iso, id] : KLocaleLanguages)
        if (language == iso)
            return id;
    return 0;
}

std::string LanguageCodeOfSetting(std::string_view Setting) {
    // The language part of a locale name ("pt_BR", "pt-BR", "ru_RU.UTF-8"), in lower case as
    // the file names have it; a plain code stays as it is.
    return LowerCase(Setting.substr(0, Setting.find_first_of("_-.@")));
}

std::string GetLanguageCode(std::uint8_t LanguageId) {
    if (LanguageId == 0) {
        if (!LanguageOverride().empty())
            return LanguageCodeOfSetting(LanguageOverride());
        LanguageId = UserLanguageId();
    }
    for (const auto& [id, code] : KLanguageCodes)
        if (id == LanguageId)
            return code;
    return "int";
}

void TLanguageTable::Store(const std::string& Name, const std::string& Value) {
    std::string key = LowerCase(Name);
    if (Value.empty())
        FEntries.erase(key);
    else
        FEntries[std::move(key)] = Value;
}

const std::string* TLanguageTable::Find(const std::string& Name) const {
    const auto it = FEntries.find(LowerCase(Name));
    return it == FEntries.end() ? nullptr : &it->second;
}

TLanguageTable& LanguageTable() {
    static TLanguageTable table;
    return table;
}

std::filesystem::path LanguageFileName(const std::filesystem::path& Executable,
                                       const std::string& Code) {
    std::filesystem::path name = Executable;
    name.replace_extension();
    name += PathFromUtf8("-" + Code + ".lang");
    return name;
}

std::filesystem::path FindLanguageFile(const std::filesystem::path& Executable,
                                       const std::string& Code) {
    std::error_code ec;
    for (const std::string& code : {Code, std::string("int")}) {
        const auto file = LanguageFileName(Executable, code);
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return {};
}

void ReadLanguageSection(const std::filesystem::path& File, const std::string& FormName) {
    std::string content = ReadLanguageFileText(File);
    const std::string header = "[" + FormName + "]";
    bool inSection = false;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string_view line = Trim(std::string_view(content).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (!inSection) {
            inSection = line == header;
            continue;
        }
        if (line.front() == '[')
            break;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            if (!value.empty() && value.back() == '"')
                value.remove_suffix(1);
        }
        LanguageTable().Store(FormName + "." + std::string(key), std::string(value));
    }
}

bool LoadLanguageSection(const std::string& FormName) {
    const auto file = FindLanguageFile(ExecutablePath(), GetLanguageCode(0));
    if (file.empty())
        return false;
    ReadLanguageSection(file, FormName);
    return true;
}

std::string ExpandEscapes(std::string Text) {
    // One pass from the left, so an escaped backslash never starts another escape.
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        if (Text[i] != '\\' || (next != 'n' && next != 't' && next != '\\')) {
            out += Text[i];
            continue;
        }
        out += next == 'n' ? "\r\n" : next == 't' ? "\t" : "\\";
        ++i;
    }
    return out;
}

std::string Localize(const std::string& Form, const std::string& Key, const std::string& Default) {
    const std::string* value = LanguageTable().Find(Form + "." + Key);
    return ExpandEscapes(value ? *value : Default);
}

std::string Localize(const std::string& Form, const TLocalText& Text) {
    return Localize(Form, Text.Key, Text.Default);
}

std::string FormatText(std::string_view Format, std::initializer_list<std::string_view> Args) {
    std::string out;
    out.reserve(Format.size());
    auto next = Args.begin();
    for (std::size_t i = 0; i < Format.size(); ++i) {
        if (Format[i] == '%' && i + 1 < Format.size()) {
            if (Format[i + 1] == 's') {
                if (next != Args.end())
                    out += *next++;
                ++i;
                continue;
            }
            if (Format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += Format[i];
    }
    return out;
}

} // namespace polyforge
