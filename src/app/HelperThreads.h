#pragma once
// Helper threads kept from one search to the next: starting a thread costs about as much as
// reading a few package files, and the wizard searches again whenever the prefab changes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace polyforge {

// The processors this process may run on (which a container or taskset narrows), at least 1.
int ProcessorCount();

class THelperThreads {
public:
    THelperThreads() = default;
    // Stops and joins the threads; call only when no job runs.
    ~THelperThreads();
    THelperThreads(const THelperThreads&) = delete;
    THelperThreads& operator=(const THelperThreads&) = delete;

    // Runs Job on Count threads at once, starting threads only when fewer are kept; returns
    // at once. Job must not throw. One job at a time: Wait before the next Start.
    void Start(std::size_t Count, std::function<void()> Job);
    // Returns when every thread of the last Start has finished its job.
    void Wait();

private:
    void Loop();

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::vector<std::thread> FThreads;
    std::function<void()> FJob;
    uint64_t FGeneration = 0;
    std::size_t FWanted = 0;
    std::size_t FTaken = 0;
    std::size_t FRunning = 0;
    bool FStopping = false;
};

// Borrows the helpers of the process for one job: the shared threads when no other job has
// them, else threads of its own, so searches on several threads never wait for each other.
class THelperLease {
public:
    THelperLease();
    ~THelperLease(); // waits for the job
    THelperLease(const THelperLease&) = delete;
    THelperLease& operator=(const THelperLease&) = delete;

    void Start(std::size_t Count, std::function<void()> Job) {
        FHelpers->Start(Count, std::move(Job));
    }
    void Wait() { FHelpers->Wait(); }

private:
    std::unique_lock<std::mutex> FShared;
    std::unique_ptr<THelperThreads> FOwn;
    THelperThreads* FHelpers;
};

} // namespace polyforge
