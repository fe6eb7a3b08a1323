#include "cli/RunCli.h"

#include "testkit/PrefabText.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace polyforge {
namespace {

std::string Quoted(const std::string& Arg) {
    std::string out = "'";
    for (char c : Arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TCliRun RunCli(const std::string& Command, const std::vector<std::string>& Args,
               const std::filesystem::path& Scratch, const std::filesystem::path& Output) {
    std::string line = Quoted(POLYFORGE_CLI) + " " + Command;
    for (const auto& a : Args)
        line += " " + Quoted(a);
    const auto out = Scratch / "stdout", err = Scratch / "stderr";
    // No terminal on standard input: questions take their command-line answers.
    line += " </dev/null >" + Quoted((Output.empty() ? out : Output).string()) + " 2>" +
            Quoted(err.string());
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            Output.empty() ? testkit::ReadWholeFile(out) : std::string(),
            testkit::ReadWholeFile(err)};
}

TCliChild::TCliChild(const std::vector<std::string>& Args, int ErrFd) {
    std::vector<std::string> argv = {POLYFORGE_CLI};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (ErrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, ErrFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0)
        FPid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

TCliChild::~TCliChild() {
    if (FPid > 0 && !FDone) {
        kill(FPid, SIGKILL);
        Wait();
    }
}

int TCliChild::Wait() {
    int raw = 0;
    waitpid(FPid, &raw, 0);
    FDone = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool WaitFor(const std::function<bool()>& Ready) {
    for (int i = 0; i < 1000; ++i) {
        if (Ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace polyforge
