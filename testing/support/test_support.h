#pragma once
// Small helpers for tests that drive coroutines and the event loop.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>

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

namespace detail {
// QCoro::waitFor never returns when the task throws; catch the failure inside so it can be rethrown.
template <typename T>
QCoro::Task<std::optional<T>> captureFailure(QCoro::Task<T> task, std::exception_ptr& failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<void> captureFailure(QCoro::Task<void> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}
}  // namespace detail

// Runs a task to completion on the event loop and returns its value; a failure of the task is rethrown.
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    std::optional<T> result = QCoro::waitFor(detail::captureFailure(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

inline void await(QCoro::Task<void>&& task) {
    std::exception_ptr failure;
    QCoro::waitFor(detail::captureFailure(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Whether the task fails with an exception of type Expected (false when it succeeds or fails otherwise).
template <typename Expected, typename T>
bool failsWith(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const Expected&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// Sets `done` once `task` ends (and keeps its result in `result`). Use it instead of a coroutine
// lambda that captures the flag: the captures live in the lambda, which is gone at the end of the
// statement that calls it, long before the coroutine resumes and writes through them.
inline QCoro::Task<void> setWhenDone(QCoro::Task<void> task, bool& done) {
    co_await std::move(task);
    done = true;
}

template <typename T, typename R>
QCoro::Task<void> setWhenDone(QCoro::Task<T> task, R& result, bool& done) {
    result = co_await std::move(task);
    done = true;
}

// Sets `ended` once `task` ends and keeps what it failed with in `failure` (none when it succeeded):
// for a test that a wait ends at all, and how. `ended` stays false while the task is suspended.
template <typename T>
QCoro::Task<void> recordEnd(QCoro::Task<T> task, bool& ended, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    ended = true;
}

// The folder of the test's own sources (fixtures live beside the tests).
inline QString testDataDir() {
    return qEnvironmentVariable("ZT_TEST_DATA");
}

}  // namespace zt::testing
