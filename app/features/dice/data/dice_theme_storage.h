#pragma once
// The per-chat memory of the dice: which theme the user rolls with and the last notation rolled,
// under "dice_selected_theme_id." and "dice_last_notation." followed by the chat id (composed with
// prefs::key, so a chat id can never reach another key). Created where needed; holds no state of
// its own beyond the store and the chat id.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class DiceThemeStorage {
public:
    DiceThemeStorage(prefs::Preferences& preferences, QString chatId);

    // The stored id when it is a built-in theme, or an own theme ("custom:…") that is in
    // `ownedCustomIds` (any, when none are given); else "".
    QString selectedThemeId(const std::optional<QSet<QString>>& ownedCustomIds = std::nullopt) const;
    // "" or classic-ivory (the default) removes the key.
    void setSelectedThemeId(const QString& id);
    // The listed theme of the selected id, else the built-in of that id, else classic-ivory.
    DiceThemeSpec selectedTheme(const QList<DiceThemeSpec>& themes) const;

    QString lastNotation() const;
    // Trimmed; an empty text keeps what was stored.
    void setLastNotation(const QString& notation);

private:
    QString themeKey() const;
    QString notationKey() const;

    prefs::Preferences& preferences_;
    QString chatId_;
};

}  // namespace zt
