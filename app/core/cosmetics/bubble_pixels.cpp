#include "core/cosmetics/bubble_pixels.h"

#include <QColor>
#include <QMutex>
#include <QPainterPath>
#include <QRgba64>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

// ---- CoverageStack ----

namespace {

using canvas::byteMul;
using canvas::sourceOver;
using canvas::interpolate255;

using canvas::addSaturated;

}  // namespace

bool CoverageStack::prepare(canvas::Canvas& canvas, const QRectF& bounds, QSizeF size, double radius,
                            quint64 key, std::span<const Kind> kinds, const DrawShape& shapes,
                            const RampAt& rampAt) {
    const int layers = int(kinds.size());
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr || layers < 1 || layers > kMaxLayers) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform device = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (device.type() > QTransform::TxShear || !device.isInvertible() || !std::isfinite(device.dx()) ||
        !std::isfinite(device.dy()) || std::abs(device.dx()) > 1e7 || std::abs(device.dy()) > 1e7) {
        return false;
    }
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    const QTransform phase = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    if (built_ && phase == phase_ && size == size_ && radius == radius_ && key == key_ && layers == layers_) {
        whole_ = whole;
        return true;
    }
    const QRect box = phase.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    built_ = false;
    const int w = box.width(), h = box.height();
    std::vector<quint32> all(size_t(w) * size_t(h) * size_t(layers));
    std::vector<quint8> sums(size_t(w) * size_t(h) * size_t(layers));
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    // Half-strength white added up counts a pixel passed twice twice.
    constexpr int kHalf = 127;
    for (int layer = 0; layer < layers; ++layer) {
        for (bool summed : {false, true}) {
            if (summed && kinds[size_t(layer)] != Kind::Solid) {
                continue;
            }
            mask.fill(0);
            {
                canvas::RasterCanvas c(mask);
                c.transform(phase * QTransform::fromTranslate(-box.x(), -box.y()));
                shapes(c, layer,
                       summed ? canvas::Color::fromARGB(kHalf, 255, 255, 255) : canvas::Color(0xFFFFFFFFu),
                       summed ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver);
                c.end();
            }
            const size_t at = size_t(layer) * size_t(w) * size_t(h);
            for (int y = 0; y < h; ++y) {
                const auto* line = reinterpret_cast<const quint32*>(mask.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    if (summed) {
                        sums[at + size_t(y) * size_t(w) + size_t(x)] = quint8(line[x] >> 24);
                    } else {
                        all[at + size_t(y) * size_t(w) + size_t(x)] = line[x];
                    }
                }
            }
        }
    }
    offsets_.clear();
    for (int i = 0; i < w * h; ++i) {
        for (int layer = 0; layer < layers; ++layer) {
            if (all[size_t(layer) * size_t(w) * size_t(h) + size_t(i)] != 0) {
                offsets_.push_back(i);
                break;
            }
        }
    }
    const size_t n = offsets_.size();
    at_.clear();
    coverage_.clear();
    positions_.clear();
    painted_.clear();
    passes_.clear();
    composed_.assign(n, 0);
    std::copy(kinds.begin(), kinds.end(), kinds_.begin());
    const QTransform toLocal = phase.inverted();
    for (int layer = 0; layer < layers; ++layer) {
        first_[size_t(layer)] = int(at_.size());
        const Kind kind = kinds[size_t(layer)];
        const size_t plane = size_t(layer) * size_t(w) * size_t(h);
        for (size_t i = 0; i < n; ++i) {
            const int at = offsets_[i];
            const quint32 pixel = all[plane + size_t(at)];
            if ((pixel >> 24) == 0) {
                continue;
            }
            at_.push_back(qint32(i));
            coverage_.push_back(quint8(pixel >> 24));
            painted_.push_back(pixel);
            // Two passes of coverages a and b cover a + b − ab of the pixel (the union) and add up to
            // a + b (the half-strength sum): a and b are the roots of x² − (a + b)x + ab.
            const double united = (pixel >> 24) / 255.0;
            const double sum = std::max(united, sums[plane + size_t(at)] / double(kHalf));
            const double product = std::max(0.0, sum - united);
            const double root = std::sqrt(std::max(0.0, sum * sum - 4 * product));
            const double first = std::min(1.0, (sum + root) / 2);
            const double second = product > 1.0 / 255 ? std::clamp(sum - first, 0.0, 1.0) : 0.0;
            passes_.push_back({quint8(std::lround(first * 255)), quint8(std::lround(second * 255))});
            float position = 0;
            if (kind == Kind::Ramp) {
                const QPointF local = toLocal.map(QPointF(box.x() + at % w + 0.5, box.y() + at / w + 0.5));
                const double u = rampAt(layer, local);
                const double wrapped = std::isfinite(u) ? u - std::floor(u) : 0;
                position = float(wrapped >= 1 ? 0 : wrapped);
            }
            positions_.push_back(position);
        }
    }
    first_[size_t(layers)] = int(at_.size());
    image_ = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    image_.fill(0);
    phase_ = phase;
    size_ = size;
    radius_ = radius;
    key_ = key;
    layers_ = layers;
    box_ = box;
    whole_ = whole;
    built_ = true;
    ++builds_;
    return true;
}

void CoverageStack::draw(canvas::Canvas& canvas, std::span<const Source> sources, bool plus) {
    if (!built_ || int(sources.size()) < layers_) {
        return;
    }
    const size_t n = offsets_.size();
    auto* bits = reinterpret_cast<quint32*>(image_.bits());
    quint32* out = composed_.data();
    std::fill(composed_.begin(), composed_.end(), 0u);
    for (int layer = 0; layer < layers_; ++layer) {
        const Source& source = sources[size_t(layer)];
        const int from = first_[size_t(layer)], end = first_[size_t(layer) + 1];
        const qint32* at = at_.data();
        const quint8* cover = coverage_.data();
        if (kinds_[size_t(layer)] == Kind::Painted) {
            for (int e = from; e < end; ++e) {
                const quint32 p = painted_[size_t(e)];
                quint32& d = out[at[e]];
                d = sourceOver(p, d);
            }
            continue;
        }
        if (!source.ramp) {
            const quint32 s = source.solid;
            for (int e = from; e < end; ++e) {
                quint32& d = out[at[e]];
                for (const quint32 part : passes_[size_t(e)]) {
                    if (part == 0) {
                        continue;
                    }
                    if (source.plus) {
                        const quint32 sum = addSaturated(d, s);
                        d = part == 255 ? sum : interpolate255(sum, part, d, 255 - part);
                    } else {
                        const quint32 t = part == 255 ? s : byteMul(s, part);
                        d = sourceOver(t, d);
                    }
                }
            }
            continue;
        }
        const double shift = std::isfinite(source.shift) ? source.shift - std::floor(source.shift) : 0;
        const quint32* ramp = source.ramp;
        const float* position = positions_.data();
        if (layer == 0) {
            // Over the clear pixels the first layer's blend is its source at its coverage (added or
            // laid over, the clear share adds nothing).
            for (int e = from; e < end; ++e) {
                double u = double(position[e]) + shift;
                if (u >= 1) {
                    u -= 1;
                }
                const quint32 s = ramp[std::min(int(u * (kRamp - 1) + 0.5), kRamp - 1)];
                const quint32 c = cover[e];
                out[at[e]] = c == 255 ? s : byteMul(s, c);
            }
            continue;
        }
        for (int e = from; e < end; ++e) {
            double u = double(position[e]) + shift;
            if (u >= 1) {
                u -= 1;
            }
            quint32 s = ramp[std::min(int(u * (kRamp - 1) + 0.5), kRamp - 1)];
            const quint32 c = cover[e];
            quint32& d = out[at[e]];
            if (source.plus) {
                const quint32 sum = addSaturated(d, s);
                d = c == 255 ? sum : interpolate255(sum, c, d, 255 - c);
            } else {
                if (c != 255) {
                    s = byteMul(s, c);
                }
                d = sourceOver(s, d);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        bits[offsets_[i]] = out[i];
    }
    static const canvas::Paint blit = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    canvas::Paint paint = blit;
    paint.blendMode = plus ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImage(image_, QPointF(whole_.x() + box_.x(), whole_.y() + box_.y()), paint);
    canvas.restore();
}

void CoverageStack::ramp(std::span<const canvas::Color> colours, double opacity,
                         std::array<quint32, kRamp>& out) {
    const int segments = int(colours.size()) - 1;
    for (int i = 0; i < kRamp; ++i) {
        canvas::Color c = colours.empty() ? canvas::Color(0) : colours.front();
        if (segments > 0) {
            const double t = double(i) / (kRamp - 1) * segments;
            const int k = std::min(int(t), segments - 1);
            const double f = t - k;
            const canvas::Color a = colours[size_t(k)], b = colours[size_t(k) + 1];
            auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
            c = canvas::Color::fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()),
                                        mix(a.green(), b.green()), mix(a.blue(), b.blue()));
        }
        out[size_t(i)] = c.premultiplied();
    }
    scaled(out, opacity, out);
}

void CoverageStack::scaled(const std::array<quint32, kRamp>& from, double opacity,
                           std::array<quint32, kRamp>& out) {
    const quint32 a = quint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    for (int i = 0; i < kRamp; ++i) {
        out[size_t(i)] = a >= 255 ? from[size_t(i)] : byteMul(from[size_t(i)], a);
    }
}

quint32 CoverageStack::solid(canvas::Color colour) {
    return colour.premultiplied();
}
namespace {

// std::round (halves away from zero), without the library call the baseline instruction set makes of
// it: every point of every polygon runs it. Without branches on the fraction, which is as likely to
// fall either way and would cost a misprediction every other point. From 2^52 on every double is
// whole.
inline double roundHalfAway(double v) {
    if (!(std::abs(v) < 4503599627370496.0)) {
        return v;
    }
    const double whole = double(std::int64_t(v));
    const double part = v - whole;  // exact
    return whole + double(part >= 0.5) - double(part <= -0.5);
}

}  // namespace

// Two coordinates at a time where the scaled values are known to lie within ±2^30, whose whole
// parts the 32-bit truncation then gives exactly as the 64-bit one does: the same steps, the same
// doubles.
void roundTo64ths(QPointF* points, size_t n, QPointF shift, bool withinInt32) {
#if defined(__SSE2__)
    if (withinInt32) {
        const __m128d by = _mm_set_pd(shift.y(), shift.x());
        const __m128d k64 = _mm_set1_pd(64), inverse = _mm_set1_pd(1.0 / 64);
        const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5), one = _mm_set1_pd(1);
        auto* d = reinterpret_cast<double*>(points);
        static_assert(sizeof(QPointF) == 2 * sizeof(double));
        for (size_t i = 0; i < n; ++i, d += 2) {
            const __m128d v = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(d), by), k64);
            const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
            const __m128d part = _mm_sub_pd(v, whole);
            const __m128d up = _mm_and_pd(_mm_cmpge_pd(part, half), one);
            const __m128d down = _mm_and_pd(_mm_cmple_pd(part, minusHalf), one);
            _mm_storeu_pd(d, _mm_mul_pd(_mm_sub_pd(_mm_add_pd(whole, up), down), inverse));
        }
        return;
    }
#endif
    (void)withinInt32;
    for (size_t i = 0; i < n; ++i) {
        const QPointF q = points[i] - shift;
        points[i] = QPointF(roundHalfAway(q.x() * 64) * (1.0 / 64), roundHalfAway(q.y() * 64) * (1.0 / 64));
    }
}

// ---- FlatShape ----

FlatShape::FlatShape(const canvas::Path& path) {
    // A copy of its own: a path fills caches on its first use, which a painter drawn on a worker must
    // not share with the thread that made the path it copies.
    QPainterPath copy;
    copy.setFillRule(path.qpath().fillRule());
    copy.addPath(path.qpath());
    path_ = canvas::Path(copy);
}

std::span<const std::vector<QPointF>> FlatShape::at(double scale) {
    // Level k serves scales up to 2^k device pixels a unit (the last any larger one).
    int level = 0;
    while (level + 1 < kLevels && !(std::abs(scale) <= double(1 << level))) {
        ++level;
    }
    if (!made_[size_t(level)]) {
        levels_[size_t(level)] =
            PassPixels::polygonsOf(flattenedPath(path_, (1.0 / 40) / double(1 << level)));
        made_[size_t(level)] = true;
    }
    return levels_[size_t(level)];
}

// ---- PassPixels ----

namespace {

using Table = std::array<quint32, CoverageStack::kRamp>;

Table makeTable(std::span<const canvas::Color> stops, std::span<const double> at) {
    Table table{};
    constexpr int n = CoverageStack::kRamp;
    for (int i = 0; i < n; ++i) {
        // The engine samples entry i at (i + 0.5) / n, the first and last at the end stops.
        const double u = i == 0 ? 0.0 : (i == n - 1 ? 1.0 : (i + 0.5) / n);
        size_t k = 0;
        while (k + 2 < stops.size() && u > at[k + 1]) {
            ++k;
        }
        const double span = at[k + 1] - at[k];
        const double f = span > 0 ? std::clamp((u - at[k]) / span, 0.0, 1.0) : (u >= at[k + 1] ? 1.0 : 0.0);
        const canvas::Color a = stops[k], b = stops[k + 1];
        if (a.alpha() == 255 && b.alpha() == 255) {
            const quint32 p = a.argb, q = b.argb;
            const quint32 w = quint32(std::lround(f * 256));
            quint32 out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const quint32 x = (p >> shift) & 0xFFu, y = (q >> shift) & 0xFFu;
                out |= ((x * (256 - w) + y * w) >> 8) << shift;
            }
            table[size_t(i)] = out;
            continue;
        }
        // The canvas's gradient brushes mix per component and then premultiply: between translucent
        // stops of differing colours that strays from mixing them premultiplied.
        const double alpha = a.alpha() + (b.alpha() - a.alpha()) * f;
        const auto channel = [&](int x, int y) { return int(std::lround((x + (y - x) * f) * alpha / 255)); };
        table[size_t(i)] = qRgba(channel(a.red(), b.red()), channel(a.green(), b.green()),
                                 channel(a.blue(), b.blue()), int(std::lround(alpha)));
    }
    return table;
}

// Tables are made once per list of stops and kept for every painter and thread.
const quint32* keptTable(std::span<const canvas::Color> stops, std::span<const double> at) {
    static QMutex lock;
    static std::map<std::vector<quint64>, std::unique_ptr<Table>> tables;
    std::vector<quint64> key;
    for (size_t i = 0; i < stops.size(); ++i) {
        key.push_back(stops[i].argb);
        key.push_back(quint64(std::llround(at[i] * 1e9)));
    }
    const QMutexLocker locked(&lock);
    auto& slot = tables[key];
    if (!slot) {
        slot = std::make_unique<Table>(makeTable(stops, at));
    }
    return slot->data();
}

// The table of a glow step's radial gradient (`GlowRamp::gradientOf`), from the centre out.
const quint32* glowTable(canvas::Color colour, double core) {
    const double a = colour.opacity();
    const std::array<canvas::Color, 4> stops = {colour, colour.withOpacity(0.55 * a),
                                                colour.withOpacity(0.16 * a), colour.withAlpha(0)};
    const std::array<double, 4> at = {0.0, core, 0.55, 1.0};
    return keptTable(stops, at);
}

}  // namespace

std::optional<QTransform> handLaidDevice(canvas::Canvas& canvas, HandLaidNeeds needs) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return std::nullopt;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (m.type() > QTransform::TxScale || !(ds > 0) || m.m11() == 0 || m.m22() == 0) {
        return std::nullopt;
    }
    if (needs.upright && (m.m11() <= 0 || m.m22() <= 0)) {
        return std::nullopt;
    }
    if (needs.evenScale && (!(m.m11() > 0) || std::abs(m.m22() - m.m11()) > 1e-9 * m.m11())) {
        return std::nullopt;
    }
    if (needs.withinReach && (!std::isfinite(m.dx()) || !std::isfinite(m.dy()) || std::abs(m.dx()) > 1e7 ||
                              std::abs(m.dy()) > 1e7)) {
        return std::nullopt;
    }
    return m;
}

bool clipHolds(canvas::Canvas& canvas, const QRectF& square) {
    const auto* raster = dynamic_cast<const canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr) {
        return false;
    }
    const double k = canvas.deviceScale();
    const QRectF device = (canvas.getTransform() * QTransform::fromScale(k, k)).mapRect(square);
    constexpr double kSlack = 1e-6;
    return raster->deviceClipBounds().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(device);
}

// The image a thread lends to the pass running on it.
struct PassScratch {
    QImage image;
    bool lent = false;
};

namespace {

PassScratch& passScratch() {
    thread_local PassScratch scratch;
    return scratch;
}

// Larger passes (a whole card at a high ratio) keep images of their own: the thread's image would stay
// that large for good.
constexpr qint64 kMaxLentPixels = qint64(1) << 20;

void clearPixels(QImage& image, const QRect& dirty) {
    for (int y = dirty.top(); y <= dirty.bottom(); ++y) {
        std::memset(image.scanLine(y) + size_t(dirty.left()) * 4, 0, size_t(dirty.width()) * 4);
    }
}

}  // namespace

PassPixels::~PassPixels() {
    if (lease_.from && open_ && !onto_ && !dirty_.isEmpty()) {
        clearPixels(image_, dirty_);
    }
    giveBack();
}

void PassPixels::borrow(const QRect& box) {
    if (lease_.from) {
        return;
    }
    PassScratch& scratch = passScratch();
    if (scratch.lent || qint64(box.width()) * qint64(box.height()) > kMaxLentPixels) {
        return;
    }
    std::swap(image_, scratch.image);
    scratch.lent = true;
    lease_.from = &scratch;
}

void PassPixels::giveBack() {
    if (!lease_.from) {
        return;
    }
    std::swap(image_, lease_.from->image);
    lease_.from->lent = false;
    lease_.from = nullptr;
}

bool PassPixels::begin(canvas::Canvas& canvas, const QRectF& bounds) {
    return open(canvas, bounds, nullptr);
}

bool PassPixels::begin(canvas::Canvas& canvas, const QRectF& bounds, QImage& pixels) {
    return open(canvas, bounds, &pixels);
}

bool PassPixels::open(canvas::Canvas& canvas, const QRectF& bounds, QImage* pixels) {
    if (open_ && !onto_ && !dirty_.isEmpty()) {
        // A pass begun again before its end: what it drew is dropped, so the image starts clear.
        clearPixels(image_, dirty_);
    }
    giveBack();
    open_ = false;
    onto_ = nullptr;
    const std::optional<QTransform> device = handLaidDevice(canvas);
    if (!device || (pixels && pixels->format() != QImage::Format_ARGB32_Premultiplied)) {
        return false;
    }
    const QTransform& m = *device;
    const double ds = canvas.deviceScale();
    QRect box = m.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (pixels) {
        box &= pixels->rect();
    }
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    if (pixels) {
        // The canvas's image is the device: its pixels are the device's, from the origin.
        onto_ = pixels;
        origin_ = QPoint();
        if (row_.size() < size_t(pixels->width())) {
            row_.assign(size_t(pixels->width()), 0);
        }
    } else {
        borrow(box);
        grow(box);
        origin_ = box.topLeft();
    }
    target_ = m;
    device_ = m * QTransform::fromTranslate(-origin_.x(), -origin_.y());
    // The pixels the raster engine's hairline stroker cuts its lines to: the device's (a layer opened
    // over these bounds is that big), within the clip.
    const QRectF clip = static_cast<canvas::RasterCanvas&>(canvas).deviceClipBounds();
    targetClip_ = clip.toAlignedRect().intersected(m.mapRect(bounds).toAlignedRect());
    canvasTransform_ = canvas.getTransform();
    deviceScale_ = ds;
    // A layer's first pixel is its clip's; the canvas's own image starts at 0 and keeps its ratio.
    strokeOrigin_ = clip.isEmpty() ? QPoint() : clip.toAlignedRect().topLeft();
    strokeRatio_ = strokeOrigin_.isNull() ? ds : 1;
    hairKept_ = false;
    area_ = pixels ? box : QRect(QPoint(0, 0), box.size());
    dirty_ = QRect();
    fillsClipped_ = false;
    open_ = true;
    return true;
}

void PassPixels::grow(const QRect& box) {
    if (image_.width() < box.width() || image_.height() < box.height()) {
        image_ = QImage(std::max(image_.width(), box.width()), std::max(image_.height(), box.height()),
                        QImage::Format_ARGB32_Premultiplied);
        image_.fill(0);
    }
    // A lent image may be wider than any this pass grew.
    if (row_.size() < size_t(image_.width())) {
        row_.assign(size_t(image_.width()), 0);
    }
}

void PassPixels::glow(const GlowRamp& ramp, QPointF centre, double radius, double t, double alpha,
                      double stretch, bool plus) {
    // The glows GlowRamp::draw skips.
    if (!open_ || alpha <= 0.004 || radius <= 0.05) {
        return;
    }
    const quint32 opacity = canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp(alpha, 0.0, 1.0)).alpha();
    radialRamp(glowTable(ramp.stepColors()[size_t(ramp.stepAt(t))], ramp.core()), opacity, centre,
               stretch * radius, radius, plus);
}

void PassPixels::radialRamp(const quint32* table, quint32 opacity, QPointF centre, double radiusX,
                            double radiusY, bool plus) {
    if (!open_ || opacity == 0) {
        return;
    }
    const QPointF c = device_.map(centre);
    const double rx = std::abs(device_.m11()) * radiusX, ry = std::abs(device_.m22()) * radiusY;
    if (!(rx > 0) || !(ry > 0)) {
        return;
    }
    const QRect box = QRect(QPoint(int(std::floor(c.x() - rx)), int(std::floor(c.y() - ry))),
                            QPoint(int(std::ceil(c.x() + rx)), int(std::ceil(c.y() + ry))))
                          .intersected(area_);
    if (box.isEmpty()) {
        return;
    }
    dirty_ |= box;
    const double kx = 1 / rx, ky = 1 / ry;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const double v = (y + 0.5 - c.y()) * ky;
        const double v2 = v * v;
        if (!(v2 < 1)) {
            continue;
        }
        auto* line = reinterpret_cast<quint32*>(pixels().scanLine(y));
        // Under a clip of the fills the clip's coverage is the glow's (its own is whole where it shows).
        const quint8* mask =
            fillsClipped_ ? fillMask_.data() + size_t(y - area_.top()) * size_t(area_.width()) - area_.left()
                          : nullptr;
        for (int x = box.left(); x <= box.right(); ++x) {
            const double u = (x + 0.5 - c.x()) * kx;
            const double d2 = u * u + v2;
            if (!(d2 < 1)) {
                continue;
            }
            const quint32 k = mask ? mask[x] : 255;
            if (k == 0) {
                continue;
            }
            quint32 s = table[std::min(int(std::sqrt(d2) * (CoverageStack::kRamp - 1) + 0.5),
                                       CoverageStack::kRamp - 1)];
            if (opacity != 255) {
                s = byteMul(s, opacity);
            }
            if (s == 0) {
                continue;
            }
            const quint32 d = line[x];
            if (k != 255) {
                // As `laid` lays a source at a coverage: an added one saturates before it is scaled.
                if (plus) {
                    line[x] = interpolate255(addSaturated(d, s), k, d, 255 - k);
                } else {
                    const quint32 cut = byteMul(s, k);
                    line[x] = sourceOver(cut, d);
                }
                continue;
            }
            line[x] = plus ? addSaturated(d, s) : sourceOver(s, d);
        }
    }
}

void PassPixels::fill(std::span<const QPointF> polygon, const QTransform& local, canvas::Color colour,
                      bool plus) {
    views_.clear();
    views_.push_back(polygon);
    fillViews(local, colour, plus ? Lay::Plus : Lay::Over);
}

void PassPixels::fill(std::span<const std::vector<QPointF>> polygons, const QTransform& local,
                      canvas::Color colour, bool plus, bool evenOdd) {
    views_.clear();
    for (const std::vector<QPointF>& polygon : polygons) {
        views_.emplace_back(polygon);
    }
    fillViews(local, colour, plus ? Lay::Plus : Lay::Over, evenOdd);
}

namespace {

// The entry of a gradient's table at position `at` (at pixel centres), tiled as the engine tiles its
// brushes: padded at the ends, or the rounded index wrapped round one period or mirrored round two.
inline int rampIndex(double at, canvas::TileMode tile) {
    constexpr int kLast = CoverageStack::kRamp - 1;
    if (tile != canvas::TileMode::Repeat && tile != canvas::TileMode::Mirror) {
        return at <= 0 ? 0 : (at >= 1 ? kLast : int(at * kLast + 0.5));
    }
    const double scaled = std::clamp(at, -1e6, 1e6) * kLast + 0.5;
    auto i = int(scaled);
    if (double(i) > scaled) {
        --i;
    }
    // The ramp's length is a power of two: the masks are the remainders, below 0 too.
    static_assert((CoverageStack::kRamp & (CoverageStack::kRamp - 1)) == 0);
    if (tile == canvas::TileMode::Repeat) {
        return i & (CoverageStack::kRamp - 1);
    }
    i &= 2 * CoverageStack::kRamp - 1;
    return i >= CoverageStack::kRamp ? 2 * CoverageStack::kRamp - 1 - i : i;
}

// A premultiplied source at coverage `c` over the destination `d` as the engine lays it.
inline quint32 laid(quint32 src, quint32 c, quint32 d, PassPixels::Lay lay) {
    if (lay == PassPixels::Lay::Plus) {
        // The engine adds the whole colour and then takes the coverage's share of the way from the
        // destination: the sum saturates before it is scaled.
        const quint32 sum = addSaturated(d, src);
        return c == 255 ? sum : interpolate255(sum, c, d, 255 - c);
    }
    const quint32 t = c == 255 ? src : byteMul(src, c);
    if (lay == PassPixels::Lay::Atop) {
        return interpolate255(t, d >> 24, d, 255 - (t >> 24));
    }
    return sourceOver(t, d);
}

#if defined(__SSE2__)
// The pixels of a row's span from `first` to `end`, four at a time, each laid over at its coverage with
// the colours `source(x)` gives for the four from x on (called for x = first, first + 4, ... in turn), as
// `laid` lays them one at a time; returns the first pixel left. A pixel of no coverage is written back
// as it was (its colour scaled by 0 adds nothing, and the pixel under it is kept at 255): the last run
// of four may pass `end` while the row has `room` pixels for it, its pixels past `end` taking no
// coverage.
template <typename Source>
Q_ALWAYS_INLINE int overSpan(quint32* line, const quint8* cover, int first, int end, int room,
                             Source&& source) {
    const __m128i clear = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    int x = first;
    for (; x < end && x + 4 <= room; x += 4) {
        const __m128i src = source(x);
        // Four bytes read at once where the span holds them: a copy of fewer, of a length known only
        // here, is a loop of byte stores that the load of the word then waits on.
        quint32 covers = 0;
        if (x + 4 <= end) {
            std::memcpy(&covers, cover + x, 4);
        } else {
            for (int k = 0; k < end - x; ++k) {
                covers |= quint32(cover[x + k]) << (8 * k);
            }
        }
        const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(covers)), clear);
        const __m128i c32 = _mm_unpacklo_epi16(c16, c16);
        const __m128i cLo = _mm_unpacklo_epi32(c32, c32);
        const __m128i cHi = _mm_unpackhi_epi32(c32, c32);
        const __m128i tLo = byteMulLanes(_mm_unpacklo_epi8(src, clear), cLo);
        const __m128i tHi = byteMulLanes(_mm_unpackhi_epi8(src, clear), cHi);
        const auto rest = [&](__m128i t) {
            return _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF));
        };
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const __m128i dLo = byteMulLanes(_mm_unpacklo_epi8(d, clear), rest(tLo));
        const __m128i dHi = byteMulLanes(_mm_unpackhi_epi8(d, clear), rest(tHi));
        // Added as whole pixels, as `laid` adds them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                         _mm_add_epi32(_mm_packus_epi16(tLo, tHi), _mm_packus_epi16(dLo, dHi)));
    }
    return x;
}

// `overSpan` with the ramp's colour at gx X + gy Y + g0 (X its column, `gyY` the row's gy Y, the sum
// taken in the order a single pixel takes it, and the ramp padded).
int shadeOverSpan(quint32* line, const quint8* cover, int first, int end, int room, int column, double gx,
                  double gyY, double g0, const quint32* table) {
    constexpr int kLast = CoverageStack::kRamp - 1;
    const __m128d gxs = _mm_set1_pd(gx);
    const __m128d gyYs = _mm_set1_pd(gyY);
    const __m128d g0s = _mm_set1_pd(g0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1);
    const __m128d last = _mm_set1_pd(kLast);
    const __m128d half = _mm_set1_pd(0.5);
    const auto index = [&](__m128d X) {
        const __m128d at = _mm_add_pd(_mm_add_pd(_mm_mul_pd(gxs, X), gyYs), g0s);
        const __m128d atEnd = _mm_cmpge_pd(at, one);
        __m128d scaled = _mm_add_pd(_mm_mul_pd(at, last), half);
        scaled = _mm_or_pd(_mm_and_pd(atEnd, last), _mm_andnot_pd(atEnd, scaled));
        return _mm_cvttpd_epi32(_mm_andnot_pd(_mm_cmple_pd(at, zero), scaled));
    };
    __m128d X = _mm_set_pd(double(column + first + 1), double(column + first));
    const __m128d two = _mm_set1_pd(2);
    return overSpan(line, cover, first, end, room, [&](int) {
        alignas(16) int at[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index(X));
        X = _mm_add_pd(X, two);
        _mm_store_si128(reinterpret_cast<__m128i*>(at + 4), index(X));
        X = _mm_add_pd(X, two);
        return _mm_set_epi32(int(table[at[5]]), int(table[at[4]]), int(table[at[1]]), int(table[at[0]]));
    });
}
#endif

}  // namespace

void PassPixels::fillViews(const QTransform& local, canvas::Color colour, Lay lay, bool evenOdd) {
    if (!open_ || colour.alpha() == 0) {
        return;
    }
    const QTransform m = local * device_;
    // Both maps are affine (a plain scale and shift under turns and scales of the pieces).
    const double m11 = m.m11(), m12 = m.m12(), m21 = m.m21(), m22 = m.m22(), dx = m.dx(), dy = m.dy();
    mapped_.clear();
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const std::span<const QPointF>& polygon : views_) {
        for (const QPointF& p : polygon) {
            const QPointF q(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy);
            if (!std::isfinite(q.x()) || !std::isfinite(q.y())) {
                return;
            }
            left = std::min(left, q.x());
            right = std::max(right, q.x());
            top = std::min(top, q.y());
            bottom = std::max(bottom, q.y());
            mapped_.push_back(q);
        }
    }
    if (!(left <= right)) {
        return;
    }
    const QRect box = QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
                            QPoint(int(std::ceil(right)), int(std::ceil(bottom))))
                          .intersected(area_);
    if (box.isEmpty()) {
        return;
    }
    dirty_ |= box;
    coverage_.reset(box.size());
    const QPointF shift(box.x(), box.y());
    // On the 64ths of a pixel the engine's rasteriser holds an outline's points in (times a 64th is
    // the division by 64 to the bit, without a division's wait). Every point less the shift lies
    // between the bounds less it.
    const double farthest = std::max({std::abs(left - shift.x()), std::abs(right - shift.x()),
                                      std::abs(top - shift.y()), std::abs(bottom - shift.y())});
    roundTo64ths(mapped_.data(), mapped_.size(), shift, 64 * farthest < 1073741824.0);
    size_t at = 0;
    for (const std::span<const QPointF>& polygon : views_) {
        coverage_.add(std::span<const QPointF>(mapped_.data() + at, polygon.size()));
        at += polygon.size();
    }
    const quint32 s = colour.premultiplied();
    // The image's rows found once: a row asked of it checks each time that it is not shared.
    uchar* const bits = pixels().bits();
    const qsizetype bytesPerLine = pixels().bytesPerLine();
    bool columnsMade = false;
    for (int y = 0; y < box.height(); ++y) {
        auto* const line = reinterpret_cast<quint32*>(bits + qsizetype(box.y() + y) * bytesPerLine) + box.x();
        // Only the row's reach can be covered (a thin shape across a wide box covers a few pixels a row).
        const auto [first, end] = coverage_.reach(y);
        coverage_.takeRow(y, row_.data(), evenOdd);
        if (first >= end) {
            continue;
        }
        if (fillsClipped_) {
            const quint8* mask = fillMask_.data() +
                                 size_t(box.y() + y - area_.top()) * size_t(area_.width()) +
                                 (box.x() - area_.left());
            for (int x = first; x < end; ++x) {
                // The engine's cut of a span by a clip span: the coverages' product over 255, rounded.
                const quint32 v = quint32(row_[size_t(x)]) * mask[x];
                row_[size_t(x)] = quint8((v + (v >> 8) + 0x80) >> 8);
            }
        }
        if (shade_ && radial_) {
            const QPointF start = r0_ + double(box.y() + y) * ry_ + double(box.x()) * rx_;
            for (int x = first; x < end; ++x) {
                const quint32 c = row_[size_t(x)];
                if (c == 0) {
                    continue;
                }
                // The engine looks the ramp up at round(1023 d), padded past the rim.
                const QPointF q = start + double(x) * rx_;
                const double d = std::sqrt(q.x() * q.x() + q.y() * q.y());
                const quint32 src =
                    shade_[d >= 1 ? CoverageStack::kRamp - 1 : int(d * (CoverageStack::kRamp - 1) + 0.5)];
                quint32 under = line[x];
                if (beneath_ != 0) {
                    const quint32 b = c == 255 ? beneath_ : byteMul(beneath_, c);
                    under = sourceOver(b, under);
                }
                const quint32 t = c == 255 ? src : byteMul(src, c);
                line[x] = sourceOver(t, under);
            }
            continue;
        }
        if (shade_) {
            int x = first;
#if defined(__SSE2__)
            if (lay == Lay::Over && tile_ != canvas::TileMode::Repeat && tile_ != canvas::TileMode::Mirror) {
                // Only the pass's own pixels are written past the span: the canvas's may be another
                // thread's to write beside it.
                const int room = onto_ ? end : pixels().width() - box.x();
                if (gy_ == 0) {
                    // A shade along the rows alone (gy Y adds a zero to every sum): a column takes one
                    // colour all the way down, looked up once for the box (and the run of four past it).
                    if (!columnsMade) {
                        if (columns_.size() < size_t(box.width()) + 4) {
                            columns_.resize(size_t(box.width()) + 4);
                        }
                        for (int i = 0; i < box.width() + 4; ++i) {
                            const double at = gx_ * (box.x() + i) + gy_ * box.y() + g0_;
                            columns_[size_t(i)] = shade_[rampIndex(at, tile_)];
                        }
                        columnsMade = true;
                    }
                    const quint32* const colours = columns_.data();
                    x = overSpan(line, row_.data(), first, end, room, [colours](int at) {
                        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + at));
                    });
                } else if (gx_ == 0) {
                    // A shade down the columns alone: a row takes one colour.
                    const double at = gx_ * (box.x() + first) + gy_ * (box.y() + y) + g0_;
                    const __m128i colour = _mm_set1_epi32(int(shade_[rampIndex(at, tile_)]));
                    x = overSpan(line, row_.data(), first, end, room, [colour](int) { return colour; });
                } else {
                    x = shadeOverSpan(line, row_.data(), first, end, room, box.x(), gx_, gy_ * (box.y() + y),
                                      g0_, shade_);
                }
            }
#endif
            for (; x < end; ++x) {
                const quint32 c = row_[size_t(x)];
                if (c == 0) {
                    continue;
                }
                const double at = gx_ * (box.x() + x) + gy_ * (box.y() + y) + g0_;
                line[x] = laid(shade_[rampIndex(at, tile_)], c, line[x], lay);
            }
            continue;
        }
        blendRow(line + first, row_.data() + first, end - first, s, lay);
    }
}

void PassPixels::setShade(const quint32* table, QPointF from, QPointF to, const QTransform& local,
                          canvas::TileMode tile) {
    shade_ = nullptr;
    radial_ = false;
    tile_ = tile;
    // The gradient's position is linear in the device pixel: t = gx·x + gy·y + g0 at pixel centres.
    const QPointF d = to - from;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    if (!(length2 > 0)) {
        return;
    }
    bool invertible = false;
    const QTransform toLocal = (local * device_).inverted(&invertible);
    if (!invertible) {
        return;
    }
    const QPointF o = toLocal.map(QPointF(0.5, 0.5)), ox = toLocal.map(QPointF(1.5, 0.5)) - o,
                  oy = toLocal.map(QPointF(0.5, 1.5)) - o;
    gx_ = (ox.x() * d.x() + ox.y() * d.y()) / length2;
    gy_ = (oy.x() * d.x() + oy.y() * d.y()) / length2;
    g0_ = ((o.x() - from.x()) * d.x() + (o.y() - from.y()) * d.y()) / length2;
    shade_ = table;
}

void PassPixels::setRadialShade(const quint32* table, const QTransform& local, QPointF centre,
                                double radius) {
    shade_ = nullptr;
    radial_ = false;
    bool invertible = false;
    const QTransform toLocal = (local * device_).inverted(&invertible);
    if (!invertible || !(radius > 0) || !std::isfinite(radius)) {
        return;
    }
    // The offset from the centre is linear in the image pixel, sampled at pixel centres.
    const QPointF o = toLocal.map(QPointF(0.5, 0.5));
    rx_ = (toLocal.map(QPointF(1.5, 0.5)) - o) / radius;
    ry_ = (toLocal.map(QPointF(0.5, 1.5)) - o) / radius;
    r0_ = (o - centre) / radius;
    radial_ = true;
    shade_ = table;
}

void PassPixels::fillRadial(std::span<const std::vector<QPointF>> polygons, const QTransform& local,
                            const quint32* table, QPointF centre, double radius, bool evenOdd,
                            canvas::Color beneath) {
    if (!open_) {
        return;
    }
    views_.clear();
    for (const std::vector<QPointF>& polygon : polygons) {
        views_.emplace_back(polygon);
    }
    setRadialShade(table, local, centre, radius);
    if (shade_) {
        beneath_ = beneath.alpha() == 0 ? 0 : beneath.premultiplied();
        fillViews(local, canvas::Color(0xFFFFFFFFu), Lay::Over, evenOdd);
    }
    shade_ = nullptr;
    radial_ = false;
    beneath_ = 0;
}

void PassPixels::radialGlow(const quint32* table, const QTransform& local) {
    if (!open_) {
        return;
    }
    const QTransform toImage = local * device_;
    bool invertible = false;
    const QTransform toLocal = toImage.inverted(&invertible);
    if (!invertible) {
        return;
    }
    const QRect box = toImage.mapRect(QRectF(-1, -1, 2, 2)).toAlignedRect().intersected(area_);
    if (box.isEmpty()) {
        return;
    }
    dirty_ |= box;
    // The pixel centre's place in the disc's units is linear in the pixel: o + x·ex + y·ey.
    const QPointF o = toLocal.map(QPointF(0.5, 0.5));
    const QPointF ex = toLocal.map(QPointF(1.5, 0.5)) - o, ey = toLocal.map(QPointF(0.5, 1.5)) - o;
    const double a = ex.x() * ex.x() + ex.y() * ex.y();
    if (!(a > 0)) {
        return;
    }
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // The row's run inside the disc: |p + x·ex| < 1, a quadratic in x.
        const QPointF p = o + double(y) * ey;
        const double b = p.x() * ex.x() + p.y() * ex.y();
        const double c = p.x() * p.x() + p.y() * p.y() - 1;
        const double disc = b * b - a * c;
        if (!(disc > 0)) {
            continue;
        }
        const double root = std::sqrt(disc);
        const int from = std::max(box.left(), int(std::floor((-b - root) / a)));
        const int to = std::min(box.right(), int(std::ceil((-b + root) / a)));
        auto* line = reinterpret_cast<quint32*>(pixels().scanLine(y));
        // Under a clip of the fills the clip's coverage is the glow's, as for `radialRamp`.
        const quint8* mask =
            fillsClipped_ ? fillMask_.data() + size_t(y - area_.top()) * size_t(area_.width()) - area_.left()
                          : nullptr;
        for (int x = from; x <= to; ++x) {
            const QPointF q = p + double(x) * ex;
            const double d2 = q.x() * q.x() + q.y() * q.y();
            if (!(d2 < 1)) {
                continue;
            }
            const quint32 k = mask ? mask[x] : 255;
            if (k == 0) {
                continue;
            }
            quint32 s = table[std::min(int(std::sqrt(d2) * (CoverageStack::kRamp - 1) + 0.5),
                                       CoverageStack::kRamp - 1)];
            if (k != 255) {
                s = byteMul(s, k);
            }
            if (s != 0) {
                line[x] = sourceOver(s, line[x]);
            }
        }
    }
}

void PassPixels::fillLinear(std::span<const QPointF> polygon, const quint32* table, QPointF from,
                            QPointF to) {
    views_.clear();
    views_.push_back(polygon);
    setShade(table, from, to);
    if (shade_) {
        fillViews(QTransform(), canvas::Color(0xFFFFFFFFu), Lay::Over);
    }
    shade_ = nullptr;
}

namespace {

// The raster engine's measure of a mapping's scale, and whether it keeps angles (no shear, equal
// scales), as it decides whether a pen is a hairline.
bool scaleOf(const QTransform& t, double* scale) {
    const QTransform::TransformationType type = t.type();
    if (type <= QTransform::TxTranslate) {
        *scale = 1;
        return true;
    }
    if (type == QTransform::TxScale) {
        const double x = std::abs(t.m11()), y = std::abs(t.m22());
        *scale = std::max(x, y);
        return qFuzzyCompare(x, y);
    }
    const double x1 = t.m11() * t.m11() + t.m21() * t.m21(), y1 = t.m12() * t.m12() + t.m22() * t.m22();
    const double x2 = t.m11() * t.m11() + t.m12() * t.m12(), y2 = t.m21() * t.m21() + t.m22() * t.m22();
    if (std::abs(x1 - y1) > std::abs(x2 - y2)) {
        *scale = std::sqrt(std::max(x1, y1));
        return type == QTransform::TxRotate && qFuzzyCompare(x1, y1);
    }
    *scale = std::sqrt(std::max(x2, y2));
    return type == QTransform::TxRotate && qFuzzyCompare(x2, y2);
}

constexpr int kCapBegin = 1, kCapEnd = 2;

int swapCaps(int caps) {
    return ((caps & kCapBegin) << 1) | ((caps & kCapEnd) >> 1);
}

// 16.16 x / y of 26.6 values.
int fixedDiv(int x, int y) {
    if (std::abs(x) > 0x7fff) {
        return int(qint64(x) * (1 << 16) / y);
    }
    return x * (1 << 16) / y;
}

}  // namespace

namespace {

struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// One cubic halved until `flat` passes a piece or the piece has been halved nine times; the end points
// of the pieces are appended in order (the first half goes on top of the stack, the second stays).
template <typename Flat>
void halveCubic(QPointF p1, QPointF p2, QPointF p3, QPointF p4, std::vector<QPointF>& out, const Flat& flat) {
    // Left unset: a piece is written before it is read, and clearing the stack for every curve costs
    // more than halving a short one.
    std::array<Cubic, 10> stack;
    std::array<int, 10> levels;
    stack[0] = {p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y(), p4.x(), p4.y()};
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic& b = stack[size_t(top)];
        if (levels[size_t(top)] == 0 || flat(b)) {
            out.emplace_back(b.x4, b.y4);
            --top;
            continue;
        }
        Cubic& first = stack[size_t(top) + 1];
        const Cubic c = b;
        const double cx = (c.x2 + c.x3) * .5, cy = (c.y2 + c.y3) * .5;
        first.x1 = c.x1;
        first.y1 = c.y1;
        first.x2 = (c.x1 + c.x2) * .5;
        first.y2 = (c.y1 + c.y2) * .5;
        b.x3 = (c.x3 + c.x4) * .5;
        b.y3 = (c.y3 + c.y4) * .5;
        b.x4 = c.x4;
        b.y4 = c.y4;
        first.x3 = (first.x2 + cx) * .5;
        first.y3 = (first.y2 + cy) * .5;
        b.x2 = (b.x3 + cx) * .5;
        b.y2 = (b.y3 + cy) * .5;
        first.x4 = b.x1 = (first.x3 + b.x2) * .5;
        first.y4 = b.y1 = (first.y3 + b.y2) * .5;
        levels[size_t(top) + 1] = --levels[size_t(top)];
        ++top;
    }
}

// One cubic flattened as the raster engine flattens a fill's curves: halved until the control points
// lie within `threshold` of the chord (measured as it measures it), at most nine times.
void flattenCubic(QPointF p1, QPointF p2, QPointF p3, QPointF p4, double threshold,
                  std::vector<QPointF>& out) {
    halveCubic(p1, p2, p3, p4, out, [threshold](const Cubic& b) {
        const double y4y1 = b.y4 - b.y1, x4x1 = b.x4 - b.x1;
        double l = std::abs(x4x1) + std::abs(y4y1);
        double d = 0;
        if (l > 1.) {
            d = std::abs(x4x1 * (b.y1 - b.y2) - y4y1 * (b.x1 - b.x2)) +
                std::abs(x4x1 * (b.y1 - b.y3) - y4y1 * (b.x1 - b.x3));
        } else {
            d = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            l = 1.;
        }
        return d < threshold * l;
    });
}

// One cubic halved until both control points lie within `tolerance` of the chord (or, for a chord of
// next to no length, of its start), at most nine times.
void flattenCubicClose(QPointF p1, QPointF p2, QPointF p3, QPointF p4, double tolerance,
                       std::vector<QPointF>& out) {
    const double t2 = tolerance * tolerance;
    halveCubic(p1, p2, p3, p4, out, [t2](const Cubic& b) {
        const double dx = b.x4 - b.x1, dy = b.y4 - b.y1;
        const double l2 = dx * dx + dy * dy;
        if (l2 > t2) {
            const double c2 = dx * (b.y2 - b.y1) - dy * (b.x2 - b.x1);
            const double c3 = dx * (b.y3 - b.y1) - dy * (b.x3 - b.x1);
            return std::max(c2 * c2, c3 * c3) <= t2 * l2;
        }
        const double a = (b.x2 - b.x1) * (b.x2 - b.x1) + (b.y2 - b.y1) * (b.y2 - b.y1);
        const double c = (b.x3 - b.x1) * (b.x3 - b.x1) + (b.y3 - b.y1) * (b.y3 - b.y1);
        return std::max(a, c) <= t2;
    });
}

// Appends each contour of `q` (its points mapped by `map` first when given) to `points`, curves halved
// until within `threshold` by the engine's measure (or, `close`, until within `threshold` of their
// chords), and the index of the contour's first point to `starts`.
void appendFlattened(const QPainterPath& q, const QTransform* map, double threshold,
                     std::vector<QPointF>& points, std::vector<size_t>& starts, bool close = false) {
    const int n = q.elementCount();
    const size_t first = points.size();
    // An affine map written out, so the loop keeps it inline.
    const bool affine = map != nullptr && map->type() != QTransform::TxProject;
    const double m11 = affine ? map->m11() : 1, m12 = affine ? map->m12() : 0, m21 = affine ? map->m21() : 0,
                 m22 = affine ? map->m22() : 1, dx = affine ? map->dx() : 0, dy = affine ? map->dy() : 0;
    const auto at = [&](int i) {
        const QPainterPath::Element& e = q.elementAt(i);
        if (affine) {
            return QPointF(m11 * e.x + m21 * e.y + dx, m12 * e.x + m22 * e.y + dy);
        }
        return map ? map->map(QPointF(e.x, e.y)) : QPointF(e.x, e.y);
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = q.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            starts.push_back(points.size());
            points.push_back(at(i));
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n && points.size() > first) {
            if (close) {
                flattenCubicClose(points.back(), at(i), at(i + 1), at(i + 2), threshold, points);
            } else {
                flattenCubic(points.back(), at(i), at(i + 1), at(i + 2), threshold, points);
            }
            i += 2;
        } else {
            if (points.size() == first) {
                starts.push_back(points.size());
            }
            points.push_back(at(i));
        }
    }
}

}  // namespace

QTransform PassPixels::flatten(const canvas::Path& path, const QTransform& local, Curves curves) {
    views_.clear();
    flat_.clear();
    starts_.clear();
    const bool mapped = curves != Curves::Own;
    double scale = 1;
    scaleOf(mapped ? target_ : local * target_, &scale);
    if (curves == Curves::Close) {
        appendFlattened(path.qpath(), &local, scale == 0 ? 0.01 : 0.01 / scale, flat_, starts_, true);
    } else {
        appendFlattened(path.qpath(), mapped ? &local : nullptr, scale == 0 ? 0.25 : 0.25 / scale, flat_,
                        starts_);
    }
    for (size_t k = 0; k < starts_.size(); ++k) {
        const size_t from = starts_[k], to = k + 1 < starts_.size() ? starts_[k + 1] : flat_.size();
        views_.emplace_back(flat_.data() + from, to - from);
    }
    return mapped ? QTransform() : local;
}

void flattenAsFilled(const canvas::Path& path, const QTransform& mapping, bool mapFirst,
                     std::vector<QPointF>& points, std::vector<size_t>& starts) {
    double scale = 1;
    if (!mapFirst) {
        scaleOf(mapping, &scale);
    }
    appendFlattened(path.qpath(), mapFirst ? &mapping : nullptr, scale == 0 ? 0.25 : 0.25 / scale, points,
                    starts);
}

void PassPixels::fillPath(const canvas::Path& path, const QTransform& local, canvas::Color colour, bool plus,
                          Curves curves) {
    if (!open_) {
        return;
    }
    fillViews(flatten(path, local, curves), colour, plus ? Lay::Plus : Lay::Over,
              path.fillType() == canvas::FillType::EvenOdd);
}

void PassPixels::flattenCurves(QPointF start, std::span<const QPointF> curves, const QTransform& toDevice) {
    double scale = 1;
    scaleOf(toDevice, &scale);
    const double threshold = scale == 0 ? 0.25 : 0.25 / scale;
    flat_.clear();
    flat_.push_back(start);
    for (size_t i = 0; i + 2 < curves.size(); i += 3) {
        flattenCubic(flat_.back(), curves[i], curves[i + 1], curves[i + 2], threshold, flat_);
    }
    views_.clear();
    views_.emplace_back(flat_.data(), flat_.size());
}

void PassPixels::fillCurves(QPointF start, std::span<const QPointF> curves, const QTransform& local,
                            canvas::Color colour, bool plus) {
    if (!open_) {
        return;
    }
    flattenCurves(start, curves, local * target_);
    fillViews(local, colour, plus ? Lay::Plus : Lay::Over);
}

void PassPixels::fillCurvesLinear(QPointF start, std::span<const QPointF> curves, const quint32* table,
                                  QPointF from, QPointF to) {
    if (!open_) {
        return;
    }
    flattenCurves(start, curves, target_);
    setShade(table, from, to);
    if (shade_) {
        fillViews(QTransform(), canvas::Color(0xFFFFFFFFu), Lay::Over);
    }
    shade_ = nullptr;
}

void PassPixels::fillPath(const canvas::Path& path, const QTransform& local, canvas::Color colour, Lay lay,
                          Curves curves) {
    if (!open_) {
        return;
    }
    fillViews(flatten(path, local, curves), colour, lay, path.fillType() == canvas::FillType::EvenOdd);
}

void PassPixels::fillPathLinear(const canvas::Path& path, const QTransform& local, const Linear& shade,
                                Lay lay, Curves curves) {
    if (!open_ || shade.table == nullptr) {
        return;
    }
    const QTransform left = flatten(path, local, curves);
    // The gradient lies in the piece's own units whichever units its curves were flattened in.
    setShade(shade.table, shade.from, shade.to, local, shade.tile);
    if (shade_) {
        fillViews(left, canvas::Color(0xFFFFFFFFu), lay, path.fillType() == canvas::FillType::EvenOdd);
    }
    shade_ = nullptr;
    tile_ = canvas::TileMode::Clamp;
}

void PassPixels::fillPathLinear(const canvas::Path& path, const QTransform& local, const quint32* table,
                                QPointF from, QPointF to, Curves curves, bool plus) {
    if (!open_) {
        return;
    }
    const QTransform left = flatten(path, local, curves);
    setShade(table, from, to);
    if (shade_) {
        fillViews(left, canvas::Color(0xFFFFFFFFu), plus ? Lay::Plus : Lay::Over,
                  path.fillType() == canvas::FillType::EvenOdd);
    }
    shade_ = nullptr;
}

void PassPixels::fillLinear(std::span<const std::vector<QPointF>> polygons, const QTransform& local,
                            const quint32* table, QPointF from, QPointF to) {
    if (!open_) {
        return;
    }
    views_.clear();
    for (const std::vector<QPointF>& polygon : polygons) {
        views_.emplace_back(polygon);
    }
    setShade(table, from, to);
    if (shade_) {
        fillViews(local, canvas::Color(0xFFFFFFFFu), Lay::Over);
    }
    shade_ = nullptr;
}

QTransform PassPixels::canvasTransform(QPointF at, double turn, double sx, double sy) const {
    QTransform t = canvasTransform_;
    t.translate(at.x(), at.y());
    t.rotateRadians(turn);
    t.scale(sx, sy);
    return t;
}

bool strokedAsHairline(const QTransform& onCanvas, double deviceScale, double width) {
    // The device scale multiplies both axes alike: it changes neither the shape nor the turn.
    double scale = 0;
    return width >= 0 && scaleOf(onCanvas, &scale) && width * scale * deviceScale <= 1;
}

bool PassPixels::hairline(const QTransform& onCanvas, double width) const {
    return open_ && strokedAsHairline(onCanvas, deviceScale_, width);
}

bool PassPixels::beginHairline(const QTransform& onCanvas, canvas::Color colour, double width, bool plus,
                               QTransform& m) {
    if (!open_ || colour.alpha() == 0 || targetClip_.isEmpty()) {
        return false;
    }
    // Many hairlines of a pass are drawn under one canvas transform: its matrix is made once.
    // QTransform's == compares its nine entries exactly.
    if (!hairKept_ || onCanvas != hairFor_) {
        // The engine's matrix, product by product as the canvas and its painter make it: the canvas's
        // transform, its device scale and the device's origin, then the painter's ratio taken off and
        // put back.
        QTransform k = onCanvas * QTransform::fromScale(deviceScale_, deviceScale_) *
                       QTransform::fromTranslate(-strokeOrigin_.x(), -strokeOrigin_.y());
        int exponent = 0;
        if (std::frexp(strokeRatio_, &exponent) != 0.5) {  // a power of two scales off and back exactly
            k = k * QTransform::fromScale(1 / strokeRatio_, 1 / strokeRatio_);
            k *= QTransform::fromScale(strokeRatio_, strokeRatio_);
        }
        hairScale_ = 1;
        scaleOf(k, &hairScale_);
        hairMatrix_ = k;
        hairFor_ = onCanvas;
        hairKept_ = true;
    }
    m = hairMatrix_;
    const double scale = hairScale_;
    hairOpacity_ = width == 0 ? 256 : std::clamp(int(256 * width * scale), 0, 256);
    hairColour_ = QColor::fromRgba(colour.argb).rgba64().premultiplied().toArgb32();
    hairPlus_ = plus;
    hairBox_ = targetClip_.translated(-origin_).intersected(area_);
    bits_ = reinterpret_cast<quint32*>(pixels().bits());
    stride_ = int(pixels().bytesPerLine() / 4);
    return true;
}

void PassPixels::hairline(const canvas::Path& path, const QTransform& onCanvas, canvas::Color colour,
                          double width, bool capped, bool plus) {
    QTransform m;
    if (!beginHairline(onCanvas, colour, width, plus, m)) {
        return;
    }
    const QPainterPath& q = path.qpath();
    const int n = q.elementCount();
    hairPoints_.resize(size_t(n));
    hairTypes_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        const QPainterPath::Element& e = q.elementAt(k);
        hairPoints_[size_t(k)] = m.map(QPointF(e.x, e.y));
        hairTypes_[size_t(k)] = quint8(e.type);
    }
    strokeHair(n, capped, [&q](int first, int last) {
        const QPainterPath::Element& a = q.elementAt(first);
        const QPainterPath::Element& b = q.elementAt(last);
        return a.x == b.x && a.y == b.y;
    });
}

void PassPixels::hairlineCurves(QPointF start, std::span<const QPointF> curves, const QTransform& onCanvas,
                                canvas::Color colour, double width, bool capped, bool plus) {
    QTransform m;
    if (curves.size() < 3 || !beginHairline(onCanvas, colour, width, plus, m)) {
        return;
    }
    const int n = 1 + int(curves.size() / 3) * 3;
    hairPoints_.resize(size_t(n));
    hairTypes_.resize(size_t(n));
    hairPoints_[0] = m.map(start);
    hairTypes_[0] = quint8(QPainterPath::MoveToElement);
    for (int k = 1; k < n; ++k) {
        hairPoints_[size_t(k)] = m.map(curves[size_t(k - 1)]);
        hairTypes_[size_t(k)] =
            quint8((k - 1) % 3 == 0 ? QPainterPath::CurveToElement : QPainterPath::CurveToDataElement);
    }
    const QPointF end = curves[size_t(n - 2)];
    const bool closed = start.x() == end.x() && start.y() == end.y();
    strokeHair(n, capped, [closed](int, int) { return closed; });
}

template <typename Closed>
void PassPixels::strokeHair(int n, bool capped, const Closed& closedFrom) {
    // The control points hold the curves; caps and the two pixels across reach a pixel or two more.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const QPointF& p : hairPoints_) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (!(left <= right) || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom)) {
        return;
    }
    // From the stroker's device to the image's pixels.
    hairShift_ = strokeOrigin_ - origin_;
    dirty_ |= QRect(QPoint(int(std::floor(left)) - 2, int(std::floor(top)) - 2),
                    QPoint(int(std::ceil(right)) + 2, int(std::ceil(bottom)) + 2))
                  .translated(hairShift_)
                  .intersected(area_);
    int i = 0;
    while (i < n) {
        int end = i + 1;
        while (end < n && hairTypes_[size_t(end)] != QPainterPath::MoveToElement) {
            ++end;
        }
        // A subpath that comes back to its start is closed and has no caps.
        const bool closed = closedFrom(i, end - 1);
        int caps = !closed && capped ? kCapBegin : 0;
        QPointF at = hairPoints_[size_t(i)];
        ++i;
        while (i < end) {
            if (hairTypes_[size_t(i)] == QPainterPath::CurveToElement && i + 2 < end) {
                if (!closed && capped && i == end - 3) {
                    caps |= kCapEnd;
                }
                // Halved in place, end first: [0] the end, [3] the start.
                std::array<QPointF, 3 * 6 + 4> points{};
                points[3] = at;
                points[2] = hairPoints_[size_t(i)];
                points[1] = hairPoints_[size_t(i) + 1];
                points[0] = hairPoints_[size_t(i) + 2];
                at = points[0];
                hairlineCubic(points.data(), 6, caps);
                i += 3;
            } else {
                if (!closed && capped && i == end - 1) {
                    caps |= kCapEnd;
                }
                const QPointF to = hairPoints_[size_t(i)];
                hairlineTo(at.x(), at.y(), to.x(), to.y(), caps);
                at = to;
                ++i;
            }
            caps = 0;
        }
    }
}

void PassPixels::hairlineLinear(const canvas::Path& path, const QTransform& onCanvas, const quint32* table,
                                QPointF from, QPointF to, double width, bool capped, bool plus) {
    if (!open_) {
        return;
    }
    setShade(table, from, to);
    if (shade_) {
        hairline(path, onCanvas, canvas::Color(0xFFFFFFFFu), width, capped, plus);
    }
    shade_ = nullptr;
}

void PassPixels::hairlineCubic(QPointF* points, int level, int caps) {
    if (level > 0) {
        const double dx = points[3].x() - points[0].x(), dy = points[3].y() - points[0].y();
        const double length = 0.25 * (std::abs(dx) + std::abs(dy));
        if (std::abs(dx * (points[0].y() - points[2].y()) - dy * (points[0].x() - points[2].x())) >= length ||
            std::abs(dx * (points[0].y() - points[1].y()) - dy * (points[0].x() - points[1].x())) >= length) {
            // Halves at the middle: [0..3] the end half, [3..6] the start half.
            points[6] = points[3];
            for (int k = 0; k < 2; ++k) {
                auto at = [&](int j) -> double& { return k == 0 ? points[j].rx() : points[j].ry(); };
                double c = at(1);
                const double d = at(2);
                double a = (at(0) + c) * 0.5;
                at(1) = a;
                double b = (at(3) + d) * 0.5;
                at(5) = b;
                c = (c + d) * 0.5;
                a = (a + c) * 0.5;
                at(2) = a;
                b = (b + c) * 0.5;
                at(4) = b;
                at(3) = (a + b) * 0.5;
            }
            hairlineCubic(points + 3, level - 1, caps & kCapBegin);
            hairlineCubic(points, level - 1, caps & kCapEnd);
            return;
        }
    }
    hairlineTo(points[3].x(), points[3].y(), points[0].x(), points[0].y(), caps);
}

inline void PassPixels::hairPixel(int x, int y, int coverage) {
    // `hairBox_`: the canvas's clip within the image, in the image's pixels.
    const int ix = x + hairShift_.x(), iy = y + hairShift_.y();
    if (ix < hairBox_.left() || ix > hairBox_.right() || iy < hairBox_.top() || iy > hairBox_.bottom()) {
        return;
    }
    quint32 c = quint32(coverage * hairOpacity_ >> 8);
    if (fillsClipped_ && c != 0) {
        // The stroker's span cut by the clip's, as a fill's is.
        const quint32 v =
            c * fillMask_[size_t(iy - area_.top()) * size_t(area_.width()) + size_t(ix - area_.left())];
        c = (v + (v >> 8) + 0x80) >> 8;
    }
    if (c == 0) {
        return;
    }
    quint32& d = bits_[size_t(iy) * size_t(stride_) + size_t(ix)];
    quint32 colour = hairColour_;
    if (shade_) {
        // A gradient pen's colour at the pixel's centre.
        const double at = gx_ * ix + gy_ * iy + g0_;
        constexpr int last = CoverageStack::kRamp - 1;
        colour = shade_[at <= 0 ? 0 : (at >= 1 ? last : int(at * last + 0.5))];
    }
    if (hairPlus_) {
        const quint32 sum = addSaturated(d, colour);
        d = c == 255 ? sum : interpolate255(sum, c, d, 255 - c);
        return;
    }
    const quint32 s = c == 255 ? colour : byteMul(colour, c);
    d = sourceOver(s, d);
}

void PassPixels::hairlineTo(double x1f, double y1f, double x2f, double y2f, int caps) {
    // Cut to the canvas's pixels (on the stroker's device) grown by one on the left and top and two on
    // the right and bottom.
    const QRect cutTo = targetClip_.translated(-strokeOrigin_);
    const double xmin = cutTo.left() - 1, xmax = cutTo.right() + 2;
    const double ymin = cutTo.top() - 1, ymax = cutTo.bottom() + 2;
    // One axis at a time: `a` along the axis cut, `b` the other coordinate moved with it.
    const auto cut = [](double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
        if (a1 < lo) {
            if (a2 <= lo) {
                return false;
            }
            b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
            a1 = lo;
        } else if (a1 > hi) {
            if (a2 >= hi) {
                return false;
            }
            b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
            a1 = hi;
        }
        if (a2 < lo) {
            b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
            a2 = lo;
        } else if (a2 > hi) {
            b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
            a2 = hi;
        }
        return true;
    };
    if (!cut(x1f, y1f, x2f, y2f, xmin, xmax) || !cut(y1f, x1f, y2f, x2f, ymin, ymax)) {
        return;
    }
    // 26.6 fixed point, as the engine truncates.
    int x1 = int(x1f * 64), y1 = int(y1f * 64), x2 = int(x2f * 64), y2 = int(y2f * 64);
    const int dx = x2 - x1, dy = y2 - y1;
    // Stepped along the major axis (`major` one pixel at a time), the minor position in 16.16 spread
    // over the two pixels it falls between.
    const bool steep = std::abs(dx) < std::abs(dy);
    if (!steep && dx == 0) {
        return;
    }
    int a1 = steep ? y1 : x1, a2 = steep ? y2 : x2;
    int b1 = steep ? x1 : y1;
    const int inc = steep ? fixedDiv(dx, dy) : fixedDiv(dy, dx);
    if (a1 > a2) {
        std::swap(a1, a2);
        b1 = steep ? x2 : y2;
        caps = swapCaps(caps);
    }
    int b = (b1 - 32) * (1 << 10);
    b -= (((a1 & 63) - 32) * inc) >> 6;
    if (caps & kCapBegin) {
        a1 -= 32;
        b -= inc >> 1;
    }
    if (caps & kCapEnd) {
        a2 += 32;
    }
    int a = a1 >> 6;
    const int last = a2 >> 6;
    int alphaStart = 0, alphaEnd = 0;
    if (a == last) {
        alphaStart = a2 - a1;
    } else {
        alphaStart = 64 - (a1 & 63);
        alphaEnd = a2 & 63;
    }
    auto plot = [&](int along, int across, int coverage) {
        steep ? hairPixel(across, along, coverage) : hairPixel(along, across, coverage);
    };
    {
        const int f = quint8(b >> 8);
        plot(a, b >> 16, (255 - f) * alphaStart >> 6);
        plot(a, (b >> 16) + 1, f * alphaStart >> 6);
    }
    b += inc;
    for (++a; a < last; ++a) {
        const int f = quint8(b >> 8);
        plot(a, b >> 16, 255 - f);
        plot(a, (b >> 16) + 1, f);
        b += inc;
    }
    if (alphaEnd) {
        const int f = quint8(b >> 8);
        plot(last, b >> 16, (255 - f) * alphaEnd >> 6);
        plot(last, (b >> 16) + 1, f * alphaEnd >> 6);
    }
}

void PassPixels::clip(const canvas::RRect& clip) {
    if (!open_ || dirty_.isEmpty() || onto_) {
        return;
    }
    if (!clipKept_ || clipDevice_ != device_ || clipArea_ != area_ || !(clipShape_ == clip)) {
        canvas::Path path;
        path.addRRect(clip);
        const double scale = std::max(std::abs(device_.m11()), std::abs(device_.m22()));
        const std::vector<std::vector<QPointF>> polygons = polygonsOf(flattenedPath(path, 0.02 / scale));
        clipMask_.assign(size_t(area_.width()) * size_t(area_.height()), 0);
        coverage_.reset(area_.size());
        for (const std::vector<QPointF>& polygon : polygons) {
            std::vector<QPointF> mapped;
            for (const QPointF& p : polygon) {
                mapped.push_back(device_.map(p));
            }
            coverage_.add(mapped);
        }
        for (int y = 0; y < area_.height(); ++y) {
            coverage_.takeRow(y, clipMask_.data() + size_t(y) * size_t(area_.width()));
        }
        clipDevice_ = device_;
        clipArea_ = area_;
        clipShape_ = clip;
        clipKept_ = true;
    }
    for (int y = dirty_.top(); y <= dirty_.bottom(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(y));
        const quint8* mask = clipMask_.data() + size_t(y) * size_t(area_.width());
        for (int x = dirty_.left(); x <= dirty_.right(); ++x) {
            const quint32 m = mask[x];
            if (m != 255) {
                line[x] = m == 0 ? 0 : byteMul(line[x], m);
            }
        }
    }
}

void PassPixels::clipFills(const canvas::Path* path, const QTransform& local) {
    fillsClipped_ = false;
    if (!open_ || path == nullptr) {
        return;
    }
    flat_.clear();
    starts_.clear();
    flattenAsFilled(*path, local * device_, true, flat_, starts_);
    coverage_.reset(area_.size());
    const QPointF shift(area_.x(), area_.y());
    for (size_t c = 0; c < starts_.size(); ++c) {
        const size_t from = starts_[c];
        const size_t to = c + 1 < starts_.size() ? starts_[c + 1] : flat_.size();
        for (size_t i = from; i < to; ++i) {
            // On the engine rasteriser's 64ths of a pixel, as a fill's points (see fillViews).
            const QPointF q = flat_[i] - shift;
            flat_[i] =
                QPointF(roundHalfAway(q.x() * 64) * (1.0 / 64), roundHalfAway(q.y() * 64) * (1.0 / 64));
        }
        coverage_.add(std::span<const QPointF>(flat_.data() + from, to - from));
    }
    fillMask_.resize(size_t(area_.width()) * size_t(area_.height()));
    const bool evenOdd = path->fillType() == canvas::FillType::EvenOdd;
    for (int y = 0; y < area_.height(); ++y) {
        coverage_.takeRow(y, fillMask_.data() + size_t(y) * size_t(area_.width()), evenOdd);
    }
    fillsClipped_ = true;
}

void PassPixels::cutByFillClip() {
    if (!open_ || !fillsClipped_ || dirty_.isEmpty() || onto_) {
        return;
    }
    const QRect cut = dirty_ & area_;
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(y));
        const quint8* mask =
            fillMask_.data() + size_t(y - area_.top()) * size_t(area_.width()) - area_.left();
        for (int x = cut.left(); x <= cut.right(); ++x) {
            const quint32 m = mask[x];
            if (m != 255) {
                line[x] = m == 0 ? 0 : byteMul(line[x], m);
            }
        }
    }
}

void PassPixels::blendRow(quint32* line, const quint8* coverage, int n, quint32 s, Lay lay) {
    for (int x = 0; x < n; ++x) {
        const quint32 c = coverage[x];
        if (c != 0) {
            line[x] = laid(s, c, line[x], lay);
        }
    }
}

void PassPixels::end(canvas::Canvas& canvas, double opacity) {
    if (!open_) {
        return;
    }
    open_ = false;
    if (onto_) {
        // Composed in place.
        onto_ = nullptr;
        return;
    }
    if (!dirty_.isEmpty()) {
        layDevicePixels(canvas, image_, origin_, dirty_, opacity);
    }
    giveBack();
}

void layDevicePixels(canvas::Canvas& canvas, QImage& image, QPoint origin, const QRect& dirty,
                     double opacity) {
    static const canvas::Paint opaque = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    canvas::Paint faded;
    if (opacity < 1) {
        faded = opaque;
        faded.color = canvas::Color(0xFFFFFFFFu).withOpacity(std::max(opacity, 0.0));
    }
    const canvas::Paint& blit = opacity < 1 ? faded : opaque;
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImageRect(image, QRectF(dirty),
                         QRectF(QPointF(origin + dirty.topLeft()), QSizeF(dirty.size())), blit);
    canvas.restore();
    clearPixels(image, dirty);
}

const quint32* PassPixels::gradientTable(std::span<const canvas::Color> colours,
                                         std::span<const double> positions) {
    std::vector<double> at(positions.begin(), positions.end());
    if (at.size() != colours.size()) {
        at.clear();
        for (size_t i = 0; i < colours.size(); ++i) {
            at.push_back(colours.size() > 1 ? double(i) / double(colours.size() - 1) : 0.0);
        }
    }
    return keptTable(colours, at);
}
void PassPixels::gradientTableInto(std::span<const canvas::Color> colours, std::span<const double> positions,
                                   quint32* out) {
    const Table table = makeTable(colours, positions);
    std::copy(table.begin(), table.end(), out);
}

canvas::Path PassPixels::strokeOutline(const canvas::Path& path, const canvas::Paint& stroke) {
    return strokeOutlineOf(path, stroke);
}

std::vector<std::vector<QPointF>> PassPixels::polygonsOf(const canvas::Path& path) {
    std::vector<std::vector<QPointF>> out;
    for (const QPolygonF& polygon : path.qpath().toSubpathPolygons()) {
        out.emplace_back(polygon.begin(), polygon.end());
    }
    return out;
}

}  // namespace zt::cosmetics
