#include "app/GameFolder.h"

#include "support/StringFields.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

bool HasGameFile(const fs::path& Directory, std::string_view RelativeName) {
    std::error_code error;
    return fs::is_regular_file(ResolveGamePath(Directory, RelativeName), error);
}

constexpr std::array<std::string_view, 5> KDefaultPackagePaths = {
    "..\\System\\*.u", "..\\Maps\\*.unr", "..\\Textures\\*.utx", "..\\Sounds\\*.uax",
    "..\\Music\\*.umx"};

// Files that belong to the installer, the editor or a user's settings, never to the
// engine's own configuration.
constexpr std::array<std::string_view, 9> KSkippedConfigurationFiles = {
    "default.ini",   "defuser.ini", "detected.ini", "manifest.ini", "mplaynow.ini",
    "opengldrv.ini", "presets.ini", "unrealed.ini", "user.ini"};

void AddUnique(std::vector<std::string>& Paths, std::string Entry) {
    for (const std::string& existing : Paths)
        if (SameText(existing, Entry))
            return;
    Paths.push_back(std::move(Entry));
}

void ReadConfigurationPaths(const fs::path& File, std::vector<std::string>& Paths) {
    std::ifstream in(File, std::ios::binary);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (!inSection) {
            inSection = SameText(text, "[Core.System]");
            continue;
        }
        if (!text.empty() && text[0] == '[')
            return;
        if (!StartsWithText(text, "Paths="))
            continue;
        std::string value(text.substr(6));
        value.erase(0, value.find_first_not_of(' '));
        std::replace(value.begin(), value.end(), '/', '\\');
        AddUnique(Paths, std::move(value));
    }
}

} // namespace

bool IsUnrealDirectory(const fs::path& Directory) {
    return HasGameFile(Directory, "System/Core.dll") || HasGameFile(Directory, "System/Core.so") ||
           HasGameFile(Directory, "System64/Core.so") || HasGameFile(Directory, "System/Core.u");
}

bool IsDeusExDirectory(const fs::path& Directory) {
    return HasGameFile(Directory, "System/DeusEx.dll") || HasGameFile(Directory, "System/DeusEx.u");
}

std::vector<std::string> ReadPackagePaths(const fs::path& UnrealDirectory) {
    std::vector<std::string> paths(KDefaultPackagePaths.begin(), KDefaultPackagePaths.end());
    TFileNames files;
    FindFiles(ResolveGamePath(UnrealDirectory, "System"), "*.ini", files);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const std::string name = LowerCase(it->filename().string());
        if (std::find(KSkippedConfigurationFiles.begin(), KSkippedConfigurationFiles.end(), name) !=
            KSkippedConfigurationFiles.end())
            continue;
        ReadConfigurationPaths(*it, paths);
    }
    return paths;
}

} // namespace polyforge
