#pragma once
// The smallest layer of the cosmetics' drawing kit: ready-made paints, a blur mask, polar placement,
// a deterministic integer hash with value noise on top of it, a colour-ramp lookup, two shaping
// functions, the scale rule of full-card scenes and four unit shapes stamped at any place and turn.
//
//     const double jitter = hashRange(i, 17, -0.2, 0.2);            // the same on every client
//     const double flicker = 0.75 + 0.25 * noise1(1, 6 * t);
//     drawUnit(canvas, unitSparkle(), paint, polar(centre, a, ring), a, 3.0);
//
// Every random-looking choice of a painter comes from `hash01` or `noise1` with a fixed seed, so a
// cosmetic draws the same frame at the same time everywhere; both are bit-exact by definition
// (unsigned 32-bit arithmetic, a MurmurHash3 finaliser). Nothing here keeps state but the unit paths,
// built on first use per thread and never changed. Pure functions allocate nothing. Any thread.

#include <QPointF>
#include <QSizeF>
#include <cmath>
#include <cstdint>
#include <span>

#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/filters.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

// A new anti-aliased fill paint: opaque black, source-over.
canvas::Paint fillPaint();
// A new anti-aliased stroke paint of `width` (butt caps, miter joins).
canvas::Paint strokePaint(double width = 1.0);
// A `strokePaint` of width 1 with round caps, and round joins when `roundJoin`.
canvas::Paint roundStroke(bool roundJoin = false);
// A fill paint with the additive "plus" blend mode.
canvas::Paint lightPaint();
// The outline (winding) of `path` stroked with `paint`'s width, caps, joins and miter limit, made in
// local units as the raster engine makes it for a stroke over one device pixel wide.
canvas::Path strokeOutlineOf(const canvas::Path& path, const canvas::Paint& paint);
// `paint` with the additive "plus" blend mode.
inline canvas::Paint plusBlend(canvas::Paint paint) {
    paint.blendMode = canvas::BlendMode::Plus;
    return paint;
}
// A normal-style blur mask of `sigma` logical pixels.
canvas::MaskFilter glow(double sigma);

inline QPointF polar(QPointF centre, double angle, double distance) {
    return {centre.x() + std::cos(angle) * distance, centre.y() + std::sin(angle) * distance};
}

// The hash before scaling: i and seed enter as their low 32 bits (negative indices wrap).
constexpr std::uint32_t hashBits(std::int64_t i, std::int64_t seed) {
    std::uint32_t h = std::uint32_t(i) * 668265261u + std::uint32_t(seed) * 374761393u + 1013904242u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// In [0, 1); never 1.
constexpr double hash01(std::int64_t i, std::int64_t seed) {
    return double(hashBits(i, seed)) / 4294967296.0;
}

constexpr double hashRange(std::int64_t i, std::int64_t seed, double lo, double hi) {
    return lo + (hi - lo) * hash01(i, seed);
}

inline double frac(double x) {
    return x - std::floor(x);
}

// Smooth value noise in [0, 1): through hash01(k, seed) at every integer k with zero slope there.
inline double noise1(std::int64_t seed, double x) {
    const double fk = std::floor(x);
    const auto k = std::int64_t(fk);
    const double f = x - fk;
    const double a = hash01(k, seed);
    const double b = hash01(k + 1, seed);
    const double s = f * f * (3 - 2 * f);
    return a + (b - a) * s;
}

// The colour at t (clamped to 0..1) along `colors` (at least two), each channel blended linearly.
canvas::Color rampAt(std::span<const canvas::Color> colors, double t);

// The common scale of full-card scenes: min side / 340, within 0.4..1.6.
double sceneScale(QSizeF size);

// sin²(πx) inside (0, 1), else 0.
inline double bump(double x) {
    if (!(x > 0 && x < 1)) {
        return 0;
    }
    const double s = std::sin(M_PI * x);
    return s * s;
}

// Draws `path` translated to `centre`, turned by `angle` and scaled by (scale, scaleY); a negative
// scaleY mirrors. Stroke widths and blurs of the paint scale with the shape.
void drawUnit(canvas::Canvas& canvas, const canvas::Path& path, const canvas::Paint& paint, QPointF centre,
              double angle, double scale);
void drawUnit(canvas::Canvas& canvas, const canvas::Path& path, const canvas::Paint& paint, QPointF centre,
              double angle, double scale, double scaleY);

// Unit shapes (radius 1, closed, shared): a four-point star with tips on the axes; a leaf and a
// notched cherry petal standing on the origin with their tips at (0, −1); a heart with its point at
// (0, 0.75).
const canvas::Path& unitSparkle();
const canvas::Path& unitLeaf();
const canvas::Path& unitPetal();
const canvas::Path& unitHeart();

// A packed 0xAARRGGBB vertex colour as the batches store it (signed 32-bit).
constexpr std::int32_t packed(canvas::Color c) {
    return std::int32_t(c.argb);
}
// The alpha byte of opacity a (0..1 expected): the integer part of a × 255 + 0.5, at most 255.
inline int alphaOf(double a) {
    if (!(a > 0)) {
        return 0;
    }
    return std::min(255, int(a * 255.0 + 0.5));
}

}  // namespace zt::cosmetics
