#pragma once
// The plain HTTP client of the background lifecycle services (update gate, install funnel, published
// content): no authorisation, no retries, no standard headers; a request carries exactly the
// headers its caller gives. Answers of any status come back as values; only a missing answer
// (refused, name lookup, TLS, dropped) throws NetworkException.
//
//     PlainReply reply = co_await sendWithin(http_, clock_, 8'000, PlainRequest::get(address));
//
// `sendWithin` gives up after the given time by the injectable clock (NetworkException with
// "TimeoutException" in its text); the request itself may still run to its end in the background.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zt::async {
class Clock;
}

namespace zt {

using PlainHeaders = QList<QPair<QByteArray, QByteArray>>;

struct PlainRequest {
    QByteArray method = "GET";
    QUrl url;
    PlainHeaders headers;
    QByteArray body;

    static PlainRequest get(QUrl url, PlainHeaders headers = {}) {
        return PlainRequest{"GET", std::move(url), std::move(headers), {}};
    }
};

struct PlainReply {
    int status = 0;
    QByteArray body;
    PlainHeaders headers;

    // The first header of that name, compared case-insensitively; none when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

class PlainHttp {
public:
    virtual ~PlainHttp();
    virtual QCoro::Task<PlainReply> send(PlainRequest request) = 0;
};

// The network client. Redirects are followed only to the same origin.
class NetworkPlainHttp final : public PlainHttp {
public:
    NetworkPlainHttp();
    ~NetworkPlainHttp() override;
    QCoro::Task<PlainReply> send(PlainRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

// `http.send(request)`, waiting at most `limitMs` by `clock`.
QCoro::Task<PlainReply> sendWithin(PlainHttp& http, async::Clock& clock, qint64 limitMs,
                                   PlainRequest request);

}  // namespace zt
