/*
 * Joins the character service, the local cache and a change notifier behind one set of coroutines.
 * Reads try the cache first unless a refresh is forced, and store what the service answers; ids
 * the service reports as gone are remembered and not asked for again by the reads by id. Edits
 * that return a character go through cached(), which stores the answer and emits `changed`.
 * Failures of single reads become none, while lists and changes throw.
 */
#include "features/character/data/services/character_repository.h"

#include <QPointer>
#include <QSet>
#include <vector>

#include "core/errors/picture_exceptions.h"
#include "core/services/chat_service_wire.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/utils/picked_file.h"
#include "features/character/data/character_log.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/models/character_model.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::rethrowGuarded;

namespace {

// One set for the whole process, shared by every repository and not tied to the lifetime of any.
// It has no lock, so access from several threads at once is not provided for.
QSet<QString>& goneIds() {
    static QSet<QString> gone;
    return gone;
}

// Keeps the order of first appearance: a, b, a, c with b gone gives a, c.
QStringList distinctLiving(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id) && !goneIds().contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Writes the characters one after another, on a later turn than the caller's; stops when the repository
// (whose `alive` object goes with it) is gone, since the cache it names need not outlive it.
QCoro::Task<> writeEach(QPointer<QObject> alive, CharacterCacheDataSource* cache, QList<Character> characters) {
    for (const Character& character : characters) {
        // Tested before each write and not just once, because the repository may be destroyed
        // while the previous write is awaited.
        if (!alive) {
            co_return;
        }
        co_await cache->cacheCharacter(character.id, characterToJson(character));
    }
}

}  // namespace

// All three texts are required; a missing one throws instead of giving a half-filled answer.
UploadUrlResponse UploadUrlResponse::fromJson(const QJsonObject& json) {
    return {wire::requireText(json, "upload_url"_L1), wire::requireText(json, "cdn_url"_L1),
            wire::requireText(json, "image_id"_L1)};
}

// Takes ownership of `changes` but only refers to the service and the cache, which must outlive
// the repository.
CharacterRepository::CharacterRepository(CharacterService& service, CharacterCacheDataSource& cache,
                                         std::unique_ptr<CharacterChanges> changes)
    : service_(service), cache_(cache), changes_(std::move(changes)) {}

CharacterRepository::~CharacterRepository() = default;

bool CharacterRepository::isGone(const QString& id) {
    return goneIds().contains(id);
}

void CharacterRepository::forgetGoneForTests() {
    goneIds().clear();
}

// ---- Reading ----

QCoro::Task<std::optional<Character>> CharacterRepository::getCharacterCached(QString id, bool forceRefresh) {
    // Comes before everything else, so even a forced refresh does not ask again for an id known to
    // be gone.
    if (goneIds().contains(id)) {
        co_return std::nullopt;
    }
    if (!forceRefresh) {
        // The failure is carried out of the handler in a flag because C++ does not allow co_await
        // inside a catch block.
        bool unreadable = false;
        try {
            if (const std::optional<QJsonObject> entry = cache_.getCachedCharacter(id)) {
                Character character = characterFromJson(*entry);
                characterLog(u"📦 Using cached character "_s + character.name);
                co_return character;
            }
        } catch (...) {
            characterLog(u"Failed to get character info: "_s + failureText(std::current_exception()));
            unreadable = true;
        }
        if (unreadable) {
            // The cache keeps an entry unless the new copy is newer; an unreadable one must go first.
            co_await cache_.clearCharacterCache(id);
        }
    }
    std::optional<Character> fetched = co_await forcedRead(id);
    co_return fetched;
}

// Gives none for any failure, but only CharacterGoneException marks the id as gone. After a
// network error, for example, the next call asks the service again.
QCoro::Task<std::optional<Character>> CharacterRepository::forcedRead(QString id) {
    try {
        characterLog(u"🌐 Fetching character "_s + id + u" from API"_s);
        const QJsonObject object = co_await service_.getCharacter(id);
        // Decoded before it is cached, so an answer that cannot be read does not reach the store.
        // The object is cached as received, which also keeps keys the model does not know.
        Character character = characterFromJson(object);
        co_await cache_.cacheCharacter(id, object);
        co_return character;
    } catch (const CharacterGoneException&) {
        goneIds().insert(id);
    } catch (...) {
        characterLog(u"Failed to get character info: "_s + failureText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Reads in batches where possible and collects in `singly` whatever still needs a request of its
// own: chunks that were too small or whose batch failed, and ids a batch left unanswered. In the
// result, none stands for an id that is gone as well as for one whose read failed.
QCoro::Task<QMap<QString, std::optional<Character>>> CharacterRepository::refreshCharacters(QStringList ids) {
    // Ids already known to be gone are dropped here and not requested, so a caller must not count
    // on finding a key for each id it passed.
    const QStringList wanted = distinctLiving(ids);
    QMap<QString, std::optional<Character>> result;
    QStringList singly;
    for (qsizetype from = 0; from < wanted.size(); from += kChunk) {
        const QStringList chunk = wanted.mid(from, kChunk);
        // Asked anew for each chunk, since an earlier one may have switched the route off. With 2
        // * kChunk + 1 ids the last chunk holds a single id, which is read singly.
        if (chunk.size() < 2 || !CharacterService::batchRouteAvailable()) {
            singly.append(chunk);
            continue;
        }
        std::optional<CharacterBatch> batch;
        try {
            batch = co_await service_.getCharacterBatch(chunk);
        } catch (const CharacterBatchUnsupported&) {
            // The switch is static, so it holds beyond this call and this repository. Other errors
            // below affect only the current chunk, and the next one tries the batch again.
            CharacterService::switchBatchRouteOff();
        } catch (...) {
            characterWarning(u"⚠️ Character batch failed, reading one by one: "_s +
                             failureText(std::current_exception()));
        }
        if (!batch) {
            singly.append(chunk);
            continue;
        }
        for (const QJsonObject& object : batch->characters) {
            std::optional<Character> character;
            try {
                character = characterFromJson(object);
            } catch (...) {
                characterLog(u"Failed to read a character from the batch: "_s +
                             failureText(std::current_exception()));
                // The id stays out of `result`, so the check after the loops sends it to a single
                // read.
                continue;
            }
            co_await cache_.cacheCharacter(character->id, object);
            result.insert(character->id, character);
        }
        for (const QString& id : batch->missing) {
            goneIds().insert(id);
            result.insert(id, std::nullopt);
        }
        // Catches ids that came back neither as a readable character nor as missing.
        for (const QString& id : chunk) {
            if (!result.contains(id)) {
                singly.append(id);
            }
        }
    }
    // A QCoro task starts running when it is created, so this loop puts all the single reads under
    // way together instead of one after another.
    std::vector<QCoro::Task<std::optional<Character>>> reads;
    reads.reserve(singly.size());
    for (const QString& id : singly) {
        reads.push_back(getCharacterCached(id, true));
    }
    // Awaited in the order of `singly`, so index i pairs each answer with its id whichever
    // finishes first. A failed read yields none and does not stop the others.
    for (qsizetype i = 0; i < singly.size(); ++i) {
        const std::optional<Character> character = co_await std::move(reads[i]);
        result.insert(singly[i], character);
    }
    co_return result;
}

QCoro::Task<QList<Character>> CharacterRepository::getCharacters() {
    QList<Character> characters;
    try {
        const QList<QJsonObject> objects = co_await service_.getCharacters();
        // One unreadable character fails the whole list, unlike in refreshCharacters, where it is
        // only read again singly.
        for (const QJsonObject& object : objects) {
            characters.append(characterFromJson(object));
        }
    } catch (...) {
        throw Exception(u"Failed to get characters: "_s + failureText(std::current_exception()),
                        chatwire::kindOf(std::current_exception()));
    }
    // The list is answered first; the cache learns it on a later turn, one character after another. The
    // write is queued on the repository's own object, so a repository gone by then takes it along rather
    // than leaving it to write through a cache that may be gone too.
    CharacterCacheDataSource* cache = &cache_;
    // `changes_` stands in for the repository's lifetime: it is owned by the repository and is a
    // QObject, which QPointer needs in order to become null on destruction.
    QPointer<QObject> alive = changes_.get();
    // Everything is captured by value because this coroutine has finished by the time the call
    // runs. Qt drops the queued call if the context object is destroyed first; `alive` covers the
    // time after the writing has begun.
    QMetaObject::invokeMethod(
        changes_.get(),
        [alive, cache, characters] { async::detach(writeEach(alive, cache, characters), u"Characters"_s); },
        Qt::QueuedConnection);
    co_return characters;
}

// ---- Changing ----

QCoro::Task<Character> CharacterRepository::cached(QString id, QJsonObject object) {
    // The write is awaited before the signal, so a listener that turns to the cache does not run
    // ahead of it. The cache still applies its own rule and may keep a stored copy that is not
    // older.
    co_await cache_.cacheCharacter(id, object);
    Character character = characterFromJson(object);
    Q_EMIT changes_->changed(character);
    co_return character;
}

// Unlike the edits below, this neither writes the cache nor emits `changed`; the caller gets the
// new character only as the result.
QCoro::Task<Character> CharacterRepository::createCharacter(CharacterFields fields) {
    try {
        const QJsonObject object = co_await service_.createCharacter(std::move(fields));
        co_return characterFromJson(object);
    } catch (...) {
        // Has to leave by throwing, since no co_return follows it. The same holds for the other
        // handlers of this kind that end a coroutine with a result.
        rethrowGuarded<SlotLimitReachedException, ContentRefusalException>(u"Failed to create character: "_s);
    }
}

QCoro::Task<Character> CharacterRepository::updateCharacter(QString id, CharacterFields fields) {
    try {
        const QJsonObject object = co_await service_.updateCharacter(id, std::move(fields));
        // Inside the try, so a failure to decode the answer takes the same path as a failed
        // request.
        Character character = co_await cached(id, object);
        co_return character;
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to update character: "_s);
    }
}

// Has no handler, so exceptions of the service reach the caller unchanged; the two banner methods
// and duplicateCharacter do the same.
QCoro::Task<Character> CharacterRepository::updateCharacterStyle(QString id, CharacterStyleChange change) {
    const QJsonObject object = co_await service_.updateCharacterStyle(id, std::move(change));
    Character character = co_await cached(id, object);
    co_return character;
}

QCoro::Task<Character> CharacterRepository::uploadCharacterBanner(QString id, PickedFile file,
                                                                  std::optional<BannerFraming> framing) {
    const QJsonObject object = co_await service_.uploadCharacterBanner(id, std::move(file), framing);
    Character character = co_await cached(id, object);
    co_return character;
}

QCoro::Task<Character> CharacterRepository::clearCharacterBanner(QString id) {
    const QJsonObject object = co_await service_.clearCharacterBanner(id);
    Character character = co_await cached(id, object);
    co_return character;
}

QCoro::Task<Character> CharacterRepository::duplicateCharacter(QString id, QString name, QString requestId) {
    const QJsonObject object = co_await service_.duplicateCharacter(id, name, requestId);
    // The answer describes the copy, so it must be cached under its own id; using `id` would put
    // the copy in the original's entry.
    const QString newId = wire::requireText(object, "character_id"_L1);
    Character character = co_await cached(newId, object);
    co_return character;
}

QCoro::Task<void> CharacterRepository::deleteCharacter(QString id) {
    try {
        co_await service_.deleteCharacter(id);
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete character: "_s);
    }
    // Reached only when the service has deleted the character; after a failure the cached copy
    // stays. Without this step an unforced read would go on answering with the deleted character.
    co_await cache_.clearCharacterCache(id);
}

QCoro::Task<UploadUrlResponse> CharacterRepository::getAvatarUploadUrl(QString id, QString fileType) {
    try {
        const QJsonObject answer = co_await service_.getAvatarUploadUrl(id, fileType);
        // Decoded inside the try, so an incomplete answer is reported as a failed request for the
        // URL.
        co_return UploadUrlResponse::fromJson(answer);
    } catch (...) {
        rethrowGuarded<SlotLimitReachedException>(u"Failed to get avatar upload URL: "_s);
    }
}

// Returns no character, writes no cache entry and emits no `changed`. An unforced read may
// therefore still give the copy stored before; the same goes for clearCharacterAvatar.
QCoro::Task<void> CharacterRepository::setCharacterAvatar(QString id, QString imageId) {
    try {
        co_await service_.setCharacterAvatar(id, imageId);
    } catch (...) {
        rethrowGuarded<AnimatedPictureCreditsException, PictureNotAllowedException>(
            u"Failed to set character avatar: "_s);
    }
}

QCoro::Task<void> CharacterRepository::clearCharacterAvatar(QString id) {
    try {
        co_await service_.clearCharacterAvatar(id);
    } catch (...) {
        rethrowGuarded<>(u"Failed to clear character avatar: "_s);
    }
}

QCoro::Task<QList<MediaObject>> CharacterRepository::listAvatarHistory(QString id) {
    try {
        const QList<QJsonValue> images = co_await service_.listAvatarHistory(id);
        QList<MediaObject> objects;
        for (const QJsonValue& image : images) {
            // A single element that is no object fails the whole history; nothing is skipped.
            if (!image.isObject()) {
                wire::typeError("images"_L1, "a list of objects");
            }
            objects.append(MediaObject::fromJson(image.toObject()));
        }
        co_return objects;
    } catch (...) {
        rethrowGuarded<>(u"Failed to list avatar history: "_s);
    }
}

QCoro::Task<void> CharacterRepository::deleteAvatarImage(QString id, QString imageId) {
    try {
        co_await service_.deleteAvatarImage(id, imageId);
    } catch (...) {
        rethrowGuarded<>(u"Failed to delete avatar image: "_s);
    }
}

// The slot methods from here on pass the service's answer through: nothing is cached and errors
// keep their type.
QCoro::Task<SlotInfo> CharacterRepository::getImageSlots(QString id) {
    SlotInfo info = co_await service_.getImageSlots(id);
    co_return info;
}

QCoro::Task<SlotPurchaseResult> CharacterRepository::purchaseImageSlot(QString id, int expectedCost,
                                                                       int packs) {
    SlotPurchaseResult result = co_await service_.purchaseImageSlot(id, expectedCost, packs);
    co_return result;
}

QCoro::Task<SlotInfo> CharacterRepository::getCharacterSlots() {
    SlotInfo info = co_await service_.getCharacterSlots();
    co_return info;
}

QCoro::Task<SlotPurchaseResult> CharacterRepository::purchaseCharacterSlots(int expectedCost, int packs) {
    SlotPurchaseResult result = co_await service_.purchaseCharacterSlots(expectedCost, packs);
    co_return result;
}

}  // namespace zt
