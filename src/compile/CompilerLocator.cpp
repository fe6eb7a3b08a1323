#include "compile/CompilerLocator.h"
#include "support/PathText.h"
#include "platform/QtText.h"

#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <QStandardPaths>
#include <QString>
#include <system_error>

namespace polyforge {

namespace {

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

std::filesystem::path FindEntryNoCase(const std::filesystem::path& Directory,
                                      const std::string& Name) {
    return FindEntryIgnoringCase(Directory, Name).value_or(Directory / PathFromUtf8(Name));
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
            throw ECompilerNotFound("Compiler not found: '" + Override + "'");
        if (!windows && EndsWithText(Override, ".exe")) {
            if (Wine.empty())
                throw ECompilerNotFound("The compiler '" + Override +
                                        "' is a Windows program and wine is not installed");
            return CommandFor(program, Wine);
        }
        return CommandFor(program, {});
    }

    std::string searched;
    for (const auto& [folder, name] : NativeCompilers()) {
        const auto candidate = FindEntryNoCase(FindEntryNoCase(UnrealDirectory, folder), name);
        if (IsFile(candidate))
            return CommandFor(candidate, {});
        searched += (searched.empty() ? "" : ", ") + candidate.string();
    }
    if (!windows) {
        const auto candidate =
            FindEntryNoCase(FindEntryNoCase(UnrealDirectory, "System"), "ucc.exe");
        if (IsFile(candidate) && !Wine.empty())
            return CommandFor(candidate, Wine);
        searched += ", " + candidate.string() +
                    (Wine.empty() ? " (through wine, which is not installed)" : " (through wine)");
    }
    throw ECompilerNotFound("Unable to find the game's compiler; searched " + searched);
}

TCompilerCommand FindCompiler(const std::filesystem::path& UnrealDirectory,
                              const std::string& Override) {
    return FindCompiler(UnrealDirectory, Override, FindWine());
}

} // namespace polyforge
