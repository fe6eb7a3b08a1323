// Page one, the prefab: the five ways a prefab comes in (typed, Enter, Browse, a drop, the
// command line), and how the page shows a file it cannot read.

#include "mesh/MeshErrors.h"
#include "platform/QtText.h"
#include "support/Errors.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"
#include "wizard/FormPreview.h"
#include "wizard/TextureGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace polyforge {

namespace fs = std::filesystem;

// The game folder's view of paths: files inside it are shown relative to it.
QString TFormMain::ShownPath(const QString& File) const {
    const QString absolute = QFileInfo(File).absoluteFilePath();
    const QString relative = QDir(FromPath(FUnrealDirectory)).relativeFilePath(absolute);
    const bool outside = relative == QLatin1String("..") ||
                         relative.startsWith(QLatin1String("../")) ||
                         QDir::isAbsolutePath(relative);
    return QDir::toNativeSeparators(outside ? absolute : relative);
}

fs::path TFormMain::GamePath(const QString& Path) const {
    // A relative path names a file of the game folder, whatever the current folder is.
    return ToPath(QDir(FromPath(FUnrealDirectory)).filePath(QDir::fromNativeSeparators(Path)));
}

void TFormMain::FormShow() {
    StringGridTexturesResize();
    if (StringGridTextures->rowCount() > 0)
        StringGridTextures->setCurrentCell(0, TTextureGrid::KCurrentColumn);
    if (CommandLinePrefab.isEmpty())
        return;
    ClearPrefab();
    OpenPrefab(ShownPath(CommandLinePrefab));
}

void TFormMain::TabSheetPrefabShow() {
    EditPrefab->setFocus();
}

void TFormMain::EditPrefabChange() {
    if (EditPrefab->text() == FromUtf8(FPrefabName))
        return;
    EditPrefab->setTextMargins(0, 0, PanelEnterPrefab->width(), 0);
    PanelEnterPrefab->show();
    ClearPrefab();
}

void TFormMain::EditPrefabExit() {
    if (PanelEnterPrefab->isVisibleTo(PanelPrefab))
        OpenPrefab(EditPrefab->text());
}

bool TFormMain::EditPrefabKeyDown(QKeyEvent* Event) {
    if (Event->key() != Qt::Key_Return && Event->key() != Qt::Key_Enter)
        return false;
    if (PanelEnterPrefab->isVisibleTo(PanelPrefab))
        OpenPrefab(EditPrefab->text());
    return true;
}

void TFormMain::SpeedButtonEnterPrefabClick() {
    OpenPrefab(EditPrefab->text());
}

void TFormMain::ButtonBrowsePrefabClick() {
    ClearPrefab();
    if (const auto file = FContext.Desktop.OpenFile(*OpenDialogPrefab))
        OpenPrefab(ShownPath(*file));
    EditPrefab->setFocus();
}

void TFormMain::DropFile(const QString& File) {
    if (!QFileInfo(File).isFile())
        return;
    ClearPrefab();
    OpenPrefab(ShownPath(File));
}

void TFormMain::ClearPrefab() {
    StopTextureSearch(false);
    // The mesh the preview shows is gone with the prefab.
    if (FFormPreview)
        FFormPreview->hide();
    ButtonNext->setEnabled(false);
    LabelStatusPrefab->hide();
    PanelTextures->hide();
}

void TFormMain::OpenPrefab(const QString& Path) {
    // The page shows its cleared state before the file is read.
    repaint();
    bool loaded = false;
    try {
        FMesh->Clear();
        FMesh->ClearEvents();
        FMesh->LoadPrefab(GamePath(Path));
        loaded = true;
    } catch (const EInOutError&) {
        LabelStatusPrefab->SetCaption(Text("LabelStatusPrefab(Open)"));
        LabelStatusPrefab->show();
    } catch (const EPrefab&) {
        LabelStatusPrefab->SetCaption(Text("LabelStatusPrefab(Invalid)"));
        LabelStatusPrefab->show();
    } catch (const std::exception& error) {
        FContext.Desktop.ShowError(this, FromUtf8(error.what()));
        return;
    }
    FPrefabName = ToUtf8(Path);
    EditPrefab->setText(Path);
    EditPrefab->setTextMargins(0, 0, 0, 0);
    PanelEnterPrefab->hide();
    if (loaded)
        StartTextureSearch();
}

} // namespace polyforge
