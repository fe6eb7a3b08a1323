// Page one, the texture table: its rows filled from the search, how it draws and answers
// the mouse and keys, and the package menu that changes a row's choice.

#include "platform/QtText.h"
#include "support/PathText.h"
#include "support/TextCase.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"
#include "wizard/LocalizeForm.h"
#include "wizard/PackageMenu.h"
#include "wizard/TextureGrid.h"

#include <algorithm>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

namespace polyforge {

namespace fs = std::filesystem;

namespace {

constexpr int KMaxStatusImage = 2;
constexpr int KImageTextOffset = 18; // column 0: the text starts behind the status image
constexpr int KTextOffset = 4;       // columns 1 and 2
constexpr int KTextMargin = 2;       // the text itself, right of and below its start

// A package as the table and the menu name it: its file name without the extension.
QString PackageName(const std::string& File) {
    return FromPath(PathFromUtf8(File).stem());
}

// A caption as a menu shows it: "&" is no mnemonic here.
QString MenuCaption(QString Text) {
    return Text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The status column is set apart from the names in a softer colour, yet one that reads
// well: the grey of disabled text alone is too pale on the table's white.
QColor StatusTextColour(const QPalette& Colours) {
    const QColor text = Colours.color(QPalette::Text);
    const QColor grey = Colours.color(QPalette::Disabled, QPalette::Text);
    constexpr double KGreyShare = 0.45;
    const auto mix = [&](int Text, int Grey) {
        return static_cast<int>(Text + (Grey - Text) * KGreyShare + 0.5);
    };
    return QColor(mix(text.red(), grey.red()), mix(text.green(), grey.green()),
                  mix(text.blue(), grey.blue()));
}

} // namespace

void TFormMain::StringGridTexturesResize() {
    int sum = 0;
    const int last = StringGridTextures->columnCount() - 1;
    for (int column = 0; column < last; ++column) {
        const int width = HeaderControlTextures->sectionSize(column);
        StringGridTextures->setColumnWidth(column, width);
        sum += width;
    }
    StringGridTextures->setColumnWidth(last, StringGridTextures->viewport()->width() - sum);
}

void TFormMain::FillTextureTable() {
    StringGridTextures->clearContents();
    StringGridTextures->setRowCount(static_cast<int>(FSkinPackages.size()));
    for (int row = 0; row < static_cast<int>(FSkinPackages.size()); ++row) {
        const TSkinPackages& entry = FSkinPackages[static_cast<std::size_t>(row)];
        const TLocalText status = TextureStatusText(entry);
        const QString package = entry.Count() == 0 ? QString() : PackageName(entry.SelectedFile());
        StringGridTextures->setItem(row, 0, new QTableWidgetItem(FromGameText(entry.TextureName)));
        StringGridTextures->setItem(row, 1, new QTableWidgetItem(package));
        StringGridTextures->setItem(
            row, 2, new QTableWidgetItem(LocalizeText(this, status.Key, FromUtf8(status.Default))));
    }
    if (!FSkinPackages.empty())
        StringGridTextures->setCurrentCell(0, TTextureGrid::KCurrentColumn);
}

void TFormMain::UpdateTextureStatus() {
    const TTexturesStatus status = GetTexturesStatus(FSkinPackages);
    if (!status.CanProceed) {
        LabelStatusTextures->SetCaption(
            LocalizeText(this, status.Message->Key, FromUtf8(status.Message->Default)));
        LabelStatusTextures->show();
        ButtonNext->setEnabled(false);
        return;
    }
    LabelStatusTextures->hide();
    ButtonNext->setEnabled(true);
}

bool TFormMain::SelectPackage(TSkinPackages& Entry, const QString& PackageFile) {
    const fs::path file = ToPath(QFileInfo(PackageFile).absoluteFilePath()).lexically_normal();
    return polyforge::SelectPackage(Entry, file.string()).Selected();
}

TSkinPackages* TFormMain::CurrentEntry() {
    const int row = StringGridTextures->currentRow();
    if (Searching() || row < 0 || row >= static_cast<int>(FSkinPackages.size()))
        return nullptr;
    return &FSkinPackages[static_cast<std::size_t>(row)];
}

void TFormMain::StringGridTexturesDrawCell(QPainter& Canvas, const QRect& Cell, int Row, int Column,
                                           bool Focused) {
    const QPalette& colours = StringGridTextures->palette();
    Canvas.fillRect(Cell, colours.color(Focused ? QPalette::Highlight : QPalette::Base));
    QColor pen = colours.color(Focused ? QPalette::HighlightedText : QPalette::Text);
    int left = Cell.left() + KTextOffset;
    if (Column == 0 && Row < static_cast<int>(FSkinPackages.size())) {
        const int count =
            std::min(FSkinPackages[static_cast<std::size_t>(Row)].Count(), KMaxStatusImage);
        Canvas.drawPixmap(Cell.left() + 1, Cell.top() + 1, FImageListPackage->Image(count));
        left = Cell.left() + KImageTextOffset;
    } else if (Column == 2) {
        pen = StatusTextColour(colours);
    }
    const QTableWidgetItem* item = StringGridTextures->item(Row, Column);
    if (!item)
        return;
    Canvas.setClipRect(Cell);
    Canvas.setPen(pen);
    const QFontMetrics metrics(Canvas.font());
    Canvas.drawText(left + KTextMargin, Cell.top() + KTextMargin + metrics.ascent(), item->text());
}

bool TFormMain::StringGridTexturesSelectCell(int, int Column) const {
    return Column == TTextureGrid::KCurrentColumn;
}

bool TFormMain::StringGridTexturesKeyDown(QKeyEvent* Event) {
    const bool open = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter ||
                      Event->key() == Qt::Key_Menu ||
                      (Event->key() == Qt::Key_F10 && (Event->modifiers() & Qt::ShiftModifier));
    if (open)
        ShowPackageMenu();
    return open;
}

void TFormMain::StringGridTexturesMouseDown(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
        return;
    const int row = StringGridTextures->RowAt(Event->position().toPoint());
    if (row < 0)
        return;
    StringGridTextures->setCurrentCell(row, TTextureGrid::KCurrentColumn);
    StringGridTextures->setFocus(Qt::MouseFocusReason);
}

void TFormMain::StringGridTexturesMouseUp(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
        return;
    const QPoint point = Event->position().toPoint();
    if (StringGridTextures->ColumnAt(point) >= 0 &&
        StringGridTextures->RowAt(point) == StringGridTextures->currentRow() &&
        StringGridTextures->currentRow() >= 0)
        ShowPackageMenu();
}

void TFormMain::ShowPackageMenu() {
    TSkinPackages* entry = CurrentEntry();
    if (!entry || SameText(entry->TextureName, "None"))
        return;
    BuildPackageMenu(*entry);
    // Right under the package cell, starting at its middle.
    const QRect cell = StringGridTextures->CellRect(StringGridTextures->currentRow(),
                                                    TTextureGrid::KCurrentColumn);
    const QPoint corner(cell.left() + cell.width() / 2, cell.top() + cell.height());
    PopupMenuTextures->popup(StringGridTextures->viewport()->mapToGlobal(corner));
}

void TFormMain::BuildPackageMenu(TSkinPackages& Entry) {
    for (QAction* item : PopupMenuTextures->actions()) {
        if (TPackageMenu::Tag(item) < 0)
            break;
        PopupMenuTextures->removeAction(item);
        delete item;
    }
    int thumbnailWidth = 0;
    for (int index = 0; index < Entry.Count(); ++index) {
        const auto& thumbnail = Entry.Thumbnails[static_cast<std::size_t>(index)];
        const QPixmap picture = thumbnail ? BitmapToPixmap(*thumbnail) : FNoThumbnail;
        const QString caption =
            FillPlaceholders(QStringLiteral("%s.%s"),
                             PackageName(Entry.PackageFiles[static_cast<std::size_t>(index)]),
                             FromGameText(Entry.TextureName));
        auto* item = new QAction(MenuCaption(caption), PopupMenuTextures);
        item->setCheckable(true);
        item->setChecked(index == Entry.Selected);
        item->setProperty("Tag", index);
        item->setProperty("Picture", QVariant::fromValue(picture));
        PopupMenuTextures->insertAction(MenuItemTexturesSeparator, item);
        thumbnailWidth = std::max(thumbnailWidth, picture.width());
    }
    PopupMenuTextures->ThumbnailWidth = thumbnailWidth;
}

void TFormMain::PopupMenuTexturesClick(QAction* Item) {
    TSkinPackages* entry = CurrentEntry();
    const int index = TPackageMenu::Tag(Item);
    if (!entry || index < 0 || index >= entry->Count())
        return;
    // By the candidate's place: two candidates may differ only in the case of their names.
    entry->Selected = index;
    StringGridTextures->item(StringGridTextures->currentRow(), 1)
        ->setText(PackageName(entry->SelectedFile()));
    UpdateTextureStatus();
}

void TFormMain::MenuItemTexturesBrowseClick() {
    TSkinPackages* entry = CurrentEntry();
    if (!entry)
        return;
    const int row = StringGridTextures->currentRow();
    if (entry->Count() > 0)
        OpenDialogTexture->selectFile(FromPath(entry->SelectedFile()));
    else
        OpenDialogTexture->selectFile(QString());
    const auto file = FContext.Desktop.OpenFile(*OpenDialogTexture);
    if (!file)
        return;
    repaint();
    if (SelectPackage(*entry, *file))
        StringGridTextures->item(row, 1)->setText(PackageName(entry->SelectedFile()));
    else
        FContext.Desktop.ShowError(this, Text("MessageErrorTextureLoad(Browse)"));
    StringGridTextures->viewport()->update();
    UpdateTextureStatus();
}

} // namespace polyforge
