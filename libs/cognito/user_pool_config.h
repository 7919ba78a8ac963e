#pragma once
// Where and as whom the client talks to the user pool.
//
// The values come from the configuration document of the sign-in settings (the one `configure` takes):
// auth/plugins/awsCognitoAuthPlugin/CognitoUserPool/Default/{PoolId, AppClientId, Region}. The endpoint is
// the region's public one unless a setting names another (tests point it at the local stand-in). Plain
// http is accepted only for a loopback host: tokens and password proofs never travel in the clear.

#include <QString>
#include <QUrl>

namespace zt::cognito {

struct UserPoolConfig {
    QString region;
    QString poolId;  // "<region>_<pool name>"
    QString clientId;
    QUrl endpoint;

    // The part of the pool id after the first "_" (what SRP hashes).
    QString poolName() const;

    // Throws CognitoException(configuration) when the document is not JSON, the pool id or client id is
    // missing, or the endpoint is refused (see `isSecureEndpoint`).
    static UserPoolConfig fromDocument(const QString& document, const QString& endpointOverride = {});

    bool operator==(const UserPoolConfig&) const = default;
};

// "https://cognito-idp.<region>.amazonaws.com/".
QUrl defaultEndpoint(const QString& region);

// https with a host, or http to 127.0.0.1, ::1 or localhost.
bool isSecureEndpoint(const QUrl& url);

}  // namespace zt::cognito
