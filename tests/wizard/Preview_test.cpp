// The preview window on its own: frames drawn off the window's thread, the view box with its
// sheet and "Custom" entries, the sheet's labels and the title, in both languages.

#include "WizardFixture.h"

#include "Version.h"

#include "app/MeshPreview.h"
#include "support/Localization.h"
#include "wizard/Credits.h"
#include "wizard/FormPreview.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

const fs::path KLanguageDir = POLYFORGE_LANGUAGE_DIR;

// Count squares stacked face to face, each filling the view: every frame draws every pixel
// Count times, slow enough that a frame is still in progress when the next view is asked.
TMeshFile StackedSquares(int Count) {
    TMeshFile mesh;
    mesh.Format = mfDeusEx;
    for (int i = 0; i < Count; ++i) {
        const auto first = static_cast<std::uint16_t>(mesh.Vertices.size());
        const std::int32_t y = i % 64 - 32;
        mesh.Vertices.push_back({200, y, 200});
        mesh.Vertices.push_back({-200, y, 200});
        mesh.Vertices.push_back({-200, y, -200});
        mesh.Vertices.push_back({200, y, -200});
        for (const auto& c :
             {std::array<std::uint16_t, 3>{0, 1, 2}, std::array<std::uint16_t, 3>{0, 2, 3}}) {
            TMeshFileTriangle t;
            t.Vertex = {static_cast<std::uint16_t>(first + c[0]),
                        static_cast<std::uint16_t>(first + c[1]),
                        static_cast<std::uint16_t>(first + c[2])};
            t.Type = 1; // two-sided: drawn from every view
            t.TextureNum = static_cast<std::uint8_t>(i % 8);
            mesh.Triangles.push_back(t);
        }
    }
    mesh.VertexCount = static_cast<std::int32_t>(mesh.Vertices.size());
    mesh.FrameCount = 1;
    return mesh;
}

void Drag(TPreviewPane* Pane, QPoint From, QPoint To) {
    QTest::mousePress(Pane, Qt::LeftButton, {}, From);
    QMouseEvent Move(QEvent::MouseMove, QPointF(To), Pane->mapToGlobal(QPointF(To)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Pane, &Move);
    QTest::mouseRelease(Pane, Qt::LeftButton, {}, To);
}

bool WaitForFrame(TPreviewPane* Pane) {
    (void)Pane->grab(); // paints: shows the latest frame and asks for the one wanted
    return QTest::qWaitFor([Pane] { return Pane->Current(); }, 20000);
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(""); }
    // Back to the built-in texts for whatever runs next in this process: the table keeps the
    // sections read last.
    void TearDown() override {
        SetLanguage("");
        for (const char* Section : {"FormMain", "FormPreview"})
            ReadLanguageSection(KLanguageDir / "polyforge-int.lang", Section);
    }
    testkit::TWizardFixture Fixture;
};

// A paint never waits for a frame: it shows the last one and asks for the new; views asked
// for while a frame is drawn drop it, and the window ends on the picture of the last view.
TEST_F(Preview, FramesAreDrawnOffTheWindowThreadAndTheLatestIsShown) {
    TFormPreview Form(nullptr, Fixture.ProgramFile());
    Form.resize(520, 440);
    TPreviewPane* Pane = Form.ViewPreview;
    const TMeshFile Mesh = StackedSquares(1000);
    Pane->ChangeRenderer([&](TPreviewRenderer& Renderer) { Renderer.SetMesh(Mesh); });
    Form.show();
    ASSERT_TRUE(WaitForFrame(Pane));
    const QImage First = Pane->Picture();

    // Three views in a row, each while the one before is being drawn.
    for (const double Yaw : {10.0, 20.0, 30.0}) {
        Pane->Camera.Yaw = Yaw;
        (void)Pane->grab();
        EXPECT_FALSE(Pane->Current()) << "the paint returned before the frame was drawn";
        EXPECT_EQ(Pane->Picture(), First) << "the last finished frame stays shown meanwhile";
    }
    ASSERT_TRUE(QTest::qWaitFor([Pane] { return Pane->Current(); }, 20000));

    // What is shown is the frame of the last view, as the renderer draws it alone.
    TPreviewRenderer Alone;
    Alone.SetMesh(Mesh);
    TPreviewCamera Camera = PreviewViewCamera(pvThreeQuarter);
    Camera.Yaw = 30.0;
    const QImage& Shown = Pane->Picture();
    QImage Expected(Shown.width(), Shown.height(), QImage::Format_RGBA8888);
    ASSERT_TRUE(Alone.Render(Camera, Pane->Options, Expected.width(), Expected.height(),
                             Expected.bits(), static_cast<std::size_t>(Expected.bytesPerLine())));
    EXPECT_EQ(Shown, Expected);
    Form.hide();
}

// The view box: the named views, the sheet with its four labels, "Custom" after a drag and
// gone again with a chosen view; Reset gives the view chosen last.
TEST_F(Preview, ViewBoxShowsSheetAndCustom) {
    TFormPreview Form(nullptr, Fixture.ProgramFile());
    TPreviewPane* Pane = Form.ViewPreview;
    const TMeshFile Mesh = StackedSquares(4);
    Pane->ChangeRenderer([&](TPreviewRenderer& Renderer) { Renderer.SetMesh(Mesh); });
    Form.show();
    EXPECT_EQ(Form.windowTitle(), "Polyforge Preview");
    ASSERT_EQ(Form.ComboBoxView->count(), 5);
    EXPECT_EQ(Form.ComboBoxView->currentText(), "Three-quarter");
    EXPECT_EQ(Form.ComboBoxView->itemText(TFormPreview::KSheetIndex), "All four");
    EXPECT_EQ(Pane->SheetLabels, QStringList({"Front", "Side", "Top", "Three-quarter"}));

    Form.ComboBoxView->setCurrentIndex(TFormPreview::KSheetIndex);
    Form.ComboBoxViewChange();
    EXPECT_TRUE(Pane->Sheet);
    ASSERT_TRUE(WaitForFrame(Pane));
    // The sheet as the command line's sheet draws it.
    TPreviewRenderer Alone;
    Alone.SetMesh(Mesh);
    const QImage& Shown = Pane->Picture();
    QImage Expected(Shown.width(), Shown.height(), QImage::Format_RGBA8888);
    ASSERT_TRUE(RenderPreviewSheet(Alone, Pane->Options, 1.0, Expected.width(), Expected.height(),
                                   Expected.bits(),
                                   static_cast<std::size_t>(Expected.bytesPerLine())));
    EXPECT_EQ(Shown, Expected);
    // The labels are painted over it, near white, in each quarter's corner (the mesh and the
    // background are darker).
    const QImage Painted = Pane->grab().toImage();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TSheetCell Cell = PreviewSheetCell(i, Pane->width(), Pane->height());
        bool Label = false;
        for (int Y = Cell.Y; Y < Cell.Y + 24 && !Label; ++Y)
            for (int X = Cell.X; X < Cell.X + 60 && !Label; ++X)
                Label = qRed(Painted.pixel(X, Y)) > 200 && qGreen(Painted.pixel(X, Y)) > 200 &&
                        qBlue(Painted.pixel(X, Y)) > 200;
        EXPECT_TRUE(Label);
    }

    Drag(Pane, QPoint(100, 100), QPoint(130, 100));
    EXPECT_FALSE(Pane->Sheet) << "a drag over the sheet turns the three-quarter view";
    EXPECT_EQ(Form.ComboBoxView->count(), 6);
    EXPECT_EQ(Form.ComboBoxView->currentText(), "Custom");
    EXPECT_NE(Pane->Camera, PreviewViewCamera(pvThreeQuarter));
    Form.ButtonResetClick();
    EXPECT_TRUE(Pane->Sheet) << "reset: the sheet chosen last";
    EXPECT_EQ(Form.ComboBoxView->count(), 5);

    Form.ComboBoxView->setCurrentIndex(2);
    Form.ComboBoxViewChange();
    Drag(Pane, QPoint(100, 100), QPoint(100, 120));
    EXPECT_EQ(Form.ComboBoxView->currentText(), "Custom");
    Form.ComboBoxView->setCurrentIndex(0);
    Form.ComboBoxViewChange();
    EXPECT_EQ(Form.ComboBoxView->count(), 5);
    EXPECT_EQ(Pane->Camera, PreviewViewCamera(pvFront));
    Form.hide();
}

// In German the title, the views, the sheet's labels and the credits are German; credits a
// build was configured with stay as they are.
TEST_F(Preview, GermanViewsLabelsAndCredits) {
    fs::copy_file(KLanguageDir / "polyforge-de.lang",
                  Fixture.ProgramFolder() / "polyforge-de.lang");
    fs::copy_file(KLanguageDir / "polyforge-int.lang",
                  Fixture.ProgramFolder() / "polyforge-int.lang");
    const TCredits Stock = StockCredits();
    EXPECT_EQ(LocalizeCredits(Stock, Fixture.ProgramFile()).Line1, Stock.Line1)
        << "the built-in text is the stock line";
    EXPECT_EQ(LocalizeCredits(Stock, Fixture.ProgramFile()).Line2, Stock.Line2);

    SetLanguage("de");
    TFormPreview Form(nullptr, Fixture.ProgramFile());
    EXPECT_EQ(Form.windowTitle(), QString::fromUtf8("Polyforge-Vorschau"));
    EXPECT_EQ(Form.ViewPreview->SheetLabels,
              QStringList({"Vorne", "Seite", "Oben", "Dreiviertel"}));
    EXPECT_EQ(Form.ComboBoxView->itemText(TFormPreview::KSheetIndex), "Alle vier");
    Form.ViewDragged();
    EXPECT_EQ(Form.ComboBoxView->currentText(), "Eigene");

    const TCredits German = LocalizeCredits(Stock, Fixture.ProgramFile());
    EXPECT_EQ(German.Line1.find("Polyforge " POLYFORGE_VERSION ": UnrealEd-Prefabs"), 0u)
        << German.Line1;
    EXPECT_EQ(German.Line2.rfind("Von den Polyforge-Entwicklern", 0), 0u) << German.Line2;
    const TCredits Own{"Lamps by Ann", "Free to use", "ann@example.org"};
    const TCredits Kept = LocalizeCredits(Own, Fixture.ProgramFile());
    EXPECT_EQ(Kept.Line1, Own.Line1);
    EXPECT_EQ(Kept.Line2, Own.Line2);
    EXPECT_EQ(Kept.Email, Own.Email);
}

} // namespace
} // namespace polyforge
