#pragma once
// The one pool of the program: ParallelFor runs numbered pieces of work on the calling thread
// and helper threads kept from one run to the next (starting a thread costs about as much as
// reading a few package files, and the wizard searches again whenever the prefab changes).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace polyforge {

// The processors this process may run on (which a container or taskset narrows), at least 1.
int ProcessorCount();

class TParallelRun;

// What a piece of work of ParallelFor may ask of the run it belongs to.
class TParallelWork {
public:
    using TJob = std::function<void(TParallelWork& Work)>;

    // The worker doing this piece: 0 is the calling thread; below the run's WorkerCount.
    std::size_t Worker() const noexcept { return FWorker; }
    // True while some worker waits with nothing left to take: the moment to hand work over.
    bool WorkerWaits() const;
    // Leaves Job to the next worker that looks for work once every index is taken.
    void HandOver(TJob Job);

private:
    friend class TParallelRun;
    TParallelWork(TParallelRun& Run, std::size_t Worker) : FRun(Run), FWorker(Worker) {}

    TParallelRun& FRun;
    std::size_t FWorker;
};

// The calling thread's part in a run, and the run's stop request.
struct TParallelHooks {
    // On the calling thread after each of its pieces and whenever it wakes while waiting
    // for the others (a piece ended elsewhere).
    std::function<void()> Between;
    // Workers take nothing more once it is set (from any thread, or by Between).
    const std::atomic<bool>* Stop = nullptr;
};

// The workers of a run of Count pieces asking for Workers: at least 1, never more than pieces.
std::size_t WorkerCount(std::size_t Count, std::size_t Workers);

class THelperThreads {
public:
    THelperThreads() = default;
    // Stops and joins the threads; call only when no run is under way.
    ~THelperThreads();
    THelperThreads(const THelperThreads&) = delete;
    THelperThreads& operator=(const THelperThreads&) = delete;

    // Calls Work(Index, Piece) once for every Index below Count, taken in order by the calling
    // thread and WorkerCount(Count, Workers) - 1 helpers; then the jobs handed over, until
    // none is left. Returns when every worker has stopped. The first exception of a piece or
    // of Between makes the workers take nothing more and is raised here once they all have
    // stopped. One run at a time.
    void ParallelFor(std::size_t Count, std::size_t Workers,
                     const std::function<void(std::size_t Index, TParallelWork& Piece)>& Work,
                     const TParallelHooks& Hooks = {});

private:
    // Runs Job on Count threads at once, starting threads only when fewer are kept; returns
    // at once. A job that throws ends its share; Wait raises the first such exception.
    void Start(std::size_t Count, std::function<void()> Job);
    // Returns when every thread of the last Start has finished its job.
    void Wait();
    void Loop();

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::vector<std::thread> FThreads;
    std::function<void()> FJob;
    std::exception_ptr FFailure;
    uint64_t FGeneration = 0;
    std::size_t FWanted = 0;
    std::size_t FTaken = 0;
    std::size_t FRunning = 0;
    bool FStopping = false;
};

// Borrows the helpers of the process for one run: the shared threads when no other run has
// them, else threads of its own, so searches on several threads never wait for each other.
class THelperLease {
public:
    THelperLease();
    THelperLease(const THelperLease&) = delete;
    THelperLease& operator=(const THelperLease&) = delete;

    void ParallelFor(std::size_t Count, std::size_t Workers,
                     const std::function<void(std::size_t Index, TParallelWork& Piece)>& Work,
                     const TParallelHooks& Hooks = {}) {
        FHelpers->ParallelFor(Count, Workers, Work, Hooks);
    }

private:
    std::unique_lock<std::mutex> FShared;
    std::unique_ptr<THelperThreads> FOwn;
    THelperThreads* FHelpers;
};

} // namespace polyforge
