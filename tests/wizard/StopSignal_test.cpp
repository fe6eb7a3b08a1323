// A stop signal (TERM, HUP, Ctrl+C) while the wizard builds a decoration: the compiler and the
// child it left at work end, the old package comes back, the temporaries go, the windows
// close and the program ends with 128 + the signal. Outside a build it only ends, and a set
// of files being renamed into place is finished first.

#ifndef _WIN32

#include "WizardFixture.h"

#include "compile/CompileSession.h"
#include "support/StopSignals.h"
#include "testkit/PrefabText.h"
#include "wizard/FormCompile.h"
#include "wizard/StopSignalWatch.h"
#include "wizard/WizardStop.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::ReadWholeFile;
using testkit::WriteTextFile;

template <typename TCondition> bool WaitFor(TCondition Condition, int Milliseconds = 10000) {
    for (int Waited = 0; Waited < Milliseconds && !Condition(); Waited += 20)
        QTest::qWait(20);
    return Condition();
}

// Whether the process works still: not gone and no zombie (whose parent may never reap it).
bool Working(const fs::path& PidFile) {
    const std::string Pid = ReadWholeFile(PidFile);
    std::ifstream In("/proc/" + Pid + "/stat");
    std::string Stat;
    if (Pid.empty() || !std::getline(In, Stat))
        return false;
    const auto Close = Stat.rfind(')');
    return Close != std::string::npos && Close + 2 < Stat.size() && Stat[Close + 2] != 'Z';
}

class StopSignal : public ::testing::Test, public testkit::TWizardFixture {
protected:
    void SetUp() override {
        if (!fs::exists(POLYFORGE_SAMPLE_GAME "/System/Core.u"))
            GTEST_SKIP() << "the sample game folder is not built";
        fs::copy(POLYFORGE_SAMPLE_GAME, Game(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(Game() / "Maps");
        fs::copy_file(testkit::SourceDir() / "examples" / "sample" / "Crate.t3d",
                      Game() / "Maps" / "Crate.t3d");
        fs::copy_file(POLYFORGE_FAKEUCC, System / "ucc-bin");
        User.WriteString("CompilerPath", (System / "ucc-bin").string());
        // The compiler's configuration is written here, to see that it goes.
        fs::create_directories(Temporary);
        const char* Previous = std::getenv("TMPDIR");
        SavedTemp = Previous ? std::optional<std::string>(Previous) : std::nullopt;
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
        for (const auto& Entry : fs::directory_iterator(System))
            EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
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
    } Cases[] = {
        {"// fakeucc: hang", SIGTERM, false},
        {"// fakeucc: child-at-work", SIGHUP, true},
        {"// fakeucc: error 2 Missing semicolon\r\n// fakeucc: hang", SIGINT, false},
    };
    const fs::path Slow = Game() / "Boxes" / "Classes" / "Slow.uc";
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Markers) + " signal " + std::to_string(Case.Signal));
        for (const char* File : {"fakeucc.pid", "fakeucc-child.pid"})
            fs::remove(System / File);
        WriteTextFile(Slow, std::string(Case.Markers) + "\r\nclass Slow extends Actor;\r\n");
        Desktop.Errors.clear();
        Desktop.Questions.clear();
        Desktop.Answers = {true};
        testkit::ShowActive(Form.get());
        NewCompileWindow();

        std::optional<int> Quit;
        TWizardStop Stop(*Compile, [&](int Status) { Quit = Status; });
        TStopSignalWatch Signals;
        Signals.OnStop = [&](int Signal) { Stop.Stop(Signal); };
        bool Sent = false;
        QTimer Send;
        QObject::connect(&Send, &QTimer::timeout, [&] {
            if (Sent || !fs::exists(System / "fakeucc.pid") ||
                (Case.Child && !fs::exists(System / "fakeucc-child.pid")))
                return;
            Sent = true;
            EXPECT_TRUE(Compile->isVisible());
            kill(getpid(), Case.Signal);
        });
        Send.start(20);
        // Should the signal not stop it, the build ends all the same and the test fails.
        bool Rescued = false;
        QTimer::singleShot(15000, Compile.get(), [&] {
            Rescued = Compile->Session() && Compile->Session()->IsActive();
            Compile->ButtonCancelClick();
        });
        QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
        Send.stop();
        EXPECT_FALSE(Rescued) << "the signal did not stop the build";
        ASSERT_TRUE(Sent) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(WaitFor([&] { return Quit.has_value(); }));

        EXPECT_EQ(*Quit, 128 + Case.Signal);
        EXPECT_EQ(Stop.Status(), 128 + Case.Signal);
        EXPECT_FALSE(Form->isVisible());
        EXPECT_FALSE(Compile->isVisible());
        EXPECT_EQ(Form->PageIndex(), 1);
        ExpectOldPackageAlone();
        EXPECT_FALSE(Working(System / "fakeucc.pid"));
        if (Case.Child) {
            EXPECT_FALSE(Working(System / "fakeucc-child.pid"));
        }
        EXPECT_TRUE(Desktop.Errors.isEmpty()) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Desktop.Questions.isEmpty()) << "a stopped build asks nothing";
        EXPECT_TRUE(fs::exists(Slow)) << "nor skips a class";
        // A compile window that was stopped starts no build.
        fs::remove(System / "fakeucc.pid");
        QTimer::singleShot(5000, Compile.get(), [&] { Compile->ButtonCancelClick(); });
        TDecorationBuild Again;
        Again.UnrealDirectory = Game();
        Again.PackageName = "Boxes";
        Again.CompilerOverride = (System / "ucc-bin").string();
        EXPECT_EQ(Compile->Compile(Again), mrAbort);
        EXPECT_FALSE(fs::exists(System / "fakeucc.pid"));
        ExpectOldPackageAlone();
    }
}

// Without a build the program only ends; a signal that comes while a set of files is being
// renamed into place is acted on when the last one is done.
TEST_F(StopSignal, OutsideABuildTheProgramEnds) {
    std::optional<int> Quit;
    TWizardStop Stop(*Compile, [&](int Status) { Quit = Status; });
    TStopSignalWatch Signals;
    int Calls = 0;
    Signals.OnStop = [&](int Signal) {
        ++Calls;
        Stop.Stop(Signal);
    };
    {
        const TStopSignalsHeld Held;
        kill(getpid(), SIGTERM);
        QTest::qWait(100);
        EXPECT_FALSE(Quit.has_value()) << "held while the files are renamed";
        EXPECT_TRUE(Form->isVisible());
    }
    ASSERT_TRUE(WaitFor([&] { return Quit.has_value(); }));
    EXPECT_EQ(*Quit, 128 + SIGTERM);
    EXPECT_FALSE(Form->isVisible());
    // A second signal while the program ends changes nothing.
    raise(SIGHUP);
    QTest::qWait(50);
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Stop.Status(), 128 + SIGTERM);
}

// Whether the process catches Signal (Linux: the mask of caught signals in its status).
bool Catches(qint64 Pid, int Signal) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(Line.substr(7), nullptr, 16) >> (Signal - 1)) & 1;
    return false;
}

// The real program, its window open on the sample game folder: TERM and HUP end it with
// 128 + the signal, not by the signal.
TEST(StopSignalProgram, EndsWithTheSignalsStatus) {
    if (!fs::exists(POLYFORGE_SAMPLE_GAME "/System/Core.u"))
        GTEST_SKIP() << "the sample game folder is not built";
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc to see when the program handles the signals";
    testkit::TempDir Dir;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Environment.insert("HOME", QString::fromStdString(Dir.Path().string()));
    Environment.insert("XDG_CONFIG_HOME", QString::fromStdString((Dir.Path() / "config").string()));
    for (const int Signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(Signal);
        QProcess Program;
        Program.setProcessEnvironment(Environment);
        Program.start(POLYFORGE_WIZARD, {"--game", POLYFORGE_SAMPLE_GAME});
        ASSERT_TRUE(Program.waitForStarted(10000));
        EXPECT_TRUE(WaitFor([&] { return Catches(Program.processId(), Signal); }))
            << Program.readAllStandardError().toStdString();
        kill(static_cast<pid_t>(Program.processId()), Signal);
        ASSERT_TRUE(Program.waitForFinished(10000));
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 128 + Signal);
    }
}

// Once the watch is gone, the signals are handled as before it.
TEST(StopSignalWatch, GivesTheSignalsBackWhenItEnds) {
    struct sigaction Before = {};
    sigaction(SIGTERM, nullptr, &Before);
    {
        TStopSignalWatch Signals;
        struct sigaction During = {};
        sigaction(SIGTERM, nullptr, &During);
        EXPECT_NE(During.sa_handler, Before.sa_handler);
        EXPECT_THROW(TStopSignalWatch Second, std::logic_error) << "one watch at a time";
    }
    struct sigaction After = {};
    sigaction(SIGTERM, nullptr, &After);
    EXPECT_EQ(After.sa_handler, Before.sa_handler);
}

} // namespace
} // namespace polyforge

#endif
