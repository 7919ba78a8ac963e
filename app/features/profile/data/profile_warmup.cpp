/*
 * Turns a user id into pictures decoded in the memory image cache. `warm` starts a run or joins
 * the one listed in `running_`; `run` fetches the profile, lets `providersFor` choose the
 * pictures, and awaits a decode for each one not yet cached. `run` removes its own entry as its
 * last step, so `warm` may add an entry only while the run is unfinished.
 */
#include "features/profile/data/profile_warmup.h"

#include <QLoggingCategory>
#include <QUrl>
#include <vector>

#include "core/cosmetics/appearance_service.h"
#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/services/image_warmup_service.h"

Q_LOGGING_CATEGORY(lcProfileWarmup, "zt.profile.warmup")

namespace zt {

namespace {

bool usable(const std::optional<QString>& url) {
    return url && !url->isEmpty();
}

}  // namespace

ProfileWarmup::ProfileWarmup(AppearanceService* appearance, Decoder decoder)
    : appearance_(appearance),
      decoder_(decoder ? std::move(decoder) : Decoder(&ImageWarmupService::decodeIntoMemoryCache)) {}

// A picture alone gives two avatars, 100 and 340 wide; a hidden banner leaves just the first. A
// banner with zoom 1.5 is requested at 340 * 1.5 = 510.
QList<image_cache::ProviderPtr> ProfileWarmup::providersFor(
    const std::optional<ProfileAppearance>& appearance, const std::optional<QString>& picture,
    double pixelRatio) {
    QList<image_cache::ProviderPtr> out;
    if (usable(picture)) {
        out.append(AppImages::avatar(*picture, kAvatarSize, pixelRatio));
    }
    if (appearance && appearance->bannerHidden) {
        return out;
    }
    if (appearance && usable(appearance->bannerUrl)) {
        const double zoom = appearance->bannerFraming ? appearance->bannerFraming->zoom : 1.0;
        out.append(AppImages::banner(*appearance->bannerUrl, kBannerWidth * zoom, pixelRatio));
    } else if (usable(picture)) {
        out.append(AppImages::avatar(*picture, kBannerWidth, pixelRatio));  // the banner's stand-in
    }
    return out;
}

QCoro::Task<void> ProfileWarmup::warm(QString userId, double pixelRatio, std::optional<QString> picture) {
    if (!running_.contains(userId)) {
        async::SharedResult<void> started = async::shared(run(userId, pixelRatio, picture));
        // An ended run has already done its removal; inserting it now would leave an entry nobody
        // removes, and later calls would join it forever.
        if (started.isReady()) {
            co_return;  // nothing to wait for: it ended before it could be joined
        }
        running_.insert(userId, started);
    }
    // Held by value, since `run` erases the map entry while this call waits. A joining call's own
    // ratio and picture go unused.
    const async::SharedResult<void> pending = running_.value(userId);
    co_await pending;
}

QCoro::Task<void> ProfileWarmup::run(QString userId, double pixelRatio, std::optional<QString> picture) {
    try {
        std::optional<PublicProfile> profile;
        if (appearance_) {
            profile = co_await appearance_->profile(userId);
        }
        // The profile's picture wins; the caller's stays when it is missing or empty.
        if (profile && usable(profile->picture)) {
            picture = profile->picture;
        }
        std::optional<ProfileAppearance> appearance;
        if (profile) {
            appearance = profile->appearance;
        }
        // Decodes run side by side; what the memory cache holds already is not decoded again.
        std::vector<QCoro::Task<bool>> decodes;
        for (const image_cache::ProviderPtr& provider : providersFor(appearance, picture, pixelRatio)) {
            const std::optional<QString> key = provider->immediateKey();
            if (key && image_cache::ImageMemoryCache::instance().contains(*key)) {
                continue;
            }
            decodes.push_back(decoder_(provider));
        }
        // A decode that answers false does not stop the others.
        for (QCoro::Task<bool>& decode : decodes) {
            co_await decode;
        }
    } catch (const std::exception& e) {
        qCWarning(lcProfileWarmup).noquote()
            << QStringLiteral("[ProfileWarmup] ") + userId + QStringLiteral(": ") + failureText(e);
    }
    // Reached after a caught failure too, so the id can be warmed again.
    running_.remove(userId);
}

QCoro::Task<void> ProfileWarmup::warmPeople(QStringList userIds, double pixelRatio) {
    for (const QString& id : userIds.mid(0, kMaxPeople)) {
        co_await warm(id, pixelRatio, std::nullopt);
    }
}

}  // namespace zt
