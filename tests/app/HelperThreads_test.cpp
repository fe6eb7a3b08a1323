#include "app/HelperThreads.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace polyforge {
namespace {

using namespace std::chrono_literals;

// Waits for Condition at most a few seconds; false when it never came.
template <typename TCondition> bool Eventually(TCondition Condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

TEST(ParallelFor, EveryIndexOnceOnItsWorkers) {
    THelperThreads helpers;
    const struct {
        std::size_t Count, Workers, UsedWorkers;
    } cases[] = {{0, 4, 1}, {1, 4, 1}, {5, 1, 1}, {5, 0, 1}, {3, 8, 3}, {200, 4, 4}, {64, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " pieces, " << c.Workers << " workers");
        EXPECT_EQ(WorkerCount(c.Count, c.Workers), c.UsedWorkers);
        std::vector<std::atomic<int>> runs(c.Count);
        std::vector<std::size_t> workers(c.Count);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> workerZeroElsewhere{false};
        int between = 0;
        helpers.ParallelFor(c.Count, c.Workers,
                            [&](std::size_t Index, TParallelWork& Piece) {
                                ++runs[Index];
                                workers[Index] = Piece.Worker();
                                if ((Piece.Worker() == 0) != (std::this_thread::get_id() == caller))
                                    workerZeroElsewhere = true;
                            },
                            {[&] {
                                 EXPECT_EQ(std::this_thread::get_id(), caller);
                                 ++between;
                             },
                             nullptr});
        for (std::size_t i = 0; i < c.Count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << i;
            EXPECT_LT(workers[i], c.UsedWorkers) << i;
        }
        EXPECT_FALSE(workerZeroElsewhere.load());
        if (c.Count == 0) {
            EXPECT_EQ(between, 0);
        }
    }
}

// The last piece waits until the other worker runs out of indexes, then hands its rest over:
// the other worker takes them, each once, while the hander still works.
TEST(ParallelFor, HandsWorkOverToAWaitingWorker) {
    THelperThreads helpers;
    constexpr std::size_t KHanded = 6;
    std::vector<std::atomic<int>> runs(KHanded);
    std::mutex lock;
    std::vector<std::size_t> takers;
    std::atomic<std::size_t> hander{99};
    std::atomic<bool> sawWaiting{false};
    helpers.ParallelFor(2, 2, [&](std::size_t Index, TParallelWork& Piece) {
        if (Index == 0)
            return;
        hander = Piece.Worker();
        sawWaiting = Eventually([&] { return Piece.WorkerWaits(); });
        for (std::size_t i = 0; i < KHanded; ++i)
            Piece.HandOver([&, i](TParallelWork& Other) {
                ++runs[i];
                std::lock_guard<std::mutex> guard(lock);
                takers.push_back(Other.Worker());
            });
        // Still busy: the handed jobs go to the other worker.
        EXPECT_TRUE(Eventually([&] {
            std::lock_guard<std::mutex> guard(lock);
            return !takers.empty();
        }));
    });
    ASSERT_TRUE(sawWaiting.load());
    for (std::size_t i = 0; i < KHanded; ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    ASSERT_FALSE(takers.empty());
    EXPECT_NE(takers.front(), hander.load());
    EXPECT_LT(takers.front(), 2u);
}

// A throwing piece ends the run, not the program: the workers take nothing more, the first
// exception reaches the caller once they all have stopped, and the pool goes on working.
TEST(ParallelFor, AThrowingPieceReachesTheCaller) {
    THelperThreads helpers;
    const struct {
        const char* Name;
        bool InHandedJob;
        bool InBetween;
    } cases[] = {{"piece", false, false}, {"handed job", true, false}, {"between", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr std::size_t KCount = 400;
        std::atomic<int> running{0};
        std::atomic<int> started{0};
        const auto work = [&](TParallelWork&) {
            ++started;
            ++running;
            std::this_thread::sleep_for(200us);
            --running;
        };
        try {
            helpers.ParallelFor(KCount, 4,
                                [&](std::size_t Index, TParallelWork& Piece) {
                                    if (Index == 3 && !c.InBetween) {
                                        if (!c.InHandedJob)
                                            throw std::runtime_error("piece 3 failed");
                                        Piece.HandOver([](TParallelWork&) {
                                            throw std::runtime_error("piece 3 failed");
                                        });
                                    }
                                    work(Piece);
                                },
                                {[&] {
                                     if (c.InBetween && started.load() > 3)
                                         throw std::runtime_error("piece 3 failed");
                                 },
                                 nullptr});
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "piece 3 failed");
        }
        const int after = started.load();
        EXPECT_EQ(running.load(), 0);
        if (!c.InHandedJob) {
            EXPECT_LT(after, static_cast<int>(KCount));
        }
        std::this_thread::sleep_for(2ms);
        EXPECT_EQ(started.load(), after) << "a worker went on after the run";

        std::atomic<int> again{0};
        helpers.ParallelFor(10, 4, [&](std::size_t, TParallelWork&) { ++again; });
        EXPECT_EQ(again.load(), 10);
    }
}

TEST(ParallelFor, StopsOnRequest) {
    THelperLease helpers;
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    helpers.ParallelFor(1000, 3,
                        [&](std::size_t, TParallelWork&) {
                            std::this_thread::sleep_for(100us);
                            ++done;
                        },
                        {[&] {
                             if (done.load() >= 5)
                                 stop = true;
                         },
                         &stop});
    EXPECT_GE(done.load(), 5);
    EXPECT_LT(done.load(), 1000);
}

} // namespace
} // namespace polyforge
