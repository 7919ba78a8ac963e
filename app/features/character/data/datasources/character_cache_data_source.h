#pragma once
// Characters kept in the preferences store in their wire form, so character screens, speaker pickers,
// notifications and avatars can show a character before any service call:
//   "character_info_" + id   {"character": <the character's JSON object>, "cached_at": ISO-8601 local time}
//   "character_list_cache"   {"characters": [<character objects>], "cached_at": ms since 1970}
// The only field read from a character is "updated_at" (an integer): a stored character is replaced
// only by a strictly newer one, or whenever either side lacks that field.
//
// Reads are synchronous; writes are asynchronous. Nothing fails outward but getCachedCharacter (see
// there): errors go to the debug log and a failed write leaves the previous entry.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class CharacterCacheDataSource {
public:
    static constexpr QStringView kInfoPrefix = u"character_info_";
    static constexpr QStringView kListKey = u"character_list_cache";

    // `preferences` and `clock` must outlive the data source.
    explicit CharacterCacheDataSource(prefs::Preferences& preferences);
    CharacterCacheDataSource(prefs::Preferences& preferences, async::Clock& clock);

    // The entry {character, cached_at}; none when absent or unreadable.
    std::optional<QJsonObject> getCachedCharacterWithMetadata(const QString& characterId) const;
    // The entry's character; none when there is none. Throws JsonTypeError when the entry's "character"
    // is not an object.
    std::optional<QJsonObject> getCachedCharacter(const QString& characterId) const;
    QCoro::Task<void> cacheCharacter(QString characterId, QJsonObject character);
    // Id to character of every cached entry, in the store's key order.
    QMap<QString, QJsonObject> getAllCachedCharacters() const;
    // None when there is no list (an empty list stays an empty list).
    std::optional<QList<QJsonObject>> getCachedCharacterList() const;
    QCoro::Task<void> cacheCharacterList(QList<QJsonObject> characters);
    QCoro::Task<void> clearCharacterCache(QString characterId);
    // Every character entry and the list (sign-out); each removal is tried even when another fails.
    QCoro::Task<void> clearAllCaches();

    static QString infoKey(const QString& characterId);

private:
    prefs::Preferences& preferences_;
    async::Clock& clock_;
};

}  // namespace zt
