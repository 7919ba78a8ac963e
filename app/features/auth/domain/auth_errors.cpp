/*
 * Sorts failures by searching their text for known names and phrases. Each overload for an
 * exception takes its failureText and hands it to the text overload, so the phrases stand in one
 * place.
 */
#include "features/auth/domain/auth_errors.h"

#include <QStringList>

#include "core/errors/app_exception.h"

namespace zt {

namespace {

// The search is case-sensitive and finds a part anywhere in the text, so a prefix added by
// wrapping does no harm. An empty list gives false.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (text.contains(QLatin1String(part))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isPasswordRefusedError(const QString& text) {
    return containsAny(
        text, {"NotAuthorizedServiceException", "UserNotFoundException", "PasswordResetRequiredException"});
}
bool isPasswordRefusedError(const std::exception& failure) {
    return isPasswordRefusedError(failureText(failure));
}

bool isAlreadyConfirmedError(const QString& text) {
    return containsAny(text, {"Current status is CONFIRMED", "already confirmed"});
}
bool isAlreadyConfirmedError(const std::exception& failure) {
    return isAlreadyConfirmedError(failureText(failure));
}

bool isUsernameExistsError(const QString& text) {
    return text.contains(QLatin1String("UsernameExistsException"));
}
bool isUsernameExistsError(const std::exception& failure) {
    return isUsernameExistsError(failureText(failure));
}

}  // namespace zt
