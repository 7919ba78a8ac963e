#include "features/auth/presentation/bloc/auth_state.h"

namespace zt {

QString toString(AuthStatus status) {
    switch (status) {
        case AuthStatus::initial:
            return QStringLiteral("initial");
        case AuthStatus::loading:
            return QStringLiteral("loading");
        case AuthStatus::socialLoading:
            return QStringLiteral("socialLoading");
        case AuthStatus::authenticated:
            return QStringLiteral("authenticated");
        case AuthStatus::unauthenticated:
            return QStringLiteral("unauthenticated");
        case AuthStatus::unverified:
            return QStringLiteral("unverified");
        case AuthStatus::error:
            break;
    }
    return QStringLiteral("error");
}

QString toString(VerificationFailure failure) {
    switch (failure) {
        case VerificationFailure::codeMismatch:
            return QStringLiteral("codeMismatch");
        case VerificationFailure::codeExpired:
            return QStringLiteral("codeExpired");
        case VerificationFailure::tooManyAttempts:
            return QStringLiteral("tooManyAttempts");
        case VerificationFailure::network:
            return QStringLiteral("network");
        case VerificationFailure::other:
            break;
    }
    return QStringLiteral("other");
}

VerificationFailure verificationFailureFrom(const QString& text) {
    const auto has = [&text](const char* marker) { return text.contains(QLatin1String(marker)); };
    if (has("CodeMismatchException")) {
        return VerificationFailure::codeMismatch;
    }
    if (has("ExpiredCodeException")) {
        return VerificationFailure::codeExpired;
    }
    if (has("LimitExceededException") || has("TooManyFailedAttemptsException") ||
        has("TooManyRequestsException")) {
        return VerificationFailure::tooManyAttempts;
    }
    if (has("NetworkException")) {
        return VerificationFailure::network;
    }
    return VerificationFailure::other;
}

AuthState AuthState::copyWith(const Changes& changes) const {
    AuthState next;
    next.status = changes.status.value_or(status);
    next.user = changes.clearUser ? std::nullopt : (changes.user ? changes.user : user);
    next.errorMessage = changes.errorMessage;
    next.socialFailure = changes.socialFailure;
    next.deletionFailure = changes.deletionFailure;
    next.verificationFailure = changes.verificationFailure;
    next.verificationResumed = changes.verificationResumed;
    next.passwordResetRequired = changes.passwordResetRequired;
    next.email = changes.email ? changes.email : email;
    next.tempPassword = changes.clearTempPassword
                            ? std::nullopt
                            : (changes.tempPassword ? changes.tempPassword : tempPassword);
    next.linkedProviders = changes.linkedProviders.value_or(linkedProviders);
    next.socialLoadingProvider =
        changes.socialLoadingProvider ? changes.socialLoadingProvider : socialLoadingProvider;
    return next;
}

AuthState AuthState::signedOut() {
    AuthState state;
    state.status = AuthStatus::unauthenticated;
    return state;
}

}  // namespace zt
