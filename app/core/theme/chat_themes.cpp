/*
 * Keeps one theme id per chat and account in the preferences and turns it into a theme when asked.
 * The constructor and useAccount settle the current account, and use moves older device-wide
 * entries under it; select, storedId and themeFor then build their keys from that account.
 * Ownership is tested at each lookup instead of at selection, so a stored paid theme can come and
 * go without a new write.
 */
#include "core/theme/chat_themes.h"

#include "core/storage/account_prefs.h"
#include "core/theme/theme_cubit.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

ChatThemes::ChatThemes(ThemeCatalog catalog, OwnershipTest owns, prefs::Preferences& preferences,
                       QObject* parent)
    : QObject(parent), catalog_(std::move(catalog)), owns_(std::move(owns)), preferences_(preferences) {
    if (const std::optional<QString> account = AccountPrefs::signedIn(preferences_)) {
        use(*account);
    }
}

QString ChatThemes::keyFor(const QString& account, const QString& chatId) {
    // The account is encoded before the dot is added, so account "u1.x" with chat "c1" and account
    // "u1" with chat "x.c1" get different keys.
    const QString prefix = prefs::key(u"chat_theme.", account) + QLatin1Char('.');
    return prefs::key(prefix, chatId);
}

void ChatThemes::use(const QString& account) {
    account_ = account;
    AccountPrefs::adoptAll(
        preferences_, [&account](const QString& chatId) { return keyFor(account, chatId); }, kLegacyPrefix);
}

void ChatThemes::useAccount(std::optional<QString> account) {
    // Empty becomes none before the comparison, so a second sign-out in a row announces nothing.
    if (account && account->isEmpty()) {
        account.reset();
    }
    if (account == account_) {
        return;
    }
    account_.reset();
    if (account) {
        use(*account);
    }
    Q_EMIT changed();
}

QCoro::Task<void> ChatThemes::select(QString chatId, std::optional<QString> themeId) {
    if (!account_) {
        co_return;
    }
    const QString key = keyFor(*account_, chatId);
    if (!themeId || *themeId == ThemeState::kAuto) {
        preferences_.remove(key);
    } else if (!catalog_.contains(*themeId)) {
        // Leaves before the signal, so an unknown id keeps the earlier choice and stays silent.
        co_return;
    } else {
        preferences_.setString(key, *themeId);
    }
    Q_EMIT changed();
}

std::optional<QString> ChatThemes::storedId(const QString& chatId) const {
    if (!account_) {
        return std::nullopt;
    }
    std::optional<QString> stored = preferences_.getString(keyFor(*account_, chatId));
    if (!stored || stored->isEmpty()) {
        return std::nullopt;
    }
    return stored;
}

std::optional<ThemeSpec> ChatThemes::themeFor(const QString& chatId) const {
    const std::optional<QString> id = storedId(chatId);
    if (!id) {
        return std::nullopt;
    }
    const ThemeSpec* spec = catalog_.byId(*id);
    if (spec == nullptr || !isOwned(*spec)) {
        return std::nullopt;
    }
    return *spec;
}

bool ChatThemes::isOwned(const ThemeSpec& spec) const {
    // Without an ownership test a paid theme counts as not owned; calling an empty std::function
    // would throw.
    return spec.isFree() || (owns_ && owns_(spec.id));
}

void ChatThemes::dispose() {
    QObject::disconnect(owned_);
}

}  // namespace zt
