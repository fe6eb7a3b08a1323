#include "WizardFixture.h"

#include "wizard/Controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>

#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
const std::string KSeparator(1, static_cast<char>(fs::path::preferred_separator));
using testkit::TWizardFixture;

// Every control of the window's design, by the name language files know it by.
TEST(FormMain, HasEveryControlByName) {
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    for (const char* Name :
         {"PageControl", "TabSheetPrefab", "LabelWelcome", "LabelDescriptionWelcome1",
          "LabelDescriptionWelcome2", "PanelPrefab", "LabelPrefab", "BevelPrefab",
          "LabelDescriptionPrefab", "EditPrefab", "PanelEnterPrefab", "SpeedButtonEnterPrefab",
          "ButtonBrowsePrefab", "LabelStatusPrefab", "PanelTextures", "LabelTextures",
          "BevelTextures", "LabelDescriptionTextures", "PanelTexturesTable",
          "HeaderControlTextures", "StringGridTextures", "LabelStatusTextures",
          "PanelTexturesProgress", "LabelDescriptionTextureProgress", "ProgressBarTextures",
          "TabSheetMesh", "PanelMesh", "LabelMesh", "BevelMesh", "LabelDescriptionMesh1",
          "LabelDescriptionMesh2", "LabelCaptionExportClass", "EditExportClass",
          "LabelCaptionExportPackage", "EditExportPackage", "CheckBoxExportCollision",
          "RadioButtonExportModel", "LabelDescriptionModel1", "LabelDescriptionModel2",
          "LabelDescriptionModel3", "RadioButtonExportDecoration", "LabelDescriptionDecoration1",
          "LabelDescriptionDecoration2", "TabSheetDone", "LabelDone", "PanelDoneModel",
          "LabelDoneModel1", "LabelDoneModel2", "LabelDoneModel3", "PanelDoneDecoration",
          "LabelDoneDecoration1", "LabelDoneDecoration2", "LabelDoneDecoration3", "LabelFiles",
          "BevelFiles", "LabelDescriptionFiles1", "LabelDescriptionFiles2",
          "LabelCaptionFileModel", "EditFileModel1", "EditFileModel2", "LabelCaptionFileCode",
          "EditFileCode", "LabelCaptionFilePackage", "EditFilePackage",
          "LabelDescriptionPackage1", "LabelDescriptionPackage2", "LabelEmail_NoLoc",
          "PanelDoneFocus", "ButtonBack", "ButtonNext", "ButtonCancel", "ImageListPackage",
          "OpenDialogPrefab", "PopupMenuTextures", "MenuItemTexturesSeparator",
          "MenuItemTexturesBrowse", "OpenDialogTexture", "TimerEmail"}) {
        SCOPED_TRACE(Name);
        EXPECT_NE(Form->findChild<QObject*>(QLatin1String(Name)), nullptr);
    }
    EXPECT_EQ(Form->objectName(), "FormMain");
    EXPECT_EQ(Form->windowTitle(), "Polyforge");
    EXPECT_EQ(Form->size(), QSize(404, 436));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    EXPECT_EQ(Form->ButtonBack->text(), QString::fromUtf8("\u2039\u2039 Back"));
    EXPECT_EQ(Form->ButtonNext->text(), QString::fromUtf8("Next \u203A\u203A"));
    EXPECT_EQ(Form->ImageListPackage().Count(), 3);
    EXPECT_EQ(Form->LabelEmail_NoLoc->cursor().shape(), Qt::PointingHandCursor);
}

TEST(FormMain, ControlsSitWhereTheDesignPutsThem) {
#ifdef _WIN32
    GTEST_SKIP() << "under wine the labels measure about twice the width the window draws them with "
                    "(see build/windows/screenshots)";
#endif
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    const struct {
        QWidget* Control;
        QRect Geometry;
    } Cases[] = {{Form->PageControl, {4, 4, 396, 397}},
                 {Form->EditPrefab, {11, 56, 334, 21}},
                 {Form->ButtonBrowsePrefab, {351, 54, 25, 25}},
                 {Form->PanelTexturesTable, {12, 56, 364, 97}},
                 {Form->EditExportClass, {74, 85, 121, 21}},
                 {Form->RadioButtonExportDecoration, {12, 241, 364, 17}},
                 {Form->ButtonBack, {147, 406, 81, 25}},
                 {Form->ButtonNext, {233, 406, 81, 25}},
                 {Form->ButtonCancel, {319, 406, 81, 25}}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Control->objectName().toStdString());
        EXPECT_EQ(Case.Control->geometry(), Case.Geometry);
    }
    // Bevels start 6 pixels after their heading and keep their right edge.
    EXPECT_EQ(Form->BevelPrefab->x(), Form->LabelPrefab->geometry().right() + 1 + 6);
    EXPECT_EQ(Form->BevelPrefab->geometry().right(), 55 + 321 - 1);
    // Without a language file the header keeps the design widths.
    EXPECT_EQ(Form->HeaderControlTextures->sectionSize(0), 145);
    EXPECT_EQ(Form->HeaderControlTextures->sectionSize(1), 145);
    EXPECT_EQ(Form->HeaderControlTextures->sectionSize(2), 70);
}

TEST(FormMain, PageRules) {
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    testkit::ShowActive(Form.get());
    const struct {
        int Page;
        bool Tabs[3];
        bool Back;
        const char* Cancel;
        bool Drops;
    } Cases[] = {{0, {true, false, false}, false, "Cancel", true},
                 {1, {true, true, false}, true, "Cancel", false},
                 {2, {true, true, true}, true, "Close", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Page);
        Form->SetPageIndex(Case.Page);
        for (int Tab = 0; Tab < 3; ++Tab)
            EXPECT_EQ(Form->PageControl->isTabVisible(Tab), Case.Tabs[Tab]) << Tab;
        EXPECT_EQ(Form->ButtonBack->isVisible(), Case.Back);
        EXPECT_EQ(Form->ButtonCancel->text(), Case.Cancel);
        EXPECT_EQ(Form->acceptDrops(), Case.Drops);
    }
    // Page three: Next never; the focus rests where no control shows it.
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), Form->PanelDoneFocus);
    // Back, and a click on an earlier tab, go back.
    QTest::mouseClick(Form->ButtonBack, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Form->EditExportClass);
    EXPECT_FALSE(Form->PageControl->isTabVisible(2));
    Form->PageControl->setCurrentIndex(0);
    EXPECT_EQ(Form->PageIndex(), 0);
    EXPECT_FALSE(Form->ButtonBack->isVisible());
    EXPECT_FALSE(Form->PageControl->isTabVisible(1));
    EXPECT_EQ(QApplication::focusWidget(), Form->EditPrefab);
    // Page one: Next only with the texture table showing and no problem in it.
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
    Form->PanelTextures->show();
    Form->PageControlChange();
    EXPECT_TRUE(Form->ButtonNext->isEnabled());
    Form->LabelStatusTextures->show();
    Form->PageControlChange();
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
}

TEST(FormMain, CancelAndCloseEndTheProgramOnEveryPage) {
    for (int Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE(Page);
        TWizardFixture Fixture;
        auto Form = Fixture.Create();
        testkit::ShowActive(Form.get());
        Form->SetPageIndex(Page);
        QTest::mouseClick(Form->ButtonCancel, Qt::LeftButton);
        EXPECT_FALSE(Form->isVisible());
    }
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    testkit::ShowActive(Form.get());
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
}

TEST(FormMain, PageTwoNamesDecideNext) {
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    Form->SetPageIndex(1);
    const struct {
        const char* Class;
        const char* Package;
        bool Next;
    } Cases[] = {{"Lamp", "MyDecos", true}, {"", "MyDecos", false},   {"Lamp", "", false},
                 {"My Lamp", "MyDecos", false}, {"3Lamp", "MyDecos", false}, {"_Lamp", "My_2", true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Class) + "/" + Case.Package);
        Form->EditExportClass->setText(Case.Class);
        Form->EditExportPackage->setText(Case.Package);
        EXPECT_EQ(Form->ButtonNext->isEnabled(), Case.Next);
    }
    // The package text fills the two descriptions; the class text alone does not.
    Form->EditExportClass->setText("Lamp");
    Form->EditExportPackage->setText("MyDecos");
    EXPECT_EQ(Form->LabelDescriptionModel2->text(),
              "UnrealScript source files in a subdirectory named 'MyDecos'");
    EXPECT_EQ(Form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    Form->EditExportClass->setText("Other");
    EXPECT_EQ(Form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    Form->EditExportPackage->setText("1Bad");
    EXPECT_EQ(Form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    // The label grew with its text.
    EXPECT_GE(Form->LabelDescriptionDecoration1->width(),
              Form->LabelDescriptionDecoration1->sizeHint().width());
}

TEST(FormMain, OptionsAreRestoredAndSavedOnTheWayOut) {
    TWizardFixture Fixture;
    {
        auto Form = Fixture.Create();
        EXPECT_TRUE(Form->CheckBoxExportCollision->isChecked());
        EXPECT_TRUE(Form->RadioButtonExportDecoration->isChecked());
        Form->CheckBoxExportCollision->setChecked(false);
        Form->RadioButtonExportModel->setChecked(true);
        Form->EditExportClass->setText("Lamp");
        Form->EditExportPackage->setText("MyDecos");
    }
    EXPECT_EQ(Fixture.User.ReadInteger("ExportCollision"), 0);
    EXPECT_EQ(Fixture.User.ReadString("ExportType"), "Model");
    EXPECT_EQ(Fixture.User.ReadString("ExportPackage"), "MyDecos");
    Fixture.User.Values["ExportType"] = std::string("mODEL");
    auto Form = Fixture.Create();
    EXPECT_FALSE(Form->CheckBoxExportCollision->isChecked());
    EXPECT_TRUE(Form->RadioButtonExportModel->isChecked());
    EXPECT_EQ(Form->Options().DefaultPackage, "MyDecos");
}

TEST(FormMain, GameFolderFromTheProgramsFolderWithoutAsking) {
    TWizardFixture Fixture;
    testkit::MakeGameFolder(Fixture.ProgramFolder().parent_path());
    auto Form = Fixture.Create(false);
    EXPECT_TRUE(Fixture.Desktop.FolderTitles.isEmpty());
    EXPECT_EQ(Form->UnrealDirectory(), Fixture.Root().string() + KSeparator);
    EXPECT_EQ(Form->PackagePaths().size(), 5u);
}

TEST(FormMain, AskedForTheGameFolderUntilARightOneIsPicked) {
    TWizardFixture Fixture;
    Fixture.Desktop.FolderPicks = {QString::fromStdString(Fixture.ProgramFolder().string()),
                                   QString::fromStdString(Fixture.Game().string())};
    {
        auto Form = Fixture.Create(false);
        ASSERT_TRUE(Form->HasGameFolder());
        EXPECT_EQ(Form->UnrealDirectory(), Fixture.Game().string() + KSeparator);
    }
    ASSERT_EQ(Fixture.Desktop.FolderTitles.size(), 2);
    EXPECT_EQ(Fixture.Desktop.FolderTitles[0],
              "Unable to determine your Unreal Tournament directory.\r\nPlease specify your "
              "Unreal Tournament base directory.");
    EXPECT_EQ(Fixture.Desktop.Errors,
              QStringList{"The selected directory doesn't appear to be your Unreal Tournament "
                          "base directory."});
    EXPECT_EQ(Fixture.GameKey.ReadString("GameFolder"), Fixture.Game().string());
    // The next start finds it without asking.
    auto Again = Fixture.Create(false);
    EXPECT_EQ(Again->UnrealDirectory(), Fixture.Game().string() + KSeparator);
    EXPECT_EQ(Fixture.Desktop.FolderTitles.size(), 2);
}

TEST(FormMain, NoGameFolderNamedStillSavesTheOptions) {
    TWizardFixture Fixture;
    Fixture.User.Values["ExportPackage"] = std::string("MyDecos");
    Fixture.User.Values["ExportType"] = std::string("Model");
    {
        auto Form = Fixture.Create(false);
        EXPECT_FALSE(Form->HasGameFolder());
        EXPECT_EQ(Fixture.Desktop.FolderTitles.size(), 1);
    }
    EXPECT_EQ(Fixture.User.ReadString("ExportPackage"), "MyDecos");
    EXPECT_EQ(Fixture.User.ReadString("ExportType"), "Model");
    EXPECT_EQ(Fixture.User.ReadInteger("ExportCollision"), 1);
    EXPECT_FALSE(Fixture.GameKey.ReadString("GameFolder"));
}

TEST(FormMain, AGivenFolderThatIsNoGameIsSaidAndPassedOver) {
    TWizardFixture Fixture;
    Fixture.GameKey.Values["GameFolder"] = Fixture.Game().string();
    TFormMainContext Context{Fixture.User, TGameFolderSetting{Fixture.GameKey, "GameFolder"},
                             Fixture.Desktop, Fixture.ProgramFile(), Fixture.ProgramFolder(),
                             Fixture.Credits};
    TFormMain Form(std::move(Context));
    EXPECT_EQ(Fixture.Desktop.Errors.size(), 1);
    EXPECT_EQ(Form.UnrealDirectory(), Fixture.Game().string() + KSeparator);
}

TEST(FormMain, DeusExFoldersWriteThatGamesFormat) {
    TWizardFixture Fixture;
    std::ofstream(Fixture.Game() / "System" / "DeusEx.dll") << "";
    EXPECT_EQ(Fixture.Create()->Mesh().Format, mfDeusEx);
    std::filesystem::remove(Fixture.Game() / "System" / "DeusEx.dll");
    EXPECT_EQ(Fixture.Create()->Mesh().Format, mfUnreal);
}

void SendMouse(QWidget* Widget, QEvent::Type Type, QPoint Position) {
    QMouseEvent Event(Type, Position, Widget->mapToGlobal(Position),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Widget, &Event);
}

TEST(FormMain, EmailLabelFollowsTheMouseAndOpensTheLink) {
    TWizardFixture Fixture;
    Fixture.Credits.Email = "team@example.org";
    auto Form = Fixture.Create();
    testkit::ShowActive(Form.get());
    Form->SetPageIndex(2);
    QLabel* Label = Form->LabelEmail_NoLoc;
    ASSERT_TRUE(Label->isVisible());
    EXPECT_EQ(Label->text(), "team@example.org");
    // It lies over the address of the first credit line.
    EXPECT_TRUE(Form->LabelCredit1_NoLoc->text().endsWith("team@example.org"));
    EXPECT_EQ(Label->y(), 340);
    EXPECT_GT(Label->x(), 12);

    SendMouse(Label, QEvent::MouseMove, {2, 2});
    EXPECT_TRUE(Label->font().underline());
    EXPECT_EQ(Label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(Form->TimerEmail->isActive());
    Fixture.Desktop.Cursor = Label->mapToGlobal(QPoint(3, 3));
    Form->TimerEmailTimer();
    EXPECT_TRUE(Form->TimerEmail->isActive());
    Fixture.Desktop.Cursor = Label->mapToGlobal(QPoint(-20, 3));
    QTest::qWait(250); // the timer itself notices
    EXPECT_FALSE(Label->font().underline());
    EXPECT_EQ(Label->palette().color(QPalette::WindowText),
              Form->palette().color(QPalette::WindowText));
    EXPECT_FALSE(Form->TimerEmail->isActive());

    SendMouse(Label, QEvent::MouseButtonRelease, {-5, 2});
    EXPECT_TRUE(Fixture.Desktop.Urls.empty());
    SendMouse(Label, QEvent::MouseButtonRelease, {2, 2});
    ASSERT_EQ(Fixture.Desktop.Urls.size(), 1u);
    EXPECT_EQ(Fixture.Desktop.Urls[0], QUrl("mailto:team@example.org"));
}

TEST(FormMain, WithoutAnAddressTheEmailLabelIsHidden) {
    TWizardFixture Fixture;
    auto Form = Fixture.Create();
    testkit::ShowActive(Form.get());
    Form->SetPageIndex(2);
    EXPECT_FALSE(Form->LabelEmail_NoLoc->isVisible());
    EXPECT_EQ(Form->LabelCredit1_NoLoc->text(), "Polyforge test build");
}

} // namespace
} // namespace polyforge
