#pragma once
// Social sign-in: Apple and Google through the browser hand-off (browser_sign_in.h), whose provider
// identity token is exchanged at the profile interface's POST "/auth/social" for the service's own
// tokens and the user's profile; HUAWEI ID through the Huawei services bridge, which the desktop does
// not have (it always fails). AuthBloc turns the result into the signed-in state and hands the tokens
// to AuthService.
//
// Failures come back as results, never thrown, with these messages: "Sign-in cancelled" (cancelled,
// a newer sign-in, 600 s without a hand-off), "Failed to sign in with <provider>" (the hand-off could
// not start), "Invalid response from server", the service's own message for its refusals, "Account
// banned" with the ban, and "Failed to authenticate with <provider>" (no answer, an unreadable one, or
// no address the token may be sent to). A refusal carries its failure kind when the service names one
// (its "error" or "code" is "device_clock"). Only a failure of the browser launcher itself is thrown.
//
// Settings of the environment file: PROFILE_API_URL (the exchange; https, or http to this machine
// only, since the provider's token is a secret), WEB_APP_URL (the web application that serves the
// sign-in page), GOOGLE_ISSUER_HOST and APPLE_ISSUER_HOST (the issuer names the user pool may report
// for linked identities; "accounts.google.com" and "appleid.apple.com" when unset).
//
// One instance per process (the composition root makes it); it must outlive its sign-ins. UI thread.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/auth/auth_http.h"
#include "core/services/auth/browser_sign_in.h"
#include "core/services/auth/social_sign_in_result.h"

namespace zt::async {
class Clock;
}
namespace zt::cognito {
class CognitoClient;
}
namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class BoolNotifier;

// The issuer host names that the user pool may report as a linked identity's provider.
struct IdentityIssuers {
    QString google = QStringLiteral("accounts.google.com");
    QString apple = QStringLiteral("appleid.apple.com");
    bool operator==(const IdentityIssuers&) const = default;
};

class SocialAuthService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AuthHttp* http = nullptr;                  // the plain client: no authorisation of its own
        cognito::CognitoClient* client = nullptr;  // for the linked identities
        async::Clock* clock = nullptr;             // the browser hand-off's waits
        const dotenv::DotEnv* env = nullptr;       // the process environment when null
        std::function<HttpHeaders()> appHeaders;   // AppVersion::current() when unset
        UrlLauncher launcher;                      // the external browser when unset
        qint64 browserWaitLimitMs = BrowserSignIn::kDefaultWaitLimitMs;
    };

    explicit SocialAuthService(Dependencies dependencies, QObject* parent = nullptr);
    ~SocialAuthService() override;

    QCoro::Task<SocialSignInResult> signInWithProvider(SocialProvider provider);
    QCoro::Task<SocialSignInResult> signInWithApple();
    QCoro::Task<SocialSignInResult> signInWithGoogle();
    QCoro::Task<SocialSignInResult> signInWithHuawei();

    // Ends a running browser sign-in as cancelled; nothing when none runs.
    void cancelBrowserSignIn();
    bool browserSignInRunning() const { return browser_.isRunning(); }
    // The interface language sent to the web sign-in page ("en" until set).
    QCoro::Task<void> prepareWebSignIn(QString languageCode);
    const QString& languageCode() const { return language_; }

    bool isAppleSignInAvailable() const { return true; }
    static bool appleAvailable() { return true; }
    static bool googleAvailable() { return true; }
    // Whether the screens offer Google: the current GoogleServices' availability.
    static bool googleOffered();
    // HUAWEI ID is offered only with Huawei services and without Google; never on the desktop.
    static bool huaweiOffered();
    // Whether the HUAWEI ID check found Huawei services (stays false on the desktop).
    static BoolNotifier& huaweiIdReady();
    static QCoro::Task<void> checkHuaweiId();

    // The recognised identities linked to the signed-in user-pool account; empty when nobody is
    // signed in there or the sign-in client fails. Other failures are passed on.
    QCoro::Task<QList<LinkedProvider>> getLinkedProviders();
    // "Google" or the Google issuer → google; "SignInWithApple" or the Apple issuer → apple; "Huawei"
    // → huawei; anything else none. Exact and case-sensitive.
    static std::optional<SocialProvider> providerOfIdentity(const QString& providerName,
                                                            const IdentityIssuers& issuers = {});
    // The issuers of the environment file, the defaults where it names none.
    IdentityIssuers configuredIssuers() const;

    // Nothing to do on the desktop: no provider session lives in the app, and no Huawei services.
    QCoro::Task<void> signOutFromSocialProviders();
    QCoro::Task<bool> huaweiIdLinked();
    QCoro::Task<void> revokeHuaweiId();

    // The exchange of a provider's identity token for the service's tokens (the hand-off's handler).
    QCoro::Task<SocialSignInResult> authenticateWithBackend(QString idToken, std::optional<QString> name,
                                                            SocialProvider provider);

private:
    QCoro::Task<SocialSignInResult> signInThroughBrowser(SocialProvider provider);
    QString env(const char* key) const;
    HttpHeaders appHeaders() const;

    Dependencies deps_;
    QString language_ = QStringLiteral("en");
    BrowserSignIn browser_;
};

}  // namespace zt
