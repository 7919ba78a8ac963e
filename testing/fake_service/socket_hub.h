#pragma once
// The stand-in's realtime side: a web-socket server on its own loopback port. Every handshake is
// logged with its query before it is accepted or refused; frames the clients send are logged and
// offered to per-action handlers; tests inject frames and close or drop connections.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>
#include <functional>
#include <map>

class QTcpSocket;
class QWebSocket;

namespace zt::fake {

class RequestLog;
struct SocketConnect;

class SocketHub : public QObject {
    Q_OBJECT
public:
    // Called for a text frame that is a JSON object whose "action" is the registered name.
    using ActionHandler = std::function<void(int clientId, const QJsonObject& frame)>;
    // Judges a handshake before it is accepted: 0 accepts, any other value is the refusal status.
    using HandshakeCheck = std::function<int(const SocketConnect& handshake)>;

    explicit SocketHub(RequestLog& log, QObject* parent = nullptr);
    ~SocketHub() override;

    // Listens on 127.0.0.1 only; port 0 picks a free port. False with `errorString` on failure.
    bool listen(quint16 port = 0);
    void stop();
    bool isListening() const { return listener_.isListening(); }
    quint16 port() const { return listener_.serverPort(); }
    QHostAddress address() const { return listener_.serverAddress(); }
    QString errorString() const { return listener_.errorString(); }

    // Connected clients by id (ids count from 1 in handshake order, refused ones included).
    QList<int> clients() const;
    bool isConnected(int clientId) const { return clients_.count(clientId) > 0; }

    // Inject frames. The single-client forms answer false when the client is not connected; the
    // broadcasts answer how many clients got the frame.
    bool sendText(int clientId, const QString& text);
    int broadcastText(const QString& text);
    bool sendJson(int clientId, const QJsonObject& object);
    int broadcastJson(const QJsonObject& object);
    bool sendBinary(int clientId, const QByteArray& data);

    // Close with a close frame carrying `code`; `abort` ends the TCP connection without one.
    bool close(int clientId, int code = 1000, const QString& reason = {});
    void closeAll(int code = 1000, const QString& reason = {});
    bool abort(int clientId);

    // Answer the next handshakes with this HTTP status instead of upgrading (`times` < 0: until
    // `acceptHandshakes`).
    void refuseHandshakes(int status, int times = -1);
    void acceptHandshakes();
    // Checks every handshake that `refuseHandshakes` lets through; none: accept them all.
    void setHandshakeCheck(HandshakeCheck check) { handshakeCheck_ = std::move(check); }

    // While on, every TCP connection is closed as soon as it arrives, before any handshake (a host
    // that refuses); `droppedConnections` counts them.
    void dropConnections(bool on) { dropConnections_ = on; }
    int droppedConnections() const { return dropped_; }

    // Rewrites the text of every frame sent with sendJson or broadcastJson (raw sendText frames stay as
    // they are); none: frames go as written.
    void setJsonFilter(std::function<QByteArray(QByteArray)> filter) { jsonFilter_ = std::move(filter); }

    // A later registration for the same action replaces the earlier one.
    void onAction(const QString& action, ActionHandler handler);

Q_SIGNALS:
    void clientConnected(int clientId);
    void clientDisconnected(int clientId);
    void textReceived(int clientId, const QString& text);

private:
    void takeTcpConnections();
    void readHandshake(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, int status);
    void takeWebSockets();
    void adopt(QWebSocket* socket, int clientId);
    void handleText(int clientId, const QString& text);

    RequestLog& log_;
    QTcpServer listener_;
    // Does the upgrade itself; it never listens, it is handed sockets whose handshake we accepted.
    QWebSocketServer upgrader_;
    std::map<int, QWebSocket*> clients_;
    QHash<quint16, int> pendingByPeerPort_;  // handed to the upgrader, not yet upgraded
    QHash<int, int> serverCloseCodes_;       // clients we are closing, with the code we sent
    QHash<QString, ActionHandler> actions_;
    int nextClientId_ = 1;
    int refuseStatus_ = 0;
    int refuseTimes_ = 0;
    HandshakeCheck handshakeCheck_;
    std::function<QByteArray(QByteArray)> jsonFilter_;
    bool dropConnections_ = false;
    int dropped_ = 0;
};

}  // namespace zt::fake
