#pragma once
// Restarts a sign-in client whose internal state broke down (reset, then configure again), at most once
// a minute, and runs the failed call once more. Every caller that fails at the same moment waits for the
// same restart.
//
// "Stuck" is a failure that says the client's own state is unusable rather than anything about the
// user: the client's invalid-state failures (not configured any more, a session fetch on a closed
// state machine). Everything else passes through untouched.

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "libs/async/shared_result.h"
#include "libs/async/single_flight.h"

namespace zt::async {
class Clock;
}

namespace zt {

class AmplifyRecovery {
public:
    // Completes when the restart is done; a failure means the restart failed.
    using Restart = std::function<QCoro::Task<void>(std::exception_ptr failure)>;
    static constexpr qint64 kDefaultGapMs = 60'000;

    AmplifyRecovery(Restart restart, async::Clock& clock, qint64 minimumGapMs = kDefaultGapMs);

    static bool isStuck(const std::exception& failure);
    static bool isStuck(const std::exception_ptr& failure);

    // Runs `action`; when it fails stuck, restarts the client (unless another caller's restart finished
    // meanwhile, or the last restart is less than the gap ago) and runs it once more.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action);

    quint64 restartCount() const { return restartCount_; }

private:
    QCoro::Task<void> waitForPendingRestart();
    QCoro::Task<bool> restartFor(std::exception_ptr failure);
    QCoro::Task<bool> doRestart(std::exception_ptr failure);

    Restart restart_;
    async::Clock& clock_;
    qint64 minimumGapMs_;
    async::SingleFlight<bool> pending_;
    std::optional<qint64> lastRestartMs_;
    quint64 restartCount_ = 0;
};

template <typename T>
QCoro::Task<T> AmplifyRecovery::run(std::function<QCoro::Task<T>()> action) {
    co_await waitForPendingRestart();
    const quint64 noted = restartCount_;
    std::exception_ptr first;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            co_return;
        } else {
            T value = co_await action();
            co_return value;
        }
    } catch (...) {
        first = std::current_exception();
    }
    if (!isStuck(first)) {
        std::rethrow_exception(first);
    }
    if (restartCount_ == noted) {
        const bool restarted = co_await restartFor(first);
        if (!restarted) {
            std::rethrow_exception(first);
        }
    }
    if constexpr (std::is_void_v<T>) {
        co_await action();
    } else {
        T value = co_await action();
        co_return value;
    }
}

}  // namespace zt
