#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int Status;
    QString Out;
    QString Err;
};

// The real program, with its display taken away unless Display names one.
TRun RunWizard(const QStringList& Arguments, const QString& Display = QString()) {
    QProcess Process;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove("DISPLAY");
    Environment.remove("WAYLAND_DISPLAY");
    Environment.remove("QT_QPA_PLATFORM");
    if (!Display.isEmpty())
        Environment.insert("DISPLAY", Display);
    Process.setProcessEnvironment(Environment);
    Process.start(POLYFORGE_WIZARD, Arguments);
    Process.waitForFinished(30000);
    return {Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1,
            QString::fromLocal8Bit(Process.readAllStandardOutput()),
            QString::fromLocal8Bit(Process.readAllStandardError())};
}

TEST(ProgramEntry, HelpAndVersionNeedNoDisplay) {
    for (const char* Option : {"--help", "-h"}) {
        const TRun Run = RunWizard({Option});
        EXPECT_EQ(Run.Status, 0);
        EXPECT_TRUE(Run.Out.startsWith("Usage: polyforge [PREFAB] [--game DIR]")) << Run.Out.toStdString();
        EXPECT_TRUE(Run.Out.contains("CompilerPath") && Run.Out.contains("--compiler"))
            << Run.Out.toStdString();
    }
    for (const char* Option : {"--version", "-V"}) {
        const TRun Run = RunWizard({Option});
        EXPECT_EQ(Run.Status, 0);
        EXPECT_TRUE(Run.Out.startsWith("polyforge ")) << Run.Out.toStdString();
    }
}

TEST(ProgramEntry, WithoutADisplayItSaysSoAndEnds) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a desktop";
#endif
    const TRun Run = RunWizard({});
    EXPECT_EQ(Run.Status, 1);
    EXPECT_TRUE(Run.Err.contains("no display found")) << Run.Err.toStdString();
    // A display that is named but cannot be opened ends the same way, without an abort.
    const TRun Named = RunWizard({}, ":98765");
    EXPECT_EQ(Named.Status, 1) << Named.Err.toStdString();
    EXPECT_TRUE(Named.Err.contains("polyforge: cannot open the display")) << Named.Err.toStdString();
}

TEST(ProgramEntry, WrongUsage) {
    for (const QStringList& Arguments :
         {QStringList{"--frobnicate"}, QStringList{"--game"}, QStringList{"a.t3d", "b.t3d"}}) {
        SCOPED_TRACE(Arguments.join(' ').toStdString());
        const TRun Run = RunWizard(Arguments);
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Err.startsWith("polyforge: ")) << Run.Err.toStdString();
    }
}

} // namespace
