/*
 * Keeps the chosen dice theme and the last dice notation per chat, in preferences under keys built
 * from the chat id. Writing does not check a theme id; reading does, so a stored id that no longer
 * qualifies reads as empty but stays stored.
 */
#include "features/dice/data/dice_theme_storage.h"

#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

DiceThemeStorage::DiceThemeStorage(prefs::Preferences& preferences, QString chatId)
    : preferences_(preferences), chatId_(std::move(chatId)) {}

QString DiceThemeStorage::themeKey() const {
    return prefs::key(u"dice_selected_theme_id.", chatId_);
}

QString DiceThemeStorage::notationKey() const {
    return prefs::key(u"dice_last_notation.", chatId_);
}

// No set means ownership is not checked and any "custom:" id passes; an empty set rejects them
// all. Built-in ids pass either way.
QString DiceThemeStorage::selectedThemeId(const std::optional<QSet<QString>>& ownedCustomIds) const {
    const QString id = preferences_.getString(themeKey()).value_or(QString());
    if (id.isEmpty()) {
        return {};
    }
    if (builtInDiceTheme(id)) {
        return id;
    }
    if (!id.startsWith(u"custom:"_s)) {
        return {};
    }
    if (!ownedCustomIds || ownedCustomIds->contains(id)) {
        return id;
    }
    return {};
}

// The default is stored as a missing key, so choosing it reads back as an empty id.
void DiceThemeStorage::setSelectedThemeId(const QString& id) {
    if (id.isEmpty() || id == kDefaultDiceThemeId) {
        preferences_.remove(themeKey());
    } else {
        preferences_.setString(themeKey(), id);
    }
}

DiceThemeSpec DiceThemeStorage::selectedTheme(const QList<DiceThemeSpec>& themes) const {
    const QString id = selectedThemeId();
    for (const DiceThemeSpec& t : themes) {
        if (t.id == id) {
            return t;
        }
    }
    return resolveDiceTheme(id);
}

QString DiceThemeStorage::lastNotation() const {
    return preferences_.getString(notationKey()).value_or(QString());
}

// "  2d6 " is stored as "2d6"; blank input keeps the previous notation.
void DiceThemeStorage::setLastNotation(const QString& notation) {
    const QString trimmed = notation.trimmed();
    if (!trimmed.isEmpty()) {
        preferences_.setString(notationKey(), trimmed);
    }
}

}  // namespace zt
