#pragma once
// The one authenticated JSON client through which every service calls the service's HTTP interfaces.
//
// Every request carries, in this order, "Content-Type: application/json", "Authorization: Bearer
// <identity token>", "X-App-Version" and "X-App-Platform" (from AppVersion). The answer comes back
// as it is: a status is never turned into an exception, each caller judges it. Three statuses are
// acted on first:
// - 502 and 503 are sent again, at most three sends in all, 500 ms and then 1000 ms apart;
// - 401 is sent once more, directly, with a freshly fetched token (never a third time);
// - 426 (on the last of the transient sends) calls `onUpgradeRequired` once; the 426 still returns.
// Nothing is sent when no token can be had: the token source's failure (SignedOutException,
// TransientAuthException) fails the call. Transport failures (refused, name lookup, TLS) fail the
// call with NetworkException and are never repeated here. A request that moves no data for 60 s is
// abandoned with NetworkException(timedOut); `postStream` has no such limit, its caller reads the body
// for as long as it flows.
//
// URLs are full addresses built by the callers; a text that is not an absolute http(s) URL fails with
// a local Exception before anything is sent. Ids placed into a path go through `pathSegment`.
//
// UI thread only. Requests are independent and may overlap.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_update/app_version.h"
#include "core/services/http_response.h"
#include "libs/async/shared_result.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace zt::async {
class Clock;
}

namespace zt {

class IdTokenSource;

// The body of a streamed answer, piece by piece as it arrives. Read by one caller.
class HttpBodyStream : public QObject {
    Q_OBJECT
public:
    ~HttpBodyStream() override;

    // The next piece, or none once the body has ended. Throws NetworkException when the connection
    // breaks off (an answer that ends early, a reset).
    QCoro::Task<std::optional<QByteArray>> next();
    // Everything that is still to come, up to the end.
    QCoro::Task<QByteArray> readAll();
    // Stops reading and closes the connection.
    void cancel();

private:
    friend class HttpService;
    explicit HttpBodyStream(QNetworkReply* reply);
    void take();
    void wake();

    QNetworkReply* reply_;
    std::deque<QByteArray> pieces_;
    bool ended_ = false;
    QString failure_;
    std::optional<async::Completer<void>> waiting_;
};

// Lets the caller of a request give up on it: `abort()` aborts the transfer under way and keeps any
// later send of the same call (a transient repeat, the 401 re-send) from starting; the call then
// fails with NetworkException. Aborting before the request went out sends nothing at all.
class HttpAbort : public QObject {
    Q_OBJECT
public:
    void abort();
    bool isAborted() const { return aborted_; }

Q_SIGNALS:
    void aborted();

private:
    bool aborted_ = false;
};

struct StreamedHttpResponse {
    int statusCode = 0;
    std::shared_ptr<HttpBodyStream> stream;
};

class HttpService : public QObject {
    Q_OBJECT
public:
    using UpgradeRequired = std::function<void()>;
    using VersionProvider = std::function<AppVersion()>;

    static constexpr int kMaxTransientSends = 3;
    static constexpr qint64 kTransferTimeoutMs = 60000;

    // `versionProvider` defaults to AppVersion::current; `clock` to the default clock.
    explicit HttpService(IdTokenSource& auth, UpgradeRequired onUpgradeRequired = {},
                         async::Clock* clock = nullptr, VersionProvider versionProvider = {},
                         QObject* parent = nullptr);
    ~HttpService() override;

    QCoro::Task<HttpResponse> get(QString url);
    // A null (or undefined) body sends no body; any other JSON value is sent as JSON text.
    QCoro::Task<HttpResponse> post(QString url, QJsonValue body = QJsonValue());
    // A POST that `abort` can end early (see HttpAbort).
    QCoro::Task<HttpResponse> post(QString url, QJsonValue body, std::shared_ptr<HttpAbort> abort);
    // A POST of JSON text exactly as given (for a body whose key order the service reads), sent as
    // JSON like any other.
    QCoro::Task<HttpResponse> postJsonText(QString url, QByteArray json);
    QCoro::Task<HttpResponse> put(QString url, QJsonValue body = QJsonValue());
    // DELETE, with a body when one is given.
    QCoro::Task<HttpResponse> del(QString url, QJsonValue body = QJsonValue());
    QCoro::Task<HttpResponse> patch(QString url, QJsonObject body);

    // A POST whose answer is handed over as soon as its status line and headers arrived. No repeats,
    // no token refresh, no 426 check and no time limit: the caller judges the status and reads.
    QCoro::Task<StreamedHttpResponse> postStream(QString url, QJsonObject body);

    // An id made safe for one path segment: every character but letters, digits, "-", "_", "." and
    // "~" percent-encoded, so "a/b" stays one segment. Throws Exception for "", "." and "..",
    // which would address another resource.
    static QString pathSegment(const QString& id);

    QNetworkAccessManager& client() { return *client_; }

private:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    QCoro::Task<HttpResponse> request(QByteArray method, QString url, std::optional<QByteArray> body,
                                      std::shared_ptr<HttpAbort> abort = nullptr);
    QCoro::Task<Headers> headers();
    QCoro::Task<Headers> refreshedHeaders();
    QCoro::Task<HttpResponse> sendOnce(QByteArray method, QUrl url, Headers headers,
                                       std::optional<QByteArray> body,
                                       std::shared_ptr<HttpAbort> abort = nullptr);
    QCoro::Task<HttpResponse> retryOnTransient(QByteArray method, QUrl url, Headers headers,
                                               std::optional<QByteArray> body,
                                               std::shared_ptr<HttpAbort> abort = nullptr);
    QNetworkReply* start(const QByteArray& method, const QUrl& url, const Headers& headers,
                         const std::optional<QByteArray>& body);

    IdTokenSource& auth_;
    UpgradeRequired onUpgradeRequired_;
    async::Clock& clock_;
    VersionProvider versionProvider_;
    QNetworkAccessManager* client_;
};

}  // namespace zt
