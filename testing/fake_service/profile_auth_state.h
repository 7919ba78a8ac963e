#pragma once
// The stand-in's own sign-in tokens for social accounts (the profile interface's "/auth/social" and
// "/auth/refresh") and the account deletion route. Tests reach it through
// `service.state<ProfileAuthState>()`.

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zt::fake {

struct SocialAccount {
    QString userId;
    QString email;
    QString name;
    QString picture;
    bool hasPasswordSet = false;
    std::optional<QJsonObject> ban;  // "/auth/social" and "/auth/refresh" answer 403 with it while set
};

struct ProfileAuthState {
    QHash<QString, SocialAccount> accounts;  // by user id
    QHash<QString, QString> refreshTokens;   // token → user id (revoked tokens are removed)
    QHash<QString, QString> idTokens;        // token → user id
    QList<QString> deletedAccounts;          // user ids, in order

    // Knobs for tests.
    qint64 expiresIn = 3600;    // "expiresIn" of refresh answers
    bool sendExpiresIn = true;  // leave "expiresIn" out when false
    bool rotateRefreshTokens = false;
};

}  // namespace zt::fake
