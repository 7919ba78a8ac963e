#pragma once
// Image providers, the memory cache of decoded pictures and the resolution of a provider into a
// decoded picture.
//
//     auto provider = std::make_shared<ResizedImageProvider>(
//         std::make_shared<NetworkImageProvider>(url, std::nullopt, &cache), 96, 96);
//     std::shared_ptr<ImageStream> stream = resolveImage(provider);
//     if (stream->ready()) { ... a memory hit: paint it in this very frame ... }
//     else connect(stream.get(), &ImageStream::settled, ...);
//
// Contract:
// - A provider names its memory-cache key at once (`immediateKey`) or not at all; two providers with
//   the same key are the same picture. The network provider's key is its cache key, else its URL;
//   the resized provider's key is the inner key plus its box, so every size is an entry of its own.
// - `resolveImage` answers a memory hit synchronously (the stream is ready and `synchronous()`
//   holds); otherwise it joins the load already running for that key, or starts one: the bytes come
//   from the provider's disk cache (one plain GET when missing), the decode runs on a worker, and the
//   picture enters the memory cache before the stream settles.
// - The memory cache keeps at most `maxBytes` and `maxEntries` decoded pictures, dropping the least
//   recently used; a picture larger than the whole byte limit is handed to its stream but not kept.
//   Clearing it never takes a picture away from a view that holds it.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <list>
#include <memory>
#include <optional>

#include "libs/image_cache/decoded_image.h"

namespace zt::image_cache {

class CacheManager;

class ImageProvider {
public:
    virtual ~ImageProvider();
    // The memory-cache key, when it can be had at once.
    virtual std::optional<QString> immediateKey() const = 0;
    // Fetches and decodes; throws (CacheError, DecodeError) on failure.
    virtual QCoro::Task<std::shared_ptr<const DecodedImage>> load() const = 0;
    // For log lines.
    virtual QString describe() const;
    // Same picture: equal keys, or the same object when a key is missing.
    bool sameAs(const ImageProvider& other) const;
};
using ProviderPtr = std::shared_ptr<const ImageProvider>;

// A picture from the network through a disk cache, decoded at its own size.
class NetworkImageProvider : public ImageProvider {
public:
    NetworkImageProvider(QString url, std::optional<QString> cacheKey, CacheManager* manager);

    const QString& url() const { return url_; }
    const std::optional<QString>& cacheKey() const { return cacheKey_; }
    CacheManager* manager() const { return manager_; }
    // The key of the disk entry and of the memory cache: the cache key, else the URL.
    QString key() const { return cacheKey_.value_or(url_); }

    std::optional<QString> immediateKey() const override { return key(); }
    QCoro::Task<std::shared_ptr<const DecodedImage>> load() const override;
    QString describe() const override;
    QCoro::Task<QByteArray> bytes() const;

private:
    QString url_;
    std::optional<QString> cacheKey_;
    CacheManager* manager_;
};

// A network picture decoded to fit a box (see DecodeBox).
class ResizedImageProvider : public ImageProvider {
public:
    ResizedImageProvider(std::shared_ptr<const NetworkImageProvider> inner, std::optional<int> width,
                         std::optional<int> height);

    // The key of a resize of `innerKey` to the box.
    static QString keyFor(const QString& innerKey, std::optional<int> width, std::optional<int> height);

    const NetworkImageProvider& inner() const { return *inner_; }
    std::optional<int> width() const { return box_.width; }
    std::optional<int> height() const { return box_.height; }

    std::optional<QString> immediateKey() const override;
    QCoro::Task<std::shared_ptr<const DecodedImage>> load() const override;
    QString describe() const override;

private:
    std::shared_ptr<const NetworkImageProvider> inner_;
    DecodeBox box_;
};

class ImageMemoryCache {
public:
    static ImageMemoryCache& instance();

    ImageMemoryCache() = default;
    ImageMemoryCache(const ImageMemoryCache&) = delete;
    ImageMemoryCache& operator=(const ImageMemoryCache&) = delete;

    void setLimits(qint64 maxBytes, int maxEntries);
    qint64 maxBytes() const { return maxBytes_; }
    int maxEntries() const { return maxEntries_; }

    // The picture (and marks it used), or null.
    std::shared_ptr<const DecodedImage> find(const QString& key);
    bool contains(const QString& key) const { return entries_.contains(key); }
    void put(const QString& key, std::shared_ptr<const DecodedImage> image);
    // True when the key was held.
    bool evict(const QString& key);
    void clear();

    int count() const { return static_cast<int>(entries_.size()); }
    qint64 currentBytes() const { return bytes_; }

private:
    struct Entry {
        std::shared_ptr<const DecodedImage> image;
        qint64 bytes = 0;
        std::list<QString>::iterator use;
    };
    void shrink();

    qint64 maxBytes_ = 100LL * 1024 * 1024;
    int maxEntries_ = 1000;
    qint64 bytes_ = 0;
    QHash<QString, Entry> entries_;
    std::list<QString> uses_;  // most recent first
};

// One resolution of a provider; shared by everyone who asked for the same key while it loads.
class ImageStream : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    State state() const { return state_; }
    bool ready() const { return state_ == State::ready; }
    bool failed() const { return state_ == State::failed; }
    bool settledNow() const { return state_ != State::loading; }
    // Ready at the moment of resolution (a memory hit).
    bool synchronous() const { return synchronous_; }
    const std::shared_ptr<const DecodedImage>& image() const { return image_; }
    const QString& error() const { return error_; }

    // Waits until the stream settles; true when it is ready.
    QCoro::Task<bool> wait();

    void finish(std::shared_ptr<const DecodedImage> image);
    void fail(QString error);

Q_SIGNALS:
    void settled();

private:
    friend std::shared_ptr<ImageStream> resolveImage(const ProviderPtr&, ImageMemoryCache&);
    State state_ = State::loading;
    bool synchronous_ = false;
    std::shared_ptr<const DecodedImage> image_;
    QString error_;
};

std::shared_ptr<ImageStream> resolveImage(const ProviderPtr& provider,
                                          ImageMemoryCache& cache = ImageMemoryCache::instance());

// The providers' memory key or, when they have none, a key made from the object (tests, queues).
QString keyOrIdentity(const ProviderPtr& provider);

}  // namespace zt::image_cache
