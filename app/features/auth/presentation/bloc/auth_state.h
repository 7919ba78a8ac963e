#pragma once
// Who is signed in, as the whole application reads it: the status, the user, and what the account
// screens need to show about the last request.

#include <QList>
#include <QString>
#include <optional>

#include "core/services/auth/account_deletion.h"
#include "core/services/auth/social_provider.h"
#include "core/services/auth/social_sign_in_result.h"
#include "features/auth/domain/user.h"

namespace zt {

enum class AuthStatus {
    initial,          // before the first check said anything
    loading,          // a request is under way
    socialLoading,    // a social sign-in is under way
    authenticated,    // somebody is signed in (`user`)
    unauthenticated,  // nobody is signed in
    unverified,       // an account waits for its e-mail to be verified
    error,            // the last request failed
};

// "initial", "loading", … (logs and tests).
QString toString(AuthStatus status);

// Why the last code check or code re-send failed.
enum class VerificationFailure { codeMismatch, codeExpired, tooManyAttempts, network, other };

// "codeMismatch", … (its snake-case form is the analytics reason).
QString toString(VerificationFailure failure);
// By the failure's text, first match wins: "CodeMismatchException"; "ExpiredCodeException";
// "LimitExceededException", "TooManyFailedAttemptsException" or "TooManyRequestsException";
// "NetworkException"; otherwise other.
VerificationFailure verificationFailureFrom(const QString& failureText);

struct AuthState {
    AuthStatus status = AuthStatus::initial;
    std::optional<User> user;
    std::optional<QString> errorMessage;
    std::optional<SocialSignInFailure> socialFailure;
    std::optional<AccountDeletionFailure> deletionFailure;
    std::optional<VerificationFailure> verificationFailure;
    bool verificationResumed = false;
    bool passwordResetRequired = false;
    std::optional<QString> email;
    // The password typed at sign-up or sign-in while the account is unverified, for the link checks.
    // Kept in memory only; never logged.
    std::optional<QString> tempPassword;
    QList<LinkedProvider> linkedProviders;
    std::optional<SocialProvider> socialLoadingProvider;

    // What the next state changes. Status, user, email, linked providers and the loading provider keep
    // their values unless given; the temporary password too, unless `clearTempPassword`. The failures
    // and both flags take the given value or none/false: every new state forgets the last failure
    // unless it names one. `clearUser` drops the user (only sign-out and account deletion do).
    struct Changes {
        std::optional<AuthStatus> status = std::nullopt;
        std::optional<User> user = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<SocialSignInFailure> socialFailure = std::nullopt;
        std::optional<AccountDeletionFailure> deletionFailure = std::nullopt;
        std::optional<VerificationFailure> verificationFailure = std::nullopt;
        bool verificationResumed = false;
        bool passwordResetRequired = false;
        std::optional<QString> email = std::nullopt;
        std::optional<QString> tempPassword = std::nullopt;
        bool clearTempPassword = false;
        std::optional<QList<LinkedProvider>> linkedProviders = std::nullopt;
        std::optional<SocialProvider> socialLoadingProvider = std::nullopt;
        bool clearUser = false;
    };

    AuthState copyWith(const Changes& changes) const;

    // The state after a sign-out: status unauthenticated and nothing else.
    static AuthState signedOut();

    bool operator==(const AuthState&) const = default;
};

}  // namespace zt
