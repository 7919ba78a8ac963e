#include "core/cosmetics/borders/ember_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

template <size_t N>
std::vector<Color> listOf(const std::array<Color, N>& colours) {
    return {colours.begin(), colours.end()};
}

}  // namespace

const FirePalette& emberPalette() {
    static const FirePalette palette{
        .flame = {0x00500A02, 0xFF8E1604, 0xFFE23E0C, 0xFFFF8A1E, 0xFFFFCF66, 0xFFFFF4D8},
        .coals = {0xFF3B0A03, 0xFF7A1806, 0xFF2E0802, 0xFF8C2208, 0xFF45100A, 0xFF6A1405, 0xFF3B0A03},
        .shimmer = {0x00FF6A12, 0xE6FFA23A, 0x00FF5A10, 0xB3FF7A1E, 0x00FF6A12, 0xFFFFC05A, 0x33FF6A12,
                    0x00FF6A12},
        .backGlow = 0xFFFF500A,
        .lineGlow = 0xFFFF8228,
        .innerGlow = 0xFFFF963C,
        .wobble = 1.0,
    };
    return palette;
}

EmberBorder::EmberBorder(const FirePalette& palette)
    : palette_(palette),
      backGlowPaint_(strokePaint()),
      coalsPaint_(strokePaint()),
      shimmerPaint_(plusBlend(strokePaint())),
      innerGlowPaint_(strokePaint()),
      hazePaint_(fillPaint()),
      linePaint_(plusBlend(strokePaint())),
      batchPaint_(lightPaint()),
      trailPaint_(lightPaint()),
      knockOutPaint_(fillPaint()),
      flameRamp_(listOf(palette.flame), 0.2),
      bodyRamp_(listOf(palette.flame), 0.42),
      bodyBatch_(bodyRamp_),
      flameBatch_(flameRamp_),
      trail_(7) {
    knockOutPaint_.blendMode = canvas::BlendMode::DstOut;
}

void EmberBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, g = m.gap;
    detailed_ = r >= 30;
    const int n = detailed_ ? 18 : 10;
    sites_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        sites_[size_t(k)] = kTwoPi * (k + 0.6 * hash01(k, 60)) / n;
    }
    tongues_ = detailed_ ? 14 : 6;
    heightMax_ = std::min(0.62 * r + 2, 0.75 * r + 4 - g - w);
    fadeRadius_ = 1.75 * r + 4;
    fadeWidth_ = std::max(0.35 * heightMax_, 2.0);

    const double edge = r + g;
    knockOutPaint_.shader = Shader::radial(QPointF(0, 0), edge, {0xFF000000, 0xFF000000, 0x00000000},
                                           {0, std::max(0.0, (r - 2.5) / edge), 1});
    backGlowPaint_.strokeWidth = 2.2 * w;
    backReach_ = 1.5 * w + 1.5;
    hazePaint_.maskFilter = glow(0.22 * r + 1.5);
    coalsPaint_.strokeWidth = w;
    coalsPaint_.shader = Shader::sweep(QPointF(0, 0), listOf(palette_.coals));
    coalsPaint_.color = 0xFFFFFFFF;
    shimmerPaint_.strokeWidth = 0.42 * w;
    shimmerPaint_.shader = Shader::sweep(QPointF(0, 0), listOf(palette_.shimmer));
    linePaint_.strokeWidth = 0.7 * w;
    lineReach_ = 0.35 * w + 0.4;
    innerGlowPaint_.strokeWidth = std::max(0.35 * w, 0.7);
    innerReach_ = 0.4 * w + 0.4;
}

void EmberBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double ring = m().ring();
    const double flicker = 0.75 + 0.25 * noise1(1, 6 * t);
    backGlowPaint_.color = palette_.backGlow.withOpacity(0.7 * flicker);
    SoftRing::glowOf(canvas, centre, backGlowPaint_, ring, backReach_);
    hazePaint_.color = palette_.backGlow.withOpacity(0.26 * flicker);
    canvas.drawCircle(centre - QPointF(0, 0.82 * ring), 0.38 * m().radius, hazePaint_);
}

void EmberBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double r = m().radius, w = m().width, ring = m().ring();
    innerGlowPaint_.color = palette_.innerGlow.withOpacity(0.45 + 0.2 * noise1(2, 5 * t));
    SoftRing::glowOf(canvas, centre, innerGlowPaint_, r - 0.2 * innerGlowPaint_.strokeWidth, innerReach_);

    const double half = 1.8 * r + 8;
    canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);
    spunRing(canvas, centre, coalsPaint_, ring, kTwoPi * t / 40);
    shimmerPaint_.color = Color(0xFFFFFFFF).withOpacity(0.7 + 0.3 * noise1(4, 3 * t));
    spunRing(canvas, centre, shimmerPaint_, ring, -kTwoPi * t / 7);
    spunRing(canvas, centre, shimmerPaint_, ring, kTwoPi * t / 11 + 2);
    linePaint_.color = palette_.lineGlow.withOpacity(0.55 + 0.2 * noise1(5, 4 * t));
    SoftRing::glowOf(canvas, centre, linePaint_, ring - 0.1 * w, lineReach_);

    bodyBatch_.begin(canvas, batchPaint_);
    tongues(centre, t);
    bodyBatch_.flush();

    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), r + m().gap, knockOutPaint_);
    canvas.restore();

    sparks(canvas, centre, t);
    canvas.restore();
}

EmberBorder::Tongue EmberBorder::tongue(QPointF centre, int k, int i, double t) const {
    const double w = m().width, ring = m().ring();
    const int n = int(sites_.size());
    const double site = sites_[size_t(k)];
    const double f = 0.25 + 0.75 * std::pow(0.5 + 0.5 * std::cos(site + M_PI / 2), 1.3);
    const double life = (0.6 + 0.28 * hash01(k, 90)) * (0.8 + 0.3 * f);
    double o = t / life + (i + hash01(k, 91)) / tongues_;
    const double cycle = std::floor(o);
    o -= cycle;
    const std::int64_t h = 131 * std::int64_t(k) + 17 * std::int64_t(cycle) + i;
    const double angle = site + (kTwoPi / n) * 0.45 * (hash01(h, 92) - 0.5);
    const double low = std::max(std::sin(angle), 0.0);
    const double c = std::cos(angle);
    const double side = std::abs(c) <= 0.05 ? (hash01(h, 96) >= 0.5 ? 1 : -1) : (c > 0 ? 1 : -1);
    const double noise = 0.62 + 0.58 * noise1(93, 2.4 * (t - o * life) + 1.9 * k);
    const double height = heightMax_ * (1.15 * f * f + 0.35) * noise * std::pow(1 - low, 1.6);
    const double drift = (0.55 + 0.7 * low) * w * (0.8 + 0.4 * noise);
    const double bend = 0.85 * low;
    const double lean = hash01(h, 95) - 0.5;
    auto point = [&](double p) {
        const double e = std::pow(p, 1.3);
        const QPointF base =
            polar(centre, angle - side * bend * e, ring + 0.1 * w + drift * (1 - (1 - p) * (1 - p)));
        const double sway =
            ((noise1(k + 94, 2.3 * t - 2.2 * p + 1.7 * k) - 0.5) * 2 * w * 1.3 * palette_.wobble +
             0.5 * w * lean) *
            e;
        return base + QPointF(sway, -height * std::pow(p, 1.55));
    };
    Tongue tongue;
    tongue.head = point(o);
    const QPointF ahead = point(std::min(o + 0.04, 1.0)) - tongue.head;
    tongue.heading = std::hypot(ahead.x(), ahead.y()) < 1e-6 ? -M_PI / 2 : std::atan2(ahead.y(), ahead.x());
    tongue.size = (1.2 + 1.45 * f) * w * std::pow(1 - o, 1.05) * std::min(5 * o + 0.6, 1.0);
    tongue.height = height;
    const QPointF fromCentre = tongue.head - centre;
    const double fade = std::clamp(
        (std::hypot(fromCentre.x(), fromCentre.y()) + 0.7 * tongue.size - (fadeRadius_ - fadeWidth_)) /
            fadeWidth_,
        0.0, 1.0);
    const double birth = std::min(o / 0.06, 1.0);
    tongue.ramp = std::pow(1 - o, 0.95) * (0.8 + 0.2 * f);
    tongue.alpha = (detailed_ ? 0.5 : 0.62) * birth * std::pow(1 - o, 0.35) * (1 - fade);
    tongue.stretch = 1.2 + 2.1 * o;
    tongue.progress = o;
    tongue.weight = f;
    return tongue;
}

void EmberBorder::tongues(QPointF centre, double t) {
    const int n = int(sites_.size());
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < tongues_; ++i) {
            const Tongue g = tongue(centre, k, i, t);
            bodyBatch_.add(g.head, g.size, g.ramp, g.alpha, g.heading, g.stretch);
            const double o = g.progress;
            if (detailed_ && o < 0.45) {
                bodyBatch_.add(g.head, 0.6 * g.size, 1,
                               (1 - o / 0.45) * 0.34 * std::min(o / 0.06, 1.0) * (0.5 + 0.5 * g.weight),
                               g.heading, 1.4);
            }
        }
    }
}

void EmberBorder::sparks(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double start = m().ring() + 0.5 * w;
    flameBatch_.begin(canvas, batchPaint_);
    for (int i = 0; i < 6; ++i) {
        const double life = 1 + 0.5 * hash01(i, 68);
        const double u = (t + 0.37 * i) / life;
        const double cycle = std::floor(u);
        const auto o = std::int64_t(cycle);
        const double age = (u - cycle) * life;
        const double phi = -M_PI / 2 + 1.9 * (hash01(97 * i + o, 69) - 0.5);
        const QPointF from = centre + QPointF(std::cos(phi), std::sin(phi)) * start;
        int count = 0;
        for (int j = 0; j < 7; ++j) {
            const double v = age - 0.022 * j;
            if (v < 0) {
                break;
            }
            points_[size_t(j)] = from + QPointF((noise1(o + 70, 2.5 * v + 3 * i) - 0.5) * 1.6 * w * v,
                                                -3 * w * (1 - std::exp(-v / 0.5)));
            count = j + 1;
        }
        const double q = age / life;
        const double alpha = std::min(age / 0.08, 1.0) * (1 - q);
        const double ramp = 1 - 0.7 * q;
        if (trail_.build(points_, count, 0.36 * w, 0.5, 1.1)) {
            trailPaint_.color = rampAt(palette_.flame, ramp).withOpacity(alpha);
            canvas.drawPath(trail_.path(), trailPaint_);
        }
        flameBatch_.add(points_[0], 0.55 * w, ramp, 0.8 * alpha);
    }
    flameBatch_.flush();
}

}  // namespace zt::cosmetics
