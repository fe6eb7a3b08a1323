#include "wizard/Controls.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>

#include <algorithm>

namespace polyforge {

TLabel::TLabel(QWidget* Parent, bool AutoSize) : QLabel(Parent), FAutoSize(AutoSize) {
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& Text) {
    setText(Text);
    if (FAutoSize)
        adjustSize();
}

TBevel::TBevel(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setPen(palette().color(QPalette::Dark));
    Painter.drawLine(0, 0, width() - 1, 0);
    Painter.setPen(palette().color(QPalette::Light));
    Painter.drawLine(0, 1, width() - 1, 1);
}

TTabSheet::TTabSheet(QTabWidget* PageControl, const QString& Caption)
    : QWidget(PageControl), FPageControl(PageControl) {
    FPageControl->addTab(this, Caption);
}

QString TTabSheet::Caption() const {
    return FPageControl->tabText(FPageControl->indexOf(this));
}

void TTabSheet::SetCaption(const QString& Text) {
    FPageControl->setTabText(FPageControl->indexOf(this), Text);
}

void TTabSheet::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (OnShow)
        OnShow();
}

TImageList::TImageList(QObject* Parent, int Width, int Height)
    : QObject(Parent), FWidth(Width), FHeight(Height) {}

namespace {

QPixmap BlankImage(int Size) {
    QPixmap Image(Size, Size);
    Image.fill(Qt::transparent);
    return Image;
}

} // namespace

QPixmap MakeCrossImage(int Size) {
    QPixmap Image = BlankImage(Size);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    const qreal Margin = Size * 0.22;
    QPen Pen(QColor(204, 0, 0), Size * 0.19, Qt::SolidLine, Qt::RoundCap);
    Painter.setPen(Pen);
    Painter.drawLine(QPointF(Margin, Margin), QPointF(Size - Margin, Size - Margin));
    Painter.drawLine(QPointF(Size - Margin, Margin), QPointF(Margin, Size - Margin));
    return Image;
}

QPixmap MakeCheckImage(int Size) {
    QPixmap Image = BlankImage(Size);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath Path;
    Path.moveTo(Size * 0.18, Size * 0.52);
    Path.lineTo(Size * 0.42, Size * 0.76);
    Path.lineTo(Size * 0.84, Size * 0.24);
    QPen Pen(QColor(0, 150, 0), Size * 0.19, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    Painter.setPen(Pen);
    Painter.drawPath(Path);
    return Image;
}

namespace {

struct TWindowFace {
    QString Family;
    int Stretch = 100;
};

// The window's texts were laid out for Tahoma, a narrow face. Another face is narrowed just
// enough that the widest lines of the design keep within the page's margins.
TWindowFace ChooseWindowFace() {
    // A Tahoma of another maker (wine's) may still run wider than the design's.
    const QString Tahoma = QStringLiteral("Tahoma");
    TWindowFace Face{QFontDatabase::families().contains(Tahoma)
                         ? Tahoma
                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                     100};
    QFont Font(Face.Family);
    Font.setPixelSize(11);
    const QFontMetrics Metrics(Font);
    constexpr int KLineWidth = 360;
    int Widest = 0;
    for (const char* Line :
         {"This tool makes it easy to convert UnrealEd prefabs to meshes. Start by",
          "now modify and animate it using a modeling application of your choice, or",
          "you can add UnrealScript code to its class to give it in-game functionality.",
          "Enter the name of a prefab file, or drag-and-drop it onto this edit field."})
        Widest = std::max(Widest, Metrics.horizontalAdvance(QString::fromLatin1(Line)));
    if (Widest > KLineWidth)
        Face.Stretch = std::max(75, KLineWidth * 100 / Widest);
    return Face;
}

} // namespace

QFont WindowFont(int PixelHeight, bool Bold) {
    static const TWindowFace Face = ChooseWindowFace();
    QFont Font(Face.Family);
    Font.setPixelSize(PixelHeight);
    if (Face.Stretch != 100)
        Font.setStretch(Face.Stretch);
    Font.setBold(Bold);
    return Font;
}

} // namespace polyforge
