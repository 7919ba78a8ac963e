/*
 * Answers every call from values the test sets beforehand, without any network or storage. Most
 * calls first count themselves or keep their arguments, then throw a scripted exception if one is
 * set, and otherwise co_return a scripted or fixed result. Fetches and sign-outs can also stop at
 * one shared gate until release() opens it. fetchAuthSession() and signOut() share `session`, so a
 * sign-out changes what later unscripted fetches return.
 */
#include "core/services/auth/testing/fake_cognito_client.h"

// co_return copies on purpose where it names a member: QCoro 0.8 moves from an lvalue it is handed.
namespace zt::testing {

using cognito::AuthSession;
using cognito::CognitoException;

// The tokens derive from `idToken`: "token-1" gives the access token "token-1-access", while the
// refresh token is "refresh" for every session.
AuthSession FakeCognitoClient::signedIn(const QString& idToken) {
    return AuthSession{
        true,
        cognito::UserPoolTokens{idToken, idToken + QStringLiteral("-access"), QStringLiteral("refresh")},
        std::nullopt};
}

AuthSession FakeCognitoClient::signedOut() {
    return AuthSession{false, std::nullopt, CognitoException::signedOut()};
}

// Keeps the leading true of signedIn() but carries a failure in place of tokens, which sets it
// apart from signedOut().
AuthSession FakeCognitoClient::failed(const CognitoException& failure) {
    return AuthSession{true, std::nullopt, failure};
}

void FakeCognitoClient::configure(const QString&, const QString& endpointOverride) {
    // Counted before the throw, so a refused attempt shows in configureCount while `configured`
    // and lastEndpoint keep their earlier values.
    ++configureCount;
    if (configureThrows) {
        throw CognitoException::configuration(QStringLiteral("refused"));
    }
    configured = true;
    lastEndpoint = endpointOverride;
}

void FakeCognitoClient::reset() {
    ++resetCount;
    configured = false;
}

QCoro::Task<void> FakeCognitoClient::gate() {
    // The result is held in this coroutine's frame, so the call keeps waiting on the gate it
    // started with after release() replaces gate_.
    const async::SharedResult<void> open = gate_.result();
    co_await open;
}

void FakeCognitoClient::release() {
    // The fresh gate is in place before the old one completes. Should a resumed caller fetch again
    // at once, it waits for the next release() instead of passing through the opened gate.
    async::Completer<void> opened = std::move(gate_);
    gate_ = async::Completer<void>();
    opened.complete();
}

QCoro::Task<cognito::SignUpResult> FakeCognitoClient::signUp(QString, QString,
                                                             QList<cognito::UserAttribute> attrs,
                                                             QMap<QString, QString> clientMetadata,
                                                             QMap<QString, QString> validationData) {
    // Kept before the throw, so a test can also inspect the arguments of a failed sign-up.
    lastSignUpAttributes = attrs;
    lastClientMetadata = clientMetadata;
    lastValidationData = validationData;
    if (callThrows) {
        // Throws a copy: callThrows stays set and fails later account calls too, until the test
        // clears it.
        throw *callThrows;
    }
    co_return cognito::SignUpResult{false, cognito::SignUpStep::confirmSignUp, std::nullopt,
                                    QStringLiteral("sub-1")};
}

QCoro::Task<cognito::SignUpResult> FakeCognitoClient::confirmSignUp(QString, QString) {
    if (callThrows) {
        throw *callThrows;
    }
    co_return cognito::SignUpResult{true, cognito::SignUpStep::done, std::nullopt, {}};
}

QCoro::Task<cognito::CodeDeliveryDetails> FakeCognitoClient::resendSignUpCode(
    QString, QMap<QString, QString> clientMetadata) {
    lastClientMetadata = clientMetadata;
    if (callThrows) {
        throw *callThrows;
    }
    co_return cognito::CodeDeliveryDetails{};
}

QCoro::Task<cognito::ResetPasswordResult> FakeCognitoClient::resetPassword(QString) {
    if (callThrows) {
        throw *callThrows;
    }
    co_return cognito::ResetPasswordResult{};
}

QCoro::Task<void> FakeCognitoClient::confirmResetPassword(QString, QString, QString) {
    if (callThrows) {
        throw *callThrows;
    }
    co_return;
}

QCoro::Task<cognito::SignInResult> FakeCognitoClient::signIn(QString, QString) {
    ++signInCount;
    if (callThrows) {
        throw *callThrows;
    }
    co_return cognito::SignInResult(signInResult);
}

QCoro::Task<AuthSession> FakeCognitoClient::fetchAuthSession(bool forceRefresh) {
    // Recorded before the hold, so a test can see that a fetch has begun while it is still
    // waiting. The scripts below are read after the release, so they may be set or changed during
    // the hold.
    fetchForceFlags.push_back(forceRefresh);
    if (holdFetches) {
        co_await gate();
    }
    if (fetchThrowsOther) {
        fetchThrowsOther();
    }
    if (fetchThrows) {
        throw *fetchThrows;
    }
    if (!nextSessions.empty()) {
        const std::function<AuthSession()> next = nextSessions.front();
        // Removed before it runs, so an entry that throws is used up as well. With two entries
        // queued, the third fetch falls back to `session`; a fetch that threw above takes no
        // entry.
        nextSessions.pop_front();
        co_return next();
    }
    co_return cognito::AuthSession(session);
}

QCoro::Task<cognito::AuthUser> FakeCognitoClient::getCurrentUser() {
    // Depends on currentUser alone; neither `session` nor callThrows affects it.
    if (!currentUser) {
        throw CognitoException::signedOut();
    }
    co_return cognito::AuthUser(*currentUser);
}

QCoro::Task<QList<cognito::UserAttribute>> FakeCognitoClient::fetchUserAttributes() {
    if (callThrows) {
        throw *callThrows;
    }
    co_return QList<cognito::UserAttribute>(attributes);
}

QCoro::Task<void> FakeCognitoClient::signOut() {
    ++signOutCount;
    if (holdSignOut) {
        co_await gate();
    }
    // Set before the possible throw, so a sign-out that fails still leaves later fetches signed
    // out. Entries left in nextSessions are still answered first.
    session = signedOut();
    if (signOutThrows) {
        throw CognitoException(CognitoException::Kind::unknown, QStringLiteral("SecureStorageException"),
                               QStringLiteral("The session storage failed"));
    }
}

QCoro::Task<void> FakeCognitoClient::clearFederationToIdentityPool() {
    co_return;
}

}  // namespace zt::testing
