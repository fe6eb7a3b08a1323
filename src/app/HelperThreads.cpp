#include "app/HelperThreads.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace polyforge {

int ProcessorCount() {
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return static_cast<int>(cores > 0 ? cores : 1);
}

std::size_t WorkerCount(std::size_t Count, std::size_t Workers) {
    return std::clamp<std::size_t>(Workers, 1, std::max<std::size_t>(Count, 1));
}

// The shared state of one ParallelFor: the next index, the jobs handed over, how many workers
// are busy or waiting, and the first failure.
class TParallelRun {
public:
    using TWork = std::function<void(std::size_t Index, TParallelWork& Piece)>;

    TParallelRun(std::size_t Count, const TWork& Work, const TParallelHooks& Hooks)
        : FCount(Count), FWork(Work), FHooks(Hooks) {}

    void CallerShare() { Share(0, true); }
    // Helpers number themselves in the order they start.
    void HelperShare() { Share(FHelpersStarted.fetch_add(1) + 1, false); }

    bool WorkerWaits() {
        std::lock_guard<std::mutex> guard(FLock);
        return FWaiting > 0 && FNext >= FCount;
    }

    void HandOver(TParallelWork::TJob Job) {
        std::lock_guard<std::mutex> guard(FLock);
        FHanded.push_back(std::move(Job));
        FChanged.notify_all();
    }

    void Fail(std::exception_ptr Failure) {
        std::lock_guard<std::mutex> guard(FLock);
        Record(std::move(Failure));
    }

    void RaiseFailure() {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

private:
    // Under the lock.
    bool Stopped() const { return FFailure || (FHooks.Stop && FHooks.Stop->load()); }
    void Record(std::exception_ptr Failure) {
        if (Failure && !FFailure)
            FFailure = std::move(Failure);
        FChanged.notify_all();
    }

    // Takes indexes, then handed-over jobs, until none is left and no busy worker can hand
    // any over, or the run stops.
    void Share(std::size_t Worker, bool Caller) {
        TParallelWork piece(*this, Worker);
        std::unique_lock<std::mutex> guard(FLock);
        while (!Stopped()) {
            std::optional<std::size_t> index;
            TParallelWork::TJob job;
            if (FNext < FCount) {
                index = FNext++;
            } else if (!FHanded.empty()) {
                job = std::move(FHanded.front());
                FHanded.pop_front();
            } else if (FBusy == 0) {
                break;
            } else {
                ++FWaiting;
                FChanged.wait(guard);
                --FWaiting;
                if (Caller)
                    RunBetween(guard);
                continue;
            }
            ++FBusy;
            guard.unlock();
            std::exception_ptr failure = RunPiece(index, job, piece);
            guard.lock();
            --FBusy;
            // Waiting workers look again; the caller reports what ended.
            Record(std::move(failure));
            if (Caller)
                RunBetween(guard);
        }
        // Whoever waits must see the stop, or that nothing is left.
        FChanged.notify_all();
    }

    std::exception_ptr RunPiece(std::optional<std::size_t> Index, TParallelWork::TJob& Job,
                                TParallelWork& Piece) {
        try {
            if (Index)
                FWork(*Index, Piece);
            else
                Job(Piece);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    void RunBetween(std::unique_lock<std::mutex>& Guard) {
        if (!FHooks.Between)
            return;
        Guard.unlock();
        std::exception_ptr failure;
        try {
            FHooks.Between();
        } catch (...) {
            failure = std::current_exception();
        }
        Guard.lock();
        Record(std::move(failure));
    }

    const std::size_t FCount;
    const TWork& FWork;
    const TParallelHooks& FHooks;
    std::atomic<std::size_t> FHelpersStarted{0};
    std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FNext = 0;
    std::size_t FBusy = 0;
    std::size_t FWaiting = 0;
    std::deque<TParallelWork::TJob> FHanded;
    std::exception_ptr FFailure;
};

bool TParallelWork::WorkerWaits() const {
    return FRun.WorkerWaits();
}

void TParallelWork::HandOver(TJob Job) {
    FRun.HandOver(std::move(Job));
}

void THelperThreads::ParallelFor(std::size_t Count, std::size_t Workers,
                                 const std::function<void(std::size_t, TParallelWork&)>& Work,
                                 const TParallelHooks& Hooks) {
    TParallelRun run(Count, Work, Hooks);
    Start(WorkerCount(Count, Workers) - 1, [&run] { run.HelperShare(); });
    try {
        run.CallerShare();
    } catch (...) {
        run.Fail(std::current_exception());
    }
    // The helpers use the run until they have stopped.
    Wait();
    run.RaiseFailure();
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
        FFailure = nullptr;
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
    if (std::exception_ptr failure = std::exchange(FFailure, nullptr))
        std::rethrow_exception(failure);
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
        std::exception_ptr failure;
        try {
            FJob();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (failure && !FFailure)
                FFailure = std::move(failure);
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

} // namespace polyforge
