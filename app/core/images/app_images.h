#pragma once
// The front of the picture caches: pictures asked for at a decoded size, answered from memory when
// they were decoded before, else fetched and decoded.
//
//     const ImageRequest request = AppImages::avatar(devicePixelRatioF(), url, 2 * radius, mediaId);
//     if (auto hit = AppImages::fromMemory(request)) draw(*hit);       // synchronous
//     QImage picture = co_await AppImages::load(request);               // throws on failure
//     co_await AppImages::evict(url, mediaId);                          // every decoded size goes
//
// Pictures are fetched with a plain GET (no account headers) from http and https addresses only: the
// network layer would also read file: and qrc: addresses, and these addresses come from outside.
// Decoding runs on a worker thread (bytes in, image out) within Qt's allocation limit, so a picture
// too large to decode is a load failure. The memory cache is keyed by the cache key (the media id for
// media pictures) when given, else the address, and the decoded size. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

namespace zt {

// One picture at one decoded size (0: as it comes).
struct ImageRequest {
    QUrl url;
    std::optional<QString> cacheKey;
    int pixels = 0;

    // The key of every decoded size of this picture.
    QString baseKey() const;
    QString memoryKey() const;
    bool operator==(const ImageRequest&) const = default;
};

class AppImages {
public:
    AppImages() = delete;

    static constexpr std::array<int, 11> kBuckets{64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
    static constexpr int kMemoryEntries = 400;

    // The smallest bucket at or above size × ratio × 1.25; 0 (no resize) above 2048 and for sizes
    // that are not positive numbers.
    static int avatarBucket(double size, double pixelRatio);
    static ImageRequest avatar(double pixelRatio, const QString& url, double size,
                               std::optional<QString> cacheKey = std::nullopt);

    // Whether the address may be fetched: http or https with a host.
    static bool isFetchable(const QUrl& url);

    static std::optional<QImage> fromMemory(const ImageRequest& request);
    // Throws zt::Exception when the address is not fetchable, the fetch fails or the bytes do not
    // decode.
    static QCoro::Task<QImage> load(ImageRequest request);
    // Drops the raw picture and every decoded size of it from memory.
    static QCoro::Task<void> evict(QString url, std::optional<QString> cacheKey = std::nullopt);
    static void clearMemory();

    // Tests: where bytes come from instead of the network, and how many loads went out.
    using Fetcher = std::function<QCoro::Task<QByteArray>(QUrl)>;
    static void setFetcherForTests(Fetcher fetcher);
    static int fetchCount();
    static int evictCount();
};

}  // namespace zt
