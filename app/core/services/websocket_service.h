#pragma once
// One authenticated web socket to the service's realtime endpoint for the signed-in account.
//
// It writes actions (websocket_action.h) as JSON text frames, decodes every incoming text frame into
// an event (websocket_response.h) and publishes it on `responses`; it publishes its own status on
// `status`. Both signals are delivered on a later turn of the event loop, in order, to everyone
// connected at the time; a new listener does not hear the current status (read `currentStatus`). A
// burst of frames (a busy account hears a thousand a second, and a long turn elsewhere lets dozens
// pile up) is delivered a few milliseconds of its listeners' work at a time, the rest on the next
// turns, so that input, paint and timers get a turn between.
//
// It keeps the connection alive with an application ping every 25 s (a pong must follow within 8 s),
// checks every 15 s between `connect` and `disconnect` that a connection exists or is on its way
// (the watchdog), reconnects after 1, 2, 4, 8, 15 and then every 30 s, parks while the machine is
// offline and reconnects at once when it is back, and reconnects 800 ms after the last of a burst of
// network changes. A handshake refused with HTTP 426 calls `onUpgradeRequired` and schedules no retry;
// a handshake refused with 401 drops the cached identity token so the next attempt fetches a new one.
//
// Nothing is queued here: an action that cannot be written is reported to its caller (false, or a
// failure); the outbox is what keeps messages until they are delivered.
//
// The socket address is WEBSOCKET_URL with the query token, v (the X-App-Version value), p (the
// platform word), s (the store, when there is one) and i (the install id, when there is one); every
// value is percent-encoded. The address and error texts that may hold the token are never logged.
//
// Every wait of a connection attempt is followed by a check of its generation: an attempt overtaken by
// a newer one or by `disconnect` stops without touching anything. UI thread only; timers come from the
// injected clock.

#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "core/app_update/app_version.h"
#include "core/models/websocket_action.h"
#include "core/models/websocket_response.h"
#include "core/services/ai_chunk_stream.h"
#include "core/services/websocket_status.h"
#include "libs/async/shared_result.h"

class QWebSocket;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class ConnectivityService;
class IdTokenSource;

// "&s=" and the query-encoded store when the store is a non-empty text, else "".
QString socketStoreQuery(const std::optional<QString>& store);

struct WebSocketServiceOptions {
    async::Clock* clock = nullptr;        // default: the default clock
    const dotenv::DotEnv* env = nullptr;  // default: the process's environment settings
    std::function<AppVersion()> version;  // default: AppVersion::current
};

class WebSocketService : public QObject {
    Q_OBJECT
public:
    using InstallIdReader = std::function<QCoro::Task<QString>()>;
    using UpgradeRequired = std::function<void()>;

    using Options = WebSocketServiceOptions;

    static constexpr qint64 kHeartbeatMs = 25000;
    static constexpr qint64 kPongTimeoutMs = 8000;
    static constexpr qint64 kProbeTimeoutMs = 4000;
    static constexpr qint64 kWatchdogMs = 15000;
    static constexpr qint64 kNetworkDebounceMs = 800;
    static constexpr qint64 kTokenTimeoutMs = 10000;
    static constexpr qint64 kReadyTimeoutMs = 10000;
    static constexpr qint64 kCloseGiveUpMs = 3000;
    static constexpr qint64 kConnectionWaitMs = 5000;
    static constexpr qint64 kSummaryIdleMs = 60000;
    static constexpr qint64 kQaIdleMs = 90000;
    static constexpr qint64 kEstimateTimeoutMs = 10000;
    // How long one turn of the event loop delivers waiting signals before it leaves the rest for the
    // next turn (it always delivers at least one).
    static constexpr qint64 kDeliveryTurnMs = 4;
    static constexpr std::array<qint64, 6> kBackoffMs{1000, 2000, 4000, 8000, 15000, 30000};

    WebSocketService(IdTokenSource& auth, ConnectivityService& connectivity, InstallIdReader installIdReader,
                     UpgradeRequired onUpgradeRequired, Options options = {}, QObject* parent = nullptr);
    ~WebSocketService() override;

    WebSocketStatus currentStatus() const { return status_; }

    // Starts or keeps the connection. Connected already: the watchdog restarts and a probe checks the
    // socket (no pong within 4 s: reconnectNow). Connecting: nothing. Otherwise a full disconnect,
    // then a new attempt; completes when that attempt ends. Attempt failures never reach the caller:
    // they set the status to error and lead to a retry.
    QCoro::Task<> connect();
    // Closes and stays closed until the next connect: timers stop, the open chat is left (one
    // "leaveChat" frame), the socket is closed with 1000 (given up after 3 s).
    void disconnect();
    // Drops the connection and connects again at once; nothing before the first connect or after a
    // disconnect.
    void reconnectNow(const QString& reason);
    // True when a pong arrives within 4 s; false at once when not connected. Callers at the same time
    // share one ping.
    QCoro::Task<bool> probe();

    // Writes one action; false when not connected or when the write fails.
    bool sendAction(const WebSocketAction& action);
    // Writes a raw object; throws "WebSocket not connected" when not connected, and passes a write
    // failure on.
    void send(const OrderedJsonObject& object);
    // Publishes an acknowledgement on `responses` as if it had come from the socket.
    void announce(const MessageAckResponse& ack);

    // Whether a failure text says the endpoint refused the socket with HTTP 426 (any capitalisation).
    static bool isUpgradeRequired(const QString& failureText);

    // ---- Requests on the connection ----
    // A connection that is being made is waited for up to 5 s; `sendAction` itself never waits.

    // Remembers the chat and writes "joinChat"; throws "WebSocket not connected" when no connection is
    // or becomes available.
    QCoro::Task<> joinChat(QString chatId);
    // Writes "leaveChat" and forgets the chat, when one is remembered and the socket is connected.
    void leaveChat();
    QCoro::Task<bool> readUpTo(QString chatId, qint64 timestamp);
    // False at once when not connected (typing is never worth a wait).
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString> characterId, QString chatId, bool isTyping);
    QCoro::Task<bool> sendCommand(QString chatId, QString name, QString args,
                                  std::optional<QString> characterId = std::nullopt,
                                  std::optional<QString> messageType = std::nullopt,
                                  std::optional<QString> tempMessageId = std::nullopt, QString themeId = {});
    // "/roll": the trimmed notation, then one space and the trimmed label when there is one.
    QCoro::Task<bool> rollDice(std::optional<QString> characterId, QString chatId,
                               std::optional<QString> label, std::optional<QString> messageType,
                               QString notation, QString themeId);
    // "/flip" with the trimmed label; `via` is "command" or "menu".
    QCoro::Task<bool> flipCoin(std::optional<QString> characterId, QString chatId,
                               std::optional<QString> label, std::optional<QString> messageType, QString via);
    AiChunkStream requestAiSummary(QString chatId, QString locale);
    // `conversationHistory`: objects {"role","content"}, sent unchanged.
    AiChunkStream requestAiQa(QString chatId, QJsonArray conversationHistory, QString locale,
                              QString question);
    // The first estimate (or socket error) within 10 s; a time-out NetworkException after that.
    QCoro::Task<EstimateSummaryCostResponse> requestEstimateSummaryCost(QString chatId);

    // The chat last joined through this service.
    const std::optional<QString>& currentChatId() const { return currentChatId_; }

Q_SIGNALS:
    // Every status assignment, repeats included.
    void status(zt::WebSocketStatus status);
    // Every decoded event except pong, and every announced acknowledgement.
    void responses(zt::WebSocketResponsePtr response);

private:
    friend struct AiChunkStream::State;
    struct Closing;

    QCoro::Task<> attemptConnection();
    QCoro::Task<> checkConnection();
    QCoro::Task<QString> tokenWithinLimit();
    QCoro::Task<QString> installQuery();
    QCoro::Task<> openAndWait(QWebSocket* socket, QUrl address);
    QUrl address(const QString& base, const QString& token, const QString& installPart) const;
    void listenTo(QWebSocket* socket);
    void handleMessage(const QString& text);
    void handleError(QWebSocket* socket);
    void handleDisconnect(QWebSocket* socket);
    void startHeartbeat();
    void stopHeartbeat();
    void heartbeatTick();
    void pongTimedOut();
    void startWatchdog();
    void checkAlive();
    void scheduleReconnect();
    void reconnectTimerFired();
    void waitForConnectivityRestoration();
    void stopWaitingForConnectivity();
    void failProbe();
    void completeProbe(bool answer);
    bool writeText(const QByteArray& text, const QString& failureLine);
    void retire(QWebSocket* socket);
    void setStatus(WebSocketStatus status);
    void publish(WebSocketResponsePtr response);
    // Queues one emission of `status` or `responses` behind those already waiting.
    void deliverLater(std::function<void()> emission);
    void deliverSome();
    QCoro::Task<bool> waitForConnection();
    QCoro::Task<bool> ensureConnected();
    AiChunkStream aiStream(std::unique_ptr<WebSocketAction> action, QString sendFailure, qint64 idleMs,
                           bool summary);

    IdTokenSource& auth_;
    ConnectivityService& connectivity_;
    InstallIdReader installIdReader_;
    UpgradeRequired onUpgradeRequired_;
    async::Clock& clock_;
    const dotenv::DotEnv& env_;
    std::function<AppVersion()> version_;

    QWebSocket* channel_ = nullptr;
    WebSocketStatus status_ = WebSocketStatus::disconnected;
    std::unique_ptr<async::Timer> heartbeatTimer_;
    std::unique_ptr<async::Timer> pongTimer_;
    std::unique_ptr<async::Timer> reconnectTimer_;
    std::unique_ptr<async::Timer> watchdogTimer_;
    std::unique_ptr<async::Timer> networkDebounce_;
    std::unique_ptr<async::Timer> probeTimer_;
    std::optional<QString> currentChatId_;
    int reconnectAttempts_ = 0;
    bool manuallyDisconnected_ = false;
    bool waitingForConnectivity_ = false;
    QMetaObject::Connection connectivitySubscription_;
    std::optional<async::Completer<bool>> pendingProbe_;
    std::optional<QString> installId_;
    quint64 connectGeneration_ = 0;
    // Completed whenever the status becomes connected, disconnected or error.
    std::vector<std::shared_ptr<async::Completer<void>>> settledWaiters_;
    std::list<std::unique_ptr<Closing>> closing_;
    // The emissions not yet delivered, oldest first, and whether a turn to deliver them is posted.
    std::deque<std::function<void()>> deliveries_;
    bool deliveryPosted_ = false;
};

}  // namespace zt
