#pragma once
// The requests AuthBloc handles: one plain value per kind.

#include <QString>
#include <optional>
#include <variant>

#include "core/services/auth/social_provider.h"

namespace zt {

// The start-up session check (the root sends it once).
struct AuthCheckRequested {
    bool operator==(const AuthCheckRequested&) const = default;
};
struct AuthSignInRequested {
    QString email;
    QString password;
    bool operator==(const AuthSignInRequested&) const = default;
};
struct AuthSocialSignInRequested {
    SocialProvider provider = SocialProvider::google;
    bool operator==(const AuthSocialSignInRequested&) const = default;
};
struct AuthSignUpRequested {
    QString email;
    QString username;  // already tidied
    QString password;
    bool operator==(const AuthSignUpRequested&) const = default;
};
struct AuthConfirmSignUpRequested {
    QString email;
    QString code;
    std::optional<QString> tempPassword;  // the state's, when it holds one
    bool operator==(const AuthConfirmSignUpRequested&) const = default;
};
struct AuthResendVerificationCodeRequested {
    QString email;
    bool operator==(const AuthResendVerificationCodeRequested&) const = default;
};
// The verification screen's periodic check whether the link in the e-mail was opened.
struct AuthVerificationCheckRequested {
    QString email;
    bool operator==(const AuthVerificationCheckRequested&) const = default;
};
struct AuthSignOutRequested {
    bool operator==(const AuthSignOutRequested&) const = default;
};
struct AuthDeleteAccountRequested {
    bool operator==(const AuthDeleteAccountRequested&) const = default;
};
struct AuthUserRefreshRequested {
    bool operator==(const AuthUserRefreshRequested&) const = default;
};
struct AuthSetError {
    QString message;
    bool operator==(const AuthSetError&) const = default;
};
struct AuthClearError {
    bool operator==(const AuthClearError&) const = default;
};

using AuthEvent =
    std::variant<AuthCheckRequested, AuthSignInRequested, AuthSocialSignInRequested, AuthSignUpRequested,
                 AuthConfirmSignUpRequested, AuthResendVerificationCodeRequested,
                 AuthVerificationCheckRequested, AuthSignOutRequested, AuthDeleteAccountRequested,
                 AuthUserRefreshRequested, AuthSetError, AuthClearError>;

}  // namespace zt
