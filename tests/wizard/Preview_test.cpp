// The preview window on its own: frames drawn off the window's thread, the view box with its
// sheet and "Custom" entries, the sheet's labels and the title, in both languages.

#include "app/MeshPreview.h"
#include "support/Localization.h"
#include "Version.h"
#include "wizard/Credits.h"
#include "wizard/FormPreview.h"
#include "WizardFixture.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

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
    QMouseEvent move(QEvent::MouseMove, QPointF(To), Pane->mapToGlobal(QPointF(To)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Pane, &move);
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
        for (const char* section : {"FormMain", "FormPreview"})
            ReadLanguageSection(KLanguageDir / "polyforge-int.lang", section);
    }
    testkit::TWizardFixture Fixture;
};

// A paint never waits for a frame: it shows the last one and asks for the new; views asked
// for while a frame is drawn drop it, and the window ends on the picture of the last view.
TEST_F(Preview, FramesAreDrawnOffTheWindowThreadAndTheLatestIsShown) {
    TFormPreview form(nullptr, Fixture.ProgramFile());
    form.resize(520, 440);
    TPreviewPane* pane = form.ViewPreview;
    const TMeshFile mesh = StackedSquares(1000);
    pane->ChangeRenderer([&](TPreviewRenderer& Renderer) { Renderer.SetMesh(mesh); });
    form.show();
    ASSERT_TRUE(WaitForFrame(pane));
    const QImage first = pane->Picture();

    // Three views in a row, each while the one before is being drawn.
    for (const double yaw : {10.0, 20.0, 30.0}) {
        pane->Camera.Yaw = yaw;
        (void)pane->grab();
        EXPECT_FALSE(pane->Current()) << "the paint returned before the frame was drawn";
        EXPECT_EQ(pane->Picture(), first) << "the last finished frame stays shown meanwhile";
    }
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->Current(); }, 20000));

    // What is shown is the frame of the last view, as the renderer draws it alone.
    TPreviewRenderer alone;
    alone.SetMesh(mesh);
    TPreviewCamera camera = PreviewViewCamera(pvThreeQuarter);
    camera.Yaw = 30.0;
    const QImage& shown = pane->Picture();
    QImage expected(shown.width(), shown.height(), QImage::Format_RGBA8888);
    ASSERT_TRUE(alone.Render(camera, pane->Options, expected.width(), expected.height(),
                             expected.bits(), static_cast<std::size_t>(expected.bytesPerLine())));
    EXPECT_EQ(shown, expected);
    form.hide();
}

// The view box: the named views, the sheet with its four labels, "Custom" after a drag and
// gone again with a chosen view; Reset gives the view chosen last.
TEST_F(Preview, ViewBoxShowsSheetAndCustom) {
    TFormPreview form(nullptr, Fixture.ProgramFile());
    TPreviewPane* pane = form.ViewPreview;
    const TMeshFile mesh = StackedSquares(4);
    pane->ChangeRenderer([&](TPreviewRenderer& Renderer) { Renderer.SetMesh(mesh); });
    form.show();
    EXPECT_EQ(form.windowTitle(), "Polyforge Preview");
    ASSERT_EQ(form.ComboBoxView->count(), 5);
    EXPECT_EQ(form.ComboBoxView->currentText(), "Three-quarter");
    EXPECT_EQ(form.ComboBoxView->itemText(TFormPreview::KSheetIndex), "All four");
    EXPECT_EQ(pane->SheetLabels, QStringList({"Front", "Side", "Top", "Three-quarter"}));

    form.ComboBoxView->setCurrentIndex(TFormPreview::KSheetIndex);
    form.ComboBoxViewChange();
    EXPECT_TRUE(pane->Sheet);
    ASSERT_TRUE(WaitForFrame(pane));
    // The sheet as the command line's sheet draws it.
    TPreviewRenderer alone;
    alone.SetMesh(mesh);
    const QImage& shown = pane->Picture();
    QImage expected(shown.width(), shown.height(), QImage::Format_RGBA8888);
    ASSERT_TRUE(RenderPreviewSheet(alone, pane->Options, 1.0, expected.width(), expected.height(),
                                   expected.bits(),
                                   static_cast<std::size_t>(expected.bytesPerLine())));
    EXPECT_EQ(shown, expected);
    // The labels are painted over it, near white, in each quarter's corner (the mesh and the
    // background are darker).
    const QImage painted = pane->grab().toImage();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TSheetCell cell = PreviewSheetCell(i, pane->width(), pane->height());
        bool label = false;
        for (int y = cell.Y; y < cell.Y + 24 && !label; ++y)
            for (int x = cell.X; x < cell.X + 60 && !label; ++x)
                label = qRed(painted.pixel(x, y)) > 200 && qGreen(painted.pixel(x, y)) > 200 &&
                        qBlue(painted.pixel(x, y)) > 200;
        EXPECT_TRUE(label);
    }

    Drag(pane, QPoint(100, 100), QPoint(130, 100));
    EXPECT_FALSE(pane->Sheet) << "a drag over the sheet turns the three-quarter view";
    EXPECT_EQ(form.ComboBoxView->count(), 6);
    EXPECT_EQ(form.ComboBoxView->currentText(), "Custom");
    EXPECT_NE(pane->Camera, PreviewViewCamera(pvThreeQuarter));
    form.ButtonResetClick();
    EXPECT_TRUE(pane->Sheet) << "reset: the sheet chosen last";
    EXPECT_EQ(form.ComboBoxView->count(), 5);

    form.ComboBoxView->setCurrentIndex(2);
    form.ComboBoxViewChange();
    Drag(pane, QPoint(100, 100), QPoint(100, 120));
    EXPECT_EQ(form.ComboBoxView->currentText(), "Custom");
    form.ComboBoxView->setCurrentIndex(0);
    form.ComboBoxViewChange();
    EXPECT_EQ(form.ComboBoxView->count(), 5);
    EXPECT_EQ(pane->Camera, PreviewViewCamera(pvFront));
    form.hide();
}

// In German the title, the views, the sheet's labels and the credits are German; credits a
// build was configured with stay as they are.
TEST_F(Preview, GermanViewsLabelsAndCredits) {
    fs::copy_file(KLanguageDir / "polyforge-de.lang",
                  Fixture.ProgramFolder() / "polyforge-de.lang");
    fs::copy_file(KLanguageDir / "polyforge-int.lang",
                  Fixture.ProgramFolder() / "polyforge-int.lang");
    const TCredits stock = StockCredits();
    EXPECT_EQ(LocalizeCredits(stock, Fixture.ProgramFile()).Line1, stock.Line1)
        << "the built-in text is the stock line";
    EXPECT_EQ(LocalizeCredits(stock, Fixture.ProgramFile()).Line2, stock.Line2);

    SetLanguage("de");
    TFormPreview form(nullptr, Fixture.ProgramFile());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Polyforge-Vorschau"));
    EXPECT_EQ(form.ViewPreview->SheetLabels,
              QStringList({"Vorne", "Seite", "Oben", "Dreiviertel"}));
    EXPECT_EQ(form.ComboBoxView->itemText(TFormPreview::KSheetIndex), "Alle vier");
    form.ViewDragged();
    EXPECT_EQ(form.ComboBoxView->currentText(), "Eigene");

    const TCredits german = LocalizeCredits(stock, Fixture.ProgramFile());
    EXPECT_EQ(german.Line1.find("Polyforge " POLYFORGE_VERSION ": UnrealEd-Prefabs"), 0u)
        << german.Line1;
    EXPECT_EQ(german.Line2.rfind("Von den Polyforge-Entwicklern", 0), 0u) << german.Line2;
    const TCredits own{"Lamps by Ann", "Free to use", "ann@example.org"};
    const TCredits kept = LocalizeCredits(own, Fixture.ProgramFile());
    EXPECT_EQ(kept.Line1, own.Line1);
    EXPECT_EQ(kept.Line2, own.Line2);
    EXPECT_EQ(kept.Email, own.Email);
}

} // namespace
} // namespace polyforge
