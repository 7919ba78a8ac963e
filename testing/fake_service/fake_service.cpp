/*
 * Ties two servers, a router, scripted steps and saved state into one object. An HTTP request
 * arrives in accept, is logged, takes its scripted step or a passing one, and becomes an Exchange
 * that answers at once or later. A passing exchange calls back into the router, has file paths in
 * JSON made absolute and marks the state as changed; received socket texts mark it too. Waiting
 * requests are kept in no list of their own: release, heldCount and the destructor find them among
 * the direct children.
 */
#include "testing/fake_service/fake_service.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

#include "testing/fake_service/exchange.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/routes.h"

namespace zt::fake {

// Quiet unless asked for (QT_LOGGING_RULES="zt.fake_service.debug=true"): tests make many requests.
Q_LOGGING_CATEGORY(lcFakeService, "zt.fake_service", QtInfoMsg)

namespace {

// Routes and scripts are matched against these upper-case spellings.
QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return QStringLiteral("GET");
        case QHttpServerRequest::Method::Put:
            return QStringLiteral("PUT");
        case QHttpServerRequest::Method::Delete:
            return QStringLiteral("DELETE");
        case QHttpServerRequest::Method::Post:
            return QStringLiteral("POST");
        case QHttpServerRequest::Method::Head:
            return QStringLiteral("HEAD");
        case QHttpServerRequest::Method::Options:
            return QStringLiteral("OPTIONS");
        case QHttpServerRequest::Method::Patch:
            return QStringLiteral("PATCH");
        case QHttpServerRequest::Method::Connect:
            return QStringLiteral("CONNECT");
        case QHttpServerRequest::Method::Trace:
            return QStringLiteral("TRACE");
        default:
            return QStringLiteral("UNKNOWN");
    }
}

}  // namespace

// The log must exist before the socket hub, which takes it by reference. Members are initialised
// in the header's declaration order, so that order matters. Routes are installed last, when the
// router and the store they register with are ready.
FakeService::FakeService(QObject* parent)
    : QObject(parent),
      log_(new RequestLog(this)),
      sockets_(new SocketHub(*log_, this)),
      store_(new StateStore(this)),
      http_(new QHttpServer(this)) {
    // No QHttpServer routes: every request reaches our own router through the missing handler,
    // which hands over the connection so that answers can wait, be scripted or be dropped.
    http_->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        accept(request, responder.socket());
    });
    // A frame's handler runs right after this signal; the write waits for the debounce anyway.
    connect(sockets_, &SocketHub::textReceived, store_, [this] { store_->changed(); });
    sockets_->setJsonFilter([this](QByteArray text) { return resolveFilePaths(std::move(text)); });
    installRoutes(*this);
}

FakeService::~FakeService() {
    // Pending answers go first: they refer to the router and to connections of the HTTP server.
    qDeleteAll(findChildren<Exchange*>(Qt::FindDirectChildrenOnly));
    sockets_->stop();
    // Saving belongs in this body: the callbacks registered by persist read state_, which is
    // already destroyed when the QObject base deletes the store.
    store_->save();
}

bool FakeService::start(quint16 httpPort, quint16 wsPort) {
    if (isListening()) {
        error_ = QStringLiteral("already listening");
        return false;
    }
    // QHttpServer::listen() without an address would listen on every interface: bind our own
    // loopback listener instead.
    auto* listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::LocalHost, httpPort)) {
        error_ = QStringLiteral("HTTP port %1: %2").arg(httpPort).arg(listener->errorString());
        delete listener;
        return false;
    }
    // The second port is tried before http_ gets the listener. If it fails, deleting the listener
    // frees the HTTP port again, and httpListener_ stays null, so isListening still answers false.
    if (!sockets_->listen(wsPort)) {
        error_ = QStringLiteral("socket port %1: %2").arg(wsPort).arg(sockets_->errorString());
        delete listener;
        return false;
    }
    http_->bind(listener);
    httpListener_ = listener;
    qCDebug(lcFakeService) << "listening: http" << this->httpPort() << "ws" << this->wsPort();
    return true;
}

bool FakeService::isListening() const {
    return httpListener_ && httpListener_->isListening();
}

// Asks the listener rather than remembering the argument, so a start with port 0 reports the port
// the system chose. Before a start the answer is 0.
quint16 FakeService::httpPort() const {
    return httpListener_ ? httpListener_->serverPort() : 0;
}

quint16 FakeService::wsPort() const {
    return sockets_->port();
}

QUrl FakeService::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(httpPort()) + pathAndQuery);
}

QUrl FakeService::wsUrl() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(wsPort()));
}

QByteArray FakeService::resolveFilePaths(QByteArray json) const {
    // Only whole string values that start with the path: the quote in front of it is part of the match.
    const QByteArray path = '"' + QByteArray(kFilesPath.data(), kFilesPath.size());
    if (!json.contains(path)) {
        return json;
    }
    const QByteArray absolute = '"' + url(QString(kFilesPath)).toEncoded();
    return json.replace(path, absolute);
}

QList<QHostAddress> FakeService::listeningAddresses() const {
    QList<QHostAddress> addresses;
    for (QTcpServer* server : http_->servers()) {
        if (server->isListening()) {
            addresses.append(server->serverAddress());
        }
    }
    if (sockets_->isListening()) {
        addresses.append(sockets_->address());
    }
    return addresses;
}

void FakeService::route(const QString& method, const QString& pattern, Handler handler) {
    router_.add(method, pattern, std::move(handler));
}

void FakeService::script(const QString& method, const QString& pattern, std::vector<Step> steps) {
    scripts_.add(method, pattern, std::move(steps));
}

void FakeService::scriptAlways(const QString& method, const QString& pattern, const Step& step) {
    scripts_.always(method, pattern, step);
}

int FakeService::release(const QString& gate) {
    int released = 0;
    // The list is a snapshot, and an exchange that acts during the loop is deleted only later by
    // the event loop, so the pointers stay valid.
    for (Exchange* exchange : findChildren<Exchange*>(Qt::FindDirectChildrenOnly)) {
        if (exchange->isHeld() && exchange->gate() == gate) {
            exchange->release();
            ++released;
        }
    }
    return released;
}

int FakeService::releaseAll() {
    int released = 0;
    for (Exchange* exchange : findChildren<Exchange*>(Qt::FindDirectChildrenOnly)) {
        if (exchange->isHeld()) {
            exchange->release();
            ++released;
        }
    }
    return released;
}

// An exchange whose client has left still counts, because only a release ends the hold.
int FakeService::heldCount(const QString& gate) const {
    int held = 0;
    for (const Exchange* exchange : findChildren<Exchange*>(Qt::FindDirectChildrenOnly)) {
        held += exchange->isHeld() && exchange->gate() == gate ? 1 : 0;
    }
    return held;
}

void FakeService::accept(const QHttpServerRequest& incoming, QTcpSocket* socket) {
    const QUrl url = incoming.url();
    Request request;
    request.method = methodName(incoming.method());
    // Kept percent-encoded, so a %2F inside an id stays distinct from the slashes between
    // segments.
    request.path = url.path(QUrl::FullyEncoded);
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    request.headers = incoming.headers();
    request.body = incoming.body();
    request.elapsedMs = log_->elapsedMs();
    request.receivedAt = QDateTime::currentDateTimeUtc();
    // Logged before a step is chosen, so held and dropped requests appear in the log as well.
    log_->append(request);

    // The step is used up on arrival, even if the request is then held. With 502, 502 and pass
    // scripted, the third request reaches the handler, as does one for which no step is left. This
    // has to come before the request is moved into the exchange.
    const Step step = scripts_.next(request.method, request.path).value_or(Step::pass());
    auto* exchange = new Exchange(
        socket, std::move(request), step,
        [this](const Request& r) {
            // Reached for passing steps only: a scripted reply goes out as written and marks no
            // change.
            Reply reply = router_.dispatch(r);
            if (headerValue(reply.headers, "Content-Type").contains("json")) {
                reply.body = resolveFilePaths(std::move(reply.body));
            }
            // Comes after the handler, so that its edits are already in the state; requests that
            // only read mark a change too.
            store_->changed();
            return reply;
        },
        this);
    // May write the answer before returning, when the step has neither gate nor delay.
    exchange->start();
}

}  // namespace zt::fake
