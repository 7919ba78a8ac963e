/*
 * Builds the results of a social sign-in through one factory for each ending, and the JSON body of
 * the exchange request. Each factory starts from a default result and sets only its own fields, so
 * a failure has no tokens and a success no message.
 */
#include "core/services/auth/social_sign_in_result.h"

namespace zt {

SocialSignInResult SocialSignInResult::succeeded(const Success& fields) {
    SocialSignInResult result;
    result.success = true;
    result.accessToken = fields.accessToken;
    result.email = fields.email;
    result.hasPasswordSet = fields.hasPasswordSet;
    result.idToken = fields.idToken;
    result.isNewUser = fields.isNewUser;
    result.name = fields.name;
    result.picture = fields.picture;
    result.refreshToken = fields.refreshToken;
    result.userId = fields.userId;
    return result;
}

SocialSignInResult SocialSignInResult::failed(const QString& message,
                                              std::optional<SocialSignInFailure> reason) {
    // success is already false by default, so it isn't set here.
    SocialSignInResult result;
    result.message = message;
    result.reason = reason;
    return result;
}

SocialSignInResult SocialSignInResult::banned(const AccountBan& ban) {
    SocialSignInResult result;
    result.message = QStringLiteral("Account banned");
    result.ban = ban;
    return result;
}

QJsonObject socialAuthBody(SocialProvider provider, const QString& idToken,
                           const std::optional<QString>& name) {
    QJsonObject body{{QStringLiteral("provider"), wireName(provider)}, {QStringLiteral("idToken"), idToken}};
    // Tests for presence, not content: an empty but present name is still sent.
    if (name) {
        body.insert(QStringLiteral("name"), *name);
    }
    return body;
}

}  // namespace zt
