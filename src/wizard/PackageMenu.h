#pragma once
// The texture table's package menu: one item per candidate package with a picture of its
// texture, the pictures centred in one column and all captions starting at one x, a check
// mark before the chosen one, then a separator and "Browse...". Items are told apart by
// their "Tag" property: below 0 a fixed item, 0 or more a candidate.

#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QAction;
class QFontMetrics;
class QPainter;

namespace polyforge {

class TBitmap;

// Where the parts of one item go inside its rectangle.
struct TMenuItemLayout {
    QPoint Caption; // top-left of the caption text
    QRect Frame;    // the sunken frame around the picture (candidates only)
    QRect Picture;  // the picture itself, inside the frame
    QPoint Check;   // top-left of the check mark
};

// Item rectangle Item, caption text height TextHeight, picture size Picture (candidates),
// the menu's thumbnail column ThumbnailWidth and the check mark's size Check.
TMenuItemLayout LayoutMenuItem(const QRect& Item, int TextHeight, bool Candidate,
                               const QSize& Picture, int ThumbnailWidth, const QSize& Check);

// The size of an item: caption width TextWidth and height TextHeight; Proposed is what the
// style would give (a fixed item keeps its height).
QSize MeasureMenuItem(int TextWidth, int TextHeight, bool Candidate, const QSize& Picture,
                      int ThumbnailWidth, int CheckWidth, const QSize& Proposed);

// A candidate's picture from a thumbnail bitmap.
QPixmap BitmapToPixmap(const TBitmap& Bitmap);

// The system's menu check mark, as a mask drawn in the item's text colour.
QPixmap MakeMenuCheckMark(const QWidget* Menu);

class TPackageMenu : public QMenu {
    Q_OBJECT

public:
    explicit TPackageMenu(QWidget* Parent);

    // The widest picture among the candidate items; all captions start behind it.
    int ThumbnailWidth = 0;
    QPixmap CheckBitmap;

    static int Tag(const QAction* Action);
    // A candidate item's picture.
    static QPixmap Picture(const QAction* Action);

    // The measure and draw steps of the owner-drawn items.
    QSize PopupMenuTexturesMeasureItem(const QAction* Action, const QFontMetrics& Metrics,
                                       const QSize& Proposed) const;
    void PopupMenuTexturesDrawItem(QPainter& Canvas, const QAction* Action, const QRect& Item,
                                   bool Selected) const;

protected:
    // Hands the action to the style, which asks the two steps above for the owner-drawn items.
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;
};

} // namespace polyforge
