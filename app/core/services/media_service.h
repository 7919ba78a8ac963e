#pragma once
// Media objects: what an image id (an avatar, a character picture) resolves to on the media
// interface (MEDIA_API_URL): its CDN address and processing status.
//
//     std::optional<MediaObject> object = co_await media.getMediaObjectWithRetry(imageId);
//
// Finished objects (any status but pending) are answered from memory without a request; they are
// also kept under "media_object_<imageId>" and read back once at construction, so pictures resolve
// after a restart. Objects still being processed are asked for again: up to six attempts with waits
// of 1, 2, 4, 8, 16 and 32 s on the injectable clock, each pending answer with a CDN address first
// checked with a plain HEAD (no account headers, 2 s at most) whose 200 means the picture is served.
// Not found is none; other statuses and transport failures reach the caller. Construction fails
// without MEDIA_API_URL. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}
namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class HttpService;

enum class MediaStatus { pending, active, failed, deleted };

struct MediaObject {
    QString imageId;
    QString cdnUrl;
    MediaStatus status = MediaStatus::pending;
    std::optional<qint64> expiresAt;

    // Throws JsonTypeError unless "image_id", "cdn_url" and "status" are texts. The status is read in
    // any letter case; an unknown one reads as pending.
    static MediaObject fromJson(const QJsonObject& json);
    // The status as its lower-case name; "expires_at" only when known.
    QJsonObject toJson() const;

    bool operator==(const MediaObject&) const = default;
};

class MediaService {
public:
    static constexpr int kAttempts = 6;
    static constexpr qint64 kHeadLimitMs = 2000;
    static constexpr const char* kKeyPrefix = "media_object_";

    // The clock defaults to the composition root's, the environment to the process's settings.
    MediaService(HttpService& http, prefs::Preferences& preferences, async::Clock* clock = nullptr,
                 const dotenv::DotEnv* env = nullptr);

    static QString storageKey(const QString& imageId);

    // None when the service does not know the image. `retryCount` only reaches the log.
    QCoro::Task<std::optional<MediaObject>> getMediaObject(QString imageId, int retryCount = 0);
    QCoro::Task<std::optional<MediaObject>> getMediaObjectWithRetry(QString imageId);
    std::optional<MediaObject> getCachedMediaObject(const QString& imageId) const;
    // Holds the object in memory (not saved).
    void remember(const MediaObject& object);
    // Empties memory and removes every saved object.
    void clearCache();

    const QString& baseUrl() const { return baseUrl_; }

private:
    QCoro::Task<bool> servedByCdn(QString cdnUrl);
    void loadSaved();

    HttpService& http_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    QString baseUrl_;
    QHash<QString, MediaObject> objects_;
};

}  // namespace zt
