// The real desktop's dialogs as the wizard runs them.

#include "testkit/PrefabText.h"
#include "wizard/Desktop.h"
#include "WizardFixture.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

// Typing a name in the open dialog shows its completion list; Return opens the file and the
// list goes with the dialog instead of floating over the window.
TEST(Desktop, OpenDialogTakesItsCompletionListAlong) {
    testkit::TempDir dir;
    for (const char* name : {"Crate.t3d", "Cratered.t3d", "Column.t3d"})
        testkit::WriteTextFile(dir.Path() / name, "");
    QWidget owner;
    testkit::ShowActive(&owner);
    QFileDialog dialog(&owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(dir.Path().string()));
    QWidget* popup = nullptr;
    bool popupShown = false;
    QTimer::singleShot(0, &dialog, [&] {
        (void)QTest::qWaitForWindowExposed(&dialog);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog.reject();
            return;
        }
        // The completion list is made from the dialog's folder listing, which fills in the
        // background: typing before it is there completes nothing.
        const QString folder = dialog.directory().absolutePath();
        (void)QTest::qWaitFor(
            [&] {
                auto* model = dialog.findChild<QFileSystemModel*>();
                return model && model->rowCount(model->index(folder)) >= 3;
            },
            10000);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Cra"));
        popupShown = QTest::qWaitFor(
            [&] { return edit->completer() && edit->completer()->popup()->isVisible(); }, 10000);
        if (edit->completer())
            popup = edit->completer()->popup();
        QTest::keyClicks(edit, QStringLiteral("te.t3d"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    TQtDesktop desktop;
    const auto file = desktop.OpenFile(dialog);
    ASSERT_TRUE(popupShown) << "the completion list showed";
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(file->toStdString()).filename(), "Crate.t3d");
    QApplication::processEvents();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
} // namespace polyforge
