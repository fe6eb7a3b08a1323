#include "wizard/Controls.h"

#include <algorithm>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>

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
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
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
    QPixmap image(Size, Size);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QPixmap MakeCrossImage(int Size) {
    QPixmap image = BlankImage(Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = Size * 0.22;
    QPen pen(QColor(204, 0, 0), Size * 0.19, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(margin, margin), QPointF(Size - margin, Size - margin));
    painter.drawLine(QPointF(Size - margin, margin), QPointF(margin, Size - margin));
    return image;
}

QPixmap MakeCheckImage(int Size) {
    QPixmap image = BlankImage(Size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(Size * 0.18, Size * 0.52);
    path.lineTo(Size * 0.42, Size * 0.76);
    path.lineTo(Size * 0.84, Size * 0.24);
    QPen pen(QColor(0, 150, 0), Size * 0.19, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(path);
    return image;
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
    const QString tahoma = QStringLiteral("Tahoma");
    TWindowFace face{QFontDatabase::families().contains(tahoma)
                         ? tahoma
                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                     100};
    QFont font(face.Family);
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    constexpr int KLineWidth = 360;
    int widest = 0;
    for (const char* line :
         {"This tool makes it easy to convert UnrealEd prefabs to meshes. Start by",
          "now modify and animate it using a modeling application of your choice, or",
          "you can add UnrealScript code to its class to give it in-game functionality.",
          "Enter the name of a prefab file, or drag-and-drop it onto this edit field."})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(line)));
    if (widest > KLineWidth)
        face.Stretch = std::max(75, KLineWidth * 100 / widest);
    return face;
}

} // namespace

QFont WindowFont(int PixelHeight, bool Bold) {
    static const TWindowFace face = ChooseWindowFace();
    QFont font(face.Family);
    font.setPixelSize(PixelHeight);
    if (face.Stretch != 100)
        font.setStretch(face.Stretch);
    font.setBold(Bold);
    return font;
}

} // namespace polyforge
