/*
 * Picks the user's id from the sign-in state, else from the preferences, without waiting for
 * anything.
 */
#include "features/auth/domain/current_user.h"

#include "libs/prefs/preferences.h"

namespace zt {

std::optional<QString> getCurrentUserId(const std::optional<User>& stateUser,
                                        const prefs::Preferences& prefs) {
    if (stateUser) {
        // Returned as it stands; only the cached id is checked for being empty.
        return stateUser->id;
    }
    std::optional<QString> cached = prefs.getString(kCachedUserIdKey);
    // An empty cached text counts as no user.
    if (cached && cached->isEmpty()) {
        return std::nullopt;
    }
    return cached;
}

QString getCurrentUserIdOrEmpty(const std::optional<User>& stateUser, const prefs::Preferences& prefs) {
    return getCurrentUserId(stateUser, prefs).value_or(QString());
}

}  // namespace zt
