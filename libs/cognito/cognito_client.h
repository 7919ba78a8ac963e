#pragma once
// What the application asks of the user-pool client: sign-up and its confirmation, password reset,
// sign-in by password proof (SRP), the session with its token refresh, the current user and their
// attributes, and sign-out on this device. `UserPoolClient` is the implementation; tests of callers put
// fakes in its place.
//
// Every failure is a CognitoException (see cognito_exception.h). Calls made before `configure` (or after
// `reset`) fail with kind invalidState. Runs on the UI thread.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QString>

#include "libs/cognito/auth_types.h"

namespace zt::cognito {

class CognitoClient {
public:
    virtual ~CognitoClient() = default;

    // Takes the sign-in configuration document; `endpointOverride` replaces the region's public endpoint
    // (empty: keep it). Throws CognitoException(configuration) for a document it cannot use.
    virtual void configure(const QString& document, const QString& endpointOverride) = 0;
    // Forgets the configuration and what is held in memory; the stored session stays for the next
    // configuration.
    virtual void reset() = 0;
    virtual bool isConfigured() const = 0;

    virtual QCoro::Task<SignUpResult> signUp(QString username, QString password,
                                             QList<UserAttribute> attributes,
                                             QMap<QString, QString> clientMetadata,
                                             QMap<QString, QString> validationData) = 0;
    virtual QCoro::Task<SignUpResult> confirmSignUp(QString username, QString confirmationCode) = 0;
    virtual QCoro::Task<CodeDeliveryDetails> resendSignUpCode(QString username,
                                                              QMap<QString, QString> clientMetadata) = 0;
    virtual QCoro::Task<ResetPasswordResult> resetPassword(QString username) = 0;
    virtual QCoro::Task<void> confirmResetPassword(QString username, QString newPassword,
                                                   QString confirmationCode) = 0;

    // Signs in by password proof and keeps the session. A pool that says the account is not confirmed
    // or needs a password reset answers through the result's next step, not a failure.
    virtual QCoro::Task<SignInResult> signIn(QString username, QString password) = 0;

    // The session: the held tokens while they last (unless `forceRefresh`), else refreshed ones. A failure
    // of the refresh is carried in the answer (see AuthSession), never thrown.
    virtual QCoro::Task<AuthSession> fetchAuthSession(bool forceRefresh) = 0;

    // The signed-in user, from the held tokens (no request). Throws kind signedOut when nobody is.
    virtual QCoro::Task<AuthUser> getCurrentUser() = 0;
    // The user's attributes as the pool holds them now.
    virtual QCoro::Task<QList<UserAttribute>> fetchUserAttributes() = 0;

    // Signs out on this device: the held and stored session is gone before this returns (a tombstone
    // stands where the storage refused a delete); the refresh token is then revoked in the background.
    // Throws only when the storage could neither delete nor overwrite the session.
    virtual QCoro::Task<void> signOut() = 0;
    // Forgets identity-pool credentials (none are held by this client; kept for callers of the contract).
    virtual QCoro::Task<void> clearFederationToIdentityPool() = 0;
};

}  // namespace zt::cognito
