#pragma once
// The single owner of the signed-in session: whether somebody is signed in, the identity token every
// service call carries (reused from memory, renewed before it runs out, one shared fetch for concurrent
// callers), the end of a session that can no longer be renewed or whose account is banned, and the
// account operations (sign-up, verification, password reset, deletion, the cached profile).
//
// Two kinds of session share it: user-pool sessions (the sign-in client keeps their tokens; this service
// keeps a copy of the identity token with a local expiry) and social sessions (the service's own tokens
// from the social sign-in, kept here in memory and in secure storage and renewed through the profile
// interface's refresh route).
//
// Guards, all on the UI thread:
// - One pending operation each for the token fetch, the signed-in check, the social load and the social
//   refresh; callers arriving meanwhile share it.
// - The session generation, raised by every sign-in, social token store, sign-out and account deletion:
//   work that started under an older value never touches the new session.
// - `signingOut`: while set, getIdToken fails at once and waiting fetches fail after their wait.
// - The start-up hold: while the app's first sign-in check has not said whether a session exists,
//   getIdToken waits (the screens of a returning user may show before that), so nothing calls the
//   service for an account that turns out to have no session.
// - The forget of a first start: `initialize` on a fresh install starts deleting what an earlier install
//   left in secure storage and the sign-in client, and returns without waiting for the keyring. Nobody
//   is signed in meanwhile, and reads and deletes of this service's secure keys are answered without the
//   keyring until this run stores one of them; every other operation on secure storage or the sign-in
//   client waits for the forget first, so nothing this run stores (a sign-in's session) is forgotten.
//
// Sign-out is durable: the six social keys and the sign-in client's stored session are deleted (a
// tombstone is written where a delete is refused) before `signOut` completes, so neither a quit nor a
// failed delete brings the session back. Expiries are kept and stored in UTC.
//
// Failures of getIdToken: SignedOutException (nobody usable is signed in; callers sign the user out) and
// TransientAuthException (no token now; callers keep the user and try later), or a failure of the
// sign-in client passed on as it is.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/auth/amplify_recovery.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/id_token_source.h"
#include "core/services/auth/keychain_move.h"
#include "libs/async/shared_result.h"
#include "libs/async/single_flight.h"
#include "libs/cognito/cognito_client.h"

namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class AuthService : public QObject, public IdTokenSource {
    Q_OBJECT
public:
    // The six keys of a social session, always deleted together in this order.
    static const QStringList& socialKeys();
    static inline const QString kSocialIdToken = QStringLiteral("social_id_token");
    static inline const QString kSocialAccessToken = QStringLiteral("social_access_token");
    static inline const QString kSocialRefreshToken = QStringLiteral("social_refresh_token");
    static inline const QString kSocialTokenExpiry = QStringLiteral("social_token_expiry");
    static inline const QString kIsSocialUser = QStringLiteral("is_social_user");
    static inline const QString kSocialUserInfo = QStringLiteral("social_user_info");
    static inline const QString kCachedUserProfile = QStringLiteral("cached_user_profile");

    // A token with more than this left is handed out from memory.
    static constexpr qint64 kReuseMarginMs = 300'000;
    // A social token is renewed only within this much of its end.
    static constexpr qint64 kSocialRenewMarginMs = 120'000;
    // The local lifetime of a fetched token (never past the token's own "exp").
    static constexpr qint64 kLocalLifetimeMs = 3'300'000;

    struct Dependencies {
        cognito::CognitoClient* client = nullptr;
        secure_storage::SecureStorage* secrets = nullptr;
        AuthHttp* http = nullptr;
        async::Clock* clock = nullptr;
        const dotenv::DotEnv* env = nullptr;  // the process environment when null
        prefs::Preferences* prefs = nullptr;  // the keychain move's done flag
        std::function<bool()> isFreshInstall;
        // The app-version headers of every request to the service; AppVersion::current() when unset.
        std::function<HttpHeaders()> appHeaders;
        // The interface language sent with sign-up e-mails; unset when no preferences store is registered
        // (the metadata is then empty).
        std::function<QString()> interfaceLanguage;
        // False while secure storage keeps secrets for this run only (no keyring reachable).
        std::function<bool()> sessionRemembered;
        // The secure storage's test whether protected data is available now.
        std::function<QCoro::Task<bool>()> protectedDataAvailable;
        bool platformHasKeychainLevels = false;
    };

    explicit AuthService(Dependencies dependencies, QObject* parent = nullptr);
    ~AuthService() override;

    // --- Session and tokens ---
    QCoro::Task<void> initialize();
    bool isInitialized() const { return initialized_; }
    QCoro::Task<QString> getIdToken() override;
    void clearIdTokenCache() override;
    QCoro::Task<bool> isSignedIn();
    // Also end the start-up hold: the sign-in state is known.
    void markSignedIn() {
        knownSignedOut_ = false;
        sessionKnown();
    }
    void markNotSignedIn() {
        knownSignedOut_ = true;
        sessionKnown();
    }
    // Holds every getIdToken until `sessionKnown` (the root, while its first sign-in check runs). A
    // sign-in, a sign-out and the marks above end the hold too.
    void holdTokensUntilSessionKnown();
    void sessionKnown();
    bool tokensHeld() const { return tokenHold_ != nullptr; }
    QCoro::Task<bool> loadPersistedSocialTokens();
    QCoro::Task<void> storeSocialSignInTokens(QString accessToken, QString email, bool hasPasswordSet,
                                              QString idToken, std::optional<QString> name,
                                              std::optional<QString> picture,
                                              std::optional<QString> refreshToken, QString userId);
    QCoro::Task<cognito::SignInResult> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<void> signOut();
    QCoro::Task<std::optional<cognito::AuthUser>> getCurrentUser();
    QCoro::Task<QList<cognito::UserAttribute>> getUserAttributes();
    QCoro::Task<std::optional<QJsonObject>> getSocialUserInfo();
    QCoro::Task<void> retryKeychainMove();
    bool isSocialSignInUser() const { return isSocialSignInUser_; }
    // False when the session will not outlive this run (secure storage without a keyring); the sign-in
    // screen says so.
    bool sessionWillBeRemembered() const;

    // --- Account operations ---
    QCoro::Task<cognito::SignUpResult> signUp(QString email, QString password, QString username);
    QCoro::Task<cognito::SignUpResult> confirmSignUp(QString email, QString confirmationCode);
    QCoro::Task<void> resendVerificationCode(QString email);
    QCoro::Task<cognito::ResetPasswordResult> resetPassword(QString email);
    QCoro::Task<void> confirmResetPassword(QString email, QString newPassword, QString confirmationCode);
    // Deletes the account on the service with the identity token the caller just got; on success the
    // local session (social keys and the sign-in client's stored session) is gone too. Throws
    // AccountDeletionException, or the environment loader's failure before the file was loaded.
    QCoro::Task<void> deleteAccount(QString idToken);
    QCoro::Task<void> cacheUserProfile(QString email, bool hasPasswordSet, std::optional<QString> name,
                                       std::optional<QString> picture, QString userId,
                                       std::optional<QString> username = std::nullopt);
    QCoro::Task<std::optional<QJsonObject>> getCachedUserProfile();
    QCoro::Task<void> clearCachedUserProfile();
    QCoro::Task<void> updateSocialUserName(QString name);
    QCoro::Task<void> updateSocialUserPicture(QString picture);
    QCoro::Task<void> updateSocialUserPasswordSet();

    // Test and diagnostic views of the session state.
    quint64 sessionGeneration() const { return generation_; }
    bool isKnownSignedOut() const { return knownSignedOut_; }
    std::optional<qint64> tokenExpiryMs() const { return expiryMs_; }

Q_SIGNALS:
    // The session has ended for good (refresh token missing or revoked, the client's session expired, a
    // session-ending failure, a ban). The app shell answers with a sign-out.
    void onSessionExpired();

private:
    enum class RefreshResult { success, revoked, transient };

    // Secure storage, with the keychain move's bookkeeping, after the first start's forget.
    QCoro::Task<std::optional<QString>> readSecure(QString key);
    QCoro::Task<void> writeSecure(QString key, QString value);
    QCoro::Task<void> deleteSecure(QString key);
    QCoro::Task<void> deleteSocialKeys();
    QCoro::Task<void> forgetEarlierInstall();
    // Returns once the first start's forget has ended (at once when there is none or it has ended).
    QCoro::Task<void> afterForget();

    void startSession();
    void clearCognitoTokenCache();
    async::SharedResult<void> clearSocialTokenCache();
    void endSocialSession();
    qint64 now() const;
    qint64 localExpiry(const QString& token, qint64 lifetimeMs) const;
    QString env(const char* key) const;
    HttpHeaders appHeaders() const;

    QCoro::Task<QString> fetchToken();
    QCoro::Task<QString> fetchSocialToken(quint64 generation);
    QCoro::Task<QString> fetchCognitoToken(quint64 generation);
    QCoro::Task<void> failFetch(std::exception_ptr failure);
    QCoro::Task<bool> endIfBanned(const std::exception& failure);
    QCoro::Task<void> signOutClientQuietly();
    QCoro::Task<RefreshResult> refreshSocialTokens();
    QCoro::Task<bool> loadSocial();
    QCoro::Task<bool> checkSignedIn();
    QCoro::Task<void> configureClient();
    QCoro::Task<void> restartClient();
    QCoro::Task<void> updateSocialUserField(QString field, QJsonValue value, bool rewriteProfile);
    QMap<QString, QString> clientMetadata() const;

    Dependencies deps_;
    cognito::CognitoClient& client_;
    secure_storage::SecureStorage& secrets_;
    AuthHttp& http_;
    async::Clock& clock_;
    AmplifyRecovery recovery_;
    KeychainMove keychainMove_;

    bool initialized_ = false;
    std::optional<QString> cachedToken_;
    std::optional<QString> refreshToken_;
    std::optional<qint64> expiryMs_;  // UTC ms
    bool isSocialSignInUser_ = false;
    bool socialTokensLoaded_ = false;
    bool knownSignedOut_ = false;
    std::shared_ptr<async::Completer<void>> tokenHold_;
    // Holds whose waiters go on at the next turn (sessionKnown).
    std::vector<std::shared_ptr<async::Completer<void>>> releasing_;
    quint64 generation_ = 0;
    bool signingOut_ = false;
    async::SharedResult<void> forget_;
    // On a first start until this run writes a secure key of its own: the forget leaves none of them.
    bool nothingStored_ = false;

    async::SingleFlight<QString> tokenFetch_;
    async::SingleFlight<bool> signedInCheck_;
    async::SingleFlight<bool> socialLoad_;
    async::SingleFlight<RefreshResult> socialRefresh_;
};

}  // namespace zt
