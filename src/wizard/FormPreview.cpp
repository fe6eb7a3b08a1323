#include "wizard/FormPreview.h"

#include "app/MeshPreview.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "mesh/MeshReader.h"
#include "wizard/Controls.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"

#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace polyforge {

namespace {

constexpr int KFontHeight = 11; // Tahoma 8 pt
constexpr TPreviewView KViews[] = {pvFront, pvSide, pvTop, pvThreeQuarter};
constexpr const char* KViewKeys[] = {"ComboBoxView(Front)", "ComboBoxView(Side)",
                                     "ComboBoxView(Top)", "ComboBoxView(ThreeQuarter)",
                                     "ComboBoxView(Sheet)"};

} // namespace

TPreviewPane::TPreviewPane(QWidget* Parent)
    : QWidget(Parent),
      FWorker([this](const QImage& Frame, std::uint64_t Number, const TPreviewRequest& Request) {
          // Queued to the window's thread; dropped with the pane if it is gone by then.
          QMetaObject::invokeMethod(
              this, [this, Frame, Number, Request] { FrameFinished(Frame, Number, Request); },
              Qt::QueuedConnection);
      }) {
    setObjectName(QStringLiteral("ViewPreview"));
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    Camera = PreviewViewCamera(pvThreeQuarter);
}

void TPreviewPane::ChangeRenderer(const std::function<void(TPreviewRenderer&)>& Change) {
    FWorker.ChangeRenderer(Change);
    FAsked = 0; // whatever was asked for showed the old mesh
    update();
}

TPreviewRequest TPreviewPane::Wanted() const {
    const qreal ratio = devicePixelRatioF();
    TPreviewRequest request;
    request.Camera = Camera;
    request.Options = Options;
    request.Sheet = Sheet;
    request.Width =
        std::clamp(static_cast<int>(width() * ratio), 1, int{TPreviewRenderer::KMaxSide});
    request.Height =
        std::clamp(static_cast<int>(height() * ratio), 1, int{TPreviewRenderer::KMaxSide});
    return request;
}

void TPreviewPane::FrameFinished(const QImage& Frame, std::uint64_t Number,
                                 const TPreviewRequest& Request) {
    // An older frame that finished late still beats an older picture; never a newer one.
    if (Number <= FShown)
        return;
    FShown = Number;
    FPicture = Frame;
    FPictureSheet = Request.Sheet;
    update();
}

void TPreviewPane::paintEvent(QPaintEvent*) {
    const TPreviewRequest wanted = Wanted();
    if (FAsked == 0 || !(wanted == FAskedRequest)) {
        FAskedRequest = wanted;
        FAsked = FWorker.Ask(wanted);
    }
    QPainter painter(this);
    const QRect area = rect();
    if (FPicture.isNull()) {
        painter.fillRect(area,
                         QColor(Options.Background.R, Options.Background.G, Options.Background.B));
        return;
    }
    // While a new size is drawn, the last frame stretched to the window.
    painter.drawImage(area, FPicture);
    if (FPictureSheet)
        DrawSheetLabels(painter);
}

void TPreviewPane::DrawSheetLabels(QPainter& Painter) const {
    const int margin = 6;
    Painter.setFont(font());
    for (int i = 0; i < 4 && i < SheetLabels.size(); ++i) {
        const TSheetCell cell = PreviewSheetCell(i, width(), height());
        const QRect box(cell.X + margin, cell.Y + margin, cell.Width - 2 * margin,
                        cell.Height - 2 * margin);
        // A dark shadow keeps the label readable over any texture.
        Painter.setPen(QColor(0, 0, 0));
        Painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, SheetLabels[i]);
        Painter.setPen(QColor(235, 235, 235));
        Painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, SheetLabels[i]);
    }
    // The lines between the four views.
    Painter.setPen(QColor(20, 22, 26));
    const TSheetCell last = PreviewSheetCell(3, width(), height());
    Painter.drawLine(last.X, 0, last.X, height());
    Painter.drawLine(0, last.Y, width(), last.Y);
}

void TPreviewPane::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    FLast = Event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void TPreviewPane::mouseMoveEvent(QMouseEvent* Event) {
    if (!FDragging)
        return;
    const QPoint point = Event->position().toPoint();
    const QPoint delta = point - FLast;
    FLast = point;
    if (delta.isNull())
        return;
    // A drag over the sheet turns its three-quarter view, now alone.
    if (Sheet) {
        const double zoom = Camera.Zoom;
        Camera = PreviewViewCamera(pvThreeQuarter);
        Camera.Zoom = zoom;
        Sheet = false;
    }
    Camera.Yaw = std::fmod(Camera.Yaw - delta.x() * KDegreesPerPixel, 360.0);
    Camera.Pitch = std::clamp(Camera.Pitch + delta.y() * KDegreesPerPixel, -90.0, 90.0);
    update();
    if (OnDragged)
        OnDragged();
}

void TPreviewPane::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    FDragging = false;
    setCursor(Qt::OpenHandCursor);
}

void TPreviewPane::wheelEvent(QWheelEvent* Event) {
    const double notches = Event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    Camera.Zoom = std::clamp(Camera.Zoom * std::pow(KZoomStep, -notches), 0.05, 20.0);
    update();
    Event->accept();
}

TFormPreview::TFormPreview(QWidget* Owner, const std::filesystem::path& ProgramFile)
    : QDialog(Owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormPreview"));
    setFont(WindowFont(KFontHeight));
    resize(560, 480);
    setSizeGripEnabled(true);

    ViewPreview = new TPreviewPane(this);
    LabelView = new TLabel(this);
    LabelView->setObjectName(QStringLiteral("LabelView"));
    LabelView->SetCaption(QString::fromUtf8(FormPreviewCaption("LabelView")));
    ComboBoxView = new QComboBox(this);
    ComboBoxView->setObjectName(QStringLiteral("ComboBoxView"));
    CheckBoxWireframe =
        new QCheckBox(QString::fromUtf8(FormPreviewCaption("CheckBoxWireframe")), this);
    CheckBoxWireframe->setObjectName(QStringLiteral("CheckBoxWireframe"));
    ButtonReset = new QPushButton(QString::fromUtf8(FormPreviewCaption("ButtonReset")), this);
    ButtonReset->setObjectName(QStringLiteral("ButtonReset"));
    ButtonReset->setAutoDefault(false);
    LabelHint = new TLabel(this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->SetCaption(QString::fromUtf8(FormPreviewCaption("LabelHint")));
    ButtonClose = new QPushButton(QString::fromUtf8(FormPreviewCaption("ButtonClose")), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);

    LocalizeForm(this, ProgramFile);
    setWindowTitle(Text("Caption"));
    for (const char* key : KViewKeys)
        ComboBoxView->addItem(Text(key));
    ComboBoxView->setCurrentIndex(FChosenView);
    for (int i = 0; i < 4; ++i)
        ViewPreview->SheetLabels.append(ComboBoxView->itemText(i));
    ViewPreview->OnDragged = [this] { ViewDragged(); };

    auto* controls = new QHBoxLayout;
    controls->addWidget(LabelView);
    controls->addWidget(ComboBoxView);
    controls->addWidget(ButtonReset);
    controls->addSpacing(8);
    controls->addWidget(CheckBoxWireframe);
    controls->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelHint);
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(controls);
    layout->addWidget(ViewPreview, 1);
    layout->addLayout(bottom);

    connect(ComboBoxView, &QComboBox::activated, this, [this] { ComboBoxViewChange(); });
    connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    connect(CheckBoxWireframe, &QCheckBox::toggled, this, [this] { CheckBoxWireframeClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

QString TFormPreview::Text(const char* Key) const {
    return LocalizeText(this, Key, QString::fromUtf8(FormPreviewDefault(Key)));
}

void TFormPreview::SetMesh(TMesh& Mesh, bool Collision) {
    TMeshLayout layout;
    const TMeshFile files = BuildMeshFiles(Mesh, moCenter, layout);
    ViewPreview->ChangeRenderer([&](TPreviewRenderer& Renderer) {
        // World units are the prefab's, as the class's mesh scale gives them back.
        Renderer.SetMesh(files, 0, TVector{layout.ScaleX, layout.ScaleY, layout.ScaleZ});
        FUntextured = SetPreviewSkins(Renderer, Mesh, layout);
    });
    ViewPreview->Options.CollisionCylinder = Collision;
    ViewPreview->Options.CollisionRadius = std::max(layout.Extent.X, layout.Extent.Y);
    ViewPreview->Options.CollisionHeight = layout.Extent.Z;
    ViewPreview->update();
}

void TFormPreview::ShowView(int Index) {
    FChosenView = std::clamp(Index, 0, KSheetIndex);
    // Back on a named view, "Custom" goes until the next drag.
    if (ComboBoxView->count() > KCustomIndex)
        ComboBoxView->removeItem(KCustomIndex);
    ComboBoxView->setCurrentIndex(FChosenView);
    ViewPreview->Sheet = FChosenView == KSheetIndex;
    ViewPreview->Camera =
        PreviewViewCamera(ViewPreview->Sheet ? pvThreeQuarter : KViews[FChosenView]);
    ViewPreview->update();
}

void TFormPreview::ComboBoxViewChange() {
    if (ComboBoxView->currentIndex() == KCustomIndex)
        return;
    ShowView(ComboBoxView->currentIndex());
}

void TFormPreview::ButtonResetClick() {
    ShowView(FChosenView);
}

void TFormPreview::ViewDragged() {
    if (ComboBoxView->count() <= KCustomIndex)
        ComboBoxView->addItem(Text("ComboBoxView(Custom)"));
    ComboBoxView->setCurrentIndex(KCustomIndex);
}

void TFormPreview::CheckBoxWireframeClick() {
    ViewPreview->Options.Wireframe = CheckBoxWireframe->isChecked();
    ViewPreview->update();
}

} // namespace polyforge
