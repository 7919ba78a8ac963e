/*
 * Passes account calls on to the auth service and turns what goes wrong into an Exception with a
 * readable prefix. The methods are coroutines that take their strings by value, so the arguments
 * outlive each suspension, and a failure reaches the caller when it awaits the task. Most follow
 * one pattern: await inside try, save the exception, call wrap() after the handler.
 * deleteAccount() lets one type through unchanged, while isSignedIn() and signedInUserId() answer
 * instead of throwing.
 */
#include "features/auth/data/auth_repository.h"

#include "core/errors/app_exception.h"
#include "core/services/auth/account_deletion.h"
#include "core/services/auth/auth_service.h"

namespace zt {

namespace {

// The caller gets the prefix plus the failure's text, such as "Failed to sign in: " and the
// reason; the original type is lost. Being noreturn, it lets a coroutine end in this call without
// a co_return after it.
[[noreturn]] void wrap(const char* prefix, const std::exception_ptr& cause) {
    throw Exception(QLatin1String(prefix) + failureText(cause));
}

}  // namespace

QCoro::Task<cognito::SignInResult> AuthRepository::signIn(QString email, QString password) {
    std::exception_ptr failure;
    try {
        cognito::SignInResult result = co_await service_.signInWithEmailAndPassword(email, password);
        co_return result;
    } catch (...) {
        // The exception_ptr keeps the exception alive after the handler ends, so wrap() can still
        // read it below.
        failure = std::current_exception();
    }
    wrap("Failed to sign in: ", failure);
}

QCoro::Task<cognito::SignUpResult> AuthRepository::signUp(QString email, QString password, QString username) {
    std::exception_ptr failure;
    try {
        cognito::SignUpResult result = co_await service_.signUp(email, password, username);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to sign up: ", failure);
}

QCoro::Task<cognito::SignUpResult> AuthRepository::confirmSignUp(QString email, QString confirmationCode) {
    std::exception_ptr failure;
    try {
        cognito::SignUpResult result = co_await service_.confirmSignUp(email, confirmationCode);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to confirm sign up: ", failure);
}

QCoro::Task<void> AuthRepository::resendVerificationCode(QString email) {
    std::exception_ptr failure;
    try {
        co_await service_.resendVerificationCode(email);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to resend verification code: ", failure);
}

QCoro::Task<cognito::ResetPasswordResult> AuthRepository::resetPassword(QString email) {
    std::exception_ptr failure;
    try {
        cognito::ResetPasswordResult result = co_await service_.resetPassword(email);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to request password reset: ", failure);
}

QCoro::Task<void> AuthRepository::confirmResetPassword(QString email, QString newPassword,
                                                       QString confirmationCode) {
    std::exception_ptr failure;
    try {
        co_await service_.confirmResetPassword(email, newPassword, confirmationCode);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to reset password: ", failure);
}

QCoro::Task<void> AuthRepository::deleteAccount(QString idToken) {
    std::exception_ptr failure;
    try {
        co_await service_.deleteAccount(idToken);
        co_return;
    } catch (const AccountDeletionException&) {
        // This handler must stay ahead of catch (...), or the type would be wrapped too and
        // callers could no longer catch AccountDeletionException.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to delete account: ", failure);
}

QCoro::Task<void> AuthRepository::signOut() {
    std::exception_ptr failure;
    try {
        co_await service_.signOut();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to sign out: ", failure);
}

QCoro::Task<std::optional<UserModel>> AuthRepository::getCurrentUser() {
    std::exception_ptr failure;
    try {
        if (service_.isSocialSignInUser()) {
            const std::optional<QJsonObject> info = co_await service_.getSocialUserInfo();
            // A social user without stored info is no failure: the lookup goes on below as for
            // other users.
            if (info) {
                co_return UserModel::fromSocialUserInfo(*info);
            }
        }
        const std::optional<cognito::AuthUser> user = co_await service_.getCurrentUser();
        if (!user) {
            // Nobody signed in is an ordinary answer, so it returns empty; an exception is kept
            // for calls that failed.
            co_return std::nullopt;
        }
        // The model needs both results, so if the attributes fail, the whole call fails even
        // though the user was found.
        const QList<cognito::UserAttribute> attributes = co_await service_.getUserAttributes();
        co_return UserModel::fromAuthUser(*user, attributes);
    } catch (...) {
        failure = std::current_exception();
    }
    wrap("Failed to get current user: ", failure);
}

QCoro::Task<bool> AuthRepository::isSignedIn() {
    try {
        const bool signedIn = co_await service_.isSignedIn();
        co_return signedIn;
    } catch (...) {
    }
    // A failed check counts as not signed in, so false can also mean that the state could not be
    // read.
    co_return false;
}

QCoro::Task<std::optional<QString>> AuthRepository::signedInUserId() {
    try {
        const std::optional<cognito::AuthUser> user = co_await service_.getCurrentUser();
        if (user) {
            co_return user->userId;
        }
    } catch (...) {
    }
    // Reached with no user and after a failure alike; a caller that must tell them apart needs
    // getCurrentUser(), which throws on failure.
    co_return std::nullopt;
}

}  // namespace zt
