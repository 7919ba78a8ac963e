#pragma once
// The typed half shared by Bloc and Cubit: the current state and its distinct, ordered publication.
//
// - A published state equal to the current one is dropped (subscribers get distinct states only); so is
//   every state published after close().
// - Listeners receive each distinct state once, in publication order, as a value. A state published while
//   listeners are still hearing the previous one (a listener that adds an event, say) is queued and
//   delivered after it, so every listener sees the same order.
// - Listening does not replay the current state: read state() first.
// - A listener that throws is reported (log and BlocObserver::onError); the others still hear the state.
// - A listener may close or destroy the holder; delivery then stops.
//
// State is a copyable value with operator==. A holder is used on its own (the UI) thread only; debug
// builds assert it.

#include <QMetaObject>
#include <QPointer>
#include <concepts>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "libs/async/ui_thread.h"
#include "libs/bloc/bloc_base.h"

namespace zt::bloc {

template <typename State>
class Emitter;

template <typename State>
class StateHolder : public BlocBase {
    static_assert(std::equality_comparable<State>, "a state needs operator==");
    static_assert(std::copy_constructible<State>, "a state is a copyable value");

public:
    using StateType = State;

    const State& state() const { return state_; }

    // Calls `listener` with every new distinct state until `context` (or this holder) is destroyed or the
    // returned connection is disconnected. Without a context the connection lives as long as the holder.
    QMetaObject::Connection listen(QObject* context, std::function<void(const State&)> listener) {
        return QObject::connect(
            this, &BlocBase::stateChanged, context ? context : this,
            [this, listener = std::move(listener)] {
                try {
                    listener(*delivering_);
                } catch (const std::exception& e) {
                    reportError(QStringLiteral("a listener failed: ") + QString::fromUtf8(e.what()));
                } catch (...) {
                    reportError(QStringLiteral("a listener failed with a non-standard exception"));
                }
            },
            Qt::DirectConnection);
    }
    QMetaObject::Connection listen(std::function<void(const State&)> listener) {
        return listen(nullptr, std::move(listener));
    }

protected:
    explicit StateHolder(State initial, QObject* parent = nullptr)
        : BlocBase(parent), state_(std::move(initial)) {}

    // The one way a state becomes current (see the contract above).
    void publish(State next) {
        ZT_ASSERT_THREAD_OF(this);
        if (isClosed() || next == state_) {
            return;
        }
        state_ = std::move(next);
        if (auto* observer = BlocObserver::current()) {
            observer->onChange(*this);
        }
        pending_.push_back(state_);
        if (delivering_) {
            return;  // the outer delivery loop below picks it up
        }
        const QPointer<BlocBase> self(this);
        while (!pending_.empty()) {
            delivering_.emplace(std::move(pending_.front()));
            pending_.pop_front();
            try {
                Q_EMIT stateChanged();
            } catch (...) {
                // A slot connected by hand let an exception out; keep the holder usable.
                if (self) {
                    delivering_.reset();
                    pending_.clear();
                }
                throw;
            }
            if (!self) {
                return;  // a listener destroyed the holder
            }
            if (isClosed()) {
                pending_.clear();
            }
        }
        delivering_.reset();
    }

private:
    template <typename>
    friend class Emitter;

    State state_;
    std::deque<State> pending_;
    std::optional<State> delivering_;  // the state listeners are hearing; set only during delivery
};

}  // namespace zt::bloc
