// The frost bubble ("bubble.frost").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Grows frost in two opposite corners of a bubble and keeps it as paths, so a repaint just strokes
// them. The paint methods first call ensure, which runs build when the cache finds the shape
// stale. build calls corner twice, and corner lays rime and loose crystals along the outline, then
// sends fronds inward through fit and frond. Random draws are hashes of a position or index and a
// seed, so the same shape grows the same frost again. linePaint_ is shared by the passes, so they
// set its width and colour themselves.
constexpr canvas::Color kIce = 0xFF29B6F6u;
constexpr canvas::Color kCore = 0xFFF7FDFFu;

// A zero or NaN length fails the test and gives (1, 0), so the caller still gets a direction of
// length 1.
QPointF unit(QPointF v) {
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF(1, 0);
}

}  // namespace

FrostBubble::FrostBubble() : glintPaint_(fillPaint()), linePaint_(strokePaint()) {
    linePaint_.strokeCap = canvas::StrokeCap::Round;
    linePaint_.strokeJoin = canvas::StrokeJoin::Round;
}

// Follows the shorter side: 46 or more gives full size, 36 gives about 0.78, and anything under
// about 28.5 stays at 0.62.
double FrostBubble::fernScale(QSizeF size) {
    return std::clamp(std::min(size.width(), size.height()) / 46, 0.62, 1.0);
}

QPointF FrostBubble::rotate(QPointF v, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

double FrostBubble::fit(QPointF base, QPointF direction, const QRectF& box, const BubbleShape& shape,
                        double length) {
    double d = 0;
    while (d < length) {
        const QPointF p = base + direction * (d + 0.5);
        if (box.left() + 0.5 <= p.x() && p.x() < box.right() - 0.5 && box.top() + 0.5 <= p.y() &&
            p.y() < box.bottom() - 0.5) {
            break;
        }
        if (!(shape.outside(p) <= -0.6)) {
            break;  // at the outline, beyond it, or lost to a NaN
        }
        d += 0.5;
    }
    return d;
}

void FrostBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void FrostBubble::build(const BubbleShape& shape) {
    spines_.reset();
    barbs_.reset();
    crystals_.reset();
    rime_.clear();
    glintSpots_.clear();
    const Perimeter p(shape);
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const double k = fernScale(shape.size());
    // The max calls keep the box from turning inside out: at w = 20 the right edge would fall at
    // 8, left of 12, and is held at 12.
    const QRectF box(QPointF(12, 8), QPointF(std::max(w - 12, 12.0), std::max(h - 8, 8.0)));
    // q is half the arc of a rounded corner, so adding it moves from the corner's start to its
    // middle: for r = 16 the arc is about 25.1 and q about 12.6.
    const double q = M_PI * r / 4;
    corner(shape, p, p.topLeft() + q, 11, box, k);
    corner(shape, p, p.bottomRight() + q, 23, box, k);
    flakeAt_ = p.off(std::max(w - 2 * r, 0.0) + q, 2.4);
}

void FrostBubble::corner(const BubbleShape& shape, const Perimeter& p, double s0, int seed, const QRectF& box,
                         double scale) {
    const double q = M_PI * shape.radius() / 4;
    const double c = std::min(22 * scale + q, 0.42 * std::min(shape.w(), shape.h()) + q);
    // Written this way round so that NaN leaves too; c divides below and bounds the frond loop.
    if (!(c > 0)) {
        return;
    }
    const QPointF nc = -p.normal(s0);
    const double reach = 1.15 * c;
    for (double l = -reach; l <= reach; l += 0.8) {
        const double sigma = std::pow(1 - std::abs(l) / reach, 1.4);
        if (sigma <= 0.02) {
            continue;
        }
        rime_.push_back({p.at(s0 + l) - 1.1 * p.normal(s0 + l),
                         p.at(s0 + l + 0.8) - 1.1 * p.normal(s0 + l + 0.8), sigma});
        // Gives each 0.8 step its own whole number to hash, 8 apart, so the crystals stay put
        // between builds.
        const auto i = std::int64_t(std::lround(10 * l));
        if (hash01(i, seed) > 0.12 + 0.45 * sigma) {
            continue;
        }
        const QPointF x = p.at(s0 + l) - p.normal(s0 + l) * (0.4 + (2 * sigma + 0.5) * hash01(i, seed + 1));
        const double beta = 2 * M_PI * hash01(i, seed + 2);
        const double length = 0.4 + (0.7 * sigma + 0.3) * hash01(i, seed + 3);
        const QPointF half = QPointF(std::cos(beta), std::sin(beta)) * length / 2;
        crystals_.moveTo(x - half);
        crystals_.lineTo(x + half);
    }

    int m = 0;
    for (double g = -c; g <= c; ++m) {
        const double o = std::abs(g) / c;
        const QPointF base = p.at(s0 + g) - 0.7 * p.normal(s0 + g);
        const QPointF t = p.tangent(s0 + g);
        // Blends the inward perpendicular of the outline here with the inward normal at the
        // corner's middle, 0.6 to 0.4 in the middle and 0.85 to 0.15 at the ends. The next line
        // turns the result by up to 0.28 rad either way.
        QPointF d = unit((0.6 + 0.25 * o) * QPointF(-t.y(), t.x()) + (0.4 - 0.25 * o) * nc);
        d = rotate(d, 0.56 * hash01(m, seed + 4) - 0.28);
        const double wanted =
            (11.5 * std::pow(1 - o, 0.75) + 2.2) * scale * (0.72 + 0.28 * hash01(m, seed + 5));
        const double allowed = fit(base, d, box, shape, wanted);
        if (allowed >= 1.6) {
            frond(base, d, m, seed, allowed);
        }
        g += (2 + 2.6 * o) * (0.8 + 0.4 * hash01(m, seed + 6));
    }
}

void FrostBubble::frond(QPointF base, QPointF direction, int index, int seed, double length) {
    struct Step {
        QPointF at;
        QPointF d;
        double u;
    };
    const double curl = hashRange(index, seed + 7, -0.05, 0.05);
    std::vector<Step> steps;
    QPointF at = base;
    spines_.moveTo(at);
    for (double d = 1.25; d <= length + 0.01; d += 1.25) {
        direction = rotate(direction, curl);
        at += 1.25 * direction;
        spines_.lineTo(at);
        steps.push_back({at, direction, d / length});
    }
    if (steps.empty()) {
        return;
    }
    glintSpots_.push_back(steps.back().at);
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.u < 0.12) {
            continue;
        }
        const double b =
            (1 - s.u) * length * 0.34 * (0.75 + 0.25 * hash01(std::int64_t(i), seed + index)) + 0.4;
        for (double side : {-1.0, 1.0}) {
            const QPointF e = rotate(s.d, side * M_PI / 3);
            barbs_.moveTo(s.at);
            barbs_.lineTo(s.at + e * b);
            if (b > 2.4) {
                const QPointF mid = s.at + e * b / 2;
                barbs_.moveTo(mid);
                barbs_.lineTo(mid + rotate(e, side * M_PI / 3) * 0.32 * b);
            }
        }
    }
}

// Wide, faint strokes go down before the narrow bright ones over the same paths, which leaves a
// blue edge around a white core.
void FrostBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    canvas.save();
    canvas.clipRRect(shape.rrect());
    linePaint_.strokeWidth = 2.6;
    for (const Rime& rime : rime_) {
        linePaint_.color = canvas::Color(0xFFFFFFFFu).withOpacity((dark ? 0.18 : 0.62) * rime.strength);
        canvas.drawLine(rime.from, rime.to, linePaint_);
    }
    linePaint_.strokeWidth = 1.7;
    linePaint_.color = kIce.withOpacity(dark ? 0.3 : 0.34);
    canvas.drawPath(spines_, linePaint_);
    canvas.drawPath(barbs_, linePaint_);
    linePaint_.strokeWidth = 1.0;
    linePaint_.color = kIce.withOpacity(dark ? 0.3 : 0.5);
    canvas.drawPath(crystals_, linePaint_);
    linePaint_.strokeWidth = 0.8;
    linePaint_.color = kCore;
    canvas.drawPath(spines_, linePaint_);
    linePaint_.strokeWidth = 0.55;
    linePaint_.color = kCore.withOpacity(0.95);
    canvas.drawPath(barbs_, linePaint_);
    canvas.drawPath(crystals_, linePaint_);
    canvas.restore();
}

void FrostBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    linePaint_.strokeWidth = 1.1;
    linePaint_.color = bubble::alpha(0xFF81D4FAu, shape.dark() ? 0.55 : 0.9);
    canvas.drawRRect(shape.inset(0.3), linePaint_);
    linePaint_.strokeWidth = 0.5;
    linePaint_.color = 0xCCFFFFFFu;
    canvas.drawRRect(shape.inset(1.0), linePaint_);
}

void FrostBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    canvas.save();
    canvas.translate(flakeAt_.x(), flakeAt_.y());
    canvas.rotate(0.35 * t);
    for (int i = 0; i < 6; ++i) {
        canvas.save();
        canvas.rotate(i * 2 * M_PI / 6);
        for (const auto& [width, colour] :
             {std::pair{2.0, kIce.withOpacity(dark ? 0.45 : 0.8)}, std::pair{0.8, kCore}}) {
            linePaint_.strokeWidth = width;
            linePaint_.color = colour;
            canvas.drawLine(QPointF(0, 0), QPointF(0, -5), linePaint_);
            canvas.drawLine(QPointF(0, -2.8), QPointF(-1.5, -4), linePaint_);
            canvas.drawLine(QPointF(0, -2.8), QPointF(1.5, -4), linePaint_);
        }
        canvas.restore();
    }
    canvas.restore();

    const int count = int(glintSpots_.size());
    const int n = std::min(6, count);
    for (int j = 0; j < n; ++j) {
        // Spreads the glints over the recorded tips: with 20 of them the picks are 3, 10, 17, 4,
        // 11 and 18. With no tips the loop does not run, so the remainder is never taken by zero.
        const QPointF spot = glintSpots_[size_t((7 * j + 3) % count)];
        const double s = bump(frac(hash01(j, 43) + t / 2.4));
        if (s < 0.05) {
            continue;
        }
        // On a light bubble a larger blue sparkle goes underneath, or the white one would hardly
        // show.
        if (!dark) {
            glintPaint_.color = kIce.withOpacity(0.55 * s);
            drawUnit(canvas, unitSparkle(), glintPaint_, spot, 0.4, 3 * s);
        }
        glintPaint_.color = canvas::Color(0xFFFFFFFFu).withOpacity(s);
        drawUnit(canvas, unitSparkle(), glintPaint_, spot, 0.4, 2.4 * s);
    }
}

}  // namespace zt::cosmetics
