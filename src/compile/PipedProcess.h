#pragma once
// One console program run as a hidden child whose standard output and standard error reach
// the owner piece by piece on the owner's thread, followed by the exit code.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QProcess;
class QTimer;

namespace polyforge {

class EPipedProcess : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPipedProcessPipe : public EPipedProcess {
public:
    using EPipedProcess::EPipedProcess;
};
class EPipedProcessCreate : public EPipedProcess {
public:
    using EPipedProcess::EPipedProcess;
};

// Output and termination arrive through the thread's event loop (the owner must run one
// while the child runs). The program is started directly with its argument list, never
// through a shell, and has no standard input. It runs in a process group of its own (a job
// object on Windows) with every process it starts: a run has ended only when all of them
// have, and what the program leaves running when it ends is stopped.
class TPipedProcess {
public:
    TPipedProcess();
    // Destroying a running process kills the child without calling the events.
    ~TPipedProcess();
    TPipedProcess(const TPipedProcess&) = delete;
    TPipedProcess& operator=(const TPipedProcess&) = delete;

    // Each chunk of output, never empty; IsErrorStream tells standard error.
    std::function<void(TPipedProcess& Sender, const std::string& Text, bool IsErrorStream)>
        OnOutput;
    // Once per run, after the last output of both streams and the end of every process of the
    // group, with ExitCode set and IsRunning already false. The handler may call Execute again
    // or destroy the object.
    std::function<void(TPipedProcess& Sender)> OnTerminate;

    std::string Program;
    std::vector<std::string> Arguments;
    // Working directory of the child; empty means this program's current directory.
    std::string CurrentDirectory;

    // Exit code of the last finished run; a child ended by a signal gives its number, or
    // 0xFFFFFFFF when none is known.
    std::uint32_t ExitCode = 0;
    // The last run did not end by itself: on POSIX a signal ended it, and ExitCode is its number.
    bool Crashed = false;
    // Process id of the running child; 0 when nothing runs.
    std::int64_t ProcessId = 0;

    // Starts the child and returns at once. Raises EPipedProcess while a child runs and
    // EPipedProcessCreate when the program cannot be started; after a failure nothing runs.
    void Execute();
    // Asks the running child and its group to end (SIGTERM to the group on POSIX; a close
    // request, then the job's end, on Windows); the end arrives through OnTerminate as usual.
    // Does nothing when nothing runs.
    void Terminate();
    bool IsRunning() const { return FRunning; }

    // How long the group has after the program's end or Terminate before it is killed, and
    // how long a killed group is waited for.
    static constexpr int KGroupGraceMs = 3000;
    static constexpr int KGroupKillWaitMs = 2000;

private:
    void DeliverAvailable(bool IsErrorStream);
    void Finished(int Code, bool EndedAbnormally);
    void WatchGroup();
    void Complete();
    void Discard(std::unique_ptr<QProcess> Process);
    // The group of the run: whether a process of it still lives, and a request to end it
    // (Kill: at once).
    bool GroupAlive() const;
    void SignalGroup(bool Kill);
    void CloseGroup();

    std::unique_ptr<QProcess> FProcess;
    std::unique_ptr<QProcess> FRetired; // a finished child's object, freed outside its signals
    std::shared_ptr<bool> FAlive;       // cleared by the destructor for handlers still on the stack
    std::unique_ptr<QTimer> FGroupWatch; // polls the group after the program has ended
    std::chrono::steady_clock::time_point FGroupDeadline;
    bool FGroupKilled = false;
    std::int64_t FGroup = 0; // the process group's id (POSIX)
    void* FJob = nullptr;    // the job object (Windows)
    bool FRunning = false;
    int FSignalDepth = 0;
};

} // namespace polyforge
