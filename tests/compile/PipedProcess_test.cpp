#include "compile/PipedProcess.h"
#include "TestEvents.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef _WIN32
TEST(PipedProcess, RunsShellScripts) {
    GTEST_SKIP() << "these cases run POSIX shell scripts; on Windows the compile session's "
                    "tests drive the process through the stand-in compiler";
}
#else
namespace polyforge {
namespace {

using testing::WaitUntil;

// What one run delivered, in order.
struct TRecorder {
    std::string Out, Err;
    std::vector<std::string> Events; // "out", "err", "end"
    bool EmptyChunk = false;
    bool RunningAtEnd = true;
    int Ends = 0;

    void Attach(TPipedProcess& process) {
        process.OnOutput = [this](TPipedProcess&, const std::string& text, bool error) {
            EmptyChunk |= text.empty();
            (error ? Err : Out) += text;
            Events.push_back(error ? "err" : "out");
        };
        process.OnTerminate = [this](TPipedProcess& sender) {
            RunningAtEnd = sender.IsRunning();
            Events.push_back("end");
            ++Ends;
        };
    }
};

// Whether the process works still: not gone and no zombie (whose parent may never reap it).
bool Working(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

void Shell(TPipedProcess& process, const std::string& script) {
    process.Program = "/bin/sh";
    process.Arguments = {"-c", script};
}

struct TOutputCase {
    const char* Name;
    const char* Script;
    const char* Out;
    const char* Err;
    std::uint32_t ExitCode;
};

void PrintTo(const TOutputCase& c, std::ostream* out) {
    *out << c.Name;
}

class PipedProcessOutput : public ::testing::TestWithParam<TOutputCase> {};

TEST_P(PipedProcessOutput, DeliversStreamsThenTheEnd) {
    const auto& c = GetParam();
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, c.Script);
    process.Execute();
    EXPECT_TRUE(process.IsRunning());
    EXPECT_NE(process.ProcessId, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends > 0; }));
    EXPECT_EQ(recorder.Out, c.Out);
    EXPECT_EQ(recorder.Err, c.Err);
    EXPECT_EQ(process.ExitCode, c.ExitCode);
    EXPECT_FALSE(recorder.EmptyChunk);
    EXPECT_FALSE(recorder.RunningAtEnd);
    EXPECT_EQ(process.ProcessId, 0);
    EXPECT_EQ(recorder.Events.back(), "end");
    EXPECT_EQ(recorder.Ends, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipedProcessOutput,
    ::testing::Values(TOutputCase{"NoOutput", "exit 3", "", "", 3},
                      TOutputCase{"OneLineWithoutEnd", "printf 'hello'", "hello", "", 0},
                      TOutputCase{"StandardError", "printf 'oops' >&2; exit 1", "", "oops", 1},
                      TOutputCase{"BothStreams", "echo one; echo two >&2; echo three",
                                  "one\nthree\n", "two\n", 0},
                      // No standard input: a child that reads one gets its end at once.
                      TOutputCase{"NoStandardInput", "read x; echo \"got:$x\"", "got:\n", "", 0}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(PipedProcess, LargeOutputArrivesWhole) {
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "head -c 300000 /dev/zero | tr '\\0' x");
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends > 0; }));
    EXPECT_EQ(recorder.Out, std::string(300000, 'x'));
}

TEST(PipedProcess, ProgramThatDoesNotExist) {
    TPipedProcess process;
    process.Program = "/nonexistent/polyforge/ucc-bin";
    try {
        process.Execute();
        FAIL() << "no exception";
    } catch (const EPipedProcessCreate& e) {
        EXPECT_STREQ(e.what(), "Unable to create process");
    }
    EXPECT_FALSE(process.IsRunning());
    // The object stays usable.
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "exit 0");
    process.Execute();
    EXPECT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
}

TEST(PipedProcess, ExecuteTwiceThenAgainAfterTheEnd) {
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "printf run");
    process.Execute();
    try {
        process.Execute();
        FAIL() << "no exception";
    } catch (const EPipedProcessCreate&) {
        FAIL() << "wrong exception";
    } catch (const EPipedProcess& e) {
        EXPECT_STREQ(e.what(), "Cannot execute the same process again before it is terminated");
    }
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 2; }));
    EXPECT_EQ(recorder.Out, "runrun");
}

TEST(PipedProcess, TerminateStopsARunningChild) {
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "echo started; exec sleep 60");
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Out == "started\n"; }));
    process.Terminate();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }, 10000));
    EXPECT_NE(process.ExitCode, 0u);
    EXPECT_FALSE(process.IsRunning());
}

// A child that the program started ends with the run, whether the program was stopped or
// ended by itself; the end is reported only after the child's.
TEST(PipedProcess, TheProgramsChildrenEndWithTheRun) {
    if (!Working(static_cast<long>(getpid())))
        GTEST_SKIP() << "no /proc to tell a working process";
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "ended by itself");
        TPipedProcess process;
        TRecorder recorder;
        long child = 0;
        bool childAtEnd = true;
        recorder.Attach(process);
        process.OnTerminate = [&](TPipedProcess& sender) {
            recorder.RunningAtEnd = sender.IsRunning();
            childAtEnd = Working(child);
            ++recorder.Ends;
        };
        // The child ignores nothing: SIGTERM to the group is enough.
        Shell(process, stop ? "sleep 60 & echo $!; wait" : "sleep 60 & echo $!");
        const auto start = std::chrono::steady_clock::now();
        process.Execute();
        ASSERT_TRUE(WaitUntil([&] { return recorder.Out.find('\n') != std::string::npos; }));
        child = std::stol(recorder.Out);
        if (stop)
            process.Terminate();
        ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
        EXPECT_FALSE(childAtEnd);
        EXPECT_FALSE(Working(child));
        EXPECT_FALSE(recorder.RunningAtEnd);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(TPipedProcess::KGroupGraceMs));
    }
}

// A child that will not end when asked is killed after the grace time.
TEST(PipedProcess, AChildThatIgnoresTheRequestIsKilled) {
    if (!Working(static_cast<long>(getpid())))
        GTEST_SKIP() << "no /proc to tell a working process";
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "sh -c 'trap \"\" TERM; echo $$; while :; do sleep 0.05; done' &\nwait");
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Out.find('\n') != std::string::npos; }));
    const long child = std::stol(recorder.Out);
    process.Terminate();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
    EXPECT_FALSE(Working(child));
}

TEST(PipedProcess, TerminateWhenIdleDoesNothing) {
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    process.Terminate();
    Shell(process, "exit 0");
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
    process.Terminate();
    EXPECT_FALSE(process.IsRunning());
    EXPECT_EQ(recorder.Ends, 1);
}

TEST(PipedProcess, HandlerMayRunAgainOrDestroyTheObject) {
    auto process = std::make_unique<TPipedProcess>();
    int ends = 0;
    process->OnTerminate = [&](TPipedProcess& sender) {
        if (++ends == 1)
            sender.Execute();
        else
            process.reset();
    };
    Shell(*process, "exit 0");
    process->Execute();
    ASSERT_TRUE(WaitUntil([&] { return process == nullptr; }));
    EXPECT_EQ(ends, 2);
}

TEST(PipedProcess, WorkingDirectory) {
    TPipedProcess process;
    TRecorder recorder;
    recorder.Attach(process);
    Shell(process, "pwd");
    process.CurrentDirectory = "/";
    process.Execute();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Ends == 1; }));
    EXPECT_EQ(recorder.Out, "/\n");
}

} // namespace
} // namespace polyforge
#endif
