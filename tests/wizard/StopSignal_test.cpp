// A stop signal (TERM, HUP, Ctrl+C) while the wizard builds a decoration: the compiler and the
// child it left at work end, the old package comes back, the temporaries go, the windows
// close and the program ends with 128 + the signal. Outside a build it only ends, and a set
// of files being renamed into place is finished first.

#ifndef _WIN32

#include "compile/CompileSession.h"
#include "support/StopSignals.h"
#include "testkit/PrefabText.h"
#include "wizard/FormCompile.h"
#include "wizard/StopSignalWatch.h"
#include "wizard/WizardStop.h"
#include "WizardFixture.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <unistd.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::ReadWholeFile;
using testkit::WriteTextFile;

template <typename TCondition> bool WaitFor(TCondition Condition, int Milliseconds = 10000) {
    for (int waited = 0; waited < Milliseconds && !Condition(); waited += 20)
        QTest::qWait(20);
    return Condition();
}

// Whether the process works still: not gone and no zombie (whose parent may never reap it).
bool Working(const fs::path& PidFile) {
    const std::string pid = ReadWholeFile(PidFile);
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    if (pid.empty() || !std::getline(in, stat))
        return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class StopSignal : public ::testing::Test, public testkit::TWizardFixture {
protected:
    void SetUp() override {
        if (!CopySampleGame())
            GTEST_SKIP() << "the sample game folder is not built";
        fs::copy_file(POLYFORGE_FAKEUCC, System / "ucc-bin");
        User.WriteString("CompilerPath", (System / "ucc-bin").string());
        // The compiler's configuration is written here, to see that it goes.
        fs::create_directories(Temporary);
        const char* previous = std::getenv("TMPDIR");
        SavedTemp = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("TMPDIR", Temporary.c_str(), 1);
        Form = Create();
        NewCompileWindow();
        testkit::ShowActive(Form.get());
    }

    void TearDown() override {
        Compile.reset();
        Form.reset();
        if (SavedTemp)
            setenv("TMPDIR", SavedTemp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // A stopped compile window builds no more: each stop gets a new one, as a new program would.
    void NewCompileWindow() {
        Compile = std::make_unique<TFormCompile>(Form.get(), Desktop, ProgramFile());
        Form->FormCompile = Compile.get();
    }

    // Page two with the package Boxes, built once: the old package of the builds to come.
    void BuildOldPackage() {
        Form->EditPrefab->setText(QStringLiteral("Maps/Crate.t3d"));
        QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
        Form->WaitForTextureSearch();
        QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
        ASSERT_EQ(Form->PageIndex(), 1) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        Form->EditExportPackage->setText(QStringLiteral("Boxes"));
        QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
        ASSERT_EQ(Form->PageIndex(), 2) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        Before = ReadWholeFile(Package);
        ASSERT_FALSE(Before.empty());
        Form->ButtonBackClick();
    }

    // The old package is back, alone, and the compiler's configuration is gone.
    void ExpectOldPackageAlone() {
        EXPECT_EQ(ReadWholeFile(Package), Before);
        EXPECT_FALSE(fs::exists(Package.string() + ".old"));
        EXPECT_TRUE(fs::is_empty(Temporary));
        for (const auto& entry : fs::directory_iterator(System))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    const fs::path System = Game() / "System";
    const fs::path Package = System / "Boxes.u";
    const fs::path Temporary = Root() / "tmp";
    std::optional<std::string> SavedTemp;
    std::string Before;
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<TFormCompile> Compile;
};

// The signal comes from outside while the compiler runs: a hanging one, one that left a child
// at work that writes over the package when asked to end, and one that named a failing class
// before it hung (whose question must not restart the build).
TEST_F(StopSignal, DuringABuildTheOldPackageComesBackAndTheProgramEnds) {
    BuildOldPackage();
    const struct {
        const char* Markers;
        int Signal;
        bool Child;
    } cases[] = {
        {"// fakeucc: hang", SIGTERM, false},
        {"// fakeucc: child-at-work", SIGHUP, true},
        {"// fakeucc: error 2 Missing semicolon\r\n// fakeucc: hang", SIGINT, false},
    };
    const fs::path slow = Game() / "Boxes" / "Classes" / "Slow.uc";
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.Markers) + " signal " + std::to_string(testCase.Signal));
        for (const char* file : {"fakeucc.pid", "fakeucc-child.pid"})
            fs::remove(System / file);
        WriteTextFile(slow, std::string(testCase.Markers) + "\r\nclass Slow extends Actor;\r\n");
        Desktop.Errors.clear();
        Desktop.Questions.clear();
        Desktop.Answers = {true};
        testkit::ShowActive(Form.get());
        NewCompileWindow();

        std::optional<int> quit;
        TWizardStop stop(*Compile, [&](int Status) { quit = Status; });
        TStopSignalWatch signalWatch;
        signalWatch.OnStop = [&](int Signal) { stop.Stop(Signal); };
        bool sent = false;
        QTimer send;
        QObject::connect(&send, &QTimer::timeout, [&] {
            if (sent || !fs::exists(System / "fakeucc.pid") ||
                (testCase.Child && !fs::exists(System / "fakeucc-child.pid")))
                return;
            sent = true;
            EXPECT_TRUE(Compile->isVisible());
            kill(getpid(), testCase.Signal);
        });
        send.start(20);
        // Should the signal not stop it, the build ends all the same and the test fails.
        bool rescued = false;
        QTimer::singleShot(15000, Compile.get(), [&] {
            rescued = Compile->Session() && Compile->Session()->IsActive();
            Compile->ButtonCancelClick();
        });
        QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
        send.stop();
        EXPECT_FALSE(rescued) << "the signal did not stop the build";
        ASSERT_TRUE(sent) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(WaitFor([&] { return quit.has_value(); }));

        EXPECT_EQ(*quit, 128 + testCase.Signal);
        EXPECT_EQ(stop.Status(), 128 + testCase.Signal);
        EXPECT_FALSE(Form->isVisible());
        EXPECT_FALSE(Compile->isVisible());
        EXPECT_EQ(Form->PageIndex(), 1);
        ExpectOldPackageAlone();
        EXPECT_FALSE(Working(System / "fakeucc.pid"));
        if (testCase.Child) {
            EXPECT_FALSE(Working(System / "fakeucc-child.pid"));
        }
        EXPECT_TRUE(Desktop.Errors.isEmpty())
            << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Desktop.Questions.isEmpty()) << "a stopped build asks nothing";
        EXPECT_TRUE(fs::exists(slow)) << "nor skips a class";
        // A compile window that was stopped starts no build.
        fs::remove(System / "fakeucc.pid");
        QTimer::singleShot(5000, Compile.get(), [&] { Compile->ButtonCancelClick(); });
        TDecorationBuild again;
        again.UnrealDirectory = Game();
        again.PackageName = "Boxes";
        again.CompilerOverride = (System / "ucc-bin").string();
        EXPECT_EQ(Compile->Compile(again), mrAbort);
        EXPECT_FALSE(fs::exists(System / "fakeucc.pid"));
        ExpectOldPackageAlone();
    }
}

// Without a build the program only ends; a signal that comes while a set of files is being
// renamed into place is acted on when the last one is done.
TEST_F(StopSignal, OutsideABuildTheProgramEnds) {
    std::optional<int> quit;
    TWizardStop stop(*Compile, [&](int Status) { quit = Status; });
    TStopSignalWatch signalWatch;
    int calls = 0;
    signalWatch.OnStop = [&](int Signal) {
        ++calls;
        stop.Stop(Signal);
    };
    {
        const TStopSignalsHeld held;
        kill(getpid(), SIGTERM);
        QTest::qWait(100);
        EXPECT_FALSE(quit.has_value()) << "held while the files are renamed";
        EXPECT_TRUE(Form->isVisible());
    }
    ASSERT_TRUE(WaitFor([&] { return quit.has_value(); }));
    EXPECT_EQ(*quit, 128 + SIGTERM);
    EXPECT_FALSE(Form->isVisible());
    // A second signal while the program ends changes nothing.
    raise(SIGHUP);
    QTest::qWait(50);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stop.Status(), 128 + SIGTERM);
}

// Whether the process catches Signal (Linux: the mask of caught signals in its status).
bool Catches(qint64 Pid, int Signal) {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (Signal - 1)) & 1;
    return false;
}

// The real program, its window open on the sample game folder: TERM and HUP end it with
// 128 + the signal, not by the signal.
TEST(StopSignalProgram, EndsWithTheSignalsStatus) {
    if (!fs::exists(POLYFORGE_SAMPLE_GAME "/System/Core.u"))
        GTEST_SKIP() << "the sample game folder is not built";
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc to see when the program handles the signals";
    testkit::TempDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(dir.Path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.Path() / "config").string()));
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(POLYFORGE_WIZARD, {"--game", POLYFORGE_SAMPLE_GAME});
        ASSERT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(WaitFor([&] { return Catches(program.processId(), signal); }))
            << program.readAllStandardError().toStdString();
        kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
    }
}

// Once the watch is gone, the signals are handled as before it.
TEST(StopSignalWatch, GivesTheSignalsBackWhenItEnds) {
    struct sigaction before = {};
    sigaction(SIGTERM, nullptr, &before);
    {
        TStopSignalWatch signalWatch;
        struct sigaction during = {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
        EXPECT_THROW(TStopSignalWatch Second, std::logic_error) << "one watch at a time";
    }
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace polyforge

#endif
