#include "core/app_update/plain_http.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

std::optional<QByteArray> PlainReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

PlainHttp::~PlainHttp() = default;

NetworkPlainHttp::NetworkPlainHttp() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkPlainHttp::~NetworkPlainHttp() = default;

QCoro::Task<PlainReply> NetworkPlainHttp::send(PlainRequest request) {
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers) {
        out.setRawHeader(name, value);
    }
    // Callers bound the wait themselves; this only ends a transfer that stalls far longer.
    constexpr int stalledMs = 120'000;
    out.setTransferTimeout(stalledMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QPointer<QNetworkReply> reply = request.body.isEmpty() && request.method != "POST"
                                        ? network_->sendCustomRequest(out, request.method)
                                        : network_->sendCustomRequest(out, request.method, request.body);
    co_await qCoro(reply.get()).waitForFinished();
    if (!reply) {
        throw NetworkException(QStringLiteral("The request was dropped"));
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw NetworkException(QStringLiteral("SocketException: no answer from %1: %2")
                                   .arg(request.url.host(), reply->errorString()));
    }
    PlainReply answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    for (const QNetworkReply::RawHeaderPair& pair : reply->rawHeaderPairs()) {
        answer.headers.append({pair.first, pair.second});
    }
    co_return answer;
}

QCoro::Task<PlainReply> sendWithin(PlainHttp& http, async::Clock& clock, qint64 limitMs,
                                   PlainRequest request) {
    async::SharedResult<PlainReply> pending = async::shared(http.send(std::move(request)));
    std::optional<PlainReply> reply = co_await async::waitAtMost(clock, limitMs, pending);
    if (!reply) {
        throw NetworkException(QStringLiteral("TimeoutException after %1 ms").arg(limitMs), true);
    }
    co_return *reply;
}

}  // namespace zt
