#pragma once
// The thin layer through which the sign-in state and the password reset screen reach AuthService: it
// turns the sign-in client's user into a UserModel and wraps failures into plain failures
// ("Exception: <prefix><cause's text>") whose text keeps the cause, so the ban marker and the client's
// failure names are still found by the text tests.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "features/auth/data/user_model.h"
#include "libs/cognito/auth_types.h"

namespace zt {

class AuthService;

class AuthRepository {
public:
    explicit AuthRepository(AuthService& service) : service_(service) {}

    QCoro::Task<cognito::SignInResult> signIn(QString email, QString password);
    QCoro::Task<cognito::SignUpResult> signUp(QString email, QString password, QString username);
    QCoro::Task<cognito::SignUpResult> confirmSignUp(QString email, QString confirmationCode);
    QCoro::Task<void> resendVerificationCode(QString email);
    QCoro::Task<cognito::ResetPasswordResult> resetPassword(QString email);
    QCoro::Task<void> confirmResetPassword(QString email, QString newPassword, QString confirmationCode);
    // An AccountDeletionException passes unchanged; other failures are wrapped.
    QCoro::Task<void> deleteAccount(QString idToken);
    QCoro::Task<void> signOut();
    // The social user when a social session is held and its info can be read, else the client's user.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    // Never fail: a failure answers false or none.
    QCoro::Task<bool> isSignedIn();
    QCoro::Task<std::optional<QString>> signedInUserId();

    AuthService& service() { return service_; }

private:
    AuthService& service_;
};

}  // namespace zt
