#pragma once
// Waiting for a shared result, but not for ever.
//
//     // Wait for the pending clean-up, but at most 15 s; then go on without it.
//     const bool inTime = co_await zt::async::waitAtMost(clock_, 15'000, cleanup_);
//     std::optional<Ack> ack = co_await zt::async::waitAtMost(clock_, 10'000, pendingAck);
//
// - The result's value (or true for void) when it settles within `ms`; nullopt (or false) when the time runs
//   out first. The operation itself is not stopped by a time-out: it goes on and settles its result later.
// - A result that settles with an exception within `ms` rethrows it; one that is already settled does not
//   wait at all. An invalid result throws std::logic_error, as awaiting it would.
// - The clock must outlive the wait. UI thread only.

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "libs/async/clock.h"
#include "libs/async/shared_result.h"

namespace zt::async {

namespace detail {

// The race between a result and its deadline; whichever comes first completes `first`.
struct DeadlineRace {
    Completer<bool> first;  // true: the result settled in time
    std::unique_ptr<Timer> deadline;
};

template <typename T>
QCoro::Task<> watchResult(SharedResult<T> result, std::shared_ptr<DeadlineRace> race) {
    try {
        co_await result;
    } catch (...) {
        // The waiter reads the exception from the result itself.
    }
    race->first.complete(true);
}

template <typename T>
QCoro::Task<bool> settlesWithin(Clock& clock, qint64 ms, SharedResult<T> result) {
    if (!result.isValid() || result.isReady()) {
        co_return true;
    }
    auto race = std::make_shared<DeadlineRace>();
    SharedResult<bool> first = race->first.result();
    race->deadline = clock.createTimer([weak = std::weak_ptr<DeadlineRace>(race)] {
        if (auto alive = weak.lock()) {
            alive->first.complete(false);
        }
    });
    race->deadline->startSingleShot(ms);
    watchResult(result, race);
    const bool inTime = co_await first;
    race->deadline.reset();  // also when called from inside that timer's callback, which Timer allows
    co_return inTime;
}

}  // namespace detail

template <typename T>
requires(!std::is_void_v<T>) QCoro::Task<std::optional<T>> waitAtMost(Clock& clock, qint64 ms,
                                                                      SharedResult<T> result) {
    // Bound to a local first: GCC 12 mishandles a co_await on a temporary task inside an if condition.
    const bool inTime = co_await detail::settlesWithin(clock, ms, result);
    if (!inTime) {
        co_return std::nullopt;
    }
    co_return co_await result;
}

inline QCoro::Task<bool> waitAtMost(Clock& clock, qint64 ms, SharedResult<void> result) {
    const bool inTime = co_await detail::settlesWithin(clock, ms, result);
    if (!inTime) {
        co_return false;
    }
    co_await result;
    co_return true;
}

}  // namespace zt::async
