/*
 * Computes square material maps from a pattern and a seed: a height for each pixel, then the
 * surface normal derived from neighbouring heights. Seeded lattice noise and scattered cell points
 * feed one formula per pattern, and the clamped heights are encoded as RGBA with the normal in the
 * colour channels and the height in alpha. The work normally runs as a pool task reached through a
 * replaceable function, and a coroutine awaits its bytes and copies them into an image. The hashes
 * hold no state, so the same pattern and seed give the same map on any thread.
 */
#include "features/dice/presentation/painting/dice_material_synth.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt {

namespace dice_material_detail {

namespace {
// Wrapping 64-bit arithmetic, done unsigned so overflow is defined.
std::int64_t mul(std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) * std::uint64_t(b));
}
std::int64_t add(std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
}
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
// Eases from 0 at e0 to 1 at e1 with no slope at either end; smooth(0.4, 0.66, 0.53) is 0.5. The
// two edges must differ, or the division breaks down.
double smooth(double e0, double e1, double v) {
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
}  // namespace

// Each input has its own multiplier, so swapping i and j gives another value. Changing a constant
// or a shift changes the look of every seeded map.
std::int64_t hash(std::int64_t i, std::int64_t j, std::int64_t s) {
    std::int64_t h = add(add(mul(i, 374761393), mul(j, 668265263)), mul(s, 1442695040888963407LL));
    h = h ^ (h >> 13);
    return mul(h, 1274126177);
}

// The mask keeps 31 bits and drops the sign, so the result lies in 0 … 1 with both ends possible.
double unitHash(std::int64_t i, std::int64_t j, std::int64_t s) {
    const std::int64_t h = hash(i, j, s);
    return double((h ^ (h >> 16)) & 0x7FFFFFFF) / 2147483647.0;
}

double offsetX(std::int64_t h) {
    return double((h >> 4) & 0xFFFF) / 65535.0;
}

// Uses bits 20 to 35, while offsetX uses bits 4 to 19, so one hash gives two coordinates that
// share no bits.
double offsetY(std::int64_t h) {
    return double((h >> 20) & 0xFFFF) / 65535.0;
}

// The built-in remainder keeps the sign of a, so −1 % 8 is −1; here it becomes 7, a valid lattice
// index. n must be positive.
std::int64_t floorMod(std::int64_t a, std::int64_t n) {
    const std::int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// Blends the four lattice values around the point. Both corner indices wrap, so with a period of 8
// a sample at x = 7.5 mixes columns 7 and 0 and the noise repeats without a seam.
double Noise::sample(double x, double y) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = std::int64_t(fx);
    const auto iy = std::int64_t(fy);
    const std::int64_t x0 = floorMod(ix, period_), x1 = floorMod(ix + 1, period_);
    const std::int64_t y0 = floorMod(iy, period_), y1 = floorMod(iy + 1, period_);
    const double tx = x - fx;
    const double ty = y - fy;
    // Eased weights have zero slope at the lattice lines, which avoids visible creases there.
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double a00 = at(x0, y0), a10 = at(x1, y0), a01 = at(x0, y1), a11 = at(x1, y1);
    return (a00 * (1 - sx) + a10 * sx) * (1 - sy) + (a01 * (1 - sx) + a11 * sx) * sy;
}

// Each octave doubles the frequency and halves the weight. Dividing by the total weight, 1.75 for
// three octaves, keeps the result within the range of a single sample; no octaves give 0.
double Noise::fbm(double x, double y, int octaves) const {
    double sum = 0, weights = 0, scale = 1, weight = 1;
    for (int k = 0; k < octaves; ++k) {
        sum += sample(x * scale, y * scale) * weight;
        weights += weight;
        scale *= 2;
        weight *= 0.5;
    }
    return weights > 0 ? sum / weights : 0;
}

// Folds each sample around 0.5: 0.5 gives 0, while 0.1 and 0.9 both give 0.8. The sharp valleys
// along the fold become veins and bolts in the patterns. The octave count comes first here but
// last in fbm.
double Noise::turbulence(int octaves, double x, double y) const {
    double sum = 0, weights = 0, scale = 1, weight = 1;
    for (int k = 0; k < octaves; ++k) {
        sum += std::abs(2 * sample(x * scale, y * scale) - 1) * weight;
        weights += weight;
        scale *= 2;
        weight *= 0.5;
    }
    return weights > 0 ? sum / weights : 0;
}

// Returns the distances to the nearest and second nearest point among the 3 × 3 cells around the
// position, one point per cell. Their difference falls to 0 on the border between two cells, which
// the patterns use to draw edges.
std::pair<double, double> Worley::distances(double x, double y) const {
    const int n = cells_;
    const auto cx = std::int64_t(std::floor(x * n));
    const auto cy = std::int64_t(std::floor(y * n));
    // Larger than any distance reachable within the 3 × 3 block, so the first points found always
    // replace these.
    double f1 = 4.0, f2 = 4.0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::int64_t ux = cx + dx, uy = cy + dy;
            // The hash takes wrapped cell numbers but the point is placed with unwrapped ones.
            // With 6 cells, x = 0.98 looks into cell 6, which reuses the point of cell 0 shifted
            // one tile to the right, so the pattern joins at the edge.
            const std::int64_t h = hash(floorMod(ux, n), floorMod(uy, n), seed_);
            const double px = (double(ux) + offsetX(h)) / n;
            const double py = (double(uy) + offsetY(h)) / n;
            const double d = std::hypot(px - x, py - y);
            if (d < f1) {
                // The old nearest has to move down before it is overwritten, or the second
                // distance would be lost.
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
    return {f1, f2};
}

// Adds up round Gaussian bumps, at most one per cell, with wrapped hashing as in Worley.
// Overlapping bumps add, so the sum can pass 1. The radii must be above zero.
double puffs(int cells, std::int64_t seed, double x, double y, double rMin, double rMax, double probability) {
    const int n = cells;
    const auto cx = std::int64_t(std::floor(x * n));
    const auto cy = std::int64_t(std::floor(y * n));
    double sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::int64_t ux = cx + dx, uy = cy + dy;
            const std::int64_t wx = floorMod(ux, n), wy = floorMod(uy, n);
            // Presence, position and radius use different seeds, so whether a cell has a bump says
            // nothing about where it sits or how large it is.
            if (unitHash(wx, wy, seed ^ 0x5EED) > probability) {
                continue;
            }
            const std::int64_t h = hash(wx, wy, seed);
            const double px = (double(ux) + offsetX(h)) / n;
            const double py = (double(uy) + offsetY(h)) / n;
            const double radius = rMin + (rMax - rMin) * unitHash(wy, wx, seed ^ 0xA11);
            const double q = ((px - x) * (px - x) + (py - y) * (py - y)) / (radius * radius);
            // Beyond three radii a bump adds less than exp(−9), about 0.0001, so the exponential
            // is skipped.
            if (q < 9) {
                sum += std::exp(-q);
            }
        }
    }
    return sum;
}

namespace {

double cloudValue(const Noise& n, const Noise& m, double x, double y) {
    const std::int64_t s = n.seed();
    auto densityAt = [s](double px, double py) {
        const double p1 = puffs(3, s, px, py, 0.1, 0.165, 0.85);
        const double p2 = puffs(8, s ^ 0x2B1D, px, py, 0.032, 0.055, 0.95);
        const double p3 = puffs(18, s ^ 0x7E3, px, py, 0.014, 0.024, 0.95);
        // The medium and small puffs are gated by the larger ones, so detail grows on existing
        // clouds and not in open sky.
        return p1 + 0.6 * p2 * smooth(0.1, 0.55, p1) + 0.26 * p3 * smooth(0.2, 0.75, p1 + 0.5 * p2);
    };
    // Shifts the sample point by noise to fray the round puffs. The two calls read different
    // places of the same noise, so the x and y shifts are not locked together.
    const double wx = x + (n.fbm(3.1 + 3 * x, 7.7 + 3 * y, 3) - 0.5) * 0.06;
    const double wy = y + (n.fbm(3 * x + 9.4, 3 * y + 1.3, 3) - 0.5) * 0.06;
    const double k = (m.fbm(14 * x, 14 * y, 3) - 0.5) * 0.22;
    const double e = densityAt(wx, wy) + k;
    const double cover = smooth(0.4, 0.66, e);
    // A second density a little up and to the left imitates light from that side: where the cloud
    // thins in that direction the difference is positive and the pixel brighter. The same k in
    // both cancels out.
    const double e2 = densityAt(wx - 0.011, wy - 0.015) + k;
    const double shade = clamp01((e - e2) * 2.2 + 0.5);
    const double depth = clamp01((e - 0.45) / 0.8);
    const double sky = n.fbm(1.4 * x + 11, 1.4 * y, 2) * 0.22 + 0.42;
    const double streak = smooth(0.56, 0.74, m.fbm(1.3 * x + 2, 7 * y + 5, 4));
    // Cover fades from sky to cloud: at 0 it leaves the sky plus up to 0.16 of streak, at 1 a
    // cloud value between 0.7 and 1.
    return clamp01(streak * 0.16 * (1 - cover) + sky + (0.7 + 0.2 * shade + 0.1 * depth - sky) * cover);
}

double swirlValue(const Noise& n, const Noise& m, double x, double y) {
    // Turns the seed into an angle from 0 to 6.282 radians, almost a full turn. The centre then
    // lies 1.15 from the tile's middle, outside its half diagonal of about 0.71, so the pole of
    // the spiral never shows.
    const double angle = double(floorMod(n.seed(), 6283)) / 1000.0;
    const double cx = 0.5 + 1.15 * std::cos(angle);
    const double cy = 0.5 + 1.15 * std::sin(angle);
    const double dx = x - cx, dy = y - cy;
    const double theta = std::atan2(dy, dx);
    const double rho = std::sqrt(dx * dx + dy * dy);
    // The factor on theta must stay a whole number: atan2 jumps by a full turn, and only a whole
    // multiple leaves the sine unbroken there.
    const double band =
        smooth(-0.22, 0.22, std::sin(7 * theta + 38 * rho + (n.fbm(2.2 * x, 2.2 * y, 3) - 0.5) * 2.4) + 0.14);
    return clamp01(band * 0.74 + 0.12 + (m.fbm(26 * x, 26 * y, 2) - 0.5) * 0.05);
}

}  // namespace

// Gives the height at a point of the unit tile. The two cell grids differ in density, w being the
// coarser and v the finer as synthesizeHeightField sets them up. Many formulas overshoot 0 … 1 on
// purpose and clamp, which flattens the peaks.
double materialValue(DicePattern pattern, const Noise& n, const Noise& m, const Worley& w, const Worley& v,
                     double x, double y) {
    constexpr double pi = std::numbers::pi;
    switch (pattern) {
        case DicePattern::solid:
            return (n.fbm(8 * x, 8 * y, 3) - 0.5) * 0.35 + 0.5;
        case DicePattern::marble:
            // Turbulence bends the phase of plain sine stripes; the result stays between 0.08 and
            // 0.92.
            return 0.5 + 0.42 * std::sin(pi * (6 * x + 5 * n.turbulence(6, 4 * x, 4 * y)));
        case DicePattern::nebula: {
            const double a = n.fbm(3 * x, 3 * y);
            const double b = n.fbm(3 * x + 5.2, 3 * y + 1.3);
            // Two noise values push the sample point of a third, which draws the clumps out into
            // wisps.
            const double t = m.fbm(5 * x + 2 * a, 5 * y + 2 * b, 6);
            return clamp01(0.3 + 0.5 * t + 0.45 * std::pow(clamp01(t), 3));
        }
        case DicePattern::scales: {
            const auto [f1, f2] = w.distances(x, y);
            // The edge term is 0 on a border and full once the two distances differ by 0.2, while
            // the cell term makes each scale highest at its point.
            const double edge = clamp01(5 * (f2 - f1));
            const double cell = clamp01(6 * f1);
            return clamp01(0.32 + 0.5 * (1 - cell) + 0.22 * edge);
        }
        case DicePattern::runes: {
            const double t = clamp01(3.2 * m.turbulence(4, 5 * x, 5 * y));
            // t is clamped to 0 … 1 first because a negative base with a fractional power would
            // give NaN; flame and frost rely on the same order.
            return clamp01(0.42 + 0.62 * std::pow(1 - t, 2.2) - 0.12 * n.fbm(12 * x, 12 * y));
        }
        case DicePattern::circuit: {
            const auto [f1, f2] = v.distances(x, y);
            const double edge = clamp01(14 * (f2 - f1));
            const double dot = clamp01(22 * f1);
            return clamp01(0.34 + 0.42 * (1 - edge) + 0.5 * (1 - dot));
        }
        case DicePattern::crystal: {
            const auto [f1, f2] = w.distances(x, y);
            const double f = n.fbm(2 * x, 2 * y, 2);
            const double edge = clamp01(7 * (f2 - f1));
            return clamp01(0.3 + 0.45 * ((f - 0.5) * 1.4 + 0.5) + 0.3 * (1 - edge));
        }
        case DicePattern::wood: {
            const double f = n.fbm(3 * x, 3 * y);
            // The rings are centred to the left of the tile, so only gentle arcs cross it.
            const double r = std::sqrt((x + 1.4) * (x + 1.4) + (y - 0.5) * (y - 0.5));
            const double ring = std::sin(pi * (13 * r + 8 * 0.35 * f));
            return clamp01(0.48 + 0.22 * ring + 0.18 * m.fbm(20 * x, 6 * y, 3));
        }
        case DicePattern::flame: {
            const double t = n.turbulence(6, 4 * x, 3 * y);
            // y grows down the rows, so the height is greatest at the top row and fades to the
            // base level at the bottom.
            const double rise = clamp01(1 - y);
            const double val = clamp01(1.5 * rise - 1.1 * t);
            return clamp01(0.28 + 0.8 * std::pow(val, 1.4));
        }
        case DicePattern::frost: {
            const auto [f1, f2] = v.distances(x, y);
            const double e = clamp01(9 * (f2 - f1));
            // The fourth power keeps just the peaks as sparkle: 0.9 becomes 0.66 but 0.5 only
            // 0.06.
            const double g = std::pow(m.fbm(18 * x, 18 * y, 3), 4);
            return clamp01(0.4 + 0.5 * std::pow(1 - e, 1.6) + 0.5 * g);
        }
        case DicePattern::lightning: {
            const double t = n.turbulence(5, 2.6 * x, 2.6 * y);
            // Both terms come from the same turbulence: the narrow core ends at about t = 0.53,
            // the wider glow at about 0.87.
            const double a = std::pow(1 - clamp01(1.9 * t), 3);
            const double b = std::pow(1 - clamp01(1.15 * t), 2);
            return clamp01(0.22 + 0.95 * a + 0.34 * b);
        }
        case DicePattern::clouds:
            return cloudValue(n, m, x, y);
        case DicePattern::swirl:
            return swirlValue(n, m, x, y);
    }
    // Reached when the value matches none of the cases; it gives a flat middle height.
    return 0.5;
}

}  // namespace dice_material_detail

using namespace dice_material_detail;

namespace {
// The bytes kept exactly as they are: the alpha is a height, not a coverage, so the map must not be
// premultiplied.
QImage decodeMap(const QByteArray& bytes, int size) {
    // Short or empty bytes give a null image, which is how a failed synthesis shows to the caller.
    if (size <= 0 || bytes.size() < qsizetype(size) * size * 4) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size, size, size * 4,
                  QImage::Format_RGBA8888)
        .copy();
}
}  // namespace

// The altered seeds keep the paired noises and the paired cell grids from repeating each other.
// Rows run along y and columns along x, and neither reaches 1, since the pixel after the last is
// the first again.
std::vector<float> synthesizeHeightField(DicePattern pattern, qint64 seed) {
    const Noise n(seed, 8);
    const Noise m(seed ^ 0x9E3779B9LL, 16);
    const Worley w(seed, 6);
    const Worley v(seed ^ 0x51D1A0LL, 12);
    constexpr int size = kMaterialSize;
    std::vector<float> out(size_t(size) * size);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const double value = materialValue(pattern, n, m, w, v, double(c) / size, double(r) / size);
            out[size_t(r) * size + size_t(c)] = float(std::clamp(value, 0.0, 1.0));
        }
    }
    return out;
}

QByteArray encodeNormalHeightBytes(const std::vector<float>& heights, int size) {
    if (size <= 0 || heights.size() < size_t(size) * size_t(size)) {
        return {};
    }
    QByteArray out(qsizetype(size) * size * 4, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    // Valid for one step outside the map: −1 becomes size − 1 and size becomes 0, so slopes at the
    // border match when the map is tiled.
    auto wrap = [size](int v) { return (v + size) % size; };
    auto h = [&](int r, int c) {
        return std::clamp(double(heights[size_t(r) * size + size_t(c)]), 0.0, 1.0);
    };
    auto byte = [](double v) { return (unsigned char)std::clamp(std::lround(255 * v), 0L, 255L); };
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            // The minus sign leans the normal away from rising ground, so high areas stand out. A
            // difference of 0.1 across x gives −0.6, stored as 62 when the map is level along y.
            const double nx = -6 * (h(r, wrap(c + 1)) - h(r, wrap(c - 1)));
            const double ny = -6 * (h(wrap(r + 1), c) - h(wrap(r - 1), c));
            const double len = std::sqrt(nx * nx + ny * ny + 1);
            unsigned char* p = bytes + 4 * (size_t(r) * size + size_t(c));
            p[0] = byte(0.5 + 0.5 * nx / len);
            p[1] = byte(0.5 + 0.5 * ny / len);
            p[2] = byte(0.5 + 0.5 / len);
            p[3] = byte(h(r, c));
        }
    }
    return out;
}

QByteArray synthesizeMaterialBytes(const MaterialRequest& request) {
    // An index out of range falls to the nearest end. The upper bound is tied to swirl, so a
    // pattern placed after it in the enum would be drawn as swirl until this changes.
    const int index = std::clamp(request.patternIndex, 0, int(DicePattern::swirl));
    return encodeNormalHeightBytes(synthesizeHeightField(DicePattern(index), request.seed), kMaterialSize);
}

QFuture<QByteArray> defaultMaterialSynth(MaterialRequest request) {
    // The request is copied into the task and the bytes come back by value: no shared state.
    return QtConcurrent::run([request] { return synthesizeMaterialBytes(request); });
}

// synthesizeMaterial calls through this variable, so assigning another function swaps the worker.
// It must deliver four bytes per pixel at kMaterialSize squared, or the image comes out null.
MaterialSynth materialSynth = defaultMaterialSynth;

QCoro::Task<QImage> synthesizeMaterial(DicePattern pattern, qint64 seed) {
    QFuture<QByteArray> running = materialSynth(MaterialRequest{int(pattern), seed, kMaterialSize});
    const QByteArray bytes = co_await running;
    co_return decodeMap(bytes, kMaterialSize);
}

// Contains no co_await, so the encoding runs on the thread that runs the coroutine and holds it
// until done.
QCoro::Task<QImage> bakeNormalHeightMap(std::vector<float> heights, int size) {
    const QByteArray bytes = encodeNormalHeightBytes(heights, size);
    co_return decodeMap(bytes, size);
}

}  // namespace zt
