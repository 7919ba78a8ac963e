#include "core/cosmetics/nameplates_reef.h"

#include <immintrin.h>

#include <QRgba64>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/pixel_share.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

double s01(double v) {
    return v * v * (3 - 2 * v);
}

constexpr double kShaftTurn = 0.42;
constexpr quint32 kShaftColour = 0xFF96F0E6u;
constexpr std::array<double, 3> kBladeStops = {0, 0.4, 1};

double fadeAt(const PlateShape& shape, double x) {
    return s01(std::clamp((x - artFrom(shape)) / (artTo(shape) - artFrom(shape)), 0.0, 1.0));
}

// The unit normal (−d.y, d.x) / |d|; (0, 0) for a zero d.
QPointF normalOf(QPointF d) {
    const double len = std::hypot(d.x(), d.y());
    return len > 0 ? QPointF(-d.y(), d.x()) / len : QPointF();
}

}  // namespace

SunkenReefPlate::SunkenReefPlate() : TablePlate("nameplate.reef"), shaft_(lightPaint()) {
    caustic_.style = canvas::PaintStyle::Stroke;
    caustic_.strokeCap = canvas::StrokeCap::Round;
    caustic_.strokeJoin = canvas::StrokeJoin::Round;
    caustic_.blendMode = BlendMode::Plus;
    bubbleRim_.style = canvas::PaintStyle::Stroke;
}

double SunkenReefPlate::floor(const PlateShape& shape, double x) {
    return shape.height() * ((fbm(940, x / (1.3 * shape.unit()), 3) - 0.5) * 0.05 + 0.87);
}

double SunkenReefPlate::rock(const PlateShape& shape, double x) {
    const double u = shape.unit();
    const double t = std::clamp((x - (shape.width() - 3.6 * u)) / (1.6 * u), 0.0, 1.0);
    const double r = t * t * (3 - 2 * t);
    return floor(shape, x) - shape.height() * r * (0.13 + 0.05 * fbm(941, x / (0.4 * u), 3));
}

Path SunkenReefPlate::rockPath(const PlateShape& shape) {
    const double u = shape.unit();
    const std::vector<QPointF> top =
        curve([&](double x) { return rock(shape, x); }, shape.width() - 3.7 * u, shape.width() + 2, 1);
    Path path;
    path.moveTo(top.front());
    for (size_t i = 1; i < top.size(); ++i) {
        path.lineTo(top[i]);
    }
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        path.lineTo(it->x(), floor(shape, it->x()) + 0.03 * shape.height());
    }
    path.close();
    return path;
}

void SunkenReefPlate::farReef(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    canvas.drawPath(silhouette(curve(
                                   [&](double x) {
                                       return h * (0.85 - smoothstep(0.3 * w, 0.75 * w, x) * 0.13 *
                                                              fbm(942, x / (0.6 * u), 4));
                                   },
                                   -2, w + 2, 2),
                               h),
                    paintOf(0xFF1E6470u));

    const QPointF F(w - 3.5 * u, 0.83 * h);
    const double R = 0.42 * h;
    Path fan;
    fan.moveTo(F);
    for (double theta = -2.45; theta <= -0.69; theta += 0.08) {
        const double r = R * (0.88 + 0.12 * noise1(943, 5 * theta));
        fan.lineTo(F.x() + 0.9 * std::cos(theta) * r, F.y() + std::sin(theta) * r);
    }
    fan.close();
    canvas.drawPath(fan, paintOf(0x40766A9Au));
    Paint rib = strokeOf(1, 0xFF6E6492u, canvas::StrokeCap::Round);
    for (int i = 0; i <= 6; ++i) {
        const double g = -2.35 + 1.55 * i / 6;
        QPointF prev = F;
        double width = 1.1 * s;
        for (int j = 1; j <= 4; ++j) {
            const double f = j / 4.0;
            const QPointF next(F.x() + 0.9 * R * f * std::cos(g + 0.18 * (hash01(944, 5 * i + j) - 0.5)),
                               F.y() + R * f * std::sin(g + 0.18 * (hash01(945, 5 * i + j) - 0.5)));
            rib.strokeWidth = width;
            canvas.drawLine(prev, next, rib);
            if (j == 2) {
                const double g2 = i % 2 == 1 ? g - 0.22 : g + 0.22;
                rib.strokeWidth = 0.7 * width;
                canvas.drawLine(
                    next, QPointF(F.x() + 0.85 * R * std::cos(g2), F.y() + 0.92 * R * std::sin(g2)), rib);
            }
            prev = next;
            width *= 0.8;
        }
    }
    const Paint boulder = paintOf(0xFF276C75u);
    for (int i = 0; i < 4; ++i) {
        const QPointF c(w - (3.3 + 1.6 * hash01(946, i)) * u, 0.87 * h);
        const double bw = (0.5 + 0.4 * hash01(947, i)) * u;
        const double bh = (0.14 + 0.08 * hash01(948, i)) * h;
        canvas.drawOval(QRectF(c.x() - bw / 2, c.y() - bh / 2, bw, bh), boulder);
    }
}

std::vector<SunkenReefPlate::CoralPiece> SunkenReefPlate::coralPieces(QPointF base, double size, int seed,
                                                                      int stems) {
    std::vector<CoralPiece> pieces;
    const std::function<void(QPointF, double, double, double, int, int)> grow =
        [&](QPointF from, double a, double len, double wd, int depth, int k) {
            const QPointF m = from + 0.55 * len * QPointF(std::cos(a), std::sin(a)) +
                              QPointF(-std::sin(a), std::cos(a)) * (0.14 * len * (hash01(seed, k) - 0.5));
            const double a2 = a + 0.35 * (hash01(seed + 1, k) - 0.5) - 0.1 * std::cos(a);
            const QPointF e = m + 0.45 * len * QPointF(std::cos(a2), std::sin(a2));
            pieces.push_back({from, m, wd, 0.86 * wd});
            pieces.push_back({m, e, 0.86 * wd, 0.72 * wd});
            if (depth == 0) {
                return;
            }
            const struct {
                int o;
                double turn;
            } branches[] = {{0, -0.42}, {1, 0.38}};
            for (const auto& b : branches) {
                const int n = 2 * k + b.o;
                if (depth == 1 && hash01(seed + 2, n) < 0.3) {
                    continue;
                }
                grow(e, a2 + b.turn + 0.2 * (hash01(seed + 3, n) - 0.5),
                     len * (0.62 + 0.14 * hash01(seed + 4, n)), 0.78 * wd, depth - 1, n + 1);
            }
        };
    const double b = 0.2 * size;
    for (int i = 0; i < stems; ++i) {
        const double c = stems > 1 ? double(i) / (stems - 1) - 0.5 : 0;
        const double angle = 1.7 * c - kPi / 2 + 0.15 * (hash01(seed + 5, i) - 0.5);
        const double length = size * (0.55 + 0.25 * (1 - 2 * std::abs(c)));
        grow(base, angle, length, b, 1, 11 * i);
    }
    return pieces;
}

void SunkenReefPlate::branching(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, Color colour,
                                Color light, double size, int seed, int stems) {
    const std::vector<CoralPiece> pieces = coralPieces(base, size, seed, stems);
    double x0 = base.x() - 1;
    double y0 = base.y() - 1;
    double x1 = base.x() + 1;
    double y1 = base.y() + 1;
    for (const CoralPiece& p : pieces) {
        for (const QPointF q : {p.from, p.to}) {
            x0 = std::min(x0, q.x());
            y0 = std::min(y0, q.y());
            x1 = std::max(x1, q.x());
            y1 = std::max(y1, q.y());
        }
    }
    const QRectF bounds(QPointF(x0, y0), QPointF(x1, y1));
    const auto paintPieces = [&](const Paint& paint) {
        for (const CoralPiece& p : pieces) {
            const QPointF nrm = normalOf(p.to - p.from);
            const QPointF polygon[] = {p.from + nrm * p.w0 / 2, p.to + nrm * p.w1 / 2, p.to - nrm * p.w1 / 2,
                                       p.from - nrm * p.w0 / 2};
            Path piece;
            piece.addPolygon(polygon, true);
            canvas.drawPath(piece, paint);
            canvas.drawCircle(p.to, p.w1 / 2, paint);
            canvas.drawCircle(p.from, p.w0 / 2, paint);
        }
    };
    const double s = shape.scale();
    canvas.saveLayer(bounds.adjusted(-size, -size, size, size), Paint());
    paintPieces(paintOf(light));
    canvas.save();
    canvas.translate(0.25 * s, 0.8 * s);
    paintPieces(gradientPaint(linear(QPointF(bounds.center().x(), bounds.top()),
                                     QPointF(bounds.center().x(), bounds.bottom()),
                                     {colour, Color::lerp(colour, 0xFF2A3A4Au, 0.5)})));
    canvas.restore();
    canvas.restore();
}

int SunkenReefPlate::grooveCount(double rx, double ry, double scale) {
    return std::clamp(int(std::lround(rx * ry / (9 * scale * scale))), 8, 40);
}

void SunkenReefPlate::brain(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, double rx,
                            double ry) {
    const double s = shape.scale();
    Path dome;
    dome.arcTo(QRectF(base.x() - rx, base.y() - ry, 2 * rx, 2 * ry), kPi, kPi, true);
    dome.close();
    canvas.drawPath(dome,
                    gradientPaint(radial(QPointF(base.x() - 0.3 * rx, base.y() - 0.85 * ry),
                                         {0xFFC9C47Cu, 0xFF8A8A4Eu, 0xFF3E4A42u}, 1.3 * rx, {0, 0.5, 1})));
    canvas.save();
    canvas.clipPath(dome);
    const int n = grooveCount(rx, ry, s);
    const Paint dark = strokeOf(0.55 * s, 0x8C33361Eu, canvas::StrokeCap::Round);
    const Paint lit = strokeOf(0.4 * s, 0x40FFF6C8u, canvas::StrokeCap::Round);
    for (int i = 0; i < n; ++i) {
        const double p = 2 * hash01(966, i) - 1;
        double x = base.x() + 0.9 * p * rx;
        double y = base.y() - ry * hash01(967, i) * std::sqrt(std::max(0.0, 1 - p * p));
        double theta = 2.4 * (hash01(968, i) - 0.5);
        Path groove;
        groove.moveTo(x, y);
        for (int j = 0; j <= 6; ++j) {
            theta += 1.6 * (noise1(969, 0.8 * j + 3.3 * i) - 0.5);
            x += 0.09 * rx * std::cos(theta);
            y += 0.6 * 0.09 * rx * std::sin(theta);
            groove.lineTo(x, y);
        }
        canvas.drawPath(groove, dark);
        canvas.drawPath(groove.shifted(QPointF(0, -0.55 * s)), lit);
    }
    canvas.restore();
}

void SunkenReefPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    fillDown(canvas, shape.rect(), {0xFF1D93A2u, 0xFF0F6676u, 0xFF07384Au}, {0, 0.45, 1});
    fillAcross(canvas, shape.rect(), {0xCC041C26u, 0x66041C26u, 0x00041C26u}, {0, 0.35, 0.75});
    ellipseGlow(canvas, QPointF(w - 2.2 * u, -0.1 * h), 0x4D7FE6E0u, 3.6 * u, 0.8 * h);
    canvas.saveLayer(shape.rect(), Paint());
    farReef(canvas, shape);
    const Path shelf = rockPath(shape);
    canvas.drawPath(shelf.shifted(QPointF(0, -0.8 * s)), paintOf(0xFF5E8C8Au));
    canvas.drawPath(
        shelf, gradientPaint(linear(QPointF(0, 0.7 * h), QPointF(0, 0.9 * h), {0xFF345C64u, 0xFF1C3A44u})));
    canvas.drawPath(silhouette(curve([&](double x) { return floor(shape, x); }, -2, w + 2, 2), h + 2),
                    gradientPaint(linear(QPointF(0, 0.82 * h), QPointF(0, h), {0xFF7DA79Cu, 0xFF3E6C70u})));
    double x = w - 3.25 * u;
    branching(canvas, shape, QPointF(x, rock(shape, x) + 0.02 * h), 0xFFE8A23Cu, 0xFFFFD98Au, 0.14 * h, 952,
              4);
    x = w - 2.85 * u;
    brain(canvas, shape, QPointF(x, rock(shape, x) + 0.03 * h), 0.3 * u, 0.12 * h);
    x = w - 2.45 * u;
    branching(canvas, shape, QPointF(x, rock(shape, x) + 0.02 * h), 0xFFD94A72u, 0xFFFF9DB8u, 0.19 * h, 951,
              4);
    x = w - 1.35 * u;
    branching(canvas, shape, QPointF(x, rock(shape, x) + 0.02 * h), 0xFFEB6A50u, 0xFFFFB49Cu, 0.26 * h, 950,
              6);
    fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));
}

namespace {

// The three planes of a box's pixels `strokeLoop` keeps: the squared distance to the nearest point of
// the outline so far and the offset from it across and down (its sizes), rows `stride` apart from
// pixel (left, top) on.
struct Nearest {
    float* dist;
    float* x;
    float* y;
    size_t stride;
    int left;
    int top;
};

// The pixels of `box` nearer to the piece from a to a + d (1 / |d|² its `inverse`) than to any before
// it take their distance and offset from it, four pixels at a time. Runs of four may pass the box's
// right edge: the distances there are true ones too.
void nearest(const Nearest& planes, const QRect& box, QPointF a, QPointF d, double inverse) {
    const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
    const __m128 dx = _mm_set1_ps(float(d.x()));
    const __m128 dy = _mm_set1_ps(float(d.y()));
    const __m128 inv = _mm_set1_ps(float(inverse));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 sizeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const __m128 py = _mm_set1_ps(float(y + 0.5 - a.y()));
        const __m128 pyd = _mm_mul_ps(py, dy);
        const size_t row = size_t(y - planes.top) * planes.stride;
        for (int x = box.left(); x <= box.right(); x += 4) {
            const __m128 px = _mm_add_ps(_mm_set1_ps(float(x + 0.5 - a.x())), lanes);
            const __m128 along =
                _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, dx), pyd), inv), zero), one);
            const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(along, dx));
            const __m128 ey = _mm_sub_ps(py, _mm_mul_ps(along, dy));
            const __m128 dist = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
            const size_t i = row + size_t(x - planes.left);
            const __m128 old = _mm_loadu_ps(planes.dist + i);
            const __m128 closer = _mm_cmplt_ps(dist, old);
            if (_mm_movemask_ps(closer) == 0) {
                continue;
            }
            _mm_storeu_ps(planes.dist + i, _mm_min_ps(dist, old));
            const __m128 ax = _mm_and_ps(ex, sizeMask);
            const __m128 ay = _mm_and_ps(ey, sizeMask);
            _mm_storeu_ps(planes.x + i, _mm_or_ps(_mm_and_ps(closer, ax),
                                                  _mm_andnot_ps(closer, _mm_loadu_ps(planes.x + i))));
            _mm_storeu_ps(planes.y + i, _mm_or_ps(_mm_and_ps(closer, ay),
                                                  _mm_andnot_ps(closer, _mm_loadu_ps(planes.y + i))));
        }
    }
}

// The squared distances of eight pixels from the piece from a along d (across and down in `dx` and
// `dy`, 1 / |d|² in `inv`) and their offsets from it (their sizes in `ax` and `ay`): a pixel's position
// across in `px` (lanes 0 to 3 from a run's first pixel, 4 to 7 from its fifth, or from one pixel in
// two rows), down in `py`, and px · dx in `pxd`, which a narrow box's rows share.
__attribute__((target("avx2"), always_inline)) inline __m256 pieceDistances(__m256 px, __m256 pxd, __m256 py,
                                                                          __m256 dx, __m256 dy, __m256 inv,
                                                                          __m256& ax, __m256& ay) {
    const __m256 sizeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 along = _mm256_min_ps(
        _mm256_max_ps(_mm256_mul_ps(_mm256_add_ps(pxd, _mm256_mul_ps(py, dy)), inv), _mm256_setzero_ps()),
        _mm256_set1_ps(1.0f));
    const __m256 ex = _mm256_sub_ps(px, _mm256_mul_ps(along, dx));
    const __m256 ey = _mm256_sub_ps(py, _mm256_mul_ps(along, dy));
    ax = _mm256_and_ps(ex, sizeMask);
    ay = _mm256_and_ps(ey, sizeMask);
    return _mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey));
}

// Eight pixels in a row from `i` on of the planes from `dists`, `xs` and `ys` take the distances and
// offsets where they are nearer.
__attribute__((target("avx2"), always_inline)) inline void keepNearer(float* dists, float* xs, float* ys, size_t i,
                                                                      __m256 dist, __m256 ax, __m256 ay) {
    const __m256 old = _mm256_loadu_ps(dists + i);
    const __m256 closer = _mm256_cmp_ps(dist, old, _CMP_LT_OQ);
    _mm256_storeu_ps(dists + i, _mm256_min_ps(dist, old));
    _mm256_storeu_ps(xs + i, _mm256_blendv_ps(_mm256_loadu_ps(xs + i), ax, closer));
    _mm256_storeu_ps(ys + i, _mm256_blendv_ps(_mm256_loadu_ps(ys + i), ay, closer));
}

// `nearest` eight pixels at a time, each half of a run's positions worked out as there: the same
// distances. Runs of eight may pass the box's right edge.
__attribute__((target("avx2"), always_inline)) inline void nearestWide(const Nearest& planes,
                                                                       const QRect& box, QPointF a, QPointF d,
                                                                       double inverse) {
    const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
    const __m256 dx = _mm256_set1_ps(float(d.x()));
    const __m256 dy = _mm256_set1_ps(float(d.y()));
    const __m256 inv = _mm256_set1_ps(float(inverse));
    if (box.isEmpty()) {
        return;  // (a piece beyond the band's edge)
    }
    // The planes' rows held here: a store through a vector type may alias them, which would have them
    // read again at every run.
    float* const dists = planes.dist;
    float* const xs = planes.x;
    float* const ys = planes.y;
    const size_t stride = planes.stride;
    const int left = box.left();
    const int right = box.right();
    const int bottom = box.bottom();
    int y = box.top();
    if (right - left < 4) {
        // A narrow box two rows at a time, four pixels of each: every lane's position and sums as a
        // run of eight along one row works them out.
        const __m128 px4 = _mm_add_ps(_mm_set1_ps(float(left + 0.5 - a.x())), lanes);
        const __m256 px = _mm256_setr_m128(px4, px4);
        const __m256 pxd = _mm256_mul_ps(px, dx);
        const size_t column = size_t(left - planes.left);
        for (; y + 1 <= bottom; y += 2) {
            const __m256 py = _mm256_setr_m128(_mm_set1_ps(float(y + 0.5 - a.y())),
                                               _mm_set1_ps(float(y + 1 + 0.5 - a.y())));
            const size_t i = size_t(y - planes.top) * stride + column;
            const size_t j = i + stride;
            __m256 ax;
            __m256 ay;
            const __m256 dist = pieceDistances(px, pxd, py, dx, dy, inv, ax, ay);
            const __m256 old = _mm256_loadu2_m128(dists + j, dists + i);
            const __m256 closer = _mm256_cmp_ps(dist, old, _CMP_LT_OQ);
            _mm256_storeu2_m128(dists + j, dists + i, _mm256_min_ps(dist, old));
            _mm256_storeu2_m128(xs + j, xs + i, _mm256_blendv_ps(_mm256_loadu2_m128(xs + j, xs + i), ax, closer));
            _mm256_storeu2_m128(ys + j, ys + i, _mm256_blendv_ps(_mm256_loadu2_m128(ys + j, ys + i), ay, closer));
        }
    }
    if (y > bottom) {
        return;
    }
    if (right - left < 8) {
        // A box of one run across (or a narrow one's last row): the run's positions worked out once.
        const __m256 px = _mm256_setr_m128(_mm_add_ps(_mm_set1_ps(float(left + 0.5 - a.x())), lanes),
                                           _mm_add_ps(_mm_set1_ps(float(left + 4 + 0.5 - a.x())), lanes));
        const __m256 pxd = _mm256_mul_ps(px, dx);
        const size_t column = size_t(left - planes.left);
        for (; y <= bottom; ++y) {
            const __m256 py = _mm256_set1_ps(float(y + 0.5 - a.y()));
            __m256 ax;
            __m256 ay;
            const __m256 dist = pieceDistances(px, pxd, py, dx, dy, inv, ax, ay);
            keepNearer(dists, xs, ys, size_t(y - planes.top) * stride + column, dist, ax, ay);
        }
        return;
    }
    for (; y <= bottom; ++y) {
        const __m256 py = _mm256_set1_ps(float(y + 0.5 - a.y()));
        const size_t row = size_t(y - planes.top) * stride;
        for (int x = left; x <= right; x += 8) {
            const __m256 px = _mm256_setr_m128(_mm_add_ps(_mm_set1_ps(float(x + 0.5 - a.x())), lanes),
                                               _mm_add_ps(_mm_set1_ps(float(x + 4 + 0.5 - a.x())), lanes));
            __m256 ax;
            __m256 ay;
            const __m256 dist = pieceDistances(px, _mm256_mul_ps(px, dx), py, dx, dy, inv, ax, ay);
            keepNearer(dists, xs, ys, row + size_t(x - planes.left), dist, ax, ay);
        }
    }
}

// Each piece of the flattened outline `line` handed to `measure` with the box (within `bounds`) of the
// pixels within `reach` of it and 1 / its squared length; pieces of no length are left.
template <class Measure>
__attribute__((always_inline)) inline void measurePieces(std::span<const QPointF> line,
                                                         const QRect& bounds, double reach,
                                                         Measure&& measure) {
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const QPointF a = line[k];
        const QPointF d = line[k + 1] - a;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        if (!(length2 > 0)) {
            continue;
        }
        // The pixels whose centres (half a pixel in) lie within reach of the piece's box.
        const QRect box(
            QPoint(std::max(bounds.left(), int(std::ceil(std::min(a.x(), a.x() + d.x()) - reach - 0.5))),
                   std::max(bounds.top(), int(std::ceil(std::min(a.y(), a.y() + d.y()) - reach - 0.5)))),
            QPoint(std::min(bounds.right(), int(std::floor(std::max(a.x(), a.x() + d.x()) + reach - 0.5))),
                   std::min(bounds.bottom(), int(std::floor(std::max(a.y(), a.y() + d.y()) + reach - 0.5)))));
        measure(box, a, d, 1 / length2);
    }
}

// `measurePieces` into `nearestWide` (worked into this loop): each box's corners across and down at
// once, by the same steps in the same order, rounded by the instructions that round.
__attribute__((target("avx2"))) void measurePiecesWide(const Nearest& planes,
                                                       std::span<const QPointF> line, const QRect& bounds,
                                                       double reach) {
    const __m128d reaches = _mm_set1_pd(reach);
    const __m128d halves = _mm_set1_pd(0.5);
    const __m128i lowest = _mm_setr_epi32(bounds.left(), bounds.top(), 0, 0);
    const __m128i highest = _mm_setr_epi32(bounds.right(), bounds.bottom(), 0, 0);
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const QPointF a = line[k];
        const QPointF d = line[k + 1] - a;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        if (!(length2 > 0)) {
            continue;
        }
        const __m128d from = _mm_setr_pd(a.x(), a.y());
        const __m128d to = _mm_add_pd(from, _mm_setr_pd(d.x(), d.y()));
        const __m128i low = _mm_max_epi32(
            _mm_cvttpd_epi32(_mm_ceil_pd(_mm_sub_pd(_mm_sub_pd(_mm_min_pd(from, to), reaches), halves))),
            lowest);
        const __m128i high = _mm_min_epi32(
            _mm_cvttpd_epi32(_mm_floor_pd(_mm_sub_pd(_mm_add_pd(_mm_max_pd(from, to), reaches), halves))),
            highest);
        nearestWide(planes,
                    QRect(QPoint(_mm_cvtsi128_si32(low), _mm_extract_epi32(low, 1)),
                          QPoint(_mm_cvtsi128_si32(high), _mm_extract_epi32(high, 1))),
                    a, d, 1 / length2);
    }
}

// A pixel covered by `cover` of the stroke in `solid` (premultiplied): the stroke added (saturated)
// and mixed with what was there by the cover.
inline void plusCovered(quint32& px, quint32 solid, quint32 cover) {
    const quint32 sum =
        quint32(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(px)), _mm_cvtsi32_si128(int(solid)))));
    px = cover == 255 ? sum : canvas::interpolate255(sum, cover, px, 255 - cover);
}

// The terms `insideShare` (pixel_share.h) takes from a pixel's a and b, for eight lanes: both edges of
// a stroke's band share them.
struct ShareTerms {
    __m256 h2;        // (a + b) / 2
    __m256 h1;        // (a − b) / 2
    __m256 invA;      // 1 / a
    __m256 invTwice;  // 1 / (2 a b)
};

__attribute__((target("avx2"))) inline ShareTerms shareTerms(__m256 a, __m256 b) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1);
    return {_mm256_mul_ps(half, _mm256_add_ps(a, b)), _mm256_mul_ps(half, _mm256_sub_ps(a, b)),
            _mm256_div_ps(one, a), _mm256_div_ps(one, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2), a), b))};
}

// `insideShare` of −t for eight lanes, each worked out with the scalar one's steps in single precision
// and its quotients as products with the terms' reciprocals: a share within a few millionths of the
// scalar one's, which moves a pixel's cover by a level only where it falls on a rounding step (and its
// light, a fifth opaque at most, by less).
__attribute__((target("avx2"))) inline __m256 insideShares(__m256 t, const ShareTerms& k) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 negative = _mm256_set1_ps(-0.0f);
    const __m256 high = _mm256_sub_ps(k.h2, t);
    const __m256 low = _mm256_add_ps(t, k.h2);
    // The scalar one's tests from the last to the first, each overriding those after it.
    __m256 share = _mm256_add_ps(half, _mm256_mul_ps(t, k.invA));
    share = _mm256_blendv_ps(
        share, _mm256_sub_ps(_mm256_set1_ps(1), _mm256_mul_ps(_mm256_mul_ps(high, high), k.invTwice)),
        _mm256_cmp_ps(t, k.h1, _CMP_GT_OQ));
    share = _mm256_blendv_ps(share, _mm256_mul_ps(_mm256_mul_ps(low, low), k.invTwice),
                             _mm256_cmp_ps(t, _mm256_xor_ps(k.h1, negative), _CMP_LT_OQ));
    share = _mm256_blendv_ps(share, _mm256_set1_ps(1), _mm256_cmp_ps(t, k.h2, _CMP_GE_OQ));
    return _mm256_blendv_ps(share, _mm256_setzero_ps(),
                            _mm256_cmp_ps(t, _mm256_xor_ps(k.h2, negative), _CMP_LE_OQ));
}

// Sixteen channels (one a 16-bit lane) of x × c + y × (255 − c), rounded as `interpolate255`
// (pixel_arithmetic.h) rounds each: whole in a lane, as x × c + y × (255 − c) is at most 255².
__attribute__((target("avx2"))) inline __m256i mixed255(__m256i x, __m256i y, __m256i c) {
    return interpolate255Lanes(x, c, y, _mm256_sub_epi16(_mm256_set1_epi16(255), c));
}

// `strokeLoop`'s laying of the pixels of `box` from the nearest points in `planes`, each pixel's
// cover worked out eight at a time with the steps the pixel loop there takes one at a time (in single
// precision). Runs of eight may read past the box's right edge: the planes' rows have room for them.
__attribute__((target("avx2"))) void strokePixelsWide(const Nearest& planes, float limit, const QRect& box,
                                                      double halfWidth, quint32 solid, QImage& image) {
    const __m256 limits = _mm256_set1_ps(limit);
    const __m256 half = _mm256_set1_ps(float(halfWidth));
    const __m256 tiny = _mm256_set1_ps(1e-6f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1);
    const __m256 levels = _mm256_set1_ps(255);
    const __m256 rounding = _mm256_set1_ps(0.5f);
    const __m256i solids = _mm256_set1_epi32(int(solid));
    const __m256i zeroes = _mm256_setzero_si256();
    // The rows found once: a row asked of the image checks it is not shared each time.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const int right = box.right();
    const int rowEnd = image.width();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const size_t row = size_t(y - planes.top) * planes.stride;
        auto* out = reinterpret_cast<quint32*>(bits + qsizetype(y) * bytesPerLine);
        for (int x = box.left(); x <= right; x += 8) {
            const size_t i = row + size_t(x - planes.left);
            const __m256 near = _mm256_loadu_ps(planes.dist + i);
            const int reached = _mm256_movemask_ps(_mm256_cmp_ps(near, limits, _CMP_LT_OQ));
            if (reached == 0) {
                continue;
            }
            // The pixel's square seen across the band's edge there: a trapezoid of the normal's parts.
            const __m256 dist = _mm256_sqrt_ps(near);
            const __m256 ox = _mm256_loadu_ps(planes.x + i);
            const __m256 oy = _mm256_loadu_ps(planes.y + i);
            const __m256 away = _mm256_cmp_ps(dist, tiny, _CMP_GT_OQ);
            const __m256 inverse = _mm256_div_ps(one, dist);
            const __m256 p = _mm256_blendv_ps(one, _mm256_mul_ps(_mm256_max_ps(ox, oy), inverse), away);
            const __m256 q = _mm256_blendv_ps(zero, _mm256_mul_ps(_mm256_min_ps(ox, oy), inverse), away);
            const ShareTerms terms = shareTerms(p, q);
            const __m256 share = _mm256_sub_ps(insideShares(_mm256_add_ps(dist, half), terms),
                                               insideShares(_mm256_sub_ps(dist, half), terms));
            const __m256 clamped = _mm256_min_ps(_mm256_max_ps(share, zero), one);
            // Each pixel the stroke added (saturated) and mixed with what was there by its cover, as
            // `plusCovered` does one at a time (a cover of 0 leaves the pixel, one of 255 the sum).
            // Pixels past the box's right edge take a cover of 0: inside the image's row they are
            // read and written back as they were (masked stores are slow), past it neither.
            const __m256i inBox = _mm256_cmpgt_epi32(_mm256_set1_epi32(right - x + 1),
                                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256i covers = _mm256_and_si256(
                _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamped, levels), rounding)),
                                 _mm256_castps_si256(_mm256_cmp_ps(near, limits, _CMP_LT_OQ))),
                inBox);
            auto* at = reinterpret_cast<int*>(out + x);
            const bool inRow = x + 8 <= rowEnd;
            const __m256i was = inRow ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                      : _mm256_maskload_epi32(at, inBox);
            const __m256i sum = _mm256_adds_epu8(was, solids);
            const __m256i spread = _mm256_mullo_epi32(covers, _mm256_set1_epi32(0x01010101));
            const __m256i low = mixed255(_mm256_unpacklo_epi8(sum, zeroes), _mm256_unpacklo_epi8(was, zeroes),
                                         _mm256_unpacklo_epi8(spread, zeroes));
            const __m256i high =
                mixed255(_mm256_unpackhi_epi8(sum, zeroes), _mm256_unpackhi_epi8(was, zeroes),
                         _mm256_unpackhi_epi8(spread, zeroes));
            const __m256i mixed = _mm256_packus_epi16(low, high);
            if (inRow) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), mixed);
            } else {
                _mm256_maskstore_epi32(at, inBox, mixed);
            }
        }
    }
}

// `count` floats from `to` on set to `value`, eight at a time.
__attribute__((target("avx2"))) void fillWide(float* to, size_t count, float value) {
    const __m256 v = _mm256_set1_ps(value);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(to + i, v);
    }
    for (; i < count; ++i) {
        to[i] = value;
    }
}

// `count` pixels of `out` each added (saturated, as Plus adds) to its `light` scaled by its `cover`
// (`byteMul`'s rounding), four at a time: a clear light adds nothing.
// `addCovered` eight pixels at a time, each channel worked out as there; returns the pixels done.
__attribute__((target("avx2"))) int addCoveredWide(quint32* out, const quint32* light, const quint8* cover,
                                                   int count) {
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x));
        if (_mm256_testz_si256(l, l)) {
            continue;  // most of the band between the strokes
        }
        // Each pixel's cover spread over its four channels.
        const __m256i spread = _mm256_mullo_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + x))),
            _mm256_set1_epi32(0x01010101));
        // Mixed with nothing by the cover: the light scaled by it, rounded as `byteMul` rounds.
        const __m256i low = mixed255(_mm256_unpacklo_epi8(l, zero), zero, _mm256_unpacklo_epi8(spread, zero));
        const __m256i high =
            mixed255(_mm256_unpackhi_epi8(l, zero), zero, _mm256_unpackhi_epi8(spread, zero));
        auto* at = reinterpret_cast<__m256i*>(out + x);
        _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), _mm256_packus_epi16(low, high)));
    }
    return x;
}

void addCovered(quint32* out, const quint32* light, const quint8* cover, int count) {
    const __m128i zero = _mm_setzero_si128();
    const bool wide = hasAvx2();
    int x = wide ? addCoveredWide(out, light, cover, count) : 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(l, zero)) == 0xFFFF) {
            continue;  // most of the band between the strokes
        }
        quint32 four;
        std::memcpy(&four, cover + x, 4);
        // Each pixel's cover spread over its four channels.
        const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
        const __m128i spread = _mm_unpacklo_epi16(c, c);
        const __m128i low = byteMulLanes(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi32(spread, spread));
        const __m128i high = byteMulLanes(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi32(spread, spread));
        auto* at = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), _mm_packus_epi16(low, high)));
    }
    for (; x < count; ++x) {
        out[x] = quint32(_mm_cvtsi128_si32(_mm_adds_epu8(
            _mm_cvtsi32_si128(int(out[x])), _mm_cvtsi32_si128(int(canvas::byteMul(light[x], cover[x]))))));
    }
}

}  // namespace

namespace {

// The weights of a quadratic's ends and control point at the far end of chord i of n, each as
// (1 − q)², 2 (1 − q) q and q² of q = i / n.
// (Each held twice, for the points' two coordinates at once.)
struct ChordWeights {
    double from[2];
    double bend[2];
    double to[2];
};

// Those of chords 1 to n (1 to 32), worked out once.
std::span<const ChordWeights> chordWeights(int n) {
    static const std::vector<ChordWeights> all = [] {
        std::vector<ChordWeights> w;
        for (int pieces = 1; pieces <= 32; ++pieces) {
            for (int i = 1; i <= pieces; ++i) {
                const double q = double(i) / pieces;
                const double from = (1 - q) * (1 - q);
                const double bend = 2 * (1 - q) * q;
                const double to = q * q;
                w.push_back({{from, from}, {bend, bend}, {to, to}});
            }
        }
        return w;
    }();
    return std::span<const ChordWeights>(all).subspan(size_t(n * (n - 1) / 2), size_t(n));
}

}  // namespace

void SunkenReefPlate::strokeLoop(SandBand& band, const QTransform& toImage, std::span<const QPointF> corners,
                                 double width, Color colour) {
    // The outline flattened on the image's pixels: each quadratic in as few chords as keep within a
    // twentieth of a pixel of it (a chord of a quadratic strays |P0 − 2 P1 + P2| / (4 n²) from it),
    // which moves a pixel's share by as much and its light (a fifth opaque at most) by 3/255.
    const size_t r = corners.size();
    // Every quadratic in at most 32 chords: the buffer is only grown, and filled through a pointer.
    std::vector<QPointF>& line = band.line;
    if (line.size() < 32 * r + 1) {
        line.resize(32 * r + 1);
    }
    std::vector<QPointF>& mapped = band.corners;
    mapped.resize(r + 1);
    // The map only scales and moves (as QTransform::map works it out).
    const double sx = toImage.m11();
    const double sy = toImage.m22();
    const double dx = toImage.dx();
    const double dy = toImage.dy();
    for (size_t k = 0; k < r; ++k) {
        mapped[k] = QPointF(sx * corners[k].x() + dx, sy * corners[k].y() + dy);
    }
    mapped[r] = mapped[0];  // the corner after the last
    // Each point as QPointF's operators work it out ((w0 · from + w1 · c) + w2 · to), across and down
    // at once, and the box of them all on the way.
    QPointF* const points = line.data();
    __m128d from = _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(&mapped[r - 1].rx()), _mm_loadu_pd(&mapped[0].rx())),
                              _mm_set1_pd(0.5));
    _mm_storeu_pd(&points[0].rx(), from);
    size_t count = 1;
    __m128d lowest = from;
    __m128d highest = from;
    for (size_t k = 0; k < r; ++k) {
        const __m128d c = _mm_loadu_pd(&mapped[k].rx());
        const __m128d to = _mm_mul_pd(_mm_add_pd(c, _mm_loadu_pd(&mapped[k + 1].rx())), _mm_set1_pd(0.5));
        const __m128d bend = _mm_add_pd(_mm_sub_pd(from, _mm_add_pd(c, c)), to);
        const double bendX = _mm_cvtsd_f64(bend);
        const double bendY = _mm_cvtsd_f64(_mm_unpackhi_pd(bend, bend));
        // (The square root rounded up as a whole number: a small one, so its whole part and a step.)
        const double root = std::min(std::sqrt(std::sqrt(bendX * bendX + bendY * bendY) * 5), 64.0);
        const int whole = int(root);
        const int pieces = std::clamp(whole + (double(whole) < root ? 1 : 0), 1, 32);
        for (const ChordWeights& w : chordWeights(pieces)) {
            const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(from, _mm_loadu_pd(w.from)),
                                                    _mm_mul_pd(c, _mm_loadu_pd(w.bend))),
                                         _mm_mul_pd(to, _mm_loadu_pd(w.to)));
            _mm_storeu_pd(&points[count++].rx(), v);
            lowest = _mm_min_pd(lowest, v);
            highest = _mm_max_pd(highest, v);
        }
        from = to;
    }
    const double x0 = _mm_cvtsd_f64(lowest);
    const double y0 = _mm_cvtsd_f64(_mm_unpackhi_pd(lowest, lowest));
    const double x1 = _mm_cvtsd_f64(highest);
    const double y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(highest, highest));
    const std::span<const QPointF> outline(points, count);
    const double half = width / 2;
    // A pixel's square reaches at most √2 / 2 across any edge from its centre: past half a width and
    // that (rounded up) from the outline no pixel is covered, so none further is measured.
    const double reach = half + 0.7072;
    const int left = std::max(0, int(std::ceil(x0 - reach - 0.5)));
    int top = std::max(0, int(std::ceil(y0 - reach - 0.5)));
    const int right = std::min(band.image.width() - 1, int(std::floor(x1 + reach - 0.5)));
    const int bottom = std::min(band.image.height() - 1, int(std::floor(y1 + reach - 0.5)));
    if (left > right || top > bottom) {
        return;
    }
    // Rows above the sand's top in every column of the box add nothing once the band is scaled by the
    // sand's coverage: they are neither measured nor stroked.
    if (band.sandTop.size() == size_t(band.image.width())) {
        top = std::max(top, *std::min_element(band.sandTop.begin() + left, band.sandTop.begin() + right + 1));
        if (top > bottom) {
            return;
        }
    }
    // Per pixel of the box: the squared distance to the nearest point of the outline and the offset
    // from it across and down (its sizes); three planes whose rows have room for a run of eight past
    // the box's right edge.
    const int boxWidth = right - left + 1;
    const size_t stride = size_t(boxWidth) + 8;
    const size_t plane = stride * size_t(bottom - top + 1);
    std::vector<float>& near = band.nearest;
    if (near.size() < 3 * plane) {
        near.resize(3 * plane);  // only grown: a shrink and regrowth would clear the new part each time
    }
    const auto limit = float(reach * reach);
    const bool wide = hasAvx2();
    if (wide) {
        fillWide(near.data(), plane, limit);
    } else {
        std::fill(near.begin(), near.begin() + std::ptrdiff_t(plane), limit);
    }
    float* nearDist = near.data();
    float* nearX = nearDist + plane;
    float* nearY = nearX + plane;
    const Nearest planes{nearDist, nearX, nearY, stride, left, top};
    const QRect bounds(QPoint(left, top), QPoint(right, bottom));
    band.dirty |= bounds;
    if (wide) {
        measurePiecesWide(planes, outline, bounds, reach);
    } else {
        measurePieces(outline, bounds, reach, [&](const QRect& box, QPointF a, QPointF d, double inverse) {
            nearest(planes, box, a, d, inverse);
        });
    }
    const quint32 solid = QRgba64::fromArgb32(colour.argb).premultiplied().toArgb32();
    if (wide) {
        strokePixelsWide(planes, limit, bounds, half, solid, band.image);
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        const size_t row = size_t(y - top) * stride;
        auto* out = reinterpret_cast<quint32*>(band.image.scanLine(y));
        for (int x = left; x <= right; ++x) {
            const size_t i = row + size_t(x - left);
            if (nearDist[i] >= limit) {
                continue;
            }
            // The pixel's square seen across the band's edge there (normal to the offset from the
            // nearest point: across a piece, or round a corner): a trapezoid of the normal's parts.
            const double dist = std::sqrt(double(nearDist[i]));
            const double ox = nearX[i];
            const double oy = nearY[i];
            const double p = dist > 1e-6 ? std::max(ox, oy) / dist : 1.0;
            const double q = dist > 1e-6 ? std::min(ox, oy) / dist : 0.0;
            const double share = insideShare(-(dist + half), p, q) - insideShare(-(dist - half), p, q);
            const auto cover = quint32(std::clamp(share, 0.0, 1.0) * 255 + 0.5);
            if (cover == 0) {
                continue;
            }
            plusCovered(out[x], solid, cover);
        }
    }
}

void SunkenReefPlate::caustics(canvas::Canvas& canvas, const PlateShape& shape, double t, double from,
                               double to) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double e = 0.3 * u;
    const int cols = int(std::ceil(w / e));
    const int n = int(std::ceil((h / 0.3 + e - 2.6 * h) / e));
    const int rowsAll = n + 2;
    const int colsAll = cols + 3;
    std::vector<QPointF> grid(size_t(rowsAll * colsAll));
    for (int i = 0; i < rowsAll; ++i) {
        for (int j = 0; j < colsAll; ++j) {
            const int k = 131 * i + j;
            const double x = e * (j - 1 + (i % 2 == 1 ? 0.5 : 0) + 0.6 * (hash01(970, k) - 0.5)) +
                             0.7 * e * (noise1(971, 1.31 * k + 0.32 * t) - 0.5);
            const double y = e * (i - 1 + 0.6 * (hash01(972, k) - 0.5)) + 2.6 * h +
                             0.7 * e * (noise1(973, 2.13 * k + 0.28 * t) - 0.5);
            grid[size_t(i * colsAll + j)] = QPointF(x, y);
        }
    }
    const auto screen = [](QPointF p) { return QPointF(p.x(), 0.3 * p.y()); };
    // The sand's outline, made only where it is drawn or clips (the kept band holds its coverage).
    const auto sand = [&] {
        return silhouette(curve([&](double x) { return floor(shape, x); }, -2, w + 2, 4), h + 2);
    };
    // Every cell's outline (its corners on the screen, a closed run of quadratics from edge middle to
    // edge middle round them), handed to `stroke` with its width and colour; cells whose strokes end
    // above `above` or start below `below`, clear ones, and those `shows(left, right, bottom)` finds
    // nothing would show of (a box round the stroke across and its bottom), are left out.
    const auto eachCell = [&](double above, double below, const auto& shows, const auto& stroke) {
        // A square cut by 14 bisectors, each adding at most one corner.
        std::array<std::array<QPointF, 20>, 2> buffers;
        QPointF* cell = buffers[0].data();
        QPointF* next = buffers[1].data();
        std::array<double, 20> sides;
        int corners = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= cols + 1; ++j) {
                const QPointF p = grid[size_t(i * colsAll + j)];
                const double f = smoothstep(from, to, p.x());
                if (f < 0.03) {
                    continue;
                }
                const double flicker = noise1(956, 0.7 * j + 0.6 * t + 1.9 * i);
                const double width = (0.45 + 0.5 * flicker) * s;
                const double band =
                    std::clamp((noise1(957, p.x() / (0.9 * u) + 0.12 * t) - 0.4) / 0.4, 0.0, 1.0);
                const Color colour =
                    Color(0xFFCDFFF0u)
                        .withOpacity(f * 0.2 * (0.15 + 0.85 * s01(band)) * (0.4 + 0.6 * flicker));
                if (colour.alpha() == 0) {
                    continue;  // adds nothing
                }
                const double r0 = 1.5 * e;
                // The cell keeps within the square its cutting starts from: one whose stroke ends above
                // `above` or starts below `below` there does so once cut too.
                if (screen(p + QPointF(0, r0)).y() + width / 2 < above ||
                    screen(p - QPointF(0, r0)).y() - width / 2 > below ||
                    !shows(p.x() - r0 - width / 2, p.x() + r0 + width / 2,
                           screen(p + QPointF(0, r0)).y() + width / 2)) {
                    continue;
                }
                cell[0] = p + QPointF(-r0, -r0);
                cell[1] = p + QPointF(r0, -r0);
                cell[2] = p + QPointF(r0, r0);
                cell[3] = p + QPointF(-r0, r0);
                corners = 4;
                // The squared distance from p of the cell's farthest corner, and the box of its corners.
                double farthest = 2 * r0 * r0;
                double boxLeft = cell[0].x();
                double boxRight = cell[1].x();
                double boxTop = cell[0].y();
                double boxBottom = cell[2].y();
                // The neighbours nearest first (the rows above and below sit half a cell across), so
                // that the cell is near its last shape early and the far ones are left unmeasured.
                const int k = i % 2 == 1 ? 0 : -1;  // the nearer of the two nearest across, above and below
                const int far = i % 2 == 1 ? -2 : 2;
                const std::array<QPoint, 14> around = {QPoint(-1, 0),     QPoint(1, 0),      QPoint(k, -1),
                                                       QPoint(k + 1, -1), QPoint(k, 1),      QPoint(k + 1, 1),
                                                       QPoint(k - 1, -1), QPoint(k + 2, -1), QPoint(k - 1, 1),
                                                       QPoint(k + 2, 1),  QPoint(-2, 0),     QPoint(2, 0),
                                                       QPoint(far, -1),   QPoint(far, 1)};
                for (const QPoint step : around) {
                    const int a = i + step.y();
                    const int b = j + step.x();
                    if (a < 0 || a >= rowsAll || b < 0 || b >= colsAll) {
                        continue;
                    }
                    const QPointF q = grid[size_t(a * colsAll + b)];
                    const QPointF m = (p + q) / 2;
                    const QPointF dir = q - p;
                    // Corners nearer to p than half the way to q lie on p's side of the bisector
                    // (with room for rounding): the cell is left whole without measuring them.
                    if (farthest < 0.25 * (1 - 1e-6) * QPointF::dotProduct(dir, dir)) {
                        continue;
                    }
                    // Each corner's side of the bisector, once; a cell wholly inside it is left.
                    bool inside = true;
                    for (int c = 0; c < corners; ++c) {
                        sides[size_t(c)] = QPointF::dotProduct(cell[size_t(c)] - m, dir);
                        inside = inside && sides[size_t(c)] < 0;
                    }
                    if (inside) {
                        continue;
                    }
                    int kept = 0;
                    for (int c = 0; c < corners; ++c) {
                        const int after = c + 1 == corners ? 0 : c + 1;
                        const QPointF v = cell[size_t(c)];
                        const QPointF nv = cell[size_t(after)];
                        const double dv = sides[size_t(c)];
                        const double dn = sides[size_t(after)];
                        if (dv <= 0) {
                            next[size_t(kept++)] = v;
                        }
                        if ((dv < 0) != (dn < 0)) {
                            next[size_t(kept++)] = v + (nv - v) * (dv / (dv - dn));
                        }
                    }
                    std::swap(cell, next);
                    corners = kept;
                    farthest = 0;
                    boxLeft = boxTop = 1e300;
                    boxRight = boxBottom = -1e300;
                    for (int c = 0; c < corners; ++c) {
                        const QPointF v = cell[size_t(c)];
                        farthest = std::max(farthest, QPointF::dotProduct(v - p, v - p));
                        boxLeft = std::min(boxLeft, v.x());
                        boxRight = std::max(boxRight, v.x());
                        boxTop = std::min(boxTop, v.y());
                        boxBottom = std::max(boxBottom, v.y());
                    }
                }
                if (corners < 3) {
                    continue;
                }
                // The outline keeps within the hull of the cell's corners, its stroke within half a
                // width (and a pixel of smoothing) of that.
                double highest = 1e300;
                double lowest = -1e300;
                double leftmost = 1e300;
                double rightmost = -1e300;
                for (int c = 0; c < corners; ++c) {
                    QPointF& v = cell[size_t(c)];
                    v = screen(v);
                    highest = std::min(highest, v.y());
                    lowest = std::max(lowest, v.y());
                    leftmost = std::min(leftmost, v.x());
                    rightmost = std::max(rightmost, v.x());
                }
                if (lowest + width / 2 < above || highest - width / 2 > below ||
                    !shows(leftmost - width / 2, rightmost + width / 2, lowest + width / 2)) {
                    continue;
                }
                stroke(std::span<const QPointF>(cell, size_t(corners)), width, colour);
            }
        }
    };
    const auto anywhere = [](double, double, double) { return true; };
    const auto drawCells = [&](canvas::Canvas& on, double above, double below) {
        eachCell(above, below, anywhere, [&](std::span<const QPointF> cell, double width, Color colour) {
            const int r = int(cell.size());
            const auto midOf = [&](int k) { return (cell[size_t(k)] + cell[size_t((k + 1) % r)]) / 2; };
            Path outline;
            outline.moveTo(midOf(r - 1));
            for (int k = 0; k < r; ++k) {
                const QPointF to2 = midOf(k);
                outline.quadraticBezierTo(cell[size_t(k)].x(), cell[size_t(k)].y(), to2.x(), to2.y());
            }
            caustic_.strokeWidth = width;
            caustic_.color = colour;
            on.drawPath(outline, caustic_);
        });
    };
    const std::optional<QTransform> device = plainDevice(canvas);
    // Where the plate's right or bottom edge falls inside a device pixel, a clip that is only the
    // plate's rectangle covers that pixel in full, but in part once the sand's clip joins it: there
    // the cells are stroked through the clip.
    const QRectF exact = device ? device->mapRect(shape.rect()) : QRectF();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!device || !whole(exact.right()) || !whole(exact.bottom())) {
        canvas.save();
        canvas.clipPath(sand());
        drawCells(canvas, -1e300, 1e300);
        canvas.restore();
        return;
    }
    // On pixels: the strokes drawn unclipped into the rows the sand covers, scaled there by the sand's
    // coverage and laid with Plus (as each stroke through the sand's clip adds, within a rounding step).
    SandBand& kept = sand_;
    if (kept.device != *device || kept.size != shape.size || kept.cover.empty()) {
        kept = SandBand();
        kept.device = *device;
        kept.size = shape.size;
        const QRect pixels = device->mapRect(shape.rect()).toAlignedRect();
        if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) {
            return;
        }
        QImage coverage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (coverage.isNull()) {
            return;
        }
        coverage.fill(0);
        {
            canvas::RasterCanvas on(coverage);
            on.transform(*device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
            on.drawPath(sand(), paintOf(0xFFFFFFFFu));
        }
        int top = coverage.height();
        int bottom = -1;
        for (int y = 0; y < coverage.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
            if (std::any_of(row, row + coverage.width(), [](QRgb v) { return qAlpha(v) != 0; })) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (bottom < top) {
            kept.cover.assign(1, 0);  // no sand on the plate: nothing to draw
            return;
        }
        kept.image = QImage(coverage.width(), bottom - top + 1, QImage::Format_ARGB32_Premultiplied);
        if (kept.image.isNull()) {
            kept = SandBand();
            return;
        }
        kept.image.fill(0);
        kept.at = QPoint(pixels.left(), pixels.top() + top);
        kept.cover.resize(size_t(kept.image.width()) * size_t(kept.image.height()));
        kept.sandTop.assign(size_t(kept.image.width()), std::numeric_limits<int>::max());
        for (int y = 0; y < kept.image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(top + y));
            for (int x = 0; x < kept.image.width(); ++x) {
                const int a = qAlpha(row[x]);
                kept.cover[size_t(y) * size_t(kept.image.width()) + size_t(x)] = quint8(a);
                if (a != 0) {
                    kept.sandTop[size_t(x)] = std::min(kept.sandTop[size_t(x)], y);
                }
            }
        }
    }
    if (kept.image.isNull()) {
        return;
    }
    // Only what the last frame drew is cleared: the rest of the band is clear already.
    for (int y = kept.dirty.top(); y <= kept.dirty.bottom(); ++y) {
        std::memset(reinterpret_cast<quint32*>(kept.image.scanLine(y)) + kept.dirty.left(), 0,
                    size_t(kept.dirty.width()) * sizeof(quint32));
    }
    kept.dirty = QRect();
    const QTransform back = device->inverted();
    // The band's rows, with a pixel of smoothing above and below.
    const double above = back.map(QPointF(0, kept.at.y() - 1)).y();
    const double below = back.map(QPointF(0, kept.at.y() + kept.image.height() + 1)).y();
    // At two device pixels a unit and more the strokes are laid by hand, as the engine fills a stroke
    // of round joins: each pixel covered by its share of the band the outline sweeps, seen across the
    // band's edge at the nearest point of the flattened outline (within 10/255 of the engine's, whose
    // outline of the stroke is itself a flattened offset). Finer strokes (under a pixel wide at lower
    // scales) are drawn by the engine: there that share strays further from its exact cover.
    if (std::abs(device->m11() - device->m22()) < 1e-9 && device->m11() > 2 - 1e-9) {
        const QTransform toImage = *device * QTransform::fromTranslate(-kept.at.x(), -kept.at.y());
        // A stroke whose pixels all lie above the sand's top in their columns adds nothing once the
        // band is scaled by the sand's coverage: such a cell is left before it is cut or stroked. Its
        // pixels reach √2 / 2 past the stroke (and a pixel more is allowed for rounding).
        const double sx = toImage.m11();
        const double dx = toImage.dx();
        const double dy = toImage.dy();
        const int lastColumn = kept.image.width() - 1;
        const auto onSand = [&](double left, double right, double bottom) {
            const int from = std::max(0, int(std::ceil(sx * left + dx - 0.7072 - 0.5)) - 1);
            const int to = std::min(lastColumn, int(std::floor(sx * right + dx + 0.7072 - 0.5)) + 1);
            const double lowest = std::floor(sx * bottom + dy + 0.7072 - 0.5) + 1;
            for (int x = from; x <= to; ++x) {
                if (kept.sandTop[size_t(x)] <= lowest) {
                    return true;
                }
            }
            return false;
        };
        eachCell(above, below, onSand, [&](std::span<const QPointF> cell, double width, Color colour) {
            strokeLoop(kept, toImage, cell, width * device->m11(), colour);
        });
    } else {
        kept.dirty = kept.image.rect();
        canvas::RasterCanvas on(kept.image);
        on.transform(*device * QTransform::fromTranslate(-kept.at.x(), -kept.at.y()));
        drawCells(on, above, below);
    }
    if (kept.dirty.isEmpty()) {
        return;
    }
    // Where the canvas composes the device's pixels moved by whole pixels (in a layer, by its corner),
    // the band is scaled by the sand's coverage and added (saturated, as Plus adds) as it is laid.
    auto* raster = static_cast<canvas::RasterCanvas*>(&canvas);  // a plain device is a raster canvas's
    const QTransform composed = raster->pixelMatrix();
    const QPointF shift(composed.dx() - device->dx(), composed.dy() - device->dy());
    if (composed.type() <= QTransform::TxScale && composed.m11() == device->m11() &&
        composed.m22() == device->m22() && shift.x() == std::round(shift.x()) &&
        shift.y() == std::round(shift.y())) {
        const QPoint origin = kept.at + shift.toPoint();
        const int width = kept.image.width();
        const auto lay = [&](QImage& pixels, QPoint topLeft) {
            const QPoint from = topLeft - origin;
            for (int y = 0; y < pixels.height(); ++y) {
                const int row = from.y() + y;
                addCovered(reinterpret_cast<quint32*>(pixels.scanLine(y)),
                           reinterpret_cast<const quint32*>(kept.image.constScanLine(row)) + from.x(),
                           kept.cover.data() + size_t(row) * size_t(width) + size_t(from.x()),
                           pixels.width());
            }
        };
        raster->composePixels(kept.dirty.translated(origin), std::ref(lay));
        return;
    }
    auto* bits = reinterpret_cast<quint32*>(kept.image.bits());
    const size_t count = kept.cover.size();
    for (size_t i = 0; i < count; ++i) {
        if (bits[i] != 0) {
            bits[i] = canvas::byteMul(bits[i], kept.cover[i]);
        }
    }
    canvas::Paint plus;
    plus.blendMode = BlendMode::Plus;
    canvas.drawImageRect(kept.image, QRectF(kept.image.rect()),
                         back.mapRect(QRectF(QRect(kept.at, kept.image.size()))), plus);
}

double SunkenReefPlate::shaftX(const PlateShape& shape, int i, double t) {
    const double u = shape.unit();
    return shape.width() - (1.2 * i + 0.8) * u + 0.2 * u * std::sin(1.9 * i + 0.21 * t);
}

namespace {

// `count` pixels of `out` each with `light` added (saturated) and mixed with what was there by `alpha`
// (0..255, `interpolate255`'s rounding), four at a time: what the raster engine's Plus lays of an
// image drawn at a constant alpha.
// `addAtAlpha` eight pixels at a time, each channel worked out as there; returns the pixels done.
__attribute__((target("avx2"))) int addAtAlphaWide(quint32* out, const quint32* light, int count,
                                                   quint32 alpha) {
    int x = 0;
    if (alpha == 255) {
        for (; x + 8 <= count; x += 8) {
            auto* at = reinterpret_cast<__m256i*>(out + x);
            _mm256_storeu_si256(
                at, _mm256_adds_epu8(_mm256_loadu_si256(at),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x))));
        }
        return x;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_set1_epi16(short(alpha));
    for (; x + 8 <= count; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(out + x);
        const __m256i was = _mm256_loadu_si256(at);
        const __m256i sum =
            _mm256_adds_epu8(was, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x)));
        const __m256i low = mixed255(_mm256_unpacklo_epi8(sum, zero), _mm256_unpacklo_epi8(was, zero), a);
        const __m256i high = mixed255(_mm256_unpackhi_epi8(sum, zero), _mm256_unpackhi_epi8(was, zero), a);
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    return x;
}

void addAtAlpha(quint32* out, const quint32* light, int count, quint32 alpha) {
    const bool wide = hasAvx2();
    int x = wide ? addAtAlphaWide(out, light, count, alpha) : 0;
    if (alpha == 255) {
        for (; x + 4 <= count; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(out + x);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x))));
        }
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_set1_epi16(short(alpha));
        const __m128i b = _mm_set1_epi16(short(255 - alpha));
        const auto mixed = [&](__m128i sum, __m128i was) { return interpolate255Lanes(sum, a, was, b); };
        for (; x + 4 <= count; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(out + x);
            const __m128i was = _mm_loadu_si128(at);
            const __m128i sum =
                _mm_adds_epu8(was, _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x)));
            const __m128i low = mixed(_mm_unpacklo_epi8(sum, zero), _mm_unpacklo_epi8(was, zero));
            const __m128i high = mixed(_mm_unpackhi_epi8(sum, zero), _mm_unpackhi_epi8(was, zero));
            _mm_storeu_si128(at, _mm_packus_epi16(low, high));
        }
    }
    for (; x < count; ++x) {
        const quint32 sum = quint32(_mm_cvtsi128_si32(
            _mm_adds_epu8(_mm_cvtsi32_si128(int(out[x])), _mm_cvtsi32_si128(int(light[x])))));
        out[x] = alpha == 255 ? sum : canvas::interpolate255(sum, alpha, out[x], 255 - alpha);
    }
}

}  // namespace

const std::vector<std::pair<int, int>>& SunkenReefPlate::litRows(int shaft, const QImage& image) {
    std::array<LitRows, 4>& kept = shaftRows_[size_t(shaft)];
    const qint64 key = image.cacheKey();
    for (const LitRows& r : kept) {
        if (r.key == key && r.rows.size() == size_t(image.height())) {
            return r.rows;
        }
    }
    LitRows& r = kept[size_t(shaftRowsNext_[size_t(shaft)])];
    shaftRowsNext_[size_t(shaft)] = (shaftRowsNext_[size_t(shaft)] + 1) % int(kept.size());
    r.key = key;
    r.rows.assign(size_t(image.height()), {0, 0});
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        int end = image.width();
        while (first < end && row[first] == 0) {
            ++first;
        }
        while (end > first && row[end - 1] == 0) {
            --end;
        }
        r.rows[size_t(y)] = {first, end};
    }
    return r.rows;
}

void SunkenReefPlate::lightShafts(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double h = shape.height();
    const double u = shape.unit();
    const double from = artFrom(shape);
    const double to = artTo(shape);
    // By hand where the canvas composes the device's pixels moved by whole pixels (in a layer, by its
    // corner), as the caustics are laid.
    const std::optional<QTransform> device = plainDevice(canvas);
    QPoint shift;
    bool byHand = false;
    if (device) {
        const QTransform composed = static_cast<canvas::RasterCanvas*>(&canvas)->pixelMatrix();
        const QPointF d(composed.dx() - device->dx(), composed.dy() - device->dy());
        byHand = composed.type() <= QTransform::TxScale && composed.m11() == device->m11() &&
                 composed.m22() == device->m22() && d.x() == std::round(d.x()) &&
                 d.y() == std::round(d.y()) && std::abs(d.x()) < 1e7 && std::abs(d.y()) < 1e7;
        shift = QPoint(int(d.x()), int(d.y()));
    }
    struct Added {
        const QImage* image;
        const std::vector<std::pair<int, int>>* lit;
        QRect pixels;   // where it goes on the pixels composed
        quint32 alpha;  // the engine's constant alpha for the frame's opacity
    };
    std::array<Added, 4> added;
    int count = 0;
    QRect all;
    // The shafts kept so far are added before one drawn otherwise: each adds in turn.
    const auto flush = [&] {
        if (count == 0) {
            return;
        }
        const auto lay = [&](QImage& pixels, QPoint topLeft) {
            const QRect tile(topLeft, pixels.size());
            // The rows found once: a row asked of the image checks it is not shared each time.
            uchar* const bits = pixels.bits();
            const qsizetype bytesPerLine = pixels.bytesPerLine();
            for (int k = 0; k < count; ++k) {
                const Added& a = added[size_t(k)];
                const QRect part = a.pixels.intersected(tile);
                for (int y = part.top(); y <= part.bottom(); ++y) {
                    // A clear pixel of the image leaves the one under it as it was.
                    const auto [first, end] = (*a.lit)[size_t(y - a.pixels.top())];
                    const int x0 = std::max(part.left(), a.pixels.left() + first);
                    const int x1 = std::min(part.right() + 1, a.pixels.left() + end);
                    if (x0 >= x1) {
                        continue;
                    }
                    addAtAlpha(reinterpret_cast<quint32*>(bits + qsizetype(y - topLeft.y()) * bytesPerLine) +
                                   (x0 - topLeft.x()),
                               reinterpret_cast<const quint32*>(a.image->constScanLine(y - a.pixels.top())) +
                                   (x0 - a.pixels.left()),
                               x1 - x0, a.alpha);
                }
            }
        };
        static_cast<canvas::RasterCanvas*>(&canvas)->composePixels(all, std::ref(lay));
        count = 0;
        all = QRect();
    };
    for (int i = 0; i < 4; ++i) {
        const double x = shaftX(shape, i, t);
        const double o = (0.14 * noise1(952, 2.7 * i + 0.35 * t) + 0.1) *
                         s01(std::clamp((x - 0.4 * u - from) / (to - from), 0.0, 1.0));
        if (o < 0.01) {
            continue;
        }
        const double rx = (0.1 * hash01(953, i) + 0.16) * u;
        const double ry = 0.75 * h;
        // The turned ellipse's reach across and down.
        const QSizeF reach(std::hypot(rx * std::cos(kShaftTurn), ry * std::sin(kShaftTurn)),
                           std::hypot(rx * std::sin(kShaftTurn), ry * std::cos(kShaftTurn)));
        const QPointF centre(x - 0.3 * u, 0.45 * h);
        const auto draw = [&](canvas::Canvas& on) {
            on.rotate(kShaftTurn);
            ellipseGlow(on, QPointF(), Color(kShaftColour), rx, ry, &shaft_);
        };
        if (byHand) {
            const QImage* image = nullptr;
            QPoint at;
            if (shafts_[i].placed(canvas, centre, reach, canvas.localClipBounds(), 4, draw, image, at)) {
                // The engine lays an image at the painter's opacity (the paint's alpha byte) times 256,
                // cut to a whole number, times the span's full coverage over 256.
                const double opacity = Color(0xFFFFFFFFu).withOpacity(o).opacity();
                const auto alpha = quint32((255 * int(opacity * 256)) >> 8);
                if (image != nullptr && alpha != 0) {
                    added[size_t(count)] = {image, &litRows(i, *image), QRect(at + shift, image->size()),
                                            alpha};
                    all |= added[size_t(count)].pixels;
                    ++count;
                }
                continue;
            }
        }
        flush();
        if (shafts_[i].lay(canvas, centre, reach, canvas.localClipBounds(), o, BlendMode::Plus, 4, draw)) {
            continue;
        }
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.rotate(kShaftTurn);
        ellipseGlow(canvas, QPointF(), Color(kShaftColour).withOpacity(o), rx, ry, &shaft_);
        canvas.restore();
    }
    flush();
}

double SunkenReefPlate::anemoneX(const PlateShape& shape) {
    return shape.width() - 1.95 * shape.unit();
}

double SunkenReefPlate::ventX(const PlateShape& shape, int vent) {
    const double room = buttonsRoom(shape, 92);
    return vent == 0 ? shape.width() - room - 0.9 * shape.unit()
                     : shape.width() - std::max(room, 0.3 * shape.unit());
}

std::optional<SunkenReefPlate::Bubble> SunkenReefPlate::bubble(const PlateShape& shape, int vent, int j,
                                                               double t) {
    const double x0 = ventX(shape, vent);
    if (x0 < 0.85 * artTo(shape)) {
        return std::nullopt;
    }
    const double h = shape.height();
    const double scale = shape.scale();
    const double rise = vent == 0 ? 3.8 : 4.6;
    const double p = frac(t / rise + j / 2.0 + hash01(958, vent));
    const double r = (0.8 * hash01(959, j + 3 * vent) + 0.9) * scale * std::min(6 * p, 1.0) * (0.35 * p + 1);
    if (r < 0.2) {
        return std::nullopt;
    }
    return Bubble{QPointF(x0 + std::sin(2 * j + 2.4 * t + vent) * 1.8 * scale * p, 0.74 * h - 0.85 * h * p),
                  r};
}

namespace {

// The factors of a blade's shape that hang on its place along it and its seed alone, worked out as
// `bladeShape` works them out: the kelp's own seeds once for every frame, any other each time.
struct BladeFactors {
    std::array<double, 15> jitter;  // hash01(960, 31 seed + i) − 0.5
    std::array<double, 15> swell;   // 0.55 sin(π c) + 0.45
    std::array<double, 15> grain;   // 0.3 noise1(962, 5 f + seed) + 0.85
};

BladeFactors bladeFactorsOf(int seed) {
    BladeFactors k;
    for (int i = 0; i < 15; ++i) {
        const double f = i / 14.0;
        const double c = std::min(0.85 * f + 0.15, 1.0);
        k.jitter[size_t(i)] = hash01(960, 31 * seed + i) - 0.5;
        k.swell[size_t(i)] = 0.55 * std::sin(kPi * c) + 0.45;
        k.grain[size_t(i)] = 0.3 * noise1(962, 5 * f + seed) + 0.85;
    }
    return k;
}

constexpr int kKeptBladeSeeds = int(2 * std::size(SunkenReefPlate::kClumps));  // j + 2 · a clump's seed

const BladeFactors& keptBladeFactors(int seed) {
    static const std::array<BladeFactors, kKeptBladeSeeds> kept = [] {
        std::array<BladeFactors, kKeptBladeSeeds> all;
        for (int s = 0; s < kKeptBladeSeeds; ++s) {
            all[size_t(s)] = bladeFactorsOf(s);
        }
        return all;
    }();
    return kept[size_t(seed)];
}

}  // namespace

SunkenReefPlate::BladeShape SunkenReefPlate::bladeShape(const PlateShape& shape, QPointF base, int seed,
                                                        double length, double lean, double t, double fade) {
    const double u = shape.unit();
    BladeFactors own;
    const bool kept = seed >= 0 && seed < kKeptBladeSeeds;
    if (!kept) {
        own = bladeFactorsOf(seed);
    }
    const BladeFactors& k = kept ? keptBladeFactors(seed) : own;
    QPointF spine[15];
    for (int i = 0; i < 15; ++i) {
        const double f = i / 14.0;
        spine[i] = QPointF(base.x() + lean * length * f +
                               (0.11 * u * std::sin(0.7 * t - 2.6 * f + 1.3 * seed) +
                                0.03 * u * std::sin(1.3 * t - 4 * f + seed)) *
                                   f +
                               k.jitter[size_t(i)] * 0.022 * u,
                           base.y() - f * length);
    }
    const double W = u * (0.025 * hash01(961, seed) + 0.075);
    const auto half = [&](int i) {
        const double f = i / 14.0;
        return 0.5 * W * k.swell[size_t(i)] * (1 - 0.8 * f) * k.grain[size_t(i)];
    };
    const auto normal = [&](int i) {
        return normalOf(spine[std::min(i + 1, 14)] - spine[std::max(i - 1, 0)]);
    };
    // Each side's offset once: both edges use it.
    QPointF side[15];
    for (int i = 0; i < 15; ++i) {
        side[i] = normal(i) * half(i);
    }
    BladeShape blade;
    for (int i = 0; i < 15; ++i) {
        blade.points[size_t(i)] = spine[i] + side[i];
        blade.points[size_t(29 - i)] = spine[i] - side[i];
    }
    // The bounds of its points, as a path of them bounds them.
    double left = blade.points[0].x(), right = left, top = blade.points[0].y(), bottom = top;
    for (const QPointF& p : blade.points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    blade.bounds = QRectF(left, top, right - left, bottom - top);
    const double tone = hash01(963, seed);
    const QRectF& b = blade.bounds;
    blade.from = QPointF(b.left(), b.center().y());
    blade.to = QPointF(b.right(), b.center().y());
    blade.colours = {Color::lerp(0xFF8FAE58u, 0xFFB0A04Eu, tone).withOpacity(fade),
                     Color::lerp(0xFF4A7440u, 0xFF6E6A34u, tone).withOpacity(fade),
                     Color(0xFF1E4234u).withOpacity(fade)};
    return blade;
}

Path SunkenReefPlate::BladeShape::outline() const {
    Path path;
    path.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    path.close();
    return path;
}

void SunkenReefPlate::blade(canvas::Canvas& canvas, const PlateShape& shape, QPointF base, int seed,
                            double length, double lean, double t, double fade) {
    const BladeShape b = bladeShape(shape, base, seed, length, lean, t, fade);
    blade_.shader = linear(b.from, b.to, std::vector<Color>(b.colours.begin(), b.colours.end()),
                           std::vector<double>(kBladeStops.begin(), kBladeStops.end()));
    canvas.drawPath(b.outline(), blade_);
}

namespace {

// The anemone's three gradients: across its stalk, and up its back and front tentacles.
enum AnemoneShade { kStalk, kBackRing, kFrontRing };
constexpr std::array<Color, 3> kStalkColours = {0xFFC0508Au, 0xFF7A2A5Eu, 0xFF4A1A40u};
constexpr std::array<double, 3> kStalkStops = {0, 0.5, 1};
constexpr std::array<Color, 2> kBackColours = {0xFF6A2456u, 0xFFB07AB0u};
constexpr std::array<Color, 2> kFrontColours = {0xFFB03C7Cu, 0xFFF6D2ECu};

// The top of the anemone's stalk.
QPointF anemoneTop(QPointF base, double S) {
    return base - QPointF(0, 0.3 * S);
}

// The ends of a shade's gradient.
std::pair<QPointF, QPointF> anemoneShadeEnds(QPointF base, double S, AnemoneShade shade) {
    const QPointF top = anemoneTop(base, S);
    const double d = 0.42 * S;
    if (shade == kStalk) {
        return {QPointF(base.x() - 0.5 * d, base.y()), QPointF(base.x() + 0.5 * d, base.y())};
    }
    return {QPointF(base.x(), top.y()), QPointF(base.x(), top.y() - 0.75 * S)};
}

// The anemone's pieces in the order they are drawn, each handed with its shade to `stalk` (its path)
// or to `tentacle` (its start and three quadratic curves, a control point and an end each).
template <class Stalk, class Tentacle>
void anemonePieces(QPointF base, double S, double t, Stalk&& stalk, Tentacle&& tentacle) {
    const QPointF top = anemoneTop(base, S);
    const double d = 0.42 * S;
    Path body;
    body.moveTo(base.x() - 0.42 * d, base.y());
    body.quadraticBezierTo(base.x() - 0.5 * d, top.y() + 0.09 * S, top.x() - 0.55 * d, top.y());
    body.lineTo(top.x() + 0.55 * d, top.y());
    body.quadraticBezierTo(base.x() + 0.5 * d, top.y() + 0.09 * S, base.x() + 0.42 * d, base.y());
    body.close();
    stalk(body, kStalk);
    for (int ring = 0; ring < 2; ++ring) {
        const bool back = ring == 0;
        for (int j = 0; j <= 10; ++j) {
            const double q = back ? (j + 0.5) / 11 : j / 11.0;
            const double theta = -(0.8 * q + 0.1) * kPi;
            const QPointF root(top.x() + 0.5 * d * std::cos(theta), top.y() + (back ? -0.06 : 0.06) * d);
            const double sway = 0.28 * std::sin(0.4 * j + 0.85 * t + (back ? 1.3 : 0)) +
                                0.2 * (noise1(966, j + 0.5 * t) - 0.5);
            const double phi = theta + 0.5 * sway;
            const double L =
                (0.14 * hash01(965, back ? j + 11 : j) + 0.42) * S * (0.25 * std::sin(q * kPi) + 0.75);
            const QPointF dir(std::cos(phi), std::sin(phi));
            const QPointF n(-std::sin(phi), std::cos(phi));
            const double J = 0.07 * S;
            const double Wt = 0.015 * S;
            const QPointF mid = root + dir * L / 2 + n * 0.22 * sway * L;
            const QPointF tip = root + dir * L + n * 0.25 * sway * L;
            // Out along one side to the tip, round it, and back along the other: a control point and an
            // end a curve.
            const std::array<QPointF, 6> quads = {mid + n * 0.7 * J, tip + n * Wt,      tip + dir * 2 * Wt,
                                                  tip - n * Wt,      mid - n * 0.7 * J, root - n * J};
            tentacle(root + n * J, quads, back ? kBackRing : kFrontRing);
        }
    }
}

// A tentacle's outline as a path: its three quadratic curves, closed.
Path tentaclePath(QPointF start, const std::array<QPointF, 6>& quads) {
    Path path;
    path.moveTo(start);
    for (size_t i = 0; i < quads.size(); i += 2) {
        path.quadraticBezierTo(quads[i].x(), quads[i].y(), quads[i + 1].x(), quads[i + 1].y());
    }
    path.close();
    return path;
}

}  // namespace

void SunkenReefPlate::anemone(canvas::Canvas& canvas, QPointF base, double S, double t) {
    const auto paintOfShade = [&](AnemoneShade shade, std::vector<Color> colours, std::vector<double> stops) {
        const auto [from, to] = anemoneShadeEnds(base, S, shade);
        return gradientPaint(linear(from, to, std::move(colours), std::move(stops)));
    };
    const Paint paints[] = {paintOfShade(kStalk, {kStalkColours.begin(), kStalkColours.end()},
                                         {kStalkStops.begin(), kStalkStops.end()}),
                            paintOfShade(kBackRing, {kBackColours.begin(), kBackColours.end()}, {}),
                            paintOfShade(kFrontRing, {kFrontColours.begin(), kFrontColours.end()}, {})};
    anemonePieces(
        base, S, t, [&](const Path& piece, AnemoneShade shade) { canvas.drawPath(piece, paints[shade]); },
        [&](QPointF start, const std::array<QPointF, 6>& quads, AnemoneShade shade) {
            canvas.drawPath(tentaclePath(start, quads), paints[shade]);
        });
}

QRectF SunkenReefPlate::anemoneBounds(QPointF base, double S) {
    // The tentacles keep within 0.9 S of the stalk's top, the stalk within its width of the base.
    return QRectF(QPointF(base.x() - 1.1 * S, base.y() - 1.45 * S),
                  QPointF(base.x() + 1.1 * S, base.y() + 0.1 * S));
}

bool SunkenReefPlate::anemoneOnPixels(canvas::Canvas& canvas, QPointF base, double S, double t,
                                      double opacity) {
    // The pieces overlap: one pass of them laid at once is each laid in turn only where the clip
    // covers every pixel they reach.
    const QRectF bounds = anemoneBounds(base, S);
    if (!clipHolds(canvas, bounds) || !anemone_.begin(canvas, bounds)) {
        return false;
    }
    if (anemoneTables_[kStalk] == nullptr) {
        anemoneTables_[kStalk] = PassPixels::gradientTable(kStalkColours, kStalkStops);
        anemoneTables_[kBackRing] = PassPixels::gradientTable(kBackColours);
        anemoneTables_[kFrontRing] = PassPixels::gradientTable(kFrontColours);
    }
    std::pair<QPointF, QPointF> ends[3];
    for (const AnemoneShade shade : {kStalk, kBackRing, kFrontRing}) {
        ends[shade] = anemoneShadeEnds(base, S, shade);
    }
    anemonePieces(
        base, S, t,
        [&](const Path& piece, AnemoneShade shade) {
            anemone_.fillPathLinear(piece, QTransform(), anemoneTables_[shade], ends[shade].first,
                                    ends[shade].second);
        },
        [&](QPointF start, const std::array<QPointF, 6>& quads, AnemoneShade shade) {
            // Each quadratic curve as the cubic a path holds for it, filled without a path built for it.
            std::array<QPointF, 9> cubics;
            QPointF from = start;
            for (size_t i = 0; i < 3; ++i) {
                const QPointF c = quads[2 * i], e = quads[2 * i + 1];
                cubics[3 * i] = QPointF((from.x() + 2 * c.x()) / 3, (from.y() + 2 * c.y()) / 3);
                cubics[3 * i + 1] = QPointF((e.x() + 2 * c.x()) / 3, (e.y() + 2 * c.y()) / 3);
                cubics[3 * i + 2] = e;
                from = e;
            }
            anemone_.fillCurvesLinear(start, cubics, anemoneTables_[shade], ends[shade].first,
                                      ends[shade].second);
        });
    anemone_.end(canvas, opacity);
    return true;
}

void SunkenReefPlate::kelp(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    // Each tall blade filled on the canvas is handed to its worker threads, which cost more than the
    // fill: on pixels the blades are filled by hand into passes, their gradients' tables made once for
    // each blade's colours (which depend on the plate's width only). A pass is laid through the
    // canvas's clip at once, which is each of its blades laid through it only where no two of them
    // share a pixel: a blade whose pixels meet those of the pass before it starts a new pass.
    const std::optional<QTransform> device = handLaidDevice(canvas);
    std::array<BladeShape, 9> blades;
    std::array<QRect, 9> boxes;
    int count = 0;
    for (const Clump& clump : kClumps) {
        const double x = w - u * clump.offset;
        const double fade = fadeAt(shape, x);
        if (fade <= 0.02) {
            continue;
        }
        const double ground = x > w - 3.6 * u ? rock(shape, x) : floor(shape, x);
        for (int j = 0; j < clump.blades; ++j) {
            const QPointF base(x + (j - 0.5) * 0.07 * u, ground + 0.05 * h);
            const double length = h * clump.height * (j == 0 ? 1 : 0.8);
            const double lean = clump.lean + (j - 0.5) * 0.14;
            if (!device) {
                blade(canvas, shape, base, j + 2 * clump.seed, length, lean, t, fade);
                continue;
            }
            blades[size_t(count)] = bladeShape(shape, base, j + 2 * clump.seed, length, lean, t, fade);
            boxes[size_t(count)] =
                device->mapRect(blades[size_t(count)].bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
            ++count;
        }
    }
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && std::none_of(boxes.begin() + first, boxes.begin() + end, [&](const QRect& box) {
                   return box.intersects(boxes[size_t(end)]);
               })) {
            ++end;
        }
        if (kelp_.begin(canvas, shape.rect())) {
            for (int k = first; k < end; ++k) {
                const BladeShape& b = blades[size_t(k)];
                // The kit keeps each list's table; the blade keeps where it found it for its colours.
                BladeTable& table = bladeTables_[size_t(k)];
                if (table.table == nullptr || table.colours != b.colours) {
                    table = {b.colours, PassPixels::gradientTable(b.colours, kBladeStops)};
                }
                // Its points are the polygon a path of them flattens to.
                kelp_.fillLinear(b.points, table.table, b.from, b.to);
            }
            kelp_.end(canvas);
        } else {
            for (int k = first; k < end; ++k) {
                const BladeShape& b = blades[size_t(k)];
                blade_.shader = linear(b.from, b.to, std::vector<Color>(b.colours.begin(), b.colours.end()),
                                       std::vector<double>(kBladeStops.begin(), kBladeStops.end()));
                canvas.drawPath(b.outline(), blade_);
            }
        }
        first = end;
    }
}

void SunkenReefPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double h = shape.height();
    const double from = artFrom(shape);
    const double to = artTo(shape);
    lightShafts(canvas, shape, t);
    caustics(canvas, shape, t, from, to);

    const double xa = anemoneX(shape);
    const double sa = smoothstep(from, to, xa);
    if (sa > 0.02) {
        const bool faded = sa < 0.99;
        const QPointF base(xa, rock(shape, xa) + 0.03 * h);
        if (!anemoneOnPixels(canvas, base, 0.24 * h, t, faded ? sa : 1)) {
            if (faded) {
                canvas.saveLayer(shape.rect(), Paint::fill(Color(0xFF000000u).withOpacity(sa)));
            }
            anemone(canvas, base, 0.24 * h, t);
            if (faded) {
                canvas.restore();
            }
        }
    }

    kelp(canvas, shape, t);
    bubbles(canvas, shape, t);
}

void SunkenReefPlate::bubbles(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    bubbleRim_.strokeWidth = 0.45 * shape.scale();
    bubbleRim_.color = 0x99D8FFFAu;
    std::array<Bubble, 4> shown;
    int count = 0;
    QRectF box;
    for (int vent = 0; vent < 2; ++vent) {
        for (int j = 0; j < 2; ++j) {
            if (const std::optional<Bubble> b = bubble(shape, vent, j, t)) {
                shown[size_t(count++)] = *b;
                const double reach = b->radius + bubbleRim_.strokeWidth;
                box |= QRectF(b->centre - QPointF(reach, reach), b->centre + QPointF(reach, reach));
            }
        }
    }
    if (count == 0) {
        return;
    }
    const Color kBody = 0x33BFF6F0u;
    const Color kGleam = 0xD9FFFFFFu;
    // Each small disc filled on the canvas costs far more than its pixels: on pixels the bubbles are
    // filled by hand into one pass, laid at once where the clip leaves their box whole (their pieces
    // blend over one another there as the engine blends them). Risen past the plate's top they are cut
    // there, where that edge falls between device rows: a row the clip covers in part would take it
    // once for the pass instead of once for each piece.
    const std::optional<QTransform> device = handLaidDevice(canvas);
    const double topRow = device ? device->map(QPointF(0, 0)).y() : 0.5;
    if (box.top() < 0 && std::abs(topRow - std::round(topRow)) < 1e-6) {
        box.setTop(0);
    }
    if (!device || !clipHolds(canvas, box) || !bubblePass_.begin(canvas, box)) {
        for (int k = 0; k < count; ++k) {
            const Bubble& b = shown[size_t(k)];
            bubble_.color = kBody;
            canvas.drawCircle(b.centre, b.radius, bubble_);
            canvas.drawCircle(b.centre, b.radius, bubbleRim_);
            bubble_.color = kGleam;
            canvas.drawCircle(b.centre - QPointF(0.35, 0.35) * b.radius, 0.26 * b.radius, bubble_);
        }
        return;
    }
    const QTransform& onCanvas = bubblePass_.canvasTransform();
    const bool hairline = bubblePass_.hairline(onCanvas, bubbleRim_.strokeWidth);
    for (int k = 0; k < count; ++k) {
        const Bubble& b = shown[size_t(k)];
        disc_.reset();
        disc_.addCircle(b.centre, b.radius);
        bubblePass_.fillPath(disc_, QTransform(), kBody, false, PassPixels::Curves::Close);
        if (hairline) {
            bubblePass_.hairline(disc_, onCanvas, bubbleRim_.color, bubbleRim_.strokeWidth, false);
        } else {
            bubblePass_.fillPath(strokeOutlineOf(disc_, bubbleRim_), QTransform(), bubbleRim_.color, false);
        }
        disc_.reset();
        disc_.addCircle(b.centre - QPointF(0.35, 0.35) * b.radius, 0.26 * b.radius);
        bubblePass_.fillPath(disc_, QTransform(), kGleam, false, PassPixels::Curves::Close);
    }
    bubblePass_.end(canvas);
}

std::unique_ptr<NameplateArt> makeSunkenReefPlate() {
    return std::make_unique<SunkenReefPlate>();
}

}  // namespace zt::cosmetics
