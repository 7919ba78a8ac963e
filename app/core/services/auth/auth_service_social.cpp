// AuthService: the social session (the service's own tokens from a social sign-in), kept in memory and
// secure storage and renewed through the profile interface's refresh route.

#include <QJsonDocument>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_reports.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/ordered_json.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"

namespace zt {

using crash_reporting::Level;

namespace {

// "expiresIn" is trusted within a year; anything else (missing, not a number, negative, absurd) means
// the usual hour.
constexpr double kMaxExpiresInSeconds = 366.0 * 24 * 3600;
// Used in place of an unusable "expiresIn". After lifetimeMsFor has taken off the reuse margin,
// these 3600 seconds become a local lifetime of 3,300,000 ms.
constexpr qint64 kDefaultExpiresInSeconds = 3600;

// Turns the "expiresIn" member of a refresh answer into whole seconds and never fails. A number
// sent as a string, such as "3600", is not a JSON number and gets the default as well.
qint64 expiresInSeconds(const QJsonValue& value) {
    if (!value.isDouble()) {
        return kDefaultExpiresInSeconds;
    }
    const double seconds = value.toDouble();
    // The range is checked before the cast below, because converting a double that does not fit
    // into qint64 is undefined. The upper bound, 31,622,400 seconds, also keeps the later
    // multiplication by 1000 far from overflow. NaN needs the isfinite test, since both
    // comparisons are false for it.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxExpiresInSeconds) {
        return kDefaultExpiresInSeconds;
    }
    // Rounds down, so 59.9 becomes 59 and the result is never longer than the life the answer
    // stated.
    return static_cast<qint64>(std::floor(seconds));
}

// The local lifetime of a token that lives `seconds`: its life less the reuse margin, but never less
// than half of it, so a short-lived token is neither used past its end nor stored as already run out.
qint64 lifetimeMsFor(qint64 seconds) {
    // For 3600 seconds this is 3,300,000 ms, which is more than half of the life and is used. For
    // 100 seconds it is negative, so the half, 50,000 ms, wins.
    const qint64 lessMargin = seconds * 1000 - AuthService::kReuseMarginMs;
    return std::max(lessMargin, seconds * 1000 / 2);
}

// Stored expiries are UTC with a zone designator; an older local time without one is still read.
QString expiryText(qint64 utcMs) {
    // Qt::UTC makes the text end in "Z", so parseExpiry gets the same instant back even if the
    // machine's time zone has changed in between.
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Returns the expiry in milliseconds since the epoch. Qt takes a text without a zone designator as
// local time, which is how the older form is read. A text that does not parse gives nullopt, and
// loadSocial then treats the stored session as incomplete.
std::optional<qint64> parseExpiry(const QString& text) {
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toMSecsSinceEpoch();
}

}  // namespace

// Tells whether there is a social session. Once socialTokensLoaded_ is set the answer comes from
// memory without touching storage; before that, loadSocial is run through socialLoad_ and its
// shared result is awaited.
QCoro::Task<bool> AuthService::loadPersistedSocialTokens() {
    if (socialTokensLoaded_) {
        co_return isSocialSignInUser_;
    }
    const async::SharedResult<bool> pending = socialLoad_.join([this] { return loadSocial(); });
    const bool social = co_await pending;
    co_return social;
}

// Reads the marker first and the other keys only when it says "true". A session with enough time
// left is taken as stored, one near or past its end is renewed first, and one that is incomplete
// or cannot be renewed is deleted. Storage failures end in "no session" instead of an exception;
// only OwnerGone leaves this method.
QCoro::Task<bool> AuthService::loadSocial() {
    async::Guard guard(this);
    // Taken before the first suspension. If generation_ differs after a co_await, another session
    // has taken over, and nothing read here may be put into the members.
    const quint64 generation = generation_;
    bool social = false;
    try {
        const std::optional<QString> marker = co_await readSecure(kIsSocialUser);
        // The service can be destroyed while the read is suspended, so this check has to come
        // before any member is touched again.
        guard.ensureAlive();
        // A missing marker and any text other than "true" both mean no session, whatever the token
        // keys hold. Sign-out relies on this: a marker of "false" is enough even when the tokens
        // could not be deleted.
        if (marker != QStringLiteral("true")) {
            if (generation == generation_) {
                socialTokensLoaded_ = true;
            }
        } else {
            const std::optional<QString> idToken = co_await readSecure(kSocialIdToken);
            const std::optional<QString> accessToken = co_await readSecure(kSocialAccessToken);
            const std::optional<QString> refreshToken = co_await readSecure(kSocialRefreshToken);
            const std::optional<QString> expiryStored = co_await readSecure(kSocialTokenExpiry);
            guard.ensureAlive();
            const std::optional<qint64> expiry = expiryStored ? parseExpiry(*expiryStored) : std::nullopt;
            if (generation != generation_) {
                // A sign-in or sign-out came first: what was stored is not this session's.
            } else if (!idToken || !accessToken || !expiry) {
                // An expiry that does not parse counts as missing. A missing refresh token does
                // not make the session incomplete, because the id token stays usable until its
                // first renewal.
                qCInfo(lcAuth) << "[AuthService] the stored social session is incomplete; deleting it";
                co_await deleteSocialKeys();
            } else if (*expiry < now() + kSocialRenewMarginMs) {
                // Without a refresh token there is nothing to renew with, so the session is
                // dropped here, even if its id token still had a moment left within the margin.
                if (!refreshToken) {
                    co_await deleteSocialKeys();
                } else {
                    // The members are filled before the renewal because refreshSocialTokens sends
                    // refreshToken_, and because a transient failure leaves the stored id token as
                    // the one in use.
                    cachedToken_ = idToken;
                    expiryMs_ = expiry;
                    refreshToken_ = refreshToken;
                    isSocialSignInUser_ = true;
                    const async::SharedResult<RefreshResult> pending =
                        socialRefresh_.join([this] { return refreshSocialTokens(); });
                    const RefreshResult result = co_await pending;
                    guard.ensureAlive();
                    // The renewal waited on the network, so the session may have changed once
                    // more. In that case neither the members nor the keys are this load's to
                    // alter.
                    if (generation == generation_) {
                        if (result == RefreshResult::revoked) {
                            auth_reports::message(
                                QStringLiteral("Social session cleared: refresh token revoked"),
                                Level::warning,
                                {{QStringLiteral("service"), QStringLiteral("AuthService")},
                                 {QStringLiteral("method"), QStringLiteral("loadPersistedSocialTokens")}});
                            // Memory is cleared before the deletion suspends, so whoever runs in
                            // the meantime already sees no social session and a finished load.
                            cachedToken_.reset();
                            expiryMs_.reset();
                            refreshToken_.reset();
                            isSocialSignInUser_ = false;
                            socialTokensLoaded_ = true;
                            co_await deleteSocialKeys();
                        } else {
                            // Reached for success and for transient alike. An unreachable service
                            // does not end the session: the stored token stays, even if its expiry
                            // has passed.
                            socialTokensLoaded_ = true;
                            social = true;
                        }
                    }
                }
            } else {
                // There is no suspension between the generation check above and these assignments,
                // so no other session can come in between.
                cachedToken_ = idToken;
                expiryMs_ = expiry;
                refreshToken_ = refreshToken;
                isSocialSignInUser_ = true;
                socialTokensLoaded_ = true;
                social = true;
            }
        }
    } catch (const async::OwnerGone&) {
        // This handler has to stand before the general one, which must not swallow the news that
        // the service is gone.
        throw;
    } catch (...) {
        qCWarning(lcAuth) << "[AuthService] loading the social session failed:" << caughtFailureText();
        // The failure may have arrived after the service was destroyed, so the guard is tested
        // before generation_ is read. Marking the load as finished keeps later calls from
        // repeating it; the stored keys are not deleted.
        if (guard && generation == generation_) {
            socialTokensLoaded_ = true;
        }
        social = false;
    }
    guard.ensureAlive();
    // Started without being awaited, so the answer does not wait for it. This point is also
    // reached when loading failed or found no session.
    async::detach(keychainMove_.run(), QStringLiteral("KeychainMove"));
    co_return social;
}

// Puts the new session into memory first and then writes it to storage key by key, so the token
// can be used before the writes are done. The parameters are taken by value because the coroutine
// still needs them after its first suspension. A failed write is not caught here and reaches the
// caller.
QCoro::Task<void> AuthService::storeSocialSignInTokens(QString accessToken, QString email,
                                                       bool hasPasswordSet, QString idToken,
                                                       std::optional<QString> name,
                                                       std::optional<QString> picture,
                                                       std::optional<QString> refreshToken, QString userId) {
    // Has to come before generation_ is read: the writes below must be tied to the new session,
    // not to the one it replaces.
    startSession();
    const quint64 generation = generation_;
    cachedToken_ = idToken;
    refreshToken_ = refreshToken;
    isSocialSignInUser_ = true;
    knownSignedOut_ = false;
    // The sign-in answer carries no lifetime: the usual one, never past the token's own end.
    expiryMs_ = localExpiry(idToken, kLocalLifetimeMs);
    const QString expiry = expiryText(*expiryMs_);

    async::Guard guard(this);
    // The order matters. The marker follows the tokens and the expiry, so a first sign-in cut
    // short before it is later read as no session, not as a broken one. The user info comes last
    // and is not needed to load the session.
    const QList<QPair<QString, QString>> writes = [&] {
        QList<QPair<QString, QString>> list{{kSocialIdToken, idToken}, {kSocialAccessToken, accessToken}};
        if (refreshToken) {
            list.append({kSocialRefreshToken, *refreshToken});
        }
        list.append({kSocialTokenExpiry, expiry});
        list.append({kIsSocialUser, QStringLiteral("true")});
        // The members are written in the order listed here, whereas a QJsonObject would sort them
        // by key. A missing name or picture is written as null, so all five members are there each
        // time.
        list.append(
            {kSocialUserInfo,
             orderedJsonText({{QStringLiteral("userId"), userId},
                              {QStringLiteral("email"), email},
                              {QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue()},
                              {QStringLiteral("picture"), picture ? QJsonValue(*picture) : QJsonValue()},
                              {QStringLiteral("hasPasswordSet"), hasPasswordSet}})});
        return list;
    }();
    for (const auto& [key, value] : writes) {
        // A sign-out that started meanwhile deletes what was written so far; nothing more is written.
        if (generation != generation_) {
            co_return;
        }
        co_await writeSecure(key, value);
        // The loop reads generation_ again right after this, which is only allowed while the
        // service still exists.
        guard.ensureAlive();
    }
    qCDebug(lcAuth) << "[AuthService] social session stored (expiry" << expiry << ")";
}

// Trades the refresh token for new tokens and sorts the result. Success means the new id token and
// expiry are in memory, transient means the session stands and renewal can be tried again, and
// revoked means it cannot go on. On revoked this method changes no member and deletes no key;
// loadSocial, for one, does that itself.
QCoro::Task<AuthService::RefreshResult> AuthService::refreshSocialTokens() {
    async::Guard guard(this);
    const quint64 generation = generation_;
    if (!refreshToken_) {
        co_return RefreshResult::revoked;
    }
    const QString base = env("PROFILE_API_URL");
    if (base.isEmpty()) {
        co_return RefreshResult::revoked;
    }
    // The route is appended as text, so a base ending in /profile gives /profile/auth/refresh.
    // StrictMode makes a malformed base an invalid URL instead of having Qt repair it.
    const QUrl url(base + QStringLiteral("/auth/refresh"), QUrl::StrictMode);
    if (!isSecureBase(url)) {
        // The refresh token is a long-lived secret: it never travels in the clear.
        qCWarning(lcAuth)
            << "[AuthService] PROFILE_API_URL is not https: the social session cannot be renewed";
        co_return RefreshResult::revoked;
    }
    AuthHttpRequest request;
    request.method = "POST";
    request.url = url;
    // No Authorization header is set, because the refresh token in the body is what identifies the
    // session.
    request.headers = {{"Content-Type", "application/json"}};
    request.headers += appHeaders();
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("refreshToken"), *refreshToken_}})
                       .toJson(QJsonDocument::Compact);

    const crash_reporting::Tags tags{{QStringLiteral("service"), QStringLiteral("AuthService")},
                                     {QStringLiteral("method"), QStringLiteral("_refreshSocialTokens")}};
    std::optional<AuthHttpReply> reply;
    std::exception_ptr failure;
    try {
        reply = co_await http_.send(request);
    } catch (...) {
        // Kept and handled after the try block, so that the guard check runs first on both paths,
        // before any member is used.
        failure = std::current_exception();
    }
    guard.ensureAlive();
    if (failure) {
        // Being offline leaves only a breadcrumb, while any other exception is reported with the
        // tag "transient". Both give the same result, so neither ends the session.
        if (ErrorMessages::isNetworkError(failure)) {
            auth_reports::breadcrumb(QStringLiteral("Social token refresh failed: ") + failureText(failure),
                                     QStringLiteral("auth"), Level::info);
        } else {
            crash_reporting::Tags errorTags = tags;
            errorTags.insert(QStringLiteral("error_type"), QStringLiteral("transient"));
            auth_reports::exception(failure, errorTags);
        }
        co_return RefreshResult::transient;
    }
    if (generation != generation_ || signingOut_) {
        co_return RefreshResult::transient;  // nothing is stored for a session that is gone
    }
    const crash_reporting::Tags statusTags = [&] {
        crash_reporting::Tags t = tags;
        t.insert(QStringLiteral("status_code"), QString::number(reply->status));
        return t;
    }();
    if (reply->status == 200) {
        // A body that is not JSON, or not an object, becomes an empty object here. Both tokens are
        // then missing and the check below catches it.
        const QJsonObject body = QJsonDocument::fromJson(reply->body).object();
        const QJsonValue idToken = body.value(QLatin1String("idToken"));
        const QJsonValue accessToken = body.value(QLatin1String("accessToken"));
        // Nothing has been changed up to this point, so an incomplete answer leaves the old token
        // and its expiry as they were.
        if (!idToken.isString() || !accessToken.isString() || idToken.toString().isEmpty()) {
            qCInfo(lcAuth) << "[AuthService] the refresh answer holds no tokens";
            co_return RefreshResult::transient;
        }
        const qint64 lifetime = lifetimeMsFor(expiresInSeconds(body.value(QLatin1String("expiresIn"))));
        // Memory is updated before storage, so the renewed token is in use even if a write below
        // fails.
        cachedToken_ = idToken.toString();
        expiryMs_ = localExpiry(*cachedToken_, lifetime);
        QList<QPair<QString, QString>> writes{{kSocialIdToken, idToken.toString()},
                                              {kSocialAccessToken, accessToken.toString()},
                                              {kSocialTokenExpiry, expiryText(*expiryMs_)}};
        // A service that rotates refresh tokens has just revoked the one we sent.
        const QJsonValue rotated = body.value(QLatin1String("refreshToken"));
        // If the answer brings no refresh token, or an empty one, the current one is kept both in
        // memory and in storage.
        if (rotated.isString() && !rotated.toString().isEmpty()) {
            refreshToken_ = rotated.toString();
            writes.append({kSocialRefreshToken, rotated.toString()});
        }
        for (const auto& [key, value] : writes) {
            // Checked before each write because each one suspends. A sign-out in between deletes
            // the keys, and writing on would bring some of them back.
            if (generation != generation_) {
                co_return RefreshResult::transient;
            }
            try {
                co_await writeSecure(key, value);
            } catch (const std::exception& e) {
                // A failed write is only logged, and the loop goes on with the next key. The
                // result is still success, because the session runs from memory.
                qCWarning(lcAuth) << "[AuthService] storing the renewed social tokens failed:" << e.what();
            }
            guard.ensureAlive();
        }
        qCDebug(lcAuth) << "[AuthService] social tokens refreshed (new expiry:" << expiryText(*expiryMs_)
                        << ")";
        co_return RefreshResult::success;
    }
    // Only error answers are attached: a 200 body holds tokens.
    const QJsonObject context{
        {QStringLiteral("token_refresh"),
         QJsonObject{{QStringLiteral("response_body"), QString::fromUtf8(reply->body)}}}};
    if (reply->status == 401 || reply->status == 403) {
        // A ban is looked for first because it needs its own notice. It is handed to
        // AccountBanNotice and no report is sent, while other 401 and 403 answers are reported.
        // Both end the session.
        if (const std::optional<AccountBan> ban = AccountBan::fromResponse(reply->status, reply->body)) {
            AccountBanNotice::show(*ban);
            co_return RefreshResult::revoked;
        }
        auth_reports::message(QStringLiteral("Token refresh failed: %1 - token revoked").arg(reply->status),
                              Level::warning, statusTags, context);
        co_return RefreshResult::revoked;
    }
    // Any remaining status, such as 503, says nothing about the refresh token, so the session is
    // kept.
    auth_reports::message(QStringLiteral("Token refresh transient failure: %1").arg(reply->status),
                          Level::info, statusTags, context);
    co_return RefreshResult::transient;
}

}  // namespace zt
