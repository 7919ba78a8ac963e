/*
 * Stores characters as JSON text in the preferences store and reads them back. Each read goes
 * through one decoder that turns missing or malformed text into none, and each write wraps the
 * data in an object together with the time of writing. Writing a single character first reads the
 * stored copy and compares the two "updated_at" values, so an older answer arriving late does not
 * overwrite a newer one. Single characters and the list live under separate keys and do not update
 * each other.
 */
#include "features/character/data/datasources/character_cache_data_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

#include "core/storage/cache_log.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

using namespace Qt::StringLiterals;

// Absent text is an ordinary miss and is not logged; malformed text and JSON whose top level is no
// object are logged with the prefix in `diagnostic`. All three give none.
std::optional<QJsonObject> decodeObject(const std::optional<QString>& text, const char* diagnostic) {
    if (!text) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // The second test is needed because valid JSON may still be an array: "[1]" parses without
    // error but is refused here.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcCache).noquote() << QLatin1String(diagnostic) + (error.error != QJsonParseError::NoError
                                                                       ? error.errorString()
                                                                       : u"not an object"_s);
        return std::nullopt;
    }
    return document.object();
}

QString encode(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "updated_at" as an integer; none when absent. Throws for a value that is not a whole number.
std::optional<qint64> updatedAt(const QJsonObject& character) {
    const QJsonValue v = character.value("updated_at"_L1);
    if (wire::isAbsent(v)) {
        return std::nullopt;
    }
    if (auto whole = wire::wholeNumber(v)) {
        return whole;
    }
    throw JsonTypeError(u"updated_at is not an integer"_s);
}

}  // namespace

// Delegates to the constructor below, which lets a caller choose the clock behind "cached_at".
CharacterCacheDataSource::CharacterCacheDataSource(prefs::Preferences& preferences)
    : CharacterCacheDataSource(preferences, async::defaultClock()) {}

CharacterCacheDataSource::CharacterCacheDataSource(prefs::Preferences& preferences, async::Clock& clock)
    : preferences_(preferences), clock_(clock) {}

QString CharacterCacheDataSource::infoKey(const QString& characterId) {
    return prefs::key(kInfoPrefix, characterId);
}

std::optional<QJsonObject> CharacterCacheDataSource::getCachedCharacterWithMetadata(
    const QString& characterId) const {
    return decodeObject(preferences_.getString(infoKey(characterId)), "Error loading cached character: ");
}

std::optional<QJsonObject> CharacterCacheDataSource::getCachedCharacter(const QString& characterId) const {
    const auto entry = getCachedCharacterWithMetadata(characterId);
    // An entry without "character" counts as a miss, while one whose "character" has the wrong
    // type throws further down.
    if (!entry || !entry->contains("character"_L1)) {
        return std::nullopt;
    }
    const QJsonValue character = entry->value("character"_L1);
    if (!character.isObject()) {
        throw JsonTypeError(u"the cached character is not an object"_s);
    }
    return character.toObject();
}

// The body awaits nothing, so no other coroutine of the same thread can slip in between the
// comparison and the write.
QCoro::Task<void> CharacterCacheDataSource::cacheCharacter(QString characterId, QJsonObject character) {
    try {
        const auto current = getCachedCharacter(characterId);
        // Read even when nothing is stored, so a character whose "updated_at" is not a whole
        // number throws here and is not written at all.
        const auto incoming = updatedAt(character);
        if (current) {
            const auto stored = updatedAt(*current);
            // With 100 stored, an incoming 100 or 99 ends here and 101 goes on to the write. If
            // either side has no "updated_at" there is nothing to compare and the incoming copy
            // wins.
            if (stored && incoming && *stored >= *incoming) {
                co_return;  // only a strictly newer copy replaces the stored one
            }
        }
        qCDebug(lcCache).noquote() << "Caching character info for " + characterId;
        const QJsonObject entry{{"character"_L1, character},
                                {"cached_at"_L1, clock_.now().toString(Qt::ISODateWithMs)}};
        preferences_.setString(infoKey(characterId), encode(entry));
    } catch (const std::exception& e) {
        // Also reached when the stored entry itself cannot be read, which leaves that entry in
        // place. Such an entry has to be removed with clearCharacterCache before a new copy can
        // take its place.
        qCDebug(lcCache).noquote() << "Error caching character: " + QString::fromUtf8(e.what());
    }
}

QMap<QString, QJsonObject> CharacterCacheDataSource::getAllCachedCharacters() const {
    QMap<QString, QJsonObject> all;
    try {
        for (const QString& key : preferences_.keys()) {
            // Gives none for a key that does not belong to a character entry, so other preferences
            // in the same store are passed over.
            const auto id = prefs::idFromKey(kInfoPrefix, key);
            if (!id) {
                continue;
            }
            if (auto character = getCachedCharacter(*id)) {
                all.insert(*id, *character);
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << "Error loading all cached characters: " + QString::fromUtf8(e.what());
    }
    return all;
}

std::optional<QList<QJsonObject>> CharacterCacheDataSource::getCachedCharacterList() const {
    const auto entry =
        decodeObject(preferences_.getString(kListKey.toString()), "Error loading cached character list: ");
    // A missing "characters" yields an undefined value, which is no array, so it ends here too. An
    // empty array passes and becomes an empty list.
    if (!entry || !entry->value("characters"_L1).isArray()) {
        return std::nullopt;
    }
    QList<QJsonObject> characters;
    for (const QJsonValue& character : entry->value("characters"_L1).toArray()) {
        // Elements that are no objects are dropped without failing the rest: an array of two
        // objects and a number gives two characters.
        if (character.isObject()) {
            characters.append(character.toObject());
        }
    }
    return characters;
}

QCoro::Task<void> CharacterCacheDataSource::cacheCharacterList(QList<QJsonObject> characters) {
    try {
        QJsonArray array;
        for (const QJsonObject& character : characters) {
            array.append(character);
        }
        // The time here is a number of milliseconds, unlike the ISO text in a single character's
        // entry; readers of "cached_at" must not mix the two.
        const QJsonObject entry{{"characters"_L1, array}, {"cached_at"_L1, clock_.nowMs()}};
        preferences_.setString(kListKey.toString(), encode(entry));
    } catch (const std::exception& e) {
        qCDebug(lcCache).noquote() << "Error caching character list: " + QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<void> CharacterCacheDataSource::clearCharacterCache(QString characterId) {
    preferences_.remove(infoKey(characterId));
    co_return;
}

QCoro::Task<void> CharacterCacheDataSource::clearAllCaches() {
    for (const QString& key : preferences_.keys()) {
        if (key.startsWith(kInfoPrefix)) {
            preferences_.remove(key);
        }
    }
    // The list key does not start with kInfoPrefix, so the loop above leaves it and it needs its
    // own removal.
    preferences_.remove(kListKey.toString());
    co_return;
}

}  // namespace zt
