// Pictures of the wizard's window as the real program shows it, page by page, for the README
// and for review; and a picture of the whole screen to see that the real program showed one.
//
//   polyforge-screenshots --game DIR --program FILE --language CODE --prefab FILE --out DIR [--brief]
//   polyforge-screenshots --grab-screen FILE
//
// --brief takes pages one and two and Qt's own dialogs only.
//
// Ends with status 1 when a picture could not be written or is all one colour.

#include "app/Settings.h"
#include "platform/QtText.h"
#include "wizard/Controls.h"
#include "wizard/Credits.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/PackageMenu.h"
#include "wizard/ProgramEntry.h"
#include "wizard/TextureGrid.h"

#include "compile/CompilerLocator.h"
#include "support/Localization.h"
#include "support/SysTools.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace polyforge;

bool IsOneColour(const QImage& Image) {
    if (Image.isNull())
        return true;
    const QRgb First = Image.pixel(0, 0);
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != First)
                return false;
    return true;
}

bool Save(const QPixmap& Picture, const QString& File) {
    const QImage Image = Picture.toImage();
    if (IsOneColour(Image)) {
        std::fprintf(stderr, "polyforge-screenshots: %s is all one colour\n", qPrintable(File));
        return false;
    }
    if (!Image.save(File, "PNG")) {
        std::fprintf(stderr, "polyforge-screenshots: cannot write %s\n", qPrintable(File));
        return false;
    }
    std::printf("%s\n", qPrintable(File));
    return true;
}

class TNoDesktop : public TQtDesktop {
public:
    std::optional<QString> BrowseForFolder(QWidget*, const QString&) override { return {}; }
};

// The window and the menu that lies over it, as one picture.
QPixmap GrabWithMenu(QWidget* Form, QWidget* Menu) {
    const QRect FormArea(Form->mapToGlobal(QPoint(0, 0)), Form->size());
    const QRect MenuArea(Menu->mapToGlobal(QPoint(0, 0)), Menu->size());
    const QRect Area = FormArea.united(MenuArea);
    QPixmap Picture(Area.size());
    Picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter Painter(&Picture);
    Painter.drawPixmap(FormArea.topLeft() - Area.topLeft(), Form->grab());
    Painter.drawPixmap(MenuArea.topLeft() - Area.topLeft(), Menu->grab());
    return Picture;
}

// Qt's own dialogs as the wizard shows them: the prefab's file dialog and a question with
// Qt's Yes and No buttons.
bool ShootQtDialogs(TFormMain& Form, const QString& Prefix) {
    bool Ok = true;
#ifndef _WIN32
    // On Windows the file dialog is the system's own, which Qt cannot grab.
    if (auto* Open = Form.findChild<QFileDialog*>(QStringLiteral("OpenDialogPrefab"))) {
        Open->open();
        if (!QTest::qWaitForWindowExposed(Open))
            return false;
        QTest::qWait(100);
        Ok &= Save(Open->grab(), Prefix + "open.png");
        Open->reject();
    }
#endif
    const QString Question = QString::fromStdString(FormatText(
        Localize("FormCompile", "MessageErrorCompileClass", ""), {"Crate", "Unexpected 'end'", "12"}));
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Polyforge"), Question,
                    QMessageBox::Yes | QMessageBox::No, &Form);
    Box.show();
    if (!QTest::qWaitForWindowExposed(&Box))
        return false;
    QTest::qWait(50);
    Ok &= Save(Box.grab(), Prefix + "question.png");
    Box.hide();
    return Ok;
}

// A message box of the wizard, as Desktop shows one, saved without waiting for an answer.
bool ShootMessage(QWidget* Owner, const std::string& Text, const QString& File) {
    QString Shown = QString::fromStdString(Text);
    Shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Polyforge"), Shown, QMessageBox::Ok,
                    Owner);
    Box.show();
    if (!QTest::qWaitForWindowExposed(&Box))
        return false;
    QTest::qWait(50);
    const bool Ok = Save(Box.grab(), File);
    Box.hide();
    return Ok;
}

// A long trim along a short texture and a second polygon list: the conversion warns twice.
std::string WarningPrefab() {
    const std::string List = "Begin PolyList\r\n"
                             "\tBegin Polygon Texture=Stencil\r\n"
                             "\t\tOrigin   +00000.000000,+00000.000000,+00000.000000\r\n"
                             "\t\tNormal   +00000.000000,+00000.000000,+00001.000000\r\n"
                             "\t\tTextureU +00001.000000,+00000.000000,+00000.000000\r\n"
                             "\t\tTextureV +00000.000000,+00001.000000,+00000.000000\r\n"
                             "\t\tVertex   +00000.000000,+00000.000000,+00000.000000\r\n"
                             "\t\tVertex   +04096.000000,+00000.000000,+00000.000000\r\n"
                             "\t\tVertex   +04096.000000,+00016.000000,+00000.000000\r\n"
                             "\t\tVertex   +00000.000000,+00016.000000,+00000.000000\r\n"
                             "\tEnd Polygon\r\n"
                             "End PolyList\r\n";
    return List + List;
}

// Page two's hint for a refused class, the boxes of a compiler not found and of a failed
// build, and the conversion's warnings.
bool ShootPageTwoStates(TFormMain& Form, const QString& Game, const QString& Prefix) {
    bool Ok = true;
    const QString Class = Form.EditExportClass->text();
    Form.EditExportClass->setText(QStringLiteral("default"));
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page2-hint.png");
    Form.EditExportClass->setText(Class);

    try {
        FindCompiler(ToPath(Game), "");
    } catch (const ECompilerNotFound& Error) {
        Ok &= ShootMessage(&Form,
                           std::string(Error.what()) + "\r\n\r\n" +
                               Localize("FormCompile", "MessageErrorCompilerChoose", ""),
                           Prefix + "compiler-missing.png");
    }
    const std::string Failed = FormatText(
        Localize("FormCompile", "MessageErrorCompileAt", ""),
        {"Crate", ToUtf8(QDir::toNativeSeparators(Game + "/SampleCrate/Classes/Crate.uc")), "12",
         "Bad or missing expression in '='", LogFile().string()});
    Ok &= ShootMessage(&Form, Failed, Prefix + "compile-failed.png");

    QFile Trim(Game + "/Maps/Trim.t3d");
    if (!Trim.open(QIODevice::WriteOnly))
        return false;
    Trim.write(QByteArray::fromStdString(WarningPrefab()));
    Trim.close();
    Form.ButtonBackClick();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Trim.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    Form.ButtonNextClick();
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page2-warnings.png");
    // Back to the crate for the pages that follow.
    Form.ButtonBackClick();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    Form.ButtonNextClick();
    Form.EditExportPackage->setText("SampleCrate");
    return Ok && Form.PageIndex() == 1;
}

// The first start without a game folder: each box and the folder dialog as a picture of the
// whole screen (where they sit matters); the dialog is answered with a wrong folder, then
// cancelled.
class TFirstRunDesktop : public TQtDesktop {
public:
    TFirstRunDesktop(QString Prefix, QString WrongFolder)
        : FPrefix(std::move(Prefix)), FWrongFolder(std::move(WrongFolder)) {}

    std::optional<QString> BrowseForFolder(QWidget* Owner, const QString& Title) override {
        QFileDialog Dialog(Owner, Title);
        Dialog.setFileMode(QFileDialog::Directory);
        Dialog.setOption(QFileDialog::ShowDirsOnly);
        Dialog.setDirectory(FWrongFolder);
#ifndef _WIN32
        // On Windows the folder dialog is the system's own, which Qt cannot grab.
        Ok &= Shoot(Dialog, "firstrun-folder");
#endif
        if (FPicks++ > 0)
            return std::nullopt;
        return FWrongFolder;
    }
    void ShowError(QWidget* Owner, const QString& Text) override {
        QMessageBox Box(QMessageBox::Critical, QStringLiteral("Polyforge"), Text, QMessageBox::Ok,
                        Owner);
        Ok &= Shoot(Box, "firstrun-wrong");
    }
    void ShowMessage(QWidget* Owner, const QString& Text) override {
        QMessageBox Box(QMessageBox::Information, QStringLiteral("Polyforge"), Text,
                        QMessageBox::Ok, Owner);
        Ok &= Shoot(Box, FMessages++ == 0 ? "firstrun-explain" : "firstrun-cancel");
    }

    bool Ok = true;

private:
    bool Shoot(QDialog& Dialog, const char* Name) {
        Dialog.open();
        if (!QTest::qWaitForWindowExposed(&Dialog))
            return false;
        QTest::qWait(100);
        const bool Saved = Save(QGuiApplication::primaryScreen()->grabWindow(0),
                                FPrefix + QLatin1String(Name) + ".png");
        Dialog.reject();
        return Saved;
    }

    QString FPrefix;
    QString FWrongFolder;
    int FPicks = 0;
    int FMessages = 0;
};

bool ShootFirstRun(const QString& Program, const QString& Prefix) {
    QTemporaryDir Scratch;
    if (!Scratch.isValid())
        return false;
    TMemorySettingsStore User;
    TMemorySettingsStore GameKey;
    TFirstRunDesktop Desktop(Prefix, Scratch.path());
    TFormMain Form(TFormMainContext{User, TGameFolderSetting{GameKey, "GameFolder"}, Desktop,
                                    ToPath(Program), {}});
    if (Form.HasGameFolder()) {
        std::fputs("polyforge-screenshots: a game folder was found without asking\n", stderr);
        return false;
    }
    return Desktop.Ok;
}

// A prefab name typed into the open dialog shows the completion list; after Return the
// screen shows the wizard alone, the list gone with the dialog.
bool ShootOpenCompletion(TFormMain& Form, const QString& Prefix) {
#ifdef _WIN32
    // The system's own file dialog there, which Qt can neither grab nor type into.
    (void)Form;
    (void)Prefix;
    return true;
#endif
    auto* Open = Form.findChild<QFileDialog*>(QStringLiteral("OpenDialogPrefab"));
    if (!Open)
        return false;
    bool Ok = true;
    QTimer::singleShot(0, Open, [&] {
        auto* Edit = Open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!QTest::qWaitForWindowExposed(Open) || !Edit) {
            Ok = false;
            Open->reject();
            return;
        }
        Edit->setFocus();
        QTest::keyClicks(Edit, QStringLiteral("Cra"));
        (void)QTest::qWaitFor(
            [&] { return Edit->completer() && Edit->completer()->popup()->isVisible(); }, 3000);
        QTest::qWait(100);
        Ok &= Save(QGuiApplication::primaryScreen()->grabWindow(0), Prefix + "open-typed.png");
        QTest::keyClicks(Edit, QStringLiteral("te.t3d"));
        QTest::keyClick(Edit, Qt::Key_Return);
    });
    TQtDesktop Desktop;
    Ok &= Desktop.OpenFile(*Open).has_value();
    QTest::qWait(100);
    Ok &= Save(QGuiApplication::primaryScreen()->grabWindow(0), Prefix + "open-returned.png");
    return Ok;
}

bool CopyFolder(const QString& From, const QString& To) {
    std::error_code Error;
    std::filesystem::copy(ToPath(From), ToPath(To),
                          std::filesystem::copy_options::recursive, Error);
    return !Error;
}

int ShootPages(const QString& Game, const QString& Program, const QString& Language,
               const QString& Prefab, const QString& Out, bool Brief) {
    SetLanguage(Language.toStdString());
    QTranslator QtTexts;
    if (LoadQtTranslation(QtTexts, ToPath(Program), GetLanguageCode(0)))
        QApplication::installTranslator(&QtTexts);
    // A copy of the game folder: the pages write into it.
    QTemporaryDir Scratch;
    const QString Copy = Scratch.path() + "/Game";
    if (!Scratch.isValid() || !CopyFolder(Game, Copy) || !QDir(Copy).mkpath("Maps") ||
        !QFile::copy(Prefab, Copy + "/Maps/Crate.t3d")) {
        std::fprintf(stderr, "polyforge-screenshots: cannot copy %s with %s\n", qPrintable(Game),
                     qPrintable(Prefab));
        return 1;
    }
    TMemorySettingsStore User;
    TMemorySettingsStore GameKey;
    TNoDesktop Desktop;
    // The credits as the program shows them, in the chosen language.
    TFormMain Form(TFormMainContext{User, TGameFolderSetting{GameKey, "GameFolder"}, Desktop,
                                    ToPath(Program), ToPath(Copy),
                                    LocalizeCredits(BuildCredits(), ToPath(Program))});
    if (!Form.HasGameFolder()) {
        std::fprintf(stderr, "polyforge-screenshots: %s is no game folder\n", qPrintable(Game));
        return 1;
    }
    TFormCompile Compile(&Form, Desktop, ToPath(Program));
    Form.FormCompile = &Compile;
    QDir().mkpath(Out);
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) {
        std::fputs("polyforge-screenshots: the window did not show\n", stderr);
        return 1;
    }
    bool Ok = true;
    const QString Prefix = Out + "/" + Language + "-";
    if (!Brief) {
        Ok &= Save(Form.grab(), Prefix + "start.png");
        Ok &= ShootFirstRun(Program, Prefix);
        Ok &= ShootOpenCompletion(Form, Prefix);
    }

    Form.EditPrefab->setFocus();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    // The table with the focus, as after a click: its current cell shows.
    QApplication::setActiveWindow(&Form);
    // Without a window manager the window is never made active: wait briefly, not the 5 s.
    (void)QTest::qWaitForWindowActive(&Form, 300);
    Form.StringGridTextures->setFocus();
    Form.StringGridTextures->setCurrentCell(0, 1);
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page1.png");

    if (!Brief) {
        Form.ShowPackageMenu();
        QTest::qWait(100);
        Ok &= Save(GrabWithMenu(&Form, Form.PopupMenuTextures), Prefix + "menu.png");
        Form.PopupMenuTextures->hide();
    }

    Form.ButtonNextClick();
    Form.EditExportPackage->setText("SampleCrate");
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page2.png");
    Ok &= ShootQtDialogs(Form, Prefix);
    if (Brief)
        return Ok ? 0 : 1;
    Ok &= ShootPageTwoStates(Form, Copy, Prefix);

    Form.ButtonPreviewClick();
    if (!Form.FormPreview() || !QTest::qWaitForWindowExposed(Form.FormPreview())) {
        std::fputs("polyforge-screenshots: the preview did not show\n", stderr);
        return 1;
    }
    // Frames are drawn on the preview's own thread: wait for the one of the view shown.
    TFormPreview* Preview = Form.FormPreview();
    const auto WaitForFrame = [Preview] {
        (void)Preview->grab();
        return QTest::qWaitFor([Preview] { return Preview->ViewPreview->Current(); }, 10000);
    };
    Ok &= WaitForFrame();
    Ok &= Save(Preview->grab(), Prefix + "preview.png");
    // The sheet of the four views with their labels.
    Preview->ComboBoxView->setCurrentIndex(TFormPreview::KSheetIndex);
    Preview->ComboBoxViewChange();
    Ok &= WaitForFrame();
    Ok &= Save(Preview->grab(), Prefix + "preview-sheet.png");
    // After a drag the view box says "Custom".
    Preview->ComboBoxView->setCurrentIndex(pvThreeQuarter);
    Preview->ComboBoxViewChange();
    Preview->ViewPreview->Camera.Yaw += 40;
    Preview->ViewPreview->Camera.Pitch -= 15;
    Preview->ViewDragged();
    Ok &= WaitForFrame();
    Ok &= Save(Preview->grab(), Prefix + "preview-custom.png");
    Preview->ButtonResetClick();
    Preview->hide();

    Form.RadioButtonExportModel->setChecked(true);
    Form.ButtonNextClick();
    QTest::qWait(50);
    if (Form.PageIndex() != 2) {
        std::fputs("polyforge-screenshots: the model export did not reach page three\n", stderr);
        return 1;
    }
    Ok &= Save(Form.grab(), Prefix + "page3.png");
    // Page three of a decoration, with the line that links to the guide; built here without
    // a compiler, the page is shown as a build leaves it.
    Form.PanelDoneModel->hide();
    for (QWidget* Control : std::initializer_list<QWidget*>{
             Form.PanelDoneDecoration, Form.LabelCaptionFilePackage, Form.EditFilePackage,
             Form.LabelDescriptionPackage1, Form.LabelDescriptionPackage2})
        Control->show();
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page3-decoration.png");

    // Made larger, the texture table grows.
    Form.SetPageIndex(0);
    Form.resize(Form.width() + 120, Form.height() + 110);
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page1-larger.png");
    Form.resize(Form.minimumSize());

    // The compile window as it shows while the compiler runs.
    Compile.ProgressBarCompile->setRange(0, 9);
    Compile.ProgressBarCompile->setValue(5);
    Compile.setModal(false);
    Compile.show();
    QTest::qWait(50);
    Ok &= Save(Compile.grab(), Prefix + "compile.png");
    Compile.hide();
    return Ok ? 0 : 1;
}

int GrabScreen(const QString& File) {
    QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Screen) {
        std::fputs("polyforge-screenshots: no screen\n", stderr);
        return 1;
    }
    return Save(Screen->grabWindow(0), File) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    const QStringList Arguments = QApplication::arguments();
    auto Value = [&](const char* Name) {
        const qsizetype At = Arguments.indexOf(QString::fromLatin1(Name));
        return At >= 0 && At + 1 < Arguments.size() ? Arguments[At + 1] : QString();
    };
    if (!Value("--grab-screen").isEmpty())
        return GrabScreen(Value("--grab-screen"));
    if (Value("--game").isEmpty() || Value("--out").isEmpty() || Value("--prefab").isEmpty()) {
        std::fputs("usage: polyforge-screenshots --game DIR --program FILE --language CODE "
                   "--prefab FILE --out DIR [--brief] | --grab-screen FILE\n",
                   stderr);
        return 2;
    }
    return ShootPages(Value("--game"), Value("--program"), Value("--language"), Value("--prefab"),
                      Value("--out"), Arguments.contains(QStringLiteral("--brief")));
}
