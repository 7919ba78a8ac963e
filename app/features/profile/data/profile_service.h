#pragma once
// The client of the signed-in user's own profile on the profile interface (PROFILE_API_URL): the
// username, the profile picture, the password, the interface language and the attribution token.
//
//     ProfileService profile(refreshBalance, http, std::make_shared<AuthProfileCache>(auth), &clock);
//     co_await profile.updateUsername(u"bo"_s);          // ProfileUpdateException on any failure
//     const QString cdn = co_await profile.uploadAndSetProfilePicture(file, u"image/png"_s);
//
// Contract:
// - Only a 200 counts as done; the cached own profile (OwnProfileCache) is rewritten after it, never
//   before, and never when anything failed.
// - Username failures are always ProfileUpdateException (409 taken, 400 invalid, else unknown).
// - Picture failures keep AnimatedPictureCreditsException (402) and PictureNotAllowedException (422
//   "picture_not_allowed") as they are; every other failure is a zt::Exception whose message starts
//   with "Failed to upload and set profile picture: ". The set is tried up to 10 times, each after a
//   1 s wait on the injected clock, while the service answers 400 (it is still processing the upload).
// - The upload itself goes straight to the pre-signed address without the bearer token.
// - `updateLocale` and `sendAppleAdsToken` never throw; their failures are folded into the result.
// - Log lines name the operation and the status only: no password, token or upload address.
// UI thread only; calls are independent of one another.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/picked_file.h"

namespace zt::async {
class Clock;
}

namespace zt {

class AuthService;
class HttpService;

// What a service answered an attribution token.
enum class AppleAdsDelivery { stored, refused, failed };

// The three fields of an upload-address answer, all required strings.
struct ProfilePictureUploadInfo {
    QString uploadUrl;
    QString cdnUrl;
    QString imageId;

    // Throws zt::Exception when a field is missing or not a string.
    static ProfilePictureUploadInfo fromJson(const QJsonObject& json);
};

// The signed-in user's profile as this device keeps it (the sign-in layer's copy).
class OwnProfileCache {
public:
    virtual ~OwnProfileCache() = default;

    // True when the user signed in through a social provider: their copy is updated field by field.
    virtual bool isSocialSignIn() const = 0;
    virtual QCoro::Task<void> updateSocialName(QString name) = 0;
    virtual QCoro::Task<void> updateSocialPicture(QString picture) = 0;
    // The stored copy ("userId", "email", "name", "username", "picture", "hasPasswordSet"), if any.
    virtual QCoro::Task<std::optional<QJsonObject>> read() = 0;
    virtual QCoro::Task<void> write(QString email, bool hasPasswordSet, std::optional<QString> name,
                                    std::optional<QString> picture, QString userId,
                                    std::optional<QString> username) = 0;
};

// The sign-in layer's copy, through AuthService.
class AuthProfileCache final : public OwnProfileCache {
public:
    explicit AuthProfileCache(AuthService& auth) : auth_(auth) {}
    bool isSocialSignIn() const override;
    QCoro::Task<void> updateSocialName(QString name) override;
    QCoro::Task<void> updateSocialPicture(QString picture) override;
    QCoro::Task<std::optional<QJsonObject>> read() override;
    QCoro::Task<void> write(QString email, bool hasPasswordSet, std::optional<QString> name,
                            std::optional<QString> picture, QString userId,
                            std::optional<QString> username) override;

private:
    AuthService& auth_;
};

class ProfileService {
public:
    using BalanceRefresher = std::function<void()>;

    static constexpr int kPictureSetAttempts = 10;
    static constexpr qint64 kPictureSetWaitMs = 1000;

    // `refreshBalance` runs after the service accepted a picture (an animated one costs credits).
    // Reads PROFILE_API_URL now. A null `cache` writes no profile copy; a null `clock` is the default.
    ProfileService(BalanceRefresher refreshBalance, HttpService& http,
                   std::shared_ptr<OwnProfileCache> cache = nullptr, async::Clock* clock = nullptr);

    // PROFILE_API_URL, "" when absent.
    QString baseUrl() const { return baseUrl_; }

    QCoro::Task<void> updateUsername(QString username);
    QCoro::Task<ProfilePictureUploadInfo> getProfilePictureUploadUrl(QString fileType);
    QCoro::Task<void> uploadProfilePictureToS3(QString uploadUrl, PickedFile file, QString contentType);
    QCoro::Task<void> setProfilePicture(QString imageId);
    // The three steps above; answers the picture's CDN address. No `mimeType`: "image/jpeg".
    QCoro::Task<QString> uploadAndSetProfilePicture(PickedFile file, std::optional<QString> mimeType);
    // Throws zt::Exception with the service's "message", else its "error", else the body.
    QCoro::Task<void> setPassword(QString password);
    // True when the service stored the language (200 only); never throws.
    QCoro::Task<bool> updateLocale(QString language);
    QCoro::Task<AppleAdsDelivery> sendAppleAdsToken(QString token);

private:
    QString url(const char* path) const;
    QCoro::Task<void> storeUsername(QString username);
    QCoro::Task<void> storePicture(QString picture);

    BalanceRefresher refreshBalance_;
    HttpService& http_;
    std::shared_ptr<OwnProfileCache> cache_;
    async::Clock& clock_;
    QString baseUrl_;
};

}  // namespace zt
