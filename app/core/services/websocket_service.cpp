/*
 * Keeps one authenticated web socket open and turns its frames into queued signals. connect()
 * starts attemptConnection(), which retires the previous socket, gathers token and install id,
 * opens a new socket and, once it is ready, hands its signals to the handlers set up in
 * listenTo(). Failures, closes and missed pongs lead back to attemptConnection() through
 * scheduleReconnect() or reconnectNow(). Three fields tie this together: channel_ names the
 * current socket, connectGeneration_ the newest attempt, and manuallyDisconnected_ blocks
 * automatic retries after disconnect(). Status changes and events pass through deliveries_, so
 * listeners run after the code that caused them.
 */
#include "core/services/websocket_service.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>
#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/services/auth/id_token_source.h"
#include "core/services/connectivity_service.h"
#include "core/services/install_id.h"
#include "core/services/transport_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/async/timeout.h"
#include "libs/async/ui_thread.h"
#include "libs/dotenv/dotenv.h"

namespace zt {
namespace {

const QString kWebSocketUrlKey = QStringLiteral("WEBSOCKET_URL");

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing; a "+" becomes
// "%2B" and a space "%20".
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Like isUpgradeRequired(), this depends on the wording of Qt's error text, so redaction must
// leave the status code in place.
bool isHandshakeUnauthorized(const QString& text) {
    return text.contains(QLatin1String("HTTP status code: 401"), Qt::CaseInsensitive);
}

}  // namespace

QString webSocketStatusText(WebSocketStatus status) {
    switch (status) {
        case WebSocketStatus::disconnected:
            return QStringLiteral("WebSocketStatus.disconnected");
        case WebSocketStatus::connecting:
            return QStringLiteral("WebSocketStatus.connecting");
        case WebSocketStatus::connected:
            return QStringLiteral("WebSocketStatus.connected");
        case WebSocketStatus::reconnecting:
            return QStringLiteral("WebSocketStatus.reconnecting");
        case WebSocketStatus::error:
            return QStringLiteral("WebSocketStatus.error");
    }
    // Reached only by a value outside the enumeration. Having no default case above lets the
    // compiler warn when a new status is not handled.
    return QStringLiteral("WebSocketStatus.error");
}

// The leading "&" is right only because address() has already written the token parameter. A store
// "a b" gives "&s=a%20b".
QString socketStoreQuery(const std::optional<QString>& store) {
    if (!store || store->isEmpty()) {
        return {};
    }
    return QStringLiteral("&s=") + encoded(*store);
}

// A socket we are closing: gone when its close completes or, at the latest, 3 s later.
struct WebSocketService::Closing {
    // Turns null by itself if the socket is destroyed first, so the destructor and retire() test
    // it before use.
    QPointer<QWebSocket> socket;
    // Owned by the entry, so erasing the entry destroys the timer; retire() therefore never erases
    // it from within the timer's own callback.
    std::unique_ptr<async::Timer> giveUp;
};

// auth, connectivity, the clock and the environment are kept as references, so they must outlive
// the service. The timers are only created here; nothing connects until connect() is called.
WebSocketService::WebSocketService(IdTokenSource& auth, ConnectivityService& connectivity,
                                   InstallIdReader installIdReader, UpgradeRequired onUpgradeRequired,
                                   Options options, QObject* parent)
    : QObject(parent),
      auth_(auth),
      connectivity_(connectivity),
      installIdReader_(std::move(installIdReader)),
      onUpgradeRequired_(std::move(onUpgradeRequired)),
      clock_(options.clock ? *options.clock : async::defaultClock()),
      env_(options.env ? *options.env : dotenv::env()),
      version_(options.version ? std::move(options.version)
                               : std::function<AppVersion()>(&AppVersion::current)) {
    // Registration lets both signal argument types travel through queued connections.
    qRegisterMetaType<WebSocketStatus>();
    qRegisterMetaType<WebSocketResponsePtr>();
    heartbeatTimer_ = clock_.createTimer([this] { heartbeatTick(); });
    pongTimer_ = clock_.createTimer([this] { pongTimedOut(); });
    reconnectTimer_ = clock_.createTimer([this] { reconnectTimerFired(); });
    watchdogTimer_ = clock_.createTimer([this] { checkAlive(); });
    networkDebounce_ = clock_.createTimer([this] { reconnectNow(QStringLiteral("network changed")); });
    probeTimer_ = clock_.createTimer([this] { failProbe(); });
    // For the life of the service: a burst of network changes becomes one reconnection.
    QObject::connect(&connectivity_, &ConnectivityService::networkChanges, this,
                     [this] { networkDebounce_->startSingleShot(kNetworkDebounceMs); });
}

// Releases everyone still waiting, so no coroutine hangs on a probe or a settled status that can
// no longer come. Sockets are children of the service and are deleted with it.
WebSocketService::~WebSocketService() {
    QObject::disconnect(connectivitySubscription_);
    if (pendingProbe_) {
        pendingProbe_->complete(false);
    }
    // The list is emptied before any waiter is completed, so code that resumes during complete()
    // cannot change the vector being walked.
    for (auto& waiter : std::exchange(settledWaiters_, {})) {
        waiter->complete();
    }
    for (auto& entry : closing_) {
        if (entry->socket) {
            // abort() can emit disconnected, which would run the finish step from retire() on a
            // service that is being torn down.
            entry->socket->disconnect(this);
            entry->socket->abort();
        }
    }
}

bool WebSocketService::isUpgradeRequired(const QString& failureText) {
    // Qt reports a refused upgrade only in its error text ("…Unhandled http status code: 426 …").
    return failureText.contains(QLatin1String("HTTP status code: 426"), Qt::CaseInsensitive);
}

// ---- Status and publication ----

void WebSocketService::setStatus(WebSocketStatus next) {
    // The field changes at once but the signal comes later with its own copy of the value, so a
    // listener may be told "connecting" while currentStatus() already says "connected".
    status_ = next;
    // connecting and reconnecting are passing states, so they leave the waiters waiting.
    if (next == WebSocketStatus::connected || next == WebSocketStatus::disconnected ||
        next == WebSocketStatus::error) {
        for (auto& waiter : std::exchange(settledWaiters_, {})) {
            waiter->complete();
        }
    }
    deliverLater([this, next] { Q_EMIT status(next); });
}

void WebSocketService::publish(WebSocketResponsePtr response) {
    deliverLater([this, response = std::move(response)] { Q_EMIT responses(response); });
}

void WebSocketService::deliverLater(std::function<void()> emission) {
    deliveries_.push_back(std::move(emission));
    // At most one turn is posted from here at a time. The result of posting is stored, so if it
    // reports false the next emission tries again.
    if (!deliveryPosted_) {
        deliveryPosted_ = async::postToUiThread(this, [this] { deliverSome(); });
    }
}

void WebSocketService::deliverSome() {
    // Cleared before any listener runs, so an emission queued meanwhile can post a turn of its
    // own. If this loop drains the queue first, that turn finds nothing to do.
    deliveryPosted_ = false;
    const QPointer<WebSocketService> self(this);
    QElapsedTimer turn;
    turn.start();
    // A listener may queue more (an acknowledgement it announces): those wait behind the rest.
    while (!deliveries_.empty()) {
        // Taken out of the queue before the call, because the listener may add to the queue or
        // destroy the service that owns it.
        const std::function<void()> emission = std::move(deliveries_.front());
        deliveries_.pop_front();
        emission();
        if (!self) {
            return;  // a listener ended the service
        }
        // The clock is read only after an emission, so each turn makes progress. With listeners
        // taking 3 ms per emission, two are delivered (3 ms, then 6 ms) and the rest wait.
        if (!deliveries_.empty() && turn.elapsed() >= kDeliveryTurnMs) {
            if (!deliveryPosted_) {
                deliveryPosted_ = async::postToUiThread(this, [this] { deliverSome(); });
            }
            return;
        }
    }
}

void WebSocketService::announce(const MessageAckResponse& ack) {
    publish(std::make_shared<const MessageAckResponse>(ack));
}

// ---- Connecting ----

QCoro::Task<> WebSocketService::connect() {
    // Starting again here would raise the generation and throw away the attempt already under way.
    if (!manuallyDisconnected_ && status_ == WebSocketStatus::connecting) {
        co_return;
    }
    if (!manuallyDisconnected_ && status_ == WebSocketStatus::connected && channel_) {
        startWatchdog();
        // Checked in the background: connect itself completes at once.
        async::detach(checkConnection(), QStringLiteral("Socket check"));
        co_return;
    }
    // Clears what an earlier connection left behind: timers, retry count, remembered chat and any
    // unfinished attempt. It also sets manuallyDisconnected_, so the flag must be reset after this
    // call, not before.
    disconnect();
    manuallyDisconnected_ = false;
    // Must run before the attempt: reconnectNow() does nothing while the watchdog is inactive.
    startWatchdog();
    co_await attemptConnection();
}

QCoro::Task<> WebSocketService::checkConnection() {
    const async::Guard guard(this);
    const bool alive = co_await probe();
    // The guard is tested first because the destructor answers a pending probe with false, and the
    // service must not be touched then.
    if (guard && !alive) {
        reconnectNow(QStringLiteral("no pong when asked to connect"));
    }
}

// No member is used after the wait, so the caller's guard check is enough. An empty token is
// returned as it is and rejected in attemptConnection().
QCoro::Task<QString> WebSocketService::tokenWithinLimit() {
    const async::SharedResult<QString> pending = async::shared(auth_.getIdToken());
    const std::optional<QString> token = co_await async::waitAtMost(clock_, kTokenTimeoutMs, pending);
    if (!token) {
        throw NetworkException(QStringLiteral("No identity token within %1 s").arg(kTokenTimeoutMs / 1000),
                               true);
    }
    co_return *token;
}

QCoro::Task<QString> WebSocketService::installQuery() {
    const async::Guard guard(this);
    if (!installId_ && installIdReader_) {
        try {
            QString id = co_await installIdReader_();
            guard.ensureAlive();
            // Kept for the life of the service, so later attempts skip the read. It is stored only
            // after the guard confirms the service still exists.
            installId_ = std::move(id);
        } catch (const async::OwnerGone&) {
            // Passed on so that attemptConnection() stops quietly, instead of the end of the
            // service being taken for a failed read.
            throw;
        } catch (const std::exception& e) {
            // Connect without it; the next attempt reads again.
            qCDebug(lcTransport).noquote() << "Install id unavailable for the socket: " + failureText(e);
        }
    }
    co_return socketInstallQuery(installId_);
}

QUrl WebSocketService::address(const QString& base, const QString& token, const QString& installPart) const {
    const AppVersion version = version_();
    // Every value is percent-encoded: a "+" left bare in the version would reach the service as a
    // space, and a token may carry characters a query cannot hold as they are.
    QString text = base;
    // A base that already has a query, such as one ending in "?x=1", continues with "&token=";
    // otherwise the query starts with "?token=".
    text += base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    text += QStringLiteral("token=") + encoded(token);
    text += QStringLiteral("&v=") + encoded(version.versionHeader());
    text += QStringLiteral("&p=") + encoded(version.platform);
    text += socketStoreQuery(version.store);
    text += installPart;
    // Strict parsing makes a malformed base an invalid URL, which attemptConnection() rejects,
    // instead of having Qt repair it.
    return QUrl(text, QUrl::StrictMode);
}

QCoro::Task<> WebSocketService::openAndWait(QWebSocket* socket, QUrl url) {
    // Shared with the lambdas, which live as long as the socket and so outlast this coroutine.
    // They can report twice, such as connected now and disconnected much later.
    auto ready = std::make_shared<async::Completer<void>>();
    // The socket is the context: these die with it, and a socket we retire still reports its end here
    // so the attempt does not sit out the whole limit.
    QObject::connect(socket, &QWebSocket::connected, socket, [ready] { ready->complete(); });
    // The receiver is the socket, not the service, so the disconnect(this) in retire() leaves this
    // connection in place. The text is redacted because it may hold the address with its token.
    QObject::connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
        [ready, socket](QAbstractSocket::SocketError) {
            ready->fail(std::make_exception_ptr(NetworkException(redactSecrets(socket->errorString()))));
        });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [ready] {
        ready->fail(
            std::make_exception_ptr(NetworkException(QStringLiteral("The socket closed while opening"))));
    });
    // Opened only after the signals are connected, so no outcome can be missed.
    socket->open(QNetworkRequest(url));
    const async::SharedResult<void> result = ready->result();
    const bool inTime = co_await async::waitAtMost(clock_, kReadyTimeoutMs, result);
    if (!inTime) {
        throw NetworkException(
            QStringLiteral("The socket was not ready within %1 s").arg(kReadyTimeoutMs / 1000), true);
    }
}

QCoro::Task<> WebSocketService::attemptConnection() {
    const async::Guard guard(this);
    // Each attempt remembers its own number. If the member has moved on after a wait, a newer
    // attempt or disconnect() has taken over.
    const quint64 generation = ++connectGeneration_;
    retire(std::exchange(channel_, nullptr));
    stopHeartbeat();
    setStatus(WebSocketStatus::connecting);

    QPointer<QWebSocket> socket;
    std::exception_ptr failure;
    QString base;
    try {
        base = env_.get(kWebSocketUrlKey).value_or(QString());
        if (base.isEmpty()) {
            throw Exception(QStringLiteral("WEBSOCKET_URL not configured"));
        }
        const QString token = co_await tokenWithinLimit();
        // Only the service's life is checked here. An overtaken attempt is stopped after
        // installQuery(), before it creates a socket, or by the generation check in the failure
        // path.
        if (!guard) {
            co_return;
        }
        if (token.isEmpty()) {
            throw Exception(QStringLiteral("No auth token available"));
        }
        const QString installPart = co_await installQuery();
        if (!guard || generation != connectGeneration_ || manuallyDisconnected_) {
            co_return;
        }
        const QUrl url = address(base, token, installPart);
        if (!url.isValid()) {
            throw Exception(QStringLiteral("WEBSOCKET_URL is not a valid address"));
        }
        socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        // Set before the handshake so that disconnect() or reconnectNow() can retire a socket that
        // is still opening. Writes stay refused meanwhile, because status_ is not yet connected.
        channel_ = socket;
        co_await openAndWait(socket, url);
    } catch (const async::OwnerGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }

    if (!failure) {
        // Everything is checked again because a disconnect or a newer attempt may have run while
        // the handshake was awaited.
        if (generation == connectGeneration_ && !manuallyDisconnected_ && socket && channel_ == socket) {
            // The service starts listening only now, so a failure while opening is handled by this
            // attempt alone and does not also run handleError().
            listenTo(socket);
            setStatus(WebSocketStatus::connected);
            // Reset only on success, so repeated failures keep moving along the backoff table.
            reconnectAttempts_ = 0;
            startHeartbeat();
            qCDebug(lcTransport).noquote() << "✅ WebSocket connected to " + base;
        } else if (socket && channel_ != socket) {
            retire(socket);
        }
        co_return;
    }

    // An overtaken attempt may find a newer socket in channel_ and must leave that one alone.
    if (socket && channel_ == socket) {
        channel_ = nullptr;
    }
    retire(socket);
    // The attempt has cleaned up its own socket; status and retry belong to whoever overtook it.
    // disconnect() also raises the generation, so past this point no disconnect has followed.
    if (generation != connectGeneration_) {
        co_return;
    }
    channel_ = nullptr;
    setStatus(WebSocketStatus::error);
    const QString text = redactSecrets(failureText(failure));
    qCDebug(lcTransport).noquote() << "❌ WebSocket connection failed: " + text;
    if (isUpgradeRequired(text)) {
        // This build is no longer served: retrying cannot help, the update gate takes over.
        if (onUpgradeRequired_) {
            onUpgradeRequired_();
        }
        co_return;
    }
    if (isHandshakeUnauthorized(text)) {
        // The token we sent was refused; the next attempt must not send the same one again.
        auth_.clearIdTokenCache();
    }
    scheduleReconnect();
}

// All connections use the service as receiver, so one socket->disconnect(this) removes them
// together. The handlers that act on the connection also compare their socket with channel_, so a
// late signal from an old socket changes nothing.
void WebSocketService::listenTo(QWebSocket* socket) {
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == channel_) {
            handleMessage(text);
        }
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray& data) {
        qCDebug(lcTransport).noquote()
            << QStringLiteral("❌ Error parsing WebSocket message: a binary frame of %1 bytes")
                   .arg(data.size());
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { handleError(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { handleDisconnect(socket); });
}

void WebSocketService::handleMessage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    WebSocketResponsePtr response;
    // An empty result is not an error: the frame then goes through the general JSON parse below. A
    // frame that fails there too is logged and dropped, and the connection stays up.
    if (std::optional<WebSocketResponsePtr> read = WebSocketResponse::fromFrame(bytes)) {
        response = std::move(*read);
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            qCDebug(lcTransport).noquote()
                << "❌ Error parsing WebSocket message: " + (parseError.error != QJsonParseError::NoError
                                                                ? parseError.errorString()
                                                                : QStringLiteral("not a JSON object"));
            return;
        }
        try {
            response = WebSocketResponse::fromJson(document.object());
        } catch (const std::exception& e) {
            qCDebug(lcTransport).noquote()
                << "❌ Error parsing WebSocket message: " + QString::fromUtf8(e.what());
            return;
        }
    }
    // Pongs are not matched to particular pings, so one pong both meets the heartbeat deadline and
    // answers a pending probe. It is not published.
    if (response->as<PongResponse>()) {
        pongTimer_->cancel();
        completeProbe(true);
        return;
    }
    qCDebug(lcTransport).noquote() << "📨 WebSocket message received: " + response->action;
    if (const auto* error = response->as<ErrorResponse>()) {
        qCDebug(lcTransport).noquote() << "❌ WebSocket error response: " + error->error;
    } else if (const auto* read = response->as<ReadUpToResponse>()) {
        qCDebug(lcTransport).noquote() << "📨 [WS] readUpTo detail: userId=" + read->userId +
                                              ", chatId=" + read->chatId +
                                              ", timestamp=" + QString::number(read->timestamp);
    }
    publish(std::move(response));
}

// channel_ is left set, so a following disconnected signal still reaches handleDisconnect(). That
// restarts the same timer with the same retry count, so the two signals lead to one retry.
void WebSocketService::handleError(QWebSocket* socket) {
    if (socket != channel_) {
        return;
    }
    qCDebug(lcTransport).noquote() << "❌ WebSocket error: " + redactSecrets(socket->errorString());
    stopHeartbeat();
    setStatus(WebSocketStatus::error);
    if (!manuallyDisconnected_) {
        scheduleReconnect();
    }
}

void WebSocketService::handleDisconnect(QWebSocket* socket) {
    if (socket != channel_) {
        return;
    }
    // Cleared before the status changes and the retry is scheduled, so nothing writes to the
    // closed socket.
    channel_ = nullptr;
    socket->disconnect(this);
    // Deletion is deferred because this runs inside one of the socket's own signals.
    socket->deleteLater();
    stopHeartbeat();
    setStatus(WebSocketStatus::disconnected);
    if (!manuallyDisconnected_) {
        scheduleReconnect();
    }
}

// ---- Heartbeat, probe and watchdog ----

void WebSocketService::startHeartbeat() {
    heartbeatTimer_->startRepeating(kHeartbeatMs);
}

void WebSocketService::stopHeartbeat() {
    // A heartbeat without a connection does nothing; stopping it keeps a parked service free of timers.
    heartbeatTimer_->cancel();
    // A deadline left running from the old socket would later fire in pongTimedOut() and retire
    // its healthy successor.
    pongTimer_->cancel();
}

void WebSocketService::heartbeatTick() {
    if (status_ != WebSocketStatus::connected) {
        return;
    }
    sendAction(PingAction::instance());
    // Started even if the ping could not be written, so a failed write also ends in
    // pongTimedOut(). A ping at 25 s has its deadline at 33 s, well before the next ping at 50 s.
    pongTimer_->startSingleShot(kPongTimeoutMs);
}

void WebSocketService::pongTimedOut() {
    if (manuallyDisconnected_) {
        return;
    }
    qCDebug(lcTransport) << "no pong within" << kPongTimeoutMs << "ms";
    heartbeatTimer_->cancel();
    setStatus(WebSocketStatus::disconnected);
    // retire() removes our handlers, so handleDisconnect() will not run for this socket; that is
    // why the retry is scheduled here.
    retire(std::exchange(channel_, nullptr));
    scheduleReconnect();
}

QCoro::Task<bool> WebSocketService::probe() {
    if (status_ != WebSocketStatus::connected) {
        co_return false;
    }
    if (!pendingProbe_) {
        pendingProbe_.emplace();
        // Taken before the ping is sent, because completeProbe() empties pendingProbe_ while this
        // caller still needs the answer.
        const async::SharedResult<bool> result = pendingProbe_->result();
        if (!sendAction(PingAction::instance())) {
            completeProbe(false);
            co_return false;
        }
        probeTimer_->startSingleShot(kProbeTimeoutMs);
        co_return co_await result;
    }
    // A probe is already running: share its answer and its original deadline instead of sending
    // another ping.
    const async::SharedResult<bool> shared = pendingProbe_->result();
    co_return co_await shared;
}

void WebSocketService::completeProbe(bool answer) {
    if (!pendingProbe_) {
        return;
    }
    probeTimer_->cancel();
    // Moved out and reset before completing, so a waiter that resumes at once can start a new
    // probe without meeting the finished one.
    async::Completer<bool> taken = std::move(*pendingProbe_);
    pendingProbe_.reset();
    taken.complete(answer);
}

void WebSocketService::failProbe() {
    completeProbe(false);
}

// An active watchdog also marks that connect() has been called, which reconnectNow() relies on.
void WebSocketService::startWatchdog() {
    watchdogTimer_->startRepeating(kWatchdogMs);
}

void WebSocketService::checkAlive() {
    if (manuallyDisconnected_ || status_ == WebSocketStatus::connecting) {
        return;
    }
    // Connected with a socket is healthy as far as the watchdog can tell; a silent peer is left to
    // the heartbeat. Connected without a socket falls through to a reconnection.
    if (status_ == WebSocketStatus::connected) {
        if (channel_) {
            return;
        }
    } else {
        // A retry is already due, and reconnecting now would cut its backoff short.
        if (reconnectTimer_->isActive()) {
            return;
        }
        // Parked until the machine is online. If it is online and we are still waiting, the signal
        // did not wake us, so the watchdog does.
        if (waitingForConnectivity_ && !connectivity_.online()) {
            return;
        }
    }
    // Otherwise a later online signal would start a second attempt on top of this one.
    stopWaitingForConnectivity();
    reconnectNow(QStringLiteral("watchdog"));
}

// ---- Reconnecting ----

void WebSocketService::scheduleReconnect() {
    // No timer runs while offline; the connectivity signal, or the watchdog once online again,
    // starts the next attempt.
    if (!connectivity_.online()) {
        setStatus(WebSocketStatus::error);
        waitForConnectivityRestoration();
        return;
    }
    // The 5 is the last index of the six-entry table and must change with it. No retries so far
    // gives 1000 ms, three give 8000 ms, and seven are capped to index 5, 30000 ms.
    const auto index = static_cast<std::size_t>(std::min(reconnectAttempts_, 5));
    reconnectTimer_->startSingleShot(kBackoffMs[index]);
}

void WebSocketService::reconnectTimerFired() {
    // Counted when the timer fires, not when it is set: the first failure waits 1 s, the count
    // becomes 1, and the next failure waits 2 s.
    ++reconnectAttempts_;
    qCDebug(lcTransport).noquote()
        << QStringLiteral("🔄 Attempting to reconnect (attempt %1)...").arg(reconnectAttempts_);
    setStatus(WebSocketStatus::reconnecting);
    async::detach(attemptConnection(), QStringLiteral("Socket reconnect"));
}

void WebSocketService::waitForConnectivityRestoration() {
    // One subscription is enough; a second would start two attempts when the network returns.
    if (waitingForConnectivity_ || manuallyDisconnected_) {
        return;
    }
    waitingForConnectivity_ = true;
    QObject::disconnect(connectivitySubscription_);
    connectivitySubscription_ =
        QObject::connect(&connectivity_, &ConnectivityService::onlineStream, this, [this](bool online) {
            if (!online || !waitingForConnectivity_) {
                return;
            }
            stopWaitingForConnectivity();
            // The earlier failures came from before the outage ended, so backoff starts again at 1
            // s.
            reconnectAttempts_ = 0;
            async::detach(attemptConnection(), QStringLiteral("Socket reconnect"));
        });
}

void WebSocketService::stopWaitingForConnectivity() {
    waitingForConnectivity_ = false;
    QObject::disconnect(connectivitySubscription_);
    connectivitySubscription_ = {};
}

void WebSocketService::reconnectNow(const QString& reason) {
    if (manuallyDisconnected_ || !watchdogTimer_->isActive()) {
        return;
    }
    qCDebug(lcTransport).noquote() << "🔁 Reconnecting now: " + reason;
    stopHeartbeat();
    // A backoff timer left running would fire later and replace the connection made here.
    reconnectTimer_->cancel();
    // The ping went out on the socket about to be dropped, so its callers get false now instead of
    // waiting for the timeout.
    failProbe();
    retire(std::exchange(channel_, nullptr));
    reconnectAttempts_ = 0;
    setStatus(WebSocketStatus::reconnecting);
    async::detach(attemptConnection(), QStringLiteral("Socket reconnect"));
}

void WebSocketService::disconnect() {
    // Set first so that the steps below, and a network debounce still running, cannot start a
    // reconnection.
    manuallyDisconnected_ = true;
    ++connectGeneration_;
    failProbe();
    watchdogTimer_->cancel();
    stopHeartbeat();
    reconnectTimer_->cancel();
    stopWaitingForConnectivity();
    // From here sendAction() would refuse to write, so the leave frame below goes through the
    // local pointer.
    QWebSocket* old = std::exchange(channel_, nullptr);
    // The status must be read before setStatus() overwrites it below: only a connected socket can
    // carry the leave frame.
    if (old && currentChatId_ && status_ == WebSocketStatus::connected) {
        // Written straight to the channel: the service drops our membership before the close.
        old->sendTextMessage(QString::fromUtf8(LeaveChatAction::instance().toJson().toJson()));
        qCDebug(lcTransport).noquote() << "👋 Left chat: " + *currentChatId_;
    }
    // Forgotten only on this path; reconnectNow() and the timed retries keep the remembered chat.
    currentChatId_.reset();
    reconnectAttempts_ = 0;
    setStatus(WebSocketStatus::disconnected);
    // Last, so that the leave frame is written before the close begins.
    retire(old);
}

// ---- Writing and closing ----

bool WebSocketService::writeText(const QByteArray& text, const QString& failureLine) {
    // Both callers have checked that channel_ is set. Success means Qt accepted the text, not that
    // the service received it.
    const qint64 written = channel_->sendTextMessage(QString::fromUtf8(text));
    // Zero bytes counts as a failure, as does a socket that became invalid during the write.
    if (written <= 0 || !channel_->isValid()) {
        qCDebug(lcTransport).noquote() << failureLine + redactSecrets(channel_->errorString());
        return false;
    }
    return true;
}

bool WebSocketService::sendAction(const WebSocketAction& action) {
    if (!channel_ || status_ != WebSocketStatus::connected) {
        return false;
    }
    return writeText(action.toJson().toJson(), QStringLiteral("❌ Error sending WebSocket action: "));
}

void WebSocketService::send(const OrderedJsonObject& object) {
    if (!channel_ || status_ != WebSocketStatus::connected) {
        throw Exception(QStringLiteral("WebSocket not connected"), FailureKind::network);
    }
    if (!writeText(object.toJson(), QStringLiteral("❌ Error sending WebSocket message: "))) {
        throw NetworkException(QStringLiteral("The socket refused the message"));
    }
}

// Takes a socket out of use. One that is not open is aborted and deleted; an open one gets a
// normal close, with an entry in closing_ to bound the wait. Null is accepted, as is a socket
// already closing.
void WebSocketService::retire(QWebSocket* socket) {
    if (!socket) {
        return;
    }
    socket->disconnect(this);
    for (const auto& entry : closing_) {
        if (entry->socket == socket) {
            return;  // already on its way out
        }
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Not open (yet): there is nobody to say goodbye to.
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto entry = std::make_unique<Closing>();
    entry->socket = socket;
    Closing* raw = entry.get();
    // Runs on the disconnected signal or on the timer, whichever comes first. The entry is looked
    // up by address, so a call after its removal does nothing.
    const auto finish = [this, raw] {
        const auto it = std::find_if(closing_.begin(), closing_.end(),
                                     [raw](const std::unique_ptr<Closing>& e) { return e.get() == raw; });
        if (it == closing_.end()) {
            return;
        }
        if (QWebSocket* s = (*it)->socket) {
            // Our handlers go first, because abort() may emit disconnected and enter this function
            // again.
            s->disconnect(this);
            s->abort();
            s->deleteLater();
        }
        // The timer may be the caller: let it return before it goes.
        async::postToUiThread(this, [this, raw] {
            closing_.remove_if([raw](const std::unique_ptr<Closing>& e) { return e.get() == raw; });
        });
        (*it)->socket.clear();
    };
    entry->giveUp = clock_.createTimer(finish);
    entry->giveUp->startSingleShot(kCloseGiveUpMs);
    QObject::connect(socket, &QWebSocket::disconnected, this, finish);
    // Added before close(), so that finish can find the entry even if the close completes at once.
    closing_.push_back(std::move(entry));
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

}  // namespace zt
