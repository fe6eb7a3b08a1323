#pragma once
// A main window on a game folder of its own, with settings in memory and a desktop that
// answers dialogs from a script.

#include "app/Settings.h"
#include "testkit/TestData.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <thread>

namespace polyforge::testkit {

class TFakeDesktop : public TDesktop {
public:
    std::optional<QString> BrowseForFolder(QWidget*, const QString& Title) override;
    std::optional<QString> OpenFile(QFileDialog& Dialog) override;
    void ShowError(QWidget* Owner, const QString& Text) override;
    void ShowMessage(QWidget*, const QString& Text) override { Messages << Text; }
    bool AskYesNo(QWidget*, const QString& Text) override;
    void OpenUrl(const QUrl& Url) override { Urls.push_back(Url); }
    QPoint CursorPosition() override { return Cursor; }

    // Answers in turn; an empty one, or none left, cancels.
    std::deque<QString> FolderPicks;
    std::deque<QString> FilePicks;
    std::deque<bool> Answers;
    QStringList FolderTitles;
    QStringList Errors;
    QStringList Messages;
    // Where the window that owned each error box was on the screen (its centre).
    std::vector<QPoint> ErrorCentres;
    QStringList Questions;
    std::vector<QUrl> Urls;
    QPoint Cursor;
};

// Shows the window and makes it the active one, so that focus and input reach it.
void ShowActive(QWidget* Window);

// Makes Folder a game folder (System/Core.dll).
void MakeGameFolder(const std::filesystem::path& Folder);

class TWizardFixture {
public:
    TWizardFixture();
    // A new main window; the program file lies in ProgramFolder(), --game is Game().
    std::unique_ptr<TFormMain> Create(bool WithGame = true);
    std::filesystem::path ProgramFolder() const { return FDir.Path() / "bin"; }
    std::filesystem::path ProgramFile() const { return ProgramFolder() / "polyforge"; }
    std::filesystem::path Game() const { return FDir.Path() / "UnrealTournament"; }
    std::filesystem::path Root() const { return FDir.Path(); }
    // Game() made a copy of the sample game folder with the sample crate in Maps; false when
    // the sample game folder is not built.
    bool CopySampleGame() const;

    TMemorySettingsStore User;
    TMemorySettingsStore GameKey;
    TFakeDesktop Desktop;
    TCredits Credits{"Polyforge test build", "Second line", ""};
    // Handed to the windows made from now on (see TFormMainContext).
    std::function<std::thread(std::function<void()> Work)> StartSearchThread;
    std::function<void(TTextureSearch& Search)> RunTextureSearch;

private:
    TempDir FDir;
};

} // namespace polyforge::testkit
