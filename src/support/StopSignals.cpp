#include "support/StopSignals.h"

#include <atomic>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace polyforge {
namespace {

#ifdef _WIN32
constexpr int KStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int KStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// Plain atomics: a handler may take no lock.
std::atomic<int> GHolds{0};
std::atomic<int> GHeldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

std::span<const int> StopSignals() {
    return KStopSignals;
}

TStopSignalsHeld::TStopSignalsHeld() {
#ifndef _WIN32
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : KStopSignals)
        sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, &FPrevious);
#endif
    GHolds.fetch_add(1);
}

TStopSignalsHeld::~TStopSignalsHeld() {
    if (GHolds.fetch_sub(1) == 1) {
        // Raised while still blocked here: it arrives as the old mask comes back.
        if (const int held = GHeldSignal.exchange(0))
            std::raise(held);
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
#endif
}

bool HoldStopSignal(int Signal) noexcept {
    // Recorded before the test, so that a hold ending in between still sees it.
    GHeldSignal.store(Signal);
    if (GHolds.load() > 0)
        return true;
    int expected = Signal;
    GHeldSignal.compare_exchange_strong(expected, 0);
    return false;
}

} // namespace polyforge
