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
    std::error_code Error;
    return fs::is_regular_file(ResolveGamePath(Directory, RelativeName), Error);
}

constexpr std::array<std::string_view, 5> DefaultPackagePaths = {
    "..\\System\\*.u", "..\\Maps\\*.unr", "..\\Textures\\*.utx", "..\\Sounds\\*.uax",
    "..\\Music\\*.umx"};

// Files that belong to the installer, the editor or a user's settings, never to the
// engine's own configuration.
constexpr std::array<std::string_view, 9> SkippedConfigurationFiles = {
    "default.ini",   "defuser.ini", "detected.ini", "manifest.ini", "mplaynow.ini",
    "opengldrv.ini", "presets.ini", "unrealed.ini", "user.ini"};

void AddUnique(std::vector<std::string>& Paths, std::string Entry) {
    for (const std::string& Existing : Paths)
        if (SameText(Existing, Entry))
            return;
    Paths.push_back(std::move(Entry));
}

void ReadConfigurationPaths(const fs::path& File, std::vector<std::string>& Paths) {
    std::ifstream In(File, std::ios::binary);
    std::string Line;
    bool InSection = false;
    while (std::getline(In, Line)) {
        const std::string_view Text = Trim(Line);
        if (!InSection) {
            InSection = SameText(Text, "[Core.System]");
            continue;
        }
        if (!Text.empty() && Text[0] == '[')
            return;
        if (!StartsWithText(Text, "Paths="))
            continue;
        std::string Value(Text.substr(6));
        Value.erase(0, Value.find_first_not_of(' '));
        std::replace(Value.begin(), Value.end(), '/', '\\');
        AddUnique(Paths, std::move(Value));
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
    std::vector<std::string> Paths(DefaultPackagePaths.begin(), DefaultPackagePaths.end());
    TFileNames Files;
    FindFiles(ResolveGamePath(UnrealDirectory, "System"), "*.ini", Files);
    for (auto It = Files.rbegin(); It != Files.rend(); ++It) {
        const std::string Name = LowerCase(It->filename().string());
        if (std::find(SkippedConfigurationFiles.begin(), SkippedConfigurationFiles.end(), Name) !=
            SkippedConfigurationFiles.end())
            continue;
        ReadConfigurationPaths(*It, Paths);
    }
    return Paths;
}

} // namespace polyforge
