#pragma once
// Who the user is, without waiting: the signed-in user's id, else the last one the sign-in state kept in
// the preference "cached_user_id".

#include <QString>
#include <optional>

#include "features/auth/domain/user.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

inline const QString kCachedUserIdKey = QStringLiteral("cached_user_id");

// `stateUser`: the user of the current sign-in state, if it has one.
std::optional<QString> getCurrentUserId(const std::optional<User>& stateUser,
                                        const prefs::Preferences& prefs);
QString getCurrentUserIdOrEmpty(const std::optional<User>& stateUser, const prefs::Preferences& prefs);

}  // namespace zt
