#include "WizardFixture.h"

#include "testkit/TestData.h"

#include <fstream>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace polyforge::testkit {

namespace fs = std::filesystem;

namespace {

std::optional<QString> Next(std::deque<QString>& Picks) {
    if (Picks.empty())
        return std::nullopt;
    const QString pick = Picks.front();
    Picks.pop_front();
    if (pick.isEmpty())
        return std::nullopt;
    return pick;
}

} // namespace

std::optional<QString> TFakeDesktop::BrowseForFolder(QWidget*, const QString& Title) {
    FolderTitles << Title;
    return Next(FolderPicks);
}

std::optional<QString> TFakeDesktop::OpenFile(QFileDialog&) {
    return Next(FilePicks);
}

void TFakeDesktop::ShowError(QWidget* Owner, const QString& Text) {
    Errors << Text;
    ErrorCentres.push_back(Owner ? Owner->frameGeometry().center() : QPoint());
}

bool TFakeDesktop::AskYesNo(QWidget*, const QString& Text) {
    Questions << Text;
    if (Answers.empty())
        return false;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void ShowActive(QWidget* Window) {
    Window->show();
    QApplication::setActiveWindow(Window);
    (void)QTest::qWaitForWindowActive(Window);
}

bool TWizardFixture::CopySampleGame() const {
    if (!fs::exists(POLYFORGE_SAMPLE_GAME "/System/Core.u"))
        return false;
    fs::copy(POLYFORGE_SAMPLE_GAME, Game(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(Game() / "Maps");
    fs::copy_file(SourceDir() / "examples" / "sample" / "Crate.t3d", Game() / "Maps" / "Crate.t3d");
    return true;
}

void MakeGameFolder(const fs::path& Folder) {
    fs::create_directories(Folder / "System");
    std::ofstream(Folder / "System" / "Core.dll") << "";
}

TWizardFixture::TWizardFixture() {
    fs::create_directories(ProgramFolder());
    MakeGameFolder(Game());
}

std::unique_ptr<TFormMain> TWizardFixture::Create(bool WithGame) {
    TFormMainContext context{User,
                             TGameFolderSetting{GameKey, "GameFolder"},
                             Desktop,
                             ProgramFile(),
                             WithGame ? Game() : fs::path(),
                             Credits,
                             StartSearchThread,
                             RunTextureSearch};
    return std::make_unique<TFormMain>(std::move(context));
}

} // namespace polyforge::testkit
