// Pictures of the wizard's window as the real program shows it, page by page, for the README
// and for review; and a picture of the whole screen to see that the real program showed one.
//
//   polyforge-screenshots --game DIR --program FILE --language CODE --out DIR
//   polyforge-screenshots --grab-screen FILE
//
// Ends with status 1 when a picture could not be written or is all one colour.

#include "app/Settings.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"

#include "support/Localization.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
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

int ShootPages(const QString& Game, const QString& Program, const QString& Language,
               const QString& Out) {
    SetLanguage(Language.toStdString());
    TMemorySettingsStore User;
    TMemorySettingsStore GameKey;
    TNoDesktop Desktop;
    TFormMain Form(TFormMainContext{User, TGameFolderSetting{GameKey, "GameFolder"}, Desktop,
                                    Program.toStdString(), Game.toStdString()});
    if (!Form.HasGameFolder()) {
        std::fprintf(stderr, "polyforge-screenshots: %s is no game folder\n", qPrintable(Game));
        return 1;
    }
    QDir().mkpath(Out);
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) {
        std::fputs("polyforge-screenshots: the window did not show\n", stderr);
        return 1;
    }
    bool Ok = true;
    const QString Prefix = Out + "/" + Language + "-";
    Form.EditPrefab->setText(QDir::toNativeSeparators("Maps/Crate.t3d"));
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page1.png");

    Form.EditExportClass->setText("Crate");
    Form.EditExportPackage->setText("SampleCrate");
    Form.SetPageIndex(1);
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page2.png");

    Form.PanelDoneModel->hide();
    Form.SetPageIndex(2);
    QTest::qWait(50);
    Ok &= Save(Form.grab(), Prefix + "page3.png");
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
    if (Value("--game").isEmpty() || Value("--out").isEmpty()) {
        std::fputs("usage: polyforge-screenshots --game DIR --program FILE --language CODE "
                   "--out DIR | --grab-screen FILE\n",
                   stderr);
        return 2;
    }
    return ShootPages(Value("--game"), Value("--program"), Value("--language"), Value("--out"));
}
