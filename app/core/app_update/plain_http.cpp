/*
 * Sends one HTTP request through the shared transfer function and turns its outcome into a
 * PlainReply or a NetworkException. sendWithin() puts a caller's time limit around any PlainHttp,
 * so the limit works the same for the network client and for a fake.
 */
#include "core/app_update/plain_http.h"

#include <QNetworkAccessManager>

#include "core/errors/app_exception.h"
#include "core/services/network_transfer.h"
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

// Defined here because the unique_ptr needs the complete QNetworkAccessManager, which the header
// only declares.
NetworkPlainHttp::~NetworkPlainHttp() = default;

QCoro::Task<PlainReply> NetworkPlainHttp::send(PlainRequest request) {
    // Copied first: the URL is moved into the transfer below, and the error text still needs the
    // host.
    const QString host = request.url.host();
    // Callers bound the wait themselves; this only ends a transfer that stalls far longer.
    constexpr int stalledMs = 120'000;
    // Named first: GCC 12 destroys a temporary of a co_await expression twice.
    QCoro::Task<TransferAnswer> sending =
        transfer(*network_, TransferRequest{std::move(request.method), std::move(request.url),
                                            std::move(request.headers), std::move(request.body), stalledMs,
                                            QNetworkRequest::SameOriginRedirectPolicy});
    TransferAnswer answer = co_await std::move(sending);
    // A 404 or 500 has a status and is returned; only an exchange without one throws.
    if (!answer.status) {
        throw NetworkException(
            QStringLiteral("SocketException: no answer from %1: %2").arg(host, answer.errorString));
    }
    co_return PlainReply{*answer.status, std::move(answer.body), std::move(answer.headers)};
}

QCoro::Task<PlainReply> sendWithin(PlainHttp& http, async::Clock& clock, qint64 limitMs,
                                   PlainRequest request) {
    // `http` and `clock` are references used across the wait, so both must outlive this task.
    async::SharedResult<PlainReply> pending = async::shared(http.send(std::move(request)));
    // An empty result means the limit passed first.
    std::optional<PlainReply> reply = co_await async::waitAtMost(clock, limitMs, pending);
    if (!reply) {
        throw NetworkException(QStringLiteral("TimeoutException after %1 ms").arg(limitMs), true);
    }
    co_return *reply;
}

}  // namespace zt
