#pragma once
// Warming people's profiles and pictures before they are shown: a profile view that fetched the
// public profile and decoded its pictures when it opened would pop in late. The public profile comes
// from the appearance service (its cache first), then the pictures the view shows are decoded into the
// memory image cache: the avatar at 100 and, as the banner's stand-in, 340 logical pixels, or the
// banner at 340 times its zoom. One warm-up runs per user id at a time (a second call joins it);
// warmPeople warms the first 12 of a list one after another, so a long list does not flood the
// network. Failures are logged and swallowed: a warm-up always completes. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "libs/async/shared_result.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

class AppearanceService;
struct ProfileAppearance;

class ProfileWarmup {
public:
    static constexpr int kMaxPeople = 12;
    static constexpr double kAvatarSize = 100;
    static constexpr double kBannerWidth = 340;

    // Decodes one provider into the memory cache (tests replace it).
    using Decoder = std::function<QCoro::Task<bool>(image_cache::ProviderPtr)>;

    explicit ProfileWarmup(AppearanceService* appearance, Decoder decoder = {});

    // Completes when the person's pictures are in the image cache (failures complete it too).
    // `picture` is the address the caller already knows, used when the profile has none.
    QCoro::Task<void> warm(QString userId, double pixelRatio, std::optional<QString> picture);
    QCoro::Task<void> warmPeople(QStringList userIds, double pixelRatio);

    // The pictures a profile view of this appearance and picture shows.
    static QList<image_cache::ProviderPtr> providersFor(const std::optional<ProfileAppearance>& appearance,
                                                        const std::optional<QString>& picture,
                                                        double pixelRatio);

    bool isRunning(const QString& userId) const { return running_.contains(userId); }

private:
    QCoro::Task<void> run(QString userId, double pixelRatio, std::optional<QString> picture);

    AppearanceService* appearance_;
    Decoder decoder_;
    QHash<QString, async::SharedResult<void>> running_;
};

}  // namespace zt
