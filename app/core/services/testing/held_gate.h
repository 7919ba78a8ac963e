#pragma once
// Fakes of request interfaces often need a call to wait until the test lets it go on, and tests need
// to start an operation and look at its outcome later. HeldGate is the first, `started` the second.
//
//     HeldGate gate;  gate.hold = true;
//     auto pin = started(places.pin(chat));     // the fake awaits gate.pass() inside
//     EXPECT_FALSE(pin->done);                   // the local change is visible now
//     gate.releaseAll();  EXPECT_TRUE(pin->done);

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "libs/async/shared_result.h"

namespace zt::testing {

class HeldGate {
public:
    // Suspends while `hold` is set, until released.
    QCoro::Task<> pass() {
        if (!hold) {
            co_return;
        }
        auto gate = std::make_shared<async::Completer<void>>();
        held_.push_back(gate);
        const async::SharedResult<void> released = gate->result();
        co_await released;
    }

    // Lets the oldest held call go on; false when none is held.
    bool releaseOne() {
        if (held_.empty()) {
            return false;
        }
        auto gate = held_.front();
        held_.erase(held_.begin());
        gate->complete();
        return true;
    }
    // Lets the latest held call go on (answers that arrive out of order); false when none is held.
    bool releaseNewest() {
        if (held_.empty()) {
            return false;
        }
        auto gate = held_.back();
        held_.pop_back();
        gate->complete();
        return true;
    }
    int releaseAll() {
        int count = 0;
        while (releaseOne()) {
            ++count;
        }
        return count;
    }
    int heldCount() const { return static_cast<int>(held_.size()); }

    bool hold = false;

private:
    std::vector<std::shared_ptr<async::Completer<void>>> held_;
};

template <typename T>
struct Started {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

namespace detail {
template <typename T>
QCoro::Task<> settleStarted(QCoro::Task<T> task, std::shared_ptr<Started<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value = co_await task;
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
}  // namespace detail

// Starts `task` now; its outcome lands in the returned record.
template <typename T>
std::shared_ptr<Started<T>> started(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Started<T>>();
    detail::settleStarted<T>(std::move(task), out);
    return out;
}

}  // namespace zt::testing
