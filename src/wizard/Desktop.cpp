#include "wizard/Desktop.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace polyforge {

namespace {

const QString KCaption = QStringLiteral("Polyforge");

} // namespace

std::optional<QString> TQtDesktop::BrowseForFolder(QWidget* Owner, const QString& Title) {
    const QString folder = QFileDialog::getExistingDirectory(Owner, Title);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> TQtDesktop::OpenFile(QFileDialog& Dialog) {
    const int result = Dialog.exec();
    // The completion list of a typed name is a window of its own: Return accepts the dialog
    // and would leave the list floating over the wizard.
    for (const QCompleter* completer : Dialog.findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (result != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Dialog.selectedFiles().first();
}

void TQtDesktop::ShowError(QWidget* Owner, const QString& Text) {
    QMessageBox::critical(Owner, KCaption, Text, QMessageBox::Ok);
}

void TQtDesktop::ShowMessage(QWidget* Owner, const QString& Text) {
    QMessageBox::information(Owner, KCaption, Text, QMessageBox::Ok);
}

bool TQtDesktop::AskYesNo(QWidget* Owner, const QString& Text) {
    return QMessageBox::critical(Owner, KCaption, Text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TQtDesktop::OpenUrl(const QUrl& Url) {
    QDesktopServices::openUrl(Url);
}

QPoint TQtDesktop::CursorPosition() {
    return QCursor::pos();
}

} // namespace polyforge
