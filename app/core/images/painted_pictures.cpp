/*
 * Answers a paint from the memory cache, or starts a load and returns a null image. A load that is
 * not ready at once waits in a table under its cache key until its stream settles; settling clears
 * the address's failures or lengthens its back-off, then tells the views. One timer serves all
 * back-offs, set to the earliest end that is still ahead.
 */
#include "core/images/painted_pictures.h"

#include <QUrl>
#include <algorithm>

#include "core/images/app_images.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

QImage firstFrame(const std::shared_ptr<const image_cache::DecodedImage>& image) {
    return image && !image->frames.isEmpty() ? image->frames.first() : QImage();
}

}  // namespace

PaintedPictures::PaintedPictures(async::Clock* clock, image_cache::ImageMemoryCache* cache, QObject* parent)
    : QObject(parent),
      clock_(clock ? *clock : async::defaultClock()),
      cache_(cache ? *cache : image_cache::ImageMemoryCache::instance()),
      retry_(clock_.createTimer([this] { retryDue(); })) {}

PaintedPictures::~PaintedPictures() = default;

bool PaintedPictures::failed(const QString& url) const {
    const auto it = failures_.constFind(url);
    return it != failures_.cend() && clock_.monotonicMs() < it->retryAtMs;
}

QImage PaintedPictures::picture(const QString& url,
                                const std::function<image_cache::ProviderPtr()>& provider) {
    if (url.isEmpty() || failed(url) || !AppImages::isFetchable(QUrl(url))) {
        return {};
    }
    const image_cache::ProviderPtr made = provider();
    if (!made) {
        return {};
    }
    const QString key = image_cache::keyOrIdentity(made);
    if (QImage hit = firstFrame(cache_.find(key)); !hit.isNull()) {
        return hit;
    }
    if (loads_.contains(key)) {
        return {};
    }
    std::shared_ptr<image_cache::ImageStream> stream = image_cache::resolveImage(made, cache_);
    if (stream->ready()) {
        failures_.remove(url);
        return firstFrame(stream->image());
    }
    // The entry must be in the table before settle() can run, since settle() takes it from there.
    // A stream that settled before the connection may send no further signal, so it is settled by
    // hand; should the signal come as well, settle() finds no entry and returns.
    loads_.insert(key, stream);
    connect(stream.get(), &image_cache::ImageStream::settled, this, [this, key, url] { settle(key, url); });
    if (stream->settledNow()) {
        settle(key, url);
    }
    return {};
}

void PaintedPictures::settle(const QString& key, const QString& url) {
    const std::shared_ptr<image_cache::ImageStream> done = loads_.take(key);
    if (!done) {
        return;
    }
    if (done->ready() && !firstFrame(done->image()).isNull()) {
        failures_.remove(url);
    } else {
        Failure& failure = failures_[url];
        failure.count += 1;
        // The waits run 2000, 4000, 8000 ms and so on; the eighth is 256000, and the ninth,
        // 512000, is cut to 300000. The limit of 20 keeps the shift from overflowing however high
        // the count goes.
        const int doublings = std::min(failure.count - 1, 20);
        const qint64 wait = std::min(kLongestRetryMs, kFirstRetryMs << doublings);
        failure.retryAtMs = clock_.monotonicMs() + wait;
        failure.announced = false;
        armRetry();
    }
    Q_EMIT changed(url);
}

void PaintedPictures::armRetry() {
    const qint64 now = clock_.monotonicMs();
    qint64 earliest = -1;
    for (const Failure& failure : std::as_const(failures_)) {
        if (failure.retryAtMs > now && (earliest < 0 || failure.retryAtMs < earliest)) {
            earliest = failure.retryAtMs;
        }
    }
    if (earliest < 0) {
        retry_->cancel();
        return;
    }
    retry_->startSingleShot(earliest - now);
}

void PaintedPictures::retryDue() {
    const qint64 now = clock_.monotonicMs();
    QStringList due;
    // The failures stay counted, so a picture that fails again waits longer; only the back-off ends.
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        // Ended failures stay in the table, so without this flag each later timer run would
        // announce them again.
        if (it->retryAtMs <= now && !it->announced) {
            it->announced = true;
            due.append(it.key());
        }
    }
    armRetry();
    // The signals go out after the loop because a slot may call picture(), which can change
    // `failures_` and invalidate the iterator.
    for (const QString& url : due) {
        Q_EMIT changed(url);
    }
}

}  // namespace zt
