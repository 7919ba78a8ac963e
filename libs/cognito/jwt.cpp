/*
 * Reads claims from a token and turns its expiry into milliseconds, answering bad input with
 * nothing instead of an exception. `jwtExpiryMs` joins the two other steps: `jwtClaims` splits and
 * decodes the payload, then `epochSecondsClaim` checks the number.
 */
#include "libs/cognito/jwt.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <cmath>

namespace zt::cognito {

namespace {
// 9999-12-31T23:59:59Z: the last second a QDateTime round-trips through ISO text.
constexpr double kMaxEpochSeconds = 253402300799.0;
}  // namespace

std::optional<QJsonObject> jwtClaims(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts.at(1).isEmpty()) {
        return std::nullopt;
    }
    // Without the abort option Qt skips characters outside the alphabet and decodes the rest, so a
    // damaged payload could pass.
    const QByteArray::FromBase64Result payload = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!payload) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<qint64> epochSecondsClaim(const QJsonObject& claims, const QString& name) {
    const QJsonValue value = claims.value(name);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double seconds = value.toDouble();
    // Has to come before the cast, since converting a double that `qint64` cannot hold is
    // undefined behaviour.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxEpochSeconds) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::floor(seconds));
}

std::optional<qint64> jwtExpiryMs(const QString& token) {
    const std::optional<QJsonObject> claims = jwtClaims(token);
    if (!claims) {
        return std::nullopt;
    }
    const std::optional<qint64> seconds = epochSecondsClaim(*claims, QStringLiteral("exp"));
    if (!seconds) {
        return std::nullopt;
    }
    // At most 253402300799 * 1000, about 2.5e14, far below the `qint64` limit.
    return *seconds * 1000;
}

}  // namespace zt::cognito
