#pragma once
// Decoded pictures for painted rows and small painted widgets, asked for at paint time:
//
//     PaintedPictures pictures;  // the root's clock and the shared memory cache
//     connect(&pictures, &PaintedPictures::changed, view, [view] { view->update(); });
//     const QImage face = pictures.picture(url, [&] { return AppImages::avatar(url, 48); });
//     paintFace(painter, box, name, &face, tokens);  // a null image paints the placeholder
//
// - The decoded pictures live in the image memory cache (a byte budget; the least recently used go
//   first). Nothing is kept here but the loads under way and the failures, so memory stays bounded
//   however many pictures are drawn; a picture the cache dropped loads again (from the disk cache)
//   the next time it is asked for.
// - One load per picture at a time. An address whose load failed is not asked for again until its
//   back-off has passed: kFirstRetryMs after the first failure, doubling with each further one up to
//   kLongestRetryMs; a picture that arrives forgets the failures of its address. When a back-off ends,
//   `changed` tells the views, whose next paint asks again.
// - Times come from the injectable clock. UI thread only.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "libs/image_cache/image_pipeline.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class PaintedPictures : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFirstRetryMs = 2'000;
    static constexpr qint64 kLongestRetryMs = 300'000;

    // `clock` defaults to the root's clock, `cache` to the shared memory cache; both outlive this.
    explicit PaintedPictures(async::Clock* clock = nullptr, image_cache::ImageMemoryCache* cache = nullptr,
                             QObject* parent = nullptr);
    ~PaintedPictures() override;

    // The picture of `url` that `provider` names, when at hand; else null, and a load starts unless
    // one runs or the address waits out a back-off. `provider` is called only when a load may start
    // or the cache may hold the picture.
    QImage picture(const QString& url, const std::function<image_cache::ProviderPtr()>& provider);
    // Whether the address failed and its back-off has not passed yet.
    bool failed(const QString& url) const;

Q_SIGNALS:
    // A picture of `url` came or failed, or its back-off passed: views paint again.
    void changed(const QString& url);

private:
    struct Failure {
        int count = 0;
        qint64 retryAtMs = 0;    // monotonic
        bool announced = false;  // the end of this back-off was told
    };
    void settle(const QString& key, const QString& url);
    void armRetry();
    void retryDue();

    async::Clock& clock_;
    image_cache::ImageMemoryCache& cache_;
    QHash<QString, std::shared_ptr<image_cache::ImageStream>> loads_;  // by memory-cache key
    QHash<QString, Failure> failures_;                                 // by address
    std::unique_ptr<async::Timer> retry_;
};

}  // namespace zt
