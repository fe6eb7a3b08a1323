// The main window as a whole: its making and saving, the game folder, the page mechanics
// and the events that reach the window itself.

#include "wizard/FormMain.h"

#include "app/GameFolder.h"
#include "app/Thumbnails.h"
#include "packages/TextureObjects.h"
#include "platform/QtText.h"
#include "support/TextCase.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormMainLayout.h"
#include "wizard/FormPreview.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"
#include "wizard/PackageMenu.h"
#include "wizard/SearchRun.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr int KFontHeight = 11; // Tahoma 8 pt

} // namespace

TFormMain::TFormMain(TFormMainContext Context)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      FContext(std::move(Context)) {
    setObjectName(QLatin1String(KFormMainName));
    setWindowTitle(QStringLiteral("Polyforge"));
    setFont(WindowFont(KFontHeight));
    // The default size is the smallest: the window only grows, for brushes of many textures.
    setMinimumSize(KFormMainWidth, KFormMainHeight);
    resize(KFormMainWidth, KFormMainHeight);
    CreateControls();

    InitializeLayout();
    KeepDesignPlaces();
    CentreOnScreen();
    FindUnrealDirectory();
    FOptions = ReadOptions(FContext.UserSettings);
    CheckBoxExportCollision->setChecked(FOptions.Collision);
    ButtonCompiler->setToolTip(FromUtf8(FOptions.CompilerPath));
    if (SameText(FOptions.Kind, "Model"))
        RadioButtonExportModel->setChecked(true);

    FMesh = std::make_unique<TMesh>();
    if (!FUnrealDirectory.empty())
        OpenGameFolder();
    FCheckBitmap = MakeMenuCheckMark(PopupMenuTextures);
    PopupMenuTextures->CheckBitmap = FCheckBitmap;
    FNoThumbnail = BitmapToPixmap(CreateNoThumbnail());

    SetPageIndex(0);
}

TFormMain::~TFormMain() {
    // A search still running is stopped and waited for; its end then finds no window.
    StopTextureSearch(true);
    SaveOptions(FOptions, FContext.UserSettings, CheckBoxExportCollision->isChecked(),
                RadioButtonExportModel->isChecked(), ToUtf8(EditExportPackage->text()));
}

// Where the window will show, so that the boxes and the dialog of the game folder search,
// which come before it, are centred on it.
void TFormMain::CentreOnScreen() {
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormMain::ShowNoUnrealDirectory(const QString& Folder) {
    FContext.Desktop.ShowError(this, FillPlaceholders(Text("MessageErrorDirectoryUnreal"),
                                                      QDir::toNativeSeparators(Folder)));
}

void TFormMain::FindUnrealDirectory() {
    const TGameFolderSetting& stored = FContext.GameFolder;
    if (!FContext.CommandLineGame.empty() && !IsUnrealDirectory(FContext.CommandLineGame))
        ShowNoUnrealDirectory(FromPath(FContext.CommandLineGame));
    fs::path found =
        FindUnrealDirectoryCandidate(FContext.CommandLineGame, FContext.ProgramFile, stored);
    // The folder dialog has room for a short title only: the box before it explains.
    if (found.empty())
        FContext.Desktop.ShowMessage(this, Text("LabelBrowseDirectoryUnreal"));
    while (found.empty()) {
        const auto pick =
            FContext.Desktop.BrowseForFolder(this, Text("LabelBrowseDirectoryUnreal(Title)"));
        if (!pick) {
            FContext.Desktop.ShowMessage(this, Text("MessageErrorDirectoryUnreal(Cancel)"));
            break;
        }
        const fs::path folder = ToPath(*pick);
        if (IsUnrealDirectory(folder)) {
            found = folder;
            StoreUnrealDirectory(stored, folder);
            break;
        }
        ShowNoUnrealDirectory(*pick);
    }
    // With one trailing separator, as the folder is shown and handed on.
    FUnrealDirectory = found.lexically_normal();
    if (FUnrealDirectory.has_filename())
        FUnrealDirectory /= "";
}

// What the window takes from the game folder: where its dialogs start, the package search
// paths, and the mesh format of the game.
void TFormMain::OpenGameFolder() {
    OpenDialogPrefab->setDirectory(FromPath(ResolveGamePath(FUnrealDirectory, "Maps")));
    OpenDialogTexture->setDirectory(FromPath(ResolveGamePath(FUnrealDirectory, "Textures")));
    FPackagePaths = ReadPackagePaths(FUnrealDirectory);
    if (IsDeusExDirectory(FUnrealDirectory))
        FMesh->Format = mfDeusEx;
}

QString TFormMain::Text(const char* Key) const {
    return LocalizeText(this, Key, QString::fromUtf8(FormMainDefault(Key)));
}

void TFormMain::SetPageIndex(int Index) {
    {
        // Setting the page by code runs the change handler once, here, as a click would.
        const QSignalBlocker blocker(PageControl);
        // A hidden tab cannot become the current one.
        PageControl->setTabVisible(Index, true);
        PageControl->setCurrentIndex(Index);
    }
    PageControlChange();
}

int TFormMain::PageIndex() const {
    return PageControl->currentIndex();
}

void TFormMain::PageControlChange() {
    const int active = PageControl->currentIndex();
    const int last = PageControl->count() - 1;
    for (int page = 0; page <= last; ++page)
        PageControl->setTabVisible(page, page <= active);
    ButtonBack->setVisible(active > 0);
    ButtonNext->setEnabled(active != last);
    ButtonCancel->setText(active == last ? Text("ButtonClose") : Text("ButtonCancel"));
    if (active == 0) {
        ButtonNext->setEnabled(PanelTextures->isVisibleTo(TabSheetPrefab) &&
                               PanelTexturesTable->isVisibleTo(PanelTextures) &&
                               !LabelStatusTextures->isVisibleTo(PanelTextures));
        if (isVisible())
            EditPrefab->setFocus();
    } else if (active == 1) {
        EditExportChange(this);
        if (isVisible())
            EditExportClass->setFocus();
    } else if (isVisible()) {
        PanelDoneFocus->setFocus();
    }
    setAcceptDrops(active == 0);
}

void TFormMain::ButtonBackClick() {
    SetPageIndex(PageControl->currentIndex() - 1);
}

void TFormMain::ButtonCancelClick() {
    close();
}

void TFormMain::ButtonNextClick() {
    if (PageIndex() == 0)
        NextOnPageOne();
    else if (PageIndex() == 1)
        NextOnPageTwo();
}

namespace {

// Alt with a letter is a button's mnemonic, never text; a line edit would type the letter
// when the button is disabled or hidden. Ctrl+Alt stays text: it is AltGr on Windows.
bool IsMnemonicKey(const QEvent* Event) {
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(Event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
           !key->text().isEmpty();
}

} // namespace

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
    if ((Watched == EditPrefab || Watched == EditExportClass || Watched == EditExportPackage) &&
        IsMnemonicKey(Event))
        return true;
    if (Watched == EditPrefab) {
        if (Event->type() == QEvent::KeyPress && EditPrefabKeyDown(static_cast<QKeyEvent*>(Event)))
            return true;
        // Leaving the edit for another control; a message box or menu taking the focus away
        // for a moment is no exit.
        if (Event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EditPrefabExit();
        }
    } else if (Watched == LabelDescriptionPackage2) {
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
            LabelGuideMouseUp(static_cast<QMouseEvent*>(Event)->position().toPoint());
    } else if (Watched == LabelEmail_NoLoc) {
        if (Event->type() == QEvent::MouseMove)
            LabelEmail_NoLocMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
        else if (Event->type() == QEvent::MouseButtonRelease)
            LabelEmail_NoLocMouseUp(static_cast<QMouseEvent*>(Event)->position().toPoint());
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFormMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Event->spontaneous() || FShown) {
        StringGridTexturesResize();
        return;
    }
    FShown = true;
    FormShow();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* Event) {
    if (PageControl->currentIndex() == 0 && Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TFormMain::dropEvent(QDropEvent* Event) {
    if (PageControl->currentIndex() != 0 || !Event->mimeData()->hasUrls()) {
        Event->ignore();
        return;
    }
    const QList<QUrl> urls = Event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    DropFile(urls.first().toLocalFile());
}

} // namespace polyforge
