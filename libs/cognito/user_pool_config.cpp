/*
 * Turns the sign-in document into a checked UserPoolConfig, or throws a configuration error.
 * Parsing comes first, then the nested lookup of the pool's entry, then the fallbacks for region
 * and endpoint. The endpoint check runs last, so an override has to pass the same test as the
 * derived address.
 */
#include "libs/cognito/user_pool_config.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include "libs/cognito/cognito_exception.h"

namespace zt::cognito {

namespace {

// A missing key or a value of another type gives an empty object, so a chain of lookups never
// stops midway. A gap at any level shows up as empty ids, which fromDocument refuses.
QJsonObject member(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toObject();
}

}  // namespace

QString UserPoolConfig::poolName() const {
    // "us-east-1_p" gives "p" and "r_a_b" gives "a_b"; an id without a separator is returned
    // whole.
    const qsizetype separator = poolId.indexOf(QLatin1Char('_'));
    return separator < 0 ? poolId : poolId.mid(separator + 1);
}

QUrl defaultEndpoint(const QString& region) {
    return QUrl(QStringLiteral("https://cognito-idp.%1.amazonaws.com/").arg(region));
}

bool isSecureEndpoint(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) {
        return true;
    }
    // Parses numeric addresses only and looks nothing up, so any other host name gives a null
    // address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

UserPoolConfig UserPoolConfig::fromDocument(const QString& document, const QString& endpointOverride) {
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(document.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        throw CognitoException::configuration(
            QStringLiteral("The sign-in configuration is not a JSON object"));
    }
    const QJsonObject pool =
        member(member(member(member(member(parsed.object(), "auth"), "plugins"), "awsCognitoAuthPlugin"),
                      "CognitoUserPool"),
               "Default");
    UserPoolConfig config;
    config.poolId = pool.value(QLatin1String("PoolId")).toString();
    config.clientId = pool.value(QLatin1String("AppClientId")).toString();
    config.region = pool.value(QLatin1String("Region")).toString();
    if (config.poolId.isEmpty() || config.clientId.isEmpty()) {
        throw CognitoException::configuration(QStringLiteral("The sign-in configuration names no user pool"));
    }
    // "us-east-1_p" gives "us-east-1". The test is for more than 0 because an id such as "_p"
    // would otherwise yield an empty region.
    if (config.region.isEmpty()) {
        const qsizetype separator = config.poolId.indexOf(QLatin1Char('_'));
        config.region = separator > 0 ? config.poolId.left(separator) : QStringLiteral("us-east-1");
    }
    // Strict mode keeps Qt from repairing a malformed override; it becomes an invalid URL and
    // fails the check below.
    config.endpoint = endpointOverride.isEmpty() ? defaultEndpoint(config.region)
                                                 : QUrl(endpointOverride, QUrl::StrictMode);
    if (!isSecureEndpoint(config.endpoint)) {
        throw CognitoException::configuration(
            QStringLiteral("The user-pool endpoint must use https (plain http only to this machine)"));
    }
    return config;
}

}  // namespace zt::cognito
