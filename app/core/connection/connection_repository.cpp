/*
 * Forwards connect and disconnect requests to the realtime socket and republishes the socket's
 * status signal as `connectionStatus`, translated by `mapStatus`. The socket is held by reference
 * and not owned, so it must outlive every call made through the repository. No status is kept
 * here, so a listener that attaches late hears only later changes.
 */
#include "core/connection/connection_repository.h"

#include "core/services/websocket_service.h"

namespace zt {
namespace {

ConnectionStatus mapStatus(WebSocketStatus status) {
    switch (status) {
        case WebSocketStatus::disconnected:
            return ConnectionStatus::disconnected;
        case WebSocketStatus::connecting:
            return ConnectionStatus::connecting;
        case WebSocketStatus::connected:
            return ConnectionStatus::connected;
        case WebSocketStatus::reconnecting:
            return ConnectionStatus::reconnecting;
        case WebSocketStatus::error:
            return ConnectionStatus::error;
    }
    // Reached only by a value outside the enumerators, which then counts as an error.
    return ConnectionStatus::error;
}

}  // namespace

QString connectionStatusName(ConnectionStatus status) {
    switch (status) {
        case ConnectionStatus::disconnected:
            return QStringLiteral("disconnected");
        case ConnectionStatus::connecting:
            return QStringLiteral("connecting");
        case ConnectionStatus::connected:
            return QStringLiteral("connected");
        case ConnectionStatus::reconnecting:
            return QStringLiteral("reconnecting");
        case ConnectionStatus::error:
            return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

ConnectionRepository::ConnectionRepository(QObject* parent) : QObject(parent) {
    // Makes the type known to Qt's meta-type system at run time, so that queued connections can
    // carry it.
    qRegisterMetaType<ConnectionStatus>();
}

ConnectionRepository::~ConnectionRepository() = default;

ConnectionRepositoryImpl::ConnectionRepositoryImpl(WebSocketService& socket, QObject* parent)
    : ConnectionRepository(parent), socket_(socket) {
    // With `this` as context, the connection ends with the repository and the lambda cannot run on
    // a destroyed object.
    QObject::connect(&socket_, &WebSocketService::status, this,
                     [this](WebSocketStatus status) { Q_EMIT connectionStatus(mapStatus(status)); });
}

QCoro::Task<> ConnectionRepositoryImpl::connect() {
    return socket_.connect();
}

void ConnectionRepositoryImpl::disconnect() {
    socket_.disconnect();
}

}  // namespace zt
