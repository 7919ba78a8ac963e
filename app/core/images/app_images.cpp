/*
 * Builds the providers that picture views load from. `raw` pairs an address with its disk cache,
 * and `resized` wraps it in a decode size. Most sizes are logical lengths times the pixel ratio,
 * rounded up by `bucketFor`, so nearby sizes share one decoded picture. `evict` rebuilds the same
 * keys from the same buckets, so the two sides must change together.
 */
#include "core/images/app_images.h"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>

#include "core/images/app_image_cache.h"
#include "core/images/protected_media.h"
#include "core/services/protected_cache_manager.h"

namespace zt {

namespace {

// Empty means that the real screen is asked; a value set for tests replaces it everywhere until it
// is reset.
std::optional<double>& fixedRatio() {
    static std::optional<double> ratio;
    return ratio;
}

int& evictions() {
    static int count = 0;
    return count;
}

double ratioOr(std::optional<double> ratio) {
    return ratio.value_or(AppImages::devicePixelRatio());
}

}  // namespace

const QList<int>& AppImages::buckets() {
    static const QList<int> sizes{64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
    return sizes;
}

std::optional<int> AppImages::bucketFor(double physicalSize) {
    // NaN compares false with each bucket and would otherwise end as "no limit", so it gets the
    // smallest size here, as do zero and negative sizes.
    if (std::isnan(physicalSize) || physicalSize <= 0) {
        return 64;
    }
    for (int bucket : buckets()) {
        if (bucket >= physicalSize) {
            return bucket;
        }
    }
    // Beyond 2048 there is no bucket, and the caller leaves that side unlimited.
    return std::nullopt;
}

std::shared_ptr<const image_cache::NetworkImageProvider> AppImages::raw(const QString& url,
                                                                        std::optional<QString> cacheKey) {
    return std::make_shared<image_cache::NetworkImageProvider>(url, cacheKey, &managerFor(cacheKey, url));
}

image_cache::ProviderPtr AppImages::resized(std::shared_ptr<const image_cache::NetworkImageProvider> provider,
                                            std::optional<int> width, std::optional<int> height) {
    // With neither side limited the wrapper would do nothing, so the picture is decoded at full
    // size.
    if (!width && !height) {
        return provider;
    }
    return std::make_shared<image_cache::ResizedImageProvider>(std::move(provider), width, height);
}

image_cache::ProviderPtr AppImages::avatar(const QString& url, double size,
                                           std::optional<double> devicePixelRatio,
                                           std::optional<QString> cacheKey) {
    // Asks for a quarter more than the shown size: 40 at ratio 2 gives 100, hence bucket 128.
    const std::optional<int> side = bucketFor(size * ratioOr(devicePixelRatio) * 1.25);
    return resized(raw(url, std::move(cacheKey)), side, side);
}

image_cache::ProviderPtr AppImages::thumbnail(const QString& url, std::optional<double> devicePixelRatio,
                                              double size) {
    return avatar(url, size, devicePixelRatio);
}

image_cache::ProviderPtr AppImages::background(const QString& url, double width,
                                               std::optional<double> devicePixelRatio) {
    // Decodes at half the physical width: 800 at ratio 2 gives 800, hence bucket 1024. The height
    // stays open.
    return resized(raw(url), bucketFor(width * ratioOr(devicePixelRatio) * 0.5));
}

image_cache::ProviderPtr AppImages::banner(const QString& url, double width,
                                           std::optional<double> devicePixelRatio) {
    return resized(raw(url), bucketFor(width * ratioOr(devicePixelRatio)));
}

image_cache::ProviderPtr AppImages::emoji(const QString& url, bool large) {
    // Both sides are buckets themselves, so the square keys in `evict` cover them.
    const int side = large ? 512 : 256;
    return resized(raw(url), side, side);
}

image_cache::ProviderPtr AppImages::attachment(const QString& url, int physicalWidth) {
    // The width is already in physical pixels, so neither ratio nor bucket is applied.
    return resized(raw(url), physicalWidth);
}

double AppImages::devicePixelRatio() {
    if (fixedRatio()) {
        return *fixedRatio();
    }
    // Without a GUI application there are no windows to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return 1.0;
    }
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        return focused->devicePixelRatio();
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return windows.isEmpty() ? 1.0 : windows.first()->devicePixelRatio();
}

void AppImages::setDevicePixelRatioForTests(std::optional<double> ratio) {
    fixedRatio() = ratio;
}

image_cache::CacheManager& AppImages::managerFor(const std::optional<QString>& cacheKey, const QString& url) {
    return ProtectedMedia::isProtected(cacheKey, url) ? ProtectedCacheManager::instance()
                                                      : AppImageCache::manager();
}

std::optional<QString> AppImages::keyOf(const image_cache::ProviderPtr& provider) {
    return provider ? provider->immediateKey() : std::nullopt;
}

bool AppImages::isFetchable(const QUrl& url) {
    return image_cache::isWebAddress(url);
}

int AppImages::evictCount() {
    return evictions();
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<void> AppImages::evict(QString url, std::optional<QString> cacheKey) {
    ++evictions();
    image_cache::ImageMemoryCache& memory = image_cache::ImageMemoryCache::instance();
    const QString key = raw(url, cacheKey)->key();
    memory.evict(key);
    for (int bucket : buckets()) {
        // Square keys belong to avatars and emoji, width-only keys to backgrounds and banners.
        memory.evict(image_cache::ResizedImageProvider::keyFor(key, bucket, bucket));
        memory.evict(image_cache::ResizedImageProvider::keyFor(key, bucket, std::nullopt));
    }
    try {
        const QString fileKey = cacheKey.value_or(url);
        // The manager is chosen by the same rule as in `raw`, so the file is removed from the
        // cache that loaded it.
        co_await managerFor(cacheKey, url).removeFile(fileKey);
    } catch (...) {
        // A file that cannot be removed is fetched again once it goes stale.
    }
}

}  // namespace zt
