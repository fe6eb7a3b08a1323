#include "cli/CliCompile.h"

#include "app/GameFolder.h"
#include "cli/CliMessages.h"
#include "compile/ClassFiles.h"
#include "compile/CompilerLocator.h"
#include "compile/CompileSession.h"
#include "platform/LogLocation.h"
#include "platform/UserLanguage.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QTimer>

#if defined(_WIN32)
#include "cli/ConsoleSetup.h"
// The NUL device counts as a terminal for _isatty; only a console is one.
#define POLYFORGE_ISATTY(Descriptor) IsConsole(Descriptor)
#define POLYFORGE_FILENO _fileno
#else
#include <unistd.h>
#define POLYFORGE_ISATTY isatty
#define POLYFORGE_FILENO fileno
#endif

namespace polyforge::cli {

namespace {

volatile std::sig_atomic_t GInterrupted = 0;

extern "C" void OnInterrupt(int) {
    GInterrupted = 1;
}

bool IsTerminal(std::FILE* stream) {
    return POLYFORGE_ISATTY(POLYFORGE_FILENO(stream)) != 0;
}

// Message texts end their lines with CR LF; a terminal wants LF.
std::string TerminalText(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

void DrawProgress(int position, int maximum) {
    constexpr int width = 30;
    const int filled = maximum > 0 ? position * width / maximum : 0;
    std::fprintf(stderr, "\rCompiling [%s%s] %d/%d", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), position, maximum);
    std::fflush(stderr);
}

bool AskOnTerminal(const std::string& question) {
    for (;;) {
        std::fprintf(stderr, "\n%s [y/n] ", TerminalText(question).c_str());
        std::fflush(stderr);
        std::string answer;
        if (!std::getline(std::cin, answer))
            return false;
        if (answer == "y" || answer == "Y" || answer == "yes")
            return true;
        if (answer == "n" || answer == "N" || answer == "no")
            return false;
    }
}

} // namespace

TDecorationResult CompileDecoration(const std::filesystem::path& GameDirectory,
                                    const std::string& PackageName,
                                    const std::string& CompilerOverride, bool SkipFailingClasses) {
    TDecorationResult result;
    // Child processes and timers need an application object; the CLI has none of its own.
    std::optional<QCoreApplication> application;
    static int argc = 1;
    static char name[] = "polyforge-cli";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);
    ApplySystemLanguage();
    // The failure message sends the user to the log: it must be one that can be written.
    UseChosenLogFile();

    TCompileSession session;
    try {
        session.Compiler = FindCompiler(GameDirectory, CompilerOverride);
    } catch (const ECompilerNotFound& e) {
        result.Message = e.what();
        return result;
    }
    session.UnrealDirectory = GameDirectory;
    session.PackagePaths = ReadPackagePaths(GameDirectory);
    session.PackageName = PackageName;
    session.EditPackages = CollectEditPackages(
        FindEntryNoCase(FindEntryNoCase(GameDirectory, PackageName), "Classes"));

    const bool progress = IsTerminal(stderr);
    bool drawn = false;
    std::string messages;
    session.OnError = [&](const std::string& text) {
        messages += (messages.empty() ? "" : "\n") + TerminalText(text);
    };
    const bool interactive = IsTerminal(stdin);
    session.OnAskSkipClass = [&](const std::string& question) {
        if (interactive)
            return AskOnTerminal(question);
        if (drawn)
            std::fputs("\n", stderr);
        PrintMessage("convert", TerminalText(question));
        PrintMessage("convert", SkipFailingClasses
                                    ? "Skipping it (--skip-failing-classes)."
                                    : "Not skipping it (no --skip-failing-classes).");
        return SkipFailingClasses;
    };
    if (progress)
        session.OnProgress = [&](int position, int maximum) {
            DrawProgress(position, maximum);
            drawn = true;
        };

    // Ctrl+C stops the compiler through the session, so the old package comes back and no
    // temporary file stays behind.
    GInterrupted = 0;
    const auto previous = std::signal(SIGINT, OnInterrupt);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (GInterrupted && session.IsActive())
            session.Cancel();
    });
    watch.start(100);
    const int outcome = session.Compile();
    watch.stop();
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    if (drawn)
        std::fputs("\n", stderr);
    result.Interrupted = GInterrupted != 0;
    if (outcome == mrOk) {
        result.Built = true;
        result.PackageFile = session.BuiltPackageFile;
    } else {
        const std::string reason = GInterrupted ? "Interrupted: the package " : "The package ";
        result.Message = messages.empty() ? reason + PackageName + ".u was not built." : messages;
    }
    return result;
}

} // namespace polyforge::cli
