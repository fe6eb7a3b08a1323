#include "wizard/ProgramEntry.h"

#include "platform/LogLocation.h"
#include "platform/QtSettings.h"
#include "platform/QtText.h"
#include "platform/UserLanguage.h"
#include "support/CommandLine.h"
#include "support/Localization.h"
#include "support/PathText.h"
#include "support/SysTools.h"
#include "Version.h"
#include "wizard/Credits.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/StopSignalWatch.h"
#include "wizard/WizardStop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>

namespace polyforge {

namespace {

constexpr const char* KUsage = "Usage: polyforge [PREFAB] [--game DIR]\n"
                               "\n"
                               "Turns an UnrealEd prefab (.t3d) into an Unreal mesh or a\n"
                               "ready-to-use decoration, in a wizard of three pages.\n"
                               "\n"
                               "  PREFAB        the prefab to open at start\n"
                               "  --game DIR    the game folder to work in (not remembered)\n"
                               "  -h, --help    show this text and exit\n"
                               "  -V, --version show the version and exit\n"
                               "\n"
                               "The game's compiler is found in the game folder; another one\n"
                               "is chosen with the Compiler... button of page two and kept as\n"
                               "the setting CompilerPath (polyforge-cli convert: --compiler).\n"
                               "\n"
                               "Without a display, use polyforge-cli.\n";

struct TCommandLine {
    std::string Prefab;
    std::string Game;
};

// Parses the arguments; an exit status when the program is to end at once.
int ParseCommandLine(int argc, char** argv, TCommandLine& Line) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            std::fputs(KUsage, stdout);
            return 0;
        } else if (options && (argument == "-V" || argument == "--version")) {
            std::printf("polyforge %s\n", POLYFORGE_VERSION);
            return 0;
        } else if (options && argument == "--game") {
            if (i + 1 >= argc) {
                std::fputs("polyforge: --game needs a folder\n", stderr);
                return 2;
            }
            Line.Game = argv[++i];
        } else if (options && argument.rfind("--game=", 0) == 0) {
            Line.Game = argument.substr(7);
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "polyforge: unknown option '%s'\n\n%s", argument.c_str(), KUsage);
            return 2;
        } else if (Line.Prefab.empty()) {
            Line.Prefab = argument;
        } else {
            std::fprintf(stderr, "polyforge: only one prefab can be opened, not also '%s'\n",
                         argument.c_str());
            return 2;
        }
    }
    return -1;
}

#if !defined(_WIN32) && !defined(__APPLE__)
bool HasEnvironment(const char* Name) {
    const char* value = std::getenv(Name);
    return value && *value;
}
#endif

// On systems where windows need a display server, tell a user without one plainly instead
// of the toolkit's abort.
bool DisplayMissing() {
#if defined(_WIN32) || defined(__APPLE__)
    return false;
#else
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 &&
        std::strncmp(platform, "wayland", 7) != 0)
        return false;
    return !HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY");
#endif
}

bool GCreatingApplication = false;
QtMessageHandler GDefaultHandler = nullptr;

// A display that is named but cannot be opened ends the toolkit with a fatal message; end
// with our own words and status instead of an abort.
void MessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Type == QtFatalMsg && GCreatingApplication) {
        std::fprintf(stderr, "polyforge: cannot open the display: %s\n",
                     Text.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (GDefaultHandler)
        GDefaultHandler(Type, Context, Text);
}

} // namespace

bool LoadQtTranslation(QTranslator& Translator, const std::filesystem::path& Executable,
                       const std::string& Code) {
    if (Code.empty() || Code == "int")
        return false;
    // A language without a file of its own shows the wizard in English: Qt's dialogs too.
    if (FindLanguageFile(Executable, Code) != LanguageFileName(Executable, Code))
        return false;
    // The locale's own names first: "pt" is Brazilian, found as qtbase_pt_BR.qm.
    const QLocale locale(FromUtf8(Code));
    if (locale.language() == QLocale::C)
        return false;
    for (const QString& folder :
         {FromPath(Executable.parent_path()), QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
        if (Translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    return false;
}

int RunWizard(int argc, char** argv) {
    TUtf8Arguments utf8(argc, argv);
    argc = utf8.Count();
    argv = utf8.Values();
    TCommandLine line;
    if (const int status = ParseCommandLine(argc, argv, line); status >= 0)
        return status;
    if (DisplayMissing()) {
        std::fputs("polyforge: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "the wizard needs a desktop session. polyforge-cli does the same work "
                   "without one.\n",
                   stderr);
        return 1;
    }

    const auto userSettings = OpenUserSettings();
    ReadLanguageSetting(*userSettings);

    GDefaultHandler = qInstallMessageHandler(MessageHandler);
    GCreatingApplication = true;
    QApplication application(argc, argv);
    GCreatingApplication = false;
    // No display name: the platform would append it to every window's title ("Polyforge
    // Preview - Polyforge"); each window names the program itself.
    ApplySystemLanguage();
    QTranslator qtTexts;
    if (LoadQtTranslation(qtTexts, ExecutablePath(), GetLanguageCode(0)))
        QApplication::installTranslator(&qtTexts);
    // A failed build sends the user to the log: it must be one that can be written.
    UseChosenLogFile();

    TQtDesktop desktop;
    const auto gameSettings = OpenGameFolderSettings();
    TFormMain form(TFormMainContext{*userSettings,
                                    TGameFolderSetting{*gameSettings, GameFolderValueName()},
                                    desktop, ExecutablePath(), PathFromUtf8(line.Game),
                                    LocalizeCredits(BuildCredits(), ExecutablePath())});
    if (!form.HasGameFolder())
        return 0;
    TFormCompile compile(&form, desktop, ExecutablePath());
    form.FormCompile = &compile;
    // Ctrl+C in the terminal, TERM or HUP: the compiler runs in a group of its own and would
    // go on without us, so a running build is stopped before the program ends.
    TWizardStop stop(compile, [](int Status) { QApplication::exit(Status); });
    TStopSignalWatch signalWatch;
    signalWatch.OnStop = [&stop](int Signal) { stop.Stop(Signal); };
#ifdef _WIN32
    form.CommandLinePrefab = FromUtf8(line.Prefab);
#else
    form.CommandLinePrefab = QString::fromLocal8Bit(line.Prefab.c_str());
#endif
    form.show();
    const int status = application.exec();
    return stop.Status() ? stop.Status() : status;
}

} // namespace polyforge
