// The love-letter bubble ("bubble.letter").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/path_measure.h"

namespace zt::cosmetics {

namespace {

constexpr canvas::Color kRose = 0xFFD81B60u;
constexpr canvas::Color kPink = 0xFFFF8FB8u;
constexpr canvas::Color kWaxDeep = 0xFF8E0E3Au;
constexpr double kDash = 2.8;
constexpr double kDashPitch = 5.5;
// Measured along the contour from a heart to the middle of a dash. With half a dash of 1.4, the
// nearest dash end stays at least 4 away from the heart's centre.
constexpr double kHeartClearance = 5.4;

// Keeps the result from 0 up to m for negative x too, where fmod would give a negative one: -1
// with m = 3.5 gives 2.5. m must be positive.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

// The seal's wax, lit from the upper left, in the seal's unit frame.
const std::shared_ptr<const canvas::Shader>& wax() {
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        QPointF(-0.35, -0.4), 2.4, {0xFFFF7AA2u, 0xFFD62A62u, 0xFF8E0E3Au}, {0, 0.45, 1});
    return shader;
}

// The wax blob's slightly irregular outline round the unit circle.
const canvas::Path& blob() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        for (int i = 0; i <= 72; ++i) {
            const double a = 2 * M_PI * i / 72;
            // The waves have whole numbers of periods (3, 5 and 8), so the last point meets the
            // first and the outline closes without a step. rho stays within 0.085 of 1.
            const double rho =
                1 + 0.04 * std::sin(3 * a + 1.9) + 0.03 * std::sin(5 * a + 0.6) + 0.015 * std::sin(8 * a);
            const QPointF at(rho * std::cos(a), rho * std::sin(a));
            if (i == 0) {
                p.moveTo(at);
            } else {
                p.lineTo(at);
            }
        }
        p.close();
        return p;
    }();
    return path;
}

}  // namespace

LoveLetterBubble::LoveLetterBubble() : fill_(fillPaint()), stroke_(strokePaint(1)), waxFill_(fillPaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    waxFill_.shader = wax();
}

// A double heartbeat every 3.5 s: a bump of 1 at 0.224 s and a weaker one of 0.7 at 0.56 s. Both
// have all but died away at the ends of the period, so the wrap doesn't show.
double LoveLetterBubble::beat(double t) {
    const double u = positiveMod(t, 3.5);
    const double a = (u - 0.224) / 0.098, b = (u - 0.56) / 0.098;
    return std::exp(-a * a) + 0.7 * std::exp(-b * b);
}

int LoveLetterBubble::heartCount(double contourLength) {
    // About one heart per 54 points of contour, at least two: 400 gives 7. The test n > 2 comes
    // before the cast, so that a NaN length ends as 2 and never reaches int.
    const double n = std::round(contourLength / 54);
    return std::max(2, n > 2 ? int(n) : 2);
}

// Both paint methods call this first, so either may run first on a new shape.
void LoveLetterBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void LoveLetterBubble::build(const BubbleShape& shape) {
    // The loops below append, so leftovers of the previous shape have to go first. If the contour
    // turns out empty, the bubble has no hearts or dashes but still gets its seal.
    dashes_ = canvas::Path();
    hearts_.clear();
    heartArcs_.clear();
    dashMiddles_.clear();
    contourLength_ = 0;

    // Arc lengths run from where the canvas starts a rounded-rectangle contour.
    const double k = std::min(std::min(shape.w(), shape.h()) / 6, 3.4);
    canvas::Path contour;
    contour.addRRect(shape.rrect().deflated(k));
    const canvas::PathMeasure measure(contour);
    if (!measure.contours().empty()) {
        const canvas::PathMetric& metric = measure.contours().front();
        const double length = metric.length();
        contourLength_ = length;
        const int n = heartCount(length);
        for (int i = 0; i < n; ++i) {
            // Hearts sit in the middle of equal shares, clear of the contour's start: a length of
            // 400 has 7 shares of 57.1 and the first heart at 28.6.
            const double a = length / n * (i + 0.5);
            heartArcs_.push_back(a);
            const auto tangent = metric.tangentForOffset(a);
            // A point is added even without a tangent, to keep hearts_ and heartArcs_ in step.
            hearts_.push_back(tangent ? tangent->position : QPointF());
        }
        for (int j = 0;; ++j) {
            const double c = kDashPitch * j;
            // Only whole dashes are kept: at length 12 they end at 2.8 and 8.3, and the third
            // would end at 13.8. The negated form also ends the loop on a NaN length.
            if (!(c + kDash <= length)) {
                break;
            }
            const double middle = c + kDash / 2;
            const bool nearHeart = std::any_of(heartArcs_.begin(), heartArcs_.end(), [&](double a) {
                const double d = std::abs(middle - a);
                // The contour is closed, so the shorter way round counts, even across its start.
                return std::min(d, length - d) < kHeartClearance;
            });
            if (nearHeart) {
                continue;
            }
            dashMiddles_.push_back(middle);
            metric.appendTo(dashes_, c, c + kDash, true);
        }
    }

    const Perimeter p(shape);
    // A quarter circle is pi * r / 2 long, so pi * r / 4 leads to the middle of the corner's arc.
    sealCentre_ = p.off(p.bottomRight() + M_PI * shape.radius() / 4, 0.6);
    rise_ = std::max(0.0, sealCentre_.y() - 10);
}

void LoveLetterBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    if (!dark) {
        innerGlow(canvas, shape, stroke_, kRose, 0.12);
    }
    // stroke_ is shared with seal, which leaves its own width and colour on it, so they are set
    // again here.
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.strokeWidth = 1.0;
    stroke_.color = dark ? bubble::alpha(kPink, 0.8) : bubble::alpha(kRose, 0.6);
    canvas.drawPath(dashes_, stroke_);
    fill_.shader.reset();
    fill_.color = dark ? kPink : kRose;
    for (const QPointF& p : hearts_) {
        drawUnit(canvas, unitHeart(), fill_, p, 0, 2.1);
    }
}

void LoveLetterBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    fill_.shader.reset();
    if (rise_ > 6) {
        for (int j = 0; j < 2; ++j) {
            // The two hearts are half a cycle apart, and each takes 3.6 s. Opacity climbs over the
            // first sixth and then falls to 0, so the jump back to the start is unseen; at c = 0.5
            // it is 0.47.
            const double c = frac(j / 2.0 + t / 3.6);
            const double o = std::clamp(6 * c, 0.0, 1.0) * std::pow(1 - c, 1.1);
            if (!(o >= 0.03)) {
                continue;
            }
            const QPointF centre(sealCentre_.x() + 3.6 + 2.2 * c + 1.4 * c * std::sin(2.1 * j + 2.3 * t),
                                 sealCentre_.y() - 4 - rise_ * c);
            fill_.color = bubble::alpha(j == 0 ? 0xFFFF4F8Bu : 0xFFFF7AA8u, o);
            drawUnit(canvas, unitHeart(), fill_, centre, 0.25 * std::sin(j + 1.7 * t), c + 1.9);
        }
    }
    // The seal comes last, over the hearts that start close to it. Its radius swells from 6.6 to
    // about 7.1 at the strong beat.
    seal(canvas, 6.6 * (1 + 0.08 * beat(t)), t);
}

void LoveLetterBubble::seal(canvas::Canvas& canvas, double radius, double t) {
    canvas.save();
    canvas.translate(sealCentre_.x(), sealCentre_.y());
    canvas.rotate(-0.18);
    fill_.color = 0x33000000u;
    canvas.save();
    // Moved before scaling, so the shadow's offset is in points and doesn't grow with the beat.
    canvas.translate(0.5, 0.9);
    canvas.scale(radius);
    canvas.drawPath(blob(), fill_);
    canvas.restore();

    // From here on lengths are in seal radii: a stroke of 0.06 is about 0.4 points wide. All of
    // the seal's details therefore pulse with it.
    canvas.scale(radius);
    canvas.drawPath(blob(), waxFill_);
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = 0.06;
    stroke_.color = bubble::alpha(kWaxDeep, 0.6);
    canvas.drawPath(blob(), stroke_);
    stroke_.strokeWidth = 0.09;
    stroke_.color = bubble::alpha(kWaxDeep, 0.55);
    canvas.drawCircle(QPointF(0, 0), 0.7, stroke_);

    fill_.color = bubble::alpha(0xFFFF7AA2u, 0.9);
    drawUnit(canvas, unitHeart(), fill_, QPointF(-0.04, -0.05), 0, 0.4);
    fill_.color = 0xFFAE1448u;
    // The darker heart is smaller and lies a little lower and to the right, leaving a light rim at
    // the upper left that makes it look pressed in.
    drawUnit(canvas, unitHeart(), fill_, QPointF(0.02, 0.03), 0, 0.37);
    fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp(0.5 + 0.2 * beat(t), 0.0, 1.0));
    canvas.drawOval(QRectF(-0.42 - 0.09, -0.5 - 0.17, 0.18, 0.34), fill_);
    canvas.restore();
}

}  // namespace zt::cosmetics
