#include "cli/RunCli.h"

#include "testkit/PrefabText.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

#ifdef _WIN32
#include "support/CommandLine.h"
#include "support/PathText.h"

#include <io.h>
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace polyforge {

std::string& CliProgram() {
    static std::string program = POLYFORGE_CLI;
    return program;
}

#ifdef _WIN32
namespace {

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring QuotedWide(const std::string& Arg) {
    const std::wstring wide = PathFromUtf8(Arg).native();
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

HANDLE OpenForChild(const std::filesystem::path& File, bool Write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(File.c_str(), Write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       Write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TCliRun RunCli(const std::string& Command, const std::vector<std::string>& Args,
               const std::filesystem::path& Scratch, const std::filesystem::path& Output) {
    std::wstring line = QuotedWide(CliProgram()) + L" " + QuotedWide(Command);
    for (const auto& a : Args)
        line += L" " + QuotedWide(a);
    const auto out = Scratch / "stdout", err = Scratch / "stderr";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // No console on standard input: questions take their command-line answers.
    startup.hStdInput = OpenForChild("NUL", false);
    startup.hStdOutput = OpenForChild(Output.empty() ? out : Output, true);
    startup.hStdError = OpenForChild(err, true);
    PROCESS_INFORMATION process{};
    int status = -1;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    return {status, Output.empty() ? testkit::ReadWholeFile(out) : std::string(),
            testkit::ReadWholeFile(err)};
}

// Windows has no signals to send to another process; the tests that need one skip there,
// the others run the program alongside.
TCliChild::TCliChild(const std::vector<std::string>& Args, int ErrFd) {
    std::wstring line = QuotedWide(CliProgram());
    for (const auto& a : Args)
        line += L" " + QuotedWide(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = OpenForChild("NUL", false);
    startup.hStdOutput = OpenForChild("NUL", true);
    HANDLE err = INVALID_HANDLE_VALUE;
    if (ErrFd >= 0)
        DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(ErrFd)),
                        GetCurrentProcess(), &err, 0, TRUE, DUPLICATE_SAME_ACCESS);
    startup.hStdError = err != INVALID_HANDLE_VALUE ? err : OpenForChild("NUL", true);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        FProcess = process.hProcess;
        FPid = static_cast<int>(process.dwProcessId);
    }
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
}

TCliChild::~TCliChild() {
    if (!FProcess)
        return;
    if (!FDone) {
        TerminateProcess(static_cast<HANDLE>(FProcess), 1);
        WaitForSingleObject(static_cast<HANDLE>(FProcess), INFINITE);
    }
    CloseHandle(static_cast<HANDLE>(FProcess));
}

int TCliChild::Wait() {
    FDone = true;
    if (!FProcess)
        return -1;
    WaitForSingleObject(static_cast<HANDLE>(FProcess), INFINITE);
    DWORD code = 0;
    return GetExitCodeProcess(static_cast<HANDLE>(FProcess), &code) ? static_cast<int>(code) : -1;
}

#else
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
    std::string line = Quoted(CliProgram()) + " " + Command;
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
    std::vector<std::string> argv = {CliProgram()};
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

#endif

std::string TableField(const std::filesystem::path& Path) {
    std::string text;
    for (const char c : std::filesystem::path(Path).make_preferred().string())
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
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
