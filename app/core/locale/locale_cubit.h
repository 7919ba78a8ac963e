#pragma once
// The user interface language the user chose, per account, and what follows it: the catalogue
// language of the widget tree, the language the profile service keeps for the account, the GIF
// search locale, and the tray and notification texts.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "libs/bloc/cubit.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

// The chosen language: a locale tag (in practice a bare language code such as "ja"), or none,
// meaning: follow the device.
struct LocaleState {
    std::optional<QString> locale;

    bool operator==(const LocaleState&) const = default;
};

// Holds the chosen language; the root creates one for the process.
//
// Preference keys: keyFor(account) ("app_locale." and the account id) holds the language code an
// account chose; the legacy device-wide "app_locale" is moved into the per-account key on first
// use; "app_locale_synced" holds "<account>|<language>", the last pair the profile service
// accepted; "cached_user_id" is the signed-in account; "app_locale_signed_out" holds the choice of
// the account signed out last, which the pages before a sign-in show (absent: the device's).
class LocaleCubit : public bloc::Cubit<LocaleState> {
    Q_OBJECT
public:
    // What the choice is passed on to. Each hook is optional: an empty one is a service that is not
    // registered, and is skipped.
    struct Hooks {
        // The profile service's updateLocale: true when the service accepted the language.
        std::function<QCoro::Task<bool>(const QString& language)> updateProfileLocale;
        // The GIF search's locale, "<language>_<COUNTRY>".
        std::function<void(const QString& gifLocale)> setGifLocale;
        // The push-notification service's refreshLocale.
        std::function<void()> refreshPushLocale;
        // The desktop integration's refreshLanguage (tray and notification texts).
        std::function<void()> refreshDesktopLanguage;
        // The device's preferred UI languages, most preferred first; QLocale::system() when empty.
        std::function<QStringList()> deviceLanguages;
    };

    // Restores the choice of the account signed in when the process last ran; with none, the choice
    // of the account that signed out last.
    LocaleCubit(prefs::Preferences& prefs, Hooks hooks, QObject* parent = nullptr);

    static inline const QString kLegacyKey = QStringLiteral("app_locale");
    static inline const QString kSyncedKey = QStringLiteral("app_locale_synced");
    static inline const QString kSignedInKey = QStringLiteral("cached_user_id");
    static inline const QString kSignedOutKey = QStringLiteral("app_locale_signed_out");

    // "app_locale." and the account id (the id encoded so that it cannot reach into other keys).
    static QString keyFor(const QString& account);
    // The canonical language code of a device locale when the catalogue has it, else "en".
    static QString deviceLanguage(QStringView locale);
    // The language in effect for code that needs a code rather than a catalogue (push registration,
    // the sign-up e-mail): the signed-in account's saved choice, else the legacy value, else the
    // device language; with nobody signed in, the language the pages before sign-in show.
    // `deviceLanguages` defaults to QLocale::system().
    static QString effectiveLanguageFrom(const prefs::Preferences& prefs,
                                         const std::function<QStringList()>& deviceLanguages = {});
    // The region of the GIF locale for a language without a country (ja → JP, pt → BR, … else US).
    static QString defaultCountry(QStringView language);

    // The canonical language code of the state, or the device language when following the device.
    QString effectiveLanguage() const;
    // The account whose choice applies; empty when none.
    const QString& account() const { return account_; }

    // The root's sign-in fan-out: applies the account's choice, then tells the profile service.
    QCoro::Task<void> signedIn(QString account);
    // No account's choice applies any more, but the pages before the next sign-in keep the language
    // of the account that leaves (its choice, or the device's when it made none), in this run and the
    // next: a person who picked Japanese and signs out is not shown the system's language.
    void signedOut();
    // Switches the account whose choice applies (an empty id is none: see signedOut). Emits only when
    // the language changes.
    void useAccount(const QString& account);
    // Tells the profile service the effective language, once per account and language.
    QCoro::Task<void> syncForUser(QString account);
    // The user picks a language (a locale tag) or following the device (none). Stored per account;
    // without an account the choice lasts for this run only.
    void setLocale(std::optional<QString> locale);

private:
    std::optional<QString> savedFor(const QString& account);
    void updateGifLocale(const std::optional<QString>& locale);

    prefs::Preferences& prefs_;
    Hooks hooks_;
    QString account_;
};

}  // namespace zt
