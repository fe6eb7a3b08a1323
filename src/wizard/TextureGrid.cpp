#include "wizard/TextureGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace polyforge {

namespace {

// Hands every cell to the grid's owner; the grid draws nothing of its own.
class TCellPainter : public QStyledItemDelegate {
public:
    explicit TCellPainter(TTextureGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        if (!FGrid->OnDrawCell)
            return;
        const bool focused = FGrid->hasFocus() && FGrid->currentIndex() == Index;
        Painter->save();
        Painter->setFont(FGrid->font());
        FGrid->OnDrawCell(*Painter, Option.rect, Index.row(), Index.column(), focused);
        Painter->restore();
    }

private:
    TTextureGrid* FGrid;
};

} // namespace

TTextureGrid::TTextureGrid(QWidget* Parent) : QTableWidget(0, 3, Parent) {
    setItemDelegate(new TCellPainter(this));
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A cell the owner refuses hands the current cell to the package column of its row.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int Row, int Column, int, int) {
        if (Row >= 0 && Column != KCurrentColumn && OnSelectCell && !OnSelectCell(Row, Column))
            setCurrentCell(Row, KCurrentColumn);
    });
}

int TTextureGrid::RowAt(const QPoint& Point) const {
    return rowAt(Point.y());
}

int TTextureGrid::ColumnAt(const QPoint& Point) const {
    return columnAt(Point.x());
}

QRect TTextureGrid::CellRect(int Row, int Column) const {
    return visualRect(model()->index(Row, Column));
}

void TTextureGrid::keyPressEvent(QKeyEvent* Event) {
    if (OnKeyDown && OnKeyDown(Event)) {
        Event->accept();
        return;
    }
    QTableWidget::keyPressEvent(Event);
}

void TTextureGrid::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown)
        OnMouseDown(Event);
    Event->accept();
}

void TTextureGrid::mouseReleaseEvent(QMouseEvent* Event) {
    if (OnMouseUp)
        OnMouseUp(Event);
    Event->accept();
}

void TTextureGrid::mouseMoveEvent(QMouseEvent* Event) {
    // No drag selection: the current cell follows clicks only.
    Event->accept();
}

void TTextureGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
    Event->accept();
}

} // namespace polyforge
