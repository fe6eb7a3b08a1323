#pragma once
// A texture search of the main window on a thread of its own. Destroying it stops the
// search and waits for the thread.

#include "app/TextureSearch.h"
#include "wizard/FormMain.h"

#include <optional>
#include <string>
#include <thread>

namespace polyforge {

struct TFormMain::TSearchRun {
    TSearchRun(std::vector<TSkinPackages> Entries, std::vector<std::filesystem::path> Files,
               int RunId)
        : Search(std::move(Entries), std::move(Files)), Id(RunId) {}
    ~TSearchRun() {
        Search.Terminate();
        if (Thread.joinable())
            Thread.join();
    }
    TSearchRun(const TSearchRun&) = delete;
    TSearchRun& operator=(const TSearchRun&) = delete;

    TTextureSearch Search;
    std::thread Thread;
    int Id; // the window's reports of other runs are stale
    // Why the search failed; written by the thread, read after it was joined.
    std::optional<std::string> Failure;
};

} // namespace polyforge
