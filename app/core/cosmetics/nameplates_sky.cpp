/*
 * Draws four animated nameplate backgrounds: an aurora, a nebula, a moonlit sea and a synthwave
 * sunset. A plate's `paintStill` lays the scenery that does not depend on time, and its
 * `paintMoving` adds what follows the time `t`, ending in most cases with the shared twinkles.
 * Places and sizes come from hashes and noise with fixed seeds, so a shape and a time give the
 * same picture again. The costly moving parts first try a routine that works on device pixels
 * (`layCurtains`, `layLand`, `layBeam`, `layGrid`); where it returns false, nothing has been drawn
 * and ordinary canvas calls follow. Those routines keep pixels in the plate object, keyed by the
 * device map and size, so painting changes the plate.
 */
#include "core/cosmetics/nameplates_sky.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rasterizer.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

// c with its opacity multiplied by k.
Color alphaTimes(Color c, double k) {
    return c.withOpacity(c.opacity() * k);
}

// Blends c towards opaque white. The target carries full alpha, so callers set the opacity they
// want afterwards with `withOpacity`, not before.
Color lighten(Color c, double k) {
    return Color::lerp(c, 0xFFFFFFFFu, k);
}

Path polyline(const std::vector<QPointF>& points) {
    Path path;
    // `points.front()` on an empty vector is undefined, so no points gives an empty path.
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    return path;
}

}  // namespace

// ---- Twinkles ----

Twinkles::Twinkles(int seed_, int count_, double depth_)
    : seed(seed_), count(count_), depth(depth_), sparkPaint_(lightPaint()) {}

QPointF Twinkles::position(const PlateShape& shape, int i, double start) const {
    return {shape.width() * (start + (1 - start) * std::sqrt(hash01(seed, i))),
            shape.height() * depth * hash01(seed + 7, i)};
}

// Sparkles run through the noise at their own speed (0.6 to 1.8 per unit of t) and offset, so they
// do not blink together. Noise below 0.3 is clamped to dark, which gives the pauses between
// flashes; noise of 0.5 gives 1.5 * 0.2 = 0.3, and from about 0.97 on the sparkle is at full
// strength.
double Twinkles::brightness(int i, double t) const {
    const double phase = (0.6 + 1.2 * hash01(seed + 3, i)) * t + 3.1 * i;
    return std::clamp(1.5 * (noise1(seed + i, phase) - 0.3), 0.0, 1.0);
}

// Tests against the controls' rectangle grown by 4 on every side, so a sparkle's glow does not sit
// against a button. The left and top borders count as inside, the right and bottom ones do not.
bool Twinkles::inButtons(const PlateShape& shape, QPointF p) {
    const QRectF k = shape.controls();
    return p.x() >= k.left() - 4 && p.x() < k.right() + 4 && p.y() >= k.top() - 4 && p.y() < k.bottom() + 4;
}

// Works in two passes. The first gathers the soft glows into `glows_` and lays them together; the
// second draws the glows the batch did not take, and the white cores on top.
void Twinkles::paint(canvas::Canvas& canvas, const PlateShape& shape, double t, double start) {
    const double s = shape.scale();
    const bool byHand = glows_.begin(canvas, shape.size, BlendMode::Plus);
    for (int i = 0; byHand && i < count; ++i) {
        const QPointF p = position(shape, i, start);
        const double b = brightness(i, t);
        const double r = s * (0.6 + 0.7 * hash01(seed + 5, i));
        // These tests mirror those of the second loop (buttons, the 0.02 limit, `takes` with the
        // same radius). They must change together, or a glow would be drawn twice or not at all.
        if (!inButtons(shape, p) && b > 0.02 && glows_.takes(1.7 * r, 1.7 * r)) {
            glows_.addSoftStill(p, rgbo(225, 236, 255, 0.35 * b), 1.7 * r, 1.7 * r);
        }
    }
    if (byHand) {
        glows_.lay(canvas);
    }
    for (int i = 0; i < count; ++i) {
        const QPointF p = position(shape, i, start);
        if (inButtons(shape, p)) {
            continue;
        }
        const double b = brightness(i, t);
        if (b <= 0.02) {
            continue;
        }
        const double r = s * (0.6 + 0.7 * hash01(seed + 5, i));
        // The paint is shared by all the sparkles and kept between frames, so its opacity is put
        // back to full before the glow and again after the core; otherwise one sparkle's
        // brightness would carry over to the next.
        sparkPaint_.color = sparkPaint_.color.opaque();
        if (!byHand || !glows_.takes(1.7 * r, 1.7 * r)) {
            softGlow(canvas, p, rgbo(225, 236, 255, 0.35 * b), 1.7 * r, &sparkPaint_);
        }
        // A shader left on the paint would colour the core in place of the white set below.
        sparkPaint_.shader.reset();
        sparkPaint_.color = Color(0xFFFFFFFFu).withOpacity(b);
        canvas.drawCircle(p, 0.42 * r, sparkPaint_);
        sparkPaint_.color = sparkPaint_.color.opaque();
    }
}

// ---- Aurora veil ----

namespace {

// Colours run from a curtain's hem to its tip. The first and last are fully transparent so that a
// ray fades out at both ends, and there must be five of them to match the five stops in `curtain`.
const std::vector<Color> kPinkViolet = {0x00FF8FD8u, 0x99FF8FD8u, 0x80B06CFFu, 0x335A6BFFu, 0x005A6BFFu};
const std::vector<Color> kGreen = {0x0066FFB0u, 0xE6A8FFD0u, 0xBF2EE592u, 0x6619C9A8u, 0x00A05CFFu};

// Settings of one curtain. `edge`, `swing` and `length` are shares of the plate's height, `edge`
// being the mean place of the lower hem. `colors` points at one of the constant lists above and
// owns nothing.
struct Curtain {
    int seed;
    double edge;
    // The hem adds a second sine of 0.45 times this, so the two together move it by up to 1.45
    // times `swing`: about 0.123 of the height for the green curtain's 0.085.
    double swing;
    double length;
    const std::vector<Color>* colors;
    double strength;
};

void curtain(canvas::Canvas& canvas, const PlateShape& shape, double W, const Curtain& c) {
    const double h = shape.height();
    const double u = shape.unit();
    Paint paint = Paint::stroke(1.1);
    paint.blendMode = BlendMode::Plus;
    const int seed = c.seed;
    for (double x = 0; x < W; x += 0.8) {
        const double yb = h * (c.edge + c.swing * std::sin(x / (1.35 * u) + seed) +
                               0.45 * c.swing * std::sin(x / (0.52 * u) + 2.3 * seed) +
                               0.04 * (fbm(seed, x / (0.9 * u)) - 0.5));
        // y grows downwards, so the tip lies above the hem by a length that varies along x. The
        // last term changes over 0.05 units, which gives neighbouring rays uneven tips.
        const double yt = yb - c.length * h *
                                   (0.55 + 0.45 * fbm(seed + 1, x / (0.7 * u)) +
                                    0.25 * (noise1(seed + 4, x / (0.05 * u)) - 0.5));
        // The opacity is a product, so any factor can darken a ray: a fade over the first and last
        // 15% of W, broad patches from the slow noise, and fine streaks from the noise at 0.028
        // units. The end fades keep the sheet from stopping at a hard edge.
        const double a = c.strength * smoothstep(0, 0.15 * W, x) * smoothstep(W, 0.85 * W, x) *
                         (0.2 + 0.8 * smoothstep(0.25, 0.75, fbm(seed + 2, x / (0.65 * u)))) *
                         (0.3 + 0.7 * std::pow(noise1(seed + 3, x / (0.028 * u)), 1.6));
        // At this strength even the strongest stop (0xE6, about 0.9) adds only some two levels out
        // of 255, which is not worth a gradient and a stroke.
        if (a < 0.01) {
            continue;
        }
        std::vector<Color> colours;
        for (const Color colour : *c.colors) {
            colours.push_back(alphaTimes(colour, a));
        }
        // The stroke starts a little below the hem, where its colour is still transparent, so the
        // hem itself brightens softly within the first 5% of the ray.
        paint.shader = linear(QPointF(x, yb + 0.012 * h), QPointF(x, yt), colours, {0, 0.05, 0.28, 0.6, 1});
        canvas.drawLine(QPointF(x, yb + 0.012 * h), QPointF(x, yt), paint);
    }
}

// The pink-violet curtain hangs higher and at under half the strength of the green one. `k` scales
// both, so that `curtains` can lay the same pair once as a halo and once as sharp rays.
void sheets(canvas::Canvas& canvas, const PlateShape& shape, double W, double k) {
    curtain(canvas, shape, W, {11, 0.4, 0.08, 0.5, &kPinkViolet, 0.45 * k});
    curtain(canvas, shape, W, {3, 0.56, 0.085, 0.62, &kGreen, k});
}

}  // namespace

AuroraVeilPlate::AuroraVeilPlate() : TablePlate("nameplate.aurora"), twinkles_(610, 10, 0.5) {
    // The mesh in `paintMoving` samples the curtain texture at places between its texels, so this
    // paint has to filter.
    curtainPaint_.filterQuality = canvas::FilterQuality::Medium;
}

// The y of the ground line: 0.93 of the height on the left, rising to 0.88 on the right, less up
// to 0.04 of noise. `paintLand` draws the floor from it and `trees` stands the trees on it, so the
// two stay together.
double AuroraVeilPlate::forest(const PlateShape& shape, double x) {
    const double w = shape.width();
    return shape.height() *
           (0.93 - 0.05 * smoothstep(0.1, 0.95, x / w) - 0.04 * fbm(605, x / (1.4 * shape.unit())));
}

// Walks from just past the right edge leftwards and stops short of the name's side. `c` counts
// steps, not trees, so a step keeps its hashes whether or not a tree stands there.
std::vector<AuroraVeilPlate::Tree> AuroraVeilPlate::trees(const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    std::vector<Tree> out;
    int c = 0;
    for (double x = w + 0.1 * u; x > std::min(0.2 * w, 80.0); ++c) {
        const double p = smoothstep(0.05, 0.9, x / w);
        const double n = fbm(611, x / (0.9 * u));
        // Low noise leaves clearings. Trees grow taller to the right through `p`: with p = 1, a
        // hash of 0.5 and n = 0.5 the height is 0.24 * 0.9 = 0.216 of the plate. The base sits
        // 0.03 of the height below the ground line, so no gap shows under a leaning tree.
        if (n > 0.42) {
            out.push_back({QPointF(x, forest(shape, x) + 0.03 * h),
                           h * (0.06 + p * (0.08 + 0.2 * hash01(608, c))) * (0.6 + 0.6 * n),
                           0.7 + 0.65 * hash01(613, c), 0.1 * (hash01(612, c) - 0.5), c});
        }
        // The step is positive for any hash, which is what ends the loop, and it widens to the
        // right, where the trees are larger.
        x -= u * (0.06 + 0.14 * hash01(609, c)) * (0.6 + 0.6 * p);
    }
    return out;
}

// Paints from back to front: hills, the floor, then the trees in the floor's own colour so that
// they merge with it. Used for both the still picture and the transparent "land" texture, hence no
// background fill here.
void AuroraVeilPlate::paintLand(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    // The curve runs 2 beyond both sides of the plate, so the ends of the silhouette are out of
    // sight.
    const auto hills = curve(
        [&](double x) { return h * (0.86 - 0.1 * smoothstep(0.3, 1, x / w) * fbm(606, x / (2.2 * u))); }, -2,
        w + 2, 2);
    canvas.drawPath(silhouette(hills, h), gradientPaint(linear(QPointF(0, 0.74 * h), QPointF(0, 0.9 * h),
                                                               {0xFF0A1F29u, 0xFF040A12u})));
    const Paint floor = paintOf(0xFF02060Bu);
    canvas.drawPath(silhouette(curve([&](double x) { return forest(shape, x); }, -2, w + 2, 2), h), floor);
    for (const Tree& tree : trees(shape)) {
        const QPointF B = tree.base;
        canvas.save();
        // Moving to the base, turning and stretching there, then moving back makes the tree lean
        // and widen about its foot, which stays on the ground.
        canvas.translate(B.x(), B.y());
        canvas.rotate(tree.tilt);
        canvas.scale(tree.stretch, 1);
        canvas.translate(-B.x(), -B.y());
        pine(canvas, B, tree.height, floor, tree.seed);
        canvas.restore();
    }
}

void AuroraVeilPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    fillDown(canvas, shape.rect(), {0xFF03060Fu, 0xFF061327u, 0xFF0A2638u, 0xFF0D3640u}, {0, 0.4, 0.78, 1});
    ellipseGlow(canvas, QPointF(w - 2.5 * u, 0.45 * h), 0x3326E0A0u, 4.5 * u, 0.7 * h);
    starfield(canvas, QRectF(0, 0, w, 0.66 * h), shape.controls(), int(std::lround(0.45 * w)), 607,
              shape.scale());
    // The land belongs to the still picture as well as to `paintMoving`, which lays it once more
    // over the curtains so that they appear to hang behind it.
    paintLand(canvas, shape);
}

// Paints both curtains into a texture 1.35 times as wide as the plate. `paintMoving` slides it by
// up to 0.35 of the width, so the right edge of the plate still finds texture at 1.35 w. Time
// plays no part here: the movement comes from the slide and the wave.
std::shared_ptr<const ShaderImage> AuroraVeilPlate::curtains(const PlateShape& shape) const {
    const double W = 1.35 * shape.width();
    // The painter captures its own copies of the shape and of W, so it does not depend on the
    // caller's reference.
    const PlateShape copy = shape;
    return shaderTexture(
        shape, QStringLiteral("curtains"), QSizeF(W, shape.height()), [copy, W](canvas::Canvas& c) {
            // The wide blur at 0.4 strength makes the haze round the curtains; the slight one at
            // 1.05 keeps the rays crisp. They are added to each other.
            const double s = copy.scale();
            const QRectF area(0, 0, W, copy.height());
            blurred(
                c, area, [&] { sheets(c, copy, W, 0.4); }, 4 * s, std::nullopt, BlendMode::Plus);
            blurred(
                c, area, [&] { sheets(c, copy, W, 1.05); }, 0.6 * s, 0.3 * s, BlendMode::Plus);
        });
}

// Places of the mask's five colours as shares of the span from d to w, the span `curtainMask`
// gives its gradient. For w = 400 and a unit of 50, d = 70, e = 248 and f = 345, which gives 0,
// 0.30, 0.54, 0.83 and 1. d is at most 0.18 w, so the divisor stays positive for a plate with
// width, and taking f as no less than e keeps the stops in order.
std::vector<double> AuroraVeilPlate::maskStops(const PlateShape& shape) {
    const double w = shape.width();
    const double d = std::min(0.18 * w, 70.0);
    const double e = std::min(0.62 * w, 330.0);
    const double f = std::max(e, w - 1.1 * shape.unit());
    return {0, 0.55 * (e - d) / (w - d), (e - d) / (w - d), (f - d) / (w - d), 1};
}

namespace {

// The curtains' mask across the plate: clear on the name side, full over the art.
Paint curtainMask(const PlateShape& shape) {
    const double w = shape.width();
    const double d = std::min(0.18 * w, 70.0);
    Paint mask = gradientPaint(linear(QPointF(d, 0), QPointF(w, 0),
                                      {0x00000000u, 0x40000000u, 0xFF000000u, 0xFF000000u, 0x8C000000u},
                                      AuroraVeilPlate::maskStops(shape)));
    // `DstIn` multiplies what is already on the canvas by the mask's alpha and ignores its colour.
    // In `paintMoving` the mask therefore has to come after the curtains and before the land and
    // the twinkles, which it would fade as well.
    mask.blendMode = BlendMode::DstIn;
    return mask;
}

// The wave of the curtains' top edge at the mesh's columns x = 8i (the last at w).
void curtainWave(const PlateShape& shape, double t, std::vector<double>& xs, std::vector<double>& wave) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    // Rounding up adds a narrower last piece: a width of 100 gives n = 13 and corners at 0, 8, ...
    // 96, 100, fourteen in all. `layCurtains` works out the same corners from the size of `wave`,
    // so the step of 8 must stay equal in both.
    const int n = int(std::ceil(w / 8));
    xs.clear();
    wave.clear();
    for (int i = 0; i <= n; ++i) {
        const double x = std::min(8.0 * i, w);
        xs.push_back(x);
        // Two sines that travel in opposite directions, together at most 0.053 of the height, so
        // the hem ripples and does not merely slide along.
        wave.push_back(0.035 * h * std::sin(x / (1.1 * u) + 0.55 * t) +
                       0.018 * h * std::sin(x / (0.4 * u) - 0.9 * t));
    }
}

}  // namespace

namespace {

// The four texels of a group's columns on sprite row `r` of the rows they read (`side` 0 their own
// texels, 1 the next ones), one to a lane: at fixed offsets where none of the group's rows is clamped.
template <class Group>
inline __attribute__((always_inline)) __m128i gatherTexels(const Group& group, int r, int side,
                                                           const uchar* source, qsizetype sourceStride,
                                                           int th) {
    // In the direct case the offsets already hold the column's own sprite row and texel, so adding
    // r rows reaches the texel without a clamp.
    if (group.direct) {
        const qsizetype line = sourceStride * r;
        const auto texel = [&](int j) __attribute__((always_inline)) {
            quint32 v;
            std::memcpy(&v, source + (line + group.offsets[side][j]), sizeof v);
            return int(v);
        };
        // `_mm_set_epi32` takes the highest lane first, so column 0 ends up in the lowest lane,
        // which is stored as the leftmost pixel.
        return _mm_set_epi32(texel(3), texel(2), texel(1), texel(0));
    }
    // The texel indices were clamped to the sprite's width when the group was built; here the rows
    // are clamped too, column by column, as their `row` values can differ.
    const int* texel = side == 0 ? group.texel : group.next;
    const auto at = [&](int j) __attribute__((always_inline)) {
        return int(reinterpret_cast<const quint32*>(
            source + sourceStride * std::clamp(group.row[j] + r, 0, th - 1))[texel[j]]);
    };
    return _mm_set_epi32(at(3), at(2), at(1), at(0));
}

// Both texels of each of a group's columns on sprite row `r`, where they are neighbours on the sprite
// and no row of the group is clamped: one wide load a pair, then their own texels (`out[0]`) and the
// next ones (`out[1]`), one column to a lane, as `gatherTexels` gives them.
template <class Group>
inline __attribute__((always_inline)) void gatherPairs(const Group& group, int r, const uchar* source,
                                                       qsizetype sourceStride, __m128i (&out)[2]) {
    // `offsets[1]` is not needed: an eight-byte load at the first texel brings in its right
    // neighbour too, which holds only while the group is `adjacent`.
    const uchar* line = source + sourceStride * r;
    const auto pair = [&](int j) __attribute__((always_inline)) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + group.offsets[0][j]));
    };
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));  // t0 n0 t1 n1
    const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));  // t2 n2 t3 n3
    // The float shuffle just picks 32-bit lanes, the even ones for the columns' own texels and the
    // odd ones for the next; the casts change no bits.
    out[0] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    out[1] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The texels row y of a group blends: its upper pairs (sprite row y, kept from the row before but on
// the group's first row) and its lower ones (row y + 1), which are kept for the next row. Stored whole:
// four narrow stores read back as one wide load would stall.
template <class Group>
inline __attribute__((always_inline)) void rowTexels(Group& group, int y, const uchar* source,
                                                     qsizetype sourceStride, int th, __m128i (&upper)[2],
                                                     __m128i (&lower)[2]) {
    if (y == group.top) {
        if (group.adjacent) {
            gatherPairs(group, y, source, sourceStride, upper);
        } else {
            upper[0] = gatherTexels(group, y, 0, source, sourceStride, th);
            upper[1] = gatherTexels(group, y, 1, source, sourceStride, th);
        }
    } else {
        // Filled while row y - 1 was shaded, so a group's rows must be visited one after another
        // from `group.top`, none skipped. With top = 5, row 5 stores sprite row 6 in slot 0, and
        // row 6 reads slot 0 and stores row 7 in slot 1. The aligned loads need `pairs` on a
        // 16-byte boundary.
        upper[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(group.pairs[y % 2][0]));
        upper[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(group.pairs[y % 2][1]));
    }
    if (group.adjacent) {
        gatherPairs(group, y + 1, source, sourceStride, lower);
    } else {
        lower[0] = gatherTexels(group, y + 1, 0, source, sourceStride, th);
        lower[1] = gatherTexels(group, y + 1, 1, source, sourceStride, th);
    }
    quint32(&kept)[2][4] = group.pairs[(y + 1) % 2];
    _mm_store_si128(reinterpret_cast<__m128i*>(kept[0]), lower[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(kept[1]), lower[1]);
}

// Row y of `count` groups of four curtain columns (`layCurtains`'s), from the group at `out` and
// `mask` on: the sums the four-lane loop there makes, a group's four pixels in one register of
// sixteen 16-bit lanes.
template <class Group>
__attribute__((target("avx2"))) void shadeRowWide(Group* groups, int count, int y, quint32* out,
                                                  const quint8* mask, const uchar* source,
                                                  qsizetype sourceStride, int th) {
    // Must run only where the processor has AVX2; `layCurtains` asks `hasAvx2` first.
    const __m128i zero = _mm_setzero_si128();
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m128i here = _mm_set1_epi32(y);
    for (int g = 0; g < count; ++g, out += 4, mask += 4) {
        Group& group = groups[g];
        auto* at4 = reinterpret_cast<__m128i*>(out);
        if (y < group.top || y >= group.bottom) {
            // The frame is reused, so rows the group does not reach must be written as clear, or
            // the last frame's curtain would remain there.
            _mm_storeu_si128(at4, zero);
            continue;
        }
        __m128i upper[2], lower[2];
        rowTexels(group, y, source, sourceStride, th, upper, lower);
        // The weights of a pair add up to 256, so a sum reaches at most 255 * 256 + 128 = 65408
        // and fits an unsigned 16-bit lane. Example: 200 above, 100 below and wy = 64 give (200 *
        // 192 + 100 * 64 + 128) >> 8 = 175.
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weights[0]));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weights[1]));
        const __m256i w2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weights[2]));
        const __m256i w3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.weights[3]));
        // Down by wy, then across by wx, each rounded.
        const __m256i down0 = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(upper[0]), w0),
                                              _mm256_mullo_epi16(_mm256_cvtepu8_epi16(lower[0]), w1)),
                             half),
            8);
        const __m256i down1 = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(upper[1]), w0),
                                              _mm256_mullo_epi16(_mm256_cvtepu8_epi16(lower[1]), w1)),
                             half),
            8);
        __m256i v = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(down0, w2), _mm256_mullo_epi16(down1, w3)),
                             half),
            8);
        // Four mask bytes are read as one number, so the fully opaque middle of the mask skips the
        // multiply with a single comparison.
        quint32 alphas;
        std::memcpy(&alphas, mask, 4);
        if (alphas != 0xFFFFFFFFu) {
            const __m128i bytes = _mm_cvtsi32_si128(int(alphas));
            const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
            const __m256i a =
                _mm256_cvtepu8_epi16(_mm_unpacklo_epi16(pairs, pairs));  // each alpha four times
            // Adding t >> 8 before the last shift divides by 255 with rounding: 200 under an alpha
            // of 128 gives t = 25728, then (25728 + 100) >> 8 = 100.
            const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(v, a), half);
            v = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
        }
        // Rows outside a column's piece of the mesh are clear.
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.from));
        const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.to));
        // A lane stays where from <= y < to. The group's own range is the union of its four
        // columns, so single columns still have to be cut here.
        const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi32(from, here), _mm_cmpgt_epi32(to, here));
        // The two halves are split before packing because the 256-bit pack works within 128-bit
        // halves and would mix up the pixel order.
        _mm_storeu_si128(
            at4, _mm_and_si128(_mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)),
                               inside));
    }
}

}  // namespace

// Builds the curtains, bent by the wave and already masked, as device pixels in
// `curtainPixels_.frame` and lays that one to one. The mask and each column's piece of the mesh
// are kept while the map and size hold, and the sprite's lit rows while the sprite does; sample
// places and rows are worked out anew per call. Every false return comes before the canvas is
// touched, so the caller can still draw the mesh.
bool AuroraVeilPlate::layCurtains(canvas::Canvas& canvas, const PlateShape& shape, const ShaderImage& sprite,
                                  const std::vector<double>& wave, double shift) {
    const std::optional<QTransform> device = plainDevice(canvas);
    const QImage& texels = sprite.image();
    const double rho = shape.pixelRatio;
    // The sprite must have exactly one texel per device pixel. Then a step of one row down the
    // frame is one row down the sprite, so a column keeps the same blend weights from top to
    // bottom, on which everything below rests.
    if (!device || texels.isNull() || texels.format() != QImage::Format_ARGB32_Premultiplied ||
        std::abs(rho / device->m11() - 1) > 1e-9 || std::abs(rho / device->m22() - 1) > 1e-9) {
        return false;
    }
    const double w = shape.width();
    const double h = shape.height();
    CurtainPixels& c = curtainPixels_;
    if (c.frame.isNull() || c.device != *device || c.size != shape.size) {
        const QRect rect = device->mapRect(shape.rect()).toAlignedRect();
        // An empty or very large plate is left to the mesh, before any of the kept values are
        // changed.
        if (rect.isEmpty() || rect.width() > 16384 || rect.height() > 16384) {
            return false;
        }
        c.device = *device;
        c.size = shape.size;
        c.rect = rect;
        // The mask's alpha as the canvas lays it: the same draw over opaque white.
        QImage white(rect.size(), QImage::Format_ARGB32_Premultiplied);
        white.fill(0xFFFFFFFFu);
        {
            canvas::RasterCanvas on(white);
            // Qt applies the left factor first: the plate goes to device pixels, then its corner
            // moves to pixel 0, 0 of the small image.
            on.transform(*device * QTransform::fromTranslate(-rect.left(), -rect.top()));
            on.drawRect(shape.rect(), curtainMask(shape));
        }
        c.mask.resize(size_t(rect.width()) * size_t(rect.height()));
        // Starts as "no column lit". If the whole mask is clear it stays at the width, no column
        // is shaded, and the call ends with nothing to lay.
        c.firstLit = rect.width();
        for (int y = 0; y < rect.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(white.constScanLine(y));
            for (int x = 0; x < rect.width(); ++x) {
                const quint8 a = quint8(qAlpha(row[x]));
                c.mask[size_t(y) * size_t(rect.width()) + size_t(x)] = a;
                if (a != 0) {
                    c.firstLit = std::min(c.firstLit, x);
                }
            }
        }
        c.columns.assign(size_t(rect.width()), CurtainColumn());
        // No mesh has this count, so the search for the columns' pieces below runs again for the
        // new map.
        c.pieces = -1;
        // The frame comes last: if it cannot be made it stays null, and the next call builds
        // everything again.
        c.frame = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        if (c.frame.isNull()) {
            return false;
        }
        c.frame.fill(0);  // left of the first lit column it stays clear
    }
    // Each column's sample, as the mesh's two triangles of its quad give it: across, the sprite moved
    // by `shift`; down, from the wave's straight piece over the quad.
    const int rows = c.rect.height();
    const int n = int(wave.size()) - 1;
    const int tw = texels.width();
    const int th = texels.height();
    const uchar* source = texels.constBits();
    const qsizetype sourceStride = texels.bytesPerLine();
    // Much of the sprite is clear (below the curtains' hems above all): each column's rows are cut to
    // those whose texels are not all clear, whose samples alone are not clear.
    if (c.spriteKey != texels.cacheKey() || c.litFrom.size() != size_t(tw)) {
        c.spriteKey = texels.cacheKey();
        // Starts as an empty range: `litFrom` past the end, `litTo` at 0. `litTo` is the row after
        // the last lit one; rows are visited downwards, so its latest write is the largest.
        c.litFrom.assign(size_t(tw), th);
        c.litTo.assign(size_t(tw), 0);
        for (int y = 0; y < th; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(source + sourceStride * y);
            for (int x = 0; x < tw; ++x) {
                if (row[x] != 0) {
                    c.litFrom[size_t(x)] = std::min(c.litFrom[size_t(x)], y);
                    c.litTo[size_t(x)] = y + 1;
                }
            }
        }
        for (int x = 0; x < tw; ++x) {
            if (c.litTo[size_t(x)] == 0) {
                c.litFrom[size_t(x)] = 0;
            }
        }
    }
    // The mesh's corners as its rasteriser snaps them (to 1/256 pixel): a pixel is the mesh's where its
    // centre lies between the snapped top and bottom edges of its quad.
    const auto snap = [](double v) { return double(canvas::roundToFixed(v * 256.0)); };
    // Corner k of the mesh in 256ths of a pixel, using the same min(8k, w) as `curtainWave`.
    const auto xAt = [&](int k) { return snap(device->m11() * std::min(8.0 * k, w) + device->dx()); };
    // Which piece of the mesh each column's centre falls in depends on the map and width alone: found
    // once for them (−1 where the mesh misses the column or the mask holds it back).
    if (c.pieces != n) {
        c.pieces = n;
        c.pieceX.resize(size_t(std::max(n + 1, 0)));
        for (int k = 0; k <= n; ++k) {
            c.pieceX[size_t(k)] = xAt(k);
        }
        const double x0s = snap(device->dx());
        const double xns = snap(device->m11() * w + device->dx());
        for (int X = 0; X < c.rect.width(); ++X) {
            CurtainColumn& col = c.columns[size_t(X)];
            col.piece = -1;
            // The pixel's centre in the snapped unit: column 10 has 10 * 256 + 128 = 2688. `lx` is
            // the same centre in the plate's coordinates.
            const double centre = 256.0 * (c.rect.left() + X) + 128;
            const double lx = (c.rect.left() + X + 0.5 - device->dx()) / device->m11();
            // The span is half open, so a centre exactly on the right edge belongs to no quad.
            if (X < c.firstLit || n < 1 || centre < x0s || centre >= xns) {
                continue;
            }
            // Dividing by 8 gives a first guess (lx = 17.3 gives piece 2). Snapping can move an
            // edge past a centre, so the loops then step to the piece whose snapped edges enclose
            // it.
            int i = std::clamp(int(lx / 8), 0, n - 1);
            while (i > 0 && centre < c.pieceX[size_t(i)]) {
                --i;
            }
            while (i < n - 1 && centre >= c.pieceX[size_t(i + 1)]) {
                ++i;
            }
            col.piece = i;
        }
    }
    // The wave's corners of the mesh's top and bottom edges, snapped, at this frame.
    c.edges.resize(2 * size_t(std::max(n + 1, 0)));
    // Stored in pairs: the top edge at 2k, the bottom edge, h lower, at 2k + 1. `edge` below picks
    // one by its `side`.
    for (int k = 0; k <= n; ++k) {
        c.edges[2 * size_t(k)] = snap(device->m22() * wave[size_t(k)] + device->dy());
        c.edges[2 * size_t(k) + 1] = snap(device->m22() * (wave[size_t(k)] + h) + device->dy());
    }
    for (int X = 0; X < c.rect.width(); ++X) {
        CurtainColumn& col = c.columns[size_t(X)];
        // An empty range is the default, so a column without a piece is shaded as clear.
        col.top = col.bottom = 0;
        const int i = col.piece;
        if (i < 0) {
            continue;
        }
        const double centre = 256.0 * (c.rect.left() + X) + 128;
        const double lx = (c.rect.left() + X + 0.5 - device->dx()) / device->m11();
        const double x0 = std::min(8.0 * i, w);
        const double x1 = std::min(8.0 * (i + 1), w);
        // The wave's height at this column, on the straight line between the quad's corners. A
        // quad without width would divide by zero, so it takes its left corner's value.
        const double r =
            x1 > x0 ? wave[size_t(i)] + (lx - x0) * (wave[size_t(i + 1)] - wave[size_t(i)]) / (x1 - x0)
                    : wave[size_t(i)];
        // Texel centres lie at halves, hence the 0.5: lx = 100.25 with shift 20 and a ratio of 2
        // gives 240.5 - 0.5 = 240, texel 240 with no share of the next.
        const double fx = (lx + shift) * rho - 0.5;
        // The sprite row of the frame's row 0; row y is simply y further on. It may be negative,
        // where the column starts above the sprite.
        const double fy = ((c.rect.top() + 0.5 - device->dy()) / device->m22() - r) * rho - 0.5;
        const double flx = std::floor(fx);
        const double fly = std::floor(fy);
        col.texel = int(flx);
        col.wx = int(std::lround((fx - flx) * 256));
        col.row = int(fly);
        col.wy = int(std::lround((fy - fly) * 256));
        // A fraction close to 1 rounds up to 256: 7.999 gives texel 7 with weight 256. Carrying it
        // to texel 8 with weight 0 keeps the weights within 0 to 255.
        if (col.wx == 256) {
            ++col.texel;
            col.wx = 0;
        }
        if (col.wy == 256) {
            ++col.row;
            col.wy = 0;
        }
        // The snapped edges over this centre, and the rows whose centres lie on or below the top one
        // and above the bottom one.
        const double sx0 = c.pieceX[size_t(i)];
        const double sx1 = c.pieceX[size_t(i + 1)];
        const double k = sx1 > sx0 ? (centre - sx0) / (sx1 - sx0) : 0;
        const auto edge = [&](int side) {
            const double a = c.edges[2 * size_t(i) + size_t(side)];
            const double b = c.edges[2 * size_t(i + 1) + size_t(side)];
            return a + (b - a) * k;
        };
        const double base = 256.0 * c.rect.top() + 128;
        // Rounding up finds the first row whose centre is at or below the edge. With the frame's
        // top at 0, an edge at 700 gives (700 - 128) / 256 = 2.23, so row 3. The same formula on
        // the bottom edge gives the row after the last one.
        col.top = std::clamp(int(std::ceil((edge(0) - base) / 256)), 0, rows);
        col.bottom = std::clamp(int(std::ceil((edge(1) - base) / 256)), 0, rows);
        // Row y reads sprite rows row + y and row + y + 1 (clamped to the sprite) of its two texel
        // columns: where none of those texels is lit its sample is clear.
        const size_t t0 = size_t(std::clamp(col.texel, 0, tw - 1));
        const size_t t1 = size_t(std::clamp(col.texel + 1, 0, tw - 1));
        // A sample mixes two texel columns, so the lit rows are taken over both.
        const int from = std::min(c.litFrom[t0], c.litFrom[t1]);
        const int to = std::max(c.litTo[t0], c.litTo[t1]);
        if (to <= from) {
            col.bottom = col.top;
            continue;
        }
        // Row y first touches a lit texel when row + y + 1 reaches `from`: with from = 40 and row
        // = -3 that is y = 42, which reads sprite rows 39 and 40. If `from` is 0 there is nothing
        // to cut, as rows above the sprite clamp to row 0, which is lit.
        if (from > 0) {
            col.top = std::max(col.top, std::min(from - 1 - col.row, rows));
        }
        // Row y still reads a lit texel while row + y < to. When the sprite's last row is lit, the
        // rows past its end clamp to it and must stay.
        if (to < th) {
            col.bottom = std::min(col.bottom, std::max(to - col.row, 0));
        }
        // The cuts can cross each other; an upside-down range is made empty.
        col.bottom = std::max(col.bottom, col.top);
    }
    // QImage shares its pixels between copies, so if a copy of the last frame were still held,
    // `bits` would give this one pixels of its own before they are overwritten.
    uchar* frame = c.frame.bits();
    const qsizetype frameStride = c.frame.bytesPerLine();
    const int width = c.rect.width();
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    // Four columns at a time, row by row, so the frame, the mask and the sprite are read and written
    // along their rows: each column's weights hold all the way down and its texels are a pair of
    // neighbours in every row, so a group's weights, texels and rows are worked out once. The same
    // sums as a column at a time below, lane by lane.
    const int groups = (width - c.firstLit) / 4;
    // `firstLit` is at most the width, and up to three columns remain for the loop at the end:
    // width 403 with `firstLit` 70 gives 83 groups and one column over.
    c.groups.resize(size_t(std::max(groups, 0)));
    for (int g = 0; g < groups; ++g) {
        CurtainGroup& group = c.groups[size_t(g)];
        group.top = rows;
        group.bottom = 0;
        for (int j = 0; j < 4; ++j) {
            const CurtainColumn& col = c.columns[size_t(c.firstLit + 4 * g + j)];
            group.texel[j] = std::clamp(col.texel, 0, tw - 1);
            group.next[j] = std::clamp(col.texel + 1, 0, tw - 1);
            group.row[j] = col.row;
            group.from[j] = col.top;
            group.to[j] = col.bottom;
            // Empty columns are left out, as their position would stretch the group's range for
            // nothing. If all four are empty, top stays above bottom's value and every row is
            // written as clear.
            if (col.top < col.bottom) {
                group.top = std::min(group.top, col.top);
                group.bottom = std::max(group.bottom, col.bottom);
            }
            // A weight is repeated four times, once for each colour channel of its pixel, so it
            // lines up with the unpacked 16-bit lanes.
            for (int k = 0; k < 4; ++k) {
                group.weights[0][4 * j + k] = qint16(256 - col.wy);
                group.weights[1][4 * j + k] = qint16(col.wy);
                group.weights[2][4 * j + k] = qint16(256 - col.wx);
                group.weights[3][4 * j + k] = qint16(col.wx);
            }
        }
        // Where every row the group reads lies on the sprite (rows row + top to row + bottom of each
        // column), none is clamped: its texels lie at fixed offsets from the row's start.
        group.direct = group.top < group.bottom;
        for (int j = 0; j < 4; ++j) {
            // The last row shaded is bottom - 1 and its lower texels come from sprite row row +
            // bottom, so that row too must exist.
            group.direct = group.direct && group.row[j] + group.top >= 0 && group.row[j] + group.bottom < th;
            // An offset by itself may point before the sprite; it is used only for direct groups,
            // where adding the row brings it back inside.
            group.offsets[0][j] = sourceStride * group.row[j] + qsizetype(sizeof(quint32)) * group.texel[j];
            group.offsets[1][j] = sourceStride * group.row[j] + qsizetype(sizeof(quint32)) * group.next[j];
        }
        group.adjacent = group.direct;
        for (int j = 0; j < 4; ++j) {
            // At the sprite's side edges both indices clamp to one texel. Such a column is not a
            // pair of neighbours, and an eight-byte load there would fetch the wrong one or run
            // past the row.
            group.adjacent = group.adjacent && group.next[j] == group.texel[j] + 1;
        }
    }
    const bool wide = hasAvx2();
    for (int y = 0; y < rows; ++y) {
        auto* out = reinterpret_cast<quint32*>(frame + frameStride * y) + c.firstLit;
        const quint8* mask = c.mask.data() + size_t(y) * size_t(width) + size_t(c.firstLit);
        // Both routes give the same numbers, so a frame does not depend on the processor; the wide
        // one just takes a group in one register.
        if (wide) {
            shadeRowWide(c.groups.data(), groups, y, out, mask, source, sourceStride, th);
            continue;
        }
        const __m128i here = _mm_set1_epi32(y);
        for (int g = 0; g < groups; ++g, out += 4, mask += 4) {
            CurtainGroup& group = c.groups[size_t(g)];
            auto* at4 = reinterpret_cast<__m128i*>(out);
            if (y < group.top || y >= group.bottom) {
                // As in `shadeRowWide`, this removes what the last frame left in these rows.
                _mm_storeu_si128(at4, zero);
                continue;
            }
            // Row y reads sprite rows row + y and row + y + 1: each row's lower pairs are the next row's
            // upper ones, read once.
            __m128i upper[2], lower[2];
            rowTexels(group, y, source, sourceStride, th, upper, lower);
            // Half 0 holds the weights of pixels 0 and 1, half 1 those of 2 and 3. The aligned
            // load needs `weights` on a 16-byte boundary.
            const auto weight = [&](int k, int half16) __attribute__((always_inline)) {
                return _mm_load_si128(reinterpret_cast<const __m128i*>(&group.weights[k][8 * half16]));
            };
            // Down by wy, then across by wx, each rounded, for pixels 0 and 1 (half 0) or 2 and 3.
            const auto sample = [&](int half16) __attribute__((always_inline)) {
                const auto lanes = [&](__m128i p) __attribute__((always_inline)) {
                    return half16 == 0 ? _mm_unpacklo_epi8(p, zero) : _mm_unpackhi_epi8(p, zero);
                };
                const auto down = [&](int side) __attribute__((always_inline)) {
                    return _mm_srli_epi16(
                        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(lanes(upper[side]), weight(0, half16)),
                                                    _mm_mullo_epi16(lanes(lower[side]), weight(1, half16))),
                                      half),
                        8);
                };
                return _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(down(0), weight(2, half16)),
                                                _mm_mullo_epi16(down(1), weight(3, half16))),
                                  half),
                    8);
            };
            __m128i v01 = sample(0);
            __m128i v23 = sample(1);
            quint32 alphas;
            std::memcpy(&alphas, mask, 4);
            if (alphas != 0xFFFFFFFFu) {
                const __m128i bytes = _mm_cvtsi32_si128(int(alphas));
                const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
                const __m128i spread = _mm_unpacklo_epi16(pairs, pairs);  // each alpha four times
                const auto byAlpha = [&](__m128i v, __m128i a) __attribute__((always_inline)) {
                    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, a), half);
                    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
                };
                v01 = byAlpha(v01, _mm_unpacklo_epi8(spread, zero));
                v23 = byAlpha(v23, _mm_unpackhi_epi8(spread, zero));
            }
            // Rows outside a column's piece of the mesh are clear.
            const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.from));
            const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.to));
            const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi32(from, here), _mm_cmpgt_epi32(to, here));
            _mm_storeu_si128(at4, _mm_and_si128(_mm_packus_epi16(v01, v23), inside));
        }
    }
    // The columns left over, a column at a time.
    for (int X = c.firstLit + 4 * std::max(groups, 0); X < width; ++X) {
        // These pixels must come out like the grouped ones, so the weights, the rounding and the
        // masking follow the same steps.
        const CurtainColumn& col = c.columns[size_t(X)];
        auto* out = reinterpret_cast<quint32*>(frame) + X;
        const auto at = [&](int y) -> quint32& {
            return *reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(out) + frameStride * y);
        };
        // Clears the rows above and below the column's range, since the frame still holds the
        // previous picture.
        for (int y = 0; y < std::min(col.top, rows); ++y) {
            at(y) = 0;
        }
        for (int y = std::max(col.bottom, 0); y < rows; ++y) {
            at(y) = 0;
        }
        // Past the sprite's edges its texels clamp to the edge.
        const int t0 = std::clamp(col.texel, 0, tw - 1);
        const int t1 = std::clamp(col.texel + 1, 0, tw - 1);
        const __m128i down0 = _mm_set1_epi16(short(256 - col.wy));
        const __m128i down1 = _mm_set1_epi16(short(col.wy));
        // The low four lanes weigh the column's own texel, the high four the next one, matching
        // the pair that `pairAt` returns.
        const __m128i across =
            _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - col.wx)), _mm_set1_epi16(short(col.wx)));
        const quint8* mask = c.mask.data() + X;
        // The texel pair of the column in sprite row r, clamped to the sprite's rows.
        const auto pairAt = [&](int r) {
            const auto* texel =
                reinterpret_cast<const quint32*>(source + sourceStride * std::clamp(r, 0, th - 1));
            return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(texel[t0])), _mm_cvtsi32_si128(int(texel[t1])));
        };
        // Row y's pixel from the pairs of its two sprite rows: down by wy, then across by wx, each
        // rounded (bilinear's steps), then the mask's byte multiply, all in 16-bit lanes.
        const auto shade = [&](int y, __m128i top, __m128i bottom) {
            const quint32 a = mask[size_t(y) * size_t(width)];
            // With a clear mask or four clear texels the result is zero whatever the weights, so
            // the arithmetic is skipped.
            if (a == 0 || _mm_cvtsi128_si64(_mm_or_si128(top, bottom)) == 0) {
                at(y) = 0;
                return;
            }
            const __m128i mixed = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), down0),
                                            _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), down1)),
                              half),
                8);
            const __m128i both = _mm_mullo_epi16(mixed, across);
            // The left texel's products lie in the low half and the right one's in the high half;
            // shifting by eight bytes brings them together to be added.
            __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(both, _mm_srli_si128(both, 8)), half), 8);
            if (a != 255) {
                const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(short(a))), half);
                v = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            }
            at(y) = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
        };
        // Row y reads sprite rows row + y and row + y + 1: each row's lower pair is the next row's
        // upper one, read once.
        if (col.top < col.bottom) {
            __m128i top = pairAt(col.row + col.top);
            for (int y = col.top; y < col.bottom; ++y) {
                const __m128i bottom = pairAt(col.row + y + 1);
                shade(y, top, bottom);
                top = bottom;
            }
        }
    }
    // Left of the first lit column the frame stays clear: only the lit columns are laid.
    const QTransform back = device->inverted();
    // Mapping the device rectangle back through the inverse lets the canvas's own map return it to
    // the same pixels, so the frame is laid without scaling.
    const QRect lit = c.frame.rect().adjusted(std::min(c.firstLit, width), 0, 0, 0);
    if (!lit.isEmpty()) {
        canvas.drawImageRect(c.frame, QRectF(lit), back.mapRect(QRectF(lit.translated(c.rect.topLeft()))),
                             Paint());
    }
    return true;
}

// The order matters: curtains, their mask, the land over them, and the twinkles last.
void AuroraVeilPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double rho = shape.pixelRatio;
    const std::shared_ptr<const ShaderImage> img = curtains(shape);
    const double sw = std::sin(0.06 * t);
    // Swings between 0 and 0.35 of the width, a full swing taking about 105 of t (2 pi / 0.06).
    // `curtains` makes its texture wide enough for just this range.
    const double shift = 0.35 * w * (0.5 + 0.5 * sw);
    // Kept between frames so their memory is reused; `curtainWave` empties them before filling.
    thread_local std::vector<double> xs;
    thread_local std::vector<double> wave;
    curtainWave(shape, t, xs, wave);
    // `layCurtains` masks its own pixels, so the mask drawn at the end of this branch belongs to
    // the mesh route alone.
    if (!img || !layCurtains(canvas, shape, *img, wave, shift)) {
        if (img) {
            const int n = int(xs.size()) - 1;
            std::vector<QPointF> positions;
            std::vector<QPointF> tex;
            std::vector<quint16> indices;
            for (int i = 0; i <= n; ++i) {
                const double x = xs[size_t(i)];
                const double r = wave[size_t(i)];
                positions.emplace_back(x, r);
                positions.emplace_back(x, r + h);
                // Texture places are in the sprite's pixels, hence the ratio. They run from 0 to
                // the full height whatever the wave is, so moving the corners bends the picture
                // instead of cutting it.
                const double tx = (x + shift) * rho;
                tex.emplace_back(tx, 0);
                tex.emplace_back(tx, h * rho);
                if (i < n) {
                    // Corner i has its top at 2i and its bottom at 2i + 1; the two triangles of a
                    // quad share the edge from a + 1 to a + 2. The indices are 16-bit, so 2n + 1
                    // must stay within 65535.
                    const auto a = quint16(2 * i);
                    indices.insert(indices.end(), {a, quint16(a + 1), quint16(a + 2), quint16(a + 1),
                                                   quint16(a + 3), quint16(a + 2)});
                }
            }
            // The shader is made again only when the texture is another one; holding the image
            // also keeps it alive for the paint.
            if (img != curtainImage_) {
                curtainImage_ = img;
                curtainPaint_.shader = img->shader();
            }
            const auto mesh = canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions),
                                                     std::move(tex), {}, std::move(indices));
            canvas.drawVertices(mesh, BlendMode::Modulate, curtainPaint_);
        }
        canvas.drawRect(shape.rect(), curtainMask(shape));
    }
    const QImage land = texture(shape, QStringLiteral("land"), shape.size,
                                [shape](canvas::Canvas& c) { paintLand(c, shape); });
    if (!layLand(canvas, shape, land)) {
        drawImageOver(canvas, land, shape.rect());
    }
    twinkles_.paint(canvas, shape, t, 0.25);
}

// Keeps the land stretched to device pixels so that later frames can copy it. Returns true when it
// has taken care of the land, even if no row of it holds anything to lay.
bool AuroraVeilPlate::layLand(canvas::Canvas& canvas, const PlateShape& shape, const QImage& land) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device || land.isNull()) {
        return false;
    }
    LandPixels& l = landPixels_;
    // The texture's cache key is part of the test, so a land painted anew replaces the kept pixels
    // even at the same size and map.
    if (l.image.isNull() || l.device != *device || l.size != shape.size || l.source != land.cacheKey()) {
        const QRect rect = device->mapRect(shape.rect()).toAlignedRect();
        if (rect.isEmpty() || rect.width() > 16384 || rect.height() > 16384) {
            return false;
        }
        // The texture stretched onto the device pixels as the plate's draw of it stretches it: laid
        // one to one, its pixels blend as that draw's.
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.fill(0);
        {
            canvas::RasterCanvas on(image);
            on.transform(*device * QTransform::fromTranslate(-rect.left(), -rect.top()));
            drawImageOver(on, land, shape.rect());
        }
        // Starts as an empty range, which stays empty for a fully clear image.
        l.top = image.height();
        l.bottom = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            if (std::any_of(row, row + image.width(), [](quint32 p) { return p != 0; })) {
                l.top = std::min(l.top, y);
                l.bottom = y + 1;
            }
        }
        // The keys are stored after the image has been made, so a failure above leaves the earlier
        // entry whole.
        l.device = *device;
        l.size = shape.size;
        l.source = land.cacheKey();
        l.rect = rect;
        l.image = std::move(image);
    }
    // Above the hills the land is clear: only its own rows are laid.
    if (l.top < l.bottom) {
        const QRect rows(0, l.top, l.rect.width(), l.bottom - l.top);
        canvas.drawImageRect(l.image, QRectF(rows),
                             device->inverted().mapRect(QRectF(rows.translated(l.rect.topLeft()))), Paint());
    }
    return true;
}

// ---- Nebula drift ----

namespace {

constexpr Color kGas[] = {0xFFD83CF0u, 0xFF7C4DFFu, 0xFF3D5AFEu, 0xFF18C8FFu, 0xFFFF4D9Au};

Color gas(int i) {
    // In C++ the remainder of a negative number is negative; adding 5 and taking it again wraps -1
    // to the last colour.
    return kGas[((i % 5) + 5) % 5];
}

}  // namespace

NebulaDriftPlate::NebulaDriftPlate()
    : TablePlate("nameplate.nebula"),
      twinkles_(620, 14, 1.0),
      glowPaint_(lightPaint()),
      streakPaint_(lightPaint()),
      headPaint_(lightPaint()) {
    // `paintMoving` sets just the width and the shader of this paint, so the stroke style and the
    // round ends have to be set here.
    streakPaint_.style = canvas::PaintStyle::Stroke;
    streakPaint_.strokeCap = canvas::StrokeCap::Round;
}

// Swings the opacity between 0.01 and 0.13, so the glow dims but does not go out.
double NebulaDriftPlate::pulse(double t) {
    return 0.07 + 0.06 * std::sin(0.6 * t);
}

// A flight starts every 7.5 of t and lasts 0.85 of it: t = 8 gives 0.5 / 0.85 = 0.59. Results
// above 1 mean the pause until the next flight, and `paintMoving` draws no streak then.
double NebulaDriftPlate::shootingProgress(double t) {
    const double k = std::floor(t / 7.5);
    return (t - 7.5 * k) / 0.85;
}

void NebulaDriftPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QRectF all = shape.rect();
    // How far from the right end an item sits, as a share; the power moves the crowd slightly to
    // the right.
    auto alongOf = [](int i) { return std::pow(hash01(621, i), 1.15); };
    // Clouds, wisps, filaments, dust and bright stars take their places from this one function, so
    // they follow the same band. The offsets in the calls (100, 200, 300, 400) give the layers
    // different places in it.
    auto cloudAt = [&](int i) {
        const double a = alongOf(i);
        const double x = w - (0.2 + 7 * a) * u;
        return QPointF(x, h * (0.5 + 1.2 * (fbm(622, x / (1.2 * u)) - 0.5) + 0.6 * (hash01(623, i) - 0.5)));
    };
    fillAcross(canvas, all, {0xFF040312u, 0xFF080723u, 0xFF0F0A2Cu});
    blurred(
        canvas, all,
        [&] {
            Paint p = paintOf(0xFF000000u);
            for (int i = 0; i < 40; ++i) {
                // Clouds in the far 55% of the band lose strength, down to 0.4 at its end, which
                // keeps the name's side dark.
                const double f = 1 - 0.6 * smoothstep(0.45, 1, alongOf(i));
                p.color = gas(i).withOpacity((0.18 + 0.2 * hash01(624, i)) * f);
                canvas.drawCircle(cloudAt(i), (0.4 + 0.6 * hash01(625, i)) * u * (0.6 + 0.4 * f), p);
            }
        },
        0.18 * h, std::nullopt, BlendMode::Plus);
    blurred(
        canvas, all,
        [&] {
            Paint p = paintOf(0xFF000000u);
            for (int i = 0; i < 60; ++i) {
                const QPointF c = cloudAt(i + 100);
                p.color = lighten(gas(i), 0.3)
                              .withOpacity((0.12 + 0.16 * hash01(626, i)) *
                                           (1 - 0.7 * smoothstep(0.45, 1, alongOf(i + 100))));
                const double L = (0.35 + 0.6 * hash01(627, i)) * u;
                canvas.save();
                canvas.translate(c.x(), c.y());
                // The angle comes from noise over x, so wisps near each other lean alike and look
                // like one flow.
                canvas.rotate((fbm(640, c.x() / (1.4 * u)) - 0.5) * 2.4);
                canvas.drawOval(QRectF(-L / 2, -0.14 * L, L, 0.28 * L), p);
                canvas.restore();
            }
        },
        0.06 * h, std::nullopt, BlendMode::Plus);
    blurred(
        canvas, all,
        [&] {
            for (int i = 0; i < 8; ++i) {
                const QPointF p0 = cloudAt(i + 200);
                const QPointF p1 = cloudAt(i + 230);
                const QPointF c = (p0 + p1) / 2 + QPointF(0.4 * u, -0.2 * h);
                Path path;
                path.moveTo(p0);
                path.quadraticBezierTo(c.x(), c.y(), p1.x(), p1.y());
                canvas.drawPath(path, strokeOf((0.6 + hash01(628, i)) * s,
                                               lighten(gas(i), 0.4).withOpacity(0.1 + 0.14 * hash01(629, i)),
                                               canvas::StrokeCap::Round));
            }
        },
        2 * s, std::nullopt, BlendMode::Plus);
    blurred(
        canvas, all,
        [&] {
            // These dark lanes are blended without `Plus`, as adding a dark colour could not dim
            // the gas beneath.
            for (int i = 0; i < 3; ++i) {
                const QPointF p0 = cloudAt(i + 300);
                const QPointF p1 = cloudAt(i + 320);
                const QPointF c = (p0 + p1) / 2 + QPointF(0, 0.15 * h);
                Path path;
                path.moveTo(p0);
                path.quadraticBezierTo(c.x(), c.y(), p1.x(), p1.y());
                canvas.drawPath(
                    path, strokeOf((0.1 + 0.08 * hash01(630, i)) * h, 0x7304020Eu, canvas::StrokeCap::Round));
            }
        },
        0.07 * h);
    // Stars come after the dust so that the lanes do not darken them.
    starfield(canvas, all, shape.controls(), int(std::lround(0.8 * w)), 631, s, 0.03);
    const QPointF core(w - 2.5 * u, 0.48 * h);
    blurred(
        canvas, all,
        [&] {
            canvas.drawOval(QRectF(core.x() - 1.2 * u, core.y() - 0.275 * h, 2.4 * u, 0.55 * h),
                            paintOf(0x59FF6FC8u));
            canvas.drawOval(QRectF(core.x() - 0.55 * u, core.y() - 0.14 * h, 1.1 * u, 0.28 * h),
                            paintOf(0x80FFE6F6u));
        },
        0.12 * h, std::nullopt, BlendMode::Plus);
    for (int i = 0; i < 5; ++i) {
        const QPointF p = cloudAt(i + 400);
        if (Twinkles::inButtons(shape, p)) {
            continue;
        }
        softGlow(canvas, p, lighten(gas(i), 0.6).withOpacity(0.55), 0.12 * h);
        canvas.drawCircle(p, 0.9 * s, paintOf(0xFFFFFFFFu));
    }
}

void NebulaDriftPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    // The pulse changes only the glow's strength: the glow made once at full strength is laid at it
    // (within a rounding step of the glow made at each strength).
    const QPointF centre(w - 2.2 * u, 0.45 * h);
    // `opacity` of this colour is what the kept glow is scaled by; the colour itself goes into the
    // glow in opaque form.
    const Color pulsing = rgbo(200, 120, 255, pulse(t));
    // The radius follows the shape's unit, so the kept glow is dropped when the size changes.
    if (pulseGlowSize_ != shape.size) {
        pulseGlow_.reset(1.8 * u);
        pulseGlowSize_ = shape.size;
    }
    // The callback paints round the origin and `draw` places the result at the centre. If it
    // returns false, the glow is painted directly at the current strength.
    if (!pulseGlow_.draw(
            canvas, centre, pulsing.opacity(),
            [&](canvas::Canvas& on) { softGlow(on, QPointF(0, 0), pulsing.opaque(), 1.8 * u); },
            BlendMode::Plus)) {
        softGlow(canvas, centre, pulsing, 1.8 * u, &glowPaint_);
    }
    twinkles_.paint(canvas, shape, t, 0.25);
    // The number of the flight. It seeds the starting point below, so a flight keeps its path
    // while it lasts and the next one takes another. The 7.5 must match `shootingProgress`.
    const double k = std::floor(t / 7.5);
    const double q = shootingProgress(t);
    if (q < 0 || q > 1) {
        return;
    }
    const QPointF A(w - (0.2 + 1.2 * hash01(632, std::int64_t(k))) * u, -0.05 * h);
    const QPointF AB(-2.1 * u, 0.95 * h);
    const QPointF head = A + q * AB;
    // The tail follows 0.3 of the path behind and waits at the start: at q = 0.2 the streak still
    // begins at A, at q = 0.5 it begins 0.2 along the way.
    const QPointF tail = A + std::max(0.0, q - 0.3) * AB;
    const double b = bump(q);
    streakPaint_.strokeWidth = 1.4 * s;
    streakPaint_.shader = linear(tail, head, {0x00FFFFFFu, rgbo(220, 230, 255, 0.95 * b)});
    canvas.drawLine(tail, head, streakPaint_);
    softGlow(canvas, head, Color(0xFFFFFFFFu).withOpacity(b), 5 * s, &headPaint_);
}

// ---- Moonlit tide ----

MoonlitTidePlate::MoonlitTidePlate()
    : TablePlate("nameplate.tide"),
      twinkles_(640, 8, 0.5),
      glitterPaint_(lightPaint()),
      beamPaint_(lightPaint()),
      lampPaint_(lightPaint()) {
    glitterPaint_.strokeCap = canvas::StrokeCap::Round;
    // `layBeam` accepts only a `Normal` blur, so another style here would send the beam down the
    // ordinary path.
    beamPaint_.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 2.5);
}

double MoonlitTidePlate::horizon(const PlateShape& shape) {
    return 0.6 * shape.height();
}

QPointF MoonlitTidePlate::moon(const PlateShape& shape) {
    return {shape.width() - 1.25 * shape.unit(), 0.24 * shape.height()};
}

QPointF MoonlitTidePlate::lamp(const PlateShape& shape) {
    // Level with the moon and 1.4 units to its left. The beam, the lamp's glow and the tower all
    // start from this point, so the light stays on the tower.
    return {shape.width() - 2.65 * shape.unit(), 0.24 * shape.height()};
}

// The beam shows during the half turn in which the sine is negative, and grows and shrinks with
// it: a unit of 50 and a sine of -0.5 give a reach of 60. Reaches of 1 or less count as no beam,
// which also spares `layBeam` a wedge without length.
double MoonlitTidePlate::beamReach(const PlateShape& shape, double t) {
    const double sigma = std::sin(0.8 * t);
    const double g = 2.4 * shape.unit() * std::abs(sigma);
    return g > 1 && sigma < 0 ? g : 0;
}

// Draws a blurred polygon filled with a linear gradient straight into the canvas's pixels:
// coverage, blur, then one colour lookup per pixel. `kept` holds the mask, the coverage and the
// ramp between calls. It returns false before changing a pixel whenever the paint, the map or the
// wedge is outside what it handles.
bool MoonlitTidePlate::layBeam(canvas::Canvas& canvas, std::span<const QPointF> wedge, QPointF from,
                               QPointF to, const canvas::Paint& paint, BeamPixels& kept) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    const std::optional<QTransform> device = plainDevice(canvas);
    const canvas::Shader* shader = paint.shader.get();
    if (raster == nullptr || !device || wedge.size() < 3 || !paint.maskFilter ||
        paint.maskFilter->style != canvas::BlurStyle::Normal || paint.colorFilter || paint.imageFilter ||
        paint.style != canvas::PaintStyle::Fill || !paint.antiAlias || shader == nullptr ||
        !shader->isValid() || shader->kind() != canvas::Shader::Kind::Linear ||
        !shader->inverseMatrix().isIdentity()) {
        return false;
    }
    const QPointF axis = to - from;
    const double length2 = QPointF::dotProduct(axis, axis);
    // Written as a negation so that a NaN is refused as well; the length is divided by further
    // down.
    if (!(length2 > 0)) {
        return false;
    }
    // The pixels the canvas composes into, as it maps them (an open layer's own).
    const QTransform toPixels = raster->pixelMatrix();
    bool invertible = false;
    const QTransform toShader = toPixels.inverted(&invertible) * shader->inverseMatrix();
    // The pixel map may scale and move but not turn, so that the blur stays aligned with the rows.
    // The map to the shader must be affine, or the place along the axis would not change by a
    // constant step.
    if (toPixels.type() > QTransform::TxScale || !invertible || toShader.type() > QTransform::TxShear) {
        return false;
    }
    // The canvas's reach of the blur and box of the blurred shape, the mask over all of that box.
    const double sx = paint.maskFilter->sigma * std::hypot(toPixels.m11(), toPixels.m21());
    const double sy = paint.maskFilter->sigma * std::hypot(toPixels.m12(), toPixels.m22());
    const int rx = canvas::blurReach(sx);
    const int ry = canvas::blurReach(sy);
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF& p : wedge) {
        const QPointF d = toPixels.map(p);
        // Checked before rounding to whole pixels, as a huge or NaN coordinate could not be turned
        // into an int.
        if (!(std::abs(d.x()) < 16384) || !(std::abs(d.y()) < 16384)) {
            return false;
        }
        left = std::min(left, d.x());
        right = std::max(right, d.x());
        top = std::min(top, d.y());
        bottom = std::max(bottom, d.y());
    }
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
    // Grown by the blur's reach on every side, so that the soft edge is not cut off.
    const QRect box = bounds.toAlignedRect().adjusted(-rx, -ry, rx, ry);
    if (box.isEmpty()) {
        return false;
    }
    // The mask image only grows. The beam changes its length from frame to frame, and a new image
    // for each length would be costly.
    if (kept.mask.width() < box.width() || kept.mask.height() < box.height()) {
        kept.mask = QImage(std::max(kept.mask.width(), box.width()),
                           std::max(kept.mask.height(), box.height()), QImage::Format_Alpha8);
        if (kept.mask.isNull()) {
            return false;
        }
    }
    // A view of the kept image the box's size, its rows the kept image's.
    QImage cover(kept.mask.bits(), box.width(), box.height(), kept.mask.bytesPerLine(),
                 QImage::Format_Alpha8);
    std::array<QPointF, 8> corners;
    if (wedge.size() > corners.size()) {
        return false;
    }
    // The mask's own pixel 0, 0 is the corner of the box, so the corners are moved by it.
    for (size_t i = 0; i < wedge.size(); ++i) {
        corners[i] = toPixels.map(wedge[i]) - QPointF(box.topLeft());
    }
    kept.coverage.reset(box.size());
    kept.coverage.add(std::span<const QPointF>(corners.data(), wedge.size()));
    for (int y = 0; y < box.height(); ++y) {
        kept.coverage.takeRow(y, cover.scanLine(y));
    }
    if (rx > 0 || ry > 0) {
        canvas::blurMask(cover, sx, sy);
    }
    // The gradient's colours along its axis as the shader looks them up (at 1024 places), at the
    // paint's opacity: a pixel takes the one at its place along the axis, which runs by a constant
    // step along a row.
    const float alpha = float(paint.color.opacity());
    // Index 1023 stands for the end of the axis, so dividing by 1023 puts the first entry on
    // `from` and the last on `to`. The paint's opacity is worked in here and need not be applied
    // per pixel.
    for (size_t i = 0; i < kept.ramp.size(); ++i) {
        kept.ramp[i] = shader->sampleShaderSpace(from + axis * (double(i) / 1023), nullptr).scaled(alpha);
    }
    const canvas::BlendMode mode = paint.blendMode;
    raster->composePixels(box, [&](QImage& pixels, QPoint topLeft) {
        // The share of the axis one pixel to the right covers: on a level axis 200 pixels long it
        // is 0.005, so a pixel centre 50 along has t = 0.25 and takes ramp entry 256.
        const double along = QPointF::dotProduct(QPointF(toShader.m11(), toShader.m12()), axis) / length2;
        for (int y = 0; y < pixels.height(); ++y) {
            const int dy = topLeft.y() + y;
            // `pixels` has its own corner within the box, so the mask is read at the difference of
            // the two.
            const uchar* m = cover.constScanLine(dy - box.top()) + (topLeft.x() - box.left());
            auto* dst = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            const double start =
                QPointF::dotProduct(toShader.map(QPointF(topLeft.x() + 0.5, dy + 0.5)) - from, axis) /
                length2;
            for (int x = 0; x < pixels.width(); ++x) {
                const uchar c = m[x];
                if (c == 0) {
                    continue;
                }
                // Beyond either end of the axis the end colour holds, which the blurred rim needs.
                const double t = std::clamp(start + along * x, 0.0, 1.0);
                const canvas::Premul& s = kept.ramp[size_t(t * 1023 + 0.5)];
                const canvas::Premul d = canvas::Premul::fromRgb(dst[x]);
                const float k = c / 255.0f;
                if (mode != canvas::BlendMode::Plus) {
                    dst[x] = canvas::blendCoverage(mode, s, d, k).toRgb();
                    continue;
                }
                // blendCoverage's sums for an added colour, without the call.
                const canvas::Premul full{std::min(1.0f, s.r + d.r), std::min(1.0f, s.g + d.g),
                                          std::min(1.0f, s.b + d.b), std::min(1.0f, s.a + d.a)};
                dst[x] = (k >= 1.0f ? full
                                    : canvas::Premul{d.r + (full.r - d.r) * k, d.g + (full.g - d.g) * k,
                                                     d.b + (full.b - d.b) * k, d.a + (full.a - d.a) * k})
                             .toRgb();
            }
        }
    });
    return true;
}

std::pair<double, double> MoonlitTidePlate::lampGlow(const PlateShape& shape, double t) {
    // The sixth power turns the cosine into a short flash; its negative half is cut to 0. The
    // radius goes from 0.08 to 0.33 of the height and the opacity from 0.5 to 1. The peak falls
    // where the sine in `beamReach` is 0, so the lamp flares while the beam has no length.
    const double f = std::pow(std::max(0.0, std::cos(0.8 * t)), 6);
    return {shape.height() * (0.08 + 0.25 * f), 0.5 + 0.5 * f};
}

// Paints from back to front: sky, stars, clouds, moon, sea, then the headland and the tower on it.
// The sea has to come after the moon's glow and the clouds, whose blur reaches below the horizon.
void MoonlitTidePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double hz = horizon(shape);
    const QPointF M = moon(shape);
    const double rm = 0.13 * h;
    const QPointF L = lamp(shape);
    const QRectF all = shape.rect();
    const QRectF sea(QPointF(0, hz), QPointF(w, h));

    // The sky reaches 1 below the horizon, so no seam shows where the sea begins.
    fillDown(canvas, QRectF(QPointF(0, 0), QPointF(w, hz + 1)), {0xFF040A18u, 0xFF0A1C36u, 0xFF1A3A5Eu},
             {0, 0.55, 1});
    softGlow(canvas, M, 0x336E9BE0u, 2.4 * h);
    // The last argument dims stars close to the moon: the factor is the distance over three moon
    // radii, so a star 1.5 radii away keeps half its strength.
    starfield(
        canvas, QRectF(0, 0, w, 0.9 * hz), shape.controls(), int(std::lround(0.3 * w)), 641, s, 0.015,
        [&](QPointF p) { return std::clamp(std::hypot(p.x() - M.x(), p.y() - M.y()) / (3 * rm), 0.0, 1.0); });
    blurred(
        canvas, all, [&] { canvas.drawCircle(M, 1.9 * rm, paintOf(0x669FC2FFu)); }, 5 * s);
    blurred(
        canvas, all,
        [&] {
            for (int i = 0; i < 6; ++i) {
                const QPointF c(w - (0.3 + 5.2 * hash01(642, i)) * u, (0.14 + 0.3 * hash01(643, i)) * h);
                const double ow = (1.1 + 1.4 * hash01(644, i)) * u;
                const double oh = (0.07 + 0.06 * hash01(645, i)) * h;
                const QRectF oval(c.x() - ow / 2, c.y() - oh / 2, ow, oh);
                const bool near = std::hypot(c.x() - M.x(), c.y() - M.y()) < 2 * u;
                // A pale oval slightly higher, then the dark one over it, leaves a lit rim along
                // the cloud's top; it is stronger within two units of the moon.
                canvas.drawOval(oval.translated(0, -0.02 * h),
                                paintOf(rgbo(140, 168, 214, near ? 0.6 : 0.35)));
                canvas.drawOval(oval, paintOf(0xE60B1A33u));
            }
        },
        1.8 * s);
    const QRectF disc(M.x() - rm, M.y() - rm, 2 * rm, 2 * rm);
    canvas.drawOval(
        disc, gradientPaint(radial(M + QPointF(-0.3 * rm, -0.3 * rm), {0xFFFFFFFFu, 0xFFEDF0F7u, 0xFFC7CEDDu},
                                   1.4 * rm, {0, 0.6, 1})));
    canvas.save();
    Path moonClip;
    moonClip.addOval(disc);
    // Blurred spots would otherwise spill over the moon's edge.
    canvas.clipPath(moonClip);
    blurred(
        canvas, disc,
        [&] {
            for (int i = 0; i < 5; ++i) {
                const QPointF c =
                    M + QPointF((hash01(646, i) - 0.5) * 1.2 * rm, (hash01(647, i) - 0.5) * 1.2 * rm);
                const double ow = (0.35 + 0.35 * hash01(648, i)) * rm;
                const double oh = (0.25 + 0.3 * hash01(649, i)) * rm;
                canvas.drawOval(QRectF(c.x() - ow / 2, c.y() - oh / 2, ow, oh), paintOf(0x669AA4B8u));
            }
        },
        0.8 * s);
    canvas.restore();
    fillDown(canvas, sea, {0xFF12304Fu, 0xFF081C33u, 0xFF040F1Eu}, {0, 0.5, 1});
    blurred(
        canvas, sea,
        [&] {
            for (int i = 0; i < 10; ++i) {
                // Depth of the wave row, from 0 at the horizon to 1 at the bottom. The power
                // crowds the rows near the horizon (the first is at 0.008, the last at 0.93), and
                // the wavelength, height and line widths grow with c to give distance.
                const double c = std::pow((i + 0.6) / 10, 1.7);
                const double lambda = (1.6 * c + 0.35) * u;
                const double A = (0.016 * c * c + 0.002) * h;
                // A row is broken into separate runs wherever the noise is low. The list starts
                // with one empty run, and a new one is opened only after a run with points, so
                // gaps do not pile up empty ones.
                std::vector<std::vector<QPointF>> lines(1);
                for (double x = -4; x <= w + 4; x += 2) {
                    if (fbm(690 + i, x / ((c + 0.5) * u), 3) > 0.42) {
                        lines.back().emplace_back(x, hz + c * (h - hz) +
                                                         A * std::sin(2 * kPi * x / lambda + 1.7 * i) +
                                                         0.4 * A * std::sin(x / (0.37 * lambda) + 2.9 * i));
                    } else if (!lines.back().empty()) {
                        lines.emplace_back();
                    }
                }
                const Paint shadow =
                    strokeOf((2 * c + 0.6) * s, rgbo(2, 8, 20, 0.25 * c + 0.3), canvas::StrokeCap::Round);
                Paint light = strokeOf((0.9 * c + 0.4) * s, 0xFFFFFFFFu, canvas::StrokeCap::Round);
                const Color dim = rgbo(90, 140, 200, 0.1 * c + 0.08);
                // The crests are brightest under the moon and fall to `dim` three units to either
                // side.
                light.shader = linear(QPointF(M.x() - 3 * u, 0), QPointF(M.x() + 3 * u, 0),
                                      {dim, rgbo(200, 220, 255, 0.25 * c + 0.35), dim});
                for (const auto& line : lines) {
                    // A single point makes no line.
                    if (line.size() < 2) {
                        continue;
                    }
                    const Path path = polyline(line);
                    // The shadow goes first and a little lower, so the light crest lies on its
                    // upper edge.
                    canvas.drawPath(path.shifted(QPointF(0, (1.2 * c + 0.5) * s)), shadow);
                    canvas.drawPath(path, light);
                }
            }
        },
        0.7 * s);
    blurred(
        canvas, sea,
        [&] {
            ellipseGlow(canvas, QPointF(M.x(), hz + 0.5 * (h - hz)), 0x40FFF1D0u, 1.6 * rm, 0.7 * (h - hz));
        },
        2 * s);
    Paint horizonLine = strokeOf(0.7 * s, 0xFFFFFFFFu);
    horizonLine.shader = linear(QPointF(0.4 * w, hz), QPointF(w, hz), {0x00A8CCFFu, 0x33A8CCFFu});
    canvas.drawLine(QPointF(0, hz), QPointF(w, hz), horizonLine);

    Path land;
    land.moveTo(L.x() - 0.7 * u, hz + 0.01 * h);
    // The inner power shifts the hump's top to the right: the sine peaks where r^1.6 = 0.5, at r =
    // 0.65, close to where the tower stands.
    for (int j = 0; j <= 16; ++j) {
        const double r = j / 16.0;
        land.lineTo(L.x() - 0.7 * u + 1.05 * u * r, hz - 0.085 * h *
                                                             std::pow(std::sin(kPi * std::pow(r, 1.6)), 0.8) *
                                                             (0.75 + 0.25 * fbm(655, 5 * r)));
    }
    land.lineTo(L.x() + 0.35 * u, hz + 0.01 * h);
    land.close();
    canvas.drawPath(
        land, gradientPaint(linear(QPointF(L.x() + 0.3 * u, hz - 0.09 * h), QPointF(L.x() - 0.5 * u, hz),
                                   {0xFF1E2E4Cu, 0xFF0A1424u, 0xFF050B16u})));

    // The tower's foot is above the horizon because it stands on the rise of the headland drawn
    // before it.
    const double yb = hz - 0.06 * h;
    const double yt = L.y() + 0.06 * h;
    const double lx = L.x();
    Path tower;
    tower.addPolygon(
        std::vector<QPointF>{
            {lx - 0.065 * h, yb}, {lx - 0.042 * h, yt}, {lx + 0.042 * h, yt}, {lx + 0.065 * h, yb}},
        true);
    // The tower and its bands share one gradient line, so light and shadow fall on both alike.
    const auto across = [&](std::vector<Color> colours) {
        return gradientPaint(
            linear(QPointF(lx - 0.065 * h, 0), QPointF(lx + 0.065 * h, 0), std::move(colours)));
    };
    canvas.drawPath(tower, across({0xFFE6ECF4u, 0xFFA6B2C4u, 0xFF4A5468u}));
    canvas.save();
    // The bands are drawn far wider than the tower; the clip cuts them to its tapering sides.
    canvas.clipPath(tower);
    const Paint bands = across({0xFFD0484Au, 0xFF9A2C2Cu, 0xFF4E1418u});
    for (int i = 0; i < 3; ++i) {
        const double P = yb - (0.12 + 0.3 * i) * (yb - yt);
        canvas.drawRect(QRectF(QPointF(lx - h, P - 0.045 * h), QPointF(lx + h, P)), bands);
    }
    canvas.restore();
    const Paint iron = paintOf(0xFF141C2Au);
    canvas.drawRect(QRectF(QPointF(lx - 0.068 * h, yt - 0.012 * h), QPointF(lx + 0.068 * h, yt + 0.008 * h)),
                    iron);
    canvas.drawRect(QRectF(QPointF(lx - 0.062 * h, yt - 0.032 * h), QPointF(lx + 0.062 * h, yt - 0.026 * h)),
                    iron);
    for (int k = -2; k <= 2; ++k) {
        const double xk = lx + 0.028 * h * k - 0.3 * s;
        canvas.drawRect(QRectF(QPointF(xk, yt - 0.03 * h), QPointF(xk + 0.6 * s, yt - 0.01 * h)), iron);
    }
    canvas.drawRect(
        QRectF(QPointF(lx - 0.034 * h, L.y() - 0.035 * h), QPointF(lx + 0.034 * h, yt - 0.012 * h)),
        gradientPaint(radial(L, {0xFFFFF8DCu, 0xFFFFD873u, 0xFFC9852Eu}, 0.06 * h)));
    canvas.drawLine(QPointF(lx, L.y() - 0.035 * h), QPointF(lx, yt - 0.012 * h),
                    strokeOf(0.5 * s, 0x99141C2Au));
    const double y0 = L.y() - 0.035 * h;
    Path roof;
    roof.moveTo(lx - 0.048 * h, y0);
    roof.quadraticBezierTo(lx - 0.04 * h, y0 - 0.05 * h, lx, y0 - 0.058 * h);
    roof.quadraticBezierTo(lx + 0.04 * h, y0 - 0.05 * h, lx + 0.048 * h, y0);
    roof.close();
    canvas.drawPath(roof, gradientPaint(linear(QPointF(lx - 0.05 * h, 0), QPointF(lx + 0.05 * h, 0),
                                               {0xFF3A4A66u, 0xFF141C2Au})));
    canvas.drawRect(QRectF(lx - 0.4 * s, y0 - 0.085 * h, 0.8 * s, 0.03 * h), iron);
}

void MoonlitTidePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double h = shape.height();
    const double s = shape.scale();
    const double hz = horizon(shape);
    const QPointF M = moon(shape);
    const double rm = 0.13 * h;
    const QPointF L = lamp(shape);
    // If the batch can be used, glitter and lamp glow are gathered in it and laid by one call near
    // the end; otherwise they are drawn one by one.
    const bool byHand = glows_.begin(canvas, shape.size, BlendMode::Plus);
    for (int j = 0; j < 9; ++j) {
        const double c = (j + 0.5) / 9;
        const double y = hz + std::pow(c, 1.2) * (h - hz);
        const double e = (1.2 * c + 0.7) * s;
        const double g = (7 * c + 3) * e;
        for (int i = 0; i < 4; ++i) {
            // Patches flicker faster with i, and the other terms shift their phases apart.
            // Squaring the noise makes bright moments rarer, and those under 0.04 are dropped.
            const double n = noise1(664, (1.4 + 0.5 * i) * t + 1.9 * j + 7 * i);
            const double o = n * n * (1 - 0.5 * c);
            if (o < 0.04) {
                continue;
            }
            // 4 * j + i numbers the patches without repeats as long as the inner loop has four
            // steps. The spread grows with c, so the moon's path widens towards the viewer.
            const double x = M.x() + 2 * (hash01(660, 4 * j + i) - 0.5) * rm * (1.8 * c + 0.35);
            if (byHand) {
                glows_.addSoftStill(QPointF(x, y), rgbo(225, 236, 255, 0.75 * o), g, 0.55 * e,
                                    glitterPaint_.color.opacity());
            } else {
                ellipseGlow(canvas, QPointF(x, y), rgbo(225, 236, 255, 0.75 * o), g, 0.55 * e,
                            &glitterPaint_);
            }
        }
    }
    const double g = beamReach(shape, t);
    if (g > 0) {
        const double sigma = std::sin(0.8 * t);
        const QPointF E = L + QPointF(-g, -0.03 * h);
        // The wedge is narrow at the lamp (0.012 of the height to either side) and wide at its end
        // (0.1). `layBeam` and the path below use the same corners, so the beam looks alike by
        // either route.
        const std::array<QPointF, 4> corners{QPointF(L.x(), L.y() - 0.012 * h),
                                             QPointF(E.x(), E.y() - 0.1 * h), QPointF(E.x(), E.y() + 0.1 * h),
                                             QPointF(L.x(), L.y() + 0.012 * h)};
        beamPaint_.shader = linear(L, E, {rgbo(255, 214, 140, 0.4 * std::abs(sigma)), 0x00FFC878u});
        if (!layBeam(canvas, corners, L, E, beamPaint_, beam_)) {
            Path wedge;
            wedge.addPolygon(std::vector<QPointF>(corners.begin(), corners.end()), true);
            canvas.drawPath(wedge, beamPaint_);
        }
    }
    const auto [radius, opacity] = lampGlow(shape, t);
    if (byHand) {
        glows_.addSoft(L, rgbo(255, 240, 190, opacity), radius, radius, lampPaint_.color.opacity());
        // Here the glitter reaches the canvas after the beam, while the other route draws it
        // before. The lights are added, so the order makes no visible difference.
        glows_.lay(canvas);
    } else {
        softGlow(canvas, L, rgbo(255, 240, 190, opacity), radius, &lampPaint_);
    }
    twinkles_.paint(canvas, shape, t, 0.3);
}

// ---- Synthwave ----

namespace {

constexpr Color kNeon = 0xFFFF4FD8u;

}  // namespace

SynthwavePlate::SynthwavePlate()
    : TablePlate("nameplate.synthwave"), gridPaint_(lightPaint()), twinkles_(680, 8, 0.45) {
    gridPaint_.style = canvas::PaintStyle::Stroke;
    // `layGrid` counts on flat ends: it treats a line as a plain rectangle that stops at the
    // plate's sides.
    gridPaint_.strokeCap = canvas::StrokeCap::Butt;
}

QPointF SynthwavePlate::vanish(const PlateShape& shape) {
    // The 0.62 is the horizon and stands in `gridLine` and `paintStill` too; the three must agree
    // or the rays would not meet at the horizon.
    return {shape.width() - 2.2 * shape.unit(), 0.62 * shape.height()};
}

std::pair<double, double> SynthwavePlate::gridLine(const PlateShape& shape, int i, double t) {
    const double h = shape.height();
    const double hz = 0.62 * h;
    const double f = frac(i / 8.0 + 0.18 * t);
    return {hz + std::pow(f, 2.2) * (h - hz), 0.15 + 0.8 * f};
}

void SynthwavePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double hz = 0.62 * h;
    const QPointF V = vanish(shape);
    const QPointF C(V.x(), V.y() - 0.03 * h);
    const double R = 0.46 * h;
    // Between l and o the lights along the horizon fade in, which keeps the left side calm behind
    // the name.
    const QPointF l(std::min(0.28 * w, 125.0), hz);
    const QPointF o(std::min(0.72 * w, 430.0), hz);
    const QRectF all = shape.rect();
    const QRectF ground(QPointF(0, hz), QPointF(w, h));

    fillDown(canvas, QRectF(0, 0, w, hz), {0xFF07021Au, 0xFF1C0842u, 0xFF4C1374u, 0xFFB4297Eu},
             {0, 0.45, 0.8, 1});
    starfield(canvas, QRectF(0, 0, w, 0.75 * hz), shape.controls(), int(std::lround(0.3 * w)), 681, s, 0.02);
    softGlow(canvas, C, 0x40FF2E88u, 2.2 * h);
    blurred(
        canvas, all, [&] { canvas.drawCircle(C, 1.18 * R, paintOf(0x8CFF4FA0u)); }, 6 * s);

    Path sun;
    sun.addCircle(C, R);
    Path cuts;
    // The ground is among the cuts, so the sun ends at the horizon.
    cuts.addRect(ground);
    double y = C.y() - 0.62 * R;
    for (int i = 0; i < 7; ++i) {
        // The slits grow thicker downwards, from 0.6 to 3.9 times the scale, with an even strip of
        // 0.11 R between them.
        const double sh = (0.6 + 0.55 * i) * s;
        cuts.addRect(QRectF(C.x() - R, y, 2 * R, sh));
        y += sh + 0.11 * R;
    }
    canvas.drawPath(
        Path::combine(canvas::PathOp::Difference, sun, cuts),
        gradientPaint(linear(QPointF(0, C.y() - R), QPointF(0, C.y() + 0.6 * R),
                             {0xFFFFF27Au, 0xFFFFB347u, 0xFFFF4F8Bu, 0xFFD0207Au}, {0, 0.35, 0.75, 1})));

    // The last factor lifts the ridge from nothing between 6.8 and 4.6 units from the right edge,
    // so the range has no cliff at its left end.
    const auto P = curve(
        [&](double x) {
            return hz - 0.36 * h * ridged(685, x / (1.25 * u), 3) * smoothstep(w - 6.8 * u, w - 4.6 * u, x);
        },
        w - 6.8 * u, w + 2, 1.5);
    // The silhouette goes half a unit below the horizon to close the seam; the ground painted
    // later covers the excess.
    canvas.drawPath(silhouette(P, hz + 0.5), gradientPaint(linear(QPointF(0, hz - 0.36 * h), QPointF(0, hz),
                                                                  {0xFF3A0E66u, 0xFF14042Cu})));
    const Paint flank = strokeOf(0.5 * s, 0x40FF6AD5u);
    // Every sixth point, 9 apart at the curve's step of 1.5. The lower ends are moved away from
    // the vanishing point, so the flanks seem to spread towards the viewer.
    for (size_t i = 0; i < P.size(); i += 6) {
        canvas.drawLine(P[i], QPointF(P[i].x() + 0.15 * (P[i].x() - V.x()), hz), flank);
    }
    const Path ridge = polyline(P);
    blurred(
        canvas, all,
        [&] {
            Paint glow = strokeOf(2.2 * s, 0xFFFFFFFFu);
            glow.shader = linear(l, o, {kNeon.withOpacity(0.3), kNeon});
            canvas.drawPath(ridge, glow);
        },
        1.8 * s, std::nullopt, BlendMode::Plus);
    Paint ridgeLine = strokeOf(0.8 * s, 0xFFFFFFFFu);
    ridgeLine.shader = linear(l, o, {0x4DFFB4EEu, 0xFFFFB4EEu});
    canvas.drawPath(ridge, ridgeLine);

    fillDown(canvas, ground, {0xFF16042Cu, 0xFF070114u});
    canvas.save();
    canvas.clipRect(ground);
    const auto rays = [&] {
        const double a = std::min(0.28 * w, 120.0);
        const double e = std::min(0.7 * w, 420.0);
        Paint line = strokeOf(s, kNeon);
        // More rays go left than right because the vanishing point is near the right edge. Their
        // lower ends are 0.55 units apart and their strength depends on where they end, so those
        // under the name vanish.
        for (int i = -40; i <= 12; ++i) {
            const QPointF end(V.x() + 0.55 * u * i, h);
            line.color = kNeon.withOpacity(0.55 * smoothstep(a, e, end.x()));
            canvas.drawLine(V, end, line);
        }
    };
    // The same rays twice: a blurred glow first, the sharp lines over it.
    blurred(canvas, ground, rays, 1.5 * s, std::nullopt, BlendMode::Plus);
    rays();
    canvas.restore();
    blurred(
        canvas, all,
        [&] {
            canvas.drawRect(QRectF(QPointF(l.x(), hz - 0.04 * h), QPointF(w, hz + 0.04 * h)),
                            gradientPaint(linear(l, o, {0x00FF4FB8u, 0x66FF4FB8u})));
        },
        3 * s, std::nullopt, BlendMode::Plus);
    Paint horizonLine = strokeOf(1.1 * s, 0xFFFFFFFFu);
    horizonLine.shader = linear(l, o, {0x00FFC2F0u, 0xFFFFD6F6u});
    canvas.drawLine(l, QPointF(w, hz), horizonLine);
}

namespace {

// The engine's additive blend of n source pixels under a coverage (0..255): the sum, then (below
// 255) a mix of it and the pixel by the coverage, four pixels at a time with its byte arithmetic.
void addCovered(quint32* out, const quint32* src, int n, quint32 cover) {
    int x = 0;
    // Full coverage needs no mixing, so the saturated sum is the result.
    if (cover == 255) {
        for (; x + 4 <= n; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(out + x);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x))));
        }
        for (; x < n; ++x) {
            out[x] = canvas::addSaturated(out[x], src[x]);
        }
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_set1_epi16(short(cover));
    const __m128i b = _mm_set1_epi16(short(255 - cover));
    for (; x + 4 <= n; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(out + x);
        const __m128i d = _mm_loadu_si128(at);
        // The sum is clamped before it is mixed by the coverage. With 200 on the canvas, 100 added
        // and a cover of 128, the sum stops at 255 and the result is (255 * 128 + 200 * 127) /
        // 255, about 228.
        const __m128i sum = _mm_adds_epu8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
        _mm_storeu_si128(at, _mm_packus_epi16(interpolate255Lanes(_mm_unpacklo_epi8(sum, zero), a,
                                                                  _mm_unpacklo_epi8(d, zero), b),
                                              interpolate255Lanes(_mm_unpackhi_epi8(sum, zero), a,
                                                                  _mm_unpackhi_epi8(d, zero), b)));
    }
    // The up to three pixels left over take the scalar form of the same steps.
    for (; x < n; ++x) {
        out[x] = canvas::interpolate255(canvas::addSaturated(out[x], src[x]), cover, out[x], 255 - cover);
    }
}

}  // namespace

// Lays the sixteen grid strokes straight into the canvas's pixels from one shaded row of the ramp.
// `paintMoving` must have set `gridRamp_` first. True means the grid is done, also when none of it
// is visible; false means nothing was drawn.
bool SynthwavePlate::layGrid(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr || !plainDevice(canvas)) {
        return false;
    }
    const QTransform m = raster->pixelMatrix();
    // Mirrored or turned maps are refused, as the code below takes left < right and top < bottom
    // for granted.
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0)) {
        return false;
    }
    const double w = shape.width();
    const double s = shape.scale();
    // The lines are added (the paint is a light's). The engine lays a straight line along the rows as
    // the rectangle its butt-capped stroke covers, its edges in 65536ths of a pixel, a pixel's coverage
    // 255 times the share of it inside, rounded down.
    const auto fixed = [](double v) { return std::int64_t(std::floor(v * 65536)); };
    const auto pixelOf = [](std::int64_t v) { return int(v >> 16); };
    // The part of a pixel between two edges, in 65536ths: a line from 2.25 to 3.5 covers 49152 of
    // pixel 2 and 32768 of pixel 3.
    const auto overlap = [](std::int64_t from, std::int64_t to, int pixel) {
        return std::clamp<std::int64_t>(
            std::min(to, (std::int64_t(pixel) + 1) << 16) - std::max(from, std::int64_t(pixel) << 16), 0,
            65536);
    };
    const std::int64_t left = fixed(m.dx());
    const std::int64_t right = fixed(m.dx() + w * m.m11());
    const int first = pixelOf(left);
    // The right edge is exclusive: one lying exactly on 400 makes 399 the last column.
    const int last = pixelOf(right - 1);
    if (right <= left || last - first >= 16384) {
        return false;
    }
    if (rampDevice_ != m || rampFrom_ != first || rampPixels_.size() != size_t(last - first + 1)) {
        // One row of the ramp as the canvas shades it across these columns: every line is a run of it.
        QImage row(last - first + 1, 1, QImage::Format_ARGB32_Premultiplied);
        if (row.isNull()) {
            return false;
        }
        row.fill(0);
        {
            canvas::RasterCanvas on(row);
            // Keeps the canvas's scale and fraction across but shifts the first column to 0, so
            // the ramp is sampled at the same places as on the plate.
            on.transform(QTransform(m.m11(), 0, 0, 1, m.dx() - first, 0));
            Paint ramp = Paint::fill(0xFFFFFFFFu);
            ramp.shader = gridRamp_;
            // Larger than the row on all sides, so no pixel is covered in part; the plate's edges
            // are handled in `compose`.
            on.drawRect(QRectF(-w, -1, 3 * w, 3), ramp);
        }
        const auto* bits = reinterpret_cast<const quint32*>(row.constBits());
        rampPixels_.assign(bits, bits + row.width());
        rowPixels_.assign(rampPixels_.size(), 0);
        rampDevice_ = m;
        rampFrom_ = first;
    }
    // The columns the ramp shows in.
    int from = 0;
    int to = int(rampPixels_.size()) - 1;
    while (from <= to && rampPixels_[size_t(from)] == 0) {
        ++from;
    }
    while (to >= from && rampPixels_[size_t(to)] == 0) {
        --to;
    }
    // The whole ramp rounds to clear here, so there is nothing to add.
    if (from > to) {
        return true;
    }
    // A line as a band of rows: its edges in 65536ths of a pixel and its opacity in 256ths, where
    // 256 is full.
    struct Stroke {
        std::int64_t top;
        std::int64_t bottom;
        quint32 strength;
    };
    std::array<Stroke, 16> strokes;
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    for (int i = 0; i < 8; ++i) {
        const auto [y, k] = gridLine(shape, i, t);
        const double f = (k - 0.15) / 0.8;
        // First the wide, weak glow at about a quarter of the strength, then the thin bright core.
        // `paintMoving` repeats these numbers for its own lines, and they must stay equal.
        const double widths[2] = {(2.2 + 3 * f) * s, (0.6 + 1.1 * f) * s};
        const double strengths[2] = {0x40 / 255.0 * k, k};
        for (int j = 0; j < 2; ++j) {
            Stroke& stroke = strokes[size_t(2 * i + j)];
            stroke.top = fixed(m.dy() + (y - widths[j] / 2) * m.m22());
            stroke.bottom = fixed(m.dy() + (y + widths[j] / 2) * m.m22());
            // The engine's opacity, in 256ths.
            stroke.strength = quint32(std::clamp(std::lround(strengths[j] * 256), 0L, 256L));
            top = std::min(top, stroke.top);
            bottom = std::max(bottom, stroke.bottom);
        }
    }
    if (bottom <= top) {
        return true;
    }
    // A QRect built from two points includes both, hence bottom - 1.
    const QRect rect(QPoint(first + from, pixelOf(top)), QPoint(first + to, pixelOf(bottom - 1)));
    const auto compose = [&](QImage& pixels, QPoint topLeft) {
        const int x0 = std::max(rect.left(), topLeft.x());
        const int x1 = std::min(rect.right(), topLeft.x() + pixels.width() - 1);
        // The first and last columns may be covered in part.
        const std::int64_t edgeLeft = overlap(left, right, first);
        const std::int64_t edgeRight = overlap(left, right, last);
        for (const Stroke& stroke : strokes) {
            if (stroke.strength == 0 || stroke.bottom <= stroke.top) {
                continue;
            }
            // The ramp the engine makes at an opacity: every channel of the full one scaled by it.
            const quint32 k = stroke.strength;
            for (int x = x0; x <= x1; ++x) {
                // Two channels are scaled in one multiplication. 255 * 256 + 128 is below 65536,
                // so none spills into its neighbour; at k = 256 the pixel comes back unchanged,
                // and 200 at k = 128 gives 100.
                const quint32 p = rampPixels_[size_t(x - first)];
                rowPixels_[size_t(x - first)] = ((((p & 0xFF00FFu) * k + 0x800080u) >> 8) & 0xFF00FFu) |
                                                ((((p >> 8) & 0xFF00FFu) * k + 0x800080u) & 0xFF00FF00u);
            }
            const int r0 = std::max(pixelOf(stroke.top), topLeft.y());
            const int r1 = std::min(pixelOf(stroke.bottom - 1), topLeft.y() + pixels.height() - 1);
            for (int r = r0; r <= r1; ++r) {
                const std::int64_t cy = overlap(stroke.top, stroke.bottom, r);
                const auto cover = quint32((255 * cy) >> 16);
                if (cover == 0) {
                    continue;
                }
                // Both pointers are shifted so that they can be indexed by the device column x.
                auto* out = reinterpret_cast<quint32*>(pixels.scanLine(r - topLeft.y())) - topLeft.x();
                const quint32* src = rowPixels_.data() - first;
                int from = x0;
                int to = x1;
                // The first and last columns, covered in part, one by one; the run between at once.
                for (const int edge : {first, last}) {
                    // When first and last are the same column, the first turn moves `from` past it
                    // and this test fails on the second, so it is not added twice.
                    if (edge >= from && edge <= to) {
                        const auto c =
                            quint32((255 * (((edge == first ? edgeLeft : edgeRight) * cy) >> 16)) >> 16);
                        addCovered(out + edge, src + edge, 1, c);
                        if (edge == from) {
                            ++from;
                        } else if (edge == to) {
                            --to;
                        }
                    }
                }
                if (from <= to) {
                    addCovered(out + from, src + from, to - from + 1, cover);
                }
            }
        }
    };
    raster->composePixels(rect, std::ref(compose));  // by reference: copied onto the heap otherwise
    return true;
}

void SynthwavePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double s = shape.scale();
    // Every line's ramp is the full-strength one along x scaled by its strength: one ramp, laid at
    // the strength as opacity (within a rounding step of a ramp made at each strength).
    if (!gridRamp_ || gridRampWidth_ != w) {
        gridRamp_ = linear(QPointF(std::min(0.3 * w, 130.0), 0), QPointF(std::min(0.75 * w, 440.0), 0),
                           {kNeon.withOpacity(0), kNeon.withOpacity(0.3), kNeon}, {0, 0.6, 1});
        gridRampWidth_ = w;
        // The key that `layGrid` checks does not include the ramp itself, so the shaded row has to
        // be dropped here when the ramp changes.
        rampPixels_.clear();
    }
    if (!layGrid(canvas, shape, t)) {
        gridPaint_.shader = gridRamp_;
        for (int i = 0; i < 8; ++i) {
            const auto [y, k] = gridLine(shape, i, t);
            // f is recovered from the strength and widens both strokes towards the viewer, with
            // the same numbers as in `layGrid`.
            const double f = (k - 0.15) / 0.8;
            gridPaint_.strokeWidth = (2.2 + 3 * f) * s;
            gridPaint_.color = Color(0xFFFFFFFFu).withOpacity(0x40 / 255.0 * k);
            canvas.drawLine(QPointF(0, y), QPointF(w, y), gridPaint_);
            gridPaint_.strokeWidth = (0.6 + 1.1 * f) * s;
            gridPaint_.color = Color(0xFFFFFFFFu).withOpacity(k);
            canvas.drawLine(QPointF(0, y), QPointF(w, y), gridPaint_);
        }
    }
    twinkles_.paint(canvas, shape, t, 0.35);
}

// The factories hand the plate over as a `NameplateArt`, owned by the caller, so code that shows
// plates need not know the class.
std::unique_ptr<NameplateArt> makeAuroraVeilPlate() {
    return std::make_unique<AuroraVeilPlate>();
}
std::unique_ptr<NameplateArt> makeNebulaDriftPlate() {
    return std::make_unique<NebulaDriftPlate>();
}
std::unique_ptr<NameplateArt> makeMoonlitTidePlate() {
    return std::make_unique<MoonlitTidePlate>();
}
std::unique_ptr<NameplateArt> makeSynthwavePlate() {
    return std::make_unique<SynthwavePlate>();
}

}  // namespace zt::cosmetics
