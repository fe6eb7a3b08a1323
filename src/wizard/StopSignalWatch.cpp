#include "wizard/StopSignalWatch.h"

#include "support/StopSignals.h"

#include <stdexcept>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QSocketNotifier>
#include <unistd.h>
#include <vector>
#endif

namespace polyforge {

#ifndef _WIN32
namespace {

// The pipe from the handler to the window thread; set before the handler is and cleared
// after it is gone.
int GSignalPipe[2] = {-1, -1};
std::vector<struct sigaction> GPrevious;

// Only what is safe in a handler: a signal during the renames of a set of files waits for
// the last one (it comes here again then), else one byte into a pipe that never blocks.
extern "C" void OnStopSignal(int Signal) {
    const int savedErrno = errno;
    if (!HoldStopSignal(Signal)) {
        const unsigned char number = static_cast<unsigned char>(Signal);
        [[maybe_unused]] const ssize_t written = write(GSignalPipe[1], &number, 1);
    }
    errno = savedErrno;
}

bool MakePipe(int (&Ends)[2]) {
    if (pipe(Ends) != 0)
        return false;
    for (const int end : Ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC); // the compiler inherits neither end
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

TStopSignalWatch::TStopSignalWatch(QObject* Parent) : QObject(Parent) {
    if (GSignalPipe[0] >= 0)
        throw std::logic_error("the stop signals are watched already");
    if (!MakePipe(GSignalPipe))
        return; // no pipe, no watch: the signals keep their default effect
    FNotifier = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Calls of other threads go on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    GPrevious.clear();
    for (const int signal : StopSignals()) {
        struct sigaction previous = {};
        sigaction(signal, &action, &previous);
        GPrevious.push_back(previous);
    }
}

TStopSignalWatch::~TStopSignalWatch() {
    if (GSignalPipe[0] < 0 || !FNotifier)
        return;
    for (std::size_t index = 0; index < GPrevious.size(); ++index)
        sigaction(StopSignals()[index], &GPrevious[index], nullptr);
    GPrevious.clear();
    delete FNotifier;
    FNotifier = nullptr;
    for (int& end : GSignalPipe) {
        close(end);
        end = -1;
    }
}

void TStopSignalWatch::ReadSignals() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = read(GSignalPipe[0], numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t index = 0; index < count; ++index)
            if (OnStop)
                OnStop(numbers[index]);
    }
}

#else

// A program with windows gets no terminal signals here; closing it is the window's business.
TStopSignalWatch::TStopSignalWatch(QObject* Parent) : QObject(Parent) {}
TStopSignalWatch::~TStopSignalWatch() = default;
void TStopSignalWatch::ReadSignals() {}

#endif

} // namespace polyforge
