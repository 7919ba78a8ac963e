#pragma once
// The one way the client reads and changes characters: between the character service and the
// persistent character cache (CharacterCacheDataSource), with a process-wide memory of deleted
// characters and a broadcast stream of every character it changed.
//
//     std::optional<Character> c = co_await repository.getCharacterCached(id);   // cache first
//     QMap<QString, std::optional<Character>> fresh = co_await repository.refreshCharacters(ids);
//     QObject::connect(&repository.changes(), &CharacterChanges::changed, this, …);
//
// Contract:
// - The two reads never fail: what could not be had is none (logged). An id the service reported
//   gone is remembered for the process (never forgotten, not even at sign-out) and never asked for
//   again. A cache entry that cannot be read counts as a miss: it is logged, dropped, fetched and
//   overwritten, so one bad entry does not hide a character until a forced refresh.
// - `refreshCharacters` reads in chunks of 50 through the batch route while the service offers it
//   (a chunk of one is a single read), then every single read at once.
// - `getCharacters` answers first and writes the cache in the background afterwards.
// - Every change stored by update, style, banner upload and clear, and duplicate is announced on
//   `changes` once its cache write is done; reads and creates announce nothing.
// - Other failures carry a fixed prefix ("Failed to update character: ") and the caught text; the
//   typed failures screens act on pass unchanged (see character_service.h).
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/services/media_service.h"
#include "features/character/data/services/character_service.h"
#include "features/character/domain/character.h"

namespace zt {

class CharacterCacheDataSource;

// The broadcast stream of changed characters: subscribers get those changed after they connected.
class CharacterChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const zt::Character& character);
};

// An avatar upload address: "upload_url", "cdn_url", "image_id", each a required text.
struct UploadUrlResponse {
    QString uploadUrl;
    QString cdnUrl;
    QString imageId;

    static UploadUrlResponse fromJson(const QJsonObject& json);
    bool operator==(const UploadUrlResponse&) const = default;
};

class CharacterRepository {
public:
    static constexpr int kChunk = CharacterService::kChunk;

    CharacterRepository(CharacterService& service, CharacterCacheDataSource& cache,
                        std::unique_ptr<CharacterChanges> changes);
    ~CharacterRepository();

    CharacterService& service() { return service_; }
    CharacterCacheDataSource& cache() { return cache_; }
    CharacterChanges& changes() { return *changes_; }

    // Whether the service reported the id gone in this process.
    static bool isGone(const QString& id);
    // Forgets every gone id: tests only.
    static void forgetGoneForTests();

    QCoro::Task<std::optional<Character>> getCharacterCached(QString id, bool forceRefresh = false);
    // Every requested id that was not already gone is a key; none means gone or not readable now.
    QCoro::Task<QMap<QString, std::optional<Character>>> refreshCharacters(QStringList ids);
    QCoro::Task<QList<Character>> getCharacters();

    QCoro::Task<Character> createCharacter(CharacterFields fields);
    QCoro::Task<Character> updateCharacter(QString id, CharacterFields fields);
    QCoro::Task<Character> updateCharacterStyle(QString id, CharacterStyleChange change);
    QCoro::Task<Character> uploadCharacterBanner(QString id, PickedFile file,
                                                 std::optional<BannerFraming> framing);
    QCoro::Task<Character> clearCharacterBanner(QString id);
    QCoro::Task<Character> duplicateCharacter(QString id, QString name, QString requestId);
    QCoro::Task<void> deleteCharacter(QString id);

    QCoro::Task<UploadUrlResponse> getAvatarUploadUrl(QString id, QString fileType);
    QCoro::Task<void> setCharacterAvatar(QString id, QString imageId);
    QCoro::Task<void> clearCharacterAvatar(QString id);
    QCoro::Task<QList<MediaObject>> listAvatarHistory(QString id);
    QCoro::Task<void> deleteAvatarImage(QString id, QString imageId);

    QCoro::Task<SlotInfo> getImageSlots(QString id);
    QCoro::Task<SlotPurchaseResult> purchaseImageSlot(QString id, int expectedCost, int packs);
    QCoro::Task<SlotInfo> getCharacterSlots();
    QCoro::Task<SlotPurchaseResult> purchaseCharacterSlots(int expectedCost, int packs);

private:
    QCoro::Task<Character> cached(QString id, QJsonObject object);
    QCoro::Task<std::optional<Character>> forcedRead(QString id);

    CharacterService& service_;
    CharacterCacheDataSource& cache_;
    std::unique_ptr<CharacterChanges> changes_;
};

}  // namespace zt
