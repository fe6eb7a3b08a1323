#include "TestEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace polyforge::testing {

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
    QDeadlineTimer deadline(TimeoutMs);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace polyforge::testing
