#pragma once
// The preview window: the mesh drawn as its files will store it, with the chosen textures,
// before anything is written. Drag to orbit, the wheel to zoom, named views, a wireframe
// over the textures and the collision cylinder as an outline.

#include "mesh/PreviewRenderer.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace polyforge {

class TLabel;
class TMesh;

// Draws the renderer's picture at the widget's size; the mouse moves the camera.
class TPreviewPane : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewPane(QWidget* Parent);

    TPreviewRenderer Renderer;
    TPreviewCamera Camera;
    TPreviewOptions Options;

    // The picture of the last paint, as shown.
    const QImage& Picture() const { return FPicture; }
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
    QImage FPicture;
    QPoint FLast;
    bool FDragging = false;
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

    void ComboBoxViewChange();
    void ButtonResetClick();
    void CheckBoxWireframeClick();

    TPreviewPane* ViewPreview = nullptr;
    TLabel* LabelView = nullptr;
    QComboBox* ComboBoxView = nullptr;
    QCheckBox* CheckBoxWireframe = nullptr;
    QPushButton* ButtonReset = nullptr;
    TLabel* LabelHint = nullptr;
    QPushButton* ButtonClose = nullptr;

private:
    QString Text(const char* Key) const;
    std::vector<std::string> FUntextured;
};

} // namespace polyforge
