/*
 * Delivers outbox entries over the socket or by HTTP POST, building both from the same action so
 * that the two bodies agree. The blocked flag is asked for anew at each send. The socket route
 * mirrors the connection status and passes events on as its own signals. The HTTP route returns
 * status, body and retry delay for the caller to judge, and can put an acknowledgement into the
 * socket's event stream, so listeners there need not know which route was used.
 */
#include "core/services/outbox_transport.h"

#include <QJsonDocument>
#include <cmath>

#include "core/services/http_service.h"
#include "core/services/websocket_service.h"
#include "features/chat/domain/message.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

SendMessageAction sendMessageActionOf(const OutboxEntry& entry, bool aiBlocked) {
    return SendMessageAction(entry.chatId, entry.content, parseMessageType(entry.messageType),
                             entry.attachments, entry.characterId, entry.tempId, entry.replyToMessageId,
                             entry.mentions, aiBlocked);
}

// ---- The socket route ----

OutboxTransport::~OutboxTransport() = default;

WebSocketOutboxTransport::WebSocketOutboxTransport(WebSocketService& socket, AiBlockedReader aiBlocked,
                                                   QObject* parent)
    : OutboxTransport(parent),
      socket_(socket),
      aiBlocked_(std::move(aiBlocked)),
      connected_(socket.currentStatus() == WebSocketStatus::connected) {
    // The flag starts from the status at construction, and only a flip of the boolean is emitted:
    // moving between two statuses that both mean "not connected" stays silent.
    connect(&socket_, &WebSocketService::status, this, [this](WebSocketStatus status) {
        const bool now = status == WebSocketStatus::connected;
        if (now != connected_) {
            connected_ = now;
            Q_EMIT connectedChanged(now);
        }
    });
    connect(&socket_, &WebSocketService::responses, this, &OutboxTransport::responses);
}

bool WebSocketOutboxTransport::send(const OutboxEntry& entry) {
    // Calling an empty std::function would throw, so a missing reader counts as not blocked.
    const bool blocked = aiBlocked_ ? aiBlocked_() : false;
    return socket_.sendAction(sendMessageActionOf(entry, blocked));
}

bool WebSocketOutboxTransport::isConnected() const {
    // Asks the socket itself, since connected_ moves only when the status signal is handled.
    return socket_.currentStatus() == WebSocketStatus::connected;
}

QCoro::Task<bool> WebSocketOutboxTransport::probe() {
    return socket_.probe();
}

void WebSocketOutboxTransport::reconnectNow(const QString&) {
    socket_.reconnectNow(u"no ack for a message"_s);
}

// ---- The HTTP route ----

OutboxBackupRoute::~OutboxBackupRoute() = default;

// "1.5" gives 1500 and "200000" is cut to 86400000, while "-1" or the header's HTTP date form
// gives none.
std::optional<qint64> retryAfterMsOf(const HttpResponse& response) {
    const auto it = response.headers.constFind(u"retry-after"_s);
    if (it == response.headers.constEnd()) {
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = it.value().trimmed().toDouble(&ok);
    // NaN would pass both the parse and the sign test and then reach llround, which has no defined
    // result for it.
    if (!ok || !std::isfinite(seconds) || seconds < 0) {
        return std::nullopt;
    }
    // A day at most: a header that asks for more is treated as asking for that.
    return qint64(std::llround(std::min(seconds, 86400.0) * 1000.0));
}

HttpOutboxBackupRoute::HttpOutboxBackupRoute(Post post, QString baseUrl, WebSocketService& socket,
                                             AiBlockedReader aiBlocked)
    : post_(std::move(post)),
      baseUrl_(std::move(baseUrl)),
      socket_(socket),
      aiBlocked_(std::move(aiBlocked)) {}

HttpOutboxBackupRoute::Post HttpOutboxBackupRoute::posterFor(HttpService& http) {
    // The service is captured by reference and must outlive the returned poster.
    return [&http](QString url, QJsonObject body, std::shared_ptr<HttpAbort> abort) {
        return http.post(std::move(url), QJsonValue(std::move(body)), std::move(abort));
    };
}

QString HttpOutboxBackupRoute::url() const {
    QString base = baseUrl_;
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + u"/messages"_s;
}

QCoro::Task<BackupAnswer> HttpOutboxBackupRoute::send(OutboxEntry entry) {
    const bool blocked = aiBlocked_ ? aiBlocked_() : false;
    // The socket form carries an "action" key, which is taken out for the POST; the other fields
    // stay as they are.
    QJsonObject body = sendMessageActionOf(entry, blocked).toJson().toObject();
    body.remove(u"action"_s);
    auto abort = std::make_shared<HttpAbort>();
    // Stored before the await so that abortSend can reach the transfer while this coroutine is
    // suspended. Only the latest send is held here.
    current_ = abort;
    const HttpResponse response = co_await post_(url(), body, abort);
    BackupAnswer answer;
    answer.status = response.statusCode;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    // A body that is not a JSON object leaves the answer's body empty, yet the status still
    // reaches the caller. Exceptions from the poster pass through.
    if (document.isObject()) {
        answer.body = document.object();
    }
    answer.retryAfterMs = retryAfterMsOf(response);
    co_return answer;
}

void HttpOutboxBackupRoute::abortSend() {
    // The member is emptied before the abort runs, so a repeated or nested call finds nothing to
    // abort.
    if (const std::shared_ptr<HttpAbort> abort = std::exchange(current_, nullptr)) {
        abort->abort();
    }
}

void HttpOutboxBackupRoute::announce(const MessageAckResponse& ack) {
    socket_.announce(ack);
}

}  // namespace zt
