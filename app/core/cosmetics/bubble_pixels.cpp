#include "core/cosmetics/bubble_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QMutex>
#include <map>
#include <memory>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

// ---- CoverageStack ----

namespace {

using canvas::byteMul;
using canvas::interpolate255;

inline quint32 addSaturated(quint32 d, quint32 s) {
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= std::min(((d >> shift) & 0xFFu) + ((s >> shift) & 0xFFu), 0xFFu) << shift;
    }
    return out;
}

}  // namespace

bool CoverageStack::prepare(canvas::Canvas& canvas, const QRectF& bounds, QSizeF size, double radius, quint64 key,
                            std::span<const Kind> kinds, const DrawShape& shapes, const RampAt& rampAt) {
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
                shapes(c, layer, summed ? canvas::Color::fromARGB(kHalf, 255, 255, 255) : canvas::Color(0xFFFFFFFFu),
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
    coverage_.assign(n * size_t(layers), 0);
    positions_.assign(n * size_t(layers), 0.0f);
    painted_.assign(n * size_t(layers), 0);
    passes_.assign(n * size_t(layers), {0, 0});
    std::copy(kinds.begin(), kinds.end(), kinds_.begin());
    const QTransform toLocal = phase.inverted();
    for (size_t i = 0; i < n; ++i) {
        const int at = offsets_[i];
        const QPointF local = toLocal.map(QPointF(box.x() + at % w + 0.5, box.y() + at / w + 0.5));
        for (int layer = 0; layer < layers; ++layer) {
            const quint32 pixel = all[size_t(layer) * size_t(w) * size_t(h) + size_t(at)];
            coverage_[size_t(layer) * n + i] = quint8(pixel >> 24);
            painted_[size_t(layer) * n + i] = pixel;
            // Two passes of coverages a and b cover a + b − ab of the pixel (the union) and add up to
            // a + b (the half-strength sum): a and b are the roots of x² − (a + b)x + ab.
            const double united = (pixel >> 24) / 255.0;
            const double sum =
                std::max(united, sums[size_t(layer) * size_t(w) * size_t(h) + size_t(at)] / double(kHalf));
            const double product = std::max(0.0, sum - united);
            const double root = std::sqrt(std::max(0.0, sum * sum - 4 * product));
            const double first = std::min(1.0, (sum + root) / 2);
            const double second = product > 1.0 / 255 ? std::clamp(sum - first, 0.0, 1.0) : 0.0;
            passes_[size_t(layer) * n + i] = {quint8(std::lround(first * 255)), quint8(std::lround(second * 255))};
            if (kinds[size_t(layer)] == Kind::Ramp) {
                const double u = rampAt(layer, local);
                const double wrapped = std::isfinite(u) ? u - std::floor(u) : 0;
                positions_[size_t(layer) * n + i] = float(wrapped >= 1 ? 0 : wrapped);
            }
        }
    }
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
    std::array<double, kMaxLayers> shifts{};
    for (int layer = 0; layer < layers_; ++layer) {
        const double shift = sources[size_t(layer)].shift;
        shifts[size_t(layer)] = std::isfinite(shift) ? shift - std::floor(shift) : 0;
    }
    for (size_t i = 0; i < n; ++i) {
        quint32 d = 0;
        for (int layer = 0; layer < layers_; ++layer) {
            const quint32 c = coverage_[size_t(layer) * n + i];
            if (c == 0) {
                continue;
            }
            const Source& source = sources[size_t(layer)];
            if (kinds_[size_t(layer)] == Kind::Painted) {
                const quint32 p = painted_[size_t(layer) * n + i];
                d = p + byteMul(d, 255 - (p >> 24));
                continue;
            }
            quint32 s = source.solid;
            if (source.ramp) {
                double u = double(positions_[size_t(layer) * n + i]) + shifts[size_t(layer)];
                if (u >= 1) {
                    u -= 1;
                }
                s = source.ramp[std::min(int(u * (kRamp - 1) + 0.5), kRamp - 1)];
            }
            if (!source.ramp) {
                for (const quint32 part : passes_[size_t(layer) * n + i]) {
                    if (part == 0) {
                        continue;
                    }
                    if (source.plus) {
                        const quint32 sum = addSaturated(d, s);
                        d = part == 255 ? sum : interpolate255(sum, part, d, 255 - part);
                    } else {
                        const quint32 t = part == 255 ? s : byteMul(s, part);
                        d = t + byteMul(d, 255 - (t >> 24));
                    }
                }
            } else if (source.plus) {
                const quint32 sum = addSaturated(d, s);
                d = c == 255 ? sum : interpolate255(sum, c, d, 255 - c);
            } else {
                if (c != 255) {
                    s = byteMul(s, c);
                }
                d = s + byteMul(d, 255 - (s >> 24));
            }
        }
        bits[offsets_[i]] = d;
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

void CoverageStack::ramp(std::span<const canvas::Color> colours, double opacity, std::array<quint32, kRamp>& out) {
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

void CoverageStack::scaled(const std::array<quint32, kRamp>& from, double opacity, std::array<quint32, kRamp>& out) {
    const quint32 a = quint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    for (int i = 0; i < kRamp; ++i) {
        out[size_t(i)] = a >= 255 ? from[size_t(i)] : byteMul(from[size_t(i)], a);
    }
}

quint32 CoverageStack::solid(canvas::Color colour) {
    return colour.premultiplied();
}

// ---- PolygonCoverage ----

void PolygonCoverage::reset(QSize box) {
    box_ = QSize(std::max(0, box.width()), std::max(0, box.height()));
    stride_ = box_.width() + 2;
    cells_.assign(size_t(stride_) * size_t(box_.height()), 0.0f);
}

void PolygonCoverage::add(std::span<const QPointF> points) {
    const size_t n = points.size();
    if (n < 3) {
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        line(points[i], points[(i + 1) % n]);
    }
}

namespace {

// floor and ceil of values well inside the int range, without the library calls the baseline
// instruction set makes of std::floor and std::ceil: every edge of every polygon runs them.
inline int floorInt(double v) {
    const int i = int(v);
    return i - int(v < double(i));
}

inline int ceilInt(double v) {
    const int i = int(v);
    return i + int(v > double(i));
}

}  // namespace

void PolygonCoverage::line(QPointF from, QPointF to) {
    if (from.y() == to.y() || !std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) ||
        !std::isfinite(to.y())) {
        return;
    }
    // Most edges of finely flattened outlines lie within one cell: the general walk below gives
    // such an edge these very sums.
    if (from.x() >= 0 && to.x() >= 0 && from.y() >= 0 && to.y() >= 0 && from.x() < box_.width() &&
        to.x() < box_.width() && from.y() < box_.height() && to.y() < box_.height()) {
        const int ix = int(from.x()), iy = int(from.y());
        if (int(to.x()) == ix && int(to.y()) == iy) {
            const double d = to.y() - from.y();
            const double middle = 0.5 * (std::min(from.x(), to.x()) + std::max(from.x(), to.x())) - double(ix);
            float* row = cells_.data() + size_t(iy) * size_t(stride_);
            row[ix] += float(d - d * middle);
            row[ix + 1] += float(d * middle);
            return;
        }
    }
    const double dir = from.y() < to.y() ? 1.0 : -1.0;
    const QPointF top = from.y() < to.y() ? from : to;
    const QPointF bottom = from.y() < to.y() ? to : from;
    const double dxdy = (bottom.x() - top.x()) / (bottom.y() - top.y());
    const double y0 = std::max(0.0, top.y());
    const double y1 = std::min(double(box_.height()), bottom.y());
    if (!(y0 < y1)) {
        return;
    }
    const double right = double(box_.width());
    const auto clampX = [right](double x) { return std::clamp(x, 0.0, right); };
    double x = top.x() + (y0 - top.y()) * dxdy;
    const int last = ceilInt(y1);
    for (int y = int(y0); y < last; ++y) {
        const double from0 = std::max(double(y), y0);
        const double to0 = std::min(double(y + 1), y1);
        const double dy = to0 - from0;
        const double xnext = x + dxdy * dy;
        const double d = dy * dir;
        float* row = cells_.data() + size_t(y) * size_t(stride_);
        const double xa = clampX(std::min(x, xnext));
        const double xb = clampX(std::max(x, xnext));
        const int ia = floorInt(xa);
        const double floorA = double(ia);
        const int ib = ceilInt(xb);
        const double ceilB = double(ib);
        if (ib <= ia + 1) {
            // Within one column: the part right of the edge's middle is covered.
            const double middle = 0.5 * (xa + xb) - floorA;
            row[ia] += float(d - d * middle);
            row[ia + 1] += float(d * middle);
        } else {
            const double s = 1 / (xb - xa);
            const double fa = xa - floorA;
            const double a0 = 0.5 * s * (1 - fa) * (1 - fa);
            const double fb = xb - ceilB + 1;
            const double am = 0.5 * s * fb * fb;
            row[ia] += float(d * a0);
            if (ib == ia + 2) {
                row[ia + 1] += float(d * (1 - a0 - am));
            } else {
                const double a1 = s * (1.5 - fa);
                row[ia + 1] += float(d * (a1 - a0));
                for (int xi = ia + 2; xi < ib - 1; ++xi) {
                    row[xi] += float(d * s);
                }
                const double a2 = a1 + (ib - ia - 3) * s;
                row[ib - 1] += float(d * (1 - a2 - am));
            }
            row[ib] += float(d * am);
        }
        x = xnext;
    }
}

void PolygonCoverage::takeRow(int y, quint8* out) {
    if (y < 0 || y >= box_.height()) {
        return;
    }
    float* row = cells_.data() + size_t(y) * size_t(stride_);
    const int w = box_.width();
    double sum = 0;
    quint8 covered = 0;
    constexpr int kRun = 8;
    for (int x = 0; x < w;) {
        // No edge crosses a run of empty cells: its coverage is the one before it.
        if (x + kRun <= w) {
            std::uint32_t any = 0;
            for (int k = 0; k < kRun; ++k) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, row + x + k, sizeof bits);
                any |= bits;
            }
            if (any == 0) {
                std::memset(out + x, covered, kRun);
                x += kRun;
                continue;
            }
        }
        sum += double(row[x]);
        row[x] = 0;
        const double a = std::abs(sum) * 256;
        covered = quint8(a >= 255 ? 255 : int(a));
        out[x] = covered;
        ++x;
    }
    row[box_.width()] = 0;
    row[box_.width() + 1] = 0;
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
        const quint32 p = stops[k].premultiplied(), q = stops[k + 1].premultiplied();
        const quint32 w = quint32(std::lround(f * 256));
        quint32 out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const quint32 x = (p >> shift) & 0xFFu, y = (q >> shift) & 0xFFu;
            out |= ((x * (256 - w) + y * w) >> 8) << shift;
        }
        table[size_t(i)] = out;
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
    const std::array<canvas::Color, 4> stops = {colour, colour.withOpacity(0.55 * a), colour.withOpacity(0.16 * a),
                                                colour.withAlpha(0)};
    const std::array<double, 4> at = {0.0, core, 0.55, 1.0};
    return keptTable(stops, at);
}

}  // namespace

bool PassPixels::begin(canvas::Canvas& canvas, const QRectF& bounds) {
    open_ = false;
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (m.type() > QTransform::TxScale || !(ds > 0) || m.m11() == 0 || m.m22() == 0 || !std::isfinite(m.dx()) ||
        !std::isfinite(m.dy()) || std::abs(m.dx()) > 1e7 || std::abs(m.dy()) > 1e7) {
        return false;
    }
    const QRect box = m.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
        return false;
    }
    grow(box);
    origin_ = box.topLeft();
    device_ = m * QTransform::fromTranslate(-origin_.x(), -origin_.y());
    area_ = QRect(QPoint(0, 0), box.size());
    dirty_ = QRect();
    open_ = true;
    return true;
}

void PassPixels::grow(const QRect& box) {
    if (image_.width() >= box.width() && image_.height() >= box.height()) {
        return;
    }
    image_ = QImage(std::max(image_.width(), box.width()), std::max(image_.height(), box.height()),
                    QImage::Format_ARGB32_Premultiplied);
    image_.fill(0);
    row_.assign(size_t(image_.width()), 0);
}

void PassPixels::glow(const GlowRamp& ramp, QPointF centre, double radius, double t, double alpha, double stretch,
                      bool plus) {
    // The glows GlowRamp::draw skips.
    if (!open_ || alpha <= 0.004 || radius <= 0.05) {
        return;
    }
    const quint32 opacity = canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp(alpha, 0.0, 1.0)).alpha();
    if (opacity == 0) {
        return;
    }
    const quint32* table = glowTable(ramp.stepColors()[size_t(ramp.stepAt(t))], ramp.core());
    const QPointF c = device_.map(centre);
    const double rx = std::abs(device_.m11()) * stretch * radius, ry = std::abs(device_.m22()) * radius;
    if (!(rx > 0) || !(ry > 0)) {
        return;
    }
    const QRect box =
        QRect(QPoint(int(std::floor(c.x() - rx)), int(std::floor(c.y() - ry))),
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
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const double u = (x + 0.5 - c.x()) * kx;
            const double d2 = u * u + v2;
            if (!(d2 < 1)) {
                continue;
            }
            quint32 s = table[std::min(int(std::sqrt(d2) * (CoverageStack::kRamp - 1) + 0.5), CoverageStack::kRamp - 1)];
            if (opacity != 255) {
                s = byteMul(s, opacity);
            }
            if (s == 0) {
                continue;
            }
            const quint32 d = line[x];
            line[x] = plus ? addSaturated(d, s) : s + byteMul(d, 255 - (s >> 24));
        }
    }
}

void PassPixels::fill(std::span<const QPointF> polygon, const QTransform& local, canvas::Color colour, bool plus) {
    views_.clear();
    views_.push_back(polygon);
    fillViews(local, colour, plus);
}

void PassPixels::fill(std::span<const std::vector<QPointF>> polygons, const QTransform& local, canvas::Color colour,
                      bool plus) {
    views_.clear();
    for (const std::vector<QPointF>& polygon : polygons) {
        views_.emplace_back(polygon);
    }
    fillViews(local, colour, plus);
}

void PassPixels::fillViews(const QTransform& local, canvas::Color colour, bool plus) {
    if (!open_ || colour.alpha() == 0) {
        return;
    }
    const QTransform m = local * device_;
    mapped_.clear();
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const std::span<const QPointF>& polygon : views_) {
        for (const QPointF& p : polygon) {
            const QPointF q = m.map(p);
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
    size_t at = 0;
    for (const std::span<const QPointF>& polygon : views_) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            mapped_[at + i] -= shift;
        }
        coverage_.add(std::span<const QPointF>(mapped_.data() + at, polygon.size()));
        at += polygon.size();
    }
    const quint32 s = colour.premultiplied();
    for (int y = 0; y < box.height(); ++y) {
        coverage_.takeRow(y, row_.data());
        if (shade_) {
            auto* line = reinterpret_cast<quint32*>(image_.scanLine(box.y() + y)) + box.x();
            for (int x = 0; x < box.width(); ++x) {
                const quint32 c = row_[size_t(x)];
                if (c == 0) {
                    continue;
                }
                const double at = gx_ * (box.x() + x) + gy_ * (box.y() + y) + g0_;
                const quint32 src = shade_[at <= 0 ? 0
                                                   : (at >= 1 ? CoverageStack::kRamp - 1
                                                              : int(at * (CoverageStack::kRamp - 1) + 0.5))];
                const quint32 t = c == 255 ? src : byteMul(src, c);
                line[x] = t + byteMul(line[x], 255 - (t >> 24));
            }
            continue;
        }
        blendRow(box.y() + y, box.x(), row_.data(), box.width(), s, plus);
    }
}

void PassPixels::fillLinear(std::span<const QPointF> polygon, const quint32* table, QPointF from, QPointF to) {
    views_.clear();
    views_.push_back(polygon);
    // The gradient's position is linear in the device pixel: t = gx·x + gy·y + g0 at pixel centres.
    const QPointF d = to - from;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    const QTransform toLocal = device_.inverted();
    if (!(length2 > 0)) {
        return;
    }
    const QPointF o = toLocal.map(QPointF(0.5, 0.5)), ox = toLocal.map(QPointF(1.5, 0.5)) - o,
                  oy = toLocal.map(QPointF(0.5, 1.5)) - o;
    const double gx = (ox.x() * d.x() + ox.y() * d.y()) / length2;
    const double gy = (oy.x() * d.x() + oy.y() * d.y()) / length2;
    const double g0 = ((o.x() - from.x()) * d.x() + (o.y() - from.y()) * d.y()) / length2;
    shade_ = table;
    gx_ = gx;
    gy_ = gy;
    g0_ = g0;
    fillViews(QTransform(), canvas::Color(0xFFFFFFFFu), false);
    shade_ = nullptr;
}

void PassPixels::clip(const canvas::RRect& clip) {
    if (!open_ || dirty_.isEmpty()) {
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

void PassPixels::blendRow(int y, int x0, const quint8* coverage, int n, quint32 s, bool plus) {
    auto* line = reinterpret_cast<quint32*>(image_.scanLine(y)) + x0;
    for (int x = 0; x < n; ++x) {
        const quint32 c = coverage[x];
        if (c == 0) {
            continue;
        }
        const quint32 d = line[x];
        if (plus) {
            const quint32 sum = addSaturated(d, s);
            line[x] = c == 255 ? sum : interpolate255(sum, c, d, 255 - c);
        } else {
            const quint32 t = c == 255 ? s : byteMul(s, c);
            line[x] = t + byteMul(d, 255 - (t >> 24));
        }
    }
}

void PassPixels::end(canvas::Canvas& canvas) {
    if (!open_) {
        return;
    }
    open_ = false;
    if (dirty_.isEmpty()) {
        return;
    }
    static const canvas::Paint blit = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImageRect(image_, QRectF(dirty_), QRectF(QPointF(origin_ + dirty_.topLeft()), QSizeF(dirty_.size())),
                         blit);
    canvas.restore();
    for (int y = dirty_.top(); y <= dirty_.bottom(); ++y) {
        std::memset(image_.scanLine(y) + size_t(dirty_.left()) * 4, 0, size_t(dirty_.width()) * 4);
    }
}

const quint32* PassPixels::gradientTable(std::span<const canvas::Color> colours, std::span<const double> positions) {
    std::vector<double> at(positions.begin(), positions.end());
    if (at.size() != colours.size()) {
        at.clear();
        for (size_t i = 0; i < colours.size(); ++i) {
            at.push_back(colours.size() > 1 ? double(i) / double(colours.size() - 1) : 0.0);
        }
    }
    return keptTable(colours, at);
}

std::vector<std::vector<QPointF>> PassPixels::polygonsOf(const canvas::Path& path) {
    std::vector<std::vector<QPointF>> out;
    for (const QPolygonF& polygon : path.qpath().toSubpathPolygons()) {
        out.emplace_back(polygon.begin(), polygon.end());
    }
    return out;
}

}  // namespace zt::cosmetics
