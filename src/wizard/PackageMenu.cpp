#include "wizard/PackageMenu.h"

#include "packages/Bitmap.h"
#include "wizard/Controls.h"

#include <algorithm>
#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace polyforge {

namespace {

// Leaves every item but the owner-drawn ones to the application's style.
class TPackageMenuStyle : public QProxyStyle {
public:
    explicit TPackageMenuStyle(const TPackageMenu* Menu) : FMenu(Menu) {}

    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override {
        const QSize proposed = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        if (const QAction* action = OwnerDrawn(Type == CT_MenuItem, Option))
            return FMenu->PopupMenuTexturesMeasureItem(action, Option->fontMetrics, proposed);
        return proposed;
    }

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        if (const QAction* action = OwnerDrawn(Element == CE_MenuItem, Option)) {
            Painter->save();
            FMenu->PopupMenuTexturesDrawItem(*Painter, action, Option->rect,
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
        const auto* action = qobject_cast<const QAction*>(Option->styleObject);
        if (!action || action->isSeparator() || !action->property("Tag").isValid())
            return nullptr;
        return action;
    }

    const TPackageMenu* FMenu;
};

} // namespace

TMenuItemLayout LayoutMenuItem(const QRect& Item, int TextHeight, bool Candidate,
                               const QSize& Picture, int ThumbnailWidth, const QSize& Check) {
    const int l = Item.left();
    const int t = Item.top();
    const int b = Item.top() + Item.height(); // the bottom edge, outside the item as drawn
    const int c = Check.width();
    TMenuItemLayout layout;
    layout.Check = QPoint(l + 2, (t + b - Check.height()) / 2);
    if (!Candidate) {
        layout.Caption = QPoint(l + c + 4, (t + b - TextHeight) / 2 - 1);
        return layout;
    }
    layout.Caption = QPoint(l + ThumbnailWidth + c + 14, (t + b - TextHeight) / 2);
    const int w = Picture.width();
    const int v = Picture.height();
    const int left = l + (ThumbnailWidth - w) / 2 + c + 4;
    const int top = (t + b - v) / 2 - 2;
    layout.Frame = QRect(left, top, w + 4, v + 4);
    layout.Picture = QRect(left + 2, top + 2, w, v);
    return layout;
}

QSize MeasureMenuItem(int TextWidth, int TextHeight, bool Candidate, const QSize& Picture,
                      int ThumbnailWidth, int CheckWidth, const QSize& Proposed) {
    if (!Candidate)
        return QSize(TextWidth + CheckWidth, Proposed.height());
    return QSize(TextWidth + ThumbnailWidth + CheckWidth + 16,
                 std::max(TextHeight + 6, Picture.height() + 12));
}

QPixmap BitmapToPixmap(const TBitmap& Bitmap) {
    QImage image(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB888);
    for (int32_t y = 0; y < Bitmap.Height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int32_t x = 0; x < Bitmap.Width(); ++x) {
            const TRGB colour = Bitmap.Pixel(x, y);
            *row++ = colour.R;
            *row++ = colour.G;
            *row++ = colour.B;
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap MakeMenuCheckMark(const QWidget* Menu) {
    // The size the style gives a menu's check indicator; the glyph is the style's own when
    // it draws one, else a plain tick.
    const int width =
        std::max(8, Menu->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Menu) - 2);
    const int height =
        std::max(8, Menu->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, Menu) - 2);
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        QStyleOption option;
        option.initFrom(Menu);
        option.rect = QRect(0, 0, width, height);
        option.state = QStyle::State_On | QStyle::State_Enabled;
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::WindowText, Qt::black);
        option.palette.setColor(QPalette::ButtonText, Qt::black);
        Menu->style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &option, &painter, Menu);
    }
    bool drawn = false;
    for (int y = 0; y < height && !drawn; ++y)
        for (int x = 0; x < width && !drawn; ++x)
            drawn = qAlpha(mask.pixel(x, y)) != 0;
    if (!drawn) {
        // Only the shape counts: the mask is drawn in the item's text colour.
        QPainter painter(&mask);
        const int side = std::min(width, height);
        painter.drawPixmap((width - side) / 2, (height - side) / 2, MakeCheckImage(side));
    }
    return QPixmap::fromImage(mask);
}

TPackageMenu::TPackageMenu(QWidget* Parent) : QMenu(Parent) {
    auto* style = new TPackageMenuStyle(this);
    style->setParent(this);
    setStyle(style);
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

QSize TPackageMenu::PopupMenuTexturesMeasureItem(const QAction* Action, const QFontMetrics& Metrics,
                                                 const QSize& Proposed) const {
    const QString caption = Action->text();
    return MeasureMenuItem(Metrics.horizontalAdvance(caption), Metrics.height(), Tag(Action) >= 0,
                           Picture(Action).size(), ThumbnailWidth, CheckBitmap.width(), Proposed);
}

void TPackageMenu::PopupMenuTexturesDrawItem(QPainter& Canvas, const QAction* Action,
                                             const QRect& Item, bool Selected) const {
    const QPalette& colours = palette();
    const QColor brush = colours.color(Selected ? QPalette::Highlight : QPalette::Window);
    const QColor pen = colours.color(Selected ? QPalette::HighlightedText : QPalette::WindowText);
    Canvas.fillRect(Item, brush);
    const QFontMetrics metrics(font());
    const bool candidate = Tag(Action) >= 0;
    const QPixmap image = Picture(Action);
    const TMenuItemLayout layout = LayoutMenuItem(Item, metrics.height(), candidate, image.size(),
                                                  ThumbnailWidth, CheckBitmap.size());
    Canvas.setFont(font());
    Canvas.setPen(pen);
    Canvas.drawText(layout.Caption + QPoint(0, metrics.ascent()), Action->text());
    if (candidate) {
        // A sunken edge two pixels wide: shadow over light outside, dark over midlight inside.
        const QRect outer = layout.Frame;
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        auto edge = [&Canvas](const QRect& Box, const QColor& TopLeft, const QColor& BottomRight) {
            Canvas.fillRect(QRect(Box.left(), Box.top(), Box.width(), 1), TopLeft);
            Canvas.fillRect(QRect(Box.left(), Box.top(), 1, Box.height()), TopLeft);
            Canvas.fillRect(QRect(Box.left(), Box.bottom(), Box.width(), 1), BottomRight);
            Canvas.fillRect(QRect(Box.right(), Box.top(), 1, Box.height()), BottomRight);
        };
        edge(outer, colours.color(QPalette::Mid), colours.color(QPalette::Light));
        edge(inner, colours.color(QPalette::Dark), colours.color(QPalette::Midlight));
        Canvas.fillRect(layout.Picture, Qt::black);
        Canvas.drawPixmap(layout.Picture.topLeft(), image);
    }
    if (Action->isChecked() && !CheckBitmap.isNull()) {
        // The mask takes the item's text colour, as a monochrome bitmap does.
        QPixmap check(CheckBitmap.size());
        check.fill(Qt::transparent);
        QPainter tint(&check);
        tint.drawPixmap(0, 0, CheckBitmap);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(check.rect(), pen);
        tint.end();
        Canvas.drawPixmap(layout.Check, check);
    }
}

} // namespace polyforge
