#pragma once
// One queue of service calls per account service: each task starts when the one queued before it
// has finished, whatever its outcome, so a sync and a save never interleave.
//
//     SerialQueue queue_;
//     const bool saved = co_await queue_.run<bool>([this] { return saveStep(true); });
//
// - `run` queues the work and answers its result or rethrows its failure; a failure never stops
//   the tasks queued after it.
// - The work is started only once its turn comes, so it reads the state of that moment.
// - Works may outlive the queue (its tail is shared). UI thread only.

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "libs/async/shared_result.h"

namespace zt {

class SerialQueue {
public:
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> work) {
        auto mine = std::make_shared<async::Completer<void>>();
        async::SharedResult<void> previous = tail_;
        tail_ = mine->result();
        ++*pending_;
        auto pending = pending_;
        if (previous.isValid()) {
            try {
                co_await previous;
            } catch (...) {
                // The earlier task's failure belongs to its own caller.
            }
        }
        struct Finish {
            std::shared_ptr<async::Completer<void>> done;
            std::shared_ptr<int> count;
            ~Finish() {
                --*count;
                done->complete();
            }
        } finish{mine, pending};
        if constexpr (std::is_void_v<T>) {
            co_await work();
        } else {
            co_return co_await work();
        }
    }

    // Whether a task is queued or running.
    bool busy() const { return *pending_ > 0; }

private:
    async::SharedResult<void> tail_;
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

}  // namespace zt
