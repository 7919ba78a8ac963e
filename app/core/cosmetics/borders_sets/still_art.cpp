/*
 * Turns a drawing callback into a picture at a fixed scale and keeps it in one process-wide cache
 * under the caller's key. A lookup takes the lock, a miss draws without it, and the lock is taken
 * again to insert. Painting a still then only fits the finished image into its square, while the
 * shader variant bypasses this cache and goes to the sprite registry.
 */
#include "core/cosmetics/borders_sets/still_art.h"

#include <QLocale>
#include <QMutex>
#include <cmath>

#include "core/cosmetics/lru_cache.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

namespace {

using Cache = LruCache<QString, std::shared_ptr<const StillArt>>;

Cache& cache() {
    static Cache c(StillArt::kCapacity, StillArt::kBudgetBytes);
    return c;
}

// Frames drawn ahead ask for stills on workers while the UI thread does.
QMutex& cacheLock() {
    static QMutex lock;
    return lock;
}

const canvas::Paint& stillPaint() {
    static const canvas::Paint paint = [] {
        canvas::Paint p;
        p.antiAlias = true;
        p.filterQuality = canvas::FilterQuality::Medium;
        return p;
    }();
    return paint;
}

}  // namespace

std::shared_ptr<const StillArt> StillArt::of(const QString& key,
                                             const std::function<void(canvas::Canvas&)>& draw, double half) {
    Cache& c = cache();
    {
        const QMutexLocker lock(&cacheLock());
        // A hit returns without running `draw`, so two different pictures under one key would both
        // show whichever was cached first.
        if (auto* hit = c.find(key)) {
            return *hit;
        }
    }
    // Drawn outside the lock: two threads missing one key at once each draw it, the same pixels.
    const int n = int(std::ceil(2 * half * kScale));
    canvas::PictureRecorder recorder;
    canvas::Canvas& canvas = recorder.beginRecording(QRectF(0, 0, n, n));
    canvas.scale(kScale);
    // The callback draws round its own origin: with half 10 the image is 60 pixels wide and that
    // origin lands on pixel 30.
    canvas.translate(half, half);
    if (draw) {
        draw(canvas);
    }
    QImage image = recorder.endRecording().toImage(std::max(1, n), std::max(1, n));
    // Read before the move on the next line, which takes the pixels out of `image`.
    const qint64 bytes = image.sizeInBytes();
    auto still = std::make_shared<const StillArt>(std::move(image), half);
    const QMutexLocker lock(&cacheLock());
    c.insert(key, still, bytes);
    return still;
}

std::shared_ptr<const ShaderImage> StillArt::shaderOf(const QString& key,
                                                      const std::function<void(canvas::Canvas&)>& draw,
                                                      double half) {
    const int n = int(std::ceil(half * 2 * kScale));
    // The closure holds its own copy of `draw`, so it does not depend on the caller's function
    // object living on.
    return ShaderImages::instance().get(QStringLiteral("still-art:") + key, n, n,
                                        [draw, half](canvas::Canvas& c) {
                                            c.scale(kScale);
                                            c.translate(half, half);
                                            if (draw) {
                                                draw(c);
                                            }
                                        });
}

void StillArt::draw(canvas::Canvas& canvas, QPointF centre) const {
    if (image_.isNull()) {
        return;
    }
    canvas.drawImageRect(image_, QRectF(0, 0, image_.width(), image_.height()),
                         QRectF(centre.x() - half_, centre.y() - half_, 2 * half_, 2 * half_), stillPaint());
}

QString StillArt::number(double x) {
    // 40 becomes "40.0" and 29.9 stays "29.9"; infinities, NaN and huge values take the form
    // below.
    if (std::isfinite(x) && x == std::floor(x) && std::abs(x) < 1e21) {
        return QString::number(x, 'f', 0) + QStringLiteral(".0");
    }
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

int StillArt::cachedCount() {
    const QMutexLocker lock(&cacheLock());
    return cache().size();
}

qint64 StillArt::cachedBytes() {
    const QMutexLocker lock(&cacheLock());
    return cache().bytes();
}

// Drops only the cache's own references: stills that painters still hold stay valid.
void StillArt::clearCache() {
    const QMutexLocker lock(&cacheLock());
    cache().clear();
}

QPointF unitAt(double a) {
    return {std::cos(a), std::sin(a)};
}

}  // namespace zt::cosmetics
