#include "compile/PipedProcess.h"
#include "platform/QtText.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace polyforge {

TPipedProcess::TPipedProcess() : FAlive(std::make_shared<bool>(true)) {}

TPipedProcess::~TPipedProcess() {
    *FAlive = false;
    if (FProcess) {
        FProcess->disconnect();
        if (FRunning) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    Discard(std::move(FProcess));
    Discard(std::move(FRetired));
}

void TPipedProcess::Discard(std::unique_ptr<QProcess> Process) {
    if (!Process)
        return;
    Process->disconnect();
    // An object whose signal is being delivered must not be freed under its own feet.
    if (FSignalDepth > 0)
        Process.release()->deleteLater();
}

void TPipedProcess::Execute() {
    if (FRunning)
        throw EPipedProcess("Cannot execute the same process again before it is terminated");
    Discard(std::move(FRetired));
    Discard(std::move(FProcess));

    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The compiler must never wait for an answer.
    process->setStandardInputFile(QProcess::nullDevice());
    if (!CurrentDirectory.empty())
        process->setWorkingDirectory(FromUtf8(CurrentDirectory));
    QStringList arguments;
    for (const auto& argument : Arguments)
        arguments << FromUtf8(argument);
    process->setProgram(FromUtf8(Program));
    process->setArguments(arguments);

    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                     [this] { DeliverAvailable(false); });
    QObject::connect(raw, &QProcess::readyReadStandardError, raw,
                     [this] { DeliverAvailable(true); });
    QObject::connect(raw, &QProcess::finished, raw, [this](int code, QProcess::ExitStatus status) {
        Finished(code, status == QProcess::CrashExit);
    });

    raw->start();
    if (!raw->waitForStarted(-1)) {
        raw->disconnect();
        ProcessId = 0;
        throw EPipedProcessCreate("Unable to create process");
    }
    FProcess = std::move(process);
    FRunning = true;
    ProcessId = FProcess->processId();
}

void TPipedProcess::Terminate() {
    if (FRunning && FProcess)
        FProcess->terminate();
}

void TPipedProcess::DeliverAvailable(bool IsErrorStream) {
    // Without a handler nothing is read, so the text waits for one.
    if (!FProcess || !OnOutput)
        return;
    const QByteArray bytes =
        IsErrorStream ? FProcess->readAllStandardError() : FProcess->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    const auto alive = FAlive;
    ++FSignalDepth;
    OnOutput(*this, bytes.toStdString(), IsErrorStream);
    if (*alive)
        --FSignalDepth;
}

void TPipedProcess::Finished(int Code, bool Crashed) {
    // Whatever the pipes still hold comes before the end.
    DeliverAvailable(false);
    DeliverAvailable(true);
    FRunning = false;
    ProcessId = 0;
    ExitCode = static_cast<std::uint32_t>(Code);
    if (Crashed && ExitCode == 0)
        ExitCode = 0xFFFFFFFFu;
    ++FSignalDepth;
    Discard(std::move(FRetired));
    FRetired = std::move(FProcess);
    const auto alive = FAlive;
    if (OnTerminate)
        OnTerminate(*this);
    if (*alive)
        --FSignalDepth;
}

} // namespace polyforge
