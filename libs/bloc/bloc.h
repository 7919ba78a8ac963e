#pragma once
// Bloc<Event, State>: typed events in, immutable states out.
//
//     struct Connect {};  struct StatusChanged { ConnectionStatus status; };
//     using ConnectionEvent = std::variant<Connect, StatusChanged>;
//
//     class ConnectionBloc : public zt::bloc::Bloc<ConnectionEvent, ConnectionState> {
//     public:
//         explicit ConnectionBloc(Repository& repo) : Bloc(ConnectionState{}), repo_(repo) {
//             on<Connect>([this](const Connect&, Emitter& emit) -> QCoro::Task<> { ... co_await ... });
//             on<StatusChanged>([this](const StatusChanged& e, Emitter& emit) { emit(...); });  //
//             synchronous
//         }
//     };
//     bloc.add(Connect{});
//
// Events: `Event` is a std::variant of event structs (or one plain type); on<E>() registers the handler of
// the alternative E, once per type (a second registration throws std::logic_error). Handlers are
// coroutines returning QCoro::Task<> or plain functions returning void; both get the event and an Emitter
// (see emitter.h). The event and the handler object stay alive until the handler returns, so `const E&`
// may be used across co_await. Members of the Bloc may not: check emit.isDone() after every co_await
// before touching them (it turns true when the Bloc is closed or destroyed).
//
// add() starts the handler synchronously, before add() returns, as the event's transformer allows (see
// transformer.h; the default is concurrent). Handlers of different event types run independently.
// An event without a handler is reported and dropped; an event added after close() is dropped.
//
// A handler that throws is reported (warning log and BlocObserver::onError); the Bloc keeps working.
// OwnerGone (libs/async/guard.h) ends a handler quietly.
//
// close() cancels every running handler (their emits are ignored from then on), drops queued events,
// and publishes nothing more. Destroying the Bloc closes it the same way, without the closed() signal.
// Cancelling cannot stop a suspended coroutine from the outside; it resumes later, sees isDone() and
// should return. UI thread only.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "libs/async/guard.h"
#include "libs/bloc/emitter.h"
#include "libs/bloc/state_holder.h"
#include "libs/bloc/transformer.h"

namespace zt::bloc {

namespace detail {

inline constexpr std::size_t kNoEvent = static_cast<std::size_t>(-1);

template <typename Event>
struct EventTypes {
    static constexpr std::size_t count = 1;
    template <typename E>
    static constexpr std::size_t indexOf() {
        return std::is_same_v<E, Event> ? 0 : kNoEvent;
    }
    static std::size_t indexOf(const Event&) { return 0; }
    template <typename E>
    static const E& get(const Event& event) {
        return event;
    }
};

template <typename... Ts>
struct EventTypes<std::variant<Ts...>> {
    static constexpr std::size_t count = sizeof...(Ts);
    template <typename E>
    static constexpr std::size_t indexOf() {
        constexpr bool matches[] = {std::is_same_v<E, Ts>...};
        std::size_t found = kNoEvent;
        for (std::size_t i = 0; i < count; ++i) {
            if (matches[i]) {
                if (found != kNoEvent) {
                    return kNoEvent;  // listed twice: ambiguous
                }
                found = i;
            }
        }
        return found;
    }
    static std::size_t indexOf(const std::variant<Ts...>& event) { return event.index(); }
    template <typename E>
    static const E& get(const std::variant<Ts...>& event) {
        return std::get<E>(event);
    }
};

inline QCoro::Task<> finishedTask() {
    co_return;
}

}  // namespace detail

template <typename Event, typename State>
class Bloc : public StateHolder<State> {
    using Types = detail::EventTypes<Event>;
    using Run = detail::HandlerRun<State>;
    using HandlerFn = std::function<QCoro::Task<>(const Event&, zt::bloc::Emitter<State>&)>;

public:
    using EventType = Event;
    using Emitter = zt::bloc::Emitter<State>;

    ~Bloc() override {
        this->markClosed();
        cancelAll();
    }

    // Hands an event to its handler (see the contract above).
    void add(Event event) {
        ZT_ASSERT_THREAD_OF(this);
        if (this->isClosed()) {
            qCDebug(lcBloc).noquote()
                << QStringLiteral("%1: an event after close was dropped").arg(this->name());
            return;
        }
        const std::size_t index = Types::indexOf(event);
        Slot* slot = index < slots_.size() ? slots_[index].get() : nullptr;
        if (!slot) {
            this->reportError(
                QStringLiteral("no handler is registered for event type #%1; dropped").arg(index));
            return;
        }
        switch (slot->transformer) {
            case EventTransformer::concurrent:
                start(*slot, index, std::move(event));
                break;
            case EventTransformer::sequential:
                slot->queue.push_back(std::move(event));
                drain(*slot, index);
                break;
            case EventTransformer::droppable:
                if (!slot->running.empty()) {
                    qCDebug(lcBloc).noquote()
                        << QStringLiteral("%1: an event arrived while its handler ran; dropped")
                               .arg(this->name());
                    return;
                }
                start(*slot, index, std::move(event));
                break;
            case EventTransformer::restartable:
                cancelRunning(*slot);
                start(*slot, index, std::move(event));
                break;
        }
    }

    void close() override {
        if (this->isClosed()) {
            return;
        }
        cancelAll();
        StateHolder<State>::close();
    }

protected:
    explicit Bloc(State initial, QObject* parent = nullptr) : StateHolder<State>(std::move(initial), parent) {
        slots_.resize(Types::count);
    }

    // Registers the handler of event type E; call once per type, in the constructor.
    template <typename E, typename Handler>
    void on(Handler&& handler, EventTransformer transformer = EventTransformer::concurrent) {
        constexpr std::size_t index = Types::template indexOf<E>();
        static_assert(index != detail::kNoEvent, "E is not (exactly once) one of this Bloc's event types");
        using Result = std::invoke_result_t<Handler&, const E&, Emitter&>;
        static_assert(std::is_same_v<Result, QCoro::Task<>> || std::is_void_v<Result>,
                      "a handler returns QCoro::Task<> or void");
        if (slots_[index]) {
            throw std::logic_error("on<E>() was called twice for the same event type");
        }
        auto slot = std::make_unique<Slot>();
        slot->transformer = transformer;
        slot->handler =
            std::make_shared<HandlerFn>([handler = std::forward<Handler>(handler)](
                                            const Event& event, Emitter& emit) mutable -> QCoro::Task<> {
                const E& typed = Types::template get<E>(event);
                if constexpr (std::is_void_v<Result>) {
                    handler(typed, emit);
                    return detail::finishedTask();
                } else {
                    return handler(typed, emit);
                }
            });
        slots_[index] = std::move(slot);
    }

private:
    struct Slot {
        EventTransformer transformer = EventTransformer::concurrent;
        std::shared_ptr<HandlerFn> handler;
        std::vector<std::shared_ptr<Run>> running;
        std::deque<Event> queue;  // sequential only
        bool draining = false;
    };

    void start(Slot& slot, std::size_t index, Event event) {
        auto run = std::make_shared<Run>();
        run->holder = this;
        run->slot = index;
        slot.running.push_back(run);
        // The driver keeps the run, the handler and the event alive; its own task is dropped and it frees
        // itself when the handler returns. It may finish (and even destroy this Bloc) before start() returns.
        drive(std::move(run), slot.handler, std::move(event));
    }

    // Starts queued events one at a time; a loop (not recursion) so long queues of synchronous handlers
    // do not deepen the stack.
    void drain(Slot& slot, std::size_t index) {
        if (slot.draining) {
            return;
        }
        slot.draining = true;
        const async::LifeToken alive = this->lifeToken();
        while (alive && slot.running.empty() && !slot.queue.empty()) {
            Event next = std::move(slot.queue.front());
            slot.queue.pop_front();
            start(slot, index, std::move(next));
        }
        if (alive) {
            slot.draining = false;
        }
    }

    static void cancelRunning(Slot& slot) {
        for (auto& run : slot.running) {
            run->holder = nullptr;
        }
        slot.running.clear();
    }

    void cancelAll() {
        for (auto& slot : slots_) {
            if (slot) {
                cancelRunning(*slot);
                slot->queue.clear();
            }
        }
    }

    // Called by the driver of a run that was neither cancelled nor closed.
    void finished(const std::shared_ptr<Run>& run) {
        run->holder = nullptr;
        Slot& slot = *slots_[run->slot];
        std::erase(slot.running, run);
        if (slot.transformer == EventTransformer::sequential) {
            drain(slot, run->slot);
        }
    }

    static QCoro::Task<> drive(std::shared_ptr<Run> run, std::shared_ptr<HandlerFn> handler, Event event) {
        Emitter emit(run);
        std::exception_ptr failure;
        try {
            co_await (*handler)(event, emit);
        } catch (const async::OwnerGone&) {
            // the handler's owner went away: a quiet end
        } catch (...) {
            failure = std::current_exception();
        }
        run->finished = true;
        auto* bloc = static_cast<Bloc*>(run->holder);
        if (failure) {
            reportFailure(bloc, failure);
        }
        if (bloc) {
            bloc->finished(run);
        }
    }

    static void reportFailure(Bloc* bloc, const std::exception_ptr& failure) {
        QString what;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
            what = QStringLiteral("a non-standard exception");
        }
        if (bloc) {
            bloc->reportError(QStringLiteral("a handler failed: ") + what);
        } else {
            // Cancelled or closed meanwhile: nobody waits for this handler any more.
            qCDebug(lcBloc).noquote() << "a cancelled handler failed:" << what;
        }
    }

    std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace zt::bloc
