#include "wizard/PackageMenu.h"

#include "packages/Bitmap.h"
#include "wizard/Controls.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace polyforge {

namespace {

// Leaves every item but the owner-drawn ones to the application's style.
class TPackageMenuStyle : public QProxyStyle {
public:
    explicit TPackageMenuStyle(const TPackageMenu* Menu) : FMenu(Menu) {}

    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override {
        const QSize Proposed = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        if (const QAction* Action = OwnerDrawn(Type == CT_MenuItem, Option))
            return FMenu->PopupMenuTexturesMeasureItem(Action, Option->fontMetrics, Proposed);
        return Proposed;
    }

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        if (const QAction* Action = OwnerDrawn(Element == CE_MenuItem, Option)) {
            Painter->save();
            FMenu->PopupMenuTexturesDrawItem(*Painter, Action, Option->rect,
                                              (Option->state & State_Selected) != 0);
            Painter->restore();
            return;
        }
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
    }

private:
    static const QAction* OwnerDrawn(bool MenuItem, const QStyleOption* Option) {
        if (!MenuItem)
            return nullptr;
        const auto* Action = qobject_cast<const QAction*>(Option->styleObject);
        if (!Action || Action->isSeparator() || !Action->property("Tag").isValid())
            return nullptr;
        return Action;
    }

    const TPackageMenu* FMenu;
};

} // namespace

TMenuItemLayout LayoutMenuItem(const QRect& Item, int TextHeight, bool Candidate,
                               const QSize& Picture, int ThumbnailWidth, const QSize& Check) {
    const int L = Item.left();
    const int T = Item.top();
    const int B = Item.top() + Item.height(); // the bottom edge, outside the item as drawn
    const int C = Check.width();
    TMenuItemLayout Layout;
    Layout.Check = QPoint(L + 2, (T + B - Check.height()) / 2);
    if (!Candidate) {
        Layout.Caption = QPoint(L + C + 4, (T + B - TextHeight) / 2 - 1);
        return Layout;
    }
    Layout.Caption = QPoint(L + ThumbnailWidth + C + 14, (T + B - TextHeight) / 2);
    const int W = Picture.width();
    const int V = Picture.height();
    const int Left = L + (ThumbnailWidth - W) / 2 + C + 4;
    const int Top = (T + B - V) / 2 - 2;
    Layout.Frame = QRect(Left, Top, W + 4, V + 4);
    Layout.Picture = QRect(Left + 2, Top + 2, W, V);
    return Layout;
}

QSize MeasureMenuItem(int TextWidth, int TextHeight, bool Candidate, const QSize& Picture,
                      int ThumbnailWidth, int CheckWidth, const QSize& Proposed) {
    if (!Candidate)
        return QSize(TextWidth + CheckWidth, Proposed.height());
    return QSize(TextWidth + ThumbnailWidth + CheckWidth + 16,
                 std::max(TextHeight + 6, Picture.height() + 12));
}

QPixmap BitmapToPixmap(const TBitmap& Bitmap) {
    QImage Image(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB888);
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        uchar* Row = Image.scanLine(Y);
        for (int32_t X = 0; X < Bitmap.Width(); ++X) {
            const TRGB Colour = Bitmap.Pixel(X, Y);
            *Row++ = Colour.R;
            *Row++ = Colour.G;
            *Row++ = Colour.B;
        }
    }
    return QPixmap::fromImage(Image);
}

QPixmap MakeMenuCheckMark(const QWidget* Menu) {
    // The size the style gives a menu's check indicator; the glyph is the style's own when
    // it draws one, else a plain tick.
    const int Width = std::max(8, Menu->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Menu) - 2);
    const int Height = std::max(8, Menu->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, Menu) - 2);
    QImage Mask(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Mask.fill(Qt::transparent);
    {
        QPainter Painter(&Mask);
        QStyleOption Option;
        Option.initFrom(Menu);
        Option.rect = QRect(0, 0, Width, Height);
        Option.state = QStyle::State_On | QStyle::State_Enabled;
        Option.palette.setColor(QPalette::Text, Qt::black);
        Option.palette.setColor(QPalette::WindowText, Qt::black);
        Option.palette.setColor(QPalette::ButtonText, Qt::black);
        Menu->style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &Option, &Painter, Menu);
    }
    bool Drawn = false;
    for (int Y = 0; Y < Height && !Drawn; ++Y)
        for (int X = 0; X < Width && !Drawn; ++X)
            Drawn = qAlpha(Mask.pixel(X, Y)) != 0;
    if (!Drawn) {
        // Only the shape counts: the mask is drawn in the item's text colour.
        QPainter Painter(&Mask);
        const int Side = std::min(Width, Height);
        Painter.drawPixmap((Width - Side) / 2, (Height - Side) / 2, MakeCheckImage(Side));
    }
    return QPixmap::fromImage(Mask);
}

TPackageMenu::TPackageMenu(QWidget* Parent) : QMenu(Parent) {
    auto* Style = new TPackageMenuStyle(this);
    Style->setParent(this);
    setStyle(Style);
}

int TPackageMenu::Tag(const QAction* Action) {
    return Action->property("Tag").toInt();
}

QPixmap TPackageMenu::Picture(const QAction* Action) {
    return Action->property("Picture").value<QPixmap>();
}

void TPackageMenu::initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const {
    QMenu::initStyleOption(Option, Action);
    Option->styleObject = const_cast<QAction*>(Action);
    // The separator's caption "-" is its name in the language files, not a section title.
    if (Action->isSeparator())
        Option->text.clear();
}

QSize TPackageMenu::PopupMenuTexturesMeasureItem(const QAction* Action,
                                                  const QFontMetrics& Metrics,
                                                  const QSize& Proposed) const {
    const QString Caption = Action->text();
    return MeasureMenuItem(Metrics.horizontalAdvance(Caption), Metrics.height(), Tag(Action) >= 0,
                           Picture(Action).size(), ThumbnailWidth, CheckBitmap.width(), Proposed);
}

void TPackageMenu::PopupMenuTexturesDrawItem(QPainter& Canvas, const QAction* Action,
                                             const QRect& Item, bool Selected) const {
    const QPalette& Colours = palette();
    const QColor Brush = Colours.color(Selected ? QPalette::Highlight : QPalette::Window);
    const QColor Pen = Colours.color(Selected ? QPalette::HighlightedText : QPalette::WindowText);
    Canvas.fillRect(Item, Brush);
    const QFontMetrics Metrics(font());
    const bool Candidate = Tag(Action) >= 0;
    const QPixmap Image = Picture(Action);
    const TMenuItemLayout Layout = LayoutMenuItem(Item, Metrics.height(), Candidate, Image.size(),
                                                  ThumbnailWidth, CheckBitmap.size());
    Canvas.setFont(font());
    Canvas.setPen(Pen);
    Canvas.drawText(Layout.Caption + QPoint(0, Metrics.ascent()), Action->text());
    if (Candidate) {
        // A sunken edge two pixels wide: shadow over light outside, dark over midlight inside.
        const QRect Outer = Layout.Frame;
        const QRect Inner = Outer.adjusted(1, 1, -1, -1);
        auto Edge = [&Canvas](const QRect& Box, const QColor& TopLeft, const QColor& BottomRight) {
            Canvas.fillRect(QRect(Box.left(), Box.top(), Box.width(), 1), TopLeft);
            Canvas.fillRect(QRect(Box.left(), Box.top(), 1, Box.height()), TopLeft);
            Canvas.fillRect(QRect(Box.left(), Box.bottom(), Box.width(), 1), BottomRight);
            Canvas.fillRect(QRect(Box.right(), Box.top(), 1, Box.height()), BottomRight);
        };
        Edge(Outer, Colours.color(QPalette::Mid), Colours.color(QPalette::Light));
        Edge(Inner, Colours.color(QPalette::Dark), Colours.color(QPalette::Midlight));
        Canvas.fillRect(Layout.Picture, Qt::black);
        Canvas.drawPixmap(Layout.Picture.topLeft(), Image);
    }
    if (Action->isChecked() && !CheckBitmap.isNull()) {
        // The mask takes the item's text colour, as a monochrome bitmap does.
        QPixmap Check(CheckBitmap.size());
        Check.fill(Qt::transparent);
        QPainter Tint(&Check);
        Tint.drawPixmap(0, 0, CheckBitmap);
        Tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        Tint.fillRect(Check.rect(), Pen);
        Tint.end();
        Canvas.drawPixmap(Layout.Check, Check);
    }
}

} // namespace polyforge
