#pragma once
// The compile window: a small modal window over one build of the decoration package by the
// game's compiler, with the build's progress, a Cancel button, and the compiler's raw output
// kept out of sight below its bottom edge.

#include "compile/CompileSession.h"
#include "compile/DecorationBuild.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <QDialog>
#include <string>
#include <vector>

class QFrame;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace polyforge {

class TDesktop;
class TLabel;

class TFormCompile : public QDialog {
    Q_OBJECT

public:
    TFormCompile(QWidget* Owner, TDesktop& Desktop, const std::filesystem::path& ProgramFile);
    ~TFormCompile() override;

    // Builds System/<PackageName>.u of the job: mrOk when it was built, else mrAbort. The
    // window shows itself only while the compiler runs; a failure before that is reported
    // without it.
    int Compile(const TDecorationBuild& Build);
    void ButtonCancelClick();
    // Ends a running build as Cancel does, for a program that is ending: the question whether
    // to skip a class is answered No, and messages go to the log instead of a box. Ended runs
    // on the window thread once the build has ended and its files are cleaned up, at once
    // when no build runs.
    void StopBuild(std::function<void()> Ended);

    // The build of the last Compile, for a look at what it found.
    const TCompileSession* Session() const { return FSession.get(); }

    TLabel* LabelWait = nullptr;
    QProgressBar* ProgressBarCompile = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QFrame* PanelFocus = nullptr;
    QPlainTextEdit* MemoOutput = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // Escape: Cancel while the compiler runs.
    void reject() override;

private:
    void CreateControls();
    void ConnectSession(TCompileSession& Session);
    void ShowError(const std::string& Text);
    QWidget* MessageOwner();

    TDesktop& FDesktop;
    std::unique_ptr<TCompileSession> FSession;
    bool FFinished = false;
    int FResult = mrAbort;
    bool FStopping = false;
    std::function<void()> FOnStopped;
};

} // namespace polyforge
