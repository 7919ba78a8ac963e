#pragma once
// What the connection state holder needs of the realtime socket: connect, disconnect and the status.

#include <qcoro/qcorotask.h>

#include <QObject>

#include "core/connection/connection_state.h"

namespace zt {

class WebSocketService;

class ConnectionRepository : public QObject {
    Q_OBJECT
public:
    ~ConnectionRepository() override;

    // Completes when the socket's connection attempt ended.
    virtual QCoro::Task<> connect() = 0;
    // Starts closing the socket; returns at once.
    virtual void disconnect() = 0;

Q_SIGNALS:
    // Each status of the socket.
    void connectionStatus(zt::ConnectionStatus status);

protected:
    explicit ConnectionRepository(QObject* parent = nullptr);
};

class ConnectionRepositoryImpl final : public ConnectionRepository {
    Q_OBJECT
public:
    explicit ConnectionRepositoryImpl(WebSocketService& socket, QObject* parent = nullptr);

    QCoro::Task<> connect() override;
    void disconnect() override;

private:
    WebSocketService& socket_;
};

}  // namespace zt
