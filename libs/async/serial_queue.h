#pragma once
// Operations that run one after another, in the order they were queued.
//
//     zt::async::SerialQueue queue_;
//     ChatFolderSet saved = co_await queue_.run([this] { return saveFolders(); });
//
// - run() starts `start()` once every operation queued before it has finished, successfully or not; a
//   failure of one never keeps the next from running. Each caller gets its own operation's outcome
//   (value or exception).
// - The operation starts inside the previous one's completion (on the same turn), or at once when the
//   queue is idle. `idle()` completes once everything queued so far has finished.
// - The queue's bookkeeping is shared with its operations: they may outlive the queue. UI thread only.

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "libs/async/shared_result.h"

namespace zt::async {

class SerialQueue {
public:
    template <typename Start>
    auto run(Start&& start) -> decltype(start()) {
        using TaskType = decltype(start());
        SharedResult<void> previous = tail_;
        Completer<void> finished;
        tail_ = finished.result();
        return step<TaskType>(std::move(previous), std::move(finished), std::forward<Start>(start));
    }

    // Completes when every operation queued so far has finished (at once when none is queued).
    SharedResult<void> idle() const { return tail_.isValid() ? tail_ : done(); }
    bool isIdle() const { return !tail_.isValid() || tail_.isReady(); }

private:
    static SharedResult<void> done() {
        Completer<void> completer;
        completer.complete();
        return completer.result();
    }

    template <typename TaskType, typename Start>
    static TaskType step(SharedResult<void> previous, Completer<void> finished, Start start) {
        if (previous.isValid()) {
            try {
                co_await previous;
            } catch (...) {
                // The previous operation's outcome belongs to its own caller.
            }
        }
        try {
            if constexpr (std::is_same_v<TaskType, QCoro::Task<void>>) {
                co_await start();
                finished.complete();
            } else {
                auto value = co_await start();
                finished.complete();
                co_return value;
            }
        } catch (...) {
            finished.complete();
            throw;
        }
    }

    SharedResult<void> tail_;
};

}  // namespace zt::async
