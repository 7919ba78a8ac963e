/*
 * Builds the configuration document from small in-memory environments and reads it back as JSON,
 * so the checks look at where each value lands instead of at the raw text. The cases cover an
 * empty environment, a filled one and one that was never loaded.
 */
#include "core/services/auth/app_amplify_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "libs/dotenv/dotenv.h"

namespace zt {
namespace {

// Walks down to the plugin's object. A missing step or unparsable text gives an empty object
// instead of a failure, so later lookups would just read as empty.
QJsonObject plugin(const QString& document) {
    return QJsonDocument::fromJson(document.toUtf8())
        .object()[QStringLiteral("auth")][QStringLiteral("plugins")][QStringLiteral("awsCognitoAuthPlugin")]
        .toObject();
}

TEST(AppAmplifyConfig, WithoutValuesTheDocumentHasEmptyPoolsAndTheDefaults) {
    dotenv::DotEnv env;
    // Loading an empty text still counts as loaded: the getters then answer with their defaults
    // instead of throwing.
    env.loadFromString(QString());
    const QString document = AppAmplifyConfig::amplifyConfig(&env);
    // Parsed separately for its error, because `plugin` drops it; this shows that the text stays
    // valid JSON with empty values inserted.
    QJsonParseError error{};
    QJsonDocument::fromJson(document.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject p = plugin(document);
    EXPECT_EQ(
        p[QStringLiteral("CognitoUserPool")][QStringLiteral("Default")][QStringLiteral("PoolId")].toString(),
        QString());
    EXPECT_EQ(
        p[QStringLiteral("CognitoUserPool")][QStringLiteral("Default")][QStringLiteral("Region")].toString(),
        QStringLiteral("us-east-1"));
    const QJsonObject oauth =
        p[QStringLiteral("Auth")][QStringLiteral("Default")][QStringLiteral("OAuth")].toObject();
    EXPECT_EQ(oauth[QStringLiteral("SignInRedirectURI")].toString(), QStringLiteral("zantu://callback"));
    EXPECT_EQ(oauth[QStringLiteral("SignOutRedirectURI")].toString(), QStringLiteral("zantu://signout"));
    EXPECT_EQ(AppAmplifyConfig::userPoolEndpoint(&env), QString());
}

TEST(AppAmplifyConfig, TheValuesLandInTheirPlaces) {
    dotenv::DotEnv env;
    env.loadFromString(
        QStringLiteral("USER_POOL_ID=eu-west-1_abc\nUSER_POOL_CLIENT_ID=client\nIDENTITY_POOL_ID=idp\n"
                       "COGNITO_DOMAIN=auth.example.com\nAWS_REGION=eu-west-1\n"));
    const QJsonObject p = plugin(AppAmplifyConfig::amplifyConfig(&env));
    const QJsonObject pool = p[QStringLiteral("CognitoUserPool")][QStringLiteral("Default")].toObject();
    EXPECT_EQ(pool[QStringLiteral("PoolId")].toString(), QStringLiteral("eu-west-1_abc"));
    EXPECT_EQ(pool[QStringLiteral("AppClientId")].toString(), QStringLiteral("client"));
    EXPECT_EQ(pool[QStringLiteral("Region")].toString(), QStringLiteral("eu-west-1"));
    // The region is inserted in two places, the user pool above and the identity pool here, so
    // both are checked.
    EXPECT_EQ(p[QStringLiteral("CredentialsProvider")][QStringLiteral("CognitoIdentity")]
               [QStringLiteral("Default")][QStringLiteral("Region")]
                   .toString(),
              QStringLiteral("eu-west-1"));
    const QJsonObject auth = p[QStringLiteral("Auth")][QStringLiteral("Default")].toObject();
    EXPECT_EQ(auth[QStringLiteral("authenticationFlowType")].toString(), QStringLiteral("USER_SRP_AUTH"));
    EXPECT_EQ(auth[QStringLiteral("OAuth")][QStringLiteral("WebDomain")].toString(),
              QStringLiteral("auth.example.com"));
    // `toArray` gives an empty array for a missing or differently typed member, so the size also
    // proves that the list is there.
    EXPECT_EQ(auth[QStringLiteral("OAuth")][QStringLiteral("Scopes")].toArray().size(), 4);
    EXPECT_EQ(
        auth[QStringLiteral("passwordProtectionSettings")][QStringLiteral("passwordPolicyMinLength")].toInt(),
        8);
}

TEST(AppAmplifyConfig, ReadingBeforeTheEnvironmentIsLoadedFails) {
    // No load call on purpose: the first getter that the document uses has to throw.
    dotenv::DotEnv env;
    EXPECT_THROW(AppAmplifyConfig::amplifyConfig(&env), dotenv::NotInitializedError);
}

}  // namespace
}  // namespace zt
