#pragma once
// What the wizard asks of the desktop: the folder dialog, file dialogs, message boxes,
// opening a link and the mouse position. Behind one interface so that tests answer it.

#include <optional>
#include <QPoint>
#include <QString>

class QFileDialog;
class QUrl;
class QWidget;

namespace polyforge {

class TDesktop {
public:
    virtual ~TDesktop() = default;
    // The folder the user picked, or nothing when cancelled or not a file-system folder.
    virtual std::optional<QString> BrowseForFolder(QWidget* Owner, const QString& Title) = 0;
    // Runs a prepared open-file dialog; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(QFileDialog& Dialog) = 0;
    // Message boxes with the caption "Polyforge" and the error icon.
    virtual void ShowError(QWidget* Owner, const QString& Text) = 0;
    // The same with the information icon, for what is no error.
    virtual void ShowMessage(QWidget* Owner, const QString& Text) = 0;
    virtual bool AskYesNo(QWidget* Owner, const QString& Text) = 0;
    virtual void OpenUrl(const QUrl& Url) = 0;
    virtual QPoint CursorPosition() = 0;
};

// The real desktop: Qt's dialogs, message boxes and services.
class TQtDesktop : public TDesktop {
public:
    std::optional<QString> BrowseForFolder(QWidget* Owner, const QString& Title) override;
    std::optional<QString> OpenFile(QFileDialog& Dialog) override;
    void ShowError(QWidget* Owner, const QString& Text) override;
    void ShowMessage(QWidget* Owner, const QString& Text) override;
    bool AskYesNo(QWidget* Owner, const QString& Text) override;
    void OpenUrl(const QUrl& Url) override;
    QPoint CursorPosition() override;
};

} // namespace polyforge
