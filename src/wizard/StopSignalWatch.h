#pragma once
// The signals that ask the wizard to stop (Ctrl+C in the terminal that started it, a polite
// kill, a closed terminal) turned into a call on the window thread: their handler only writes
// the signal's number to a pipe, and the event loop reads it.

#include <functional>
#include <QObject>

class QSocketNotifier;

namespace polyforge {

class TStopSignalWatch : public QObject {
    Q_OBJECT

public:
    // Handles the stop signals from now on; on Windows it leaves them alone. One at a time.
    explicit TStopSignalWatch(QObject* Parent = nullptr);
    // The signals are handled as before it again.
    ~TStopSignalWatch() override;
    TStopSignalWatch(const TStopSignalWatch&) = delete;
    TStopSignalWatch& operator=(const TStopSignalWatch&) = delete;

    // On the window thread, for each stop signal that came. A signal that comes while a set of
    // files is renamed into place is told once the last rename is done.
    std::function<void(int Signal)> OnStop;

private:
    void ReadSignals();

#ifndef _WIN32
    QSocketNotifier* FNotifier = nullptr;
#endif
};

} // namespace polyforge
