#include "app/GameFolder.h"
#include "support/PathText.h"

#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

// Blanks and control characters at both ends go, as the game's own configuration reader
// does it (this also drops the carriage return of CR LF lines).
std::string_view Trim(std::string_view S) {
    size_t First = 0;
    while (First < S.size() && static_cast<unsigned char>(S[First]) <= ' ')
        ++First;
    size_t Last = S.size();
    while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ')
        --Last;
    return S.substr(First, Last - First);
}

bool IsAbsoluteText(std::string_view Text) {
    if (!Text.empty() && (Text[0] == '/' || Text[0] == '\\'))
        return true;
    return Text.size() >= 2 && Text[1] == ':' && IsAsciiLetter(Text[0]);
}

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

fs::path ResolveGamePath(const fs::path& Base, std::string_view Text) {
    fs::path Result = Base;
    size_t Start = 0;
    if (IsAbsoluteText(Text)) {
        if (Text[0] == '/' || Text[0] == '\\') {
            Result = "/";
            Start = 1;
        } else {
            Result = PathFromUtf8(std::string(Text.substr(0, 2)) + "/");
            Start = 2;
        }
    }
    while (Start <= Text.size()) {
        size_t End = Text.find_first_of("\\/", Start);
        if (End == std::string_view::npos)
            End = Text.size();
        const std::string Component(Text.substr(Start, End - Start));
        if (Component.empty() || Component == ".") {
            // nothing to add
        } else if (Component == "..") {
            Result /= "..";
        } else {
            // Spelled as on disk; as given when no entry matches.
            Result = FindEntryIgnoringCase(Result, Component).value_or(Result / PathFromUtf8(Component));
        }
        Start = End + 1;
    }
    return Result;
}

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
