#pragma once
// The two routes by which the outbox delivers a message: the realtime socket (OutboxTransport) and
// the HTTP backup route of the messages interface (OutboxBackupRoute), with their implementations
// over WebSocketService and HttpService.
//
// Both carry the same "sendMessage" body, whose "temp_message_id" is the message's idempotency key:
// the service keeps one message per temporary id, however often and by whichever route it arrives.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/websocket_action.h"
#include "core/models/websocket_response.h"
#include "core/services/http_response.h"
#include "core/services/outbox_entry.h"

namespace zt {

class HttpAbort;
class HttpService;
class WebSocketService;

// Whether AI replies are blocked in this region; read at every send ("ai_blocked").
using AiBlockedReader = std::function<bool()>;

// The "sendMessage" action of an entry.
SendMessageAction sendMessageActionOf(const OutboxEntry& entry, bool aiBlocked);

// The socket route.
class OutboxTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~OutboxTransport() override;

    // Writes the entry's "sendMessage"; true when it went out on an open socket.
    virtual bool send(const OutboxEntry& entry) = 0;
    virtual bool isConnected() const = 0;
    // True when the socket is connected and answers a ping in time.
    virtual QCoro::Task<bool> probe() = 0;
    // Drops the connection and opens a new one at once.
    virtual void reconnectNow(const QString& reason) = 0;

Q_SIGNALS:
    // Changes of isConnected, repeats dropped.
    void connectedChanged(bool connected);
    // Every decoded event of the socket.
    void responses(zt::WebSocketResponsePtr response);
};

class WebSocketOutboxTransport final : public OutboxTransport {
    Q_OBJECT
public:
    // `aiBlocked` defaults to "never blocked".
    explicit WebSocketOutboxTransport(WebSocketService& socket, AiBlockedReader aiBlocked = {},
                                      QObject* parent = nullptr);

    bool send(const OutboxEntry& entry) override;
    bool isConnected() const override;
    QCoro::Task<bool> probe() override;
    // Always with the reason "no ack for a message".
    void reconnectNow(const QString& reason) override;

private:
    WebSocketService& socket_;
    AiBlockedReader aiBlocked_;
    bool connected_;
};

// One answer of the backup route.
struct BackupAnswer {
    int status = 0;
    QJsonObject body;                    // empty when the answer held no readable JSON object
    std::optional<qint64> retryAfterMs;  // the "retry-after" header, in whole ms

    bool operator==(const BackupAnswer&) const = default;
};

// "retry-after" read as a decimal number of seconds (fractions allowed), in whole ms; none when missing,
// not a number or negative.
std::optional<qint64> retryAfterMsOf(const HttpResponse& response);

// The HTTP route.
class OutboxBackupRoute {
public:
    virtual ~OutboxBackupRoute();

    // One POST of the message. Fails (throws) when there is no answer at all.
    virtual QCoro::Task<BackupAnswer> send(OutboxEntry entry) = 0;
    // Gives up on the send under way, if any: its transfer is aborted and nothing more goes out for
    // it; the send then fails.
    virtual void abortSend() = 0;
    // Publishes an acknowledgement on the socket's event stream as if the socket had brought it.
    virtual void announce(const MessageAckResponse& ack) = 0;
};

class HttpOutboxBackupRoute final : public OutboxBackupRoute {
public:
    using Post = std::function<QCoro::Task<HttpResponse>(QString url, QJsonObject body,
                                                         std::shared_ptr<HttpAbort> abort)>;

    // `baseUrl` is MESSAGES_API_URL (trimmed, not empty); sends go to it without one trailing "/",
    // followed by "/messages".
    HttpOutboxBackupRoute(Post post, QString baseUrl, WebSocketService& socket,
                          AiBlockedReader aiBlocked = {});

    // The poster over HttpService.post (standard headers, transient repeats, the 401 re-send).
    static Post posterFor(HttpService& http);

    QCoro::Task<BackupAnswer> send(OutboxEntry entry) override;
    void abortSend() override;
    void announce(const MessageAckResponse& ack) override;

    QString url() const;

private:
    Post post_;
    QString baseUrl_;
    WebSocketService& socket_;
    AiBlockedReader aiBlocked_;
    std::shared_ptr<HttpAbort> current_;
};

}  // namespace zt
