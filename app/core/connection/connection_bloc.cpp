/*
 * Turns connect and disconnect requests into repository calls and the repository's status signal
 * into events, so that each status reaches the state through an event handler. A successful
 * connect leaves the state alone; a failed one sets the error status with its text.
 */
#include "core/connection/connection_bloc.h"

#include "core/errors/app_exception.h"
#include "core/services/transport_log.h"

namespace zt {

ConnectionBloc::ConnectionBloc(ConnectionRepository& repository, QObject* parent)
    : Bloc(ConnectionState{}, parent), repository_(repository) {
    on<ConnectionConnectRequested>([this](const ConnectionConnectRequested&, Emitter& emit) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await repository_.connect();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || emit.isDone()) {
            co_return;  // success emits nothing itself: the statuses follow from the socket
        }
        // Redacted before use, since the same text goes to the log and into the state.
        const QString text = redactSecrets(failureText(failure));
        qCDebug(lcTransport).noquote() << "❌ ConnectionBloc: Connect failed: " + text;
        emit(state().copyWith(ConnectionStatus::error, text));
    });
    on<ConnectionDisconnectRequested>(
        [this](const ConnectionDisconnectRequested&, Emitter&) { repository_.disconnect(); });
    on<ConnectionStatusChanged>([this](const ConnectionStatusChanged& event, Emitter& emit) {
        qCDebug(lcTransport).noquote()
            << "🔄 ConnectionBloc: Status changed to " + connectionStatusName(event.status);
        // No text is passed, which drops an earlier error message.
        emit(state().copyWith(event.status));
    });
    subscription_ =
        QObject::connect(&repository_, &ConnectionRepository::connectionStatus, this,
                         [this](ConnectionStatus status) { add(ConnectionStatusChanged{status}); });
}

ConnectionBloc::~ConnectionBloc() {
    QObject::disconnect(subscription_);
}

void ConnectionBloc::close() {
    // Cut before the base closes, so that no later status adds an event to a closed bloc.
    QObject::disconnect(subscription_);
    Bloc::close();
}

}  // namespace zt
