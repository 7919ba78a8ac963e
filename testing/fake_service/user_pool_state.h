#pragma once
// The stand-in's user pool: accounts with salted password verifiers (never the password), pending
// password-proof challenges, confirmation and reset codes, and the tokens it issued. Tokens are unsigned
// JWTs (alg "none"): the client only reads them, and the stand-in looks its own tokens up.
//
// Tests reach it through `service.state<UserPoolState>()`: read the code that was "e-mailed", ban an
// account, rotate refresh tokens, force the next SRP_B, and so on.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "libs/cognito/srp.h"

namespace zt::fake {

class ServiceClock;

// The user pool's address on the stand-in (the client's endpoint setting points here).
inline constexpr QLatin1String kUserPoolPath{"/cognito-idp"};
inline constexpr QLatin1String kUserPoolId{"us-east-1_zantulocal"};
inline constexpr QLatin1String kUserPoolClientId{"zantu-local-client"};

struct PoolUser {
    QString sub;  // also the pool's internal user name
    QString email;
    QList<QPair<QString, QString>> attributes;  // as signed up, in order
    QString saltHex;
    QString verifierHex;
    bool confirmed = false;
    QString confirmationCode;
    qint64 codeIssuedMs = 0;
    QString resetCode;
    std::optional<QJsonObject> ban;  // sign-in and refresh refuse with the ban marker while set
    QJsonObject lastClientMetadata;
};

struct IssuedRefresh {
    QString sub;
    qint64 issuedMs = 0;
    bool revoked = false;
};

struct UserPoolState {
    QHash<QString, PoolUser> users;  // by sub
    QHash<QString, IssuedRefresh> refreshTokens;
    QHash<QString, QString> accessTokens;  // token → sub

    // Knobs for tests.
    qint64 tokenLifetimeSeconds = 3600;
    qint64 refreshLifetimeSeconds = 30LL * 24 * 3600;
    qint64 codeLifetimeSeconds = 24 * 3600;
    qint64 timestampToleranceSeconds = 300;
    bool rotateRefreshTokens = false;
    std::optional<QString> nextSrpBHex;  // answers the next challenge with this B (hex)

    struct Challenge {
        QString sub;
        cognito::srp::BigNum b;
        cognito::srp::BigNum publicA;
        cognito::srp::BigNum publicB;
    };
    QHash<QString, Challenge> challenges;  // by secret block

    // The account with this e-mail (any case) or internal name.
    PoolUser* find(const QString& usernameOrEmail);
    // Creates a confirmed account (tests that start signed up).
    PoolUser& addUser(const QString& email, const QString& password, bool confirmed = true);
    void setPassword(PoolUser& user, const QString& password);

    // The ban marker text for the user's ban ("ZANTU_ACCOUNT_BANNED:" + base64url JSON).
    static QString banMarker(const QJsonObject& ban);
};

// The lasting part (accounts, issued tokens; not the knobs or pending challenges) as the state folder
// keeps it ("user_pool").
QJsonObject userPoolToJson(const UserPoolState& state);
void userPoolFromJson(UserPoolState& state, const QJsonObject& json);

// Token minting shared with the profile routes.
QString unsignedJwt(const QJsonObject& claims);
QByteArray randomBytes(int count);
// base64url of `bytes` random bytes.
QString randomToken(int bytes = 32);

}  // namespace zt::fake
