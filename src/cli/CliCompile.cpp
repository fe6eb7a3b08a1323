#include "cli/CliCompile.h"

#include "app/GameFolder.h"
#include "cli/CliMessages.h"
#include "compile/CompilerLocator.h"
#include "compile/CompileSession.h"
#include "compile/DecorationBuild.h"
#include "platform/LogLocation.h"
#include "platform/UserLanguage.h"
#include "support/StopSignals.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QTimer>
#include <vector>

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

// The stop signal that came during the compilation; 0 while none.
volatile std::sig_atomic_t GStopSignal = 0;

extern "C" void OnStopSignal(int Signal) {
#ifdef _WIN32
    std::signal(Signal, OnStopSignal);
#endif
    GStopSignal = Signal;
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
    constexpr int KWidth = 30;
    const int filled = maximum > 0 ? position * KWidth / maximum : 0;
    std::fprintf(stderr, "\rCompiling [%s%s] %d/%d", std::string(filled, '#').c_str(),
                 std::string(KWidth - filled, ' ').c_str(), position, maximum);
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
        PrepareDecorationBuild(session, {GameDirectory, ReadPackagePaths(GameDirectory),
                                         PackageName, CompilerOverride});
    } catch (const ECompilerNotFound& e) {
        result.Message = TerminalText(e.what()) +
                         "\nName the compiler with --compiler PATH; the wizard keeps the one "
                         "chosen with its Compiler... button as the setting CompilerPath.";
        return result;
    }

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

    // A stop signal (Ctrl+C, TERM, HUP) stops the compiler through the session, so the old
    // package comes back and no temporary file stays behind.
    GStopSignal = 0;
    std::vector<void (*)(int)> previous;
    for (const int signal : StopSignals())
        previous.push_back(std::signal(signal, OnStopSignal));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (GStopSignal && session.IsActive())
            session.Cancel();
    });
    watch.start(100);
    const int outcome = session.Compile();
    watch.stop();
    for (std::size_t i = 0; i < previous.size(); ++i)
        std::signal(StopSignals()[i], previous[i] == SIG_ERR ? SIG_DFL : previous[i]);
    if (drawn)
        std::fputs("\n", stderr);
    result.StopSignal = GStopSignal;
    if (outcome == mrOk) {
        result.Built = true;
        result.PackageFile = session.BuiltPackageFile;
    } else {
        const std::string reason = GStopSignal ? "Interrupted: the package " : "The package ";
        result.Message = messages.empty() ? reason + PackageName + ".u was not built." : messages;
    }
    return result;
}

} // namespace polyforge::cli
