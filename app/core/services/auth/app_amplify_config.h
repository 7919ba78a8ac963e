#pragma once
// The sign-in client's configuration document, built from the environment file that start-up loaded.
// Every getter reads the environment afresh and fails with the loader's NotInitializedError before the
// file was loaded. Values are inserted as they are (they must not contain quotes or backslashes).

#include <QString>

namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class AppAmplifyConfig {
public:
    AppAmplifyConfig() = delete;

    // The process environment (dotenv::env()) unless another is given.
    static QString userPoolId(const dotenv::DotEnv* env = nullptr);
    static QString userPoolClientId(const dotenv::DotEnv* env = nullptr);
    static QString identityPoolId(const dotenv::DotEnv* env = nullptr);
    static QString cognitoDomain(const dotenv::DotEnv* env = nullptr);
    static QString region(const dotenv::DotEnv* env = nullptr);              // default "us-east-1"
    static QString signInRedirectUri(const dotenv::DotEnv* env = nullptr);   // default "zantu://callback"
    static QString signOutRedirectUri(const dotenv::DotEnv* env = nullptr);  // default "zantu://signout"
    // USER_POOL_ENDPOINT: the user pool's own address when it is not the region's public one (the local
    // stand-in); empty by default.
    static QString userPoolEndpoint(const dotenv::DotEnv* env = nullptr);

    // The configuration document, built fresh on every call.
    static QString amplifyConfig(const dotenv::DotEnv* env = nullptr);
};

}  // namespace zt
