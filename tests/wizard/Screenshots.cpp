// Pictures of the wizard's window as the real program shows it, page by page, for the README
// and for review; and a picture of the whole screen to see that the real program showed one.
//
//   polyforge-screenshots --game DIR --program FILE --language CODE --prefab FILE --out DIR
//   polyforge-screenshots --grab-screen FILE
//
// Ends with status 1 when a picture could not be written or is all one colour.

#include "app/Settings.h"
#include "platform/QtText.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/PackageMenu.h"
#include "wizard/TextureGrid.h"

#include "support/Localization.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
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

bool CopyFolder(const QString& From, const QString& To) {
    std::error_code Error;
    std::filesystem::copy(ToPath(From), ToPath(To),
                          std::filesystem::copy_options::recursive, Error);
    return !Error;
}

int ShootPages(const QString& Game, const QString& Program, const QString& Language,
               const QString& Prefab, const QString& Out) {
    SetLanguage(Language.toStdString());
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
    TFormMain Form(TFormMainContext{User, TGameFolderSetting{GameKey, "GameFolder"}, Desktop,
                                    ToPath(Program), ToPath(Copy)});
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
    Ok &= Save(Form.grab(), Prefix + "start.png");

    Form.EditPrefab->setFocus();
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::keyClick(Form.EditPrefab, Qt::Key_Return);
    Form.WaitForTextureSearch();
    // The table with the focus, as after a click: its current cell shows.
    QApplication::setActiveWindow(&Form);
    (void)QTest::qWaitForWindowActive(&Form);
    Form.StringGridTextures->setFocus();
    Form.StringGridTextures->setCurrentCell(0, 1);
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page1.png");

    Form.ShowPackageMenu();
    QTest::qWait(100);
    Ok &= Save(GrabWithMenu(&Form, Form.PopupMenuTextures), Prefix + "menu.png");
    Form.PopupMenuTextures->hide();

    Form.ButtonNextClick();
    Form.EditExportPackage->setText("SampleCrate");
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page2.png");

    Form.ButtonPreviewClick();
    if (!Form.FormPreview() || !QTest::qWaitForWindowExposed(Form.FormPreview())) {
        std::fputs("polyforge-screenshots: the preview did not show\n", stderr);
        return 1;
    }
    QTest::qWait(50);
    Ok &= Save(Form.FormPreview()->grab(), Prefix + "preview.png");
    Form.FormPreview()->hide();

    Form.RadioButtonExportModel->setChecked(true);
    Form.ButtonNextClick();
    QTest::qWait(50);
    if (Form.PageIndex() != 2) {
        std::fputs("polyforge-screenshots: the model export did not reach page three\n", stderr);
        return 1;
    }
    Ok &= Save(Form.grab(), Prefix + "page3.png");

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
                   "--prefab FILE --out DIR | --grab-screen FILE\n",
                   stderr);
        return 2;
    }
    return ShootPages(Value("--game"), Value("--program"), Value("--language"), Value("--prefab"),
                      Value("--out"));
}
