// The profile interface's sign-in routes on the stand-in:
//   POST   /profile/auth/social   {"provider", "idToken", "name"?}  → the service's own tokens and profile
//   POST   /profile/auth/refresh  {"refreshToken"}                  → new identity and access tokens
//   DELETE /profile/account       Authorization: Bearer <id token> → deletes the account
// The provider's identity token is read as an unsigned JWT with "sub" and "email" (and optional "name",
// "picture"); the stand-in does not check provider signatures.

#include <QJsonDocument>

#include "libs/cognito/jwt.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_auth_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

namespace {

// A missing key or a value that is not a string gives an empty string, so callers need only one
// isEmpty test for both.
QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

Reply banAnswer(const QJsonObject& ban) {
    return Reply::json(
        {{QStringLiteral("error"), QStringLiteral("account_banned")}, {QStringLiteral("ban"), ban}}, 403);
}

Reply failure(int status, const QString& error, const QString& message) {
    return Reply::json({{QStringLiteral("error"), error}, {QStringLiteral("message"), message}}, status);
}

// Builds an identity token and registers it in idTokens. The registration matters: accountOf
// recognises a social token by its whole text, not by its claims.
QString issueIdToken(FakeService& service, const SocialAccount& account) {
    const qint64 now = service.state<ServiceClock>().nowSeconds();
    // The random jti keeps two tokens for one account apart even when they are issued in the same
    // second. The end is relative to the service clock: at 1000 with expiresIn 3600, exp is 4600.
    const QString token =
        unsignedJwt({{QStringLiteral("sub"), account.userId},
                     {QStringLiteral("email"), account.email},
                     {QStringLiteral("iss"), QStringLiteral("zantu-local")},
                     {QStringLiteral("token_use"), QStringLiteral("id")},
                     {QStringLiteral("jti"), randomToken(16)},
                     {QStringLiteral("iat"), now},
                     {QStringLiteral("exp"), now + service.state<ProfileAuthState>().expiresIn}});
    service.state<ProfileAuthState>().idTokens.insert(token, account.userId);
    return token;
}

Reply social(FakeService& service, const Request& request) {
    ProfileAuthState& state = service.state<ProfileAuthState>();
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) {
        return failure(400, QStringLiteral("invalid_request"), QStringLiteral("Body must be a JSON object"));
    }
    const QString provider = text(*body, "provider");
    if (provider != QLatin1String("apple") && provider != QLatin1String("google") &&
        provider != QLatin1String("huawei")) {
        return failure(400, QStringLiteral("invalid_provider"), QStringLiteral("Unsupported provider"));
    }
    const std::optional<QJsonObject> claims = cognito::jwtClaims(text(*body, "idToken"));
    // Both claims are needed: sub forms the account id and email is copied into a new account.
    if (!claims || text(*claims, "sub").isEmpty() || text(*claims, "email").isEmpty()) {
        return failure(401, QStringLiteral("invalid_token"), QStringLiteral("Invalid identity token"));
    }
    // The prefix keeps providers apart: sub "42" gives google_42 or apple_42, which are two
    // accounts.
    const QString userId = provider + QLatin1Char('_') + text(*claims, "sub");
    // Must come before the operator[] below, which creates the entry; asked afterwards, contains
    // would be true for everyone.
    const bool isNew = !state.accounts.contains(userId);
    SocialAccount& account = state.accounts[userId];
    // The details are taken at the first sign-in only. A later token with another email or name
    // does not change the account.
    if (isNew) {
        account.userId = userId;
        account.email = text(*claims, "email");
        // The name in the body wins over the claim as soon as the key is present, even if its
        // value is empty.
        account.name = body->contains(QLatin1String("name")) ? text(*body, "name") : text(*claims, "name");
        account.picture = text(*claims, "picture");
    }
    // Checked before anything is issued, so a banned account gets no new tokens.
    if (account.ban) {
        return banAnswer(*account.ban);
    }
    const QString refreshToken = randomToken(48);
    // Added beside the earlier ones, so each sign-in has its own refresh token and does not end
    // the others.
    state.refreshTokens.insert(refreshToken, userId);
    QJsonObject answer{{QStringLiteral("accessToken"), randomToken(32)},
                       {QStringLiteral("idToken"), issueIdToken(service, account)},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("email"), account.email},
                       {QStringLiteral("isNewUser"), isNew},
                       {QStringLiteral("hasPasswordSet"), account.hasPasswordSet}};
    // Name and picture are left out when unknown, instead of being sent as empty strings.
    if (!account.name.isEmpty()) {
        answer.insert(QStringLiteral("name"), account.name);
    }
    if (!account.picture.isEmpty()) {
        answer.insert(QStringLiteral("picture"), account.picture);
    }
    return Reply::json(answer);
}

Reply refresh(FakeService& service, const Request& request) {
    ProfileAuthState& state = service.state<ProfileAuthState>();
    const std::optional<QJsonObject> body = request.jsonObject();
    const QString token = body ? text(*body, "refreshToken") : QString();
    const auto found = state.refreshTokens.constFind(token);
    // The order matters: found may be read only after the cend test. The last test refuses a token
    // whose account no longer exists.
    if (token.isEmpty() || found == state.refreshTokens.cend() || !state.accounts.contains(found.value())) {
        return failure(401, QStringLiteral("invalid_refresh_token"),
                       QStringLiteral("Refresh token is invalid or revoked"));
    }
    // A copy, so that the account's id is still at hand below after the refresh token's entry, and
    // with it the iterator found, is gone.
    const SocialAccount account = state.accounts.value(found.value());
    if (account.ban) {
        return banAnswer(*account.ban);
    }
    QJsonObject answer{{QStringLiteral("idToken"), issueIdToken(service, account)},
                       {QStringLiteral("accessToken"), randomToken(32)}};
    // The lifetime is sent only when the state asks for it; the exp claim in the identity token
    // holds it in either case.
    if (state.sendExpiresIn) {
        answer.insert(QStringLiteral("expiresIn"), state.expiresIn);
    }
    // With rotation on, a refresh token works once: the old one is removed and its successor goes
    // out in the reply. With it off, the reply has no refreshToken and the old one stays valid.
    if (state.rotateRefreshTokens) {
        state.refreshTokens.remove(token);
        const QString rotated = randomToken(48);
        state.refreshTokens.insert(rotated, account.userId);
        answer.insert(QStringLiteral("refreshToken"), rotated);
    }
    return Reply::json(answer);
}

// The account a bearer identity token names: a social account or a user-pool user. Empty when the token
// is not one the stand-in issued or it ran out.
QString accountOf(FakeService& service, const QString& token, bool* poolUser) {
    const std::optional<QJsonObject> claims = cognito::jwtClaims(token);
    const std::optional<qint64> exp =
        claims ? cognito::epochSecondsClaim(*claims, QStringLiteral("exp")) : std::nullopt;
    // A token whose exp equals the current second has already run out. One without a readable exp
    // is refused too, and since exp is set only if the claims were read, they can be dereferenced
    // below.
    if (!exp || *exp <= service.state<ServiceClock>().nowSeconds()) {
        return {};
    }
    ProfileAuthState& social = service.state<ProfileAuthState>();
    if (social.idTokens.contains(token)) {
        *poolUser = false;
        return social.idTokens.value(token);
    }
    UserPoolState& pool = service.state<UserPoolState>();
    const QString sub = text(*claims, "sub");
    // Pool tokens are recognised by their claims instead: the issuer must end with the pool's id
    // and the subject must still be a user there.
    if (text(*claims, "iss").endsWith(kUserPoolId) && pool.users.contains(sub)) {
        *poolUser = true;
        return sub;
    }
    return {};
}

Reply deleteAccount(FakeService& service, const Request& request) {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) {
        return failure(401, QStringLiteral("unauthorized"), QStringLiteral("Missing token"));
    }
    bool poolUser = false;
    // Skips the 7 characters of "Bearer ". poolUser is written only when an id is found, so it
    // counts only after the empty check below.
    const QString id = accountOf(service, QString::fromLatin1(authorization.mid(7)), &poolUser);
    if (id.isEmpty()) {
        return failure(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid token"));
    }
    ProfileAuthState& social = service.state<ProfileAuthState>();
    // The two kinds live in different states. A pool user's refresh tokens stay in the list and
    // are marked revoked, while a social account's are removed outright.
    if (poolUser) {
        UserPoolState& pool = service.state<UserPoolState>();
        pool.users.remove(id);
        for (IssuedRefresh& refresh : pool.refreshTokens) {
            if (refresh.sub == id) {
                refresh.revoked = true;
            }
        }
    } else {
        social.accounts.remove(id);
        // One account can hold several refresh tokens, so the entries are searched by their value,
        // the account id, and not by key.
        social.refreshTokens.removeIf([&id](const auto& entry) { return entry.value() == id; });
    }
    // Both kinds are logged in the same list, in the order of deletion.
    social.deletedAccounts.append(id);
    return Reply::json(QJsonObject{{QStringLiteral("success"), true}});
}

}  // namespace

void addProfileAuthRoutes(FakeService& service) {
    service.route(QStringLiteral("POST"), base::profile + QLatin1String("/auth/social"),
                  [&service](const Request& request) { return social(service, request); });
    service.route(QStringLiteral("POST"), base::profile + QLatin1String("/auth/refresh"),
                  [&service](const Request& request) { return refresh(service, request); });
    service.route(QStringLiteral("DELETE"), base::profile + QLatin1String("/account"),
                  [&service](const Request& request) { return deleteAccount(service, request); });
}

}  // namespace zt::fake
