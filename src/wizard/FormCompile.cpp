#include "wizard/FormCompile.h"

#include "compile/CompilerLocator.h"
#include "compile/DecorationBuild.h"
#include "platform/QtText.h"
#include "support/SysTools.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace polyforge {

namespace {

constexpr int KClientWidth = 288;
constexpr int KClientHeight = 97;
constexpr int KFontHeight = 11; // Tahoma 8 pt

// Message texts end their lines with CR LF; the message box wants LF.
QString BoxText(const std::string& Text) {
    QString result = FromUtf8(Text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

} // namespace

TFormCompile::TFormCompile(QWidget* Owner, TDesktop& Desktop,
                           const std::filesystem::path& ProgramFile)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDesktop(Desktop) {
    setObjectName(QStringLiteral("FormCompile"));
    setFont(WindowFont(KFontHeight));
    setFixedSize(KClientWidth, KClientHeight);
    setModal(true);
    CreateControls();

    LocalizeForm(this, ProgramFile);
    LabelWait->move(12, 12);
    // The window's caption is the program's name in every language.
    setWindowTitle(QStringLiteral("Polyforge"));
}

void TFormCompile::CreateControls() {
    LabelWait = new TLabel(this);
    LabelWait->setObjectName(QStringLiteral("LabelWait"));
    LabelWait->SetCaption(QStringLiteral("Please wait while Polyforge compiles your package."));
    LabelWait->move(12, 12);
    ProgressBarCompile = new QProgressBar(this);
    ProgressBarCompile->setObjectName(QStringLiteral("ProgressBarCompile"));
    ProgressBarCompile->setGeometry(12, 35, 264, 15);
    ProgressBarCompile->setTextVisible(false);
    ProgressBarCompile->setRange(0, 1);
    ProgressBarCompile->setValue(0);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(196, 60, 81, 25);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    PanelFocus = new QFrame(this);
    PanelFocus->setObjectName(QStringLiteral("PanelFocus"));
    PanelFocus->setFrameShape(QFrame::NoFrame);
    PanelFocus->setGeometry(0, 0, 0, 0);
    PanelFocus->setFocusPolicy(Qt::StrongFocus);
    // Below the visible area: the raw output is kept, not shown.
    MemoOutput = new QPlainTextEdit(this);
    MemoOutput->setObjectName(QStringLiteral("MemoOutput"));
    MemoOutput->setGeometry(12, 104, 265, 161);
    MemoOutput->setReadOnly(true);
    MemoOutput->setFocusPolicy(Qt::NoFocus);
}

TFormCompile::~TFormCompile() = default;

QWidget* TFormCompile::MessageOwner() {
    return isVisible() || !parentWidget() ? static_cast<QWidget*>(this) : parentWidget();
}

void TFormCompile::ShowError(const std::string& Text) {
    if (FStopping) {
        WriteLog("Not shown, the program is ending: " + Text);
        return;
    }
    FDesktop.ShowError(MessageOwner(), BoxText(Text));
}

int TFormCompile::Compile(const TDecorationBuild& Build) {
    // The program is ending: no build starts any more.
    if (FStopping)
        return mrAbort;
    FSession = std::make_unique<TCompileSession>();
    TCompileSession& session = *FSession;
    try {
        PrepareDecorationBuild(session, Build);
    } catch (const ECompilerNotFound& error) {
        // The wizard's own way out: its button that chooses a compiler.
        ShowError(std::string(error.what()) + "\r\n\r\n" +
                  Localize(TCompileSession::KFormName, "MessageErrorCompilerChoose",
                           FormCompileDefault("MessageErrorCompilerChoose")));
        return mrAbort;
    }

    ButtonCancel->setEnabled(true);
    ProgressBarCompile->setRange(0, 1);
    ProgressBarCompile->setValue(0);
    MemoOutput->clear();
    ConnectSession(session);
    FFinished = false;
    FResult = mrAbort;
    // The compiler starts before the window shows: a build that cannot begin reports it
    // without the window flashing up.
    session.Start();
    if (FFinished)
        return FResult;
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    exec();
    return FResult;
}

// The session's reports go to the window: progress, output, messages and its end.
void TFormCompile::ConnectSession(TCompileSession& Session) {
    Session.OnProgress = [this](int Position, int Maximum) {
        ProgressBarCompile->setRange(0, std::max(1, Maximum));
        ProgressBarCompile->setValue(std::min(Position, std::max(1, Maximum)));
    };
    Session.OnOutput = [this](const std::string& Text) {
        MemoOutput->moveCursor(QTextCursor::End);
        MemoOutput->insertPlainText(
            QString::fromLocal8Bit(Text.data(), static_cast<qsizetype>(Text.size())));
        MemoOutput->verticalScrollBar()->setValue(MemoOutput->verticalScrollBar()->maximum());
    };
    Session.OnError = [this](const std::string& Text) { ShowError(Text); };
    Session.OnAskSkipClass = [this](const std::string& Text) {
        return !FStopping && FDesktop.AskYesNo(MessageOwner(), BoxText(Text)) && !FStopping;
    };
    Session.OnFinished = [this](int Result) {
        FFinished = true;
        FResult = Result;
        if (isVisible())
            done(Result);
        if (FOnStopped)
            QTimer::singleShot(0, this, std::exchange(FOnStopped, nullptr));
    };
}

void TFormCompile::ButtonCancelClick() {
    ButtonCancel->setEnabled(false);
    if (FSession && FSession->IsActive())
        FSession->Cancel();
}

void TFormCompile::StopBuild(std::function<void()> Ended) {
    if (!FSession || !FSession->IsActive()) {
        Ended();
        return;
    }
    FStopping = true;
    FOnStopped = std::move(Ended);
    ButtonCancelClick();
    // A question open at this moment (the old package is back while it waits) gets No.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->reject();
}

void TFormCompile::closeEvent(QCloseEvent* Event) {
    if (FSession && FSession->IsActive()) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

void TFormCompile::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    PanelFocus->setFocus();
}

void TFormCompile::reject() {
    if (FSession && FSession->IsActive()) {
        ButtonCancelClick();
        return;
    }
    QDialog::reject();
}

} // namespace polyforge
