/*
 * Reads the signed-in id from the preferences and moves values from old keys to new ones.
 * `adoptAll` picks the keys by prefix and passes them one at a time to `adopt`, which copies the
 * value through `writeTyped` and then removes the old key. No state is kept outside the
 * preferences.
 */
#include "core/storage/account_prefs.h"

#include <QStringList>
#include <variant>

#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Writes `value` under `key` with its own type. Answers false for a value the store cannot hold,
// so the caller keeps the legacy key rather than losing the value.
bool writeTyped(prefs::Preferences& preferences, const QString& key, const prefs::Value& value) {
    return std::visit(
        [&](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, bool>) {
                preferences.setBool(key, held);
            } else if constexpr (std::is_same_v<Held, qint64>) {
                preferences.setInt(key, held);
            } else if constexpr (std::is_same_v<Held, double>) {
                preferences.setDouble(key, held);
            } else if constexpr (std::is_same_v<Held, QString>) {
                preferences.setString(key, held);
            } else if constexpr (std::is_same_v<Held, QStringList>) {
                preferences.setStringList(key, held);
            } else {
                return false;
            }
            return true;
        },
        value);
}

}  // namespace

std::optional<QString> AccountPrefs::signedIn(const prefs::Preferences& preferences) {
    const std::optional<QString> id = preferences.getString(QString::fromLatin1(kSignedInKey));
    if (!id || id->isEmpty()) {
        return std::nullopt;
    }
    return id;
}

void AccountPrefs::adopt(prefs::Preferences& preferences, const QString& accountKey,
                         const QString& legacyKey) {
    if (accountKey == legacyKey) {
        return;  // removing the legacy key would remove the value itself
    }
    const std::optional<prefs::Value> legacy = preferences.get(legacyKey);
    if (!legacy) {
        return;
    }
    // The order is write, then remove, so a refused write leaves the legacy value where it was.
    // When the account key exists, the left side is false, the write is skipped and only the
    // removal below runs.
    if (!preferences.contains(accountKey) && !writeTyped(preferences, accountKey, *legacy)) {
        return;
    }
    preferences.remove(legacyKey);
}

void AccountPrefs::adoptAll(prefs::Preferences& preferences,
                            const std::function<QString(const QString&)>& keyFor, const QString& prefix) {
    // The keys are gathered first because `adopt` adds and removes keys. With prefix "theme." the
    // key "theme.c1" gives `keyFor` the rest, "c1".
    QStringList legacyKeys;
    for (const QString& key : preferences.keys()) {
        if (key.startsWith(prefix)) {
            legacyKeys.append(key);
        }
    }
    for (const QString& legacyKey : legacyKeys) {
        adopt(preferences, keyFor(legacyKey.mid(prefix.size())), legacyKey);
    }
}

}  // namespace zt
