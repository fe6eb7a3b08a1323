#pragma once
// One build of System/<Package>.u by the game's compiler: the old package moved aside, the
// compiler's configuration, the compiler's output followed for progress and errors, a
// failing class offered for skipping, and the outcome. Front ends see it through callbacks.

#include "compile/CompilerLocator.h"
#include "compile/PipedProcess.h"
#include "support/Localization.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QEventLoop;
class QTimer;

namespace polyforge {

// The results of a build, as the wizard's modal results.
inline constexpr int mrOk = 1;
inline constexpr int mrAbort = 3;

// The keys of the session's messages with their built-in texts (escapes as in a language
// file), for the language file template.
std::vector<TLocalText> CompileSessionTexts();

class TCompileSession {
public:
    // The window section whose language file entries translate the messages.
    static constexpr const char* KFormName = "FormCompile";

    TCompileSession();
    // A session destroyed while the compiler runs stops it and cleans up without events.
    ~TCompileSession();
    TCompileSession(const TCompileSession&) = delete;
    TCompileSession& operator=(const TCompileSession&) = delete;

    // Set by the caller before Start.
    std::filesystem::path UnrealDirectory; // the game base directory
    // Package search patterns, folders relative to the game's System folder ("..\System\*.u").
    std::vector<std::string> PackagePaths;
    std::string PackageName;
    std::vector<std::string> EditPackages; // loaded before the new package; "Core", "Engine", ...
    TCompilerCommand Compiler;

    // Progress bar: position and maximum, after every change.
    std::function<void(int Position, int Maximum)> OnProgress;
    // The compiler's raw output, as it arrives.
    std::function<void(const std::string& Text)> OnOutput;
    // An error message for the user (a message box); it comes when the old package is back.
    std::function<void(const std::string& Text)> OnError;
    // A Yes/No question: skip the failing class and compile again? Without a handler: No.
    std::function<bool(const std::string& Text)> OnAskSkipClass;
    // Once per Start, when the build has ended and the files are cleaned up.
    std::function<void(int Result)> OnFinished;

    // Begins a build and returns at once; the caller's event loop drives it to OnFinished.
    // When the preparation fails, OnFinished has run before Start returns.
    void Start();
    // Start, then a local event loop until the build has ended; returns the result.
    int Compile();
    // Asks the running compiler to stop; the build then ends with mrAbort, without a message.
    void Cancel();
    // True from Start until the outcome is decided: a window must not close meanwhile.
    bool IsActive() const { return FActive; }

    // Handles one chunk of the compiler's output (either stream).
    void ProcessOutput(const std::string& Text);

    int Result = mrAbort;
    int ProgressPosition = 0;
    int ProgressMaximum = 0;
    std::filesystem::path PackageFile;      // <base>System/<Package>.u
    std::filesystem::path BackupFile;       // <base>System/<Package>.u.old
    std::filesystem::path MakeIniFile;      // the temporary configuration
    std::filesystem::path BuiltPackageFile; // where the new package was found after success
    bool Cancelled = false;
    std::string Output; // the end of what the compiler printed (the log has all of it)
    std::string LineBuffer;
    std::string ErrorFile; // as the compiler printed it
    std::string ErrorLine;
    std::string ErrorMessage;
    std::string History;
    std::string FailedPackages; // a tab, the file name and CR LF per package
    std::string LastMessage;    // the last text given to OnError

private:
    void HandleLine(const std::string& Line);
    void Step();
    void SetProgress(int Position);
    void ShowError(const std::string& Text);
    void ShowPendingErrors();
    std::string FailureText() const;
    bool Prepare();
    bool MovePackagesAside();
    // The package before the build back in its place (none when there was none).
    void RestorePackages();
    bool WriteMakeIni();
    bool StartCompiler();
    void ProcessTerminated();
    void TimerCloseTimer();
    enum class TSkip { No, Restarted, Failed };
    TSkip OfferClassSkip();
    int DecideSuccess();
    // Puts the old package back unless Accepted; removes the temporary configuration.
    void Cleanup(bool Accepted = false);
    void Finish(int Outcome);
    std::filesystem::path ResolveErrorFile() const;
    std::filesystem::path SystemDirectory() const;

    std::unique_ptr<TPipedProcess> Process;
    std::vector<std::string> FPendingErrors; // shown once the files are cleaned up
    std::unique_ptr<QTimer> FTimerClose;
    QEventLoop* FLoop = nullptr;
    bool FActive = false;
    bool FFinished = false;
    // Package file and backup pairs; the first is System's, then the per-user folder's.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> FPackageFiles;
    std::string FLastLine;          // the last non-empty line
    std::string FLineBeforeHistory; // the last non-empty line before a "History" line
    std::string FImportProblem;     // the first import warning or missing-file line
    bool FErrorSeen = false;        // this run printed an error line
    bool FCompilerStarted = false;  // a package there may be the compiler's
    bool FPackagesAside = false;    // the packages before the build are under their backup names
    bool FLongLine = false;         // the rest of a line too long to read is passed over
};

} // namespace polyforge
