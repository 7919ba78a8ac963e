#pragma once
// Small helpers for tests that drive coroutines and the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zt::testing {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Runs a task to completion on the event loop and returns its value.
template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// The folder of the test's own sources (fixtures live beside the tests).
inline QString testDataDir() { return qEnvironmentVariable("ZT_TEST_DATA"); }

}  // namespace zt::testing
