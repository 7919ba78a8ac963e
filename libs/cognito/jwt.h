#pragma once
// Reading the claims of a token (JSON Web Token) without checking its signature: the client only reads
// what the user pool told it about its own tokens (who, until when); the service checks signatures.

#include <QJsonObject>
#include <QString>
#include <optional>

namespace zt::cognito {

// The payload of `token` ("header.payload.signature", base64url); nothing when it is not a token or its
// payload is not a JSON object.
std::optional<QJsonObject> jwtClaims(const QString& token);

// The claim `name` as whole seconds since 1970, when it is a number within years 1970 to 9999 (a fraction
// is dropped). Anything else gives nothing, so no caller multiplies an absurd value into an overflow.
std::optional<qint64> epochSecondsClaim(const QJsonObject& claims, const QString& name);

// The "exp" claim of `token` in ms since 1970 (UTC), with the checks above.
std::optional<qint64> jwtExpiryMs(const QString& token);

}  // namespace zt::cognito
