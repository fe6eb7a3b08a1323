#include "platform/QtSettings.h"
#include "testkit/TestData.h"

#include <QSettings>
#include <QStringList>

#include <fstream>
#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

TEST(QtSettingsStore, ReadsBackWhatItWroteAndRefusesOtherTypes) {
    TempDir Dir;
    const QString File = QString::fromStdString((Dir.Path() / "settings.ini").string());
    {
        TQtSettingsStore Store(std::make_unique<QSettings>(File, QSettings::IniFormat));
        EXPECT_TRUE(Store.WriteInteger(KSettingExportCollision, 1));
        EXPECT_TRUE(Store.WriteString(KSettingExportPackage, "MyDecos"));
    }
    {
        QSettings Raw(File, QSettings::IniFormat);
        Raw.setValue(KSettingExportType, QStringList{"Model", "Decoration"});
        Raw.setValue(KSettingLanguage, QString("12abc"));
    }
    TQtSettingsStore Store(std::make_unique<QSettings>(File, QSettings::IniFormat));
    EXPECT_EQ(Store.ReadInteger(KSettingExportCollision), 1);
    EXPECT_EQ(Store.ReadString(KSettingExportPackage), "MyDecos");
    EXPECT_EQ(Store.ReadString(KSettingExportType), std::nullopt);
    EXPECT_EQ(Store.ReadInteger(KSettingLanguage), std::nullopt);
    EXPECT_EQ(Store.ReadString("Missing"), std::nullopt);
    EXPECT_EQ(ReadOptions(Store).Kind, "Decoration");
}

TEST(QtSettingsStore, AFileThatCannotBeWrittenReportsFalse) {
    TempDir Dir;
    const fs::path Locked = Dir.Path() / "locked";
    fs::create_directories(Locked);
    const QString File = QString::fromStdString((Locked / "sub" / "settings.ini").string());
    std::ofstream(Locked / "sub") << "a file where the folder should be";
    TQtSettingsStore Store(std::make_unique<QSettings>(File, QSettings::IniFormat));
    EXPECT_FALSE(Store.WriteString(KSettingExportPackage, "MyDecos"));
}

} // namespace
} // namespace polyforge
