#include "platform/LogLocation.h"
#include "platform/QtText.h"

#include "support/SysTools.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

namespace polyforge {

namespace fs = std::filesystem;

fs::path UserStateFolder() {
    QString base;
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    base = QStandardPaths::writableLocation(QStandardPaths::GenericStateLocation);
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The XDG rule that later Qt versions follow: an absolute XDG_STATE_HOME, else
    // ~/.local/state.
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/state";
#else
    base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return ToPath(QDir::toNativeSeparators(base)) / "Polyforge";
}

fs::path ChooseLogFile(const fs::path& Executable) {
    fs::path name = Executable.filename();
    name.replace_extension(".log");
    const QFileInfo folder(FromPath(Executable.parent_path()));
    if (folder.isDir() && folder.isWritable())
        return Executable.parent_path() / name;
    return UserStateFolder() / name;
}

void UseChosenLogFile() {
    const fs::path executable = ExecutablePath();
    if (!executable.empty())
        SetLogFile(ChooseLogFile(executable));
}

} // namespace polyforge
