#pragma once
// What a Bloc hands to each running handler to publish states with.
//
//     on<Load>([this](const Load& e, Emitter<ListState>& emit) -> QCoro::Task<> {
//         emit(state().loading());
//         auto page = co_await repo_.fetch(e.chatId);
//         if (emit.isDone()) co_return;   // cancelled (restartable), closed or destroyed meanwhile
//         emit(state().withPage(page));
//     });
//
// - emit(state) publishes through the holder (distinct states only, see state_holder.h).
// - Once the handler was cancelled by a restartable event or the Bloc was closed or destroyed, the
//   emitter is done: emits are ignored silently, and isDone() tells the handler to stop at its next check.
// - An emit after the handler finished (through a copy kept in a callback) is a programming error: it is
//   ignored and logged as a warning.
// An Emitter is cheap to copy and safe to call at any time, even after the Bloc is gone.

#include <memory>
#include <utility>

#include "libs/bloc/state_holder.h"

namespace zt::bloc {

namespace detail {

// One run of one handler.
template <typename State>
struct HandlerRun {
    StateHolder<State>* holder = nullptr;  // null once the run is cancelled, finished, or its Bloc closed
    std::size_t slot = 0;                  // the event type's registration in its Bloc
    bool finished = false;                 // the handler's coroutine has returned
};

}  // namespace detail

template <typename State>
class Emitter {
public:
    explicit Emitter(std::shared_ptr<detail::HandlerRun<State>> run) : run_(std::move(run)) {}

    void operator()(State next) const {
        if (!run_ || !run_->holder) {
            if (run_ && run_->finished) {
                qCWarning(lcBloc) << "an emit after its handler finished was ignored";
            }
            return;
        }
        run_->holder->publish(std::move(next));
    }

    // Whether emits are now ignored (cancelled, closed, destroyed or finished).
    bool isDone() const { return !run_ || !run_->holder; }

private:
    std::shared_ptr<detail::HandlerRun<State>> run_;
};

}  // namespace zt::bloc
