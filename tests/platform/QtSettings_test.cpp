#include "platform/QtSettings.h"
#include "testkit/TestData.h"

#include <fstream>
#include <gtest/gtest.h>
#include <QSettings>
#include <QStringList>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

TEST(QtSettingsStore, ReadsBackWhatItWroteAndRefusesOtherTypes) {
    TempDir dir;
    const QString file = QString::fromStdString((dir.Path() / "settings.ini").string());
    {
        TQtSettingsStore store(std::make_unique<QSettings>(file, QSettings::IniFormat));
        EXPECT_TRUE(store.WriteInteger(KSettingExportCollision, 1));
        EXPECT_TRUE(store.WriteString(KSettingExportPackage, "MyDecos"));
    }
    {
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(KSettingExportType, QStringList{"Model", "Decoration"});
        raw.setValue(KSettingLanguage, QString("12abc"));
    }
    TQtSettingsStore store(std::make_unique<QSettings>(file, QSettings::IniFormat));
    EXPECT_EQ(store.ReadInteger(KSettingExportCollision), 1);
    EXPECT_EQ(store.ReadString(KSettingExportPackage), "MyDecos");
    EXPECT_EQ(store.ReadString(KSettingExportType), std::nullopt);
    EXPECT_EQ(store.ReadInteger(KSettingLanguage), std::nullopt);
    EXPECT_EQ(store.ReadString("Missing"), std::nullopt);
    EXPECT_EQ(ReadOptions(store).Kind, "Decoration");
}

TEST(QtSettingsStore, AFileThatCannotBeWrittenReportsFalse) {
    TempDir dir;
    const fs::path locked = dir.Path() / "locked";
    fs::create_directories(locked);
    const QString file = QString::fromStdString((locked / "sub" / "settings.ini").string());
    std::ofstream(locked / "sub") << "a file where the folder should be";
    TQtSettingsStore store(std::make_unique<QSettings>(file, QSettings::IniFormat));
    EXPECT_FALSE(store.WriteString(KSettingExportPackage, "MyDecos"));
}

} // namespace
} // namespace polyforge
