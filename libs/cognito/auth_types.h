#pragma once
// The values the user-pool client hands back. Token texts are secrets: these values have no debug or
// text form, and nothing here logs them.

#include <QList>
#include <QString>
#include <optional>

#include "libs/cognito/cognito_exception.h"

namespace zt::cognito {

struct UserAttribute {
    QString key;
    QString value;
    bool operator==(const UserAttribute&) const = default;
};

// Where a confirmation code went ("EMAIL" to "a***@e***").
struct CodeDeliveryDetails {
    QString destination;
    QString deliveryMedium;
    QString attributeName;
    bool operator==(const CodeDeliveryDetails&) const = default;
};

enum class SignUpStep { confirmSignUp, done };

struct SignUpResult {
    bool isSignUpComplete = false;
    SignUpStep nextStep = SignUpStep::done;
    std::optional<CodeDeliveryDetails> codeDeliveryDetails;
    QString userId;  // the pool's id of the new user, when the pool gave it
    bool operator==(const SignUpResult&) const = default;
};

enum class SignInStep {
    done,            // signed in
    confirmSignUp,   // the account exists but its e-mail is not confirmed yet
    resetPassword,   // the pool wants a new password set through the reset flow
    otherChallenge,  // another challenge (new password, multi-factor): `challengeName` says which
};

struct SignInResult {
    bool isSignedIn = false;
    SignInStep nextStep = SignInStep::done;
    QString challengeName;
    bool operator==(const SignInResult&) const = default;
};

enum class ResetPasswordStep { confirmResetPasswordWithCode, done };

struct ResetPasswordResult {
    bool isPasswordReset = false;
    ResetPasswordStep nextStep = ResetPasswordStep::confirmResetPasswordWithCode;
    std::optional<CodeDeliveryDetails> codeDeliveryDetails;
    bool operator==(const ResetPasswordResult&) const = default;
};

struct UserPoolTokens {
    QString idToken;
    QString accessToken;
    QString refreshToken;
    bool operator==(const UserPoolTokens&) const = default;
};

// The answer of a session fetch. `isSignedIn` says whether a session is held locally; the tokens are
// there when they are usable, otherwise `failure` says why not (offline: a network failure; refresh
// token run out: a session-expired failure), so a caller offline still learns that the user is signed in.
struct AuthSession {
    bool isSignedIn = false;
    std::optional<UserPoolTokens> userPoolTokens;
    std::optional<CognitoException> failure;
};

struct AuthUser {
    QString userId;    // the "sub" of the user
    QString username;  // the pool's user name
    bool operator==(const AuthUser&) const = default;
};

}  // namespace zt::cognito
