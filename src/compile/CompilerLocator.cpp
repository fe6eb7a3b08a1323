#include "compile/CompilerLocator.h"

#include "app/GameFolder.h"
#include "platform/QtText.h"
#include "support/PathText.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <QStandardPaths>
#include <QString>
#include <system_error>

namespace polyforge {

namespace {

constexpr TLocalText KMessageNotFound{
    "MessageErrorCompilerNotFound",
    "Unable to find the game's compiler. Polyforge looked for:\\n%s"};
constexpr TLocalText KMessageMissing{"MessageErrorCompilerMissing",
                                     "The compiler '%s' does not exist."};
constexpr TLocalText KMessageWine{
    "MessageErrorCompilerWine",
    "The compiler '%s' is a Windows program, and wine, which runs Windows programs on this "
    "system, is not installed.\\nInstall wine (on Debian or Ubuntu: sudo apt install wine) and "
    "build again."};
constexpr TLocalText KMessageOtherGame{
    "MessageErrorCompilerOtherGame",
    "The compiler '%s' belongs to the game folder '%s' and builds only the packages of that "
    "folder, not those of '%s'.\\nChoose the compiler of this game folder."};

constexpr const TLocalText* KLocatorTexts[] = {&KMessageNotFound, &KMessageMissing, &KMessageWine,
                                               &KMessageOtherGame};

// The form whose section of the language file translates the compile messages.
constexpr const char* KFormName = "FormCompile";

[[noreturn]] void Fail(const TLocalText& Text, std::initializer_list<std::string_view> Values) {
    throw ECompilerNotFound(FormatText(Localize(KFormName, Text), Values));
}

bool SameFolder(const std::filesystem::path& A, const std::filesystem::path& B) {
    std::error_code ec;
    if (std::filesystem::equivalent(A, B, ec))
        return true;
    return (A / "").lexically_normal() == (B / "").lexically_normal();
}

// The game folder whose System folder holds Program, when that is another game than Game.
std::filesystem::path OtherGameOf(const std::filesystem::path& Program,
                                  const std::filesystem::path& Game) {
    const auto home = std::filesystem::absolute(Program).parent_path().parent_path();
    if (home.empty() || !IsUnrealDirectory(home) || SameFolder(home, Game))
        return {};
    return home;
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Folder/name pairs of the native compilers a game folder may ship for this machine, in
// the order they are tried.
std::vector<std::pair<const char*, const char*>> NativeCompilers() {
#if defined(_WIN32)
    return {{"System", "ucc.exe"}};
#elif defined(__x86_64__)
    return {{"System64", "ucc-bin"}, {"System64", "ucc-bin-amd64"}, {"System", "ucc-bin"}};
#elif defined(__aarch64__)
    return {{"SystemARM64", "ucc-bin"}, {"SystemARM64", "ucc-bin-arm64"}};
#elif defined(__i386__)
    return {{"System", "ucc-bin"}, {"System", "ucc-bin-x86"}};
#else
    return {{"System", "ucc-bin"}};
#endif
}

TCompilerCommand CommandFor(const std::filesystem::path& compiler,
                            const std::filesystem::path& wine) {
    TCompilerCommand command;
    command.Compiler = std::filesystem::absolute(compiler);
    command.Launcher = wine;
    command.WorkingDirectory = command.Compiler.parent_path();
    return command;
}

} // namespace

std::string TCompilerCommand::Program() const {
    return ThroughWine() ? Launcher.string() : Compiler.string();
}

std::vector<std::string> TCompilerCommand::MakeArguments(const std::string& IniFileArgument) const {
    std::vector<std::string> arguments;
    if (ThroughWine())
        arguments.push_back(CompilerPath(Compiler));
    arguments.push_back("make");
    arguments.push_back("ini=" + IniFileArgument);
    return arguments;
}

std::string TCompilerCommand::CompilerPath(const std::filesystem::path& HostPath) const {
    return ThroughWine() ? WinePath(HostPath) : HostPath.string();
}

std::string WinePath(const std::filesystem::path& HostPath) {
    std::string text = std::filesystem::absolute(HostPath).lexically_normal().string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return "Z:" + text;
}

std::filesystem::path FindWine() {
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    return wine.isEmpty() ? std::filesystem::path() : ToPath(wine);
}

TCompilerCommand FindCompiler(const std::filesystem::path& UnrealDirectory,
                              const std::string& Override, const std::filesystem::path& Wine) {
#if defined(_WIN32)
    const bool windows = true;
#else
    const bool windows = false;
#endif
    if (!Override.empty()) {
        const std::filesystem::path program = PathFromUtf8(Override);
        if (!IsFile(program))
            Fail(KMessageMissing, {Override});
        if (const auto other = OtherGameOf(program, UnrealDirectory); !other.empty())
            Fail(KMessageOtherGame, {Override, other.string(), UnrealDirectory.string()});
        if (!windows && EndsWithText(Override, ".exe")) {
            if (Wine.empty())
                Fail(KMessageWine, {Override});
            return CommandFor(program, Wine);
        }
        return CommandFor(program, {});
    }

    std::string searched;
    for (const auto& [folder, name] : NativeCompilers()) {
        const auto candidate = ResolveGamePath(ResolveGamePath(UnrealDirectory, folder), name);
        if (IsFile(candidate))
            return CommandFor(candidate, {});
        searched += (searched.empty() ? "" : "\r\n") + candidate.string();
    }
    if (!windows) {
        const auto candidate = ResolveGamePath(UnrealDirectory, "System/ucc.exe");
        if (IsFile(candidate)) {
            if (Wine.empty())
                Fail(KMessageWine, {candidate.string()});
            return CommandFor(candidate, Wine);
        }
        searched += "\r\n" + candidate.string();
    }
    Fail(KMessageNotFound, {searched});
}

std::vector<TLocalText> CompilerLocatorTexts() {
    std::vector<TLocalText> texts;
    for (const TLocalText* text : KLocatorTexts)
        texts.push_back(*text);
    return texts;
}

TCompilerCommand FindCompiler(const std::filesystem::path& UnrealDirectory,
                              const std::string& Override) {
    return FindCompiler(UnrealDirectory, Override, FindWine());
}

} // namespace polyforge
