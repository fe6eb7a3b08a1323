#include "support/StopSignals.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace polyforge {
namespace {

std::atomic<int> GActedOn{0};

extern "C" void OnStop(int Signal) {
#ifdef _WIN32
    // The handler is reset before it runs; a held signal must find it again.
    std::signal(Signal, OnStop);
#endif
    if (HoldStopSignal(Signal))
        return;
    GActedOn = Signal;
}

// A stop signal during a hold is acted on right after it, whether it reached the holding
// thread or another one; without a hold at once.
TEST(StopSignals, HeldUntilTheHoldEnds) {
    for (const int signal : StopSignals()) {
        SCOPED_TRACE(signal);
        const auto previous = std::signal(signal, OnStop);
        for (const bool otherThread : {false, true}) {
            GActedOn = 0;
            // A thread made before the hold does not block the signal: its handler runs there.
            std::atomic<bool> go{false};
            std::thread other([&] {
                while (!go)
                    std::this_thread::yield();
                if (otherThread)
                    std::raise(signal);
            });
            {
                const TStopSignalsHeld held;
                if (!otherThread)
                    std::raise(signal);
                go = true;
                other.join();
                EXPECT_EQ(GActedOn, 0);
            }
            EXPECT_EQ(GActedOn, signal);
        }
        GActedOn = 0;
        std::raise(signal);
        EXPECT_EQ(GActedOn, signal);
        std::signal(signal, previous);
    }
}

} // namespace
} // namespace polyforge
