// The comic bubble ("bubble.comic").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Both components of a unit diagonal: build() multiplies it by 1.5 to shift the burst centre about
// 1.06 right and 1.06 up.
constexpr double kRootHalf = 0.7071067811865476;

// The floor keeps the result from 0 up to m for negative x too, where fmod would return a
// negative: x = -1 with m = 8 gives 7.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

// Eleven spikes of irregular spacing and length, the first near straight up.
canvas::Path star(double outer, double inner, int seed) {
    std::vector<QPointF> points;
    for (int i = 0; i < 22; ++i) {
        // The shift is under half a step while hash01 stays within 0 to 1, so the angles keep
        // rising and the outline can't fold back on itself.
        const double a = (i + 0.44 * hash01(i, seed) - 0.22) * 2 * M_PI / 22 - M_PI / 2;
        const double radius = i % 2 == 0 ? outer * (0.8 + 0.2 * hash01(i, seed + 1)) : inner;
        points.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    canvas::Path path;
    path.addPolygon(points, true);
    return path;
}

}  // namespace

ComicBubble::ComicBubble() : fill_(fillPaint()) {}

// Repeats every 8 units of t: up to 1.12 at 0.16, back to 1 by 0.3, held to 0.92, gone at 1.15.
// For t = 8.08, m is 0.08 and the result about 0.79.
double ComicBubble::popAt(double t) {
    const double m = positiveMod(t, 8);
    // Written as a negation so that a NaN time also gives 0.
    if (!(m <= 1.15)) {
        return 0;
    }
    if (m < 0.16) {
        return 1.12 * std::sin(m / 0.16 * M_PI / 2);
    }
    if (m < 0.3) {
        return 1.12 - 0.12 * bubble::smoothstep((m - 0.16) / 0.14);
    }
    if (m < 0.92) {
        return 1;
    }
    return 1 - bubble::smoothstep((m - 0.92) / 0.23);
}

// Every paint method calls this first, since the paths, dark_ and the burst's place are set only
// in build().
void ComicBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void ComicBubble::build(const BubbleShape& shape) {
    const Perimeter p(shape);
    dark_ = shape.dark();
    const double w = shape.w(), h = shape.h();

    auto wobble = [](double s) { return 0.3 + 0.35 * (noise1(9, s / 17) - 0.5); };
    // Heaviest where the normal points down and right: 1.55 there against 0.95 at the opposite
    // side, before the noise.
    auto weight = [&](double s) {
        const QPointF n = p.normal(s);
        return 0.95 + 0.6 * bubble::smoothstep(((n.x() + n.y()) / std::sqrt(2.0) + 1) / 2) +
               0.18 * (noise1(5, s / 11) - 0.5);
    };
    auto ribbonRound = [&](const auto& offsetAt, const auto& halfWidthAt) {
        std::vector<QPointF> outer, inner;
        for (int k = 0;; ++k) {
            const double s = 0.7 * k;
            // Stops short of the full length because the outlines are closed; a sample there would
            // repeat the first point.
            if (!(s < p.length())) {
                break;
            }
            const double o = offsetAt(s), hw = halfWidthAt(s);
            const QPointF at = p.at(s), n = p.normal(s);
            outer.push_back(at + n * (o + hw));
            inner.push_back(at + n * (o - hw));
        }
        canvas::Path band;
        band.addPath(sets::smoothClosed(outer));
        band.addPath(sets::smoothClosed(inner));
        // Even-odd leaves the inner outline as a hole, so only the band between the two is filled.
        band.setFillType(canvas::FillType::EvenOdd);
        return band;
    };
    ink_ = ribbonRound(wobble, weight);
    // The halo's inner edge lies at wobble + weight - 0.07, just under the ink's outer edge, so no
    // gap shows between them.
    halo_ = ribbonRound([&](double s) { return wobble(s) + weight(s) + 0.35; }, [](double) { return 0.42; });

    const double reach = std::clamp(0.72 * std::min(w, h), 18.0, 29.0);
    const QPointF corner(0, h);
    canvas::Path circles;
    // Twelve steps of 3.6 reach 43.2, beyond the largest reach of 29, so the turned grid covers
    // the whole quarter.
    for (int i = -12; i <= 12; ++i) {
        for (int j = -12; j <= 12; ++j) {
            const QPointF c((i + j) * 3.6 / std::sqrt(2.0), h + (i - j) * 3.6 / std::sqrt(2.0));
            const double d = std::hypot(c.x() - corner.x(), c.y() - corner.y());
            // Also keeps the base of the pow below from going negative.
            if (d > reach) {
                continue;
            }
            const double e = 1.9 * std::pow(1 - d / reach, 0.85);
            if (e < 0.42 || shape.outside(c) > e - 1.4) {
                continue;
            }
            circles.addOval(QRectF(c.x() - e, c.y() - e, 2 * e, 2 * e));
        }
    }
    canvas::Path inside;
    inside.addRRect(shape.inset(1.3));
    dots_ = canvas::Path::combine(canvas::PathOp::Intersect, circles, inside);

    popCentre_ = shape.cornerMid(false, true) + QPointF(kRootHalf, -kRootHalf) * 1.5;
    // 1.2992 is 1.12 * 1.16, the peak of popAt() times the rim scale in paintFront(), so a spike
    // of radius 1 rises at most 6.6 above y = 0. Change these numbers together. A centre at y = 0
    // gives about 5.08.
    popScale_ = std::min((popCentre_.y() + 6.6) / 1.2992, 6.0);
    burst_ = star(1.0, 0.58, 21);
    burstCore_ = star(0.6, 0.36, 33);
}

void ComicBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    fill_.shader.reset();
    fill_.color = bubble::a(0xFFFF3D9Eu, dark_ ? 0.55 : 0.5);
    canvas.drawPath(dots_, fill_);
}

void ComicBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    if (dark_) {
        fill_.color = bubble::a(0xFFFFFDF5u, 0.92);
        // Drawn before the ink, which then covers the overlap.
        canvas.drawPath(halo_, fill_);
    }
    fill_.color = 0xFF111111u;
    canvas.drawPath(ink_, fill_);
}

void ComicBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const double pop = popAt(t);
    if (!(pop > 0.02)) {
        return;
    }
    canvas.save();
    canvas.translate(popCentre_.x(), popCentre_.y());
    canvas.rotate(0.12 * std::sin(3 * t));
    canvas.scale(popScale_ * pop);
    fill_.color = 0xFF111111u;
    canvas.save();
    // The rim is the same star enlarged about its centre, so it's wider at the spikes than in the
    // notches.
    canvas.scale(1.16);
    canvas.drawPath(burst_, fill_);
    canvas.restore();
    fill_.color = 0xFFFFE14Du;
    canvas.drawPath(burst_, fill_);
    fill_.color = 0xFFFF3D9Eu;
    canvas.drawPath(burstCore_, fill_);
    canvas.restore();
}

}  // namespace zt::cosmetics
