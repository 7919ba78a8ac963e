#pragma once
// Finding the catalogue for a language: the lookup, the delegate of the localization scope, the
// scope that screens read their catalogue from, and the choice of the catalogue language.

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "l10n/app_localizations.h"

namespace zt {

// A new catalogue for the tag's language code ("pt-PT" → Portuguese, "zh-Hant-TW" → Chinese).
// Script and region play no part. Throws std::invalid_argument, whose text begins
// "AppLocalizations.delegate failed to load unsupported locale", for any other language (the
// deprecated "iw" is Hebrew, which is not one of the ten).
std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView tag);
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

// The catalogue's delegate for a localization scope: loading never waits, and the catalogue never
// changes while the application runs.
struct AppLocalizationsDelegate {
    static bool isSupported(QStringView tag);
    static std::unique_ptr<AppLocalizations> load(QStringView tag) { return lookupAppLocalizations(tag); }
    static constexpr bool shouldReload() { return false; }
};

// The language of the catalogue the widget tree shows: the chosen language when there is one, else
// the first of the device's preferred languages (in the device's order) that the catalogue
// supports, else "en". Returns a canonical language code.
QString catalogueLanguage(const std::optional<QString>& chosen, const QStringList& deviceLanguages);

// The device's preferred UI languages, most preferred first.
QStringList deviceUiLanguages();

// Holds the catalogue of a widget tree. Create it as a child of the root widget; every widget
// below reads it through AppLocalizations::of(this). Changing the language replaces the catalogue
// and emits changed(), after which screens read their texts again. The catalogues themselves live
// for the process (one per language), so a reference read before a wait never dangles, whatever
// happened to the scope meanwhile.
class LocalizationScope : public QObject {
    Q_OBJECT
public:
    explicit LocalizationScope(QStringView language, QObject* parent = nullptr);

    const AppLocalizations& localizations() const { return *localizations_; }
    // Replaces the catalogue when the language code differs from the current one.
    void setLanguage(QStringView language);

    // The scope that is a direct child of `context` or of one of its parents, nearest first.
    static LocalizationScope* nearest(const QObject* context);
    // The scope made or changed last, or none: what code below no scope yet reads meanwhile.
    static LocalizationScope* latest();

Q_SIGNALS:
    void changed();

private:
    const AppLocalizations* localizations_;
};

// Every scope's changes in one place, for code that follows the scope above an object it cannot
// connect to yet (an object not under a scope now, or moved under another later).
class LocalizationScopes : public QObject {
    Q_OBJECT
public:
    static LocalizationScopes& all();

Q_SIGNALS:
    // After `scope` replaced its catalogue (and after its own changed()).
    void languageChanged(zt::LocalizationScope* scope);
};

}  // namespace zt
