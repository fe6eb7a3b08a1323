// The main window's road: a prefab comes in on page one, the background search fills the
#include "platform/QtText.h"
#include "support/PathText.h"
// texture table, the user picks packages from its menu, and Next loads the skins, writes the
// mesh and class files and, for a decoration, has the compile window build the package.

#include "wizard/FormMain.h"

#include "Version.h"
#include "app/ChosenSkins.h"
#include "app/GameFolder.h"
#include "app/Names.h"
#include "compile/ClassFiles.h"
#include "compile/CompileSession.h"
#include "mesh/MeshErrors.h"
#include "support/Errors.h"
#include "support/Localization.h"
#include "support/TextCase.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormCompile.h"
#include "wizard/FormPreview.h"
#include "wizard/LocalizeForm.h"
#include "wizard/PackageMenu.h"
#include "wizard/SearchRun.h"
#include "wizard/TextureGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr int KMaxStatusImage = 2;
constexpr int KImageTextOffset = 18; // column 0: the text starts behind the status image
constexpr int KTextOffset = 4;       // columns 1 and 2
constexpr int KTextMargin = 2;       // the text itself, right of and below its start

// The language table's FormatText, in Qt's text type.
QString Format(const QString& Text, const QString& First, const QString& Second = QString()) {
    const std::string A = ToUtf8(First);
    const std::string B = ToUtf8(Second);
    return FromUtf8(FormatText(ToUtf8(Text), {A, B}));
}

QString BaseName(const std::string& File) {
    return FromUtf8(ExtractBaseName(File));
}

// A caption as a menu shows it: "&" is no mnemonic here.
QString MenuCaption(QString Text) {
    return Text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

// The game folder's view of paths.

QString TFormMain::ShownPath(const QString& File) const {
    const QString Absolute = QFileInfo(File).absoluteFilePath();
    const QString Relative = QDir(FromUtf8(FUnrealDirectory)).relativeFilePath(Absolute);
    const bool Outside = Relative == QLatin1String("..") || Relative.startsWith(QLatin1String("../")) ||
                         QDir::isAbsolutePath(Relative);
    return QDir::toNativeSeparators(Outside ? Absolute : Relative);
}

fs::path TFormMain::GamePath(const QString& Path) const {
    // A relative path names a file of the game folder, whatever the current folder is.
    return ToPath(QDir(FromUtf8(FUnrealDirectory)).filePath(QDir::fromNativeSeparators(Path)));
}

// Page one: the five ways in.

void TFormMain::FormShow() {
    StringGridTexturesResize();
    if (StringGridTextures->rowCount() > 0)
        StringGridTextures->setCurrentCell(0, TTextureGrid::KCurrentColumn);
    if (CommandLinePrefab.isEmpty())
        return;
    ClearPrefab();
    OpenPrefab(ShownPath(CommandLinePrefab));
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
    if (const auto File = FContext.Desktop.OpenFile(*OpenDialogPrefab))
        OpenPrefab(ShownPath(*File));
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
    try {
        FMesh->Clear();
        FMesh->ClearEvents();
        FMesh->LoadPrefab(GamePath(Path));
        StartTextureSearch();
    } catch (const EInOutError&) {
        LabelStatusPrefab->SetCaption(Text("LabelStatusPrefab(Open)"));
        LabelStatusPrefab->show();
    } catch (const EPrefab&) {
        LabelStatusPrefab->SetCaption(Text("LabelStatusPrefab(Invalid)"));
        LabelStatusPrefab->show();
    } catch (const std::exception& Error) {
        FContext.Desktop.ShowError(this, FromUtf8(Error.what()));
        return;
    }
    FPrefabName = ToUtf8(Path);
    EditPrefab->setText(Path);
    EditPrefab->setTextMargins(0, 0, 0, 0);
    PanelEnterPrefab->hide();
}

// The texture search.

void TFormMain::StartTextureSearch() {
    ProgressBarTextures->setValue(0);
    LabelStatusTextures->hide();
    PanelTexturesTable->hide();
    PanelTexturesProgress->show();
    PanelTextures->show();
    StopTextureSearch(true);

    FSkinPackages = MakeSkinPackages(*FMesh);
    const int Id = ++FSearchId;
    auto Run = std::make_unique<TSearchRun>(
        FSkinPackages, CollectSearchFiles(PathFromUtf8(FUnrealDirectory), FPackagePaths), Id);
    // Reports reach the window's thread queued; a window that is gone has waited for the
    // thread first, so none can arrive after it.
    Run->Search.OnProgress = [this, Id](TTextureSearch& Search) {
        const int Done = Search.FilesDone();
        const int Total = Search.FilesTotal();
        QMetaObject::invokeMethod(
            this, [this, Id, Done, Total] { TextureSearchProgress(Id, Done, Total); },
            Qt::QueuedConnection);
    };
    TSearchRun* Running = Run.get();
    FThreadFindSkins = std::move(Run);
    Running->Thread = std::thread([this, Running, Id] {
        try {
            Running->Search.Execute();
        } catch (const std::exception&) {
            Running->Search.Terminate(); // an incomplete search fills nothing
        }
        QMetaObject::invokeMethod(this, [this, Id] { TextureSearchDone(Id); },
                                  Qt::QueuedConnection);
    });
}

void TFormMain::StopTextureSearch(bool Wait) {
    if (!FThreadFindSkins)
        return;
    FThreadFindSkins->Search.Terminate();
    if (Wait)
        FThreadFindSkins.reset(); // joins; its queued end is stale from now on
}

void TFormMain::WaitForTextureSearch() {
    if (!FThreadFindSkins)
        return;
    if (FThreadFindSkins->Thread.joinable())
        FThreadFindSkins->Thread.join();
    // The end of the search is queued; handle it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (FThreadFindSkins)
        TextureSearchDone(FThreadFindSkins->Id);
}

void TFormMain::TextureSearchProgress(int Id, int FilesDone, int FilesTotal) {
    if (!FThreadFindSkins || FThreadFindSkins->Id != Id)
        return;
    ProgressBarTextures->setValue(FilesTotal > 0 ? ProgressBarTextures->maximum() * FilesDone / FilesTotal
                                                 : 0);
}

void TFormMain::TextureSearchDone(int Id) {
    if (!FThreadFindSkins || FThreadFindSkins->Id != Id)
        return;
    const std::unique_ptr<TSearchRun> Run = std::move(FThreadFindSkins);
    if (Run->Thread.joinable())
        Run->Thread.join();
    // A search asked to stop fills nothing, even when it had read every file: the prefab
    // it searched for is no longer the page's.
    if (!Run->Search.Complete() || Run->Search.Terminated())
        return;
    FSkinPackages = Run->Search.TakeSkinPackages();

    StringGridTextures->clearContents();
    StringGridTextures->setRowCount(static_cast<int>(FSkinPackages.size()));
    for (int Row = 0; Row < static_cast<int>(FSkinPackages.size()); ++Row) {
        const TSkinPackages& Entry = FSkinPackages[static_cast<std::size_t>(Row)];
        const TLocalText Status = TextureStatusText(Entry);
        StringGridTextures->setItem(Row, 0, new QTableWidgetItem(FromUtf8(Entry.TextureName)));
        StringGridTextures->setItem(
            Row, 1, new QTableWidgetItem(Entry.Count() == 0 ? QString() : BaseName(Entry.SelectedFile())));
        StringGridTextures->setItem(
            Row, 2, new QTableWidgetItem(LocalizeText(this, Status.Key, FromUtf8(Status.Default))));
    }
    if (!FSkinPackages.empty())
        StringGridTextures->setCurrentCell(0, TTextureGrid::KCurrentColumn);
    PanelTexturesProgress->hide();
    PanelTexturesTable->show();
    UpdateTextureStatus();
    StringGridTexturesResize();
}

void TFormMain::UpdateTextureStatus() {
    const TTexturesStatus Status = GetTexturesStatus(FSkinPackages);
    if (!Status.CanProceed) {
        LabelStatusTextures->SetCaption(
            LocalizeText(this, Status.Message->Key, FromUtf8(Status.Message->Default)));
        LabelStatusTextures->show();
        ButtonNext->setEnabled(false);
        return;
    }
    LabelStatusTextures->hide();
    ButtonNext->setEnabled(true);
}

bool TFormMain::SelectPackage(TSkinPackages& Entry, const QString& PackageFile) {
    const fs::path File = ToPath(QFileInfo(PackageFile).absoluteFilePath()).lexically_normal();
    return polyforge::SelectPackage(Entry, File.string());
}

// The table.

TSkinPackages* TFormMain::CurrentEntry() {
    const int Row = StringGridTextures->currentRow();
    if (Searching() || Row < 0 || Row >= static_cast<int>(FSkinPackages.size()))
        return nullptr;
    return &FSkinPackages[static_cast<std::size_t>(Row)];
}

void TFormMain::StringGridTexturesDrawCell(QPainter& Canvas, const QRect& Cell, int Row,
                                           int Column, bool Focused) {
    const QPalette& Colours = StringGridTextures->palette();
    Canvas.fillRect(Cell, Colours.color(Focused ? QPalette::Highlight : QPalette::Base));
    QColor Pen = Colours.color(Focused ? QPalette::HighlightedText : QPalette::Text);
    int Left = Cell.left() + KTextOffset;
    if (Column == 0 && Row < static_cast<int>(FSkinPackages.size())) {
        const int Count = std::min(FSkinPackages[static_cast<std::size_t>(Row)].Count(), KMaxStatusImage);
        Canvas.drawPixmap(Cell.left() + 1, Cell.top() + 1, FImageListPackage->Image(Count));
        Left = Cell.left() + KImageTextOffset;
    } else if (Column == 2) {
        Pen = Colours.color(QPalette::Disabled, QPalette::Text);
    }
    const QTableWidgetItem* Item = StringGridTextures->item(Row, Column);
    if (!Item)
        return;
    Canvas.setClipRect(Cell);
    Canvas.setPen(Pen);
    const QFontMetrics Metrics(Canvas.font());
    Canvas.drawText(Left + KTextMargin, Cell.top() + KTextMargin + Metrics.ascent(), Item->text());
}

bool TFormMain::StringGridTexturesSelectCell(int, int Column) const {
    return Column == TTextureGrid::KCurrentColumn;
}

bool TFormMain::StringGridTexturesKeyDown(QKeyEvent* Event) {
    const bool Open = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter ||
                      Event->key() == Qt::Key_Menu ||
                      (Event->key() == Qt::Key_F10 && (Event->modifiers() & Qt::ShiftModifier));
    if (Open)
        ShowPackageMenu();
    return Open;
}

void TFormMain::StringGridTexturesMouseDown(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
        return;
    const int Row = StringGridTextures->RowAt(Event->position().toPoint());
    if (Row < 0)
        return;
    StringGridTextures->setCurrentCell(Row, TTextureGrid::KCurrentColumn);
    StringGridTextures->setFocus(Qt::MouseFocusReason);
}

void TFormMain::StringGridTexturesMouseUp(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
        return;
    const QPoint Point = Event->position().toPoint();
    if (StringGridTextures->ColumnAt(Point) >= 0 &&
        StringGridTextures->RowAt(Point) == StringGridTextures->currentRow() &&
        StringGridTextures->currentRow() >= 0)
        ShowPackageMenu();
}

void TFormMain::ShowPackageMenu() {
    TSkinPackages* Entry = CurrentEntry();
    if (!Entry || SameText(Entry->TextureName, "None"))
        return;
    BuildPackageMenu(*Entry);
    // Right under the package cell, starting at its middle.
    const QRect Cell = StringGridTextures->CellRect(StringGridTextures->currentRow(),
                                                    TTextureGrid::KCurrentColumn);
    const QPoint Corner(Cell.left() + Cell.width() / 2, Cell.top() + Cell.height());
    PopupMenuTextures->popup(StringGridTextures->viewport()->mapToGlobal(Corner));
}

void TFormMain::BuildPackageMenu(TSkinPackages& Entry) {
    for (QAction* Item : PopupMenuTextures->actions()) {
        if (TPackageMenu::Tag(Item) < 0)
            break;
        PopupMenuTextures->removeAction(Item);
        delete Item;
    }
    int ThumbnailWidth = 0;
    for (int Index = 0; Index < Entry.Count(); ++Index) {
        const auto& Thumbnail = Entry.Thumbnails[static_cast<std::size_t>(Index)];
        const QPixmap Picture = Thumbnail ? BitmapToPixmap(*Thumbnail) : FNoThumbnail;
        auto* Item = new QAction(
            MenuCaption(Format(QStringLiteral("%s.%s"),
                               BaseName(Entry.PackageFiles[static_cast<std::size_t>(Index)]),
                               FromUtf8(Entry.TextureName))),
            PopupMenuTextures);
        Item->setCheckable(true);
        Item->setChecked(Index == Entry.Selected);
        Item->setProperty("Tag", Index);
        Item->setProperty("Picture", QVariant::fromValue(Picture));
        PopupMenuTextures->insertAction(MenuItemTexturesSeparator, Item);
        ThumbnailWidth = std::max(ThumbnailWidth, Picture.width());
    }
    PopupMenuTextures->ThumbnailWidth = ThumbnailWidth;
}

void TFormMain::PopupMenuTexturesClick(QAction* Item) {
    TSkinPackages* Entry = CurrentEntry();
    const int Index = TPackageMenu::Tag(Item);
    if (!Entry || Index < 0 || Index >= Entry->Count())
        return;
    SelectPackage(*Entry, FromUtf8(Entry->PackageFiles[static_cast<std::size_t>(Index)]));
    StringGridTextures->item(StringGridTextures->currentRow(), 1)->setText(BaseName(Entry->SelectedFile()));
    UpdateTextureStatus();
}

void TFormMain::MenuItemTexturesBrowseClick() {
    TSkinPackages* Entry = CurrentEntry();
    if (!Entry)
        return;
    const int Row = StringGridTextures->currentRow();
    if (Entry->Count() > 0)
        OpenDialogTexture->selectFile(FromUtf8(Entry->SelectedFile()));
    else
        OpenDialogTexture->selectFile(QString());
    const auto File = FContext.Desktop.OpenFile(*OpenDialogTexture);
    if (!File)
        return;
    repaint();
    if (SelectPackage(*Entry, *File))
        StringGridTextures->item(Row, 1)->setText(BaseName(Entry->SelectedFile()));
    else
        FContext.Desktop.ShowError(this, Text("MessageErrorTextureLoad(Browse)"));
    StringGridTextures->viewport()->update();
    UpdateTextureStatus();
}

// Next.

void TFormMain::ButtonNextClick() {
    if (PageIndex() == 0)
        NextOnPageOne();
    else if (PageIndex() == 1)
        NextOnPageTwo();
}

bool TFormMain::NextOnPageOne() {
    ButtonNext->setEnabled(false);
    if (const int Failed = LoadChosenSkins(*FMesh, FSkinPackages); Failed >= 0) {
        const TSkinPackages& Entry = FSkinPackages[static_cast<std::size_t>(Failed)];
        FContext.Desktop.ShowError(this, Format(Text("MessageErrorTextureLoad(Proceed)"),
                                                FromUtf8(Entry.TextureName),
                                                FromUtf8(Entry.SelectedFile())));
        return false;
    }
    try {
        ReadPrefabAgain(*FMesh, GamePath(EditPrefab->text()));
    } catch (const std::exception&) {
        FContext.Desktop.ShowError(this, Text("MessageErrorPrefabLoad"));
        return false;
    }
    const std::string Class = MakeIdentifier(ExtractBaseName(ToUtf8(EditPrefab->text())), "Deco");
    EditExportClass->setText(FromUtf8(Class));
    EditExportPackage->setText(FromUtf8(IsIdentifierName(FOptions.DefaultPackage) ? FOptions.DefaultPackage
                                                                                 : Class));
    EditExportChange(EditExportPackage);
    SetPageIndex(1);
    // An open preview follows the texture choices just made.
    if (FFormPreview && FFormPreview->isVisible())
        ButtonPreviewClick();
    return true;
}

bool TFormMain::NextOnPageTwo() {
    const std::string Package = ToUtf8(EditExportPackage->text());
    const std::string Class = ToUtf8(EditExportClass->text());
    const fs::path Game = PathFromUtf8(FUnrealDirectory);
    try {
        // Nothing to write is no success: page three would list files that do not exist.
        if (FMesh->TriangleCount() == 0)
            throw EInOutError("the prefab yields no triangle");
        FMesh->SaveMesh(ResolveGamePath(Game, Package), Class, "Decoration",
                        CheckBoxExportCollision->isChecked(), moCenter,
                        std::string("Made with Polyforge ") + POLYFORGE_VERSION);
    } catch (const std::exception&) {
        FContext.Desktop.ShowError(this, Text("MessageErrorMeshSave"));
        return false;
    }
    if (RadioButtonExportDecoration->isChecked()) {
        TFormCompile* Compile = FormCompile;
        if (!Compile) {
            if (!FOwnFormCompile)
                FOwnFormCompile =
                    std::make_unique<TFormCompile>(this, FContext.Desktop, FContext.ProgramFile);
            Compile = FOwnFormCompile.get();
        }
        Compile->MainForm = this;
        Compile->PackageName = Package;
        Compile->EditPackages =
            CollectEditPackages(ResolveGamePath(ResolveGamePath(Game, Package), "Classes"));
        if (Compile->Compile() != mrOk)
            return false;
    }
    ShowDonePage();
    SetPageIndex(2);
    return true;
}

void TFormMain::ButtonPreviewClick() {
    if (!FFormPreview) {
        FFormPreview = std::make_unique<TFormPreview>(this, FContext.ProgramFile);
        // The cylinder follows the collision option while the window is open.
        connect(CheckBoxExportCollision, &QCheckBox::toggled, FFormPreview.get(), [this](bool On) {
            FFormPreview->ViewPreview->Options.CollisionCylinder = On;
            FFormPreview->ViewPreview->update();
        });
    }
    try {
        FFormPreview->SetMesh(*FMesh, CheckBoxExportCollision->isChecked());
    } catch (const std::exception& Error) {
        FContext.Desktop.ShowError(this, Format(Text("MessageErrorPreview"), FromUtf8(Error.what())));
        return;
    }
    FFormPreview->show();
    FFormPreview->raise();
    FFormPreview->activateWindow();
}

void TFormMain::ShowDonePage() {
    const bool Model = RadioButtonExportModel->isChecked();
    PanelDoneModel->setVisible(Model);
    for (QWidget* Control :
         std::initializer_list<QWidget*>{PanelDoneDecoration, LabelCaptionFilePackage, EditFilePackage,
                                         LabelDescriptionPackage1, LabelDescriptionPackage2})
        Control->setVisible(!Model);
    const QString P = EditExportPackage->text();
    const QString C = EditExportClass->text();
    const QString Separator = QDir::separator();
    EditFileCode->setText(P + Separator + QStringLiteral("Classes") + Separator + C + QStringLiteral(".uc"));
    EditFileModel1->setText(P + Separator + QStringLiteral("Models") + Separator + C + QStringLiteral("_a.3d"));
    EditFileModel2->setText(P + Separator + QStringLiteral("Models") + Separator + C + QStringLiteral("_d.3d"));
    EditFilePackage->setText(QStringLiteral("System") + Separator + P + QStringLiteral(".u"));
    LabelDescriptionPackage1->SetCaption(Format(Text("LabelDescriptionPackage1"), P));
}

} // namespace polyforge
