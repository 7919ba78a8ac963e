#pragma once
// A scripted sign-in client for tests of AuthService: answers what the test set, counts calls, and can
// hold session fetches until the test releases them.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "libs/async/shared_result.h"
#include "libs/cognito/cognito_client.h"

namespace zt::testing {

class FakeCognitoClient : public cognito::CognitoClient {
public:
    // A signed-in session with `idToken` (and matching access and refresh tokens).
    static cognito::AuthSession signedIn(const QString& idToken);
    static cognito::AuthSession signedOut();
    static cognito::AuthSession failed(const cognito::CognitoException& failure);

    void configure(const QString& document, const QString& endpointOverride) override;
    void reset() override;
    bool isConfigured() const override { return configured; }

    QCoro::Task<cognito::SignUpResult> signUp(QString username, QString password,
                                              QList<cognito::UserAttribute> attributes,
                                              QMap<QString, QString> clientMetadata,
                                              QMap<QString, QString> validationData) override;
    QCoro::Task<cognito::SignUpResult> confirmSignUp(QString username, QString confirmationCode) override;
    QCoro::Task<cognito::CodeDeliveryDetails> resendSignUpCode(
        QString username, QMap<QString, QString> clientMetadata) override;
    QCoro::Task<cognito::ResetPasswordResult> resetPassword(QString username) override;
    QCoro::Task<void> confirmResetPassword(QString username, QString newPassword,
                                           QString confirmationCode) override;
    QCoro::Task<cognito::SignInResult> signIn(QString username, QString password) override;
    QCoro::Task<cognito::AuthSession> fetchAuthSession(bool forceRefresh) override;
    QCoro::Task<cognito::AuthUser> getCurrentUser() override;
    QCoro::Task<QList<cognito::UserAttribute>> fetchUserAttributes() override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> clearFederationToIdentityPool() override;

    // Lets every held fetch (and sign-out) go on.
    void release();

    // Script.
    cognito::AuthSession session = signedIn(QStringLiteral("token-1"));
    std::deque<std::function<cognito::AuthSession()>> nextSessions;  // taken first, one per fetch
    std::optional<cognito::CognitoException> fetchThrows;            // thrown by every fetch while set
    std::function<void()> fetchThrowsOther;                          // throws something else while set
    bool holdFetches = false;
    bool holdSignOut = false;
    cognito::SignInResult signInResult{true, cognito::SignInStep::done, {}};
    std::optional<cognito::AuthUser> currentUser;
    QList<cognito::UserAttribute> attributes;
    std::optional<cognito::CognitoException> callThrows;  // for sign-up and the other account calls
    bool signOutThrows = false;
    bool configureThrows = false;

    // Record.
    bool configured = false;
    int configureCount = 0;
    int resetCount = 0;
    QString lastEndpoint;
    std::vector<bool> fetchForceFlags;
    int signOutCount = 0;
    int signInCount = 0;
    QList<cognito::UserAttribute> lastSignUpAttributes;
    QMap<QString, QString> lastClientMetadata;
    QMap<QString, QString> lastValidationData;

private:
    QCoro::Task<void> gate();
    async::Completer<void> gate_;
};

}  // namespace zt::testing
