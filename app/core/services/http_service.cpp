/*
 * Sends authenticated JSON requests and hands back whatever status the server gives. The verb
 * methods all lead into request(), which checks the address, fetches the headers, sends through
 * retryOnTransient() and sends once more with a new token after a 401. Each send is one
 * sendOnce(), which owns its reply, watches for silence and aborts, and separates transport
 * failures from HTTP answers. postStream() goes around the repeats and passes its reply to an
 * HttpBodyStream, which queues pieces for a single reader. The coroutines hold a guard and check
 * it after a wait, before they touch members again.
 */
#include "core/services/http_service.h"

#include <qcoro/qcorosignal.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include "core/errors/app_exception.h"
#include "core/models/ordered_json.h"
#include "core/services/auth/id_token_source.h"
#include "core/services/transport_log.h"
#include "libs/async/clock.h"
#include "libs/async/guard.h"
#include "libs/async/sleep.h"

namespace zt {
namespace {

// Strict mode reports malformed text instead of repairing it. The scheme and host checks then turn
// away what QUrl accepts but this client cannot send to, such as a relative path or a file
// address.
QUrl parseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // QUrl's own text quotes the whole source, which may carry keys in its query: keep only the
        // reason before it.
        QString reason =
            url.isValid() ? QStringLiteral("not an absolute http(s) address") : url.errorString();
        reason = reason.section(QLatin1Char(';'), 0, 0).trimmed();
        throw Exception(QStringLiteral("Invalid URL: ") + reason);
    }
    return url;
}

// Keeps "no body" apart from an empty one: null gives nothing to send, while an empty object gives
// the two bytes {}.
std::optional<QByteArray> bodyOf(const QJsonValue& body) {
    if (body.isNull() || body.isUndefined()) {
        return std::nullopt;
    }
    return compactJson(body);
}

// A header that comes up again is joined to the earlier value with a comma, so "a" and then "b"
// become "a, b". Lower-case keys let sendOnce() find "content-type" however the server spelled it.
QMap<QString, QString> headersOf(const QNetworkReply& reply) {
    QMap<QString, QString> headers;
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        auto it = headers.find(key);
        if (it == headers.end()) {
            headers.insert(key, text);
        } else {
            it.value() += QStringLiteral(", ") + text;
        }
    }
    return headers;
}

// The body as text in the charset its "Content-Type" names. Without a charset, or with one this
// build cannot decode, it is read as UTF-8, the encoding of JSON.
QString bodyText(const QByteArray& raw, const QString& contentType) {
    // The part before the first semicolon is the media type and is skipped. For text/html;
    // charset="iso-8859-1" the loop sees one parameter, strips the quotes and decodes as
    // iso-8859-1.
    for (const QString& parameter : contentType.split(QLatin1Char(';')).mid(1)) {
        const QString name = parameter.section(QLatin1Char('='), 0, 0).trimmed();
        if (name.compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        QString charset = parameter.section(QLatin1Char('='), 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) &&
            charset.endsWith(QLatin1Char('"'))) {
            charset = charset.mid(1, charset.size() - 2);
        }
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            return decoder.decode(raw);
        }
        // The first charset parameter decides; if it cannot be decoded, later ones are not tried.
        break;
    }
    return QString::fromUtf8(raw);
}

// Qt has no status attribute until the status line has arrived, so an empty result means the
// server has not answered, or never did.
std::optional<int> statusOf(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return std::nullopt;
    }
    return status.toInt();
}

// Transport-level failures (connection, proxy, TLS) as opposed to an HTTP status the server sent.
bool brokeOff(QNetworkReply::NetworkError error) {
    // Qt numbers connection and proxy errors below ContentAccessDenied and errors derived from an
    // HTTP status from there on. A 404 is therefore not a break, but an aborted reply
    // (OperationCanceledError) is.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Disconnects first, because the connected lambdas refer to locals of the coroutine that is
// ending. The deletion is deferred, since that coroutine may be running inside one of the reply's
// own signals.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) {
            reply->disconnect();
            reply->deleteLater();
        }
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

void throwIfAborted(const std::shared_ptr<HttpAbort>& abort) {
    if (abort && abort->isAborted()) {
        throw NetworkException(QStringLiteral("The request was aborted"));
    }
}

}  // namespace

// ---- HttpAbort ----

void HttpAbort::abort() {
    // The flag is set before the signal, so a slot already sees isAborted() as true. Further calls
    // do nothing.
    if (!aborted_) {
        aborted_ = true;
        Q_EMIT aborted();
    }
}

// ---- HttpBodyStream ----

HttpBodyStream::HttpBodyStream(QNetworkReply* reply) : reply_(reply) {
    // The stream becomes the reply's parent and so deletes it along with itself.
    reply_->setParent(this);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        take();
        wake();
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        // The last bytes are collected before the end is marked. A cancelled reply is not recorded
        // as a failure, so a reader sees a plain end after cancel().
        take();
        if (brokeOff(reply_->error()) && reply_->error() != QNetworkReply::OperationCanceledError) {
            failure_ = redactSecrets(reply_->errorString());
        }
        ended_ = true;
        wake();
    });
    // Bytes that came in before the connections above were made may not be announced again, so
    // they are fetched here.
    take();
    if (reply_->isFinished()) {
        ended_ = true;
    }
}

HttpBodyStream::~HttpBodyStream() {
    // Order matters: abort() makes a running reply emit finished, and the handler must not run on
    // an object being destroyed.
    reply_->disconnect(this);
    reply_->abort();
}

// Empty reads are dropped, so each queued piece holds at least one byte.
void HttpBodyStream::take() {
    QByteArray piece = reply_->readAll();
    if (!piece.isEmpty()) {
        pieces_.push_back(std::move(piece));
    }
}

void HttpBodyStream::wake() {
    if (waiting_) {
        // The slot is emptied before completing, so that a reader which runs on at once and waits
        // again can fill it anew.
        async::Completer<void> waiting = std::move(*waiting_);
        waiting_.reset();
        waiting.complete();
    }
}

QCoro::Task<std::optional<QByteArray>> HttpBodyStream::next() {
    const async::Guard guard(this);
    // Queued pieces come first, then a failure, then the end, so data received before a break
    // still reaches the reader. Waking carries no data; it only makes the loop look again. Failure
    // and end both persist, so another call gets the same result.
    while (true) {
        if (!pieces_.empty()) {
            QByteArray piece = std::move(pieces_.front());
            pieces_.pop_front();
            co_return piece;
        }
        if (!failure_.isEmpty()) {
            throw NetworkException(failure_);
        }
        if (ended_) {
            co_return std::nullopt;
        }
        // There is one slot for a waiting reader; a second simultaneous call would replace the
        // first one's completer.
        waiting_.emplace();
        const async::SharedResult<void> arrived = waiting_->result();
        co_await arrived;
        guard.ensureAlive();
    }
}

// Pieces already taken with next() are not included. If the connection breaks, the exception
// passes on and the bytes gathered so far are dropped.
QCoro::Task<QByteArray> HttpBodyStream::readAll() {
    QByteArray all;
    while (true) {
        std::optional<QByteArray> piece = co_await next();
        if (!piece) {
            co_return all;
        }
        all.append(*piece);
    }
}

// Drops pieces not yet read. The final wake() releases a waiting reader even when the reply had
// already finished and abort() emits nothing.
void HttpBodyStream::cancel() {
    pieces_.clear();
    ended_ = true;
    reply_->abort();
    wake();
}

// ---- HttpService ----

HttpService::HttpService(IdTokenSource& auth, UpgradeRequired onUpgradeRequired, async::Clock* clock,
                         VersionProvider versionProvider, QObject* parent)
    : QObject(parent),
      auth_(auth),
      onUpgradeRequired_(std::move(onUpgradeRequired)),
      clock_(clock ? *clock : async::defaultClock()),
      versionProvider_(versionProvider ? std::move(versionProvider) : VersionProvider(&AppVersion::current)),
      client_(new QNetworkAccessManager(this)) {}

HttpService::~HttpService() = default;

QString HttpService::pathSegment(const QString& id) {
    // Percent-encoding leaves dots as they are, so these two names have to be refused rather than
    // encoded.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw Exception(QStringLiteral("Invalid path segment"));
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<HttpResponse> HttpService::get(QString url) {
    return request("GET", std::move(url), std::nullopt);
}

QCoro::Task<HttpResponse> HttpService::post(QString url, QJsonValue body) {
    return request("POST", std::move(url), bodyOf(body));
}

QCoro::Task<HttpResponse> HttpService::post(QString url, QJsonValue body, std::shared_ptr<HttpAbort> abort) {
    return request("POST", std::move(url), bodyOf(body), std::move(abort));
}

// The bytes skip bodyOf() and the JSON writer, so key order and spacing stay as given; an empty
// array is still sent as a body.
QCoro::Task<HttpResponse> HttpService::postJsonText(QString url, QByteArray json) {
    return request("POST", std::move(url), std::move(json));
}

QCoro::Task<HttpResponse> HttpService::put(QString url, QJsonValue body) {
    return request("PUT", std::move(url), bodyOf(body));
}

QCoro::Task<HttpResponse> HttpService::del(QString url, QJsonValue body) {
    return request("DELETE", std::move(url), bodyOf(body));
}

QCoro::Task<HttpResponse> HttpService::patch(QString url, QJsonObject body) {
    return request("PATCH", std::move(url), compactJson(body));
}

// The arguments are taken by value because the coroutine outlives the caller's expressions across
// its waits.
QCoro::Task<HttpResponse> HttpService::request(QByteArray method, QString url, std::optional<QByteArray> body,
                                               std::shared_ptr<HttpAbort> abort) {
    const async::Guard guard(this);
    // Parsed before the token is fetched, so a bad address fails without asking the token source.
    const QUrl parsed = parseUrl(url);
    Headers first = co_await headers();
    guard.ensureAlive();
    // The 401 may also follow transient repeats: 503, 503, 401 and then the re-send make four
    // sends in one call.
    HttpResponse answer = co_await retryOnTransient(method, parsed, first, body, abort);
    guard.ensureAlive();
    if (answer.statusCode != 401) {
        co_return answer;
    }
    // The token we believed valid was refused: one more send with a newly fetched one, answered as
    // it comes (no repeats, no update gate), so a refused account cannot loop.
    Headers fresh = co_await refreshedHeaders();
    guard.ensureAlive();
    co_return co_await sendOnce(method, parsed, fresh, body, abort);
}

QCoro::Task<HttpService::Headers> HttpService::headers() {
    QString token;
    try {
        token = co_await auth_.getIdToken();
    } catch (const std::exception& e) {
        // Logged and rethrown unchanged, so the caller can still tell the token source's exception
        // types apart.
        qCDebug(lcTransport).noquote() << "❌ Failed to get auth token for request: " + failureText(e);
        throw;
    }
    const AppVersion version = versionProvider_();
    Headers list;
    list.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    list.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + token.toUtf8()));
    for (const auto& [name, value] : version.headers()) {
        list.append(qMakePair(name.toLatin1(), value.toUtf8()));
    }
    co_return list;
}

QCoro::Task<HttpService::Headers> HttpService::refreshedHeaders() {
    // Without clearing the cache first, the token source could hand back the very token that was
    // just refused.
    auth_.clearIdTokenCache();
    co_return co_await headers();
}

QCoro::Task<HttpResponse> HttpService::retryOnTransient(QByteArray method, QUrl url, Headers headers,
                                                        std::optional<QByteArray> body,
                                                        std::shared_ptr<HttpAbort> abort) {
    const async::Guard guard(this);
    int attempt = 0;
    HttpResponse answer = co_await sendOnce(method, url, headers, body, abort);
    guard.ensureAlive();
    // With 503 on every send, attempt goes from 0 to 1 to 2, the loop stops, and the third 503 is
    // returned as an ordinary answer. Any other status ends the loop at once.
    while (attempt < kMaxTransientSends - 1 && (answer.statusCode == 502 || answer.statusCode == 503)) {
        ++attempt;
        qCDebug(lcTransport).noquote() << QStringLiteral("🔄 Retrying request (attempt %1/%2) due to %3")
                                              .arg(attempt)
                                              .arg(kMaxTransientSends - 1)
                                              .arg(answer.statusCode);
        co_await async::sleep(clock_, attempt * 500);
        guard.ensureAlive();
        answer = co_await sendOnce(method, url, headers, body, abort);
        guard.ensureAlive();
    }
    // Placed after the loop, so the callback runs at most once for a call, however many sends it
    // took.
    if (answer.statusCode == 426 && onUpgradeRequired_) {
        onUpgradeRequired_();
    }
    co_return answer;
}

// The request is under way when this returns, and the caller owns the reply. A GET that has a body
// goes out as a custom request, because the plain get() here takes none.
QNetworkReply* HttpService::start(const QByteArray& method, const QUrl& url, const Headers& headers,
                                  const std::optional<QByteArray>& body) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    if (method == "GET" && !body) {
        return client_->get(request);
    }
    if (body) {
        return client_->sendCustomRequest(request, method, *body);
    }
    return client_->sendCustomRequest(request, method);
}

QCoro::Task<HttpResponse> HttpService::sendOnce(QByteArray method, QUrl url, Headers headers,
                                                std::optional<QByteArray> body,
                                                std::shared_ptr<HttpAbort> abort) {
    // Checked here, after every wait before a send (token, repeat delay): an abort during the wait
    // sends nothing.
    throwIfAborted(abort);
    ReplyHandle reply(start(method, url, headers, body));
    // The time limit and the caller's abort both end in raw->abort(), which looks the same on the
    // reply; this flag tells them apart afterwards.
    bool timedOut = false;
    QNetworkReply* raw = reply.get();
    const std::unique_ptr<async::Timer> limit = clock_.createTimer([raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    limit->startSingleShot(kTransferTimeoutMs);
    // The limit is on silence, not on size: every byte that moves starts it again.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&limit] { limit->restart(); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&limit] { limit->restart(); });
    if (abort) {
        QObject::connect(abort.get(), &HttpAbort::aborted, raw, [raw] { raw->abort(); });
    }
    // A reply that has already finished does not emit the signal again, so waiting for it would
    // never end.
    if (!raw->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    limit->cancel();
    // Checked before the status, so a call that was given up fails as aborted even if its answer
    // had arrived in full.
    throwIfAborted(abort);

    const std::optional<int> status = statusOf(*raw);
    if (!status) {
        if (timedOut) {
            throw NetworkException(QStringLiteral("No answer within %1 s").arg(kTransferTimeoutMs / 1000),
                                   true);
        }
        throw NetworkException(redactSecrets(raw->errorString()));
    }
    if (brokeOff(raw->error())) {
        // The status line came, the rest did not.
        throw NetworkException(timedOut ? QStringLiteral("The answer did not complete in time")
                                        : redactSecrets(raw->errorString()),
                               timedOut);
    }
    // The headers are read first because the content type decides how the body bytes are decoded.
    HttpResponse answer;
    answer.statusCode = *status;
    answer.headers = headersOf(*raw);
    answer.body = bodyText(raw->readAll(), answer.headers.value(QStringLiteral("content-type")));
    co_return answer;
}

QCoro::Task<StreamedHttpResponse> HttpService::postStream(QString url, QJsonObject body) {
    const async::Guard guard(this);
    const QUrl parsed = parseUrl(url);
    Headers list = co_await headers();
    guard.ensureAlive();
    ReplyHandle reply(start("POST", parsed, list, compactJson(body)));
    QNetworkReply* raw = reply.get();
    // Waits only if neither the status nor the end is there yet, since a signal that has already
    // passed would not come again.
    if (!statusOf(*raw) && !raw->isFinished()) {
        // Headers or the end, whichever comes first; a failure before any header also ends it.
        async::Completer<void> arrived;
        const async::SharedResult<void> result = arrived.result();
        const auto onHeaders =
            connect(raw, &QNetworkReply::metaDataChanged, raw, [&arrived] { arrived.complete(); });
        const auto onEnd = connect(raw, &QNetworkReply::finished, raw, [&arrived] { arrived.complete(); });
        co_await result;
        // The lambdas refer to a completer that ends with this block, while the reply lives on and
        // will still emit finished.
        QObject::disconnect(onHeaders);
        QObject::disconnect(onEnd);
    }
    const std::optional<int> status = statusOf(*raw);
    if (!status) {
        throw NetworkException(redactSecrets(raw->errorString()));
    }
    StreamedHttpResponse answer;
    answer.statusCode = *status;
    // Ownership moves from the handle to the stream. Body bytes that arrived during the wait are
    // still buffered in the reply, and the stream's constructor collects them.
    auto* stream = new HttpBodyStream(reply.release());
    // Deletion is deferred because the last owner may let go while one of the stream's own
    // handlers is still running, for example a reader resumed by wake().
    answer.stream = std::shared_ptr<HttpBodyStream>(stream, [](HttpBodyStream* s) { s->deleteLater(); });
    co_return answer;
}

}  // namespace zt
