#include "features/profile/data/profile_warmup.h"

#include <QUrl>

#include "core/cosmetics/appearance_service.h"
#include "core/images/app_images.h"
#include "libs/async/detach.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

ProfileWarmup::ProfileWarmup(AppearanceService* appearance) : appearance_(appearance) {}

QCoro::Task<void> ProfileWarmup::warm(QString userId, double pixelRatio, std::optional<QString> picture) {
    if (!running_.contains(userId)) {
        running_.insert(userId, async::shared(run(userId, pixelRatio, picture)));
    }
    const async::SharedResult<void> pending = running_.value(userId);
    co_await pending;
}

QCoro::Task<void> ProfileWarmup::run(QString userId, double pixelRatio, std::optional<QString> picture) {
    try {
        if (appearance_) {
            const std::optional<PublicProfile> profile = co_await appearance_->profile(userId);
            if (profile && profile->picture && !profile->picture->isEmpty()) {
                picture = profile->picture;
            }
        }
        if (picture && AppImages::isFetchable(QUrl(*picture))) {
            for (double size : {100.0, 340.0}) {
                const std::shared_ptr<image_cache::ImageStream> stream =
                    image_cache::resolveImage(AppImages::avatar(*picture, size, pixelRatio));
                co_await stream->wait();
            }
        }
    } catch (...) {
        // A warm-up that fails leaves the pictures to load when they are shown.
    }
    running_.remove(userId);
}

void ProfileWarmup::warmPeople(const QStringList& userIds, double pixelRatio) {
    async::detach(runPeople(userIds.mid(0, kMaxPeople), pixelRatio), QStringLiteral("ProfileWarmup"));
}

QCoro::Task<void> ProfileWarmup::runPeople(QStringList userIds, double pixelRatio) {
    for (const QString& id : userIds) {
        co_await warm(id, pixelRatio, std::nullopt);
    }
}

}  // namespace zt
