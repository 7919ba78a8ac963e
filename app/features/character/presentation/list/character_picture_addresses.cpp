/*
 * Answers picture addresses from its own table, then from the media cache, and otherwise starts
 * one background read per image id. A successful read fills the table and emits resolved, so the
 * host's next request is answered at once.
 */
#include "features/character/presentation/list/character_picture_addresses.h"

#include "core/services/media_service.h"
#include "features/character/domain/character.h"
#include "libs/async/detach.h"

namespace zt {

CharacterPictureAddresses::CharacterPictureAddresses(MediaService* media, QObject* parent)
    : QObject(parent), media_(media) {}

bool CharacterPictureAddresses::shows(const MediaObject& object) {
    // A picture still being processed, failed or deleted has nothing to show yet.
    return object.status == MediaStatus::active && !object.cdnUrl.isEmpty();
}

std::optional<QString> CharacterPictureAddresses::of(const Character& character) {
    return ofImage(character.avatarImageId);
}

std::optional<QString> CharacterPictureAddresses::ofImage(const std::optional<QString>& imageId) {
    const QString id = imageId.value_or(QString());
    if (id.isEmpty() || media_ == nullptr) {
        return std::nullopt;
    }
    if (const auto it = urls_.constFind(id); it != urls_.constEnd()) {
        return *it;
    }
    // A pending cache entry falls through to the background read, which waits for it.
    if (const std::optional<MediaObject> cached = media_->getCachedMediaObject(id);
        cached && cached->status != MediaStatus::pending) {
        if (!shows(*cached)) {
            return std::nullopt;  // failed or gone: the initial stays
        }
        urls_.insert(id, cached->cdnUrl);
        return cached->cdnUrl;
    }
    if (!asked_.contains(id)) {
        // Marked before the read starts and not unmarked, so repeated row builds do not start
        // another.
        asked_.insert(id);
        async::detach(resolve(id), QStringLiteral("CharacterPicture"));
    }
    return std::nullopt;
}

QCoro::Task<> CharacterPictureAddresses::resolve(QString imageId) {
    // The host may be destroyed during the wait; self is checked before members are used again.
    const QPointer<CharacterPictureAddresses> self(this);
    MediaService* media = media_;
    std::optional<MediaObject> object;
    try {
        QCoro::Task<std::optional<MediaObject>> reading = media->getMediaObjectWithRetry(imageId);
        object = co_await std::move(reading);
    } catch (...) {
    }
    if (!self || !object || !shows(*object)) {
        co_return;
    }
    // Stored before the signal, because a host rebuilding its rows in response asks for this
    // address immediately.
    urls_.insert(imageId, object->cdnUrl);
    Q_EMIT resolved(imageId);
}

}  // namespace zt
