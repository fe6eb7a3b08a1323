// Page one, the texture search: a run on a thread of its own per prefab, its progress, and
// its end, which fills the table or says why it could not.

#include "platform/QtText.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"
#include "wizard/LocalizeForm.h"
#include "wizard/SearchRun.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace polyforge {

namespace {

std::string FailureReason(std::exception_ptr Failure) {
    try {
        std::rethrow_exception(Failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

void TFormMain::StartTextureSearch() {
    ProgressBarTextures->setValue(0);
    LabelStatusTextures->hide();
    PanelTexturesTable->hide();
    PanelTexturesProgress->show();
    PanelTextures->show();
    StopTextureSearch(true);

    const int id = ++FSearchId;
    try {
        FSkinPackages = MakeSkinPackages(*FMesh);
        FSearchRun = std::make_unique<TSearchRun>(
            FSkinPackages, CollectSearchFiles(FUnrealDirectory, FPackagePaths), id);
        LaunchSearchRun(*FSearchRun);
    } catch (...) {
        // No thread, or no memory for the run: nothing is searching.
        FSearchRun.reset();
        TextureSearchFailed(FailureReason(std::current_exception()));
    }
}

// Reports reach the window's thread queued; a window that is gone has waited for the thread
// first, so none can arrive after it.
void TFormMain::LaunchSearchRun(TSearchRun& Run) {
    const int id = Run.Id;
    Run.Search.OnProgress = [this, id](TTextureSearch& Search) {
        const int done = Search.FilesDone();
        const int total = Search.FilesTotal();
        QMetaObject::invokeMethod(
            this, [this, id, done, total] { TextureSearchProgress(id, done, total); },
            Qt::QueuedConnection);
    };
    auto work = [this, run = &Run, id] {
        try {
            if (FContext.RunTextureSearch)
                FContext.RunTextureSearch(run->Search);
            else
                run->Search.Execute();
        } catch (...) {
            // Marked first without memory: the reason may not fit when memory ran out.
            run->Failure.emplace();
            try {
                *run->Failure = FailureReason(std::current_exception());
            } catch (...) {
            }
        }
        QMetaObject::invokeMethod(
            this, [this, id] { TextureSearchDone(id); }, Qt::QueuedConnection);
    };
    Run.Thread = FContext.StartSearchThread ? FContext.StartSearchThread(work) : std::thread(work);
}

void TFormMain::StopTextureSearch(bool Wait) {
    if (!FSearchRun)
        return;
    FSearchRun->Search.Terminate();
    if (Wait)
        FSearchRun.reset(); // joins; its queued end is stale from now on
}

void TFormMain::WaitForTextureSearch() {
    if (!FSearchRun)
        return;
    if (FSearchRun->Thread.joinable())
        FSearchRun->Thread.join();
    // The end of the search is queued; handle it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (FSearchRun)
        TextureSearchDone(FSearchRun->Id);
}

void TFormMain::TextureSearchProgress(int Id, int FilesDone, int FilesTotal) {
    if (!FSearchRun || FSearchRun->Id != Id)
        return;
    ProgressBarTextures->setValue(
        FilesTotal > 0 ? ProgressBarTextures->maximum() * FilesDone / FilesTotal : 0);
}

void TFormMain::TextureSearchDone(int Id) {
    if (!FSearchRun || FSearchRun->Id != Id)
        return;
    const std::unique_ptr<TSearchRun> run = std::move(FSearchRun);
    if (run->Thread.joinable())
        run->Thread.join();
    // A search asked to stop fills nothing, even when it had read every file: the prefab
    // it searched for is no longer the page's.
    if (run->Search.Terminated())
        return;
    if (run->Failure) {
        TextureSearchFailed(*run->Failure);
        return;
    }
    if (!run->Search.Complete())
        return;
    FSkinPackages = run->Search.TakeSkinPackages();
    FillTextureTable();
    PanelTexturesProgress->hide();
    PanelTexturesTable->show();
    UpdateTextureStatus();
    StringGridTexturesResize();
}

// The page goes back to a prefab typed but not entered: Enter searches again.
void TFormMain::TextureSearchFailed(const std::string& Reason) {
    PanelTextures->hide();
    ButtonNext->setEnabled(false);
    EditPrefab->setTextMargins(0, 0, PanelEnterPrefab->width(), 0);
    PanelEnterPrefab->show();
    FContext.Desktop.ShowError(
        this, FillPlaceholders(Text("MessageErrorTextureSearch"), FromUtf8(Reason)));
}

} // namespace polyforge
