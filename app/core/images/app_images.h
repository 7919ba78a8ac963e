#pragma once
// The one way network pictures are fetched and decoded: builders that turn a URL and a logical size
// into an image provider whose decode size is rounded up to a size bucket, so the same picture shown
// at slightly different sizes, and the copy the warm-up decoded ahead, share one decoded picture.
//
//     InstantImage avatar(AppImages::avatar(url, 40, std::nullopt, imageId));
//     co_await AppImages::evict(url, imageId);   // a broken avatar: forget it, load it once more
//
// - Buckets (physical pixels): 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048. A size that is
//   not a number or not above 0 asks for 64; above 2048 there is no bucket and the picture keeps its
//   own size (the builders then give the plain network provider).
// - Every builder picks its disk cache with `managerFor`: the protected cache for the user's own
//   pictures (ProtectedMedia), else the default one (AppImageCache).
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "libs/image_cache/image_pipeline.h"

namespace zt {

class AppImages {
public:
    AppImages() = delete;

    static const QList<int>& buckets();
    static std::optional<int> bucketFor(double physicalSize);

    // Square, both sides bucketFor(size × ratio × 1.25).
    static image_cache::ProviderPtr avatar(const QString& url, double size,
                                           std::optional<double> devicePixelRatio = std::nullopt,
                                           std::optional<QString> cacheKey = std::nullopt);
    static image_cache::ProviderPtr thumbnail(const QString& url,
                                              std::optional<double> devicePixelRatio = std::nullopt,
                                              double size = 48);
    // Width bucketFor(width × ratio × 0.5), height free.
    static image_cache::ProviderPtr background(const QString& url, double width,
                                               std::optional<double> devicePixelRatio = std::nullopt);
    // Width bucketFor(width × ratio), height free.
    static image_cache::ProviderPtr banner(const QString& url, double width,
                                           std::optional<double> devicePixelRatio = std::nullopt);
    // 256 × 256, or 512 × 512 when large.
    static image_cache::ProviderPtr emoji(const QString& url, bool large = false);
    // Width exactly `physicalWidth`, height free.
    static image_cache::ProviderPtr attachment(const QString& url, int physicalWidth);

    // The ratio of the application's window (the focused one, else the first), 1.0 without any.
    static double devicePixelRatio();
    // Tests: a fixed ratio (none restores the windows' one).
    static void setDevicePixelRatioForTests(std::optional<double> ratio);

    static image_cache::CacheManager& managerFor(const std::optional<QString>& cacheKey, const QString& url);

    // Drops the picture's plain and bucketed decodes (square and width-only) from memory and its
    // file from its disk cache; never fails. Decodes at attachment widths stay.
    static QCoro::Task<void> evict(QString url, std::optional<QString> cacheKey = std::nullopt);

    // Whether an address may be fetched: http or https with a host (others would read local files).
    static bool isFetchable(const QUrl& url);
    // Tests: how many evictions ran.
    static int evictCount();

    // The provider's memory key when it has one at once.
    static std::optional<QString> keyOf(const image_cache::ProviderPtr& provider);

    static std::shared_ptr<const image_cache::NetworkImageProvider> raw(
        const QString& url, std::optional<QString> cacheKey = std::nullopt);
    static image_cache::ProviderPtr resized(std::shared_ptr<const image_cache::NetworkImageProvider> provider,
                                            std::optional<int> width,
                                            std::optional<int> height = std::nullopt);
};

}  // namespace zt
