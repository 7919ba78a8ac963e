#pragma once
// The theme a user gave each chat: it replaces the application theme inside that chat's screens and
// only this user sees it. Stored per account under keyFor(account, chat id) ("chat_theme.", the
// account id, ".", the chat id; both ids encoded so that they cannot reach into other keys). The
// older device-wide "chat_app_theme_id." + chat id keys move into the account on its first use.
//
// A stored paid theme applies only while the user owns it; ownership comes from the theme shop,
// whose owned-themes notifier tells when it changes.

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/theme/theme_catalog.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class ChatThemes : public QObject {
    Q_OBJECT

public:
    // Whether the user owns the (paid) theme of that id.
    using OwnershipTest = std::function<bool(const QString& themeId)>;

    static inline const QString kLegacyPrefix = QStringLiteral("chat_app_theme_id.");

    // Uses the account signed in at start ("cached_user_id"), if any.
    ChatThemes(ThemeCatalog catalog, OwnershipTest owns, prefs::Preferences& preferences,
               QObject* parent = nullptr);
    // The same, passing each `changed` signal of the owned-themes notifier on as `changed()`.
    template <typename Notifier, typename Signal>
    ChatThemes(ThemeCatalog catalog, const Notifier* ownedThemes, Signal ownedChanged, OwnershipTest owns,
               prefs::Preferences& preferences, QObject* parent = nullptr)
        : ChatThemes(std::move(catalog), std::move(owns), preferences, parent) {
        if (ownedThemes != nullptr) {
            owned_ = QObject::connect(ownedThemes, ownedChanged, this, &ChatThemes::changed);
        }
    }

    static QString keyFor(const QString& account, const QString& chatId);

    const std::optional<QString>& account() const { return account_; }
    const ThemeCatalog& catalog() const { return catalog_; }

    // Sign-in and sign-out: an empty text counts as none; the same account changes nothing.
    void useAccount(std::optional<QString> account);

    // Signed out: nothing. None or "auto" removes the chat's theme; an id the catalogue lacks is
    // ignored; any other id is stored. Listeners hear of every write or removal.
    QCoro::Task<void> select(QString chatId, std::optional<QString> themeId);

    // The stored theme id; none when signed out, absent or empty.
    std::optional<QString> storedId(const QString& chatId) const;
    // The stored theme when the catalogue has it and it is free or owned; otherwise none (the
    // stored id stays, unused).
    std::optional<ThemeSpec> themeFor(const QString& chatId) const;
    bool isOwned(const ThemeSpec& spec) const;

    // Stops listening to the owned-themes notifier.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void use(const QString& account);

    ThemeCatalog catalog_;
    OwnershipTest owns_;
    prefs::Preferences& preferences_;
    std::optional<QString> account_;
    QMetaObject::Connection owned_;
};

}  // namespace zt
