#include "testing/fake_service/user_pool_state.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace zt::fake {

namespace srp = cognito::srp;

PoolUser* UserPoolState::find(const QString& usernameOrEmail) {
    const auto direct = users.find(usernameOrEmail);
    if (direct != users.end()) {
        return &direct.value();
    }
    for (PoolUser& user : users) {
        if (user.email.compare(usernameOrEmail, Qt::CaseInsensitive) == 0) {
            return &user;
        }
    }
    return nullptr;
}

void UserPoolState::setPassword(PoolUser& user, const QString& password) {
    const srp::BigNum salt = srp::BigNum::random(128);
    const QString poolName = QString(kUserPoolId).mid(QString(kUserPoolId).indexOf(QLatin1Char('_')) + 1);
    user.saltHex = QString::fromLatin1(salt.toHex());
    user.verifierHex =
        QString::fromLatin1(srp::verifier(srp::passwordX(poolName, user.sub, password, salt)).toHex());
}

PoolUser& UserPoolState::addUser(const QString& email, const QString& password, bool confirmed) {
    PoolUser user;
    user.sub = QUuid::createUuid().toString(QUuid::WithoutBraces);
    user.email = email;
    user.attributes = {{QStringLiteral("email"), email}};
    user.confirmed = confirmed;
    setPassword(user, password);
    return users[user.sub] = user;
}

QString UserPoolState::banMarker(const QJsonObject& ban) {
    return QStringLiteral("ZANTU_ACCOUNT_BANNED:") +
           QString::fromLatin1(QJsonDocument(ban)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString unsignedJwt(const QJsonObject& claims) {
    const auto part = [](const QJsonObject& object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    return QString::fromLatin1(part(header) + '.' + part(claims) + '.');
}

QByteArray randomBytes(int count) {
    QByteArray raw;
    raw.reserve(count);
    for (int i = 0; i < count; ++i) {
        raw.append(static_cast<char>(QRandomGenerator::system()->bounded(256)));
    }
    return raw;
}

QString randomToken(int bytes) {
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace zt::fake
