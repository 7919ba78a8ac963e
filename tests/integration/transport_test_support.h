#pragma once
// Driving transport coroutines against the stand-in with a fake clock: the network runs on the real
// event loop, the waits of the code under test on the fake clock.

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt::testing {

// A started task whose outcome the test inspects later.
template <typename T>
struct Pending {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <>
struct Pending<void> {
    std::exception_ptr error;
    bool done = false;
};

namespace detail {
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Pending<T>> pending) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            pending->value = co_await std::move(task);
        }
    } catch (...) {
        pending->error = std::current_exception();
    }
    pending->done = true;
}
}  // namespace detail

// Starts `task` now; it runs on as the event loop and the fake clock move.
template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T>&& task) {
    auto pending = std::make_shared<Pending<T>>();
    detail::settle<T>(std::move(task), pending);
    return pending;
}

// Lets the event loop run for `ms` of real time (answers arrive, queued signals are delivered).
inline void settleFor(int ms = 30) {
    spinUntil([] { return false; }, ms);
}

}  // namespace zt::testing
