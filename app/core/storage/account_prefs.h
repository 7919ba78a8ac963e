#pragma once
// The signed-in account as the local preferences know it, and the move of older device-wide
// values to their per-account keys (an existing per-account value wins; the legacy key goes).

#include <QString>
#include <functional>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AccountPrefs {
public:
    static constexpr const char* kSignedInKey = "cached_user_id";

    AccountPrefs() = delete;

    // The signed-in account id; nothing when "cached_user_id" is absent or empty.
    static std::optional<QString> signedIn(const prefs::Preferences& preferences);

    // Moves the value under `legacyKey` to `accountKey` with its type, unless `accountKey`
    // already holds one; then removes `legacyKey`. Nothing happens when the two keys are the same.
    static void adopt(prefs::Preferences& preferences, const QString& accountKey, const QString& legacyKey);

    // `adopt` for every key that starts with `prefix`, in the store's key order; `keyFor` maps the
    // rest of a legacy key (after the prefix) to its per-account key.
    static void adoptAll(prefs::Preferences& preferences,
                         const std::function<QString(const QString&)>& keyFor, const QString& prefix);
};

}  // namespace zt
