#include "wizard/FormPreview.h"

#include "app/MeshPreview.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFiles.h"
#include "mesh/MeshReader.h"
#include "wizard/Controls.h"
#include "wizard/FormTexts.h"
#include "wizard/LocalizeForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace polyforge {

namespace {

constexpr int KFontHeight = 11; // Tahoma 8 pt
constexpr TPreviewView KViews[] = {pvFront, pvSide, pvTop, pvThreeQuarter};
constexpr const char* KViewKeys[] = {"ComboBoxView(Front)", "ComboBoxView(Side)",
                                     "ComboBoxView(Top)", "ComboBoxView(ThreeQuarter)"};

} // namespace

TPreviewPane::TPreviewPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ViewPreview"));
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    Camera = PreviewViewCamera(pvThreeQuarter);
}

void TPreviewPane::paintEvent(QPaintEvent*) {
    // Drawn on the window's thread: a decoration takes a millisecond or two, well within a
    // frame, so dragging stays fluid without a thread of its own.
    const qreal Ratio = devicePixelRatioF();
    const int Width = std::clamp(static_cast<int>(width() * Ratio), 1, int{TPreviewRenderer::MaxSide});
    const int Height = std::clamp(static_cast<int>(height() * Ratio), 1, int{TPreviewRenderer::MaxSide});
    // Drawn straight into the picture's own rows: no copy a frame.
    if (FPicture.width() != Width || FPicture.height() != Height)
        FPicture = QImage(Width, Height, QImage::Format_RGBA8888);
    Renderer.Render(Camera, Options, Width, Height, FPicture.bits(),
                    static_cast<std::size_t>(FPicture.bytesPerLine()));
    FPicture.setDevicePixelRatio(Ratio);
    QPainter Painter(this);
    Painter.drawImage(0, 0, FPicture);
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
    const QPoint Point = Event->position().toPoint();
    const QPoint Delta = Point - FLast;
    FLast = Point;
    Camera.Yaw = std::fmod(Camera.Yaw - Delta.x() * KDegreesPerPixel, 360.0);
    Camera.Pitch = std::clamp(Camera.Pitch + Delta.y() * KDegreesPerPixel, -90.0, 90.0);
    update();
}

void TPreviewPane::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    FDragging = false;
    setCursor(Qt::OpenHandCursor);
}

void TPreviewPane::wheelEvent(QWheelEvent* Event) {
    const double Notches = Event->angleDelta().y() / 120.0;
    if (Notches == 0)
        return;
    Camera.Zoom = std::clamp(Camera.Zoom * std::pow(KZoomStep, -Notches), 0.05, 20.0);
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
    CheckBoxWireframe = new QCheckBox(QString::fromUtf8(FormPreviewCaption("CheckBoxWireframe")), this);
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
    for (const char* Key : KViewKeys)
        ComboBoxView->addItem(Text(Key));
    ComboBoxView->setCurrentIndex(3);

    auto* Controls = new QHBoxLayout;
    Controls->addWidget(LabelView);
    Controls->addWidget(ComboBoxView);
    Controls->addWidget(ButtonReset);
    Controls->addSpacing(8);
    Controls->addWidget(CheckBoxWireframe);
    Controls->addStretch(1);
    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(LabelHint);
    Bottom->addStretch(1);
    Bottom->addWidget(ButtonClose);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Controls);
    Layout->addWidget(ViewPreview, 1);
    Layout->addLayout(Bottom);

    connect(ComboBoxView, &QComboBox::activated, this, [this] { ComboBoxViewChange(); });
    connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    connect(CheckBoxWireframe, &QCheckBox::toggled, this, [this] { CheckBoxWireframeClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

QString TFormPreview::Text(const char* Key) const {
    return LocalizeText(this, Key, QString::fromUtf8(FormPreviewDefault(Key)));
}

void TFormPreview::SetMesh(TMesh& Mesh, bool Collision) {
    TMeshLayout Layout;
    const TMeshFile Files = BuildMeshFiles(Mesh, moCenter, Layout);
    // World units are the prefab's, as the class's mesh scale gives them back.
    ViewPreview->Renderer.SetMesh(Files, 0, TVector{Layout.ScaleX, Layout.ScaleY, Layout.ScaleZ});
    FUntextured = SetPreviewSkins(ViewPreview->Renderer, Mesh, Layout);
    ViewPreview->Options.CollisionCylinder = Collision;
    ViewPreview->Options.CollisionRadius = std::max(Layout.Extent.X, Layout.Extent.Y);
    ViewPreview->Options.CollisionHeight = Layout.Extent.Z;
    ViewPreview->update();
}

void TFormPreview::ComboBoxViewChange() {
    const int Index = std::clamp(ComboBoxView->currentIndex(), 0, 3);
    ViewPreview->Camera = PreviewViewCamera(KViews[Index]);
    ViewPreview->update();
}

void TFormPreview::ButtonResetClick() {
    ComboBoxViewChange();
}

void TFormPreview::CheckBoxWireframeClick() {
    ViewPreview->Options.Wireframe = CheckBoxWireframe->isChecked();
    ViewPreview->update();
}

} // namespace polyforge
