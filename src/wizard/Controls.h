#pragma once
// Small controls the wizard's windows are built from where Qt has no exact counterpart: a
// label that sizes itself to its text, a bevel drawn as one top line, a page whose caption is
// its tab's text, an image list, and the window font.

#include <functional>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

class QTabWidget;

namespace polyforge {

// A label that keeps its size fitted to its text, also when the text is set by name
// through the property system (language files do that).
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE SetCaption)

public:
    explicit TLabel(QWidget* Parent, bool AutoSize = true);
    void SetCaption(const QString& Text);

private:
    bool FAutoSize;
};

// A section bevel: one etched line along its top edge.
class TBevel : public QWidget {
    Q_OBJECT

public:
    explicit TBevel(QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// A page of a tab widget whose caption is its tab's text; OnShow runs when it is shown.
class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ Caption WRITE SetCaption)

public:
    TTabSheet(QTabWidget* PageControl, const QString& Caption);
    QString Caption() const;
    void SetCaption(const QString& Text);

    std::function<void()> OnShow;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QTabWidget* FPageControl;
};

// A list of equally sized images, addressed by index.
class TImageList : public QObject {
    Q_OBJECT

public:
    TImageList(QObject* Parent, int Width, int Height);
    void Add(const QPixmap& Image) { FImages.push_back(Image); }
    int Count() const { return static_cast<int>(FImages.size()); }
    const QPixmap& Image(int Index) const { return FImages.at(static_cast<std::size_t>(Index)); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    int FWidth;
    int FHeight;
    std::vector<QPixmap> FImages;
};

// The status images of the texture table: a red cross and a green check mark.
QPixmap MakeCrossImage(int Size);
QPixmap MakeCheckImage(int Size);

// The windows' font: Tahoma where the system has it, else the system's sans-serif, at the
// given pixel height (Tahoma 8 pt is 11 pixels high).
QFont WindowFont(int PixelHeight, bool Bold = false);

} // namespace polyforge
