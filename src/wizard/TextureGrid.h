#pragma once
// The texture table's grid: three columns of text that its owner draws cell by cell, keys
// and mouse buttons handed to its owner, which also decides which cells can be current.

#include <functional>
#include <QTableWidget>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace polyforge {

class TTextureGrid : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int KCurrentColumn = 1;

    explicit TTextureGrid(QWidget* Parent);

    // Draws one cell; Focused is the current cell of a grid that has the focus.
    std::function<void(QPainter& Canvas, const QRect& Cell, int Row, int Column, bool Focused)>
        OnDrawCell;
    // Whether a cell may become the current one; another column of its row takes it then.
    std::function<bool(int Row, int Column)> OnSelectCell;
    // True when the key was taken.
    std::function<bool(QKeyEvent* Event)> OnKeyDown;
    std::function<void(QMouseEvent* Event)> OnMouseDown;
    std::function<void(QMouseEvent* Event)> OnMouseUp;

    // The row and column under a point of the viewport, or -1.
    int RowAt(const QPoint& Point) const;
    int ColumnAt(const QPoint& Point) const;
    // The rectangle of a cell in the viewport's coordinates.
    QRect CellRect(int Row, int Column) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

} // namespace polyforge
