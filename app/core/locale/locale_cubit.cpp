/*
 * Keeps the chosen language in preferences, publishes it as the cubit's state and passes it on
 * through the hooks. The constructor restores a choice, useAccount() switches to another account's
 * choice, and setLocale() records a new one; the latter two emit first and call the hooks
 * afterwards. syncForUser() derives the language from the current state, so it has to run after
 * the state is updated. An empty account id means nobody is signed in.
 */
#include "core/locale/locale_cubit.h"

#include <QLocale>
#include <array>
#include <utility>

#include "l10n/locale_codes.h"
#include "libs/async/detach.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

QString canonicalCode(const std::optional<QString>& locale) {
    // No choice becomes an empty string, so two choices can be compared by language alone,
    // whatever form their tags have.
    return locale ? l10n::canonicalLanguage(*locale) : QString();
}

QString signedInAccount(const prefs::Preferences& prefs) {
    return prefs.getString(LocaleCubit::kSignedInKey).value_or(QString());
}

// The choice of the account signed out last, which the pages before a sign-in show.
std::optional<QString> signedOutChoice(const prefs::Preferences& prefs) {
    std::optional<QString> saved = prefs.getString(LocaleCubit::kSignedOutKey);
    // A stored empty string counts as no choice.
    if (saved && !saved->isEmpty()) {
        return saved;
    }
    return std::nullopt;
}

QString firstDeviceLanguage(const std::function<QStringList()>& deviceLanguages) {
    const QStringList languages = deviceLanguages ? deviceLanguages() : QLocale::system().uiLanguages();
    return languages.isEmpty() ? QString() : languages.first();
}

}  // namespace

LocaleCubit::LocaleCubit(prefs::Preferences& prefs, Hooks hooks, QObject* parent)
    : Cubit(LocaleState{}, parent), prefs_(prefs), hooks_(std::move(hooks)) {
    const QString account = signedInAccount(prefs_);
    account_ = account;
    // Without a saved choice the state stays empty and the GIF hook is not called. For a signed-in
    // account, savedFor() may also write to the preferences here.
    if (const std::optional<QString> saved =
            account.isEmpty() ? signedOutChoice(prefs_) : savedFor(account_)) {
        emit(LocaleState{saved});
        updateGifLocale(saved);
    }
}

QString LocaleCubit::keyFor(const QString& account) {
    return prefs::key(u"app_locale.", account);
}

QString LocaleCubit::deviceLanguage(QStringView locale) {
    return l10n::isSupportedLanguage(locale) ? l10n::canonicalLanguage(locale) : QStringLiteral("en");
}

QString LocaleCubit::effectiveLanguageFrom(const prefs::Preferences& prefs,
                                           const std::function<QStringList()>& deviceLanguages) {
    const QString account = signedInAccount(prefs);
    if (!account.isEmpty()) {
        std::optional<QString> value = prefs.getString(keyFor(account));
        // The legacy value is read but not moved, since the preferences are const here. It applies
        // only when the account has no entry: one that exists but is empty leads to the device
        // language instead.
        if (!value) {
            value = prefs.getString(kLegacyKey);
        }
        if (value && !value->isEmpty()) {
            return *value;
        }
    } else if (const std::optional<QString> signedOut = signedOutChoice(prefs)) {
        return *signedOut;
    }
    return deviceLanguage(firstDeviceLanguage(deviceLanguages));
}

QString LocaleCubit::defaultCountry(QStringView language) {
    static constexpr std::array<std::pair<QStringView, QStringView>, 9> countries{{
        {u"ja", u"JP"},
        {u"ko", u"KR"},
        {u"zh", u"CN"},
        {u"de", u"DE"},
        {u"fr", u"FR"},
        {u"es", u"ES"},
        {u"it", u"IT"},
        {u"pt", u"BR"},
        {u"ru", u"RU"},
    }};
    for (const auto& [code, country] : countries) {
        if (code == language) {
            return country.toString();
        }
    }
    // Reached by languages outside the table, so "en" gives "US".
    return QStringLiteral("US");
}

QString LocaleCubit::effectiveLanguage() const {
    if (state().locale) {
        return l10n::canonicalLanguage(*state().locale);
    }
    return deviceLanguage(firstDeviceLanguage(hooks_.deviceLanguages));
}

QCoro::Task<void> LocaleCubit::signedIn(QString account) {
    // Must come first: syncForUser() sends the language of the state, which would otherwise still
    // be the previous account's.
    useAccount(account);
    co_await syncForUser(std::move(account));
}

void LocaleCubit::signedOut() {
    useAccount(QString());
}

void LocaleCubit::useAccount(const QString& account) {
    if (account == account_) {
        return;  // an empty id is none, and two nones are the same account
    }
    // The old id is kept because signing out needs the leaving account's choice after account_ has
    // been emptied.
    const QString leaving = std::exchange(account_, account);
    std::optional<QString> next;
    if (!account_.isEmpty()) {
        next = savedFor(account_);
    } else {
        // Signed out: the leaving account's choice stays for the pages before the next sign-in,
        // and is what they show after a restart too.
        next = savedFor(leaving);
        if (next) {
            prefs_.setString(kSignedOutKey, l10n::canonicalLanguage(*next));
        } else {
            // Removing the entry stops an earlier account's choice from showing when the leaving
            // one made none.
            prefs_.remove(kSignedOutKey);
        }
    }
    if (canonicalCode(next) == canonicalCode(state().locale)) {
        return;  // the same language (or following the device both times): nothing to tell
    }
    emit(LocaleState{next});
    updateGifLocale(next);
    if (hooks_.refreshDesktopLanguage) {
        hooks_.refreshDesktopLanguage();
    }
}

QCoro::Task<void> LocaleCubit::syncForUser(QString account) {
    if (account.isEmpty() || !hooks_.updateProfileLocale) {
        co_return;
    }
    const QString language = effectiveLanguage();
    const QString marker = account + u'|' + language;
    // Only the last accepted pair is kept, such as "42|ja". Going from account 42 to another and
    // back therefore sends again once the other's pair has been stored.
    if (prefs_.getString(kSyncedKey) == marker) {
        co_return;
    }
    // The cubit may be destroyed while the request runs, so prefs_ is touched afterwards only if
    // the token still holds.
    const auto alive = lifeToken();
    const bool accepted = co_await hooks_.updateProfileLocale(language);
    if (!alive || !accepted) {
        co_return;  // not stored: the next sign-in or language change sends again
    }
    // The marker was built before the await, so it names the language that was sent even if the
    // user has picked another meanwhile.
    prefs_.setString(kSyncedKey, marker);
}

void LocaleCubit::setLocale(std::optional<QString> locale) {
    if (!account_.isEmpty()) {
        if (locale) {
            // Only the language code is stored, while the state below keeps the tag as given; a
            // region in it reaches the GIF locale in this run but is not restored after a restart.
            prefs_.setString(keyFor(account_), l10n::canonicalLanguage(*locale));
        } else {
            prefs_.remove(keyFor(account_));
        }
    }
    emit(LocaleState{locale});
    updateGifLocale(locale);
    if (!account_.isEmpty()) {
        // Started after the emit because it reads the language from the state. It is detached, so
        // the caller does not wait for the service.
        async::detach(syncForUser(account_), QStringLiteral("Locale"));
    }
    if (hooks_.refreshPushLocale) {
        hooks_.refreshPushLocale();
    }
    if (hooks_.refreshDesktopLanguage) {
        hooks_.refreshDesktopLanguage();
    }
}

// Not a plain read: the first call moves the legacy value to whichever account is asked for, so
// call it only for the account the choice should belong to.
std::optional<QString> LocaleCubit::savedFor(const QString& account) {
    // A choice made before choices were kept per account moves to the account, unless the account
    // has one of its own; either way the device-wide value goes.
    const QString key = keyFor(account);
    if (const std::optional<prefs::Value> legacy = prefs_.get(kLegacyKey)) {
        // Checks for the entry itself, so even an empty value of the account's own keeps the
        // legacy one from replacing it.
        if (!prefs_.contains(key)) {
            prefs_.set(key, *legacy);
        }
        prefs_.remove(kLegacyKey);
    }
    const std::optional<QString> saved = prefs_.getString(key);
    if (saved && !saved->isEmpty()) {
        return saved;
    }
    return std::nullopt;
}

void LocaleCubit::updateGifLocale(const std::optional<QString>& locale) {
    if (!hooks_.setGifLocale) {
        return;
    }
    // Without a choice the result is "en_US", whatever the device language is. A bare "ja" has no
    // region and takes JP from the table, giving "ja_JP".
    const QString language = locale ? l10n::canonicalLanguage(*locale) : QStringLiteral("en");
    QString country = locale ? l10n::canonicalRegion(*locale) : QString();
    if (country.isEmpty()) {
        country = defaultCountry(language);
    }
    hooks_.setGifLocale(language + u'_' + country);
}

}  // namespace zt
