#include "app/HelperThreads.h"

#include <memory>

#ifdef __linux__
#include <sched.h>
#endif

namespace polyforge {

int ProcessorCount() {
    unsigned Cores = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof(Set), &Set) == 0)
        Cores = static_cast<unsigned>(CPU_COUNT(&Set));
#endif
    return static_cast<int>(Cores > 0 ? Cores : 1);
}

THelperThreads::~THelperThreads() {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void THelperThreads::Start(std::size_t Count, std::function<void()> Job) {
    if (Count == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(FLock);
        while (FThreads.size() < Count)
            FThreads.emplace_back([this] { Loop(); });
        FJob = std::move(Job);
        FWanted = Count;
        FTaken = 0;
        FRunning = Count;
        ++FGeneration;
    }
    FWake.notify_all();
}

void THelperThreads::Wait() {
    std::unique_lock<std::mutex> guard(FLock);
    FDone.wait(guard, [this] { return FRunning == 0; });
    FJob = nullptr;
}

void THelperThreads::Loop() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(FLock);
            // A thread takes at most one share of each job; the spare ones keep sleeping.
            FWake.wait(guard,
                       [&] { return FStopping || (FGeneration != seen && FTaken < FWanted); });
            if (FStopping)
                return;
            seen = FGeneration;
            ++FTaken;
        }
        // The job stays set until Wait has seen every share end.
        FJob();
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (--FRunning == 0)
                FDone.notify_all();
        }
    }
}

namespace {

struct TSharedHelpers {
    std::mutex InUse;
    THelperThreads Threads;
};

TSharedHelpers& Shared() {
    static TSharedHelpers helpers;
    return helpers;
}

} // namespace

THelperLease::THelperLease() : FShared(Shared().InUse, std::try_to_lock) {
    if (FShared.owns_lock()) {
        FHelpers = &Shared().Threads;
    } else {
        FOwn = std::make_unique<THelperThreads>();
        FHelpers = FOwn.get();
    }
}

THelperLease::~THelperLease() {
    FHelpers->Wait();
}

} // namespace polyforge
