#pragma once
// Cubit<State>: a state holder driven by its own methods instead of events.
//
//     class ComposerCubit : public zt::bloc::Cubit<ComposerState> {
//     public:
//         ComposerCubit() : Cubit(ComposerState{}) {}
//         void setText(QString text) { emit(state().withText(std::move(text))); }
//         QCoro::Task<> send() {
//             auto alive = lifeToken();
//             co_await api_.send(state().text);
//             if (!alive) co_return;            // closed or destroyed while sending
//             emit(state().cleared());
//         }
//     };
//
// emit() publishes distinct states only (state_holder.h); after close() it is ignored. A Cubit's
// asynchronous methods guard themselves with lifeToken(), which dies on close() and on destruction.

#include <utility>

#include "libs/bloc/state_holder.h"

namespace zt::bloc {

template <typename State>
class Cubit : public StateHolder<State> {
protected:
    explicit Cubit(State initial, QObject* parent = nullptr)
        : StateHolder<State>(std::move(initial), parent) {}

    void emit(State next) {
        if (this->isClosed()) {
            qCDebug(lcBloc).noquote()
                << QStringLiteral("%1: an emit after close was ignored").arg(this->name());
            return;
        }
        this->publish(std::move(next));
    }
};

}  // namespace zt::bloc
