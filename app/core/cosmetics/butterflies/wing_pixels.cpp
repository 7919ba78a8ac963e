#include "core/cosmetics/butterflies/wing_pixels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "libs/canvas/canvas.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics::butterflies {

using canvas::byteMul;
using canvas::sourceOver;

namespace {

// To the nearest 64th of a pixel, halves up, as the engine's rasteriser takes an outline's points
// (without the library call std::round makes on the baseline instruction set).
inline double on64ths(double v) {
    const double s = v * 64 + 0.5;
    const int i = int(s);
    return double(i - int(s < double(i))) / 64;
}

// Takes row y of `coverage` into `out` and gives the columns [first, end) that may hold coverage: those
// its edges reached, or on to the box's right side where what they add up to does not come back to 0
// (closed outlines come back; the widening keeps the answer what the whole row holds).
inline std::pair<int, int> takeReached(canvas::PolygonCoverage& coverage, int y, quint8* out, bool evenOdd) {
    auto [first, end] = coverage.reach(y);
    coverage.takeRow(y, out, evenOdd);
    const int width = coverage.box().width();
    if (first < end && end < width && out[end] != 0) {
        end = width;
    }
    return {first, end};
}

// Blends one row's run [from, to) of a fill: its coverage `row` (under the clip's `mask` when
// Masked), a solid premultiplied colour when Solid, then (Kind 1 linear, 2 radial) the gradient
// `table` at `opacity` at the position (u, v) of pixel `from`'s centre, stepped by (ux, vx) a pixel.
// Each blended as a fill of its own in the engine's byte arithmetic.
template <bool Masked, bool Solid, int Kind>
void blendRow(const quint8* row, const quint8* mask, quint32* line, int from, int to, quint32 solid,
              const quint32* table, quint32 opacity, double u, double v, double ux, double vx) {
    constexpr int kLast = CoverageStack::kRamp - 1;
    for (int x = from; x < to; ++x) {
        quint32 c = row[x];
        if constexpr (Masked) {
            if (c != 0) {
                c = WingPixels::clipped(c, mask[x]);
            }
        }
        if (c != 0) {
            quint32 d = line[x];
            if constexpr (Solid) {
                const quint32 s = c == 255 ? solid : byteMul(solid, c);
                d = sourceOver(s, d);
            }
            if constexpr (Kind != 0) {
                const double t = Kind == 2 ? std::sqrt(u * u + v * v) : u;
                quint32 src = table[t <= 0 ? 0 : (t >= 1 ? kLast : std::min(int(t * kLast + 0.5), kLast))];
                if (opacity != 255) {
                    src = byteMul(src, opacity);
                }
                const quint32 s = c == 255 ? src : byteMul(src, c);
                d = sourceOver(s, d);
            }
            line[x] = d;
        }
        if constexpr (Kind != 0) {
            u += ux;
            if constexpr (Kind == 2) {
                v += vx;
            }
        }
    }
}

using RowBlend = void (*)(const quint8*, const quint8*, quint32*, int, int, quint32, const quint32*, quint32,
                          double, double, double, double);

// One walk per kind of fill, so that the pixel loop tests nothing but coverage.
RowBlend rowBlendFor(bool masked, bool solid, int kind) {
    static constexpr RowBlend blends[2][2][3] = {
        {{blendRow<false, false, 0>, blendRow<false, false, 1>, blendRow<false, false, 2>},
         {blendRow<false, true, 0>, blendRow<false, true, 1>, blendRow<false, true, 2>}},
        {{blendRow<true, false, 0>, blendRow<true, false, 1>, blendRow<true, false, 2>},
         {blendRow<true, true, 0>, blendRow<true, true, 1>, blendRow<true, true, 2>}}};
    return blends[masked ? 1 : 0][solid ? 1 : 0][kind];
}

// on64ths of both lanes, in the same operations.
inline __m128d on64ths(__m128d v) {
    const __m128d s = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(64)), _mm_set1_pd(0.5));
    const __m128d i = _mm_cvtepi32_pd(_mm_cvttpd_epi32(s));
    const __m128d down = _mm_and_pd(_mm_cmplt_pd(s, i), _mm_set1_pd(1));
    return _mm_mul_pd(_mm_sub_pd(i, down), _mm_set1_pd(1.0 / 64));
}

}  // namespace

bool WingPixels::begin(canvas::Canvas& canvas, const QRectF& bounds) {
    open_ = false;
    const std::optional<QTransform> device = handLaidDevice(canvas);
    if (!device) {
        return false;
    }
    const QTransform& m = *device;
    // Wings reach past the card area as they come in: everything the canvas shows of them.
    const double reach = std::max(bounds.width(), bounds.height()) * 0.3;
    const QRect shown = static_cast<canvas::RasterCanvas&>(canvas).deviceClipBounds().toAlignedRect();
    const QRect box =
        m.mapRect(bounds.adjusted(-reach, -reach, reach, reach)).toAlignedRect().intersected(shown);
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    if (image_.width() < box.width() || image_.height() < box.height()) {
        image_ = QImage(std::max(image_.width(), box.width()), std::max(image_.height(), box.height()),
                        QImage::Format_ARGB32_Premultiplied);
        image_.fill(0);
        row_.assign(size_t(image_.width()), 0);
    }
    origin_ = box.topLeft();
    device_ = m * QTransform::fromTranslate(-origin_.x(), -origin_.y());
    area_ = QRect(QPoint(0, 0), box.size());
    rightSide_ = double(shown.right() - origin_.x());
    dirty_ = QRect();
    open_ = true;
    return true;
}

void WingPixels::clipTo(const canvas::Path& outline, const QTransform& toDevice) {
    flat_.clear();
    starts_.clear();
    // The raster canvas maps a clip onto the device before the engine flattens it there.
    flattenAsFilled(outline, toDevice, true, flat_, starts_);
    mapped_.clear();
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const QPointF& q : flat_) {
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
        mapped_.push_back(q);
    }
    // The coverage is taken over the outline's whole width: an edge cut at the image's side would
    // cover the pixels beside it wrongly.
    clipRect_ = left <= right && std::isfinite(left) && std::isfinite(right) && right - left < 8192
                    ? QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
                            QPoint(int(std::ceil(right)), int(std::ceil(bottom))))
                    : QRect();
    clipRect_ = QRect(clipRect_.x(), clipRect_.intersected(area_).y(), clipRect_.width(),
                      clipRect_.intersected(area_).height());
    clipBox_ = clipRect_.intersected(area_);
    if (clipBox_.isEmpty()) {
        return;
    }
    coverage_.reset(clipRect_.size());
    for (QPointF& q : mapped_) {
        q = QPointF(on64ths(q.x() - clipRect_.x()), on64ths(q.y() - clipRect_.y()));
    }
    for (size_t k = 0; k < starts_.size(); ++k) {
        const size_t from = starts_[k], to = k + 1 < starts_.size() ? starts_[k + 1] : mapped_.size();
        coverage_.add(std::span<const QPointF>(mapped_.data() + from, to - from));
    }
    clip_.resize(size_t(clipRect_.width()) * size_t(clipRect_.height()));
    clipReach_.resize(size_t(clipRect_.height()));
    for (int y = 0; y < clipRect_.height(); ++y) {
        clipReach_[size_t(y)] =
            takeReached(coverage_, y, clip_.data() + size_t(y) * size_t(clipRect_.width()),
                        canvas::FillType::EvenOdd == outline.fillType());
    }
}

WingPixels::Shade WingPixels::shadeOf(const GradientSpec& gradient, const QTransform& toDevice,
                                      double opacity) const {
    Shade s;
    s.table = PassPixels::gradientTable(gradient.colours, gradient.stops);
    s.radial = gradient.radial;
    s.opacity = quint32(std::clamp(std::lround(opacity * 255), 0L, 255L));
    const QTransform back = toDevice.inverted();
    // Gradient space at pixel centres: wing units, then the gradient's own measure.
    const QPointF o = back.map(QPointF(0.5, 0.5)), ox = back.map(QPointF(1.5, 0.5)) - o,
                  oy = back.map(QPointF(0.5, 1.5)) - o;
    if (gradient.radial) {
        const double k = gradient.radius > 0 ? 1 / gradient.radius : 0;
        s.ux = ox.x() * k;
        s.uy = oy.x() * k;
        s.u0 = (o.x() - gradient.from.x()) * k;
        s.vx = ox.y() * k;
        s.vy = oy.y() * k;
        s.v0 = (o.y() - gradient.from.y()) * k;
    } else {
        const QPointF d = gradient.to - gradient.from;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        const double k = length2 > 0 ? 1 / length2 : 0;
        s.ux = (ox.x() * d.x() + ox.y() * d.y()) * k;
        s.uy = (oy.x() * d.x() + oy.y() * d.y()) * k;
        s.u0 = ((o.x() - gradient.from.x()) * d.x() + (o.y() - gradient.from.y()) * d.y()) * k;
    }
    return s;
}

void WingPixels::fill(const std::vector<std::vector<QPointF>>& polygons, const QTransform& toDevice,
                      const QRect& limit, bool clip, bool evenOdd, quint32 solid, const Shade* shade) {
    const double m11 = toDevice.m11(), m12 = toDevice.m12(), m21 = toDevice.m21(), m22 = toDevice.m22(),
                 dx = toDevice.dx(), dy = toDevice.dy();
    size_t count = 0;
    for (const std::vector<QPointF>& polygon : polygons) {
        count += polygon.size();
    }
    mapped_.resize(count);
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    // Both coordinates at once, in the same operations and order as one at a time (the bounds
    // pass over a NaN as std::min and std::max do).
    const __m128d a = _mm_setr_pd(m11, m12), b = _mm_setr_pd(m21, m22), shift = _mm_setr_pd(dx, dy);
    __m128d low = _mm_set1_pd(1e9), high = _mm_set1_pd(-1e9);
    auto* out = reinterpret_cast<double*>(mapped_.data());
    for (const std::vector<QPointF>& polygon : polygons) {
        for (const QPointF& p : polygon) {
            const __m128d q = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(p.x())), _mm_mul_pd(b, _mm_set1_pd(p.y()))), shift);
            low = _mm_min_pd(q, low);
            high = _mm_max_pd(q, high);
            _mm_storeu_pd(out, q);
            out += 2;
        }
    }
    const double left = _mm_cvtsd_f64(low), top = _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
    const double right = _mm_cvtsd_f64(high), bottom = _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    if (!(left <= right) || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom)) {
        return;
    }
    if (!(right - left < 8192)) {
        return;
    }
    // The coverage is taken over the shape's whole width and laid over the pixels within `limit`: an
    // edge cut at the image's side would cover the pixels beside it wrongly.
    const QRect whole(QPoint(int(std::floor(left)), int(std::floor(top))),
                      QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    const QRect box = whole.intersected(limit);
    if (box.isEmpty()) {
        return;
    }
    dirty_ |= box;
    const QRect cells(whole.x(), box.y(), whole.width(), box.height());
    coverage_.reset(cells.size());
    if (row_.size() < size_t(cells.width())) {
        row_.resize(size_t(cells.width()));
    }
    // On the 64ths of a pixel the engine's rasteriser holds an outline's points in.
    const __m128d corner = _mm_setr_pd(double(cells.x()), double(cells.y()));
    for (double *q = reinterpret_cast<double*>(mapped_.data()), *last = q + 2 * count; q < last; q += 2) {
        _mm_storeu_pd(q, on64ths(_mm_sub_pd(_mm_loadu_pd(q), corner)));
    }
    size_t at = 0;
    for (const std::vector<QPointF>& polygon : polygons) {
        coverage_.add(std::span<const QPointF>(mapped_.data() + at, polygon.size()));
        at += polygon.size();
    }
    const int skip = box.x() - cells.x();
    const quint32 opacity = shade ? shade->opacity : 255;
    const quint32* table = shade ? shade->table : nullptr;
    const double ux = shade ? shade->ux : 0, vx = shade ? shade->vx : 0;
    const RowBlend blend = rowBlendFor(clip, solid != 0, !shade ? 0 : (shade->radial ? 2 : 1));
    for (int y = 0; y < box.height(); ++y) {
        // Only the columns edges reached hold coverage (a band or a vein is a short stretch of its
        // box's rows), and under the clip only those its outline covers.
        const auto [first, end] = takeReached(coverage_, y, row_.data(), evenOdd);
        const int py = box.y() + y;
        int from = std::max(first - skip, 0);
        int to = std::min(end - skip, box.width());
        if (clip) {
            const auto [clipFirst, clipEnd] = clipReach_[size_t(py - clipRect_.y())];
            from = std::max(from, clipFirst - (box.x() - clipRect_.x()));
            to = std::min(to, clipEnd - (box.x() - clipRect_.x()));
        }
        if (from >= to) {
            continue;
        }
        const quint8* row = row_.data() + skip;
        const quint8* mask = clip ? clip_.data() + size_t(py - clipRect_.y()) * size_t(clipRect_.width()) +
                                        (box.x() - clipRect_.x())
                                  : nullptr;
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(py)) + box.x();
        // The gradient's position at the row's first pixel centre, stepped along the row (through
        // the columns passed over too, so that every pixel's position is the same sum).
        double u = 0, v = 0;
        if (shade) {
            u = shade->ux * box.x() + shade->uy * py + shade->u0;
            v = shade->vx * box.x() + shade->vy * py + shade->v0;
            for (int x = 0; x < from; ++x) {
                u += shade->ux;
                v += shade->vx;
            }
        }
        blend(row, mask, line, from, to, solid, table, opacity, u, v, ux, vx);
    }
}

void WingPixels::wing(const Species& species, bool hind, bool top, const QTransform& local,
                      canvas::Color shade, const GradientSpec* sheen, double sheenOpacity) {
    if (!open_) {
        return;
    }
    const QTransform toDevice = local * device_;
    clipTo(hind ? species.hindClip : species.foreClip, toDevice);
    const std::vector<WingShape>& shapes = species.shapes[size_t((hind ? 2 : 0) + (top ? 0 : 1))];
    for (const WingShape& shape : shapes) {
        if (shape.clipped && clipBox_.isEmpty()) {
            continue;
        }
        const QRect limit = shape.clipped ? clipBox_ : area_;
        if (shape.gradient) {
            const Shade s = shadeOf(*shape.gradient, toDevice, shape.colour.opacity());
            fill(shape.polygons, toDevice, limit, shape.clipped, shape.evenOdd, 0, &s);
        } else if (shape.colour.premultiplied() != 0) {
            fill(shape.polygons, toDevice, limit, shape.clipped, shape.evenOdd, shape.colour.premultiplied(),
                 nullptr);
        }
    }
    // The shade and then the sheen over the outline, blended in one walk of its coverage.
    const std::vector<std::vector<QPointF>>& outline = hind ? species.hindPolygons : species.forePolygons;
    const quint32 shaded = shade.alpha() != 0 ? shade.premultiplied() : 0;
    const Shade lit = sheen && sheenOpacity > 0 ? shadeOf(*sheen, toDevice, sheenOpacity) : Shade();
    if (shaded != 0 || lit.table) {
        fill(outline, toDevice, area_, false, false, shaded, lit.table ? &lit : nullptr);
    }
}

bool WingPixels::solid(const canvas::Path& path, const QTransform& local, canvas::Color colour) {
    if (!open_) {
        return false;
    }
    const QTransform toDevice = local * device_;
    flat_.clear();
    starts_.clear();
    flattenAsFilled(path, toDevice, false, flat_, starts_);
    // The anti-aliasing reaches a pixel past the outline.
    for (const QPointF& p : flat_) {
        if (toDevice.m11() * p.x() + toDevice.m21() * p.y() + toDevice.dx() + 1 >= rightSide_) {
            return false;
        }
    }
    contours_.resize(starts_.size());
    for (size_t k = 0; k < starts_.size(); ++k) {
        const size_t from = starts_[k], to = k + 1 < starts_.size() ? starts_[k + 1] : flat_.size();
        contours_[k].assign(flat_.begin() + std::ptrdiff_t(from), flat_.begin() + std::ptrdiff_t(to));
    }
    if (colour.premultiplied() != 0) {
        fill(contours_, toDevice, area_, false, path.fillType() == canvas::FillType::EvenOdd,
             colour.premultiplied(), nullptr);
    }
    return true;
}

bool WingPixels::reachesRightSide(const Species& species, bool hind, const QTransform& local) const {
    const QTransform toDevice = local * device_;
    // The edge line and its anti-aliasing reach a little past the outline.
    const double margin = 0.02 * std::sqrt(std::abs(toDevice.determinant())) + 1;
    for (const std::vector<QPointF>& polygon : hind ? species.hindPolygons : species.forePolygons) {
        for (const QPointF& p : polygon) {
            if (toDevice.m11() * p.x() + toDevice.m21() * p.y() + toDevice.dx() + margin >= rightSide_) {
                return true;
            }
        }
    }
    return false;
}

void WingPixels::lay(canvas::Canvas& canvas) {
    if (!open_ || dirty_.isEmpty()) {
        return;
    }
    layDevicePixels(canvas, image_, origin_, dirty_);
    dirty_ = QRect();
}

void WingPixels::end(canvas::Canvas& canvas) {
    lay(canvas);
    open_ = false;
}

}  // namespace zt::cosmetics::butterflies
