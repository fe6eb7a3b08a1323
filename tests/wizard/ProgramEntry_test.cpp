#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct TRun {
    int Status;
    QString Out;
    QString Err;
};

// The real program, with its display taken away unless Display names one.
TRun RunWizard(const QStringList& Arguments, const QString& Display = QString()) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    if (!Display.isEmpty())
        environment.insert("DISPLAY", Display);
    process.setProcessEnvironment(environment);
    process.start(POLYFORGE_WIZARD, Arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(ProgramEntry, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        const TRun run = RunWizard({option});
        EXPECT_EQ(run.Status, 0);
        EXPECT_TRUE(run.Out.startsWith("Usage: polyforge [PREFAB] [--game DIR]"))
            << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains("CompilerPath") && run.Out.contains("--compiler"))
            << run.Out.toStdString();
    }
    for (const char* option : {"--version", "-V"}) {
        const TRun run = RunWizard({option});
        EXPECT_EQ(run.Status, 0);
        EXPECT_TRUE(run.Out.startsWith("polyforge ")) << run.Out.toStdString();
    }
}

TEST(ProgramEntry, WithoutADisplayItSaysSoAndEnds) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a desktop";
#endif
    const TRun run = RunWizard({});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains("no display found")) << run.Err.toStdString();
    // A display that is named but cannot be opened ends the same way, without an abort.
    const TRun named = RunWizard({}, ":98765");
    EXPECT_EQ(named.Status, 1) << named.Err.toStdString();
    EXPECT_TRUE(named.Err.contains("polyforge: cannot open the display"))
        << named.Err.toStdString();
}

TEST(ProgramEntry, WrongUsage) {
    for (const QStringList& arguments :
         {QStringList{"--frobnicate"}, QStringList{"--game"}, QStringList{"a.t3d", "b.t3d"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TRun run = RunWizard(arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Err.startsWith("polyforge: ")) << run.Err.toStdString();
    }
}

} // namespace
