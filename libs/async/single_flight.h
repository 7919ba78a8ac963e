#pragma once
// One running operation at a time, shared by every caller that arrives while it runs.
//
//     zt::async::SingleFlight<QString> fetch_;
//     QString token = co_await fetch_.join([this] { return fetchToken(); });
//
// - join() hands out the running operation's result, or starts `start()` when none runs. The slot is
//   freed when the operation ends (value or exception), so the next join() starts afresh.
// - drop() forgets the running operation without stopping it: callers that already hold its result still
//   get it, later callers start a new one, and the old operation's end never frees the new one's slot.
// - The operation may outlive the SingleFlight (its bookkeeping is shared). UI thread only.

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "libs/async/shared_result.h"

namespace zt::async {

template <typename T>
class SingleFlight {
public:
    template <typename Start>
    SharedResult<T> join(Start&& start) {
        if (state_->current.isValid()) {
            return state_->current;
        }
        const unsigned long long id = ++state_->sequence;
        state_->active = id;
        SharedResult<T> result = shared(run(std::forward<Start>(start)(), state_, id));
        if (state_->active == id) {  // still running: an operation that ended at once freed its slot
            state_->current = result;
        }
        return result;
    }

    void drop() {
        state_->current = {};
        state_->active = 0;
    }

    bool isRunning() const { return state_->current.isValid(); }
    // The running operation's result; an invalid result when none runs.
    SharedResult<T> current() const { return state_->current; }

private:
    struct State {
        SharedResult<T> current;
        unsigned long long sequence = 0;
        unsigned long long active = 0;
    };

    static void finish(const std::shared_ptr<State>& state, unsigned long long id) {
        if (state->active == id) {
            state->active = 0;
            state->current = {};
        }
    }

    static QCoro::Task<T> run(QCoro::Task<T> task, std::shared_ptr<State> state, unsigned long long id) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                finish(state, id);
            } else {
                T value = co_await task;
                finish(state, id);
                co_return value;
            }
        } catch (...) {
            finish(state, id);
            throw;
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zt::async
