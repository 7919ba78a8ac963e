#pragma once
// What a social sign-in ends with, and the social identities linked to a user-pool account.

#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/moderation/account_ban.h"
#include "core/services/auth/social_provider.h"

namespace zt {

struct SocialSignInResult {
    bool success = false;
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> picture;
    std::optional<QString> message;             // the failure's user-facing reason
    std::optional<SocialSignInFailure> reason;  // set only where the service named the kind
    std::optional<AccountBan> ban;
    bool isNewUser = false;
    bool hasPasswordSet = false;
    // The service's own tokens. Secrets: never logged or shown.
    std::optional<QString> accessToken;
    std::optional<QString> idToken;
    std::optional<QString> refreshToken;

    struct Success {
        QString accessToken;
        std::optional<QString> email;
        bool hasPasswordSet = false;
        QString idToken;
        bool isNewUser = false;
        std::optional<QString> name;
        std::optional<QString> picture;
        std::optional<QString> refreshToken;
        QString userId;
    };

    static SocialSignInResult succeeded(const Success& fields);
    static SocialSignInResult failed(const QString& message,
                                     std::optional<SocialSignInFailure> reason = std::nullopt);
    // The failure "Account banned" carrying the ban.
    static SocialSignInResult banned(const AccountBan& ban);

    bool operator==(const SocialSignInResult&) const = default;
};

// One recognised social identity linked to the signed-in user-pool account.
struct LinkedProvider {
    SocialProvider provider = SocialProvider::google;
    bool operator==(const LinkedProvider&) const = default;
};

// {"provider": wire name, "idToken": the token, "name": the name}; "name" only when one is given.
QJsonObject socialAuthBody(SocialProvider provider, const QString& idToken,
                           const std::optional<QString>& name);

}  // namespace zt
