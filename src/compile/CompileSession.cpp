#include "compile/CompileSession.h"

#include "compile/ClassFiles.h"
#include "packages/Package.h"
#include "platform/QtText.h"
#include "support/Localization.h"
#include "support/PathText.h"
#include "support/StringFields.h"
#include "support/SysTools.h"
#include "support/TextCase.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <random>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace polyforge {

namespace {

constexpr TLocalText KMessagePackageDelete{
    "MessageErrorPackageDelete",
    "Unable to delete existing old package file 'System\\%s.u.'\\nClose UnrealEd and Unreal "
    "Tournament before running Polyforge."};
constexpr TLocalText KMessageMakeCreate{
    "MessageErrorMakeCreate", "Unable to create temporary make file '%s'. Compilation aborted."};
constexpr TLocalText KMessageCompileClass{
    "MessageErrorCompileClass",
    "Error compiling class %s: %s in line %s.\\n\\nDo you want to skip this class and recompile "
    "the package?"};
constexpr TLocalText KMessagePackageLoad{
    "MessageErrorPackageLoad",
    "The compiler wasn't able to load the following packages:\\n\\n%s\\nClose all other "
    "applications that are currently using those packages and recompile."};
constexpr TLocalText KMessageCompileGeneric{"MessageErrorCompileGeneric",
                                            "Compiler error: %s\\n\\nCheck %s for details."};
constexpr TLocalText KMessageCompileAt{
    "MessageErrorCompileAt",
    "Compiler error in class %s (%s, line %s): %s\\n\\nCheck %s for details."};
constexpr TLocalText KMessageCompilerStart{"MessageErrorCompilerStart",
                                           "Unable to start the compiler '%s': %s"};
constexpr TLocalText KMessageClassRename{"MessageErrorClassRename",
                                         "Unable to rename the class file '%s' to '%s'."};
constexpr TLocalText KMessageCompileImport{
    "MessageErrorCompileImport",
    "The compiler could not import everything the package needs:\\n\\n%s\\n\\nThe package was "
    "not accepted."};
constexpr TLocalText KMessagePackageMissing{
    "MessageErrorPackageMissing",
    "The compiler ended without an error but wrote no package file 'System\\%s.u'.\\n\\nIts "
    "last output: %s"};
constexpr TLocalText KMessagePackageInvalid{
    "MessageErrorPackageInvalid",
    "The compiler ended without an error but what it wrote to '%s' is not a package."
    "\\n\\nIts last output: %s"};
constexpr TLocalText KMessageCompilerSignal{"MessageErrorCompilerSignal", "ended by signal %s"};

// In the order of the language file template.
constexpr const TLocalText* KSessionTexts[] = {
    &KMessagePackageDelete,  &KMessageMakeCreate,     &KMessageCompileClass,
    &KMessagePackageLoad,    &KMessageCompileGeneric, &KMessageCompilerStart,
    &KMessageClassRename,    &KMessageCompileImport,  &KMessagePackageMissing,
    &KMessagePackageInvalid, &KMessageCompilerSignal, &KMessageCompileAt};

std::string Localized(const TLocalText& Text) {
    return Localize(TCompileSession::KFormName, Text);
}

// Three letters that tell our temporary files apart.
constexpr const char* KTempPrefix = "PFx";

// The compiler's output kept in memory (its end is what messages quote; the log has it all),
// and the longest line that is read for messages.
constexpr std::size_t KOutputKept = 64 * 1024;
constexpr std::size_t KLineKept = 16 * 1024;

// Whether File begins with the tag every package begins with.
bool StartsWithPackageTag(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    unsigned char bytes[4] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    const std::uint32_t tag =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return tag == KUtPackageTag;
}

#ifndef _WIN32
// A signal's name as the user knows it from the shell.
std::string SignalName(std::uint32_t Signal) {
    static const struct {
        int Number;
        const char* Name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                 {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                 {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
                 {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                 {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}};
    for (const auto& [number, name] : names)
        if (static_cast<std::uint32_t>(number) == Signal)
            return name;
    return std::to_string(Signal);
}
#endif

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

void Remove(const std::filesystem::path& path) {
    std::error_code ec;
    if (!path.empty())
        std::filesystem::remove(path, ec);
}

#if defined(_WIN32)
// A blank ends the compiler's "ini=" value, and it reads its arguments in the ANSI code page.
bool CompilerReadsAsItStands(const std::string& Folder) {
    return std::all_of(Folder.begin(), Folder.end(),
                       [](char C) { return C != ' ' && static_cast<unsigned char>(C) < 0x80; });
}
#endif

// The temporary folder as the compiler may read it: it cuts its "ini=" value at a blank.
std::string BlankFreeTempDirectory() {
    std::string folder = GetTempDirectory();
#if defined(_WIN32)
    if (!CompilerReadsAsItStands(folder)) {
        wchar_t shortName[MAX_PATH + 1];
        const std::wstring longName = PathFromUtf8(folder).wstring();
        const DWORD length = GetShortPathNameW(longName.c_str(), shortName, MAX_PATH + 1);
        folder = (length > 0 && length <= MAX_PATH) ? std::filesystem::path(shortName).string()
                                                    : std::string();
        // Volumes without short names give the long one back.
        if (!CompilerReadsAsItStands(folder))
            folder.clear();
    }
#endif
    if (folder.find(' ') != std::string::npos)
        return {};
    return folder;
}

// A new empty file in Folder named like GetTempFile's.
std::filesystem::path CreateTempFileIn(const std::filesystem::path& folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char hex[9];
        const unsigned value = random() & 0xFFFFu;
        std::snprintf(hex, sizeof hex, "%X", value);
        const auto candidate = folder / PathFromUtf8(std::string(KTempPrefix) + hex + ".tmp");
        QFile file(FromPath(candidate));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (file.exists())
            continue;
        break;
    }
    return {};
}

} // namespace

TCompileSession::TCompileSession() : FTimerClose(std::make_unique<QTimer>()) {
    FTimerClose->setInterval(100);
    QObject::connect(FTimerClose.get(), &QTimer::timeout, FTimerClose.get(),
                     [this] { TimerCloseTimer(); });
    LoadLanguageSection(KFormName);
}

TCompileSession::~TCompileSession() {
    FTimerClose->stop();
    if (FActive) {
        Process.reset();
        Cleanup();
    }
}

std::filesystem::path TCompileSession::SystemDirectory() const {
    return ResolveGamePath(UnrealDirectory, "System");
}

// Messages wait until the files are cleaned up: a user who reads one finds the old package
// back in place already.
void TCompileSession::ShowError(const std::string& Text) {
    LastMessage = Text;
    FPendingErrors.push_back(Text);
}

void TCompileSession::ShowPendingErrors() {
    std::vector<std::string> pending;
    pending.swap(FPendingErrors);
    for (const std::string& text : pending)
        if (OnError)
            OnError(text);
}

void TCompileSession::SetProgress(int Position) {
    ProgressPosition = std::clamp(Position, 0, std::max(ProgressMaximum, 0));
    if (OnProgress)
        OnProgress(ProgressPosition, ProgressMaximum);
}

void TCompileSession::Step() {
    SetProgress(ProgressPosition + 1);
}

void TCompileSession::Start() {
    if (FActive)
        return;
    FActive = true;
    FFinished = false;
    if (!Prepare())
        return;
    if (!StartCompiler()) {
        Process.reset();
        Cleanup();
        Finish(mrAbort);
    }
}

int TCompileSession::Compile() {
    Start();
    if (!FFinished) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec();
        FLoop = nullptr;
    }
    return Result;
}

void TCompileSession::Cancel() {
    if (!Process)
        return;
    Cancelled = true;
    Process->Terminate();
}

bool TCompileSession::Prepare() {
    Result = mrAbort;
    Cancelled = false;
    FCompilerStarted = false;
    FPackagesAside = false;
    Process.reset();
    Output.clear();
    LineBuffer.clear();
    FLongLine = false;
    ErrorFile.clear();
    ErrorLine.clear();
    ErrorMessage.clear();
    History.clear();
    FailedPackages.clear();
    LastMessage.clear();
    FPendingErrors.clear();
    BuiltPackageFile.clear();
    MakeIniFile.clear();

    const auto system = SystemDirectory();
    PackageFile = system / PathFromUtf8(PackageName + ".u");
    BackupFile = system / PathFromUtf8(PackageName + ".u.old");
    FPackageFiles = {{PackageFile, BackupFile}};
#if !defined(_WIN32)
    // The native compilers of the game also save into the player's own folder.
    const QString home = QDir::homePath();
    if (!home.isEmpty()) {
        const auto user = ToPath(home) / ".utpg" / "System";
        if (user != system)
            FPackageFiles.emplace_back(user / (PackageName + ".u"),
                                       user / (PackageName + ".u.old"));
    }
#endif
    if (!MovePackagesAside()) {
        ShowError(FormatText(Localized(KMessagePackageDelete), {PackageName}));
        Cleanup();
        Finish(mrAbort);
        return false;
    }

    const auto classes = PackageClassesFolder(UnrealDirectory, PackageName);
    ProgressMaximum =
        static_cast<int>(EditPackages.size() + 2 * ListClassFiles(classes).size() + 2);
    SetProgress(0);

    if (!WriteMakeIni()) {
        ShowError(FormatText(Localized(KMessageMakeCreate), {MakeIniFile.string()}));
        // Unlike a window that was never shown, leave nothing behind.
        Cleanup();
        Finish(mrAbort);
        return false;
    }

    // Where the configuration lies as the compiler sees it: a blank would cut the path.
    std::string iniArgument = Compiler.CompilerPath(MakeIniFile);
    if (iniArgument.find(' ') != std::string::npos) {
        std::error_code ec;
        const auto relative = std::filesystem::relative(MakeIniFile, Compiler.WorkingDirectory, ec);
        if (!ec && !relative.empty()) {
            iniArgument = relative.string();
            if (Compiler.ThroughWine())
                std::replace(iniArgument.begin(), iniArgument.end(), '/', '\\');
        }
    }
    Process = std::make_unique<TPipedProcess>();
    Process->Program = Compiler.Program();
    Process->Arguments = Compiler.MakeArguments(iniArgument);
    Process->CurrentDirectory = Compiler.WorkingDirectory.string();
    Process->OnOutput = [this](TPipedProcess&, const std::string& Text, bool) {
        ProcessOutput(Text);
    };
    Process->OnTerminate = [this](TPipedProcess&) { ProcessTerminated(); };
    return true;
}

bool TCompileSession::MovePackagesAside() {
    FPackagesAside = true;
    for (const auto& [package, backup] : FPackageFiles) {
        Remove(backup);
        if (Exists(package) && !Rename(package, backup))
            return false;
    }
    return true;
}

bool TCompileSession::WriteMakeIni() {
    const std::string temp = BlankFreeTempDirectory();
    MakeIniFile = temp.empty() ? std::filesystem::path() : CreateTempFileIn(PathFromUtf8(temp));
    if (MakeIniFile.empty())
        MakeIniFile = CreateTempFileIn(SystemDirectory());
    if (MakeIniFile.empty())
        return false;

    std::string text =
        "[Engine.Engine]\r\nEditorEngine=Editor.EditorEngine\r\n\r\n[Core.System]\r\n";
    for (std::string path : PackagePaths) {
        std::replace(path.begin(), path.end(), '\\', '/');
        text += "Paths=" + path + "\r\n";
    }
    text += "\r\n[Editor.EditorEngine]\r\n";
    for (const auto& package : EditPackages)
        text += "EditPackages=" + package + "\r\n";
    text += "EditPackages=" + PackageName + "\r\n";

    std::ofstream out(MakeIniFile, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

bool TCompileSession::StartCompiler() {
    FLastLine.clear();
    FLineBeforeHistory.clear();
    FImportProblem.clear();
    FErrorSeen = false;
    std::string command = Process->Program;
    for (const std::string& argument : Process->Arguments)
        command += " " + argument;
    WriteLog("Compiler run: " + command + " (in " + Process->CurrentDirectory + ")");
    try {
        FCompilerStarted = true;
        Process->Execute();
        return true;
    } catch (const EPipedProcess& e) {
        ShowError(
            FormatText(Localized(KMessageCompilerStart), {Compiler.Compiler.string(), e.what()}));
        return false;
    }
}

void TCompileSession::ProcessOutput(const std::string& Text) {
    Output += Text;
    if (Output.size() > KOutputKept)
        Output.erase(0, Output.size() - KOutputKept);
    if (OnOutput)
        OnOutput(Text);
    LineBuffer += Text;
    std::size_t end;
    // Lines end at LF; the CR of a CR LF end (or the doubled CR of a fatal error) is dropped,
    // so native compilers that end lines with LF alone are read alike.
    while ((end = LineBuffer.find('\n')) != std::string::npos) {
        std::string line = LineBuffer.substr(0, end);
        LineBuffer.erase(0, end + 1);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            WriteLog("Compiler: " + line);
        if (FLongLine)
            FLongLine = false;
        else if (!line.empty())
            HandleLine(line);
    }
    if (LineBuffer.size() > KLineKept) {
        // No message is this long: it goes to the log, not into memory.
        WriteLog("Compiler: " + LineBuffer);
        LineBuffer.clear();
        FLongLine = true;
    }
}

void TCompileSession::HandleLine(const std::string& Line) {
    const std::string trimmed(Trim(Line));
    if (trimmed.empty())
        return;
    if (StartsWithText(Line, "History"))
        FLineBeforeHistory = FLastLine;
    else
        FLastLine = trimmed;
    if (FImportProblem.empty() &&
        (Line.find(": ExecWarning,") != std::string::npos || StartsWithText(Line, "ExecWarning") ||
         Line.find("Can't find file") != std::string::npos))
        FImportProblem = trimmed;

    if (Line.front() == '-') {
        if (Line.find("-" + PackageName + "-") == std::string::npos) {
            Step();
            return;
        }
    }
    if (StartsWithText(Line, "Parsing") || StartsWithText(Line, "Compiling")) {
        Step();
        return;
    }
    if (StartsWithText(Line, "Success")) {
        SetProgress(ProgressMaximum - 1);
        return;
    }
    if (StartsWithText(Line, "Failed loading package")) {
        const std::size_t quote = Line.find(" '");
        std::string file;
        if (quote != std::string::npos && quote + 2 < Line.size())
            file = ExtractFileName(Line.substr(quote + 2, Line.size() - quote - 3));
        else
            file = Trim(Line.substr(22));
        FailedPackages += "\t" + file + "\r\n";
        return;
    }
    if (StartsWithText(Line, "General")) {
        ErrorMessage = trimmed;
        FErrorSeen = true;
        return;
    }
    if (StartsWithText(Line, "History")) {
        History = Line.size() > 9 ? Line.substr(9) : std::string();
        return;
    }
    const std::size_t marker = Line.find(": Error,");
    if (marker != std::string::npos) {
        std::string before = Line.substr(0, marker);
        while (!before.empty() && before.back() == ' ')
            before.pop_back();
        const std::size_t open = before.rfind('(');
        if (open != std::string::npos) {
            ErrorLine = before.substr(open + 1, before.size() - open - 2);
            ErrorFile = before.substr(0, open);
        } else {
            ErrorLine.clear();
            ErrorFile = before;
        }
        const std::size_t rest = marker + 9;
        ErrorMessage = rest < Line.size() ? Line.substr(rest) : std::string();
        FErrorSeen = true;
    }
}

void TCompileSession::ProcessTerminated() {
    // A last line without its end is output all the same.
    if (!LineBuffer.empty())
        ProcessOutput("\n");
    FTimerClose->start();
}

std::filesystem::path TCompileSession::ResolveErrorFile() const {
    std::string printed = ErrorFile;
#if !defined(_WIN32)
    // Through wine the compiler prints Windows paths; only its "Z:" drive is ours as it stands.
    if (printed.size() >= 2 && printed[1] == ':') {
        if (LowerAscii(printed[0]) == 'z')
            printed.erase(0, 2);
        else
            printed.clear();
    }
    std::replace(printed.begin(), printed.end(), '\\', '/');
#endif
    if (!printed.empty()) {
        const std::filesystem::path path = PathFromUtf8(printed);
        if (path.is_absolute()) {
            if (IsFile(path))
                return path;
        } else {
            for (const auto& base : {Compiler.WorkingDirectory, SystemDirectory()})
                if (IsFile(base / path))
                    return (base / path).lexically_normal();
        }
    }
    const std::string name = ExtractFileName(ErrorFile);
    if (name.empty())
        return {};
    const auto classes = PackageClassesFolder(UnrealDirectory, PackageName);
    const auto candidate = ResolveGamePath(classes, name);
    return IsFile(candidate) ? candidate : std::filesystem::path();
}

TCompileSession::TSkip TCompileSession::OfferClassSkip() {
    const auto source = ResolveErrorFile();
    if (source.empty())
        return TSkip::No;
    const std::string className = PathFromUtf8(ExtractFileName(ErrorFile)).stem().string();
    const std::string question =
        FormatText(Localized(KMessageCompileClass), {className, ErrorMessage, ErrorLine});
    // While the user thinks it over, the old package is in its place.
    RestorePackages();
    if (!OnAskSkipClass || !OnAskSkipClass(question))
        return TSkip::No;
    if (!MovePackagesAside()) {
        ShowError(FormatText(Localized(KMessagePackageDelete), {PackageName}));
        return TSkip::Failed;
    }
    auto skipped = source;
    skipped.replace_extension(".uc.error");
    Remove(skipped);
    if (!Rename(source, skipped)) {
        ShowError(FormatText(Localized(KMessageClassRename), {source.string(), skipped.string()}));
        return TSkip::No;
    }
    ErrorFile.clear();
    return StartCompiler() ? TSkip::Restarted : TSkip::Failed;
}

int TCompileSession::DecideSuccess() {
    if (!FImportProblem.empty()) {
        ShowError(FormatText(Localized(KMessageCompileImport), {FImportProblem}));
        return mrAbort;
    }
    for (const auto& [package, backup] : FPackageFiles) {
        if (!IsFile(package))
            continue;
        if (!StartsWithPackageTag(package)) {
            ShowError(FormatText(Localized(KMessagePackageInvalid), {package.string(), FLastLine}));
            return mrAbort;
        }
        BuiltPackageFile = package;
        return mrOk;
    }
    ShowError(FormatText(Localized(KMessagePackageMissing), {PackageName, FLastLine}));
    return mrAbort;
}

void TCompileSession::TimerCloseTimer() {
    if (Process && Process->IsRunning())
        return;
    FTimerClose->stop();
    if (!Process)
        return;

    int outcome = mrAbort;
    const TSkip skip = ErrorFile.empty() ? TSkip::No : OfferClassSkip();
    if (skip == TSkip::Restarted)
        return;
    if (skip == TSkip::Failed) {
        outcome = mrAbort;
    } else if (!FailedPackages.empty()) {
        ShowError(FormatText(Localized(KMessagePackageLoad), {FailedPackages}));
    } else if (Process->ExitCode != 0) {
        if (!Cancelled) {
            // The compiler prints no summary: without an error line, its last words before
            // "History:" tell the reason.
            if (!FErrorSeen && !FLineBeforeHistory.empty())
                ErrorMessage = FLineBeforeHistory;
#ifndef _WIN32
            if (Process->Crashed) {
                const std::string ended =
                    FormatText(Localized(KMessageCompilerSignal), {SignalName(Process->ExitCode)});
                ErrorMessage = ErrorMessage.empty() ? ended : ErrorMessage + " (" + ended + ")";
            }
#endif
            ShowError(FailureText());
            WriteLog("Compiler error: " + ErrorMessage);
            WriteLog("History: " + History);
        }
    } else {
        outcome = DecideSuccess();
    }
    Process.reset();
    Cleanup(outcome == mrOk);
    Finish(outcome);
}

// The class and line the compiler named, when it named them; else its last words.
std::string TCompileSession::FailureText() const {
    if (!ErrorFile.empty() && !ErrorLine.empty()) {
        const std::string className = PathFromUtf8(ExtractFileName(ErrorFile)).stem().string();
        return FormatText(Localized(KMessageCompileAt),
                          {className, ErrorFile, ErrorLine, ErrorMessage, LogFile().string()});
    }
    return FormatText(Localized(KMessageCompileGeneric), {ErrorMessage, LogFile().string()});
}

void TCompileSession::RestorePackages() {
    if (!FPackagesAside)
        return;
    FPackagesAside = false;
    for (const auto& [package, backup] : FPackageFiles) {
        if (FCompilerStarted) {
            // Whatever the compiler left there is not accepted: the package before it comes
            // back, or none when there was none.
            if (IsFile(backup))
                Rename(backup, package);
            else
                Remove(package);
        } else if (IsFile(backup) && !Exists(package)) {
            Rename(backup, package);
        }
    }
}

void TCompileSession::Cleanup(bool Accepted) {
    Remove(MakeIniFile);
    if (!Accepted) {
        RestorePackages();
        return;
    }
    FPackagesAside = false;
    for (const auto& [package, backup] : FPackageFiles)
        if (IsFile(backup) && !Exists(package))
            Rename(backup, package);
}

void TCompileSession::Finish(int Outcome) {
    ShowPendingErrors();
    Result = Outcome;
    FActive = false;
    FFinished = true;
    if (FLoop)
        FLoop->quit();
    if (OnFinished)
        OnFinished(Outcome);
}

} // namespace polyforge

namespace polyforge {

std::vector<TLocalText> CompileSessionTexts() {
    std::vector<TLocalText> texts;
    for (const TLocalText* text : KSessionTexts)
        texts.push_back(*text);
    for (const TLocalText& text : CompilerLocatorTexts())
        texts.push_back(text);
    return texts;
}

} // namespace polyforge
