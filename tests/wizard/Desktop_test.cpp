// The real desktop's dialogs as the wizard runs them.

#include "WizardFixture.h"

#include "testkit/PrefabText.h"
#include "wizard/Desktop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace polyforge {
namespace {

namespace fs = std::filesystem;

// Typing a name in the open dialog shows its completion list; Return opens the file and the
// list goes with the dialog instead of floating over the window.
TEST(Desktop, OpenDialogTakesItsCompletionListAlong) {
    testkit::TempDir Dir;
    for (const char* Name : {"Crate.t3d", "Cratered.t3d", "Column.t3d"})
        testkit::WriteTextFile(Dir.Path() / Name, "");
    QWidget Owner;
    testkit::ShowActive(&Owner);
    QFileDialog Dialog(&Owner);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setDirectory(QString::fromStdString(Dir.Path().string()));
    QWidget* Popup = nullptr;
    bool PopupShown = false;
    QTimer::singleShot(0, &Dialog, [&] {
        (void)QTest::qWaitForWindowExposed(&Dialog);
        auto* Edit = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!Edit) {
            Dialog.reject();
            return;
        }
        Edit->setFocus();
        QTest::keyClicks(Edit, QStringLiteral("Cra"));
        PopupShown = QTest::qWaitFor(
            [&] { return Edit->completer() && Edit->completer()->popup()->isVisible(); }, 10000);
        if (Edit->completer())
            Popup = Edit->completer()->popup();
        QTest::keyClicks(Edit, QStringLiteral("te.t3d"));
        QTest::keyClick(Edit, Qt::Key_Return);
    });
    TQtDesktop Desktop;
    const auto File = Desktop.OpenFile(Dialog);
    ASSERT_TRUE(PopupShown) << "the completion list showed";
    ASSERT_TRUE(File);
    EXPECT_EQ(fs::path(File->toStdString()).filename(), "Crate.t3d");
    QApplication::processEvents();
    ASSERT_NE(Popup, nullptr);
    EXPECT_FALSE(Popup->isVisible());
}

} // namespace
} // namespace polyforge
