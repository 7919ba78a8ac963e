/*
 * Picks the localized sentence for a username that breaks a rule or a save that failed. Both
 * functions only map an enum value to a getter of the given texts and keep no state, so the result
 * is in whatever language the caller's texts are.
 */
#include "features/profile/presentation/username_texts.h"

#include "features/profile/data/profile_update_exception.h"
#include "l10n/app_localizations.h"

namespace zt {

QString usernameProblemText(UsernameProblem problem, const AppLocalizations& texts) {
    switch (problem) {
        case UsernameProblem::empty:
            return texts.profileUsernameEmpty();
        case UsernameProblem::tooLong:
            return texts.profileUsernameTooLong();
        // Leaves the switch so the return below serves both this value and one outside the enum.
        case UsernameProblem::invalid:
            break;
    }
    return texts.profileUsernameInvalid();
}

QString usernameSaveErrorText(const std::exception& failure, const AppLocalizations& texts) {
    // The pointer form of the cast gives null for another exception type instead of throwing.
    const auto* update = dynamic_cast<const ProfileUpdateException*>(&failure);
    if (!update) {
        return texts.failedToUpdateProfile();
    }
    switch (update->error()) {
        case ProfileUpdateError::usernameTaken:
            return texts.profileUsernameTaken();
        case ProfileUpdateError::usernameInvalid:
            return texts.profileUsernameInvalid();
        case ProfileUpdateError::usernameTooLong:
            return texts.profileUsernameTooLong();
        case ProfileUpdateError::usernameEmpty:
            return texts.profileUsernameEmpty();
        case ProfileUpdateError::unknown:
            break;
    }
    return texts.failedToUpdateProfile();
}

}  // namespace zt
