#include "WizardFixture.h"

#include "platform/QtText.h"
#include "testkit/PrefabText.h"
#include "wizard/Controls.h"
#include "wizard/FormMainLayout.h"
#include "wizard/TextureGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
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
    EXPECT_EQ(Form->minimumSize(), QSize(404, 436)) << "it only grows";
    EXPECT_GT(Form->maximumSize().width(), 404);
    EXPECT_EQ(Form->ButtonBack->text(), QString::fromUtf8("\u2039\u2039 &Back"));
    EXPECT_EQ(Form->ButtonNext->text(), QString::fromUtf8("&Next \u203A\u203A"));
    EXPECT_EQ(Form->ImageListPackage().Count(), 3);
    EXPECT_EQ(Form->LabelEmail_NoLoc->cursor().shape(), Qt::PointingHandCursor);
}

// Every control of the layout table sits at its place. A width of 0 sizes the control to
// its text, so only its corner is fixed; a bevel starts 6 pixels after its heading and keeps
// its right edge.
void ExpectDesignPlaces(TFormMain* form) {
    for (const TPlace& place : KPlaces) {
        SCOPED_TRACE(place.Name);
        const QString name = QLatin1String(place.Name);
        const auto* control = form->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        const QRect geometry = control->geometry();
        if (name.startsWith(QLatin1String("Bevel"))) {
            const QString headingName = QLatin1String("Label") + name.mid(5);
            const auto* heading = form->findChild<QWidget*>(headingName);
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(geometry.left(), heading->geometry().right() + 1 + 6);
            EXPECT_EQ(geometry.right(), place.Left + place.Width - 1);
            EXPECT_EQ(geometry.top(), place.Top);
            EXPECT_EQ(geometry.height(), place.Height);
        } else if (place.Width == 0) {
            EXPECT_EQ(geometry.topLeft(), QPoint(place.Left, place.Top));
        } else {
            EXPECT_EQ(geometry, QRect(place.Left, place.Top, place.Width, place.Height));
        }
    }
}

TEST(FormMain, ControlsSitWhereTheDesignPutsThem) {
#ifdef _WIN32
    GTEST_SKIP() << "under wine the labels measure about twice the width the window draws them with "
                    "(see build/windows/screenshots)";
#endif
    TWizardFixture fixture;
    auto form = fixture.Create();
    ExpectDesignPlaces(form.get());
    // Without a language file the header keeps the design widths.
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(0), 145);
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(1), 145);
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(2), 70);
}

// Made larger, the window gives the new room to the texture table and keeps the buttons in
// its lower right corner; back at its default size everything is where the design puts it.
TEST(FormMain, ALargerWindowGrowsTheTextureTable) {
    TWizardFixture fixture;
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    const QRect table = form->PanelTexturesTable->geometry();
    const int status = form->HeaderControlTextures->sectionSize(2);
    const int rows = form->StringGridTextures->height() / 18;
    constexpr int KWider = 200, KTaller = 150;
    form->resize(404 + KWider, 436 + KTaller);
    QApplication::processEvents();
    EXPECT_EQ(form->PanelTexturesTable->geometry(), table.adjusted(0, 0, KWider, KTaller));
    EXPECT_EQ(form->StringGridTextures->height() / 18, rows + KTaller / 18);
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(2), status) << "the status keeps its width";
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(0), 145 + KWider / 2);
    EXPECT_EQ(form->HeaderControlTextures->width(), table.width() - 4 + KWider);
    EXPECT_EQ(form->EditPrefab->width(), 334 + KWider);
    EXPECT_EQ(form->ButtonBrowsePrefab->geometry(), QRect(351 + KWider, 54, 25, 25));
    EXPECT_EQ(form->LabelStatusTextures->y(), 164 + KTaller);
    EXPECT_EQ(form->ButtonCancel->geometry(), QRect(319 + KWider, 406 + KTaller, 81, 25));
    EXPECT_EQ(form->ButtonPreview->geometry(), QRect(295 + KWider, 318 + KTaller, 81, 25));
    EXPECT_EQ(form->LabelCredit2_NoLoc->geometry(), QRect(12, 355 + KTaller, 364 + KWider, 13));
    form->resize(404, 436);
    QApplication::processEvents();
    ExpectDesignPlaces(form.get());
    EXPECT_EQ(form->HeaderControlTextures->sectionSize(0), 145);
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
    } Cases[] = {{0, {true, false, false}, false, "&Cancel", true},
                 {1, {true, true, false}, true, "&Cancel", false},
                 {2, {true, true, true}, true, "&Close", false}};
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
        EXPECT_EQ(Form->LabelHintExport->isVisibleTo(Form->PanelMesh), !Case.Next);
    }
    // The hint says what the compiler would not take, as the command line refuses it.
    const std::string Long(64, 'L');
    const struct {
        std::string Class;
        const char* Package;
        const char* Hint;
    } Hints[] = {{"3 Tall", "MyDecos", "Class: only letters, digits and _, no digit first."},
                 {"default", "MyDecos", "Class: 'default' is a reserved word of UnrealScript."},
                 {"Decoration", "MyDecos",
                  "Class: Decoration is its parent class; choose another name."},
                 {Long, "MyDecos", "Class: at most 63 characters."},
                 {"Lamp", "", "Package: enter a name."},
                 {"Lamp", "Class", "Package: 'Class' is a reserved word of UnrealScript."}};
    for (const auto& Case : Hints) {
        SCOPED_TRACE(Case.Class + "/" + Case.Package);
        Form->EditExportClass->setText(QString::fromStdString(Case.Class));
        Form->EditExportPackage->setText(Case.Package);
        EXPECT_FALSE(Form->ButtonNext->isEnabled());
        EXPECT_EQ(Form->LabelHintExport->text(), QString::fromUtf8(Case.Hint));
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
    Fixture.Desktop.FolderPicks = {FromPath(Fixture.ProgramFolder()),
                                   FromPath(Fixture.Game())};
    {
        auto Form = Fixture.Create(false);
        ASSERT_TRUE(Form->HasGameFolder());
        EXPECT_EQ(Form->UnrealDirectory(), Fixture.Game().string() + KSeparator);
    }
    // One box explains what to pick, the dialog itself has a short title; a wrong folder
    // is named with what was looked for, in a box centred where the window will show.
    ASSERT_EQ(Fixture.Desktop.FolderTitles.size(), 2);
    EXPECT_EQ(Fixture.Desktop.Messages,
              QStringList{"Unable to determine your Unreal Tournament directory.\r\nPlease "
                          "specify your Unreal Tournament base directory in the next dialog: the "
                          "folder that holds the game's System folder."});
    EXPECT_EQ(Fixture.Desktop.FolderTitles[0], "Select your Unreal Tournament base directory");
    EXPECT_EQ(Fixture.Desktop.FolderTitles[1], Fixture.Desktop.FolderTitles[0]);
    const QString Wrong =
        QDir::toNativeSeparators(FromPath(Fixture.ProgramFolder()));
    EXPECT_EQ(Fixture.Desktop.Errors,
              QStringList{"The selected directory doesn't appear to be your Unreal Tournament "
                          "base directory:\r\n" + Wrong +
                          "\r\n\r\nPolyforge looks in it for a System folder with the game's "
                          "core files (Core.u, Core.dll or Core.so)."});
    ASSERT_EQ(Fixture.Desktop.ErrorCentres.size(), 1u);
    EXPECT_EQ(Fixture.Desktop.ErrorCentres[0],
              QGuiApplication::primaryScreen()->availableGeometry().center());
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
        // Cancel: the wizard says why it quits.
        ASSERT_EQ(Fixture.Desktop.Messages.size(), 2);
        EXPECT_TRUE(Fixture.Desktop.Messages[1].startsWith(
            "Polyforge needs your Unreal Tournament base directory to work and will quit now."))
            << Fixture.Desktop.Messages[1].toStdString();
        EXPECT_TRUE(Fixture.Desktop.Messages[1].endsWith("polyforge --game DIR"));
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
    ASSERT_EQ(Fixture.Desktop.Errors.size(), 1);
    EXPECT_TRUE(Fixture.Desktop.Errors[0].contains(
        QDir::toNativeSeparators(FromPath(Fixture.ProgramFolder()))))
        << Fixture.Desktop.Errors[0].toStdString();
    EXPECT_TRUE(Fixture.Desktop.Messages.isEmpty()) << "the stored folder is taken without asking";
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

// Page three's pointer to the guide opens the guide the build lays beside the program;
// without it the line is plain text.
TEST(FormMain, TheGuideLineOpensTheGuideBesideTheProgram) {
    const fs::path Built = fs::path(POLYFORGE_PROGRAM_DIR) / "placing-decorations.md";
    ASSERT_TRUE(fs::exists(Built)) << "the build lays the guide beside the program";
    EXPECT_EQ(testkit::ReadWholeFile(Built),
              testkit::ReadWholeFile(testkit::SourceDir() / "docs" / "placing-decorations.md"));
    TWizardFixture Fixture;
    const auto Click = [](TFormMain& Form) {
        Form.SetPageIndex(2);
        SendMouse(Form.LabelDescriptionPackage2, QEvent::MouseButtonRelease, QPoint(5, 5));
    };
    {
        auto Form = Fixture.Create();
        Click(*Form);
        EXPECT_TRUE(Fixture.Desktop.Urls.empty());
        EXPECT_FALSE(Form->LabelDescriptionPackage2->font().underline());
    }
    const fs::path Guide = Fixture.ProgramFolder() / "placing-decorations.md";
    fs::copy_file(Built, Guide);
    auto Form = Fixture.Create();
    EXPECT_TRUE(Form->LabelDescriptionPackage2->font().underline());
    EXPECT_EQ(Form->LabelDescriptionPackage2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Form->LabelDescriptionPackage2->width(),
              Form->LabelDescriptionPackage2->sizeHint().width());
    Click(*Form);
    ASSERT_EQ(Fixture.Desktop.Urls.size(), 1u);
    EXPECT_EQ(Fixture.Desktop.Urls[0], QUrl::fromLocalFile(FromPath(Guide)));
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
