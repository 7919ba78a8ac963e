/*
 * Resolves image ids to media objects, first from memory, then over HTTP, and keeps finished
 * answers in memory and in the preferences. Construction reads the address setting and then the
 * saved objects, so a lookup right after a restart can be answered without a request.
 * getMediaObjectWithRetry repeats getMediaObject with growing waits and asks the CDN itself while
 * the service still says pending. Pending answers are never stored by the lookups, which is what
 * makes the next lookup ask again.
 */
#include "core/services/media_service.h"

#include <qcoro/qcorosignal.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <memory>

#include "core/errors/app_exception.h"
#include "core/services/chat_services_log.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing key gives an undefined value, which is not a string, so it throws just like a value of
// the wrong type.
QString textOf(const QJsonObject& json, QLatin1String key) {
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        throw JsonTypeError(u"MediaObject: \""_s + key + u"\" is not a text"_s);
    }
    return value.toString();
}

MediaStatus statusFrom(const QString& text) {
    const QString lower = text.toLower();
    if (lower == "active"_L1) {
        return MediaStatus::active;
    }
    if (lower == "failed"_L1) {
        return MediaStatus::failed;
    }
    if (lower == "deleted"_L1) {
        return MediaStatus::deleted;
    }
    // Reading an unknown status as pending keeps it out of the cache, so the object is asked for
    // again rather than held as finished.
    return MediaStatus::pending;
}

QString statusName(MediaStatus status) {
    switch (status) {
        case MediaStatus::active:
            return u"active"_s;
        case MediaStatus::failed:
            return u"failed"_s;
        case MediaStatus::deleted:
            return u"deleted"_s;
        case MediaStatus::pending:
            break;
    }
    return u"pending"_s;
}

}  // namespace

MediaObject MediaObject::fromJson(const QJsonObject& json) {
    MediaObject object;
    object.imageId = textOf(json, "image_id"_L1);
    object.cdnUrl = textOf(json, "cdn_url"_L1);
    object.status = statusFrom(textOf(json, "status"_L1));
    object.expiresAt = wire::wholeNumber(json.value("expires_at"_L1));
    return object;
}

QJsonObject MediaObject::toJson() const {
    QJsonObject json{{"image_id"_L1, imageId}, {"cdn_url"_L1, cdnUrl}, {"status"_L1, statusName(status)}};
    if (expiresAt) {
        json.insert("expires_at"_L1, *expiresAt);
    }
    return json;
}

MediaService::MediaService(HttpService& http, prefs::Preferences& preferences, async::Clock* clock,
                           const dotenv::DotEnv* env)
    : http_(http), preferences_(preferences), clock_(clock ? *clock : async::defaultClock()) {
    // The address is checked before anything is loaded, so a missing setting fails at construction
    // and not at the first picture.
    baseUrl_ = (env ? *env : dotenv::env()).get(u"MEDIA_API_URL"_s, QString());
    if (baseUrl_.isEmpty()) {
        throw Exception(u"MEDIA_API_URL is missing: add MEDIA_API_URL to the environment file"_s);
    }
    loadSaved();
}

QString MediaService::storageKey(const QString& imageId) {
    return prefs::key(QString::fromLatin1(kKeyPrefix), imageId);
}

void MediaService::loadSaved() {
    // Trouble with saved entries is logged and does not fail construction. The try surrounds the
    // whole loop: the first unreadable entry ends the loading, and those read before it stay in
    // use.
    try {
        for (const QString& key : preferences_.keys()) {
            const std::optional<QString> imageId = prefs::idFromKey(QString::fromLatin1(kKeyPrefix), key);
            if (!imageId) {
                continue;
            }
            const QJsonDocument doc =
                QJsonDocument::fromJson(preferences_.getString(key).value_or(QString()).toUtf8());
            if (!doc.isObject()) {
                throw Exception(key + u" is not a JSON object"_s);
            }
            const MediaObject object = MediaObject::fromJson(doc.object());
            if (object.status != MediaStatus::pending) {
                objects_.insert(*imageId, object);
            }
        }
    } catch (const std::exception& e) {
        chatServicesWarning(u"Error loading media cache from prefs: "_s + failureText(e));
    }
    if (!objects_.isEmpty()) {
        qCInfo(lcChatServices).noquote() << u"📦 Loaded %1 media objects from cache"_s.arg(objects_.size());
    }
}

// The id is taken by value because the coroutine still needs it after the request, when a caller's
// temporary could be gone.
QCoro::Task<std::optional<MediaObject>> MediaService::getMediaObject(QString imageId, int retryCount) {
    if (const auto it = objects_.constFind(imageId);
        it != objects_.constEnd() && it->status != MediaStatus::pending) {
        const MediaObject held = it.value();
        co_return held;
    }
    try {
        const HttpResponse response =
            co_await http_.get(baseUrl_ + u"/images/"_s + HttpService::pathSegment(imageId));
        if (response.statusCode == 404) {
            co_return std::nullopt;
        }
        if (response.statusCode != 200) {
            throw Exception::http(response.statusCode,
                                  u"Failed to get media object: "_s + QString::number(response.statusCode));
        }
        // A body that is not a JSON object becomes an empty object here, and fromJson then throws
        // on the missing "image_id".
        const MediaObject object =
            MediaObject::fromJson(QJsonDocument::fromJson(response.body.toUtf8()).object());
        if (object.status != MediaStatus::pending) {
            // Stored under the id that was asked for, not the one in the answer, so the next
            // lookup with the same id finds it.
            objects_.insert(imageId, object);
            preferences_.setString(
                storageKey(imageId),
                QString::fromUtf8(QJsonDocument(object.toJson()).toJson(QJsonDocument::Compact)));
        }
        co_return object;
    } catch (const std::exception& e) {
        qCWarning(lcChatServices).noquote()
            << u"❌ Error fetching media object: "_s + failureText(e) + u" (attempt %1)"_s.arg(retryCount);
        throw;
    }
}

QCoro::Task<std::optional<MediaObject>> MediaService::getMediaObjectWithRetry(QString imageId) {
    // Each round is one ask, perhaps one CDN check, and one wait. A request that throws ends the
    // whole ladder, since nothing here catches it.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::optional<MediaObject> object = co_await getMediaObject(imageId, attempt);
        if (!object) {
            // Not found ends the waiting at once; the request after the loop gives the final
            // answer.
            break;
        }
        if (object->status != MediaStatus::pending) {
            co_return object;
        }
        if (!object->cdnUrl.isEmpty()) {
            const bool served = co_await servedByCdn(object->cdnUrl);
            if (served) {
                // Only the returned copy is marked active. The cache is left alone, so a later
                // lookup still asks the service for its own status.
                MediaObject active = *object;
                active.status = MediaStatus::active;
                co_return active;
            }
        }
        // Attempt 0 waits 1 << 0 = 1 s and attempt 5 waits 32 s, 63 s in total. The upper bound of
        // 60 would first matter at attempt 6.
        co_await async::sleep(clock_, std::clamp<qint64>(qint64(1) << attempt, 1, 60) * 1000);
    }
    // The ask after the last wait. Its answer is returned as it is, even when pending, without a
    // CDN check.
    co_return co_await getMediaObject(imageId, kAttempts);
}

QCoro::Task<bool> MediaService::servedByCdn(QString cdnUrl) {
    const QUrl url(cdnUrl);
    if (!url.isValid() || (url.scheme() != "https"_L1 && url.scheme() != "http"_L1)) {
        chatServicesWarning(u"CDN check skipped: not a web address"_s);
        co_return false;
    }
    // A plain request: the CDN gets no account headers.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        http_.client().head(QNetworkRequest(url)), [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    // Declared after the reply, so it is destroyed first and cannot fire on a reply that is gone.
    // The abort makes the reply finish, which wakes the wait below.
    const std::unique_ptr<async::Timer> limit = clock_.createTimer([raw] { raw->abort(); });
    limit->startSingleShot(kHeadLimitMs);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!raw->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    limit->cancel();
    // Without an HTTP answer, as after an abort, the attribute is empty and reads as 0, so the log
    // below shows the error text instead of a status.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200) {
        co_return true;
    }
    chatServicesWarning(u"CDN check: "_s + (status ? QString::number(status) : raw->errorString()));
    co_return false;
}

// Can return a pending object when remember() put one in; getMediaObject would ask the service in
// that case.
std::optional<MediaObject> MediaService::getCachedMediaObject(const QString& imageId) const {
    const auto it = objects_.constFind(imageId);
    return it == objects_.constEnd() ? std::nullopt : std::optional<MediaObject>(it.value());
}

void MediaService::remember(const MediaObject& object) {
    objects_.insert(object.imageId, object);
}

void MediaService::clearCache() {
    // Memory is emptied before the preferences are touched, so it is clear even when removing the
    // saved entries fails.
    objects_.clear();
    try {
        for (const QString& key : preferences_.keys()) {
            if (key.startsWith(QLatin1String(kKeyPrefix))) {
                preferences_.remove(key);
            }
        }
    } catch (const std::exception& e) {
        chatServicesWarning(u"Error clearing media cache: "_s + failureText(e));
    }
}

}  // namespace zt
