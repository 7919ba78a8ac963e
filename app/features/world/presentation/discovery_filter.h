#pragma once
// What the World feed is narrowed by, and the state holder that keeps it for one signed-in user.
//
//     DiscoveryFilterCubit filters([&] { return canShowMature(); }, contentFilter, &prefs, userId);
//     filters.setQuery(u"inn"_s);              // changes the state, stores nothing
//     filters.setFilter(sheetResult);          // stored under "world_filters_" + user id
//
// Stored form: a JSON object text with "language", "genre" (text or null), "include_mature",
// "include_own" and "only_mine"; the query is never stored, and the key is removed while no setting
// is active. Restored values are checked against the World lists, and the mature switch is restored
// (and kept) only while the user may see mature chats now. UI thread only.

#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>

#include "libs/bloc/cubit.h"

namespace zt {

class ContentFilterService;
namespace prefs {
class Preferences;
}

struct DiscoveryFilter {
    std::optional<QString> language;
    std::optional<QString> genre;
    QString query;
    bool includeMature = false;
    bool includeOwn = false;
    bool onlyMine = false;

    // The query never counts.
    bool hasActiveFilters() const;

    struct Changes {
        std::optional<QString> language{};
        std::optional<QString> genre{};
        std::optional<QString> query{};
        std::optional<bool> includeMature{};
        std::optional<bool> includeOwn{};
        std::optional<bool> onlyMine{};
        bool clearLanguage = false;  // wins over a given language
        bool clearGenre = false;
    };
    DiscoveryFilter copyWith(const Changes& changes) const;

    bool operator==(const DiscoveryFilter&) const = default;
};

class DiscoveryFilterCubit : public bloc::Cubit<DiscoveryFilter> {
public:
    static constexpr QStringView kKeyPrefix = u"world_filters_";

    // `canShowMature`: whether the user may see mature chats now. `contentFilter`, `preferences` and
    // `userId` may be absent (an empty id counts as absent): then nothing is watched or stored.
    DiscoveryFilterCubit(std::function<bool()> canShowMature, ContentFilterService* contentFilter,
                         prefs::Preferences* preferences, std::optional<QString> userId,
                         QObject* parent = nullptr);
    ~DiscoveryFilterCubit() override;

    // The preference key of this user's filter; "" without a user.
    QString storageKey() const;

    void setQuery(const QString& query);
    // A whole new filter (the filter sheet's answer).
    void setFilter(const DiscoveryFilter& filter);
    void close() override;

    static DiscoveryFilter restore(const std::function<bool()>& canShowMature,
                                   const prefs::Preferences* preferences,
                                   const std::optional<QString>& userId);

private:
    void change(DiscoveryFilter next);
    void recheckMature();

    std::function<bool()> canShowMature_;
    prefs::Preferences* preferences_;
    std::optional<QString> userId_;
    QMetaObject::Connection watching_;
};

}  // namespace zt
