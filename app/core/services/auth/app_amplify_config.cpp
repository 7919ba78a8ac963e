/*
 * Reads the sign-in settings from an environment and pours them into one JSON text for the Cognito
 * client. The single getters share one lookup helper, and the document is assembled from those
 * same getters, so a default such as the region's applies equally to both. Nothing is cached: a
 * changed environment shows in the next call.
 */
#include "core/services/auth/app_amplify_config.h"

#include "libs/dotenv/dotenv.h"

namespace zt {

namespace {

QString read(const dotenv::DotEnv* env, const char* key, const QString& fallback = {}) {
    // A null `env` means the process-wide environment. A key without a fallback of its own reads
    // as an empty string when it is missing, so an unset pool id is no failure here.
    return (env ? *env : dotenv::env()).get(QLatin1String(key), fallback);
}

}  // namespace

QString AppAmplifyConfig::userPoolId(const dotenv::DotEnv* env) {
    return read(env, "USER_POOL_ID");
}
QString AppAmplifyConfig::userPoolClientId(const dotenv::DotEnv* env) {
    return read(env, "USER_POOL_CLIENT_ID");
}
QString AppAmplifyConfig::identityPoolId(const dotenv::DotEnv* env) {
    return read(env, "IDENTITY_POOL_ID");
}
QString AppAmplifyConfig::cognitoDomain(const dotenv::DotEnv* env) {
    return read(env, "COGNITO_DOMAIN");
}
QString AppAmplifyConfig::region(const dotenv::DotEnv* env) {
    return read(env, "AWS_REGION", QStringLiteral("us-east-1"));
}
QString AppAmplifyConfig::signInRedirectUri(const dotenv::DotEnv* env) {
    return read(env, "SIGN_IN_REDIRECT_URI", QStringLiteral("zantu://callback"));
}
QString AppAmplifyConfig::signOutRedirectUri(const dotenv::DotEnv* env) {
    return read(env, "SIGN_OUT_REDIRECT_URI", QStringLiteral("zantu://signout"));
}
QString AppAmplifyConfig::userPoolEndpoint(const dotenv::DotEnv* env) {
    return read(env, "USER_POOL_ENDPOINT");
}

QString AppAmplifyConfig::amplifyConfig(const dotenv::DotEnv* env) {
    // All values are read before the text is built, so an environment that was not loaded throws
    // on this first read.
    const QString poolId = userPoolId(env);
    const QString clientId = userPoolClientId(env);
    const QString identityPool = identityPoolId(env);
    const QString domain = cognitoDomain(env);
    const QString awsRegion = region(env);
    const QString signIn = signInRedirectUri(env);
    // The numbered places follow the argument order of the one `arg` call below; %2 (region) and
    // %4 (client id) each fill two places. Passing all seven at once replaces them in a single
    // pass, so a value that itself contains "%3" is left alone, which chained calls would not do.
    const QString signOut = signOutRedirectUri(env);
    // Text with the values inserted as they are, member order as the sign-in settings list them.
    return QStringLiteral(R"({
  "UserAgent": "aws-amplify-cli/2.0",
  "Version": "1.0",
  "auth": {
    "plugins": {
      "awsCognitoAuthPlugin": {
        "UserAgent": "aws-amplify-cli/0.1.0",
        "Version": "0.1.0",
        "IdentityManager": {
          "Default": {}
        },
        "CredentialsProvider": {
          "CognitoIdentity": {
            "Default": {
              "PoolId": "%1",
              "Region": "%2"
            }
          }
        },
        "CognitoUserPool": {
          "Default": {
            "PoolId": "%3",
            "AppClientId": "%4",
            "Region": "%2"
          }
        },
        "Auth": {
          "Default": {
            "authenticationFlowType": "USER_SRP_AUTH",
            "socialProviders": ["APPLE", "GOOGLE"],
            "usernameAttributes": ["EMAIL"],
            "signupAttributes": ["EMAIL"],
            "passwordProtectionSettings": {
              "passwordPolicyMinLength": 8,
              "passwordPolicyCharacters": []
            },
            "mfaConfiguration": "OFF",
            "mfaTypes": ["SMS"],
            "verificationMechanisms": ["EMAIL"],
            "OAuth": {
              "WebDomain": "%5",
              "AppClientId": "%4",
              "SignInRedirectURI": "%6",
              "SignOutRedirectURI": "%7",
              "Scopes": ["email", "openid", "profile", "aws.cognito.signin.user.admin"]
            }
          }
        }
      }
    }
  }
})")
        .arg(identityPool, awsRegion, poolId, clientId, domain, signIn, signOut);
}

}  // namespace zt
