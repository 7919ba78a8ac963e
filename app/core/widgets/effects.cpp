#include "core/widgets/effects.h"

#include <QFuture>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <list>
#include <optional>
#include <vector>

#include "libs/canvas/blur.h"

namespace zt::effects {

namespace {

struct ShadowKey {
    int width;
    int height;
    int radius100;
    int sigma100;
    int spread100;
    int dpr100;
    QRgb colour;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.width, k.height, k.radius100, k.sigma100, k.spread100, k.dpr100, k.colour);
}

// A least-recently-used cache of painted shadow images.
class ShadowCache {
public:
    static constexpr int kCapacity = 64;

    const QImage* find(const ShadowKey& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        entries_.splice(entries_.end(), entries_, it.value());
        return &it.value()->second;
    }

    const QImage& insert(const ShadowKey& key, QImage image) {
        entries_.emplace_back(key, std::move(image));
        index_.insert(key, std::prev(entries_.end()));
        while (int(entries_.size()) > kCapacity) {
            index_.remove(entries_.front().first);
            entries_.pop_front();
        }
        return entries_.back().second;
    }

    bool contains(const ShadowKey& key) const { return index_.contains(key); }

    int size() const { return int(entries_.size()); }

private:
    std::list<std::pair<ShadowKey, QImage>> entries_;
    QHash<ShadowKey, std::list<std::pair<ShadowKey, QImage>>::iterator> index_;
};

ShadowCache& shadowCache() {
    static ShadowCache cache;
    return cache;
}

int hundredths(qreal value) {
    return int(std::lround(value * 100));
}

qreal deviceRatio(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// What the shadow's mask is made of: a box of the key's size (the shadow's shape, or for a long box
// that shape cut short, see paintBoxShadow) with a margin of the blur's reach round it.
struct MaskPlan {
    ShadowKey key;
    qreal reach = 0;
    double sigma = 0;
    qreal cornerRadius = 0;
    qreal dpr = 1;
    QColor color;
};

MaskPlan maskPlan(const QSizeF& box, qreal radius, const BoxShadow& shadow, qreal dpr, bool whole) {
    MaskPlan plan;
    plan.sigma = shadowSigma(shadow.blurRadius);
    plan.reach = std::ceil(3 * plan.sigma);
    plan.dpr = dpr;
    plan.color = shadow.color;
    plan.cornerRadius = std::max<qreal>(0, radius + shadow.spreadRadius);
    // As QRectF::adjusted grows the box by the spread on both sides.
    const int width = int(std::ceil(box.width() + shadow.spreadRadius - -shadow.spreadRadius));
    const int height = int(std::ceil(box.height() + shadow.spreadRadius - -shadow.spreadRadius));
    // A long box's mask is the same along its straight middle: the box blur reaches a column or row
    // there only from identical ones. Where the mask lands on whole device pixels, a mask of a box
    // cut short to its corners and a margin past the blur's reach is blurred instead, and laid with
    // its middle column and row stretched over the rest: the same pixels, for a fraction of the blur.
    const int cut =
        2 * (int(std::ceil(std::max<qreal>(0, radius + shadow.spreadRadius))) + 2 * int(plan.reach)) + 1;
    plan.key = ShadowKey{whole && width > cut + 2 ? cut : width,
                         whole && height > cut + 2 ? cut : height,
                         hundredths(radius),
                         hundredths(plan.sigma),
                         hundredths(shadow.spreadRadius),
                         hundredths(dpr),
                         shadow.color.rgba()};
    return plan;
}

// The blurred mask; touches nothing shared, so a worker may make it.
QImage makeMask(const MaskPlan& plan) {
    const QSizeF logical(plan.key.width + 2 * plan.reach, plan.key.height + 2 * plan.reach);
    QImage mask((logical * plan.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(plan.dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(plan.color);
        p.drawRoundedRect(QRectF(plan.reach, plan.reach, plan.key.width, plan.key.height), plan.cornerRadius,
                          plan.cornerRadius);
    }
    blurImage(mask, plan.sigma * plan.dpr);
    return mask;
}

// Masks being made on workers for paints to come, until a paint takes them. Bounded: a mask asked
// for ahead that no paint takes (the painter landed elsewhere than foreseen) is not made again and
// again.
class ShadowsAhead {
public:
    static constexpr int kCapacity = 16;

    bool contains(const ShadowKey& key) const { return pending_.contains(key); }

    void start(const MaskPlan& plan) {
        if (pending_.size() >= kCapacity) {
            // One is let go (left to finish unseen): a paint that comes for it blurs on the UI thread.
            pending_.erase(pending_.begin());
        }
        pending_.insert(plan.key,
                        QtConcurrent::run(QThreadPool::globalInstance(), [plan] { return makeMask(plan); }));
    }

    std::optional<QFuture<QImage>> take(const ShadowKey& key) {
        const auto it = pending_.find(key);
        if (it == pending_.end()) {
            return std::nullopt;
        }
        QFuture<QImage> future = it.value();
        pending_.erase(it);
        return future;
    }

    int size() const { return int(pending_.size()); }

private:
    QHash<ShadowKey, QFuture<QImage>> pending_;
};

ShadowsAhead& shadowsAhead() {
    static ShadowsAhead ahead;
    return ahead;
}

struct Visit {
    QPainter& painter;
    const QWidget* root;    // the window
    QPoint originInRoot;    // where the capture area starts, in window coordinates
    const QWidget* stopAt;  // null: paint the whole tree
    const std::function<bool(const QWidget*)>& skip;
    bool stopped = false;
};

// Paints `widget` (at `offset` in window coordinates, clipped to `clip`) and its children in paint order.
void paintTree(Visit& visit, const QWidget* widget, const QPoint& offset, const QRect& clip) {
    if (visit.stopped) {
        return;
    }
    if (widget == visit.stopAt) {
        visit.stopped = true;
        return;
    }
    if (visit.skip && visit.skip(widget)) {
        return;
    }
    const QRect own = QRect(offset, widget->size()).intersected(clip);
    if (own.isEmpty()) {
        // Nothing of it shows here; its children lie inside it.
        return;
    }
    const QRegion source(own.translated(-offset));
    const QWidget::RenderFlags flags =
        widget == visit.root ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags();
    // The source region's top-left lands on the target offset.
    const_cast<QWidget*>(widget)->render(&visit.painter, own.topLeft() - visit.originInRoot, source, flags);
    for (const QObject* object : widget->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child == nullptr || child->isWindow() || !child->isVisible()) {
            continue;
        }
        paintTree(visit, child, offset + child->pos(), own);
        if (visit.stopped) {
            return;
        }
    }
}

QImage capture(const QWidget* anchor, const QRectF& area, qreal scale, const QWidget* stopAt,
               const std::function<bool(const QWidget*)>& skip) {
    const QSize size(std::max(1, int(std::ceil(area.width() * scale))),
                     std::max(1, int(std::ceil(area.height() * scale))));
    if (anchor == nullptr) {
        QImage empty(size, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    const QWidget* root = anchor->window();
    const QRect areaInRoot(anchor->mapTo(root, area.topLeft().toPoint()), area.size().toSize());
    // Widgets render at their own resolution (a scaled painter would clip them in device pixels);
    // the capture is made small afterwards.
    QImage full(areaInRoot.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    {
        QPainter painter(&full);
        Visit visit{painter, root, areaInRoot.topLeft(), stopAt, skip};
        paintTree(visit, root, QPoint(0, 0), areaInRoot);
    }
    if (scale == 1.0 && full.size() == size) {
        return full;
    }
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

double shadowSigma(qreal blurRadius) {
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

QMarginsF shadowMargins(const BoxShadow& shadow) {
    const qreal reach =
        std::ceil(3 * shadowSigma(shadow.blurRadius)) + std::max<qreal>(0, shadow.spreadRadius);
    return QMarginsF(
        std::max<qreal>(0, reach - shadow.offset.x()), std::max<qreal>(0, reach - shadow.offset.y()),
        std::max<qreal>(0, reach + shadow.offset.x()), std::max<qreal>(0, reach + shadow.offset.y()));
}

void blurImage(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    // The blur hands back a new image: keep the pixel ratio, or a high-density mask paints twice its size.
    const qreal dpr = image.devicePixelRatio();
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    canvas::blurImage(image, sigma, sigma, canvas::TileMode::Clamp);
    image.setDevicePixelRatio(dpr);
}

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow) {
    if (!shadow.color.isValid() || shadow.color.alpha() == 0 || box.isEmpty()) {
        return;
    }
    const QRectF shape =
        box.adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
    const double sigma = shadowSigma(shadow.blurRadius);
    const qreal reach = std::ceil(3 * sigma);
    const qreal dpr = deviceRatio(painter);
    const int width = int(std::ceil(shape.width()));
    const int height = int(std::ceil(shape.height()));
    const QPointF at = shape.topLeft() + shadow.offset - QPointF(reach, reach);
    const QTransform device = painter.deviceTransform();
    const QPointF corner = device.map(at);
    const bool whole = device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
                       device.m11() == dpr && dpr >= 1 && dpr == std::round(dpr) &&
                       corner.x() == std::round(corner.x()) && corner.y() == std::round(corner.y());
    const MaskPlan plan = maskPlan(box.size(), radius, shadow, dpr, whole);
    const int maskWidth = plan.key.width;
    const int maskHeight = plan.key.height;
    ShadowCache& cache = shadowCache();
    const QImage* image = cache.find(plan.key);
    if (image == nullptr) {
        // Made ahead on a worker when it was asked for (`prepareBoxShadows`): taken, once done.
        std::optional<QFuture<QImage>> ahead = shadowsAhead().take(plan.key);
        image = &cache.insert(plan.key, ahead ? ahead->result() : makeMask(plan));
    }
    if (maskWidth == width && maskHeight == height) {
        painter.drawImage(at, *image);
        return;
    }
    // Spans of the whole mask (device pixels) and where each comes from in the one made: the part
    // before the middle, the middle line stretched, the part after it.
    struct Span {
        int from, length, to, reach;
    };
    const auto spans = [&](int made, int wanted) {
        if (made == wanted) {
            return std::vector<Span>{{0, made, 0, made}};
        }
        const int middle = made / 2;
        const int after = made - middle - 1;
        return std::vector<Span>{{0, middle, 0, middle},
                                 {middle, 1, middle, wanted - middle - after},
                                 {middle + 1, after, wanted - after, after}};
    };
    const int d = int(dpr);
    const std::vector<Span> across = spans(image->width(), int(std::lround((width + 2 * reach) * dpr)));
    const std::vector<Span> down = spans(image->height(), int(std::lround((height + 2 * reach) * dpr)));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Span& x : across) {
        for (const Span& y : down) {
            const QRectF target(at.x() + double(x.to) / d, at.y() + double(y.to) / d, double(x.reach) / d,
                                double(y.reach) / d);
            painter.drawImage(target, *image, QRectF(x.from, y.from, x.length, y.length));
        }
    }
    painter.restore();
}

void prepareBoxShadows(const QSizeF& box, qreal radius, const QList<BoxShadow>& shadows, qreal ratio) {
    if (box.isEmpty()) {
        return;
    }
    // A widget stands on whole units: at a whole ratio its shadow's mask lands on whole pixels.
    const bool whole = ratio >= 1 && ratio == std::round(ratio);
    for (const BoxShadow& shadow : shadows) {
        if (!shadow.color.isValid() || shadow.color.alpha() == 0) {
            continue;
        }
        const MaskPlan plan = maskPlan(box, radius, shadow, ratio, whole);
        if (!shadowCache().contains(plan.key) && !shadowsAhead().contains(plan.key)) {
            shadowsAhead().start(plan);
        }
    }
}

void paintBoxShadows(QPainter& painter, const QRectF& box, qreal radius, const QList<BoxShadow>& shadows) {
    for (const BoxShadow& shadow : shadows) {
        paintBoxShadow(painter, box, radius, shadow);
    }
}

void paintBoxShadowsAround(QPainter& painter, const QRectF& box, qreal radius,
                           const QList<BoxShadow>& shadows) {
    QMarginsF reach;
    for (const BoxShadow& shadow : shadows) {
        const QMarginsF m = shadowMargins(shadow);
        reach = QMarginsF(std::max(reach.left(), m.left()), std::max(reach.top(), m.top()),
                          std::max(reach.right(), m.right()), std::max(reach.bottom(), m.bottom()));
    }
    QPainterPath around;
    around.addRect(box.marginsAdded(reach + QMarginsF(1, 1, 1, 1)));
    around.addRoundedRect(box, radius, radius);  // odd-even: the box is the hole
    painter.save();
    painter.setClipPath(around, Qt::IntersectClip);
    paintBoxShadows(painter, box, radius, shadows);
    painter.restore();
}

QRect boxCoveredWhole(const QRectF& box, qreal radius) {
    // Two units in from the straight edges keeps out every pixel an edge crosses, however a
    // fractional ratio rounds the rectangle to device pixels; the same beyond the corners' arcs.
    constexpr qreal kClear = 2;
    const qreal r = std::max<qreal>(0, radius) + kClear;
    auto whole = [](qreal left, qreal top, qreal right, qreal bottom) {
        const int l = int(std::ceil(left));
        const int t = int(std::ceil(top));
        const int w = int(std::floor(right)) - l;
        const int h = int(std::floor(bottom)) - t;
        return w > 0 && h > 0 ? QRect(l, t, w, h) : QRect();
    };
    const QRect wide = whole(box.left() + r, box.top() + kClear, box.right() - r, box.bottom() - kClear);
    const QRect tall = whole(box.left() + kClear, box.top() + r, box.right() - kClear, box.bottom() - r);
    const auto area = [](const QRect& rect) { return qint64(rect.width()) * rect.height(); };
    return area(wide) > area(tall) ? wide : tall;
}

bool onWholePixels(const QPainter& painter) {
    const QTransform m = painter.deviceTransform();
    const auto whole = [](qreal v) { return v == std::round(v); };
    return m.type() <= QTransform::TxScale && m.m11() == m.m22() && m.m11() >= 1 && whole(m.m11()) &&
           whole(m.dx()) && whole(m.dy());
}

QList<QRect> around(const QRect& rect, const QRect& hole) {
    const QRect inner = hole.intersected(rect);
    if (inner.isEmpty()) {
        return {rect};
    }
    QList<QRect> parts{QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), inner.top() - 1)),
                       QRect(QPoint(rect.left(), inner.bottom() + 1), QPoint(rect.right(), rect.bottom())),
                       QRect(QPoint(rect.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())),
                       QRect(QPoint(inner.right() + 1, inner.top()), QPoint(rect.right(), inner.bottom()))};
    parts.removeIf([](const QRect& part) { return part.isEmpty(); });
    return parts;
}

QRect hiddenUnderOpaqueBox(const QPainter& painter, const QRectF& box, qreal radius, const QColor& fill) {
    if (!fill.isValid() || fill.alpha() != 255 || !onWholePixels(painter)) {
        return {};
    }
    return boxCoveredWhole(box, radius);
}

void paintAround(QPainter& painter, const QRect& rect, const QRect& hole, const std::function<void()>& paint) {
    if (hole.intersected(rect).isEmpty()) {
        paint();
        return;
    }
    for (const QRect& part : around(rect, hole)) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

const QList<BoxShadow>& elevationOneShadows() {
    static const QList<BoxShadow> shadows{{QColor(0, 0, 0, 0x33), QPointF(0, 2), 1, -1},
                                          {QColor(0, 0, 0, 0x24), QPointF(0, 1), 1, 0},
                                          {QColor(0, 0, 0, 0x1F), QPointF(0, 1), 3, 0}};
    return shadows;
}

QImage captureBehind(const QWidget* widget, const QRectF& area, qreal scale,
                     const std::function<bool(const QWidget*)>& skip) {
    return capture(widget, area, scale, widget, skip);
}

QImage captureArea(const QWidget* owner, const QRectF& area, qreal scale,
                   const std::function<bool(const QWidget*)>& skip) {
    return capture(owner, area, scale, nullptr, skip);
}

int cachedShadowCount() {
    return shadowCache().size();
}

int shadowsMakingAhead() {
    return shadowsAhead().size();
}

}  // namespace zt::effects
