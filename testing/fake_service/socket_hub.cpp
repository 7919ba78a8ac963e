/*
 * Runs web-socket connections in two stages, so that a handshake can be logged and judged before
 * it is upgraded. A plain TCP listener takes the connection and `readHandshake` peeks at the
 * request; an accepted socket goes on to `upgrader_`, and `adopt` wires the web socket that comes
 * back. The client id given at the handshake keys the log entries, the client map and the close
 * codes, and the peer's port carries it across the upgrade. Frames then flow through `handleText`
 * to the log, the signals and the action handlers. The log is held by reference and must outlive
 * the hub.
 */
#include "testing/fake_service/socket_hub.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/http_wire.h"
#include "testing/fake_service/request_log.h"

namespace zt::fake {
namespace {

// A handshake larger than this is answered 431 rather than buffered without end.
constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;

// Path and query stay percent-encoded, as the client sent them; header lines keep their order and
// repeats.
struct Handshake {
    QString path;
    QString rawQuery;
    HeaderList headers;
};

// Reads the request line and headers of an upgrade request; none when it is not one we can parse.
std::optional<Handshake> parseHandshake(const QByteArray& head) {
    // Splitting at '\n' leaves a '\r' on each line; the `trimmed` calls below remove it.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET") {
        return std::nullopt;
    }
    // "GET /ws?room=a%20b HTTP/1.1" gives the path "/ws" and the raw query "room=a%20b".
    const QUrl target(QString::fromLatin1(requestLine[1]));
    Handshake handshake;
    handshake.path = target.path(QUrl::FullyEncoded);
    handshake.rawQuery = target.query(QUrl::FullyEncoded);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Splits at the first colon only, so "Host: localhost:80" keeps "localhost:80" whole.
        // Lines without a name before the colon are skipped, not refused.
        if (colon > 0) {
            handshake.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    return handshake;
}

}  // namespace

SocketHub::SocketHub(RequestLog& log, QObject* parent)
    : QObject(parent),
      log_(log),
      upgrader_(QStringLiteral("zt_fake_service"), QWebSocketServer::NonSecureMode) {
    connect(&listener_, &QTcpServer::newConnection, this, &SocketHub::takeTcpConnections);
    connect(&upgrader_, &QWebSocketServer::newConnection, this, &SocketHub::takeWebSockets);
}

SocketHub::~SocketHub() {
    stop();
}

bool SocketHub::listen(quint16 port) {
    return listener_.listen(QHostAddress::LocalHost, port);
}

// Ends every client without a trace in the log. Ids are not reset, so clients of a later `listen`
// never repeat an earlier id.
void SocketHub::stop() {
    listener_.close();
    // Take the map first: aborting emits `disconnected`, whose handler edits it.
    const auto clients = std::exchange(clients_, {});
    for (const auto& [id, socket] : clients) {
        // Cuts the handlers made in `adopt`; otherwise the abort would log a close and emit
        // `clientDisconnected` for a socket about to be deleted.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

QList<int> SocketHub::clients() const {
    QList<int> ids;
    for (const auto& entry : clients_) {
        ids.append(entry.first);
    }
    return ids;
}

bool SocketHub::sendText(int clientId, const QString& text) {
    const auto it = clients_.find(clientId);
    if (it == clients_.end()) {
        return false;
    }
    it->second->sendTextMessage(text);
    return true;
}

int SocketHub::broadcastText(const QString& text) {
    for (const auto& entry : clients_) {
        entry.second->sendTextMessage(text);
    }
    return static_cast<int>(clients_.size());
}

bool SocketHub::sendJson(int clientId, const QJsonObject& object) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return sendText(clientId, QString::fromUtf8(jsonFilter_ ? jsonFilter_(std::move(text)) : text));
}

bool SocketHub::sendBinary(int clientId, const QByteArray& data) {
    const auto it = clients_.find(clientId);
    if (it == clients_.end()) {
        return false;
    }
    it->second->sendBinaryMessage(data);
    return true;
}

// The filter runs once per broadcast, not once per client, so all clients get the same text.
int SocketHub::broadcastJson(const QJsonObject& object) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return broadcastText(QString::fromUtf8(jsonFilter_ ? jsonFilter_(std::move(text)) : text));
}

// The client stays in `clients_` until its socket reports `disconnected`, so it may still count as
// connected when this returns.
bool SocketHub::close(int clientId, int code, const QString& reason) {
    const auto it = clients_.find(clientId);
    if (it == clients_.end()) {
        return false;
    }
    // Noted before closing, because the `disconnected` handler looks the code up to tell a server
    // close from a client's.
    serverCloseCodes_.insert(clientId, code);
    it->second->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    return true;
}

void SocketHub::closeAll(int code, const QString& reason) {
    // Walks a copy of the ids, since a closing client may be erased from `clients_` meanwhile.
    for (int id : clients()) {
        close(id, code, reason);
    }
}

bool SocketHub::abort(int clientId) {
    const auto it = clients_.find(clientId);
    if (it == clients_.end()) {
        return false;
    }
    // No close frame is sent, so the log gets 1006, the code reserved for a connection lost
    // without one. It must be noted first: `abort` emits `disconnected` before it returns.
    serverCloseCodes_.insert(clientId, QWebSocketProtocol::CloseCodeAbnormalDisconnection);
    it->second->abort();
    return true;
}

// Works on handshakes still to come; connected clients stay. With `times` 0 nothing is refused.
void SocketHub::refuseHandshakes(int status, int times) {
    refuseStatus_ = status;
    refuseTimes_ = times;
}

// Ends only the scripted refusals; a handshake check that was set still applies.
void SocketHub::acceptHandshakes() {
    refuseStatus_ = 0;
    refuseTimes_ = 0;
}

void SocketHub::onAction(const QString& action, ActionHandler handler) {
    actions_.insert(action, std::move(handler));
}

void SocketHub::takeTcpConnections() {
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        socket->setParent(this);
        if (dropConnections_) {
            ++dropped_;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Both connections go with `disconnect(this)` before the socket is handed to the upgrader,
        // which owns it from then on.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHandshake(socket); });
        // Takes `this` as context although only the socket is used: that is what lets
        // `disconnect(this)` remove it. Left in place, it would delete a socket the upgrader owns.
        connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
    }
}

void SocketHub::readHandshake(QTcpSocket* socket) {
    // Peek, so that the upgrader still finds the whole request in the socket when we hand it over.
    const QByteArray seen = socket->peek(kMaxHandshakeBytes + 4);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    // The end of the headers has not arrived. Nothing was consumed, so the next `readyRead` sees
    // the request again from its first byte.
    if (end < 0) {
        if (seen.size() > kMaxHandshakeBytes) {
            socket->disconnect(this);
            refuse(socket, 431);
        }
        return;
    }
    // From here the request is decided once; later data must not start a second reading.
    socket->disconnect(this);
    const auto handshake = parseHandshake(seen.left(end));
    if (!handshake) {
        refuse(socket, 400);
        return;
    }

    // Ids are taken only here, so requests answered 431 or 400 above use none and are not logged.
    SocketConnect entry;
    entry.clientId = nextClientId_++;
    entry.path = handshake->path;
    entry.rawQuery = handshake->rawQuery;
    entry.query = QUrlQuery(handshake->rawQuery);
    entry.headers = handshake->headers;
    entry.elapsedMs = log_.elapsedMs();
    entry.receivedAt = QDateTime::currentDateTimeUtc();
    if (refuseStatus_ != 0 && refuseTimes_ != 0) {
        entry.refusedStatus = refuseStatus_;
        // With `times` 2 the first refusal leaves 1, the second reaches 0 and clears the status,
        // and the third handshake goes on to the check. A negative count is never lowered, so it
        // lasts.
        if (refuseTimes_ > 0 && --refuseTimes_ == 0) {
            refuseStatus_ = 0;
        }
    } else if (handshakeCheck_) {
        entry.refusedStatus = handshakeCheck_(entry);
    }
    // Logged before the answer goes out, so a client that has seen its answer is already in the
    // log.
    log_.append(entry);
    qCDebug(lcFakeService) << "socket handshake" << entry.clientId << entry.path
                           << (entry.refusedStatus != 0 ? "refused" : "accepted");
    if (entry.refusedStatus != 0) {
        refuse(socket, entry.refusedStatus);
        return;
    }
    // The upgraded socket is a new object; the peer's port ties it back to this handshake.
    pendingByPeerPort_.insert(socket->peerPort(), entry.clientId);
    upgrader_.handleConnection(socket);
}

// Callers cut the hub's own handlers first. `disconnectFromHost` lets the written reply drain
// before closing, and the socket then deletes itself.
void SocketHub::refuse(QTcpSocket* socket, int status) {
    socket->write(encodeReply(Reply::error(status, QStringLiteral("handshake refused")), false, true));
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

void SocketHub::takeWebSockets() {
    while (QWebSocket* socket = upgrader_.nextPendingConnection()) {
        const int clientId = pendingByPeerPort_.take(socket->peerPort());
        // `take` gives 0 for an unknown port, which cannot be a real id because they start at 1.
        if (clientId == 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        adopt(socket, clientId);
    }
}

void SocketHub::adopt(QWebSocket* socket, int clientId) {
    socket->setParent(this);
    clients_.emplace(clientId, socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, clientId](const QString& text) { handleText(clientId, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, clientId](const QByteArray& data) {
        log_.append(SocketFrame{clientId, {}, data, true, log_.elapsedMs()});
    });
    // Runs for closes from either side. The recorded code wins for a server close, and `take`
    // removes it so that the map does not grow.
    connect(socket, &QWebSocket::disconnected, this, [this, socket, clientId] {
        SocketClose entry;
        entry.clientId = clientId;
        entry.byServer = serverCloseCodes_.contains(clientId);
        entry.code = entry.byServer ? serverCloseCodes_.take(clientId) : socket->closeCode();
        entry.reason = socket->closeReason();
        entry.elapsedMs = log_.elapsedMs();
        log_.append(entry);
        // Erased before the signal, so that slots already see the client as gone.
        clients_.erase(clientId);
        socket->deleteLater();
        Q_EMIT clientDisconnected(clientId);
    });
    // Emitted last: the client is in the map and its handlers are connected, so a slot may send to
    // it at once.
    Q_EMIT clientConnected(clientId);
}

void SocketHub::handleText(int clientId, const QString& text) {
    // Logged and signalled before parsing, so text that is not JSON or has no handler is still
    // recorded.
    log_.append(SocketFrame{clientId, text, {}, false, log_.elapsedMs()});
    Q_EMIT textReceived(clientId, text);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return;
    }
    const QJsonObject frame = document.object();
    const auto handler = actions_.constFind(frame.value(QStringLiteral("action")).toString());
    if (handler != actions_.constEnd()) {
        // A copy: the handler may register or replace actions while it runs.
        const ActionHandler run = handler.value();
        run(clientId, frame);
    }
}

}  // namespace zt::fake
