// Pictures of the wizard's window as the real program shows it, page by page, for the README
// and for review; and a picture of the whole screen to see that the real program showed one.
//
//   polyforge-screenshots --game DIR --program FILE --language CODE --prefab FILE --out DIR
//   [--brief] polyforge-screenshots --grab-screen FILE
//
// --brief takes pages one and two and Qt's own dialogs only.
//
// Ends with status 1 when a picture could not be written or is all one colour.

#include "app/Settings.h"
#include "compile/CompilerLocator.h"
#include "platform/QtText.h"
#include "support/Localization.h"
#include "support/SysTools.h"
#include "wizard/Controls.h"
#include "wizard/Credits.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/PackageMenu.h"
#include "wizard/ProgramEntry.h"
#include "wizard/TextureGrid.h"

#include <cstdio>
#include <filesystem>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <string>

namespace {

using namespace polyforge;

bool IsOneColour(const QImage& Image) {
    if (Image.isNull())
        return true;
    const QRgb first = Image.pixel(0, 0);
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) != first)
                return false;
    return true;
}

bool Save(const QPixmap& Picture, const QString& File) {
    const QImage image = Picture.toImage();
    if (IsOneColour(image)) {
        std::fprintf(stderr, "polyforge-screenshots: %s is all one colour\n", qPrintable(File));
        return false;
    }
    if (!image.save(File, "PNG")) {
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
    const QRect formArea(Form->mapToGlobal(QPoint(0, 0)), Form->size());
    const QRect menuArea(Menu->mapToGlobal(QPoint(0, 0)), Menu->size());
    const QRect area = formArea.united(menuArea);
    QPixmap picture(area.size());
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&picture);
    painter.drawPixmap(formArea.topLeft() - area.topLeft(), Form->grab());
    painter.drawPixmap(menuArea.topLeft() - area.topLeft(), Menu->grab());
    return picture;
}

// Qt's own dialogs as the wizard shows them: the prefab's file dialog and a question with
// Qt's Yes and No buttons.
bool ShootQtDialogs(TFormMain& Form, const QString& Prefix) {
    bool ok = true;
#ifndef _WIN32
    // On Windows the file dialog is the system's own, which Qt cannot grab.
    if (auto* open = Form.findChild<QFileDialog*>(QStringLiteral("OpenDialogPrefab"))) {
        open->open();
        if (!QTest::qWaitForWindowExposed(open))
            return false;
        QTest::qWait(100);
        ok &= Save(open->grab(), Prefix + "open.png");
        open->reject();
    }
#endif
    const QString question =
        QString::fromStdString(FormatText(Localize("FormCompile", "MessageErrorCompileClass", ""),
                                          {"Crate", "Unexpected 'end'", "12"}));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Polyforge"), question,
                    QMessageBox::Yes | QMessageBox::No, &Form);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        return false;
    QTest::qWait(50);
    ok &= Save(box.grab(), Prefix + "question.png");
    box.hide();
    return ok;
}

// A message box of the wizard, as Desktop shows one, saved without waiting for an answer.
bool ShootMessage(QWidget* Owner, const std::string& Text, const QString& File) {
    QString shown = QString::fromStdString(Text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Polyforge"), shown, QMessageBox::Ok,
                    Owner);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        return false;
    QTest::qWait(50);
    const bool ok = Save(box.grab(), File);
    box.hide();
    return ok;
}

// A long trim along a short texture and a second polygon list: the conversion warns twice.
std::string WarningPrefab() {
    const std::string list = "Begin PolyList\r\n"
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
    return list + list;
}

// Page two's hint for a refused class, the boxes of a compiler not found and of a failed
// build, and the conversion's warnings.
bool ShootPageTwoStates(TFormMain& Form, const QString& Game, const QString& Prefix) {
    bool ok = true;
    const QString className = Form.EditExportClass->text();
    Form.EditExportClass->setText(QStringLiteral("default"));
    QTest::qWait(50);
    ok &= Save(Form.grab(), Prefix + "page2-hint.png");
    Form.EditExportClass->setText(className);

    try {
        FindCompiler(ToPath(Game), "");
    } catch (const ECompilerNotFound& error) {
        ok &= ShootMessage(&Form,
                           std::string(error.what()) + "\r\n\r\n" +
                               Localize("FormCompile", "MessageErrorCompilerChoose", ""),
                           Prefix + "compiler-missing.png");
    }
    const std::string failed = FormatText(
        Localize("FormCompile", "MessageErrorCompileAt", ""),
        {"Crate", ToUtf8(QDir::toNativeSeparators(Game + "/SampleCrate/Classes/Crate.uc")), "12",
         "Bad or missing expression in '='", LogFile().string()});
    ok &= ShootMessage(&Form, failed, Prefix + "compile-failed.png");

    QFile trim(Game + "/Maps/Trim.t3d");
    if (!trim.open(QIODevice::WriteOnly))
        return false;
    trim.write(QByteArray::fromStdString(WarningPrefab()));
    trim.close();
    Form.ButtonBackClick();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Trim.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    Form.ButtonNextClick();
    QTest::qWait(50);
    ok &= Save(Form.grab(), Prefix + "page2-warnings.png");
    // Back to the crate for the pages that follow.
    Form.ButtonBackClick();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    Form.ButtonNextClick();
    Form.EditExportPackage->setText("SampleCrate");
    return ok && Form.PageIndex() == 1;
}

// The first start without a game folder: each box and the folder dialog as a picture of the
// whole screen (where they sit matters); the dialog is answered with a wrong folder, then
// cancelled.
class TFirstRunDesktop : public TQtDesktop {
public:
    TFirstRunDesktop(QString Prefix, QString WrongFolder)
        : FPrefix(std::move(Prefix)), FWrongFolder(std::move(WrongFolder)) {}

    std::optional<QString> BrowseForFolder(QWidget* Owner, const QString& Title) override {
        QFileDialog dialog(Owner, Title);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(FWrongFolder);
#ifndef _WIN32
        // On Windows the folder dialog is the system's own, which Qt cannot grab.
        Ok &= Shoot(dialog, "firstrun-folder");
#endif
        if (FPicks++ > 0)
            return std::nullopt;
        return FWrongFolder;
    }
    void ShowError(QWidget* Owner, const QString& Text) override {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Polyforge"), Text, QMessageBox::Ok,
                        Owner);
        Ok &= Shoot(box, "firstrun-wrong");
    }
    void ShowMessage(QWidget* Owner, const QString& Text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Polyforge"), Text,
                        QMessageBox::Ok, Owner);
        Ok &= Shoot(box, FMessages++ == 0 ? "firstrun-explain" : "firstrun-cancel");
    }

    bool Ok = true;

private:
    bool Shoot(QDialog& Dialog, const char* Name) {
        Dialog.open();
        if (!QTest::qWaitForWindowExposed(&Dialog))
            return false;
        QTest::qWait(100);
        const bool saved = Save(QGuiApplication::primaryScreen()->grabWindow(0),
                                FPrefix + QLatin1String(Name) + ".png");
        Dialog.reject();
        return saved;
    }

    QString FPrefix;
    QString FWrongFolder;
    int FPicks = 0;
    int FMessages = 0;
};

bool ShootFirstRun(const QString& Program, const QString& Prefix) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    TMemorySettingsStore user;
    TMemorySettingsStore gameKey;
    TFirstRunDesktop desktop(Prefix, scratch.path());
    TFormMain form(TFormMainContext{
        user, TGameFolderSetting{gameKey, "GameFolder"}, desktop, ToPath(Program), {}});
    if (form.HasGameFolder()) {
        std::fputs("polyforge-screenshots: a game folder was found without asking\n", stderr);
        return false;
    }
    return desktop.Ok;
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
    auto* open = Form.findChild<QFileDialog*>(QStringLiteral("OpenDialogPrefab"));
    if (!open)
        return false;
    bool ok = true;
    QTimer::singleShot(0, open, [&] {
        auto* edit = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!QTest::qWaitForWindowExposed(open) || !edit) {
            ok = false;
            open->reject();
            return;
        }
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Cra"));
        (void)QTest::qWaitFor(
            [&] { return edit->completer() && edit->completer()->popup()->isVisible(); }, 3000);
        QTest::qWait(100);
        ok &= Save(QGuiApplication::primaryScreen()->grabWindow(0), Prefix + "open-typed.png");
        QTest::keyClicks(edit, QStringLiteral("te.t3d"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    TQtDesktop desktop;
    ok &= desktop.OpenFile(*open).has_value();
    QTest::qWait(100);
    ok &= Save(QGuiApplication::primaryScreen()->grabWindow(0), Prefix + "open-returned.png");
    return ok;
}

bool CopyFolder(const QString& From, const QString& To) {
    std::error_code error;
    std::filesystem::copy(ToPath(From), ToPath(To), std::filesystem::copy_options::recursive,
                          error);
    return !error;
}

int ShootPages(const QString& Game, const QString& Program, const QString& Language,
               const QString& Prefab, const QString& Out, bool Brief) {
    SetLanguage(Language.toStdString());
    QTranslator qtTexts;
    if (LoadQtTranslation(qtTexts, ToPath(Program), GetLanguageCode(0)))
        QApplication::installTranslator(&qtTexts);
    // A copy of the game folder: the pages write into it.
    QTemporaryDir scratch;
    const QString copy = scratch.path() + "/Game";
    if (!scratch.isValid() || !CopyFolder(Game, copy) || !QDir(copy).mkpath("Maps") ||
        !QFile::copy(Prefab, copy + "/Maps/Crate.t3d")) {
        std::fprintf(stderr, "polyforge-screenshots: cannot copy %s with %s\n", qPrintable(Game),
                     qPrintable(Prefab));
        return 1;
    }
    TMemorySettingsStore user;
    TMemorySettingsStore gameKey;
    TNoDesktop desktop;
    // The credits as the program shows them, in the chosen language.
    TFormMain form(TFormMainContext{user, TGameFolderSetting{gameKey, "GameFolder"}, desktop,
                                    ToPath(Program), ToPath(copy),
                                    LocalizeCredits(BuildCredits(), ToPath(Program))});
    if (!form.HasGameFolder()) {
        std::fprintf(stderr, "polyforge-screenshots: %s is no game folder\n", qPrintable(Game));
        return 1;
    }
    TFormCompile compile(&form, desktop, ToPath(Program));
    form.FormCompile = &compile;
    QDir().mkpath(Out);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fputs("polyforge-screenshots: the window did not show\n", stderr);
        return 1;
    }
    bool ok = true;
    const QString prefix = Out + "/" + Language + "-";
    if (!Brief) {
        ok &= Save(form.grab(), prefix + "start.png");
        ok &= ShootFirstRun(Program, prefix);
        ok &= ShootOpenCompletion(form, prefix);
    }

    form.EditPrefab->setFocus();
    form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::keyClick(form.EditPrefab, Qt::Key_Return);
    form.WaitForTextureSearch();
    // The table with the focus, as after a click: its current cell shows.
    QApplication::setActiveWindow(&form);
    // Without a window manager the window is never made active: wait briefly, not the 5 s.
    (void)QTest::qWaitForWindowActive(&form, 300);
    form.StringGridTextures->setFocus();
    form.StringGridTextures->setCurrentCell(0, 1);
    QTest::qWait(50);
    ok &= Save(form.grab(), prefix + "page1.png");

    if (!Brief) {
        form.ShowPackageMenu();
        QTest::qWait(100);
        ok &= Save(GrabWithMenu(&form, form.PopupMenuTextures), prefix + "menu.png");
        form.PopupMenuTextures->hide();
    }

    form.ButtonNextClick();
    form.EditExportPackage->setText("SampleCrate");
    QTest::qWait(50);
    ok &= Save(form.grab(), prefix + "page2.png");
    ok &= ShootQtDialogs(form, prefix);
    if (Brief)
        return ok ? 0 : 1;
    ok &= ShootPageTwoStates(form, copy, prefix);

    form.ButtonPreviewClick();
    if (!form.FormPreview() || !QTest::qWaitForWindowExposed(form.FormPreview())) {
        std::fputs("polyforge-screenshots: the preview did not show\n", stderr);
        return 1;
    }
    // Frames are drawn on the preview's own thread: wait for the one of the view shown.
    TFormPreview* preview = form.FormPreview();
    const auto waitForFrame = [preview] {
        (void)preview->grab();
        return QTest::qWaitFor([preview] { return preview->ViewPreview->Current(); }, 10000);
    };
    ok &= waitForFrame();
    ok &= Save(preview->grab(), prefix + "preview.png");
    // The sheet of the four views with their labels.
    preview->ComboBoxView->setCurrentIndex(TFormPreview::KSheetIndex);
    preview->ComboBoxViewChange();
    ok &= waitForFrame();
    ok &= Save(preview->grab(), prefix + "preview-sheet.png");
    // After a drag the view box says "Custom".
    preview->ComboBoxView->setCurrentIndex(pvThreeQuarter);
    preview->ComboBoxViewChange();
    preview->ViewPreview->Camera.Yaw += 40;
    preview->ViewPreview->Camera.Pitch -= 15;
    preview->ViewDragged();
    ok &= waitForFrame();
    ok &= Save(preview->grab(), prefix + "preview-custom.png");
    preview->ButtonResetClick();
    preview->hide();

    form.RadioButtonExportModel->setChecked(true);
    form.ButtonNextClick();
    QTest::qWait(50);
    if (form.PageIndex() != 2) {
        std::fputs("polyforge-screenshots: the model export did not reach page three\n", stderr);
        return 1;
    }
    ok &= Save(form.grab(), prefix + "page3.png");
    // Page three of a decoration, with the line that links to the guide; built here without
    // a compiler, the page is shown as a build leaves it.
    form.PanelDoneModel->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{
             form.PanelDoneDecoration, form.LabelCaptionFilePackage, form.EditFilePackage,
             form.LabelDescriptionPackage1, form.LabelDescriptionPackage2})
        control->show();
    QTest::qWait(50);
    ok &= Save(form.grab(), prefix + "page3-decoration.png");

    // Made larger, the texture table grows.
    form.SetPageIndex(0);
    form.resize(form.width() + 120, form.height() + 110);
    QTest::qWait(50);
    ok &= Save(form.grab(), prefix + "page1-larger.png");
    form.resize(form.minimumSize());

    // The compile window as it shows while the compiler runs.
    compile.ProgressBarCompile->setRange(0, 9);
    compile.ProgressBarCompile->setValue(5);
    compile.setModal(false);
    compile.show();
    QTest::qWait(50);
    ok &= Save(compile.grab(), prefix + "compile.png");
    compile.hide();
    return ok ? 0 : 1;
}

int GrabScreen(const QString& File) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fputs("polyforge-screenshots: no screen\n", stderr);
        return 1;
    }
    return Save(screen->grabWindow(0), File) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    auto value = [&](const char* Name) {
        const qsizetype at = arguments.indexOf(QString::fromLatin1(Name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };
    if (!value("--grab-screen").isEmpty())
        return GrabScreen(value("--grab-screen"));
    if (value("--game").isEmpty() || value("--out").isEmpty() || value("--prefab").isEmpty()) {
        std::fputs("usage: polyforge-screenshots --game DIR --program FILE --language CODE "
                   "--prefab FILE --out DIR [--brief] | --grab-screen FILE\n",
                   stderr);
        return 2;
    }
    return ShootPages(value("--game"), value("--program"), value("--language"), value("--prefab"),
                      value("--out"), arguments.contains(QStringLiteral("--brief")));
}
