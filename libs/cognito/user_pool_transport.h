#pragma once
// One operation of the user pool's JSON interface: a POST of a JSON object with the header
// "X-Amz-Target: AWSCognitoIdentityProviderService.<operation>", answered by a JSON object.
//
// Failures are CognitoException: the pool's error answers (status 4xx/5xx with {"__type", "message"})
// as kind service with the pool's error name; no answer (refused, name lookup, TLS, time-out) as kind
// network; an answer that is not a JSON object as kind unknown. Request bodies carry passwords and
// tokens: nothing here logs a body.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace zt::cognito {

class UserPoolTransport {
public:
    virtual ~UserPoolTransport() = default;
    virtual QCoro::Task<QJsonObject> call(QUrl endpoint, QString operation, QJsonObject body) = 0;
};

// The error name of an answer: "__type" (or the "x-amzn-ErrorType" header) without a namespace prefix
// ("com.amazonaws...#UserNotFoundException" → "UserNotFoundException") or a trailing ":...".
QString errorTypeName(const QString& raw);

// The pool's answer turned into a result or a failure (shared by every transport).
QJsonObject readAnswer(int httpStatus, const QByteArray& body, QByteArrayView errorTypeHeader);

// Over a QNetworkAccessManager, with a transfer time-out per call.
class NetworkUserPoolTransport : public UserPoolTransport {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit NetworkUserPoolTransport(std::chrono::milliseconds timeout = kDefaultTimeout);
    ~NetworkUserPoolTransport() override;

    QCoro::Task<QJsonObject> call(QUrl endpoint, QString operation, QJsonObject body) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    std::chrono::milliseconds timeout_;
};

}  // namespace zt::cognito
