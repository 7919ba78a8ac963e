/*
 * Hands out id tokens for two kinds of session, a social one kept in secure storage and one held
 * by the Cognito client, and runs sign-in and sign-out around them. `getIdToken` answers from
 * memory or joins one shared `fetchToken`, which takes the social or the Cognito path and sends
 * failures through `failFetch`. Both paths share the same in-memory token and expiry.
 * `startSession` raises `generation_`, and code that resumes after a wait compares it, so an
 * answer for an earlier session is dropped. After a fresh install, client and storage work waits
 * for the clean-up that `initialize` starts.
 */
#include "core/services/auth/auth_service.h"

#include <algorithm>
#include <utility>

#include "core/app_update/app_version.h"
#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/errors/error_messages.h"
#include "core/moderation/account_ban.h"
#include "core/services/auth/app_amplify_config.h"
#include "core/services/auth/auth_log.h"
#include "core/services/auth/auth_reports.h"
#include "core/services/auth/auth_service_texts.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/cognito/jwt.h"
#include "libs/dotenv/dotenv.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt {

using cognito::CognitoException;
using crash_reporting::Level;
namespace texts = auth_texts;

namespace {

CognitoException::Kind kindOf(const CognitoException& e) {
    return e.kind();
}

// Whether a failure of the sign-in client ends the session. Decided by what the failure is; only a
// failure of a type this code does not know falls back to the service's wording.
bool endsSession(const CognitoException& e) {
    // Only the `service` kind leaves the switch; its type name is then looked up in the two lists
    // below.
    switch (kindOf(e)) {
        case CognitoException::Kind::sessionExpired:
        case CognitoException::Kind::signedOut:
            return true;
        case CognitoException::Kind::network:
        case CognitoException::Kind::invalidState:
        case CognitoException::Kind::invalidParameter:
        case CognitoException::Kind::configuration:
        case CognitoException::Kind::unknown:
            return false;
        case CognitoException::Kind::service:
            break;
    }
    static const QStringList ending = {QStringLiteral("NotAuthorizedException"),
                                       QStringLiteral("UserNotFoundException"),
                                       QStringLiteral("PasswordResetRequiredException")};
    // Types listed here never reach the wording check. Without the list, an
    // InvalidParameterException whose message says "invalid" would sign the user out.
    static const QStringList standing = {QStringLiteral("TooManyRequestsException"),
                                         QStringLiteral("LimitExceededException"),
                                         QStringLiteral("InternalErrorException"),
                                         QStringLiteral("ServiceUnavailableException"),
                                         QStringLiteral("InvalidParameterException"),
                                         QStringLiteral("ResourceNotFoundException"),
                                         QStringLiteral("UnknownOperationException"),
                                         QStringLiteral("InvalidLambdaResponseException"),
                                         QStringLiteral("UnexpectedLambdaException"),
                                         QStringLiteral("UserLambdaValidationException"),
                                         QStringLiteral("TooManyFailedAttemptsException"),
                                         QStringLiteral("InvalidUserPoolConfigurationException"),
                                         QStringLiteral("ForbiddenException"),
                                         QStringLiteral("SerializationException")};
    if (ending.contains(e.serviceType())) {
        return true;
    }
    if (standing.contains(e.serviceType())) {
        return false;
    }
    // Only for service types in neither list: one of these words anywhere in the lower-cased
    // message ends the session.
    const QString text = e.message().toLower();
    for (const char* word : {"refresh", "expired", "invalid", "not authorized", "no current user"}) {
        if (text.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

QString textOf(const std::exception_ptr& failure) {
    return failureText(failure);
}

}  // namespace

// `deleteSocialKeys` and `forgetEarlierInstall` both walk this list, so a further key of the
// social session has to be added here to be erased by either.
const QStringList& AuthService::socialKeys() {
    static const QStringList keys = {kSocialIdToken,     kSocialAccessToken, kSocialRefreshToken,
                                     kSocialTokenExpiry, kIsSocialUser,      kSocialUserInfo};
    return keys;
}

// The references and `recovery_` are set from `deps_`, not from the parameter, which has been
// moved from by then; `deps_` must therefore stay declared before them in the class.
AuthService::AuthService(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      client_(*deps_.client),
      secrets_(*deps_.secrets),
      http_(*deps_.http),
      clock_(*deps_.clock),
      recovery_(
          [this](std::exception_ptr failure) -> QCoro::Task<void> {
              qCWarning(lcAuth) << "[AuthService] the sign-in client was stuck; restarting it";
              auth_reports::message(QStringLiteral("Sign-in client was stuck and has been restarted"),
                                    Level::warning,
                                    {{QStringLiteral("service"), QStringLiteral("AuthService")}},
                                    {{QStringLiteral("amplify_stuck"),
                                      QJsonObject{{QStringLiteral("error"), textOf(failure)}}}});
              // The lambda is no coroutine itself: it reports at once and hands the restart's task
              // to `AmplifyRecovery`, which awaits it and treats an exception from it as a failed
              // restart.
              return restartClient();
          },
          *deps_.clock),
      keychainMove_(deps_.platformHasKeychainLevels, *deps_.secrets, KeychainMove::sessionKeys(),
                    deps_.protectedDataAvailable, deps_.prefs, *deps_.clock) {}

AuthService::~AuthService() = default;

qint64 AuthService::now() const {
    return clock_.nowMs();
}

// Takes the earlier of the local lifetime and the token's own expiry. At now = 1,000,000 with a
// lifetime of 3,600,000 the local end is 4,600,000; a token expiring at 4,000,000 gives 4,000,000.
// A token without a readable expiry keeps the local end, and a negative lifetime counts as zero.
qint64 AuthService::localExpiry(const QString& token, qint64 lifetimeMs) const {
    const qint64 local = now() + std::max<qint64>(lifetimeMs, 0);
    const std::optional<qint64> exp = cognito::jwtExpiryMs(token);
    return exp ? std::min(local, *exp) : local;
}

QString AuthService::env(const char* key) const {
    return (deps_.env ? *deps_.env : dotenv::env()).get(QLatin1String(key), QString());
}

HttpHeaders AuthService::appHeaders() const {
    if (deps_.appHeaders) {
        return deps_.appHeaders();
    }
    HttpHeaders headers;
    for (const auto& [name, value] : AppVersion::current().headers()) {
        headers.append({name.toLatin1(), value.toUtf8()});
    }
    return headers;
}

// Without a callback the session counts as remembered.
bool AuthService::sessionWillBeRemembered() const {
    return !deps_.sessionRemembered || deps_.sessionRemembered();
}

// ---- Secure storage ----

QCoro::Task<void> AuthService::afterForget() {
    // An invalid handle means that no forget was started, a ready one that it has ended; neither
    // needs a wait.
    if (!forget_.isValid() || forget_.isReady()) {
        co_return;
    }
    // The service can be destroyed while a coroutine is suspended. The guard is asked after each
    // wait, before members are touched again, and throws when the owner is gone.
    async::Guard guard(this);
    const async::SharedResult<void> forget = forget_;
    try {
        co_await forget;
    } catch (...) {
        // The forget logged its own failure; what waited goes on over what it left.
    }
    guard.ensureAlive();
}

QCoro::Task<std::optional<QString>> AuthService::readSecure(QString key) {
    // A value the keychain move still holds is answered first, without touching the store or
    // waiting for the forget.
    if (std::optional<QString> held = keychainMove_.pending(key)) {
        co_return held;
    }
    // After a fresh install this answers "nothing" at once, so a first read need not wait until
    // the keyring has been emptied.
    if (nothingStored_) {
        co_return std::nullopt;
    }
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    std::optional<QString> value = co_await secrets_.read(key);
    co_return value;
}

QCoro::Task<void> AuthService::writeSecure(QString key, QString value) {
    keychainMove_.changed(key);
    // Cleared before the wait, so a read made while this write is still waiting goes to the store
    // instead of answering "nothing".
    nothingStored_ = false;
    async::Guard guard(this);
    // Written before the forget had finished, the value could be removed again by the forget's own
    // pass over the same key.
    co_await afterForget();
    guard.ensureAlive();
    co_await secrets_.write(key, value);
}

QCoro::Task<void> AuthService::deleteSecure(QString key) {
    keychainMove_.changed(key);
    if (nothingStored_) {
        co_return;  // the forget deletes it, and this run stored none since
    }
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    co_await secrets_.remove(key);
}

QCoro::Task<void> AuthService::deleteSocialKeys() {
    async::Guard guard(this);
    std::exception_ptr failure;
    // One key's failure does not stop the others from being deleted; the first failure is the one
    // kept.
    for (const QString& key : socialKeys()) {
        try {
            co_await deleteSecure(key);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        // The handler above also catches the exception that says the service is gone; asking again
        // here stops the loop before it uses a member.
        guard.ensureAlive();
    }
    if (!failure) {
        co_return;
    }
    qCWarning(lcAuth) << "[AuthService] deleting the social session failed:" << textOf(failure)
                      << "- marking it ended instead";
    // A session is only ever loaded when "is_social_user" reads exactly "true".
    try {
        co_await writeSecure(kIsSocialUser, QStringLiteral("false"));
    } catch (...) {
        // The caller gets the deletion's failure, not the marking's. When the marking succeeds,
        // the method returns normally and the deletion's failure is only logged.
        std::rethrow_exception(failure);
    }
}

// ---- Session state ----

void AuthService::holdTokensUntilSessionKnown() {
    // A second call keeps the existing hold, so callers already waiting and those still to come
    // are released together.
    if (!tokenHold_) {
        tokenHold_ = std::make_shared<async::Completer<void>>();
    }
}

void AuthService::sessionKnown() {
    // Moving the hold out leaves `tokenHold_` null, so later callers pass at once and a second
    // call does nothing.
    if (std::shared_ptr<async::Completer<void>> hold = std::move(tokenHold_)) {
        // New callers go on at once; those that waited, on a later turn, after everything that answers
        // the new state (the page to show first of all). The service keeps the hold until that turn,
        // not the queued call: a call that never runs (the event loop ended first) is destroyed with
        // the application's event queue, under that queue's lock, and a waiter released from there
        // went on to a request that waited for the same lock for ever (the program never ended).
        // Held, such waiters stay suspended; with this service gone, they end with its holds.
        releasing_.push_back(std::move(hold));
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The list is emptied before a waiter is resumed, because a resumed one may run
                // code that adds a new hold. If several calls were queued, the first releases them
                // all and the rest find an empty list.
                for (const std::shared_ptr<async::Completer<void>>& held : std::exchange(releasing_, {})) {
                    held->complete();
                }
            },
            Qt::QueuedConnection);
    }
}

void AuthService::startSession() {
    sessionKnown();
    // A fetch still suspended from the earlier session sees the changed number when it resumes and
    // throws instead of storing its token in the new session.
    ++generation_;
    tokenFetch_.drop();
    cachedToken_.reset();
    refreshToken_.reset();
    expiryMs_.reset();
    isSocialSignInUser_ = false;
}

void AuthService::clearCognitoTokenCache() {
    // Both kinds of session use the same three fields, and `failFetch` calls this without knowing
    // which path failed; a social session must keep its refresh token through that.
    if (isSocialSignInUser_) {
        return;
    }
    cachedToken_.reset();
    refreshToken_.reset();
    expiryMs_.reset();
}

async::SharedResult<void> AuthService::clearSocialTokenCache() {
    // Memory is cleared before the method returns, while the stored keys go in the returned task.
    // `signOut` waits for that task and `endSocialSession` does not. With `socialTokensLoaded_`
    // false, the next fetch reads the store again.
    cachedToken_.reset();
    refreshToken_.reset();
    expiryMs_.reset();
    isSocialSignInUser_ = false;
    socialTokensLoaded_ = false;
    return async::shared(deleteSocialKeys());
}

void AuthService::endSocialSession() {
    clearSocialTokenCache();
    Q_EMIT onSessionExpired();
}

void AuthService::clearIdTokenCache() {
    cachedToken_.reset();
    // Set to now instead of unset: an expiry inside the margin is what makes `fetchCognitoToken`
    // force a refresh, whereas an unset one asks without force. The refresh token stays for the
    // social path.
    expiryMs_ = now();
}

// ---- initialize ----

QCoro::Task<void> AuthService::configureClient() {
    client_.configure(AppAmplifyConfig::amplifyConfig(deps_.env),
                      AppAmplifyConfig::userPoolEndpoint(deps_.env));
    // Makes the function a coroutine, so an exception from `configure` arrives through the task
    // when it is awaited.
    co_return;
}

QCoro::Task<void> AuthService::restartClient() {
    client_.reset();
    co_await configureClient();
}

QCoro::Task<void> AuthService::initialize() {
    if (initialized_) {
        co_return;
    }
    co_await configureClient();
    // Set only after the client was configured, so a failed call can be repeated.
    initialized_ = true;
    if (!deps_.isFreshInstall || !deps_.isFreshInstall()) {
        co_return;
    }
    // What an earlier install left in secure storage does not belong to this one: nobody is signed in,
    // whatever the keyring still holds, and the sign-in page need not wait for the keyring to forget it.
    knownSignedOut_ = true;
    // Both flags are set before the forget starts. Its failure path sets `nothingStored_` back to
    // false, and an assignment made afterwards could overwrite that.
    nothingStored_ = true;
    forget_ = async::shared(forgetEarlierInstall());
}

QCoro::Task<void> AuthService::forgetEarlierInstall() {
    // Works on the client and the store directly. Going through `writeSecure` or
    // `signOutClientQuietly` would wait for `forget_`, which is this very task, and never end.
    async::Guard guard(this);
    try {
        // The client first: from its first step it answers signed out for the rest of this run.
        co_await client_.signOut();
        guard.ensureAlive();
        QStringList keys = socialKeys();
        keys.append(kCachedUserProfile);
        for (const QString& key : keys) {
            keychainMove_.changed(key);
            co_await secrets_.remove(key);
            guard.ensureAlive();
        }
    } catch (const async::OwnerGone&) {
        // Passed on separately, because the handler below writes a member of a service that no
        // longer exists in this case.
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "[AuthService] forgetting the previous install failed:" << e.what();
        // Then what is left is read and deleted in the keyring itself, as on any later start.
        nothingStored_ = false;
    }
}

// ---- getIdToken ----

QCoro::Task<QString> AuthService::getIdToken() {
    if (tokenHold_) {
        async::Guard guard(this);
        const async::SharedResult<void> known = tokenHold_->result();
        co_await known;
        guard.ensureAlive();
    }
    // Looked at after the hold, since the answer may only have become known while waiting.
    if (knownSignedOut_ || signingOut_) {
        throw SignedOutException(texts::kNotSignedIn);
    }
    if (cachedToken_ && expiryMs_ && *expiryMs_ > now() + kReuseMarginMs) {
        co_return QString(*cachedToken_);  // a copy: QCoro moves from an lvalue it is handed
    }
    // Callers that arrive during a fetch join it and get the same token or the same failure.
    const async::SharedResult<QString> pending = tokenFetch_.join([this] { return fetchToken(); });
    QString token = co_await pending;
    co_return token;
}

QCoro::Task<QString> AuthService::fetchToken() {
    async::Guard guard(this);
    const quint64 generation = generation_;
    std::exception_ptr failure;
    try {
        // The store is read only until its social tokens are loaded; `clearSocialTokenCache` makes
        // the next fetch read it again.
        if (!socialTokensLoaded_ && !isSocialSignInUser_) {
            co_await loadPersistedSocialTokens();
            guard.ensureAlive();
            // A sign-in or sign-out may have begun during the read, and what was loaded then
            // belongs to the old session.
            if (generation != generation_ || signingOut_) {
                throw SignedOutException(texts::kSignedOutWhileFetching);
            }
        }
        if (isSocialSignInUser_) {
            QString token = co_await fetchSocialToken(generation);
            co_return token;
        }
        QString token = co_await fetchCognitoToken(generation);
        co_return token;
    } catch (const async::OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // C++ allows no `co_await` inside a handler, so the failure is carried out of it and sorted
    // here.
    guard.ensureAlive();
    co_await failFetch(failure);
    // Each path of `failFetch` throws; the line keeps the coroutine from running off its end
    // without a value.
    throw std::logic_error("failFetch returned");
}

QCoro::Task<QString> AuthService::fetchSocialToken(quint64 generation) {
    async::Guard guard(this);
    // Checked again with the social margin, as the tokens may just have been loaded from the
    // store.
    if (cachedToken_ && expiryMs_ && *expiryMs_ > now() + kSocialRenewMarginMs) {
        co_return QString(*cachedToken_);  // a copy: QCoro moves from an lvalue it is handed
    }
    // Without a refresh token the session cannot be renewed, so it is ended for good and not just
    // reported as a passing failure.
    if (!refreshToken_) {
        endSocialSession();
        throw SignedOutException(texts::kSessionExpired);
    }
    const async::SharedResult<RefreshResult> pending =
        socialRefresh_.join([this] { return refreshSocialTokens(); });
    const RefreshResult result = co_await pending;
    guard.ensureAlive();
    if (generation != generation_ || signingOut_) {
        throw SignedOutException(texts::kSignedOutWhileFetching);
    }
    switch (result) {
        case RefreshResult::transient:
            if (cachedToken_) {
                co_return QString(*cachedToken_);  // the old token, even close to or past its end
            }
            throw TransientAuthException(texts::kRefreshUnavailable);
        case RefreshResult::revoked:
            endSocialSession();
            throw SignedOutException(texts::kSessionExpired);
        case RefreshResult::success:
            break;
    }
    // A refresh that reports success but leaves no token counts as a passing failure, so the user
    // stays signed in.
    if (!cachedToken_) {
        throw TransientAuthException(texts::kRefreshUnavailable);
    }
    co_return QString(*cachedToken_);  // a copy: QCoro moves from an lvalue it is handed
}

QCoro::Task<QString> AuthService::fetchCognitoToken(quint64 generation) {
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    // With no known expiry, as after `startSession`, the session is asked for without force. An
    // expiry within the margin, or one that `clearIdTokenCache` set to now, forces new tokens.
    const bool force = expiryMs_ && *expiryMs_ < now() + kReuseMarginMs;
    const cognito::AuthSession session = co_await recovery_.run<cognito::AuthSession>(
        [this, force] { return client_.fetchAuthSession(force); });
    guard.ensureAlive();
    if (generation != generation_ || signingOut_) {
        throw SignedOutException(texts::kSignedOutWhileFetching);
    }
    // Nobody is signed in, so no session has ended and `onSessionExpired` is not emitted, unlike
    // in the cases below.
    if (!session.isSignedIn) {
        clearCognitoTokenCache();
        throw SignedOutException(texts::kNotSignedIn);
    }
    if (!session.userPoolTokens) {
        clearCognitoTokenCache();
        // Signed in but without tokens: when the client gives no reason, an expired session is
        // assumed, which `endsSession` answers with true.
        const CognitoException failure = session.failure.value_or(
            CognitoException::sessionExpired(QStringLiteral("The session holds no tokens")));
        const bool banned = co_await endIfBanned(failure);
        guard.ensureAlive();
        if (banned) {
            throw SignedOutException(texts::kBanned);
        }
        if (endsSession(failure)) {
            Q_EMIT onSessionExpired();
            throw SignedOutException(texts::kSessionExpired);
        }
        throw failure;  // sorted with the other failures of the fetch
    }
    cachedToken_ = session.userPoolTokens->idToken;
    // Fresh tokens prove a session, which overrides a signed-out mark that a check running
    // alongside may have set.
    knownSignedOut_ = false;
    expiryMs_ = localExpiry(*cachedToken_, kLocalLifetimeMs);
    co_return QString(*cachedToken_);  // a copy: QCoro moves from an lvalue it is handed
}

QCoro::Task<void> AuthService::signOutClientQuietly() {
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    try {
        co_await client_.signOut();
    } catch (const std::exception& e) {
        // Logged and not passed on, so the callers still get to announce the end of the session
        // and throw their own exception.
        qCInfo(lcAuth) << "[AuthService] signing the client out failed:" << e.what();
    }
}

// On true the whole ending has already happened: notice shown, client signed out, signal emitted.
// The caller then only has to throw. On false nothing was changed.
QCoro::Task<bool> AuthService::endIfBanned(const std::exception& failure) {
    const std::optional<AccountBan> ban = AccountBan::fromError(failure);
    if (!ban) {
        co_return false;
    }
    qCInfo(lcAuth) << "[AuthService] the account is banned:" << ban->toString();
    // Shown before the signal, so the notice is already there when listeners react to the ended
    // session.
    AccountBanNotice::show(*ban);
    async::Guard guard(this);
    co_await signOutClientQuietly();
    guard.ensureAlive();
    Q_EMIT onSessionExpired();
    co_return true;
}

QCoro::Task<void> AuthService::failFetch(std::exception_ptr failure) {
    // The handlers below only classify the failure and copy what is needed; the waiting happens
    // after them, where `co_await` is allowed.
    enum class Sort { expired, ours, cognito, other };
    Sort sort = Sort::other;
    std::optional<CognitoException> cognitoFailure;
    try {
        std::rethrow_exception(failure);
    } catch (const CognitoException& e) {
        cognitoFailure = e;
        sort = e.kind() == CognitoException::Kind::sessionExpired ? Sort::expired : Sort::cognito;
    } catch (const SignedOutException&) {
        sort = Sort::ours;
    } catch (const TransientAuthException&) {
        sort = Sort::ours;
    } catch (...) {
        sort = Sort::other;
    }
    async::Guard guard(this);
    const QString text = textOf(failure);
    // Leaves a breadcrumb and returns the exception for the caller to throw. An unreachable
    // service is a passing failure, so the session is kept.
    const auto unreachable = [&text]() {
        auth_reports::breadcrumb(QStringLiteral("Token refresh got no answer: ") + text,
                                 QStringLiteral("auth"), Level::warning);
        return TransientAuthException(texts::kUnreachable + text);
    };
    const crash_reporting::Tags tags{{QStringLiteral("service"), QStringLiteral("AuthService")},
                                     {QStringLiteral("method"), QStringLiteral("getIdToken")}};

    switch (sort) {
        // Raised by this service's own fetch code, which has already done what belongs to it, so
        // it passes unchanged.
        case Sort::ours:
            std::rethrow_exception(failure);
        case Sort::expired: {
            clearCognitoTokenCache();
            crash_reporting::Tags expiredTags = tags;
            expiredTags.insert(QStringLiteral("exception_type"), QStringLiteral("SessionExpiredException"));
            auth_reports::message(QStringLiteral("Session expired - user needs to re-authenticate"),
                                  Level::info, expiredTags);
            // The client is signed out before the signal, so a listener that asks for the session
            // finds it ended.
            co_await signOutClientQuietly();
            guard.ensureAlive();
            Q_EMIT onSessionExpired();
            throw SignedOutException(texts::kSessionExpired);
        }
        case Sort::cognito: {
            clearCognitoTokenCache();
            // The order matters: no answer comes first, as it says nothing about the account, then
            // a ban, then the other endings. What remains, such as TooManyRequestsException, is
            // reported and passed on with the session left standing.
            if (cognitoFailure->kind() == CognitoException::Kind::network) {
                throw unreachable();
            }
            const bool banned = co_await endIfBanned(*cognitoFailure);
            guard.ensureAlive();
            if (banned) {
                throw SignedOutException(texts::kBanned);
            }
            if (endsSession(*cognitoFailure)) {
                auth_reports::breadcrumb(
                    QStringLiteral("Session ended during getIdToken: ") + cognitoFailure->message(),
                    QStringLiteral("auth"), Level::info);
                co_await signOutClientQuietly();
                guard.ensureAlive();
                Q_EMIT onSessionExpired();
                throw SignedOutException(texts::kSessionExpired);
            }
            crash_reporting::Tags reportTags = tags;
            reportTags.insert(QStringLiteral("is_session_error"), QStringLiteral("false"));
            auth_reports::exception(failure, reportTags,
                                    {{QStringLiteral("auth_exception"),
                                      QJsonObject{{QStringLiteral("message"), cognitoFailure->message()}}}});
            std::rethrow_exception(failure);
        }
        case Sort::other:
            break;
    }
    clearCognitoTokenCache();
    // Only noted in the handler, because signing the client out has to be awaited. From there the
    // steps are those of `endIfBanned`.
    bool banned = false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        banned = AccountBan::fromError(e).has_value();
    } catch (...) {
    }
    if (banned) {
        std::optional<AccountBan> ban = AccountBan::fromError(failure);
        AccountBanNotice::show(*ban);
        co_await signOutClientQuietly();
        guard.ensureAlive();
        Q_EMIT onSessionExpired();
        throw SignedOutException(texts::kBanned);
    }
    if (ErrorMessages::isNetworkError(failure)) {
        throw unreachable();
    }
    if (AmplifyRecovery::isStuck(failure)) {
        throw TransientAuthException(texts::kRestarting + text);
    }
    if (ErrorMessages::shouldReportToSentry(failure)) {
        auth_reports::exception(failure, tags);
    }
    // The caller is told that it is signed out, but `onSessionExpired` is not emitted and the
    // client is not signed out, so a later call can still succeed.
    throw SignedOutException(texts::kTokenFailed + text);
}

// ---- isSignedIn, sign-in, sign-out ----

QCoro::Task<bool> AuthService::isSignedIn() {
    if (knownSignedOut_) {
        co_return false;
    }
    // Checks asked for at the same time share one session fetch.
    const async::SharedResult<bool> pending = signedInCheck_.join([this] { return checkSignedIn(); });
    const bool signedIn = co_await pending;
    co_return signedIn;
}

QCoro::Task<bool> AuthService::checkSignedIn() {
    async::Guard guard(this);
    const quint64 generation = generation_;
    std::optional<cognito::AuthSession> session;
    co_await afterForget();
    guard.ensureAlive();
    try {
        session =
            co_await recovery_.run<cognito::AuthSession>([this] { return client_.fetchAuthSession(false); });
    } catch (const CognitoException& e) {
        qCInfo(lcAuth) << "[AuthService] the signed-in check failed:" << e.typeName();
    }
    guard.ensureAlive();
    const bool signedIn = session && session->isSignedIn;
    // A sign-in begun during the check has raised `generation_`; the outdated "no" must not mark
    // the new session as signed out.
    if (!signedIn && generation == generation_) {
        knownSignedOut_ = true;
    }
    co_return signedIn;
}

QCoro::Task<cognito::SignInResult> AuthService::signInWithEmailAndPassword(QString email, QString password) {
    startSession();
    async::Guard guard(this);
    // The session it stores comes after the first start's forget, never before it.
    co_await afterForget();
    guard.ensureAlive();
    const cognito::SignInResult result = co_await client_.signIn(email, password);
    guard.ensureAlive();
    // A sign-in that needs a further step is not complete, so the signed-out mark stays as it was.
    if (result.isSignedIn) {
        knownSignedOut_ = false;
    }
    co_return result;
}

QCoro::Task<void> AuthService::signOut() {
    startSession();
    // Taken after `startSession` raised it, so any later difference means that another session was
    // started during this sign-out.
    const quint64 generation = generation_;
    // Until it is cleared, `getIdToken` refuses, and fetches already under way throw when they
    // resume.
    signingOut_ = true;
    async::Guard guard(this);
    std::exception_ptr failure;
    // Deleted (or marked ended) before anything else: a quit from here on keeps the user signed out.
    try {
        const async::SharedResult<void> deletion = clearSocialTokenCache();
        co_await deletion;
    } catch (...) {
        // Kept for the end: a failed deletion must not stop the client from being signed out.
        failure = std::current_exception();
    }
    guard.ensureAlive();
    co_await afterForget();
    guard.ensureAlive();
    try {
        co_await client_.clearFederationToIdentityPool();
    } catch (...) {
        // Only logged; this failure does not make the sign-out fail.
        qCInfo(lcAuth) << "[AuthService] clearing the identity-pool federation failed:"
                       << caughtFailureText();
    }
    guard.ensureAlive();
    try {
        co_await client_.signOut();
    } catch (...) {
        // The earlier deletion failure takes precedence over this one.
        if (!failure) {
            failure = std::current_exception();
        }
    }
    guard.ensureAlive();
    signingOut_ = false;
    // If a new sign-in started meanwhile, marking the service signed out would block that
    // session's tokens.
    if (generation == generation_) {
        knownSignedOut_ = true;
    }
    qCInfo(lcAuth) << "[AuthService] signed out";
    // Rethrown last, when the flags are already settled, so the service is in its signed-out state
    // even for a caller that sees a failure.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<cognito::AuthUser>> AuthService::getCurrentUser() {
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    try {
        cognito::AuthUser user = co_await client_.getCurrentUser();
        // Cognito failures end as no user, while exceptions of other types pass through.
        co_return user;
    } catch (const CognitoException&) {
    }
    co_return std::nullopt;
}

QCoro::Task<QList<cognito::UserAttribute>> AuthService::getUserAttributes() {
    async::Guard guard(this);
    co_await afterForget();
    guard.ensureAlive();
    // Unlike `getCurrentUser`, a failure here reaches the caller.
    QList<cognito::UserAttribute> attributes = co_await client_.fetchUserAttributes();
    co_return attributes;
}

QCoro::Task<void> AuthService::retryKeychainMove() {
    async::Guard guard(this);
    // The retry starts only when the forget is done, so the two do not work on the same keys at
    // once.
    co_await afterForget();
    guard.ensureAlive();
    co_await keychainMove_.retryPending();
}

}  // namespace zt
