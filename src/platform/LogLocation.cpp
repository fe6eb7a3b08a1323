#include "platform/LogLocation.h"

#include "platform/QtText.h"
#include "support/SysTools.h"

#include <cstdio>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <system_error>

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

namespace {

bool IsWritableFolder(const fs::path& Folder) {
#ifdef _WIN32
    // Qt answers from the read-only attribute only, which says yes for "Program Files":
    // the folder is writable when a file can be made in it.
    std::error_code error;
    if (!fs::is_directory(Folder, error))
        return false;
    const fs::path probe = Folder / ".polyforge-write-test.tmp";
    std::FILE* file = CreateNewFile(probe);
    if (!file)
        return fs::exists(probe, error);
    std::fclose(file);
    fs::remove(probe, error);
    return true;
#else
    const QFileInfo folder(FromPath(Folder));
    return folder.isDir() && folder.isWritable();
#endif
}

} // namespace

fs::path ChooseLogFile(const fs::path& Executable) {
    fs::path name = Executable.filename();
    name.replace_extension(".log");
    if (IsWritableFolder(Executable.parent_path()))
        return Executable.parent_path() / name;
    return UserStateFolder() / name;
}

void UseChosenLogFile() {
    const fs::path executable = ExecutablePath();
    if (!executable.empty())
        SetLogFile(ChooseLogFile(executable));
}

} // namespace polyforge
