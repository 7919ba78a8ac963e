/*
 * Resolves a provider into a stream that holds a decoded picture, and keeps decoded pictures in a
 * bounded memory cache. resolveImage() tries the cache first, then the table of running loads, and
 * only then starts runLoad(). That coroutine awaits the provider's load(), takes itself out of the
 * table, fills the cache and settles the stream, in this order. The table, the cache and the
 * streams have no locking, so all of this has to stay on one thread.
 */
#include "libs/image_cache/image_pipeline.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include "libs/image_cache/cache_manager.h"

namespace zt::image_cache {

namespace {

// Loads under way, by key: a second view of the same picture joins the first one's load.
QHash<QString, std::weak_ptr<ImageStream>>& loading() {
    // Weak pointers, so the table never keeps a stream alive; the running load itself holds the
    // strong one.
    static QHash<QString, std::weak_ptr<ImageStream>> streams;
    return streams;
}

// The return type of a coroutine nobody awaits. It starts at once, and since it does not suspend
// at the end, its frame frees itself. runLoad() catches whatever load() throws, so such a failure
// never gets to unhandled_exception().
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
};

// provider and stream are taken by value: the coroutine frame owns them while load() is suspended,
// even if every caller lets go. cache is a plain pointer and must outlive the load.
Detached runLoad(ProviderPtr provider, std::shared_ptr<ImageStream> stream, std::optional<QString> key,
                 ImageMemoryCache* cache) {
    std::shared_ptr<const DecodedImage> image;
    QString error;
    try {
        image = co_await provider->load();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown failure");
    }
    // Leaves the table before settling, so a slot on settled() that resolves the same key again
    // after a failure starts a new load and does not join this finished one.
    if (key) {
        auto found = loading().find(*key);
        if (found != loading().end() && found->lock() == stream) {
            loading().erase(found);
        }
    }
    if (image) {
        if (key) {
            // Must come before finish(): a slot that resolves the key again then gets a memory
            // hit.
            cache->put(*key, image);
        }
        stream->finish(std::move(image));
    } else {
        stream->fail(error.isEmpty() ? QStringLiteral("no picture") : error);
    }
}

}  // namespace

ImageProvider::~ImageProvider() = default;

QString ImageProvider::describe() const {
    return immediateKey().value_or(QStringLiteral("picture"));
}

bool ImageProvider::sameAs(const ImageProvider& other) const {
    if (this == &other) {
        return true;
    }
    const std::optional<QString> a = immediateKey();
    // Two missing keys compare equal as optionals, so a must hold a value before the comparison
    // counts.
    return a && a == other.immediateKey();
}

NetworkImageProvider::NetworkImageProvider(QString url, std::optional<QString> cacheKey,
                                           CacheManager* manager)
    : url_(std::move(url)), cacheKey_(std::move(cacheKey)), manager_(manager) {}

QCoro::Task<QByteArray> NetworkImageProvider::bytes() const {
    const QString entry = key();
    QByteArray bytes = co_await manager_->getBytes(url_, entry);
    co_return bytes;
}

QCoro::Task<std::shared_ptr<const DecodedImage>> NetworkImageProvider::load() const {
    QByteArray data = co_await bytes();
    const DecodeBox natural;
    std::shared_ptr<const DecodedImage> image = co_await decodeImage(std::move(data), natural);
    co_return image;
}

QString NetworkImageProvider::describe() const {
    return QStringLiteral("NetworkImage(\"%1\")").arg(url_);
}

ResizedImageProvider::ResizedImageProvider(std::shared_ptr<const NetworkImageProvider> inner,
                                           std::optional<int> width, std::optional<int> height)
    : inner_(std::move(inner)), box_{width, height} {}

QString ResizedImageProvider::keyFor(const QString& innerKey, std::optional<int> width,
                                     std::optional<int> height) {
    // A missing side is written as "-": width 96 alone gives "#fit:96x-", which differs from every
    // box with both sides.
    const auto side = [](std::optional<int> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return innerKey + QStringLiteral("#fit:") + side(width) + QLatin1Char('x') + side(height);
}

std::optional<QString> ResizedImageProvider::immediateKey() const {
    return keyFor(inner_->key(), box_.width, box_.height);
}

// box_ is read after the first suspension, so the provider must live until the load ends;
// runLoad() sees to that.
QCoro::Task<std::shared_ptr<const DecodedImage>> ResizedImageProvider::load() const {
    QByteArray data = co_await inner_->bytes();
    std::shared_ptr<const DecodedImage> image = co_await decodeImage(std::move(data), box_);
    co_return image;
}

QString ResizedImageProvider::describe() const {
    // The three values go into one arg() call, which replaces in a single pass. With chained
    // calls, a %20 inside the URL would be taken for a placeholder.
    return QStringLiteral("ResizeImage(%1, %2x%3)")
        .arg(inner_->describe(), box_.width ? QString::number(*box_.width) : QStringLiteral("null"),
             box_.height ? QString::number(*box_.height) : QStringLiteral("null"));
}

ImageMemoryCache& ImageMemoryCache::instance() {
    static ImageMemoryCache cache;
    return cache;
}

void ImageMemoryCache::setLimits(qint64 maxBytes, int maxEntries) {
    maxBytes_ = maxBytes;
    maxEntries_ = maxEntries;
    shrink();
}

std::shared_ptr<const DecodedImage> ImageMemoryCache::find(const QString& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    // Moving the node keeps found->use valid, as list iterators survive a splice.
    uses_.splice(uses_.begin(), uses_, found->use);
    return found->image;
}

void ImageMemoryCache::put(const QString& key, std::shared_ptr<const DecodedImage> image) {
    // Runs before the checks, so a null or oversized picture still removes what the key held.
    evict(key);
    const qint64 size = image ? image->bytes() : 0;
    if (!image || maxEntries_ <= 0 || size > maxBytes_) {
        return;
    }
    uses_.push_front(key);
    // Stores the position of the key just pushed to the front, which lets find() and evict() reach
    // it without a search.
    entries_.insert(key, Entry{std::move(image), size, uses_.begin()});
    bytes_ += size;
    shrink();
}

bool ImageMemoryCache::evict(const QString& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        return false;
    }
    bytes_ -= found->bytes;
    // shrink() passes a reference to this very list node as key, so key must not be read after
    // this line; the entry is erased through its iterator.
    uses_.erase(found->use);
    entries_.erase(found);
    return true;
}

void ImageMemoryCache::clear() {
    entries_.clear();
    uses_.clear();
    bytes_ = 0;
}

void ImageMemoryCache::shrink() {
    // Ends because each key in uses_ has an entry, so every pass removes one.
    while (!uses_.empty() && (entries_.size() > maxEntries_ || bytes_ > maxBytes_)) {
        evict(uses_.back());
    }
}

QCoro::Task<bool> ImageStream::wait() {
    if (state_ == State::loading) {
        // The stream may be destroyed during the wait. The guard is checked before state_ is
        // touched, and a lost stream counts as not ready.
        QPointer<ImageStream> self(this);
        co_await qCoro(this, &ImageStream::settled);
        if (!self) {
            co_return false;
        }
    }
    co_return state_ == State::ready;
}

void ImageStream::finish(std::shared_ptr<const DecodedImage> image) {
    // The first outcome stands. State and picture are set before the signal, so slots already see
    // the final values.
    if (state_ != State::loading) {
        return;
    }
    image_ = std::move(image);
    state_ = State::ready;
    Q_EMIT settled();
}

void ImageStream::fail(QString error) {
    if (state_ != State::loading) {
        return;
    }
    error_ = std::move(error);
    state_ = State::failed;
    Q_EMIT settled();
}

std::shared_ptr<ImageStream> resolveImage(const ProviderPtr& provider, ImageMemoryCache& cache) {
    const std::optional<QString> key = provider->immediateKey();
    if (key) {
        if (std::shared_ptr<const DecodedImage> hit = cache.find(*key)) {
            auto stream = std::make_shared<ImageStream>();
            stream->image_ = std::move(hit);
            // Set directly, without emitting settled(): nobody can be connected yet, so callers
            // have to check ready() first.
            stream->state_ = ImageStream::State::ready;
            stream->synchronous_ = true;
            return stream;
        }
        // An absent key yields an empty weak pointer, whose lock() is null.
        if (std::shared_ptr<ImageStream> running = loading().value(*key).lock()) {
            return running;
        }
    }
    auto stream = std::make_shared<ImageStream>();
    if (key) {
        // Has to precede runLoad(), which runs at once and may finish before it returns; an insert
        // afterwards would list a load that is already over.
        loading().insert(*key, stream);
    }
    runLoad(provider, stream, key, &cache);
    return stream;
}

QString keyOrIdentity(const ProviderPtr& provider) {
    // The address in hex identifies the provider only while it lives, as a later object may get
    // the same one.
    return provider->immediateKey().value_or(
        QStringLiteral("@%1").arg(reinterpret_cast<quintptr>(provider.get()), 0, 16));
}

}  // namespace zt::image_cache
