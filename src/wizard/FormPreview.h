#pragma once
// The preview window: the mesh drawn as its files will store it, with the chosen textures,
// before anything is written. Drag to orbit, the wheel to zoom, named views and a sheet of
// all four, a wireframe over the textures and the collision cylinder as an outline.

#include "mesh/PreviewRenderer.h"
#include "wizard/PreviewWorker.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPainter;
class QPushButton;

namespace polyforge {

class TLabel;
class TMesh;

// Shows the renderer's picture at the widget's size; the mouse moves the camera. Frames are
// drawn by a worker thread: a paint shows the latest finished frame and asks for a new one
// when the camera, the options or the size changed, so the window never waits for a frame.
class TPreviewPane : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewPane(QWidget* Parent);

    TPreviewCamera Camera;
    TPreviewOptions Options;
    // The four named views at Camera.Zoom instead of Camera, each with its label.
    bool Sheet = false;
    QStringList SheetLabels;
    // After a drag turned the camera away from the view that was chosen.
    std::function<void()> OnDragged;

    // Changes the renderer's mesh or skins with no frame being drawn; a new frame follows.
    void ChangeRenderer(const std::function<void(TPreviewRenderer&)>& Change);

    // The latest finished frame, as shown (null before the first).
    const QImage& Picture() const { return FPicture; }
    // Whether that frame is the one of the latest view asked for.
    bool Current() const { return FAsked != 0 && FShown == FAsked; }
    // Degrees of yaw and pitch per pixel dragged, and the zoom step of one wheel notch.
    static constexpr double KDegreesPerPixel = 0.5;
    static constexpr double KZoomStep = 1.15;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    TPreviewRequest Wanted() const;
    void FrameFinished(const QImage& Frame, std::uint64_t Number, const TPreviewRequest& Request);
    void DrawSheetLabels(QPainter& Painter) const;

    QImage FPicture;
    bool FPictureSheet = false;
    TPreviewRequest FAskedRequest;
    std::uint64_t FAsked = 0, FShown = 0;
    QPoint FLast;
    bool FDragging = false;
    // Last: its thread ends before the rest of the pane goes.
    TPreviewWorker FWorker;
};

class TFormPreview : public QDialog {
    Q_OBJECT

public:
    TFormPreview(QWidget* Owner, const std::filesystem::path& ProgramFile);

    // Shows Mesh as its files will hold it (its skins as loaded); Collision draws the
    // cylinder the class will get. Raises what making the mesh files raises.
    void SetMesh(TMesh& Mesh, bool Collision);
    // The skins drawn in flat colours because they have no texture to show.
    const std::vector<std::string>& UntexturedSkins() const { return FUntextured; }

    // The view box: the four named views, the sheet of them, and "Custom" while a drag has
    // turned the camera away from them.
    void ComboBoxViewChange();
    void ButtonResetClick();
    void CheckBoxWireframeClick();
    void ViewDragged();
    static constexpr int KSheetIndex = 4;
    static constexpr int KCustomIndex = 5;

    TPreviewPane* ViewPreview = nullptr;
    TLabel* LabelView = nullptr;
    QComboBox* ComboBoxView = nullptr;
    QCheckBox* CheckBoxWireframe = nullptr;
    QPushButton* ButtonReset = nullptr;
    TLabel* LabelHint = nullptr;
    QPushButton* ButtonClose = nullptr;

private:
    QString Text(const char* Key) const;
    void ShowView(int Index);
    std::vector<std::string> FUntextured;
    int FChosenView = pvThreeQuarter; // the last named view or the sheet chosen
};

} // namespace polyforge
