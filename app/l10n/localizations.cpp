/*
 * Turns locale tags into catalogues and hands them to widget trees through scopes. A scope only
 * points at a catalogue; the catalogues sit in a process-wide map, one per language, so changing
 * language swaps a pointer and frees nothing. Readers walk up the parents to the nearest scope,
 * while a separate weak pointer remembers the scope made or changed last. A change is announced
 * first by the scope, then by the process-wide LocalizationScopes object.
 */
#include "l10n/localizations.h"

#include <QPointer>
#include <map>
#include <stdexcept>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_it.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_ko.h"
#include "l10n/app_localizations_pt.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/locale_codes.h"

namespace zt {

AppLocalizations::AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}

AppLocalizations::~AppLocalizations() = default;

const AppLocalizations& AppLocalizations::of(const QObject* context) {
    const LocalizationScope* scope = LocalizationScope::nearest(context);
    if (scope == nullptr) {
        throw std::logic_error("AppLocalizations::of: no LocalizationScope above this object");
    }
    return scope->localizations();
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView tag) {
    const QString language = l10n::canonicalLanguage(tag);
    if (language == u"de") {
        return std::make_unique<AppLocalizationsDe>();
    }
    if (language == u"en") {
        return std::make_unique<AppLocalizationsEn>();
    }
    if (language == u"es") {
        return std::make_unique<AppLocalizationsEs>();
    }
    if (language == u"fr") {
        return std::make_unique<AppLocalizationsFr>();
    }
    if (language == u"it") {
        return std::make_unique<AppLocalizationsIt>();
    }
    if (language == u"ja") {
        return std::make_unique<AppLocalizationsJa>();
    }
    if (language == u"ko") {
        return std::make_unique<AppLocalizationsKo>();
    }
    if (language == u"pt") {
        return std::make_unique<AppLocalizationsPt>();
    }
    if (language == u"ru") {
        return std::make_unique<AppLocalizationsRu>();
    }
    if (language == u"zh") {
        return std::make_unique<AppLocalizationsZh>();
    }
    // Names both the tag as given and the language derived from it, since they can differ: "iw" is
    // looked up as "he".
    const QString message = u"AppLocalizations.delegate failed to load unsupported locale \""_qs + tag +
                            u"\" (language \""_qs + language +
                            u"\"). The catalogue has de, en, es, fr, it, ja, ko, pt, ru and zh."_qs;
    throw std::invalid_argument(message.toStdString());
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
    // QLocale::name() joins its parts with an underscore ("pt_BR"), which the tag splitting
    // accepts. The C locale is named "C" and so throws.
    return lookupAppLocalizations(locale.name());
}

bool AppLocalizationsDelegate::isSupported(QStringView tag) {
    return l10n::isSupportedLanguage(tag);
}

QString catalogueLanguage(const std::optional<QString>& chosen, const QStringList& deviceLanguages) {
    // An unsupported choice counts as no choice: chosen "iw" with device languages "sv-SE",
    // "pt-BR" gives "pt".
    if (chosen && l10n::isSupportedLanguage(*chosen)) {
        return l10n::canonicalLanguage(*chosen);
    }
    for (const QString& tag : deviceLanguages) {
        if (l10n::isSupportedLanguage(tag)) {
            return l10n::canonicalLanguage(tag);
        }
    }
    return QStringLiteral("en");
}

QStringList deviceUiLanguages() {
    return QLocale::system().uiLanguages();
}

namespace {

// One catalogue per language for the life of the process: code that read its texts before a wait
// (a file dialog, a request) may still use them after the window closed or the language changed.
const AppLocalizations& catalogueFor(QStringView language) {
    static std::map<QString, std::unique_ptr<AppLocalizations>> catalogues;
    // Built on every call because the map key is the catalogue's own localeName(). If that name is
    // already stored, the new one is dropped and the first stays, keeping references already
    // handed out valid. An unsupported language throws here, before the map is touched.
    std::unique_ptr<AppLocalizations> made = lookupAppLocalizations(language);
    const QString name = made->localeName();
    auto found = catalogues.find(name);
    if (found == catalogues.end()) {
        found = catalogues.emplace(name, std::move(made)).first;
    }
    return *found->second;
}

QPointer<LocalizationScope>& latestScope() {
    // Becomes null when that scope is destroyed; it doesn't fall back to an earlier scope that is
    // still alive.
    static QPointer<LocalizationScope> scope;
    return scope;
}

}  // namespace

LocalizationScope::LocalizationScope(QStringView language, QObject* parent)
    : QObject(parent), localizations_(&catalogueFor(language)) {
    latestScope() = this;
}

void LocalizationScope::setLanguage(QStringView language) {
    // Compares bare language codes, so going from "de" to "de-AT" emits nothing and doesn't make
    // this scope the latest. This relies on localeName() being the canonical code.
    if (l10n::canonicalLanguage(language) == localizations_->localeName()) {
        return;
    }
    // May throw for an unsupported language, leaving the scope as it was. The pointer and the
    // latest scope are both set before the signals, so directly connected slots already read the
    // new catalogue.
    localizations_ = &catalogueFor(language);
    latestScope() = this;
    Q_EMIT changed();
    Q_EMIT LocalizationScopes::all().languageChanged(this);
}

LocalizationScope* LocalizationScope::latest() {
    return latestScope();
}

LocalizationScopes& LocalizationScopes::all() {
    static LocalizationScopes scopes;
    return scopes;
}

LocalizationScope* LocalizationScope::nearest(const QObject* context) {
    for (const QObject* o = context; o != nullptr; o = o->parent()) {
        if (auto* self = qobject_cast<LocalizationScope*>(const_cast<QObject*>(o))) {
            return self;
        }
        // Looks at direct children only. A recursive search from a shared ancestor could find a
        // scope belonging to a sibling branch, which isn't above the context.
        if (auto* scope = o->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

}  // namespace zt
