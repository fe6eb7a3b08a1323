// The wizard's road on a copy of the sample game folder: a prefab entered, the texture table
// filled and changed through its menu, Next through both pages, and the compile window over
// the stand-in compiler.

#include "compile/CompileSession.h"
#include "platform/QtText.h"
#include "support/SysTools.h"
#include "testkit/PackageContent.h"
#include "testkit/PackageWriter.h"
#include "testkit/PrefabText.h"
#include "wizard/Controls.h"
#include "wizard/FormCompile.h"
#include "wizard/FormPreview.h"
#include "wizard/PackageMenu.h"
#include "wizard/TextureGrid.h"
#include "WizardFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <new>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace polyforge {
namespace {

namespace fs = std::filesystem;
using testkit::ReadWholeFile;
using testkit::WriteTextFile;

QString Native(const std::string& Path) {
    return QDir::toNativeSeparators(QString::fromStdString(Path));
}

double Luminance(QColor Colour) {
    const auto channel = [](double Value) {
        return Value <= 0.03928 ? Value / 12.92 : std::pow((Value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Colour.redF()) + 0.7152 * channel(Colour.greenF()) +
           0.0722 * channel(Colour.blueF());
}

// The contrast of a row's status text against the cell (the darkest pixel of the drawn
// text against the background), as the accessibility guidelines reckon it.
double StatusContrast(TFormMain& Form, int Row) {
    const QRect cell = Form.StringGridTextures->CellRect(Row, 2);
    QImage image(cell.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(Form.StringGridTextures->font());
    painter.translate(-cell.topLeft());
    Form.StringGridTexturesDrawCell(painter, cell, Row, 2, false);
    painter.end();
    const QColor background = image.pixelColor(0, 0);
    double darkest = Luminance(background);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, Luminance(image.pixelColor(x, y)));
    return (Luminance(background) + 0.05) / (darkest + 0.05);
}

class Road : public ::testing::Test, public testkit::TWizardFixture {
protected:
    void SetUp() override {
        if (!CopySampleGame())
            GTEST_SKIP() << "the sample game folder is not built";
        // The compiler works in its own folder, as the game's does in System.
        fs::copy_file(POLYFORGE_FAKEUCC, Game() / "System" / "ucc-bin");
        User.WriteString("CompilerPath", (Game() / "System" / "ucc-bin").string());
        Form = Create();
        Compile = std::make_unique<TFormCompile>(Form.get(), Desktop, ProgramFile());
        Form->FormCompile = Compile.get();
        testkit::ShowActive(Form.get());
    }

    void TearDown() override {
        Compile.reset();
        Form.reset();
    }

    // Types Text into the prefab edit and presses Return; waits for the search.
    void Enter(const QString& Text) {
        Form->EditPrefab->setFocus();
        Form->EditPrefab->setText(Text);
        QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
        Form->WaitForTextureSearch();
    }

    QString Cell(int Row, int Column) const {
        const QTableWidgetItem* item = Form->StringGridTextures->item(Row, Column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    std::vector<QAction*> Candidates() const {
        std::vector<QAction*> items;
        for (QAction* item : Form->PopupMenuTextures->actions())
            if (TPackageMenu::Tag(item) >= 0)
                items.push_back(item);
        return items;
    }

    fs::path PackageFile(const std::string& Name) const {
        return Game() / "System" / (Name + ".u");
    }

    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<TFormCompile> Compile;
};

// The sample crate: five textures, one of them in two packages; a choice from the menu, then
// the model export writes the three files and page three names them.
TEST_F(Road, TypedPrefabToModelExport) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    ASSERT_TRUE(Form->PanelTexturesTable->isVisible());
    EXPECT_FALSE(Form->PanelTexturesProgress->isVisible());
    EXPECT_FALSE(Form->PanelEnterPrefab->isVisible());
    EXPECT_EQ(Form->ProgressBarTextures->value(), 100);
    ASSERT_EQ(Form->StringGridTextures->rowCount(), 5);
    const char* rows[][3] = {{"PlanksDark", "CrateTex", "multiple"},
                             {"PlanksLight", "CrateTex", "found"},
                             {"EndGrain", "CrateTex", "found"},
                             {"BandRust", "CrateTex", "found"},
                             {"Stencil", "CrateTex", "found"}};
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Cell(row, column), QString::fromUtf8(rows[row][column]))
                << row << "," << column;
    EXPECT_TRUE(Form->ButtonNext->isEnabled());
    EXPECT_FALSE(Form->LabelStatusTextures->isVisible());
    EXPECT_GE(StatusContrast(*Form, 1), 4.5) << "\"found\" reads well on the table's white";

    // A click on the texture name opens that row's menu: both packages, the first checked.
    Form->StringGridTextures->setFocus();
    const QRect nameCell = Form->StringGridTextures->CellRect(0, 0);
    QTest::mouseClick(Form->StringGridTextures->viewport(), Qt::LeftButton, {}, nameCell.center());
    EXPECT_EQ(Form->StringGridTextures->currentColumn(), 1);
    ASSERT_TRUE(Form->PopupMenuTextures->isVisible());
    auto items = Candidates();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("CrateTex.PlanksDark"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("OldCrates.PlanksDark"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(Form->PopupMenuTextures->actions().size(), 4) << "then the separator and Browse";
    items[1]->trigger();
    Form->PopupMenuTextures->hide();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("OldCrates"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("multiple")) << "the status is the search's";
    // The menu built again has no leftovers and checks the new choice.
    Form->ShowPackageMenu();
    items = Candidates();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1]->isChecked());
    Form->PopupMenuTextures->hide();

    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->EditExportClass->text(), QStringLiteral("Crate"));
    EXPECT_EQ(Form->EditExportPackage->text(), QStringLiteral("Crate"));
    EXPECT_EQ(Form->LabelDescriptionDecoration1->text(),
              QStringLiteral("With this option, Polyforge will automatically create Crate.u"));
    Form->EditExportPackage->setText(QStringLiteral("Boxes"));
    Form->RadioButtonExportModel->setChecked(true);
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 2) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    for (const char* file : {"Models/Crate_d.3d", "Models/Crate_a.3d", "Classes/Crate.uc"})
        EXPECT_TRUE(fs::exists(Game() / "Boxes" / file)) << file;
    EXPECT_NE(ReadWholeFile(Game() / "Boxes" / "Classes" / "Crate.uc").find("OldCrates"),
              std::string::npos)
        << "the chosen package is the one the class imports from";
    EXPECT_FALSE(fs::exists(PackageFile("Boxes"))) << "a model is not compiled";
    EXPECT_TRUE(Form->PanelDoneModel->isVisible());
    EXPECT_FALSE(Form->PanelDoneDecoration->isVisible());
    EXPECT_FALSE(Form->EditFilePackage->isVisible());
    EXPECT_FALSE(Form->LabelDescriptionPackage1->isVisible());
    EXPECT_EQ(Form->EditFileCode->text(), Native("Boxes/Classes/Crate.uc"));
    EXPECT_EQ(Form->EditFileModel1->text(), Native("Boxes/Models/Crate_a.3d"));
    EXPECT_EQ(Form->EditFileModel2->text(), Native("Boxes/Models/Crate_d.3d"));
}

// Waits up to two seconds for a condition the event loop brings about (a mnemonic clicks
// its button after a short animation).
template <typename TCondition> bool WaitFor(TCondition Condition) {
    for (int round = 0; round < 100 && !Condition(); ++round)
        QTest::qWait(20);
    return Condition();
}

void PressAlt(Qt::Key Key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Key, Qt::AltModifier);
}

// The keyboard alone: Alt+N never types into the prefab field, Return enters the prefab, Tab
// leaves the table for the buttons, and Alt+N goes from page one to page three.
TEST_F(Road, KeyboardAloneFromPageOneToPageThree) {
    Form->EditPrefab->setFocus();
    QTest::keyClicks(Form->EditPrefab, QStringLiteral("Maps/Crate.t3d"));
    PressAlt(Qt::Key_N);
    QTest::qWait(200);
    EXPECT_EQ(Form->EditPrefab->text(), QStringLiteral("Maps/Crate.t3d")) << "no \"n\" typed";
    EXPECT_EQ(Form->PageIndex(), 0);
    EXPECT_TRUE(Form->PanelEnterPrefab->isVisible()) << "not entered yet";
    QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
    Form->WaitForTextureSearch();
    ASSERT_TRUE(Form->ButtonNext->isEnabled())
        << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->EditPrefab->text(), QStringLiteral("Maps/Crate.t3d"));

    // Tab: the browse button, the table once, then the buttons below.
    QTest::keyClick(Form->EditPrefab, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->ButtonBrowsePrefab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->StringGridTextures);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->ButtonNext) << "Back is hidden on page one";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), Form->ButtonBrowsePrefab);
    Form->EditPrefab->setFocus();

    PressAlt(Qt::Key_N);
    ASSERT_TRUE(WaitFor([&] { return Form->PageIndex() == 1; }))
        << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), Form->EditExportClass);
    EXPECT_EQ(Form->EditExportClass->text(), QStringLiteral("Crate"));
    Form->EditExportPackage->setText(QStringLiteral("Boxes"));
    PressAlt(Qt::Key_N);
    ASSERT_TRUE(WaitFor([&] { return Form->PageIndex() == 2; }))
        << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->EditExportClass->text(), QStringLiteral("Crate")) << "no \"n\" typed";
    EXPECT_TRUE(fs::exists(PackageFile("Boxes")));
    EXPECT_EQ(Form->ButtonCancel->text(), QStringLiteral("&Close"));
}

// The decoration road: built, a class skipped on Yes, a failure on No that brings the old
// package back, and Cancel while the compiler runs (the window refuses to close meanwhile).
TEST_F(Road, DecorationBuiltByTheCompileWindow) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    Form->EditExportPackage->setText(QStringLiteral("Boxes"));
    ASSERT_TRUE(Form->RadioButtonExportDecoration->isChecked());
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 2) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fs::exists(PackageFile("Boxes")));
    EXPECT_FALSE(Compile->isVisible());
    EXPECT_TRUE(Form->PanelDoneDecoration->isVisible());
    EXPECT_EQ(Form->EditFilePackage->text(), Native("System/Boxes.u"));
    EXPECT_EQ(Form->LabelDescriptionPackage1->text(),
              QStringLiteral("You only have to bundle Boxes.u with your map release; or check"));
    EXPECT_EQ(Compile->ProgressBarCompile->value(), Compile->ProgressBarCompile->maximum() - 1);
    EXPECT_FALSE(Compile->MemoOutput->toPlainText().isEmpty());

    // Back and Next again builds again; a class that does not compile is offered for skipping.
    const fs::path broken = Game() / "Boxes" / "Classes" / "Broken.uc";
    WriteTextFile(broken,
                  "// fakeucc: error 3 Unexpected end of file\r\nclass Broken extends Crate;\r\n");
    Form->ButtonBackClick();
    Desktop.Answers = {true};
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 2) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Desktop.Questions.size(), 1);
    EXPECT_TRUE(Desktop.Questions[0].startsWith(QStringLiteral("Error compiling class Broken:")))
        << Desktop.Questions[0].toStdString();
    EXPECT_TRUE(fs::exists(broken.string() + ".error"));

    // No: the build fails, the box says why, the page stays and the old package is back.
    fs::rename(broken.string() + ".error", broken);
    const std::string before = ReadWholeFile(PackageFile("Boxes"));
    Form->ButtonBackClick();
    Desktop.Answers = {false};
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 1);
    ASSERT_EQ(Desktop.Errors.size(), 1);
    EXPECT_TRUE(Desktop.Errors[0].startsWith(QStringLiteral("Compiler error")))
        << Desktop.Errors[0].toStdString();
    EXPECT_EQ(ReadWholeFile(PackageFile("Boxes")), before);

    // Cancel while the compiler hangs; Escape and the close box first.
#ifdef _WIN32
    GTEST_SKIP()
        << "stopping a console compiler needs a stop path of the process layer for Windows; "
           "QProcess::terminate only asks windows to close there";
#endif
    WriteTextFile(broken, "// fakeucc: hang\r\nclass Broken extends Crate;\r\n");
    Desktop.Errors.clear();
    bool refusedClose = false;
    QTimer::singleShot(300, Compile.get(), [&] {
        Compile->close();
        refusedClose = Compile->isVisible();
        QTest::keyClick(Compile.get(), Qt::Key_Escape);
    });
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_TRUE(refusedClose);
    EXPECT_FALSE(Compile->ButtonCancel->isEnabled());
    EXPECT_EQ(Form->PageIndex(), 1);
    EXPECT_TRUE(Desktop.Errors.isEmpty()) << "a cancelled build says nothing";
    EXPECT_EQ(ReadWholeFile(PackageFile("Boxes")), before);
}

// What the compile window cannot start reports without showing it, and page two stays.
TEST_F(Road, MissingCompilerAndUnwritableFolderStayOnPageTwo) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    fs::remove(Game() / "System" / "ucc-bin");
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 1);
    ASSERT_EQ(Desktop.Errors.size(), 1);
    EXPECT_FALSE(Compile->isVisible());
    EXPECT_TRUE(Desktop.Errors[0].startsWith(QStringLiteral("The compiler '")))
        << Desktop.Errors[0].toStdString();
    EXPECT_TRUE(Desktop.Errors[0].endsWith(
        QStringLiteral("Choose the compiler with the Compiler... button on page two.")));
    Desktop.Errors.clear();
    // Nothing stored: the game's own places are searched and named.
    EXPECT_EQ(Compile->Compile(TDecorationBuild{Game(), {}, "Boxes", ""}), mrAbort);
    ASSERT_EQ(Desktop.Errors.size(), 1);
    EXPECT_TRUE(Desktop.Errors[0].startsWith(
        QStringLiteral("Unable to find the game's compiler. Polyforge looked for:\n") +
        FromPath(Game())))
        << Desktop.Errors[0].toStdString();
    EXPECT_TRUE(Desktop.Errors[0].contains(FromPath(Game() / "System")));
    Desktop.Errors.clear();

    // A file where the package folder would go: nothing can be written there.
    WriteTextFile(Game() / "Blocked", "");
    Form->EditExportPackage->setText(QStringLiteral("Blocked"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 1);
    ASSERT_EQ(Desktop.Errors.size(), 1);
    EXPECT_EQ(Desktop.Errors[0], QStringLiteral("Unable to save mesh files."));
}

// The Compiler... button shows with the decoration choice; the compiler it picks is kept and
// builds the package.
TEST_F(Road, TheCompilerButtonChoosesTheCompilerAndKeepsIt) {
    const fs::path chosen = Game() / "System" / "ucc-chosen";
    fs::rename(Game() / "System" / "ucc-bin", chosen);
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    EXPECT_TRUE(Form->ButtonCompiler->isVisible());
    Form->RadioButtonExportModel->setChecked(true);
    EXPECT_FALSE(Form->ButtonCompiler->isVisible());
    Form->RadioButtonExportDecoration->setChecked(true);
    ASSERT_TRUE(Form->ButtonCompiler->isVisible());
    Desktop.FilePicks = {QString::fromStdString(chosen.string())};
    QTest::mouseClick(Form->ButtonCompiler, Qt::LeftButton);
    EXPECT_EQ(User.ReadString("CompilerPath"), chosen.string());
    EXPECT_EQ(Form->Options().CompilerPath, chosen.string());
    Form->EditExportPackage->setText(QStringLiteral("Boxes"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 2) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fs::exists(PackageFile("Boxes")));
    // A cancelled pick keeps the compiler.
    Form->ButtonBackClick();
    Desktop.FilePicks = {QString()};
    Form->ButtonCompilerClick();
    EXPECT_EQ(User.ReadString("CompilerPath"), chosen.string());
}

// The package built into is proposed for the next prefab of the run, and after a restart.
TEST_F(Road, TheLastPackageUsedIsProposed) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    Form->EditExportPackage->setText(QStringLiteral("LiandriDecos"));
    Form->RadioButtonExportModel->setChecked(true);
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 2);
    WriteTextFile(Game() / "Maps" / "Lamp.t3d", testkit::GridPrefab(1, 1, {"Stencil"}));
    Form->SetPageIndex(0);
    Enter(QStringLiteral("Maps/Lamp.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->EditExportClass->text(), QStringLiteral("Lamp"));
    EXPECT_EQ(Form->EditExportPackage->text(), QStringLiteral("LiandriDecos"));
    // Named like its class, the package used is proposed all the same.
    Form->EditExportPackage->setText(QStringLiteral("Lamp"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 2);
    EXPECT_EQ(User.ReadString("ExportPackage"), "Lamp") << "stored at once";
    Compile.reset();
    Form.reset();
    auto again = Create();
    EXPECT_EQ(again->Options().DefaultPackage, "Lamp");
}

// What the conversion warned about is on page two, in the user's language and naming the
// texture, and in the log as the command line words it.
TEST_F(Road, TheConversionsWarningsAreShownAndLogged) {
    testkit::TPolygonText wide;
    wide.Texture = "Stencil";
    wide.Origin = {0, 0, 0};
    wide.Normal = {0, 0, 1};
    wide.TextureU = {1, 0, 0};
    wide.TextureV = {0, 1, 0};
    wide.Vertices = {{0, 0, 0}, {4096, 0, 0}, {4096, 16, 0}, {0, 16, 0}};
    const std::string list = testkit::PrefabText({wide});
    WriteTextFile(Game() / "Maps" / "Trim.t3d", list + list);
    // A log of its own: tests running beside this one start theirs anew.
    const fs::path previous = LogFile();
    const fs::path own = Root() / "warnings.log";
    SetLogFile(own);
    Enter(QStringLiteral("Maps/Trim.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    SetLogFile(previous);
    ASSERT_EQ(Form->PageIndex(), 1) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Form->MemoWarnings->isVisible());
    const QString shown = Form->MemoWarnings->toPlainText();
    EXPECT_TRUE(shown.contains(
        QStringLiteral("Texture Stencil is squeezed to fit one tile (polygons: 1).")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(
        QStringLiteral("Only the first polygon list is converted; lists left out: 1.")))
        << shown.toStdString();
    const std::string log = ReadWholeFile(own);
    EXPECT_NE(log.find("Prefab Maps/Trim.t3d: warning 1002: texture Stencil is compressed to fit "
                       "one tile (1 polygon)"),
              std::string::npos)
        << log;
    // A prefab without warnings hides the list.
    Form->ButtonBackClick();
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    EXPECT_FALSE(Form->MemoWarnings->isVisible());
    EXPECT_TRUE(Form->Warnings().empty());
}

// The ways in besides typing, and the page's answers to files that are no prefabs.
TEST_F(Road, BrowseDropCommandLineAndBadFiles) {
    const QString crate = QString::fromStdString((Game() / "Maps" / "Crate.t3d").string());
    // Browse: the path is shown relative to the game folder.
    Desktop.FilePicks = {crate};
    Form->ButtonBrowsePrefabClick();
    Form->WaitForTextureSearch();
    EXPECT_EQ(Form->EditPrefab->text(), Native("Maps/Crate.t3d"));
    EXPECT_EQ(Form->StringGridTextures->rowCount(), 5);
    EXPECT_TRUE(Form->ButtonNext->isEnabled());
    // A cancelled Browse leaves the page cleared, the old text in the edit.
    Desktop.FilePicks = {QString()};
    Form->ButtonBrowsePrefabClick();
    EXPECT_FALSE(Form->PanelTextures->isVisible());
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
    EXPECT_FALSE(Form->PanelEnterPrefab->isVisible());
    EXPECT_EQ(Form->EditPrefab->text(), Native("Maps/Crate.t3d"));

    // A drop on page one; a folder or a missing file is ignored; other pages refuse drops.
    auto drop = [this](const QString& File) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(File)});
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // As the window's own event handler gets it; the application routes drops only
        // within a drag of its own.
        static_cast<QObject*>(Form.get())->event(&event);
        Form->WaitForTextureSearch();
        return event.isAccepted();
    };
    Form->EditPrefab->setText(QStringLiteral("typed"));
    drop(QString::fromStdString(Game().string()));
    EXPECT_EQ(Form->EditPrefab->text(), QStringLiteral("typed"));
    EXPECT_TRUE(drop(crate)) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->EditPrefab->text(), Native("Maps/Crate.t3d"));
    EXPECT_TRUE(Form->PanelTexturesTable->isVisible());
    Form->SetPageIndex(1);
    EXPECT_FALSE(drop(crate));
    Form->SetPageIndex(0);

    // Files that are no prefabs say so on the page.
    WriteTextFile(Game() / "Maps" / "Empty.t3d", "");
    WriteTextFile(Game() / "Maps" / "Binary.t3d", std::string("\x00\x01\x02\xff\xfe", 5));
#ifndef _WIN32
    // Read on the window's thread: a FIFO would block it and /dev/zero never end. (Windows
    // gives no user named pipes or links to devices in a folder.)
    ASSERT_EQ(mkfifo((Game() / "Maps" / "Pipe.t3d").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", Game() / "Maps" / "Zero.t3d");
#endif
    const struct {
        const char* Typed;
        const char* Status;
    } cases[] = {
        {"Maps/Missing.t3d", "Unable to open file. Please specify an UnrealEd prefab file."},
        {"Maps", "Unable to open file. Please specify an UnrealEd prefab file."},
#ifndef _WIN32
        {"Maps/Pipe.t3d", "Unable to open file. Please specify an UnrealEd prefab file."},
        {"Maps/Zero.t3d", "Unable to open file. Please specify an UnrealEd prefab file."},
#endif
        {"Maps/Empty.t3d", "Invalid file format. Please specify an UnrealEd prefab file."},
        {"Maps/Binary.t3d", "Invalid file format. Please specify an UnrealEd prefab file."}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Typed);
        Enter(QString::fromUtf8(testCase.Typed));
        EXPECT_TRUE(Form->LabelStatusPrefab->isVisible());
        EXPECT_EQ(Form->LabelStatusPrefab->text(), QString::fromUtf8(testCase.Status));
        EXPECT_FALSE(Form->PanelTextures->isVisible());
        EXPECT_FALSE(Form->ButtonNext->isEnabled());
        EXPECT_FALSE(Form->PanelEnterPrefab->isVisible());
    }
    EXPECT_TRUE(Desktop.Errors.isEmpty());
}

TEST_F(Road, CommandLinePrefabIsLoadedWhenTheWindowShows) {
    auto second = Create();
    second->CommandLinePrefab = QString::fromStdString((Game() / "Maps" / "Crate.t3d").string());
    second->show();
    second->WaitForTextureSearch();
    EXPECT_EQ(second->EditPrefab->text(), Native("Maps/Crate.t3d"));
    EXPECT_EQ(second->StringGridTextures->rowCount(), 5);
}

// Typing shows the Enter button and clears the page at once; typing the old text back does
// not bring the page back until it is entered.
TEST_F(Road, TypingClearsThePageUntilEntered) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    ASSERT_TRUE(Form->ButtonNext->isEnabled());
    QTest::keyClick(Form->EditPrefab, Qt::Key_X);
    EXPECT_TRUE(Form->PanelEnterPrefab->isVisible());
    EXPECT_FALSE(Form->PanelTextures->isVisible());
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
    QTest::keyClick(Form->EditPrefab, Qt::Key_Backspace);
    EXPECT_EQ(Form->EditPrefab->text(), QStringLiteral("Maps/Crate.t3d"));
    EXPECT_TRUE(Form->PanelEnterPrefab->isVisible());
    EXPECT_FALSE(Form->PanelTextures->isVisible());
    QTest::mouseClick(Form->SpeedButtonEnterPrefab, Qt::LeftButton);
    Form->WaitForTextureSearch();
    EXPECT_TRUE(Form->PanelTextures->isVisible());
    EXPECT_TRUE(Form->ButtonNext->isEnabled());
    // Return with the Enter button hidden does nothing.
    QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
    EXPECT_FALSE(Form->Searching());
    // Leaving the edit for another control enters what was typed.
    Form->EditPrefab->setText(QStringLiteral("Maps/Missing.t3d"));
    Form->ButtonBrowsePrefab->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(Form->PanelEnterPrefab->isVisible());
    EXPECT_TRUE(Form->LabelStatusPrefab->isVisible());
}

// A missing texture, then found by Browse: a damaged file first says it does not hold it.
TEST_F(Road, MissingTextureFoundByBrowse) {
    fs::remove(Game() / "Textures" / "CrateTex.utx");
    fs::copy_file(POLYFORGE_SAMPLE_GAME "/Textures/CrateTex.utx", Game() / "Elsewhere.utx");
    Enter(QStringLiteral("Maps/Crate.t3d"));
    ASSERT_EQ(Form->StringGridTextures->rowCount(), 5);
    EXPECT_EQ(Cell(1, 1), QString());
    EXPECT_EQ(Cell(1, 2), QStringLiteral("missing"));
    EXPECT_FALSE(Form->ButtonNext->isEnabled());
    EXPECT_EQ(Form->LabelStatusTextures->text(),
              QStringLiteral("Some texture/package mappings are still unresolved."));

    WriteTextFile(Game() / "Damaged.utx", "not a package");
    std::vector<int> missing;
    for (int row = 0; row < 5; ++row)
        if (Form->SkinPackages()[static_cast<std::size_t>(row)].Count() == 0)
            missing.push_back(row);
    ASSERT_EQ(missing.size(), 4u) << "only the dark planks are in the old crates";
    Form->StringGridTextures->setCurrentCell(missing[0], 1);
    Desktop.FilePicks = {QString::fromStdString((Game() / "Damaged.utx").string())};
    Form->MenuItemTexturesBrowseClick();
    ASSERT_EQ(Desktop.Errors.size(), 1);
    EXPECT_EQ(Desktop.Errors[0], QStringLiteral("The selected file doesn't contain this texture."));
    EXPECT_EQ(Cell(missing[0], 1), QString());
    for (int row : missing) {
        Form->StringGridTextures->setCurrentCell(row, 1);
        Desktop.FilePicks = {QString::fromStdString((Game() / "Elsewhere.utx").string())};
        Form->MenuItemTexturesBrowseClick();
        EXPECT_EQ(Cell(row, 1), QStringLiteral("Elsewhere"));
        EXPECT_EQ(Cell(row, 2), QStringLiteral("missing")) << "the status is the search's";
    }
    EXPECT_EQ(Desktop.Errors.size(), 1);
    EXPECT_TRUE(Form->ButtonNext->isEnabled());
    EXPECT_FALSE(Form->LabelStatusTextures->isVisible());
    // Browsing to a package already among the candidates only selects it.
    Desktop.FilePicks = {QString::fromStdString((Game() / "Elsewhere.utx").string())};
    Form->MenuItemTexturesBrowseClick();
    EXPECT_EQ(Form->SkinPackages()[static_cast<std::size_t>(missing.back())].Count(), 1);
    // The package picked by Browse has a real thumbnail, not the placeholder.
    EXPECT_TRUE(Form->SkinPackages()[static_cast<std::size_t>(missing.back())].Thumbnails[0]);
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->PageIndex(), 1) << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
}

// Limits of the table: nine textures, untextured polygons, a prefab changed mid-search, and
// a window closed while its search runs.
TEST_F(Road, TableLimits) {
    WriteTextFile(Game() / "Maps" / "Nine.t3d",
                  testkit::GridPrefab(3, 3,
                                      {"PlanksDark", "PlanksLight", "EndGrain", "BandRust",
                                       "Stencil", "T6", "T7", "T8", "T9"}));
    Enter(QStringLiteral("Maps/Nine.t3d"));
    EXPECT_EQ(Form->StringGridTextures->rowCount(), 9);
    EXPECT_TRUE(Form->LabelStatusTextures->isVisible());
    EXPECT_EQ(Form->LabelStatusTextures->text(),
              QStringLiteral("Too many textures used. Only up to eight are supported."));
    EXPECT_FALSE(Form->ButtonNext->isEnabled());

    WriteTextFile(Game() / "Maps" / "Plain.t3d", testkit::GridPrefab(1, 1, {""}));
    Enter(QStringLiteral("Maps/Plain.t3d"));
    ASSERT_EQ(Form->StringGridTextures->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("None"));
    Form->StringGridTextures->setCurrentCell(0, 1);
    Form->ShowPackageMenu();
    EXPECT_FALSE(Form->PopupMenuTextures->isVisible()) << "None opens no menu";
    EXPECT_FALSE(Form->ButtonNext->isEnabled());

    // A change of prefab stops the search: the table is not filled from it.
    Form->EditPrefab->setText(QStringLiteral("Maps/Crate.t3d"));
    QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
    ASSERT_TRUE(Form->Searching());
    Form->EditPrefab->setText(QStringLiteral("Maps/Crat"));
    Form->WaitForTextureSearch();
    EXPECT_FALSE(Form->PanelTextures->isVisible());
    EXPECT_FALSE(Form->ButtonNext->isEnabled());

    // Closing the window while a search runs stops it and waits.
    Form->EditPrefab->setText(QStringLiteral("Maps/Crate.t3d"));
    QTest::keyClick(Form->EditPrefab, Qt::Key_Return);
    ASSERT_TRUE(Form->Searching());
    Compile.reset();
    Form.reset();
    QCoreApplication::processEvents();
}

// Preview on page two draws the mesh with the chosen textures; the mouse, the views, the
// wireframe and the collision option change the picture.
TEST_F(Road, PreviewShowsTheMeshWithItsTextures) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    QTest::mouseClick(Form->ButtonPreview, Qt::LeftButton);
    TFormPreview* preview = Form->FormPreview();
    ASSERT_TRUE(preview && preview->isVisible())
        << Desktop.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(preview->UntexturedSkins().empty());
    TPreviewPane* pane = preview->ViewPreview;
    auto picture = [pane] {
        (void)pane->grab(); // paints now, shown or not, and asks for the frame
        EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->Current(); }, 10000));
        return pane->Picture();
    };
    const QImage first = picture();
    ASSERT_FALSE(first.isNull());
    // Wood and metal: many colours, not the background alone.
    std::set<QRgb> colours;
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4)
            colours.insert(first.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);

    const TPreviewCamera start = pane->Camera;
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 110), pane->mapToGlobal(QPointF(140, 110)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(140, 110));
    EXPECT_NE(pane->Camera.Yaw, start.Yaw);
    EXPECT_NE(picture(), first);
    QWheelEvent wheel(QPointF(50, 50), pane->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &wheel);
    EXPECT_LT(pane->Camera.Zoom, start.Zoom);
    preview->ButtonResetClick();
    EXPECT_EQ(picture(), first) << "reset gives the chosen view back";

    preview->ComboBoxView->setCurrentIndex(2);
    preview->ComboBoxViewChange();
    EXPECT_EQ(pane->Camera.Pitch, 90.0) << "top";
    preview->CheckBoxWireframe->setChecked(true);
    EXPECT_TRUE(pane->Options.Wireframe);
    Form->CheckBoxExportCollision->setChecked(false);
    EXPECT_FALSE(pane->Options.CollisionCylinder);
    Form->CheckBoxExportCollision->setChecked(true);
    EXPECT_TRUE(pane->Options.CollisionCylinder);
    EXPECT_GT(pane->Options.CollisionRadius, 0.0);

    // Another package for the planks, Next again: the open preview shows the new choice.
    preview->CheckBoxWireframe->setChecked(false);
    preview->ComboBoxView->setCurrentIndex(3);
    preview->ComboBoxViewChange();
    const QImage before = picture();
    Form->ButtonBackClick();
    Form->StringGridTextures->setCurrentCell(0, 1);
    Form->ShowPackageMenu();
    Candidates()[1]->trigger();
    Form->PopupMenuTextures->hide();
    QTest::mouseClick(Form->ButtonNext, Qt::LeftButton);
    ASSERT_EQ(Form->PageIndex(), 1);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_NE(picture(), before);
    // A new prefab takes the preview away.
    Form->ButtonBackClick();
    Form->EditPrefab->setText(QStringLiteral("Maps/Other.t3d"));
    EXPECT_FALSE(preview->isVisible());
}

// Return, the context-menu key and Shift+F10 open the current row's menu.
TEST_F(Road, KeysOpenTheMenu) {
    Enter(QStringLiteral("Maps/Crate.t3d"));
    Form->StringGridTextures->setFocus();
    Form->StringGridTextures->setCurrentCell(2, 0);
    EXPECT_EQ(Form->StringGridTextures->currentColumn(), 1) << "only the package column is current";
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier},
                                                              {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [Key, Modifiers] : keys) {
        SCOPED_TRACE(Key);
        Form->PopupMenuTextures->hide();
        QTest::keyClick(Form->StringGridTextures, Key, Modifiers);
        EXPECT_TRUE(Form->PopupMenuTextures->isVisible());
        const auto items = Candidates();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->text(), QStringLiteral("CrateTex.EndGrain"));
    }
    Form->PopupMenuTextures->hide();
}

// Texture names are the game's Latin-1 bytes, package names are file names: the table and
// the menu show both as written.
TEST_F(Road, Latin1TextureNamesShowAsWritten) {
    const std::string texture = "Kiste\xE9";
    testkit::PackageWriter package;
    testkit::TTextureRecipe recipe;
    recipe.Width = recipe.Height = 16;
    recipe.MipCount = 1;
    testkit::AddTexture(package, texture, recipe);
    package.Write(Game() / "Textures" / fs::path(u8"M\u00F6bel.utx"));
    WriteTextFile(Game() / "Maps" / "Kiste.t3d", testkit::GridPrefab(1, 1, {texture}));

    Enter(QStringLiteral("Maps/Kiste.t3d"));
    ASSERT_EQ(Form->StringGridTextures->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Kiste\u00E9"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("M\u00F6bel"));
    Form->StringGridTextures->setCurrentCell(0, 1);
    Form->ShowPackageMenu();
    const auto items = Candidates();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text(), QStringLiteral("M\u00F6bel.Kiste\u00E9"));
    Form->PopupMenuTextures->hide();
}

// Two candidates whose names differ only in case are two choices: picking the second takes
// the second.
TEST_F(Road, CandidatesDifferingOnlyInCaseAreTwoChoices) {
    std::error_code error;
    fs::copy_file(Game() / "Textures" / "CrateTex.utx", Game() / "Textures" / "cratetex.utx",
                  error);
    if (error)
        GTEST_SKIP() << "the file system does not tell the two names apart";
    Enter(QStringLiteral("Maps/Crate.t3d"));
    const int row = 1; // the light planks: in both files only
    Form->StringGridTextures->setCurrentCell(row, 1);
    Form->ShowPackageMenu();
    auto items = Candidates();
    ASSERT_EQ(items.size(), 2u);
    const QString second = items[1]->text();
    EXPECT_EQ(second.compare(items[0]->text(), Qt::CaseInsensitive), 0);
    EXPECT_NE(second, items[0]->text());
    items[1]->trigger();
    Form->PopupMenuTextures->hide();
    EXPECT_EQ(Form->SkinPackages()[row].Selected, 1);
    EXPECT_EQ(Cell(row, 1), second.section(QLatin1Char('.'), 0, 0));
    Form->ShowPackageMenu();
    items = Candidates();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    Form->PopupMenuTextures->hide();
}

// A search that cannot start or fails on its way says why; the page is not left searching,
// and Enter tries again.
TEST_F(Road, AFailedSearchIsReportedAndEnterTriesAgain) {
    const struct {
        const char* Failure;
        bool AtStart;
        const char* Message;
    } cases[] = {{"no thread", true,
                  "Unable to search the texture packages: Resource temporarily unavailable"},
                 {"no memory", false, "Unable to search the texture packages: std::bad_alloc"}};
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.Failure);
        int failuresLeft = 1;
        StartSearchThread = [&](std::function<void()> Work) {
            if (failure.AtStart && failuresLeft-- > 0)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(Work));
        };
        RunTextureSearch = [&](TTextureSearch& Search) {
            if (!failure.AtStart && failuresLeft-- > 0)
                throw std::bad_alloc();
            Search.Execute();
        };
        auto form = Create();
        testkit::ShowActive(form.get());
        Desktop.Errors.clear();
        form->EditPrefab->setFocus();
        form->EditPrefab->setText(QStringLiteral("Maps/Crate.t3d"));
        QTest::keyClick(form->EditPrefab, Qt::Key_Return);
        form->WaitForTextureSearch();
        EXPECT_FALSE(form->Searching());
        EXPECT_EQ(Desktop.Errors, QStringList{QString::fromUtf8(failure.Message)});
        EXPECT_FALSE(form->PanelTextures->isVisible());
        EXPECT_FALSE(form->ButtonNext->isEnabled());
        EXPECT_TRUE(form->PanelEnterPrefab->isVisible());
        EXPECT_EQ(form->EditPrefab->text(), QStringLiteral("Maps/Crate.t3d"));

        QTest::keyClick(form->EditPrefab, Qt::Key_Return);
        form->WaitForTextureSearch();
        EXPECT_EQ(form->StringGridTextures->rowCount(), 5);
        EXPECT_TRUE(form->PanelTexturesTable->isVisible());
        EXPECT_TRUE(form->ButtonNext->isEnabled());
        EXPECT_EQ(Desktop.Errors.size(), 1);
    }
}

// The menu's measurements: pictures of 64, 32 and 32 pixels sit centred in one 64-pixel
// column and every caption starts at the same x, right of the check mark's column.
TEST(PackageMenu, PicturesCentredInOneColumnAndCaptionsAligned) {
    const QSize check(12, 12);
    const int thumbnailWidth = 64;
    const QSize pictures[] = {{64, 64}, {32, 32}, {32, 16}};
    int top = 0;
    std::vector<TMenuItemLayout> layouts;
    for (const QSize& picture : pictures) {
        const QSize size =
            MeasureMenuItem(100, 13, true, picture, thumbnailWidth, check.width(), QSize(50, 20));
        EXPECT_EQ(size.width(), 100 + 64 + 12 + 16);
        EXPECT_EQ(size.height(), std::max(13 + 6, picture.height() + 12));
        layouts.push_back(LayoutMenuItem(QRect(0, top, size.width(), size.height()), 13, true,
                                         picture, thumbnailWidth, check));
        top += size.height();
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        const TMenuItemLayout& layout = layouts[i];
        EXPECT_EQ(layout.Caption.x(), 64 + 12 + 14);
        EXPECT_EQ(layout.Picture.size(), pictures[i]);
        EXPECT_EQ(layout.Frame.adjusted(2, 2, -2, -2), layout.Picture);
        // Centred in the column that starts right of the check mark and the frame's edge.
        EXPECT_EQ(layout.Picture.left(), (64 - pictures[i].width()) / 2 + 12 + 4 + 2);
        EXPECT_EQ(layout.Picture.left() + layout.Picture.width() / 2, 12 + 4 + 2 + 32);
        EXPECT_EQ(layout.Check.x(), 2);
    }
    EXPECT_EQ(layouts[1].Picture.left() - layouts[0].Picture.left(), 16);
    // A fixed item: its caption right of the check mark column, the proposed height kept.
    EXPECT_EQ(MeasureMenuItem(40, 13, false, QSize(), thumbnailWidth, 12, QSize(50, 22)),
              QSize(52, 22));
    EXPECT_EQ(
        LayoutMenuItem(QRect(0, 0, 52, 22), 13, false, QSize(), thumbnailWidth, check).Caption,
        QPoint(16, 3));
}

} // namespace
} // namespace polyforge
