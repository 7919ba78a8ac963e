#include "core/widgets/kept_pixels.h"

#include <QPaintEngine>
#include <QThreadPool>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "libs/canvas/image_bands.h"

namespace zt {

namespace {

// Bakes sent ahead and never asked for (rows scrolled away before their paint) are dropped beyond
// these, a few screens' pieces.
constexpr std::size_t kAheadMost = 64;

}  // namespace

// A bake sent ahead: what it draws, and once drawn, its image.
struct KeptPixels::Ahead {
    enum class State { queued, drawing, done };
    Place place;
    QPainter::RenderHints hints;
    QFont font;
    std::function<void(QPainter&)> draw;
    State state = State::queued;
    QImage image;
};

// The bakes sent ahead, drawn in turn by one task on Qt's pool while any is queued (one task, so the
// fonts and layers a bake sets up on its thread serve the next ones). A paint that asks for one still
// queued takes it back and draws it itself; one being drawn it waits for.
struct KeptPixels::AheadWorker {
    std::mutex mutex;
    std::condition_variable drawn;
    std::deque<std::shared_ptr<Ahead>> queued;
    bool running = false;

    static void run(const std::shared_ptr<AheadWorker>& worker) {
        std::unique_lock lock(worker->mutex);
        while (!worker->queued.empty()) {
            const std::shared_ptr<Ahead> next = std::move(worker->queued.front());
            worker->queued.pop_front();
            next->state = Ahead::State::drawing;
            lock.unlock();
            QImage image = bake(next->place, next->hints, next->font, next->draw);
            lock.lock();
            next->image = std::move(image);
            next->draw = nullptr;
            next->state = Ahead::State::done;
            worker->drawn.notify_all();
        }
        worker->running = false;
    }

    void send(const std::shared_ptr<AheadWorker>& self, std::shared_ptr<Ahead> ahead) {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(ahead));
        if (!running) {
            running = true;
            QThreadPool::globalInstance()->start([self] { run(self); });
        }
    }

    // The image of `ahead`, drawn here when no worker has begun it.
    QImage take(const std::shared_ptr<Ahead>& ahead) {
        std::unique_lock lock(mutex);
        if (ahead->state == Ahead::State::queued) {
            std::erase(queued, ahead);
            lock.unlock();
            return bake(ahead->place, ahead->hints, ahead->font, ahead->draw);
        }
        drawn.wait(lock, [&] { return ahead->state == Ahead::State::done; });
        return std::move(ahead->image);
    }

    // Forgets `ahead`, drawn or not.
    void drop(const std::shared_ptr<Ahead>& ahead) {
        std::lock_guard lock(mutex);
        std::erase(queued, ahead);
    }
};

KeptPixels::KeptPixels(std::int64_t budgetBytes)
    : images_(256, budgetBytes), seen_(512), pieces_(512), worker_(std::make_shared<AheadWorker>()) {}

KeptPixels::~KeptPixels() {
    // What is still queued is not drawn; a bake being drawn finishes on its own.
    std::lock_guard lock(worker_->mutex);
    worker_->queued.clear();
}

std::optional<KeptPixels::Place> KeptPixels::placeOf(const QTransform& device, const QRectF& extent,
                                                     quint64 look) {
    const QRectF onDevice = device.mapRect(extent);
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0 ||
        !(onDevice.width() >= 1) || !(onDevice.height() >= 1) ||
        !(onDevice.width() * onDevice.height() < 4e6) || !(std::abs(onDevice.left()) < 1e6) ||
        !(std::abs(onDevice.top()) < 1e6)) {
        return std::nullopt;
    }
    // A pixel's margin round the extent holds the anti-aliased edges; the image's pixels depend only on
    // where the extent falls within its first device pixel.
    const QPoint origin(int(std::floor(onDevice.left())) - 1, int(std::floor(onDevice.top())) - 1);
    const QPointF phase = onDevice.topLeft() - QPointF(origin);
    return Place{Key{look, extent.width(), extent.height(), device.m11(), device.m22(), phase.x(), phase.y()},
                 origin,
                 QSize(int(std::ceil(onDevice.right())) - origin.x() + 1,
                       int(std::ceil(onDevice.bottom())) - origin.y() + 1),
                 device * QTransform::fromTranslate(-origin.x(), -origin.y())};
}

KeptPixels::Piece KeptPixels::pieceOf(quint64 placeless, const QRectF& extent, const QTransform& device) {
    return Piece{placeless, extent.width(), extent.height(), device.m11(), device.m22()};
}

QImage KeptPixels::bake(const Place& place, QPainter::RenderHints hints, const QFont& font,
                        const std::function<void(QPainter&)>& draw) {
    QImage baked(place.size, QImage::Format_ARGB32_Premultiplied);
    baked.fill(Qt::transparent);
    {
        QPainter p(&baked);
        p.setRenderHints(hints);
        p.setFont(font);
        p.setTransform(place.transform);
        draw(p);
    }
    return baked;
}

void KeptPixels::paint(QPainter& painter, const QRectF& extent, quint64 look,
                       const std::function<void(QPainter&)>& draw, std::optional<quint64> placeless) {
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    // Kept only where an image laid one to one blends as the piece would: a raster device under a
    // plain scale and shift, painted over at full opacity.
    const std::optional<Place> place =
        keeping_ && engine != nullptr && engine->type() == QPaintEngine::Raster && painter.opacity() == 1.0 &&
                painter.compositionMode() == QPainter::CompositionMode_SourceOver
            ? placeOf(device, extent, look)
            : std::nullopt;
    if (!place) {
        draw(painter);
        return;
    }
    const QImage* image = images_.find(place->key);
    if (image == nullptr) {
        // A piece new at this size and scale is baked at once; one seen before, at a place it was not
        // seen at, waits for its second paint there.
        bool fresh = false;
        if (placeless) {
            const Piece piece = pieceOf(*placeless, extent, device);
            fresh = pieces_.find(piece) == nullptr;
            if (fresh)
                pieces_.insert(piece, true);
        }
        // Baked ahead for this paint: taken when drawn with what this painter would draw it with.
        std::optional<QImage> ahead;
        if (const auto it = ahead_.find(place->key); it != ahead_.end()) {
            const std::shared_ptr<Ahead> sent = std::move(it->second);
            ahead_.erase(it);
            if (sent->hints == painter.renderHints() && sent->font == painter.font()) {
                ahead = worker_->take(sent);
                ++bakedAhead_;
            } else {
                worker_->drop(sent);
            }
        }
        if (!ahead && !fresh && seen_.find(place->key) == nullptr) {
            seen_.insert(place->key, true);
            draw(painter);
            return;
        }
        QImage baked = ahead ? std::move(*ahead) : bake(*place, painter.renderHints(), painter.font(), draw);
        ++bakes_;
        const std::int64_t bytes = baked.sizeInBytes();
        image = &images_.insert(place->key, std::move(baked), bytes);
    }
    ++laid_;
    canvas::drawImageInBands(painter, place->origin, *image);
}

bool KeptPixels::wantsAhead(const QTransform& device, const QRectF& extent, quint64 look,
                            quint64 placeless) const {
    if (!keeping_ || !bakingAhead_)
        return false;
    const std::optional<Place> place = placeOf(device, extent, look);
    return place && !images_.contains(place->key) && ahead_.count(place->key) == 0 &&
           !pieces_.contains(pieceOf(placeless, extent, device));
}

bool KeptPixels::bakeAhead(const QTransform& device, QPainter::RenderHints hints, const QFont& font,
                           const QRectF& extent, quint64 look, quint64 placeless,
                           std::function<void(QPainter&)> draw) {
    if (!wantsAhead(device, extent, look, placeless))
        return false;
    const std::optional<Place> place = placeOf(device, extent, look);
    if (ahead_.size() >= kAheadMost) {
        worker_->drop(ahead_.begin()->second);
        ahead_.erase(ahead_.begin());
    }
    auto ahead = std::make_shared<Ahead>();
    ahead->place = *place;
    ahead->hints = hints;
    ahead->font = font;
    ahead->draw = std::move(draw);
    ahead_.emplace(place->key, ahead);
    worker_->send(worker_, std::move(ahead));
    return true;
}

}  // namespace zt
