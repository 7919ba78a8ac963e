/*
 * Sends profile changes to the service and, once a new username or picture has been accepted,
 * copies it into the cached profile. A picture takes several requests: get an upload address, send
 * the file there, then set the image by its id, repeating that last step while the image is being
 * processed. Username and picture failures are sorted into exception types the caller can tell
 * apart, while the locale and Apple Ads calls report failure through their return value.
 */
#include "features/profile/data/profile_service.h"

#include <QJsonDocument>
#include <QJsonValue>

#include "core/errors/app_exception.h"
#include "core/errors/picture_exceptions.h"
#include "core/services/auth/auth_service.h"
#include "core/services/http_service.h"
#include "core/utils/file_utils.h"
#include "features/profile/data/profile_update_exception.h"
#include "features/profile/profile_log.h"
#include "libs/async/clock.h"
#include "libs/async/sleep.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QString textOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The switch has no default, so compilers that check enum switches can point out a newly added
// kind. The value unknown leaves the switch and shares the final return.
QString errorName(ProfileUpdateError error) {
    switch (error) {
        case ProfileUpdateError::usernameEmpty:
            return u"usernameEmpty"_s;
        case ProfileUpdateError::usernameInvalid:
            return u"usernameInvalid"_s;
        case ProfileUpdateError::usernameTaken:
            return u"usernameTaken"_s;
        case ProfileUpdateError::usernameTooLong:
            return u"usernameTooLong"_s;
        case ProfileUpdateError::unknown:
            break;
    }
    return u"unknown"_s;
}

ProfileUpdateException updateFailure(ProfileUpdateError error) {
    return ProfileUpdateException(error, errorName(error));
}

// A missing key, a null and a value that isn't a string all give none, while an empty string stays
// an empty string. The store methods use this to hand absent fields back as absent.
std::optional<QString> optionalText(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A username failure as ProfileUpdateException: its own kind, else unknown.
[[noreturn]] void rethrowAsUpdateFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProfileUpdateException&) {
        throw;
    } catch (const std::exception& e) {
        qCDebug(lcProfile) << "[ProfileService] updateUsername failed:" << e.what();
    } catch (...) {
    }
    // Reached from both handlers above. The original message goes to the log at most; the caller
    // sees only the kind unknown.
    throw updateFailure(ProfileUpdateError::unknown);
}

// The two picture refusals pass as they are; anything else is wrapped.
[[noreturn]] void rethrowAsPictureFailure(const std::exception_ptr& failure) {
    try {
        // Handlers are tried in order, so the two specific ones have to stand before
        // std::exception. Something that isn't a std::exception matches none of them and leaves
        // with its own type.
        std::rethrow_exception(failure);
    } catch (const AnimatedPictureCreditsException&) {
        throw;
    } catch (const PictureNotAllowedException&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(u"Failed to upload and set profile picture: "_s + textOf(e));
    }
}

// Tells a refusal worth repeating from a final one. The status is available only as text:
// setProfilePicture puts "400 - " and the body into its message, and this searches for "400".
// Changing that message would end the repeats. The two picture refusals are final whatever their
// text says.
bool stillProcessing(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AnimatedPictureCreditsException&) {
        return false;
    } catch (const PictureNotAllowedException&) {
        return false;
    } catch (const std::exception& e) {
        return textOf(e).contains(QLatin1String("400"));
    } catch (...) {
    }
    return false;
}

QString statusText(const HttpResponse& response) {
    return QString::number(response.statusCode) + u" - "_s + response.body;
}

}  // namespace

ProfilePictureUploadInfo ProfilePictureUploadInfo::fromJson(const QJsonObject& json) {
    // A missing key reads as undefined, so it fails in the same way as a value of another type. An
    // empty string is accepted.
    auto required = [&json](const char* key) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isString()) {
            throw Exception(u"\"%1\" is not a string"_s.arg(QLatin1String(key)));
        }
        return value.toString();
    };
    ProfilePictureUploadInfo info;
    info.uploadUrl = required("upload_url");
    info.cdnUrl = required("cdn_url");
    info.imageId = required("image_id");
    return info;
}

bool AuthProfileCache::isSocialSignIn() const {
    return auth_.isSocialSignInUser();
}

QCoro::Task<void> AuthProfileCache::updateSocialName(QString name) {
    co_await auth_.updateSocialUserName(std::move(name));
}

QCoro::Task<void> AuthProfileCache::updateSocialPicture(QString picture) {
    co_await auth_.updateSocialUserPicture(std::move(picture));
}

QCoro::Task<std::optional<QJsonObject>> AuthProfileCache::read() {
    co_return co_await auth_.getCachedUserProfile();
}

QCoro::Task<void> AuthProfileCache::write(QString email, bool hasPasswordSet, std::optional<QString> name,
                                          std::optional<QString> picture, QString userId,
                                          std::optional<QString> username) {
    co_await auth_.cacheUserProfile(std::move(email), hasPasswordSet, std::move(name), std::move(picture),
                                    std::move(userId), std::move(username));
}

// A null clock selects the default one. The cache may be null, which turns the store methods into
// no-ops, and an empty refreshBalance is skipped.
ProfileService::ProfileService(BalanceRefresher refreshBalance, HttpService& http,
                               std::shared_ptr<OwnProfileCache> cache, async::Clock* clock)
    : refreshBalance_(std::move(refreshBalance)),
      http_(http),
      cache_(std::move(cache)),
      clock_(clock ? *clock : async::defaultClock()),
      baseUrl_(dotenv::env().get(u"PROFILE_API_URL"_s, QString())) {}

QString ProfileService::url(const char* path) const {
    return baseUrl_ + QLatin1String(path);
}

// Whatever is thrown in the try block comes out as ProfileUpdateException: 409 as usernameTaken,
// 400 as usernameInvalid, the rest as unknown. The cache update is inside the block too, so a 200
// followed by a cache failure is also reported as unknown.
QCoro::Task<void> ProfileService::updateUsername(QString username) {
    std::exception_ptr failure;
    try {
        const QJsonObject body{{u"username"_s, username}};
        const HttpResponse response = co_await http_.put(url("/profile/username"), body);
        if (response.statusCode == 409) {
            throw updateFailure(ProfileUpdateError::usernameTaken);
        }
        if (response.statusCode == 400) {
            throw updateFailure(ProfileUpdateError::usernameInvalid);
        }
        if (response.statusCode != 200) {
            qCDebug(lcProfile) << "[ProfileService] updateUsername failed:" << response.statusCode;
            throw updateFailure(ProfileUpdateError::unknown);
        }
        co_await storeUsername(username);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rethrowAsUpdateFailure(failure);
    }
}

// Runs only after the service has accepted the name. For a social sign-in just the name is
// updated; otherwise the cached profile is read and written again with its other fields carried
// over.
QCoro::Task<void> ProfileService::storeUsername(QString username) {
    if (!cache_) {
        co_return;
    }
    if (cache_->isSocialSignIn()) {
        co_await cache_->updateSocialName(username);
        co_return;
    }
    const std::optional<QJsonObject> cached = co_await cache_->read();
    // With no cached profile there is nothing to carry over, and none is created from the name
    // alone.
    if (!cached) {
        co_return;
    }
    // The new name goes in twice, as name and as username. Missing fields get plain defaults: no
    // "hasPasswordSet" becomes false, no "email" an empty string.
    co_await cache_->write(cached->value(QLatin1String("email")).toString(),
                           cached->value(QLatin1String("hasPasswordSet")).toBool(false), username,
                           optionalText(*cached, "picture"),
                           cached->value(QLatin1String("userId")).toString(QString()), username);
}

// The exceptions thrown in the try block are caught by its own handler as well, so a bad status,
// an unreadable answer and a transport failure all arrive with the same leading text.
QCoro::Task<ProfilePictureUploadInfo> ProfileService::getProfilePictureUploadUrl(QString fileType) {
    try {
        const QJsonObject body{{u"file_type"_s, fileType}};
        const HttpResponse response = co_await http_.post(url("/profile/picture/upload-url"), body);
        if (response.statusCode != 200) {
            throw Exception(u"Failed to get upload URL: "_s + statusText(response));
        }
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8(), &error);
        // Text that can't be parsed gives a null document, so this one check covers broken JSON as
        // well as valid JSON of another shape, such as an array.
        if (!json.isObject()) {
            throw Exception(u"not a JSON object"_s);
        }
        co_return ProfilePictureUploadInfo::fromJson(json.object());
    } catch (const std::exception& e) {
        qCDebug(lcProfile) << "[ProfileService] getProfilePictureUploadUrl failed";
        throw Exception(u"Failed to get profile picture upload URL: "_s + textOf(e));
    }
}

QCoro::Task<void> ProfileService::uploadProfilePictureToS3(QString uploadUrl, PickedFile file,
                                                           QString contentType) {
    try {
        co_await FileUtils::uploadToUrl(std::move(uploadUrl), std::move(file), std::move(contentType));
    } catch (const std::exception& e) {
        // The address carries the permission: only the operation is logged.
        qCDebug(lcProfile) << "[ProfileService] uploadProfilePictureToS3 failed";
        throw Exception(u"Failed to upload profile picture to S3: "_s + textOf(e));
    }
}

// Only the request is inside the try block. The status checks come after it, so the two picture
// exceptions leave with their own types and aren't rewrapped as a transport failure.
QCoro::Task<void> ProfileService::setProfilePicture(QString imageId) {
    HttpResponse response;
    std::optional<QString> transport;
    try {
        const QJsonObject body{{u"image_id"_s, imageId}};
        response = co_await http_.put(url("/profile/picture"), body);
    } catch (const std::exception& e) {
        transport = textOf(e);
    }
    if (transport) {
        qCDebug(lcProfile) << "[ProfileService] setProfilePicture failed to reach the service";
        throw Exception(u"Failed to set profile picture: "_s + *transport);
    }
    if (response.statusCode == 402) {
        throw AnimatedPictureCreditsException();
    }
    // Has to come before the general status check, which would turn the refusal into a plain
    // Exception; the upload could then no longer recognise it as final.
    if (PictureNotAllowedException::isIn(response.statusCode, response.body.toUtf8())) {
        throw PictureNotAllowedException();
    }
    if (response.statusCode != 200) {
        // The status stays inside the text: the upload's retry reads it.
        qCDebug(lcProfile) << "[ProfileService] setProfilePicture failed:" << response.statusCode;
        throw Exception(u"Failed to set profile picture: "_s + statusText(response));
    }
    // Reached only after a 200, so a refused picture doesn't trigger a refresh.
    if (refreshBalance_) {
        refreshBalance_();
    }
}

// Gives the picture's public address only when every step has succeeded, the cache update
// included. The two picture refusals reach the caller unchanged, and other standard exceptions are
// wrapped with their text kept.
QCoro::Task<QString> ProfileService::uploadAndSetProfilePicture(PickedFile file,
                                                                std::optional<QString> mimeType) {
    std::exception_ptr failure;
    QString cdnUrl;
    try {
        // An absent or empty type counts as JPEG. The same value is used to request the address
        // and to send the file, so the two agree.
        const QString type = mimeType && !mimeType->isEmpty() ? *mimeType : u"image/jpeg"_s;
        const ProfilePictureUploadInfo info = co_await getProfilePictureUploadUrl(type);
        co_await uploadProfilePictureToS3(info.uploadUrl, std::move(file), type);
        for (int attempt = 1;; ++attempt) {
            // The wait comes before the first attempt as well, giving the service time to process
            // the file. If kPictureSetAttempts were 3, a lasting 400 would mean three waits and
            // three requests, and the third refusal would be passed on.
            co_await async::sleep(clock_, kPictureSetWaitMs);
            std::exception_ptr refused;
            try {
                co_await setProfilePicture(info.imageId);
            } catch (...) {
                // C++ doesn't allow co_await inside a handler, so the failure is carried out of it
                // and judged below, where the loop can go on to its next wait.
                refused = std::current_exception();
            }
            if (!refused) {
                break;
            }
            // The service answers 400 while it still processes the uploaded image.
            if (!stillProcessing(refused) || attempt >= kPictureSetAttempts) {
                // Lands in the outer handler, so a refusal here is sorted by
                // rethrowAsPictureFailure like a failure of the earlier steps.
                std::rethrow_exception(refused);
            }
        }
        co_await storePicture(info.cdnUrl);
        cdnUrl = info.cdnUrl;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcProfile) << "[ProfileService] uploadAndSetProfilePicture failed";
        rethrowAsPictureFailure(failure);
    }
    co_return cdnUrl;
}

// The counterpart of storeUsername for the picture. Here name and username are carried over
// separately, and either one stays absent if the cached profile lacks it.
QCoro::Task<void> ProfileService::storePicture(QString picture) {
    if (!cache_) {
        co_return;
    }
    if (cache_->isSocialSignIn()) {
        co_await cache_->updateSocialPicture(picture);
        co_return;
    }
    const std::optional<QJsonObject> cached = co_await cache_->read();
    if (!cached) {
        co_return;
    }
    co_await cache_->write(
        cached->value(QLatin1String("email")).toString(),
        cached->value(QLatin1String("hasPasswordSet")).toBool(false), optionalText(*cached, "name"), picture,
        cached->value(QLatin1String("userId")).toString(QString()), optionalText(*cached, "username"));
}

// There is no try block around the request, so transport failures reach the caller unchanged.
QCoro::Task<void> ProfileService::setPassword(QString password) {
    const QJsonObject body{{u"password"_s, password}};
    const HttpResponse response = co_await http_.put(url("/profile/password"), body);
    if (response.statusCode == 200) {
        co_return;
    }
    qCDebug(lcProfile) << "[ProfileService] setPassword failed:" << response.statusCode;
    const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8());
    // An answer that isn't a JSON object, such as an HTML error page, is not shown to the user as
    // a message; only its status is reported.
    if (!json.isObject()) {
        throw Exception(u"Failed to set password: "_s + QString::number(response.statusCode));
    }
    const QJsonObject answer = json.object();
    // The first key holding a string wins: {"message": 5, "error": "Too short"} gives "Too short".
    // If neither does, the whole body becomes the message.
    for (const char* key : {"message", "error"}) {
        const QJsonValue value = answer.value(QLatin1String(key));
        if (value.isString()) {
            throw Exception::fromService(value.toString());
        }
    }
    throw Exception::fromService(response.body);
}

// Gives true for a 200 alone. Other statuses and standard exceptions are logged and give false, so
// a caller that doesn't depend on the outcome needs no handler for them.
QCoro::Task<bool> ProfileService::updateLocale(QString language) {
    try {
        const QJsonObject body{{u"locale"_s, language}};
        const HttpResponse response = co_await http_.put(url("/profile/locale"), body);
        if (response.statusCode == 200) {
            co_return true;
        }
        qCDebug(lcProfile) << "[ProfileService] updateLocale failed:" << response.statusCode;
    } catch (const std::exception& e) {
        qCDebug(lcProfile) << "[ProfileService] updateLocale failed:" << e.what();
    }
    co_return false;
}

QCoro::Task<AppleAdsDelivery> ProfileService::sendAppleAdsToken(QString token) {
    try {
        const QJsonObject body{{u"token"_s, token}};
        const HttpResponse response = co_await http_.post(url("/profile/apple-ads"), body);
        const int status = response.statusCode;
        if (status >= 200 && status <= 299) {
            co_return AppleAdsDelivery::stored;
        }
        qCDebug(lcProfile) << "[ProfileService] sendAppleAdsToken failed:" << status;
        // These statuses reject the content that was sent, so they are kept apart from failed,
        // which covers the remaining statuses, such as 401 or 503, and requests that threw a
        // standard exception.
        if (status == 400 || status == 413 || status == 422) {
            co_return AppleAdsDelivery::refused;
        }
    } catch (const std::exception& e) {
        qCDebug(lcProfile) << "[ProfileService] sendAppleAdsToken failed:" << e.what();
    }
    co_return AppleAdsDelivery::failed;
}

}  // namespace zt
