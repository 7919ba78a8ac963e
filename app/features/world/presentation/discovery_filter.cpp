/*
 * Restores, changes and stores one user's feed filter. Construction starts from restore, which
 * falls back to defaults for what is absent or does not pass its checks. After that, setQuery,
 * setFilter and the mature recheck all go through change, the one place that emits a new state and
 * writes it to the preferences. The content filter's changed signal leads to recheckMature, so a
 * state that includes mature chats is narrowed while in use and not just at the next start.
 */
#include "features/world/presentation/discovery_filter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/content_filter/content_filter_service.h"
#include "features/world/domain/world_values.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

std::optional<QString> usable(const std::optional<QString>& userId) {
    return present(userId) ? userId : std::nullopt;
}

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

bool DiscoveryFilter::hasActiveFilters() const {
    return present(language) || present(genre) || includeMature || includeOwn || onlyMine;
}

// An unset optional means "keep", so it cannot ask for removal; the clear flags do that, and they
// are applied after the given value: language "en" together with clearLanguage ends with no
// language.
DiscoveryFilter DiscoveryFilter::copyWith(const Changes& c) const {
    DiscoveryFilter next = *this;
    if (c.language) {
        next.language = c.language;
    }
    if (c.clearLanguage) {
        next.language.reset();
    }
    if (c.genre) {
        next.genre = c.genre;
    }
    if (c.clearGenre) {
        next.genre.reset();
    }
    next.query = c.query.value_or(query);
    next.includeMature = c.includeMature.value_or(includeMature);
    next.includeOwn = c.includeOwn.value_or(includeOwn);
    next.onlyMine = c.onlyMine.value_or(onlyMine);
    return next;
}

// Static because it runs while the base class is being initialised, before the cubit's own members
// exist.
DiscoveryFilter DiscoveryFilterCubit::restore(const std::function<bool()>& canShowMature,
                                              const prefs::Preferences* preferences,
                                              const std::optional<QString>& userId) {
    const std::optional<QString> user = usable(userId);
    if (!preferences || !user) {
        return {};
    }
    const std::optional<QString> stored = preferences->getString(prefs::key(kKeyPrefix, *user));
    if (!stored) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject json = document.object();
    DiscoveryFilter filter;
    // A null, missing or non-text value becomes an empty string here, so it has to pass the same
    // list check as an unknown code.
    if (const QString code = json.value("language"_L1).toString(); isWorldLanguage(code)) {
        filter.language = code;
    }
    if (const QString key = json.value("genre"_L1).toString(); isWorldGenre(key)) {
        filter.genre = key;
    }
    // Only a JSON true switches a setting on; a missing key, 1 or the text "true" reads as off.
    const auto on = [&](QLatin1String key) { return json.value(key) == QJsonValue(true); };
    // The stored flag is tested first, so the callback is asked only when it matters; an unset
    // callback counts as no.
    filter.includeMature = on("include_mature"_L1) && canShowMature && canShowMature();
    filter.includeOwn = on("include_own"_L1);
    filter.onlyMine = on("only_mine"_L1);
    return filter;
}

// The base is initialised first, so restore reads the parameters, and canShowMature is moved into
// its member only after that use.
DiscoveryFilterCubit::DiscoveryFilterCubit(std::function<bool()> canShowMature,
                                           ContentFilterService* contentFilter,
                                           prefs::Preferences* preferences, std::optional<QString> userId,
                                           QObject* parent)
    : Cubit(restore(canShowMature, preferences, userId), parent),
      canShowMature_(std::move(canShowMature)),
      preferences_(preferences),
      userId_(usable(userId)) {
    if (contentFilter) {
        watching_ = QObject::connect(contentFilter, &ContentFilterService::changed, this,
                                     [this] { recheckMature(); });
    }
}

DiscoveryFilterCubit::~DiscoveryFilterCubit() {
    QObject::disconnect(watching_);
}

QString DiscoveryFilterCubit::storageKey() const {
    return userId_ ? prefs::key(kKeyPrefix, *userId_) : QString();
}

void DiscoveryFilterCubit::setQuery(const QString& query) {
    change(state().copyWith({.query = query}));
}

void DiscoveryFilterCubit::setFilter(const DiscoveryFilter& filter) {
    change(filter);
}

void DiscoveryFilterCubit::close() {
    QObject::disconnect(watching_);
    Cubit::close();
}

void DiscoveryFilterCubit::change(DiscoveryFilter next) {
    if (isClosed() || next == state()) {
        return;
    }
    // Puts the current query into a copy of the new filter; if the copy equals the state, only the
    // query moved, as from "in" to "inn", and no write is needed. This has to be worked out before
    // emit replaces the state it compares with.
    DiscoveryFilter withoutQuery = next;
    withoutQuery.query = state().query;
    const bool onlyQuery = withoutQuery == state();
    emit(next);
    if (onlyQuery || !preferences_ || !userId_) {
        return;
    }
    const QString key = storageKey();
    // Removing the key loses nothing, since restore reads a missing one as the default filter.
    if (!next.hasActiveFilters()) {
        preferences_->remove(key);
        return;
    }
    const QJsonObject stored{{"language"_L1, textOrNull(next.language)},
                             {"genre"_L1, textOrNull(next.genre)},
                             {"include_mature"_L1, next.includeMature},
                             {"include_own"_L1, next.includeOwn},
                             {"only_mine"_L1, next.onlyMine}};
    preferences_->setString(key, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

// Acts only if mature chats are on and no longer allowed; an unset callback counts as not allowed,
// as in restore. Going through change updates the stored form too, so the switch does not come
// back with the next restore.
void DiscoveryFilterCubit::recheckMature() {
    if (isClosed() || !state().includeMature || (canShowMature_ && canShowMature_())) {
        return;
    }
    change(state().copyWith({.includeMature = false}));
}

}  // namespace zt
