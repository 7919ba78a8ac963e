/*
 * Picks the localized line an account page shows for a sign-in state or a failed verification. The
 * functions keep nothing between calls, so a page can ask again after each state change.
 */
#include "features/auth/presentation/auth_texts.h"

#include "l10n/app_localizations.h"

namespace zt {

std::optional<QString> authErrorText(const AppLocalizations& texts, const AuthState& state) {
    // Looked at before errorMessage, so a failed social sign-in, whose state carries both, shows
    // the localized text.
    if (state.socialFailure == SocialSignInFailure::deviceClock) {
        return texts.signInDeviceClockWrong();
    }
    if (state.socialFailure == SocialSignInFailure::other) {
        return texts.somethingWentWrong();
    }
    return state.errorMessage;
}

QString verificationFailureText(const AppLocalizations& texts, std::optional<VerificationFailure> failure) {
    if (!failure) {
        return texts.verificationFailed();
    }
    switch (*failure) {
        case VerificationFailure::codeMismatch:
            return texts.invalidVerificationCodePleaseTry();
        case VerificationFailure::codeExpired:
            return texts.verificationCodeHasExpiredPlease();
        case VerificationFailure::tooManyAttempts:
            return texts.verificationTooManyAttempts();
        case VerificationFailure::network:
            return texts.networkErrorPleaseCheckYour();
        // Leaves the switch for the text an absent failure gets too.
        case VerificationFailure::other:
            break;
    }
    return texts.verificationFailed();
}

}  // namespace zt
