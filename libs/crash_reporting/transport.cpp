/*
 * Posts one envelope over HTTP and sorts the answer into delivered, rejected or retry, which tells
 * the caller whether sending it again makes sense.
 */
#include "libs/crash_reporting/transport.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "libs/crash_reporting/envelope.h"

namespace zt::crash_reporting {

HttpTransport::HttpTransport(Dsn dsn, int timeoutMs)
    : dsn_(std::move(dsn)), timeoutMs_(timeoutMs), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpTransport::~HttpTransport() = default;

QCoro::Task<SendResult> HttpTransport::send(QByteArray envelope) {
    QNetworkRequest request(dsn_.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"),
                         dsn_.authHeader(QString::fromLatin1(kClientName)));
    request.setTransferTimeout(timeoutMs_);
    QPointer<QNetworkReply> reply = network_->post(request, envelope);
    co_await reply.get();
    // The QPointer turns null if the reply was deleted during the wait, so no dead object is read.
    if (!reply) {
        co_return SendResult{};
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        co_return SendResult{SendResult::Outcome::delivered, status};
    }
    // A 4xx answer won't change by repeating, except 429, which asks the client to slow down.
    // Without any HTTP answer the status is 0 and falls through to retry, as 5xx does.
    if (status >= 400 && status < 500 && status != 429) {
        co_return SendResult{SendResult::Outcome::rejected, status};
    }
    co_return SendResult{SendResult::Outcome::retry, status};
}

}  // namespace zt::crash_reporting
