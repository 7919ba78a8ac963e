/*
 * Keeps two sets of strings in one process-wide state and answers whether a picture's key or
 * address is in either. Added values and clearing go through persist, which writes both lists once
 * load has supplied a store.
 */
#include "core/images/protected_media.h"

#include <QStringList>

#include "libs/prefs/preferences.h"

namespace zt {

namespace {

struct ProtectedState {
    QSet<QString> keys;
    QSet<QString> urls;
    // Not owned: the store passed to load must outlive later changes, or be dropped with
    // resetForTests.
    prefs::Preferences* store = nullptr;
};

ProtectedState& state() {
    static ProtectedState s;
    return s;
}

void persist() {
    ProtectedState& s = state();
    if (!s.store) {
        return;
    }
    s.store->setStringList(QString::fromLatin1(ProtectedMedia::kKeysKey),
                           QStringList(s.keys.begin(), s.keys.end()));
    s.store->setStringList(QString::fromLatin1(ProtectedMedia::kUrlsKey),
                           QStringList(s.urls.begin(), s.urls.end()));
}

// A missing, empty or known value returns early, so repeated adds cost no write to the store.
void addTo(QSet<QString>& set, const std::optional<QString>& value) {
    if (!value || value->isEmpty() || set.contains(*value)) {
        return;
    }
    set.insert(*value);
    persist();
}

}  // namespace

// Merges the stored lists into the sets instead of replacing them. Values added earlier stay, and
// reach the store with the next change that persists.
void ProtectedMedia::load(prefs::Preferences& preferences) {
    ProtectedState& s = state();
    s.store = &preferences;
    for (const QString& key :
         preferences.getStringList(QString::fromLatin1(kKeysKey)).value_or(QStringList{})) {
        s.keys.insert(key);
    }
    for (const QString& url :
         preferences.getStringList(QString::fromLatin1(kUrlsKey)).value_or(QStringList{})) {
        s.urls.insert(url);
    }
}

// One match is enough. Without a cache key only the address decides.
bool ProtectedMedia::isProtected(const std::optional<QString>& cacheKey, const QString& url) {
    return (cacheKey && state().keys.contains(*cacheKey)) || state().urls.contains(url);
}

void ProtectedMedia::addUrl(const std::optional<QString>& url) {
    addTo(state().urls, url);
}

void ProtectedMedia::addKey(const std::optional<QString>& cacheKey) {
    addTo(state().keys, cacheKey);
}

void ProtectedMedia::clear() {
    state().keys.clear();
    state().urls.clear();
    persist();
}

const QSet<QString>& ProtectedMedia::keys() {
    return state().keys;
}

const QSet<QString>& ProtectedMedia::urls() {
    return state().urls;
}

void ProtectedMedia::resetForTests() {
    state() = ProtectedState{};
}

}  // namespace zt
