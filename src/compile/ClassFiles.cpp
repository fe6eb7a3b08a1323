#include "compile/ClassFiles.h"

#include "support/StringFields.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

namespace polyforge {

namespace {

bool IsIdentifierChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::vector<std::filesystem::path> ListClassFiles(const std::filesystem::path& ClassesDirectory) {
    TFileNames files;
    FindFiles(ClassesDirectory, "*.uc", files);
    return files;
}

void ScanClassHeader(std::istream& Source, std::vector<std::string>& Packages) {
    static constexpr std::string_view KMarker = "EditPackages=";
    std::string raw;
    while (std::getline(Source, raw)) {
        const std::string_view line = Trim(raw);
        if (!line.empty() && !SameText(line.substr(0, 5), "class") && line.front() != '#' &&
            line.front() != '/')
            return;
        const std::size_t at = line.find(KMarker);
        if (at == std::string_view::npos)
            continue;
        std::string_view rest = line.substr(at + KMarker.size());
        std::size_t length = 0;
        while (length < rest.size() && IsIdentifierChar(rest[length]))
            ++length;
        const std::string name(rest.substr(0, length));
        // "EditPackages=" without a name would give the compiler an empty package to load.
        if (name.empty())
            continue;
        const bool known = std::any_of(Packages.begin(), Packages.end(),
                                       [&](const std::string& p) { return SameText(p, name); });
        if (!known)
            Packages.push_back(name);
    }
}

std::vector<std::string> CollectEditPackages(const std::filesystem::path& ClassesDirectory) {
    std::vector<std::string> packages{"Core", "Engine"};
    for (const auto& file : ListClassFiles(ClassesDirectory)) {
        std::ifstream in(file, std::ios::binary);
        if (in)
            ScanClassHeader(in, packages);
    }
    return packages;
}

} // namespace polyforge
