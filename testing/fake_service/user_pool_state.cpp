/*
 * Keeps the accounts of the user pool, turns them and the issued tokens into JSON and back, and
 * makes the random and unsigned tokens. A password is never stored: addUser() passes it to
 * setPassword(), which leaves only a salt and an SRP verifier on the account. userPoolToJson() and
 * userPoolFromJson() mirror each other key by key, so a new lasting field has to be added on both
 * sides. Pending challenges and the test knobs are not written.
 */
#include "testing/fake_service/user_pool_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace zt::fake {

namespace srp = cognito::srp;

// Tries the text as a sub first, which is a hash lookup, then compares e-mails one by one. If two
// accounts share an e-mail, the order of the hash decides which is found. The pointer leads into
// `users` and should not be held across an insert or removal there.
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

// The verifier depends on the pool name, the sub, the password and the salt, so the sub must be
// set before this call and must not change later. A new salt is drawn each time, so salt and
// verifier are replaced together.
void UserPoolState::setPassword(PoolUser& user, const QString& password) {
    const srp::BigNum salt = srp::BigNum::random(128);
    // Takes the part after the underscore: in "us-east-1_zantulocal" it is at index 9, so mid(10)
    // gives "zantulocal".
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
    // Returns the stored copy, not the local one, so changes by the caller reach the pool. The
    // reference holds only until the hash next changes.
    return users[user.sub] = user;
}

// The base64url form without "=" keeps the marker in one plain word after the colon; an empty ban
// object gives "e30".
QString UserPoolState::banMarker(const QJsonObject& ban) {
    return QStringLiteral("ZANTU_ACCOUNT_BANNED:") +
           QString::fromLatin1(QJsonDocument(ban)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject userToJson(const PoolUser& user) {
    // Pairs in an array keep the sign-up order, which a JSON object would lose by sorting its
    // keys.
    QJsonArray attributes;
    for (const auto& [name, value] : user.attributes) {
        attributes.append(QJsonArray{name, value});
    }
    QJsonObject json{{"sub"_L1, user.sub},
                     {"email"_L1, user.email},
                     {"attributes"_L1, attributes},
                     {"salt"_L1, user.saltHex},
                     {"verifier"_L1, user.verifierHex},
                     {"confirmed"_L1, user.confirmed},
                     {"confirmation_code"_L1, user.confirmationCode},
                     {"code_issued_ms"_L1, user.codeIssuedMs},
                     {"reset_code"_L1, user.resetCode},
                     {"client_metadata"_L1, user.lastClientMetadata}};
    // The key is written only while a ban is set, and userFromJson() reads its absence as no ban.
    // An empty object still counts as a ban in both directions.
    if (user.ban) {
        json.insert("ban"_L1, *user.ban);
    }
    return json;
}

// Missing keys read as empty, 0 or false instead of failing; userPoolFromJson() decides whether
// the result can be used.
PoolUser userFromJson(const QJsonObject& json) {
    PoolUser user;
    user.sub = json.value("sub"_L1).toString();
    user.email = json.value("email"_L1).toString();
    for (const QJsonValue& pair : json.value("attributes"_L1).toArray()) {
        user.attributes.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    }
    user.saltHex = json.value("salt"_L1).toString();
    user.verifierHex = json.value("verifier"_L1).toString();
    user.confirmed = json.value("confirmed"_L1).toBool();
    user.confirmationCode = json.value("confirmation_code"_L1).toString();
    user.codeIssuedMs = json.value("code_issued_ms"_L1).toInteger();
    user.resetCode = json.value("reset_code"_L1).toString();
    user.lastClientMetadata = json.value("client_metadata"_L1).toObject();
    if (json.value("ban"_L1).isObject()) {
        user.ban = json.value("ban"_L1).toObject();
    }
    return user;
}

}  // namespace

QJsonObject userPoolToJson(const UserPoolState& state) {
    QJsonArray users;
    for (const PoolUser& user : state.users) {
        users.append(userToJson(user));
    }
    QJsonObject refresh;
    for (auto it = state.refreshTokens.cbegin(); it != state.refreshTokens.cend(); ++it) {
        // Revoked tokens are written too, with their flag, so they are still known as revoked
        // after loading.
        refresh.insert(
            it.key(),
            QJsonObject{{"sub"_L1, it->sub}, {"issued_ms"_L1, it->issuedMs}, {"revoked"_L1, it->revoked}});
    }
    QJsonObject access;
    for (auto it = state.accessTokens.cbegin(); it != state.accessTokens.cend(); ++it) {
        access.insert(it.key(), it.value());
    }
    return {{"users"_L1, users}, {"refresh_tokens"_L1, refresh}, {"access_tokens"_L1, access}};
}

// Adds to what `state` already holds: entries with the same key are replaced and others stay.
void userPoolFromJson(UserPoolState& state, const QJsonObject& json) {
    for (const QJsonValue& value : json.value("users"_L1).toArray()) {
        const PoolUser user = userFromJson(value.toObject());
        // An account without a sub would have no key in the hash, and one whose verifier does not
        // parse as hex could not take part in a password proof, so both are skipped and the rest
        // still load.
        if (!user.sub.isEmpty() && srp::BigNum::fromHex(user.verifierHex.toLatin1())) {
            state.users.insert(user.sub, user);
        }
    }
    const QJsonObject refresh = json.value("refresh_tokens"_L1).toObject();
    for (auto it = refresh.constBegin(); it != refresh.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        state.refreshTokens.insert(it.key(),
                                   {entry.value("sub"_L1).toString(), entry.value("issued_ms"_L1).toInteger(),
                                    entry.value("revoked"_L1).toBool()});
    }
    const QJsonObject access = json.value("access_tokens"_L1).toObject();
    for (auto it = access.constBegin(); it != access.constEnd(); ++it) {
        state.accessTokens.insert(it.key(), it.value().toString());
    }
}

QString unsignedJwt(const QJsonObject& claims) {
    const auto part = [](const QJsonObject& object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    // The closing dot stands before an empty signature, so readers that split the token at its
    // dots still find three parts.
    return QString::fromLatin1(part(header) + '.' + part(claims) + '.');
}

QByteArray randomBytes(int count) {
    QByteArray raw;
    raw.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The bound is exclusive, so each byte is drawn from 0 to 255.
        raw.append(static_cast<char>(QRandomGenerator::system()->bounded(256)));
    }
    return raw;
}

// The text is longer than the byte count: the default 32 bytes give 43 characters, as the padding
// is left off.
QString randomToken(int bytes) {
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace zt::fake
