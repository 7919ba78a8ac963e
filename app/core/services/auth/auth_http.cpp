#include "core/services/auth/auth_http.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "libs/cognito/user_pool_config.h"

namespace zt {

bool isSecureBase(const QUrl& base) {
    return cognito::isSecureEndpoint(base);
}

NetworkAuthHttp::NetworkAuthHttp() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkAuthHttp::~NetworkAuthHttp() = default;

QCoro::Task<AuthHttpReply> NetworkAuthHttp::send(AuthHttpRequest request) {
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers) {
        out.setRawHeader(name, value);
    }
    out.setTransferTimeout(static_cast<int>(kTimeout.count()));
    // The headers hold tokens meant for this address only.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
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
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                              reply->error() == QNetworkReply::TimeoutError;
        throw NetworkException(
            QStringLiteral("No answer from %1: %2").arg(request.url.host(), reply->errorString()), timedOut);
    }
    co_return AuthHttpReply{status.toInt(), reply->readAll()};
}

}  // namespace zt
