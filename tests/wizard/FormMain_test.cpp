#include "platform/QtText.h"
#include "testkit/PrefabText.h"
#include "wizard/Controls.h"
#include "wizard/FormMainLayout.h"
#include "wizard/TextureGrid.h"
#include "WizardFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
const std::string KSeparator(1, static_cast<char>(fs::path::preferred_separator));
using testkit::TWizardFixture;

// Every control of the window's design, by the name language files know it by.
TEST(FormMain, HasEveryControlByName) {
    TWizardFixture fixture;
    auto form = fixture.Create();
    for (const char* name : {"PageControl",
                             "TabSheetPrefab",
                             "LabelWelcome",
                             "LabelDescriptionWelcome1",
                             "LabelDescriptionWelcome2",
                             "PanelPrefab",
                             "LabelPrefab",
                             "BevelPrefab",
                             "LabelDescriptionPrefab",
                             "EditPrefab",
                             "PanelEnterPrefab",
                             "SpeedButtonEnterPrefab",
                             "ButtonBrowsePrefab",
                             "LabelStatusPrefab",
                             "PanelTextures",
                             "LabelTextures",
                             "BevelTextures",
                             "LabelDescriptionTextures",
                             "PanelTexturesTable",
                             "HeaderControlTextures",
                             "StringGridTextures",
                             "LabelStatusTextures",
                             "PanelTexturesProgress",
                             "LabelDescriptionTextureProgress",
                             "ProgressBarTextures",
                             "TabSheetMesh",
                             "PanelMesh",
                             "LabelMesh",
                             "BevelMesh",
                             "LabelDescriptionMesh1",
                             "LabelDescriptionMesh2",
                             "LabelCaptionExportClass",
                             "EditExportClass",
                             "LabelCaptionExportPackage",
                             "EditExportPackage",
                             "CheckBoxExportCollision",
                             "RadioButtonExportModel",
                             "LabelDescriptionModel1",
                             "LabelDescriptionModel2",
                             "LabelDescriptionModel3",
                             "RadioButtonExportDecoration",
                             "LabelDescriptionDecoration1",
                             "LabelDescriptionDecoration2",
                             "TabSheetDone",
                             "LabelDone",
                             "PanelDoneModel",
                             "LabelDoneModel1",
                             "LabelDoneModel2",
                             "LabelDoneModel3",
                             "PanelDoneDecoration",
                             "LabelDoneDecoration1",
                             "LabelDoneDecoration2",
                             "LabelDoneDecoration3",
                             "LabelFiles",
                             "BevelFiles",
                             "LabelDescriptionFiles1",
                             "LabelDescriptionFiles2",
                             "LabelCaptionFileModel",
                             "EditFileModel1",
                             "EditFileModel2",
                             "LabelCaptionFileCode",
                             "EditFileCode",
                             "LabelCaptionFilePackage",
                             "EditFilePackage",
                             "LabelDescriptionPackage1",
                             "LabelDescriptionPackage2",
                             "LabelEmail_NoLoc",
                             "PanelDoneFocus",
                             "ButtonBack",
                             "ButtonNext",
                             "ButtonCancel",
                             "ImageListPackage",
                             "OpenDialogPrefab",
                             "PopupMenuTextures",
                             "MenuItemTexturesSeparator",
                             "MenuItemTexturesBrowse",
                             "OpenDialogTexture",
                             "TimerEmail"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(form->findChild<QObject*>(QLatin1String(name)), nullptr);
    }
    EXPECT_EQ(form->objectName(), "FormMain");
    EXPECT_EQ(form->windowTitle(), "Polyforge");
    EXPECT_EQ(form->size(), QSize(404, 436));
    EXPECT_EQ(form->minimumSize(), QSize(404, 436)) << "it only grows";
    EXPECT_GT(form->maximumSize().width(), 404);
    EXPECT_EQ(form->ButtonBack->text(), QString::fromUtf8("\u2039\u2039 &Back"));
    EXPECT_EQ(form->ButtonNext->text(), QString::fromUtf8("&Next \u203A\u203A"));
    EXPECT_EQ(form->ImageListPackage().Count(), 3);
    EXPECT_EQ(form->LabelEmail_NoLoc->cursor().shape(), Qt::PointingHandCursor);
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
    GTEST_SKIP()
        << "under wine the labels measure about twice the width the window draws them with "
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
    TWizardFixture fixture;
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    const struct {
        int Page;
        bool Tabs[3];
        bool Back;
        const char* Cancel;
        bool Drops;
    } cases[] = {{0, {true, false, false}, false, "&Cancel", true},
                 {1, {true, true, false}, true, "&Cancel", false},
                 {2, {true, true, true}, true, "&Close", false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Page);
        form->SetPageIndex(testCase.Page);
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(form->PageControl->isTabVisible(tab), testCase.Tabs[tab]) << tab;
        EXPECT_EQ(form->ButtonBack->isVisible(), testCase.Back);
        EXPECT_EQ(form->ButtonCancel->text(), testCase.Cancel);
        EXPECT_EQ(form->acceptDrops(), testCase.Drops);
    }
    // Page three: Next never; the focus rests where no control shows it.
    EXPECT_FALSE(form->ButtonNext->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form->PanelDoneFocus);
    // Back, and a click on an earlier tab, go back.
    QTest::mouseClick(form->ButtonBack, Qt::LeftButton);
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form->EditExportClass);
    EXPECT_FALSE(form->PageControl->isTabVisible(2));
    form->PageControl->setCurrentIndex(0);
    EXPECT_EQ(form->PageIndex(), 0);
    EXPECT_FALSE(form->ButtonBack->isVisible());
    EXPECT_FALSE(form->PageControl->isTabVisible(1));
    EXPECT_EQ(QApplication::focusWidget(), form->EditPrefab);
    // Page one: Next only with the texture table showing and no problem in it.
    EXPECT_FALSE(form->ButtonNext->isEnabled());
    form->PanelTextures->show();
    form->PageControlChange();
    EXPECT_TRUE(form->ButtonNext->isEnabled());
    form->LabelStatusTextures->show();
    form->PageControlChange();
    EXPECT_FALSE(form->ButtonNext->isEnabled());
}

TEST(FormMain, CancelAndCloseEndTheProgramOnEveryPage) {
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        TWizardFixture fixture;
        auto form = fixture.Create();
        testkit::ShowActive(form.get());
        form->SetPageIndex(page);
        QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
    }
    TWizardFixture fixture;
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST(FormMain, PageTwoNamesDecideNext) {
    TWizardFixture fixture;
    auto form = fixture.Create();
    form->SetPageIndex(1);
    const struct {
        const char* Class;
        const char* Package;
        bool Next;
    } cases[] = {{"Lamp", "MyDecos", true},   {"", "MyDecos", false},
                 {"Lamp", "", false},         {"My Lamp", "MyDecos", false},
                 {"3Lamp", "MyDecos", false}, {"_Lamp", "My_2", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.Class) + "/" + testCase.Package);
        form->EditExportClass->setText(testCase.Class);
        form->EditExportPackage->setText(testCase.Package);
        EXPECT_EQ(form->ButtonNext->isEnabled(), testCase.Next);
        EXPECT_EQ(form->LabelHintExport->isVisibleTo(form->PanelMesh), !testCase.Next);
    }
    // The hint says what the compiler would not take, as the command line refuses it.
    const std::string longName(64, 'L');
    const struct {
        std::string Class;
        const char* Package;
        const char* Hint;
    } hints[] = {
        {"3 Tall", "MyDecos", "Class: only letters, digits and _, no digit first."},
        {"default", "MyDecos", "Class: 'default' is a reserved word of UnrealScript."},
        {"Decoration", "MyDecos", "Class: Decoration is its parent class; choose another name."},
        {longName, "MyDecos", "Class: at most 63 characters."},
        {"Lamp", "", "Package: enter a name."},
        {"Lamp", "Class", "Package: 'Class' is a reserved word of UnrealScript."}};
    for (const auto& testCase : hints) {
        SCOPED_TRACE(testCase.Class + "/" + testCase.Package);
        form->EditExportClass->setText(QString::fromStdString(testCase.Class));
        form->EditExportPackage->setText(testCase.Package);
        EXPECT_FALSE(form->ButtonNext->isEnabled());
        EXPECT_EQ(form->LabelHintExport->text(), QString::fromUtf8(testCase.Hint));
    }
    // The package text fills the two descriptions; the class text alone does not.
    form->EditExportClass->setText("Lamp");
    form->EditExportPackage->setText("MyDecos");
    EXPECT_EQ(form->LabelDescriptionModel2->text(),
              "UnrealScript source files in a subdirectory named 'MyDecos'");
    EXPECT_EQ(form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    form->EditExportClass->setText("Other");
    EXPECT_EQ(form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    form->EditExportPackage->setText("1Bad");
    EXPECT_EQ(form->LabelDescriptionDecoration1->text(),
              "With this option, Polyforge will automatically create MyDecos.u");
    // The label grew with its text.
    EXPECT_GE(form->LabelDescriptionDecoration1->width(),
              form->LabelDescriptionDecoration1->sizeHint().width());
}

TEST(FormMain, OptionsAreRestoredAndSavedOnTheWayOut) {
    TWizardFixture fixture;
    {
        auto form = fixture.Create();
        EXPECT_TRUE(form->CheckBoxExportCollision->isChecked());
        EXPECT_TRUE(form->RadioButtonExportDecoration->isChecked());
        form->CheckBoxExportCollision->setChecked(false);
        form->RadioButtonExportModel->setChecked(true);
        form->EditExportClass->setText("Lamp");
        form->EditExportPackage->setText("MyDecos");
    }
    EXPECT_EQ(fixture.User.ReadInteger("ExportCollision"), 0);
    EXPECT_EQ(fixture.User.ReadString("ExportType"), "Model");
    EXPECT_EQ(fixture.User.ReadString("ExportPackage"), "MyDecos");
    fixture.User.Values["ExportType"] = std::string("mODEL");
    auto form = fixture.Create();
    EXPECT_FALSE(form->CheckBoxExportCollision->isChecked());
    EXPECT_TRUE(form->RadioButtonExportModel->isChecked());
    EXPECT_EQ(form->Options().DefaultPackage, "MyDecos");
}

TEST(FormMain, GameFolderFromTheProgramsFolderWithoutAsking) {
    TWizardFixture fixture;
    testkit::MakeGameFolder(fixture.ProgramFolder().parent_path());
    auto form = fixture.Create(false);
    EXPECT_TRUE(fixture.Desktop.FolderTitles.isEmpty());
    EXPECT_EQ(form->UnrealDirectory(), fixture.Root().string() + KSeparator);
    EXPECT_EQ(form->PackagePaths().size(), 5u);
}

TEST(FormMain, AskedForTheGameFolderUntilARightOneIsPicked) {
    TWizardFixture fixture;
    fixture.Desktop.FolderPicks = {FromPath(fixture.ProgramFolder()), FromPath(fixture.Game())};
    {
        auto form = fixture.Create(false);
        ASSERT_TRUE(form->HasGameFolder());
        EXPECT_EQ(form->UnrealDirectory(), fixture.Game().string() + KSeparator);
    }
    // One box explains what to pick, the dialog itself has a short title; a wrong folder
    // is named with what was looked for, in a box centred where the window will show.
    ASSERT_EQ(fixture.Desktop.FolderTitles.size(), 2);
    EXPECT_EQ(fixture.Desktop.Messages,
              QStringList{"Unable to determine your Unreal Tournament directory.\r\nPlease "
                          "specify your Unreal Tournament base directory in the next dialog: the "
                          "folder that holds the game's System folder."});
    EXPECT_EQ(fixture.Desktop.FolderTitles[0], "Select your Unreal Tournament base directory");
    EXPECT_EQ(fixture.Desktop.FolderTitles[1], fixture.Desktop.FolderTitles[0]);
    const QString wrong = QDir::toNativeSeparators(FromPath(fixture.ProgramFolder()));
    EXPECT_EQ(fixture.Desktop.Errors,
              QStringList{"The selected directory doesn't appear to be your Unreal Tournament "
                          "base directory:\r\n" +
                          wrong +
                          "\r\n\r\nPolyforge looks in it for a System folder with the game's "
                          "core files (Core.u, Core.dll or Core.so)."});
    ASSERT_EQ(fixture.Desktop.ErrorCentres.size(), 1u);
    EXPECT_EQ(fixture.Desktop.ErrorCentres[0],
              QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(fixture.GameKey.ReadString("GameFolder"), fixture.Game().string());
    // The next start finds it without asking.
    auto again = fixture.Create(false);
    EXPECT_EQ(again->UnrealDirectory(), fixture.Game().string() + KSeparator);
    EXPECT_EQ(fixture.Desktop.FolderTitles.size(), 2);
}

TEST(FormMain, NoGameFolderNamedStillSavesTheOptions) {
    TWizardFixture fixture;
    fixture.User.Values["ExportPackage"] = std::string("MyDecos");
    fixture.User.Values["ExportType"] = std::string("Model");
    {
        auto form = fixture.Create(false);
        EXPECT_FALSE(form->HasGameFolder());
        EXPECT_EQ(fixture.Desktop.FolderTitles.size(), 1);
        // Cancel: the wizard says why it quits.
        ASSERT_EQ(fixture.Desktop.Messages.size(), 2);
        EXPECT_TRUE(fixture.Desktop.Messages[1].startsWith(
            "Polyforge needs your Unreal Tournament base directory to work and will quit now."))
            << fixture.Desktop.Messages[1].toStdString();
        EXPECT_TRUE(fixture.Desktop.Messages[1].endsWith("polyforge --game DIR"));
    }
    EXPECT_EQ(fixture.User.ReadString("ExportPackage"), "MyDecos");
    EXPECT_EQ(fixture.User.ReadString("ExportType"), "Model");
    EXPECT_EQ(fixture.User.ReadInteger("ExportCollision"), 1);
    EXPECT_FALSE(fixture.GameKey.ReadString("GameFolder"));
}

TEST(FormMain, AGivenFolderThatIsNoGameIsSaidAndPassedOver) {
    TWizardFixture fixture;
    fixture.GameKey.Values["GameFolder"] = fixture.Game().string();
    TFormMainContext context{fixture.User,
                             TGameFolderSetting{fixture.GameKey, "GameFolder"},
                             fixture.Desktop,
                             fixture.ProgramFile(),
                             fixture.ProgramFolder(),
                             fixture.Credits};
    TFormMain form(std::move(context));
    ASSERT_EQ(fixture.Desktop.Errors.size(), 1);
    EXPECT_TRUE(fixture.Desktop.Errors[0].contains(
        QDir::toNativeSeparators(FromPath(fixture.ProgramFolder()))))
        << fixture.Desktop.Errors[0].toStdString();
    EXPECT_TRUE(fixture.Desktop.Messages.isEmpty()) << "the stored folder is taken without asking";
    EXPECT_EQ(form.UnrealDirectory(), fixture.Game().string() + KSeparator);
}

TEST(FormMain, DeusExFoldersWriteThatGamesFormat) {
    TWizardFixture fixture;
    std::ofstream(fixture.Game() / "System" / "DeusEx.dll") << "";
    EXPECT_EQ(fixture.Create()->Mesh().Format, mfDeusEx);
    std::filesystem::remove(fixture.Game() / "System" / "DeusEx.dll");
    EXPECT_EQ(fixture.Create()->Mesh().Format, mfUnreal);
}

void SendMouse(QWidget* Widget, QEvent::Type Type, QPoint Position) {
    QMouseEvent event(Type, Position, Widget->mapToGlobal(Position),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Widget, &event);
}

TEST(FormMain, EmailLabelFollowsTheMouseAndOpensTheLink) {
    TWizardFixture fixture;
    fixture.Credits.Email = "team@example.org";
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    form->SetPageIndex(2);
    QLabel* label = form->LabelEmail_NoLoc;
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "team@example.org");
    // It lies over the address of the first credit line.
    EXPECT_TRUE(form->LabelCredit1_NoLoc->text().endsWith("team@example.org"));
    EXPECT_EQ(label->y(), 340);
    EXPECT_GT(label->x(), 12);

    SendMouse(label, QEvent::MouseMove, {2, 2});
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(form->TimerEmail->isActive());
    fixture.Desktop.Cursor = label->mapToGlobal(QPoint(3, 3));
    form->TimerEmailTimer();
    EXPECT_TRUE(form->TimerEmail->isActive());
    fixture.Desktop.Cursor = label->mapToGlobal(QPoint(-20, 3));
    QTest::qWait(250); // the timer itself notices
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              form->palette().color(QPalette::WindowText));
    EXPECT_FALSE(form->TimerEmail->isActive());

    SendMouse(label, QEvent::MouseButtonRelease, {-5, 2});
    EXPECT_TRUE(fixture.Desktop.Urls.empty());
    SendMouse(label, QEvent::MouseButtonRelease, {2, 2});
    ASSERT_EQ(fixture.Desktop.Urls.size(), 1u);
    EXPECT_EQ(fixture.Desktop.Urls[0], QUrl("mailto:team@example.org"));
}

// Page three's pointer to the guide opens the guide the build lays beside the program;
// without it the line is plain text.
TEST(FormMain, TheGuideLineOpensTheGuideBesideTheProgram) {
    const fs::path built = fs::path(POLYFORGE_PROGRAM_DIR) / "placing-decorations.md";
    ASSERT_TRUE(fs::exists(built)) << "the build lays the guide beside the program";
    EXPECT_EQ(testkit::ReadWholeFile(built),
              testkit::ReadWholeFile(testkit::SourceDir() / "docs" / "placing-decorations.md"));
    TWizardFixture fixture;
    const auto click = [](TFormMain& Form) {
        Form.SetPageIndex(2);
        SendMouse(Form.LabelDescriptionPackage2, QEvent::MouseButtonRelease, QPoint(5, 5));
    };
    {
        auto form = fixture.Create();
        click(*form);
        EXPECT_TRUE(fixture.Desktop.Urls.empty());
        EXPECT_FALSE(form->LabelDescriptionPackage2->font().underline());
    }
    const fs::path guide = fixture.ProgramFolder() / "placing-decorations.md";
    fs::copy_file(built, guide);
    auto form = fixture.Create();
    EXPECT_TRUE(form->LabelDescriptionPackage2->font().underline());
    EXPECT_EQ(form->LabelDescriptionPackage2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->LabelDescriptionPackage2->width(),
              form->LabelDescriptionPackage2->sizeHint().width());
    click(*form);
    ASSERT_EQ(fixture.Desktop.Urls.size(), 1u);
    EXPECT_EQ(fixture.Desktop.Urls[0], QUrl::fromLocalFile(FromPath(guide)));
}

TEST(FormMain, WithoutAnAddressTheEmailLabelIsHidden) {
    TWizardFixture fixture;
    auto form = fixture.Create();
    testkit::ShowActive(form.get());
    form->SetPageIndex(2);
    EXPECT_FALSE(form->LabelEmail_NoLoc->isVisible());
    EXPECT_EQ(form->LabelCredit1_NoLoc->text(), "Polyforge test build");
}

} // namespace
} // namespace polyforge
