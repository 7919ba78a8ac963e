#pragma once
// The realtime connection as the screens see it.

#include <QMetaType>
#include <QString>
#include <optional>
#include <variant>

namespace zt {

enum class ConnectionStatus { disconnected, connecting, connected, reconnecting, error };

QString connectionStatusName(ConnectionStatus status);

struct ConnectionState {
    ConnectionStatus status = ConnectionStatus::disconnected;
    std::optional<QString> errorMessage;  // only after a failed connect, until the next status

    // A state with `status` and `errorMessage`; a message not given is none (never the old one).
    ConnectionState copyWith(ConnectionStatus next, std::optional<QString> message = std::nullopt) const {
        return ConnectionState{next, std::move(message)};
    }

    bool operator==(const ConnectionState&) const = default;
};

struct ConnectionConnectRequested {
    bool operator==(const ConnectionConnectRequested&) const = default;
};
struct ConnectionDisconnectRequested {
    bool operator==(const ConnectionDisconnectRequested&) const = default;
};
struct ConnectionStatusChanged {
    ConnectionStatus status;
    bool operator==(const ConnectionStatusChanged&) const = default;
};

using ConnectionEvent =
    std::variant<ConnectionConnectRequested, ConnectionDisconnectRequested, ConnectionStatusChanged>;

}  // namespace zt

Q_DECLARE_METATYPE(zt::ConnectionStatus)
