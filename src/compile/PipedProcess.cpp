#include "compile/PipedProcess.h"

#include "platform/QtText.h"

#include <cstdio>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#endif

namespace polyforge {

namespace {

constexpr int KGroupPollMs = 20;

#if defined(__linux__)
// Whether a process that is no zombie has Group as its process group: a zombie whose parent
// never reaps it (as in some containers) works no more but would still answer a signal.
bool LinuxGroupAlive(std::int64_t Group) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(it->path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long long parent = 0, group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %lld %lld", &state, &parent, &group) == 3 &&
            group == Group && state != 'Z' && state != 'X')
            return true;
    }
    return false;
}
#endif

} // namespace

TPipedProcess::TPipedProcess() : FAlive(std::make_shared<bool>(true)) {}

TPipedProcess::~TPipedProcess() {
    *FAlive = false;
    if (FGroupWatch)
        FGroupWatch->stop();
    if (FProcess) {
        FProcess->disconnect();
        if (FRunning) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    if (FRunning) {
        SignalGroup(true);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(KGroupKillWaitMs);
        while (GroupAlive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(KGroupPollMs));
    }
    CloseGroup();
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
    CloseGroup();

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
#ifndef _WIN32
    // A group of its own, made before the program runs, so none of its children escapes.
    process->setChildProcessModifier([] { setpgid(0, 0); });
#endif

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
    Crashed = false;
    ProcessId = FProcess->processId();
#ifdef _WIN32
    // Its children join the job by themselves; closing the job ends them all.
    if (HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(ProcessId));
        if (child && AssignProcessToJobObject(job, child))
            FJob = job;
        else
            CloseHandle(job);
        if (child)
            CloseHandle(child);
    }
#else
    FGroup = ProcessId;
#endif
}

void TPipedProcess::Terminate() {
    if (!FRunning)
        return;
#ifdef _WIN32
    if (FProcess)
        FProcess->terminate();
    else
        SignalGroup(false);
#else
    if (FGroup > 0)
        SignalGroup(false);
    else if (FProcess)
        FProcess->terminate();
#endif
}

bool TPipedProcess::GroupAlive() const {
#ifdef _WIN32
    if (!FJob)
        return false;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(static_cast<HANDLE>(FJob), JobObjectBasicAccountingInformation,
                                   &info, sizeof info, nullptr))
        return false;
    return info.ActiveProcesses > 0;
#else
    if (FGroup <= 0)
        return false;
#if defined(__linux__)
    if (std::filesystem::exists("/proc/self/stat"))
        return LinuxGroupAlive(FGroup);
#endif
    return kill(static_cast<pid_t>(-FGroup), 0) == 0 || errno == EPERM;
#endif
}

void TPipedProcess::SignalGroup(bool Kill) {
#ifdef _WIN32
    // A console program has no gentler request than its own close; the job has none at all.
    (void)Kill;
    if (FJob)
        TerminateJobObject(static_cast<HANDLE>(FJob), 1);
#else
    const int signal = Kill ? SIGKILL : SIGTERM;
    // Without a group of its own (it could not make one) the program alone is asked.
    if (FGroup > 0 && kill(static_cast<pid_t>(-FGroup), signal) != 0 && errno == ESRCH && FProcess)
        kill(static_cast<pid_t>(FGroup), signal);
#endif
}

void TPipedProcess::CloseGroup() {
#ifdef _WIN32
    if (FJob)
        CloseHandle(static_cast<HANDLE>(FJob));
    FJob = nullptr;
#endif
    FGroup = 0;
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

void TPipedProcess::Finished(int Code, bool EndedAbnormally) {
    // Whatever the pipes still hold comes before the end.
    DeliverAvailable(false);
    DeliverAvailable(true);
    ExitCode = static_cast<std::uint32_t>(Code);
    Crashed = EndedAbnormally;
    if (EndedAbnormally && ExitCode == 0)
        ExitCode = 0xFFFFFFFFu;
    ++FSignalDepth;
    Discard(std::move(FRetired));
    FRetired = std::move(FProcess);
    --FSignalDepth;
    if (!GroupAlive()) {
        Complete();
        return;
    }
    // What the program left running would go on writing: it is asked to end, then killed.
    SignalGroup(false);
    FGroupKilled = false;
    FGroupDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KGroupGraceMs);
    if (!FGroupWatch) {
        FGroupWatch = std::make_unique<QTimer>();
        FGroupWatch->setInterval(KGroupPollMs);
        QObject::connect(FGroupWatch.get(), &QTimer::timeout, FGroupWatch.get(),
                         [this] { WatchGroup(); });
    }
    FGroupWatch->start();
}

void TPipedProcess::WatchGroup() {
    const bool alive = GroupAlive();
    if (alive && std::chrono::steady_clock::now() < FGroupDeadline)
        return;
    if (alive && !FGroupKilled) {
        SignalGroup(true);
        FGroupKilled = true;
        FGroupDeadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(KGroupKillWaitMs);
        return;
    }
    // Ended, or killed and waited for: a process that does not die of SIGKILL writes nothing.
    FGroupWatch->stop();
    // Not from inside the timer's own signal: the handler may destroy this object.
    QTimer::singleShot(0, [this, stillHere = FAlive] {
        if (*stillHere)
            Complete();
    });
}

void TPipedProcess::Complete() {
    FRunning = false;
    ProcessId = 0;
    CloseGroup();
    // The retired process may still be inside its finished signal.
    ++FSignalDepth;
    const auto alive = FAlive;
    if (OnTerminate)
        OnTerminate(*this);
    if (*alive)
        --FSignalDepth;
}

} // namespace polyforge
