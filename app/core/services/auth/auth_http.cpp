#include "core/services/auth/auth_http.h"

#include <QNetworkAccessManager>

#include "core/errors/app_exception.h"
#include "core/services/network_transfer.h"
#include "libs/cognito/user_pool_config.h"

namespace zt {

bool isSecureBase(const QUrl& base) {
    return cognito::isSecureEndpoint(base);
}

NetworkAuthHttp::NetworkAuthHttp() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkAuthHttp::~NetworkAuthHttp() = default;

QCoro::Task<AuthHttpReply> NetworkAuthHttp::send(AuthHttpRequest request) {
    const QString host = request.url.host();
    // Named first: GCC 12 destroys a temporary of a co_await expression twice. The headers hold
    // tokens meant for this address only, so no redirect is followed.
    QCoro::Task<TransferAnswer> sending =
        transfer(*network_,
                 TransferRequest{std::move(request.method), std::move(request.url),
                                 std::move(request.headers), std::move(request.body),
                                 static_cast<int>(kTimeout.count()), QNetworkRequest::ManualRedirectPolicy});
    TransferAnswer answer = co_await std::move(sending);
    if (!answer.status) {
        throw NetworkException(QStringLiteral("No answer from %1: %2").arg(host, answer.errorString),
                               answer.timedOut);
    }
    co_return AuthHttpReply{*answer.status, std::move(answer.body)};
}

}  // namespace zt
