/*
 * Posts one operation to the user pool and turns whatever comes back into a JSON object or a
 * CognitoException. The network class deals with requests that got no HTTP answer; anything with a
 * status goes to readAnswer, which needs no network and decides between result and failure. Error
 * names pass through errorTypeName, so the body and the header give the same spelling.
 */
#include "libs/cognito/user_pool_transport.h"

#include <qcoro/qcoronetworkreply.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "libs/cognito/cognito_exception.h"
#include "libs/cognito/cognito_log.h"

namespace zt::cognito {

QString errorTypeName(const QString& raw) {
    // "ns#UserNotFoundException:detail" loses "ns#" first and ":detail" second, leaving
    // "UserNotFoundException". Text with neither mark is only trimmed.
    QString name = raw.trimmed();
    const qsizetype hash = name.lastIndexOf(QLatin1Char('#'));
    if (hash >= 0) {
        name = name.mid(hash + 1);
    }
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        name = name.left(colon);
    }
    return name.trimmed();
}

QJsonObject readAnswer(int httpStatus, const QByteArray& body, const QByteArrayView errorTypeHeader) {
    QJsonParseError error{};
    // An empty body counts as an empty object, so a success without content is not a failure. The
    // parser is skipped then, and the error stays at NoError.
    const QJsonDocument document =
        body.trimmed().isEmpty() ? QJsonDocument(QJsonObject()) : QJsonDocument::fromJson(body, &error);
    const bool isObject = error.error == QJsonParseError::NoError && document.isObject();
    if (httpStatus >= 200 && httpStatus < 300) {
        if (!isObject) {
            throw CognitoException(CognitoException::Kind::unknown, QStringLiteral("UnknownServiceException"),
                                   QStringLiteral("The user pool's answer is not a JSON object"));
        }
        return document.object();
    }
    // An unreadable body is no failure of its own here: the name then comes from the header or,
    // failing that, from the status.
    const QJsonObject object = isObject ? document.object() : QJsonObject();
    QString type = errorTypeName(object.value(QLatin1String("__type")).toString());
    if (type.isEmpty()) {
        type = errorTypeName(QString::fromLatin1(errorTypeHeader.toByteArray()));
    }
    QString message = object.value(QLatin1String("message")).toString();
    if (message.isEmpty()) {
        message = object.value(QLatin1String("Message")).toString();
    }
    // A 503 with an empty body and no header becomes InternalErrorException, "The user pool
    // answered 503"; a 404 becomes UnknownServiceException. An unfollowed redirect such as 302
    // also ends up here.
    if (type.isEmpty()) {
        type = httpStatus >= 500 ? QStringLiteral("InternalErrorException")
                                 : QStringLiteral("UnknownServiceException");
    }
    if (message.isEmpty()) {
        message = QStringLiteral("The user pool answered %1").arg(httpStatus);
    }
    throw CognitoException::fromService(httpStatus, type, message);
}

NetworkUserPoolTransport::NetworkUserPoolTransport(std::chrono::milliseconds timeout)
    : network_(std::make_unique<QNetworkAccessManager>()), timeout_(timeout) {}

NetworkUserPoolTransport::~NetworkUserPoolTransport() = default;

// The parameters are taken by value because the coroutine outlives the caller's expression;
// references could dangle once it suspends.
QCoro::Task<QJsonObject> NetworkUserPoolTransport::call(QUrl endpoint, QString operation, QJsonObject body) {
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-amz-json-1.1"));
    request.setRawHeader("X-Amz-Target", "AWSCognitoIdentityProviderService." + operation.toLatin1());
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    // Never follow a redirect: the body holds secrets meant for this endpoint only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // The reply belongs to the network manager and is deleted with it, so it may vanish during the
    // wait. The QPointer then turns null, and no member is used after the wait.
    QPointer<QNetworkReply> reply =
        network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_await qCoro(reply.get()).waitForFinished();
    if (!reply) {
        throw CognitoException::network(QStringLiteral("The request to the user pool was dropped"));
    }
    // Deletion waits for the event loop, so the reads below still find the reply intact.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a missing status means that no answer came. A 4xx or 5xx also sets the reply's error,
    // yet has a status and must reach readAnswer. The transfer time-out aborts the reply, which is
    // why a cancelled operation is reported as timed out.
    if (!status.isValid()) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("timed out")
                                   : reply->errorString();
        qCInfo(lcCognito) << "[Cognito]" << operation << "got no answer:" << reason;
        throw CognitoException::network(QStringLiteral("The user pool could not be reached: ") + reason);
    }
    co_return readAnswer(status.toInt(), reply->readAll(), reply->rawHeader("x-amzn-ErrorType"));
}

}  // namespace zt::cognito
