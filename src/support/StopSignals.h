#pragma once
// The signals that ask the program to stop (Ctrl+C, a closed terminal, a polite kill), and
// holding them back while a set of files is renamed into place, so that the set on disk is
// all old or all new when the program ends on one.

#include <csignal>
#include <span>

namespace polyforge {

// SIGINT, SIGTERM and SIGHUP; on Windows SIGINT, SIGTERM and SIGBREAK.
std::span<const int> StopSignals();

// While one lives, a stop signal waits: it is blocked in the thread that made it, and a
// handler that runs in another thread learns from HoldStopSignal to return at once. When the
// last one goes, a signal that came meanwhile is raised again, so the handler acts on it.
class TStopSignalsHeld {
public:
    TStopSignalsHeld();
    ~TStopSignalsHeld();
    TStopSignalsHeld(const TStopSignalsHeld&) = delete;
    TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t FPrevious;
#endif
};

// The first call of a stop signal's handler: true when the signal is kept for the end of the
// hold (the handler then returns without acting). Safe in a signal handler.
bool HoldStopSignal(int Signal) noexcept;

} // namespace polyforge
