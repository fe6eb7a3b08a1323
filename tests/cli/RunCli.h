#pragma once
// Runs the polyforge-cli executable as a user would and keeps what it printed.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace polyforge {

// The program RunCli and TCliChild start: the build's polyforge-cli unless a test sets
// another (a copy whose log no other test writes).
std::string& CliProgram();

struct TCliRun {
    int Status; // exit status; -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// polyforge-cli Command Args..., through the shell with every word quoted; its two output
// streams go through files in Scratch, which the call overwrites.
// With Output, standard output goes to that file (a device such as /dev/full) instead, and
// Out stays empty.
TCliRun RunCli(const std::string& Command, const std::vector<std::string>& Args,
               const std::filesystem::path& Scratch, const std::filesystem::path& Output = {});

// The program started directly, without a shell between, so that a signal reaches it:
// standard input and output on /dev/null, standard error on ErrFd (or /dev/null). The
// destructor kills a child that was not waited for.
class TCliChild {
public:
    explicit TCliChild(const std::vector<std::string>& Args, int ErrFd = -1);
    ~TCliChild();
    TCliChild(const TCliChild&) = delete;
    TCliChild& operator=(const TCliChild&) = delete;

    int Pid() const { return FPid; }
    // The exit status; -1 when it ended on a signal.
    int Wait();

private:
    int FPid = -1;
    bool FDone = false;
#ifdef _WIN32
    void* FProcess = nullptr; // the process's handle
#endif
};

// A path as the command line's tables print it: with this platform's separators, and "\"
// doubled as in every field.
std::string TableField(const std::filesystem::path& Path);

// Polls Ready every 10 ms for up to ten seconds; false when it never held.
bool WaitFor(const std::function<bool()>& Ready);

} // namespace polyforge
