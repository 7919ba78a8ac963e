// The lace bubble ("bubble.lace").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Edges a bubble with lace, lets glints flare along it and ties a bow at one corner. A build walks
// the perimeter by arc length and keeps the resulting path and points in members; each paint
// method first makes sure they suit the shape, then draws from them. Stitches, lace and moving
// trim are separate passes, and the trim's motion is computed from t alone, with nothing carried
// between frames. The paints are shared between steps, so a step must set the width and colour it
// needs.
constexpr canvas::Color kLilac = 0xFFA594C4u;
constexpr canvas::Color kThread = 0xFFFFFEFAu;
constexpr canvas::Color kRose = 0xFFD1638Bu;
constexpr double kTwinkleLife = 1.7;

QPointF dir(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

LaceBubble::LaceBubble() : fillPaint_(fillPaint()), threadPaint_(strokePaint(1)), dotPaint_(strokePaint(1)) {
    threadPaint_.strokeCap = canvas::StrokeCap::Round;
    threadPaint_.strokeJoin = canvas::StrokeJoin::Round;
    // Round caps make drawPoints lay discs as wide as the stroke; the beads, picots and stitches
    // rely on it.
    dotPaint_.strokeCap = canvas::StrokeCap::Round;
}

// Rounds to whole scallops about 11 long, at least 5, so that they can be stretched to close the
// outline evenly: a length of 500 gives 45 scallops of 11.11.
int LaceBubble::scallopCount(double perimeterLength) {
    return std::max(5, int(std::lround(perimeterLength / 11)));
}

// Twinkle 1 runs 0.85, half a life, ahead of twinkle 0, which keeps them out of step: at t 0 they
// stand at u 0 and 0.5.
double LaceBubble::twinkleStrength(int i, double t) {
    const double a = (0.85 * i + t) / kTwinkleLife;
    const double u = a - std::floor(a);
    return bump(u);
}

// The whole part of the phase used by twinkleStrength picks the spot, so a glint moves exactly
// when u wraps to 0 and not in mid-flare. An empty list gives -1, which must not be used as an
// index.
int LaceBubble::twinkleSpot(int i, double t, int count) {
    if (count <= 0) {
        return -1;
    }
    const double a = (0.85 * i + t) / kTwinkleLife;
    const auto k = std::int64_t(std::floor(a));
    // The remainder brings a product equal to count back to index 0.
    return int(std::floor(hash01(k, i + 31) * count)) % count;
}

void LaceBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void LaceBubble::build(const BubbleShape& shape) {
    const Perimeter p(shape);
    const double length = p.length();
    // Path and lists start empty on each build, or the new outline would be added to the previous
    // one.
    threads_ = canvas::Path();
    threads_.addRRect(shape.rrect().inflated(0.7));
    threads_.addRRect(shape.rrect().inflated(2.3));

    beads_.clear();
    // Beads lie midway between the threads at 0.7 and 2.3. Their step of 3 is not fitted to the
    // length, so the gap where the outline closes can be anything from 1.5 to 4.5.
    for (int k = 0;; ++k) {
        const double s = 1.5 + 3.0 * k;
        if (!(s < length)) {
            break;
        }
        beads_.push_back(p.off(s, 1.5));
    }

    const int n = scallopCount(length);
    const double a = length / n;
    picots_.clear();
    glints_.clear();
    for (int i = 0; i < n; ++i) {
        const double b = i * a, m = b + a / 2;
        threads_.moveTo(p.off(b, 2.3));
        // A quadratic curve rises halfway to its control point: on a straight edge the scallop
        // peaks at (2.3 + 8.3) / 2 = 5.3, just short of the picot at 5.8.
        const QPointF control = p.off(m, 8.3), end = p.off(b + a, 2.3);
        threads_.quadraticBezierTo(control.x(), control.y(), end.x(), end.y());

        const QPointF base = p.off(m, 2.3);
        const QPointF tangent = p.tangent(m);
        // The tangent turned by a quarter: (1, 0) gives -π/2, which is up where y grows downward.
        // The three petals fan out around this angle.
        const double phi = std::atan2(-tangent.x(), tangent.y());
        for (double turn : {-0.95, 0.0, 0.95}) {
            const double d = turn == 0 ? 2.7 : 2.2;
            const QPointF u = dir(phi + turn), v(-u.y(), u.x());
            const QPointF c1 = base + 0.2 * d * u + 0.8 * v, c2 = base + 0.95 * d * u + 0.6 * v,
                          tip = base + d * u;
            const QPointF c3 = base + 0.95 * d * u - 0.6 * v, c4 = base + 0.2 * d * u - 0.8 * v;
            threads_.moveTo(base);
            threads_.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), tip.x(), tip.y());
            threads_.cubicTo(c3.x(), c3.y(), c4.x(), c4.y(), base.x(), base.y());
            threads_.close();
        }
        picots_.push_back(p.off(m, 5.8));
        glints_.push_back(p.off(m, 3.6));
    }

    stitches_.clear();
    for (int k = 0;; ++k) {
        const double s = 3.4 * k;
        if (!(s < length)) {
            break;
        }
        stitches_.push_back(p.off(s, -2.7));
    }

    // A corner's quarter arc is π r / 2 long, so π r / 4 past its start is its middle.
    const double c = p.bottomRight() + M_PI * shape.radius() / 4;
    bowAt_ = p.off(c, 1.2);
    const QPointF normal = p.normal(c);
    // Turns the bow's own +y axis, along which its tails hang, onto the normal; a normal of (0, 1)
    // needs no turn.
    bowTurn_ = std::atan2(normal.y(), normal.x()) - M_PI / 2;
}

void LaceBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    dotPaint_.strokeWidth = 1.2;
    dotPaint_.color = shape.dark() ? canvas::Color(0xB3FFFFFFu) : bubble::alpha(kLilac, 0.9);
    canvas.drawPoints(canvas::PointMode::Points, stitches_, dotPaint_);
}

void LaceBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    // The wider lilac stroke must come first: the 0.7 thread then covers its middle and leaves a
    // 0.4 border on either side, which sets the pale thread off from a light surface.
    if (!shape.dark()) {
        threadPaint_.strokeWidth = 1.5;
        threadPaint_.color = bubble::alpha(kLilac, 0.6);
        canvas.drawPath(threads_, threadPaint_);
    }
    threadPaint_.strokeWidth = 0.7;
    threadPaint_.color = kThread;
    canvas.drawPath(threads_, threadPaint_);

    dotPaint_.strokeWidth = 1.1;
    dotPaint_.color = kThread;
    canvas.drawPoints(canvas::PointMode::Points, beads_, dotPaint_);
    dotPaint_.strokeWidth = 2;
    dotPaint_.color = bubble::alpha(kLilac, 0.6);
    canvas.drawPoints(canvas::PointMode::Points, picots_, dotPaint_);
    dotPaint_.strokeWidth = 1.4;
    dotPaint_.color = kThread;
    canvas.drawPoints(canvas::PointMode::Points, picots_, dotPaint_);
}

void LaceBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const int count = int(glints_.size());
    fillPaint_.shader.reset();
    fillPaint_.blendMode = canvas::BlendMode::SrcOver;
    // The count check keeps twinkleSpot's -1 from becoming a huge index.
    for (int i = 0; i < 2 && count > 0; ++i) {
        const double s = twinkleStrength(i, t);
        if (s < 0.02) {
            continue;
        }
        const QPointF at = glints_[size_t(twinkleSpot(i, t, count))];
        fillPaint_.color = bubble::alpha(0xFFFFD6ECu, 0.45 * s);
        canvas.drawCircle(at, 2 * s, fillPaint_);
        fillPaint_.color = bubble::alpha(0xFFFFFFFFu, s);
        drawUnit(canvas, unitSparkle(), fillPaint_, at, 0, 2.6 * s + 0.3);
    }
    bow(canvas, t);
}

void LaceBubble::bow(canvas::Canvas& canvas, double t) {
    canvas.save();
    canvas.translate(bowAt_.x(), bowAt_.y());
    canvas.rotate(bowTurn_ + 0.05 * std::sin(1.7 * t));
    canvas.scale(1.45);
    fillPaint_.shader.reset();
    for (double side : {-1.0, 1.0}) {
        // Only the three lower points of a tail take f, so the ends sway while the root stays put
        // under the knot; adding side to the phase keeps the two tails from moving in unison.
        const double f = 0.4 * std::sin(2 * t + side);
        canvas::Path tail;
        tail.moveTo(0, 0.5);
        tail.quadraticBezierTo(1.6 * side, 4, 2.4 * side + f, 6.8);
        tail.lineTo(1.4 * side + f, 6);
        tail.lineTo(side + f, 6.9);
        tail.quadraticBezierTo(0.5 * side, 3.4, 0, 1.2);
        tail.close();
        fillPaint_.color = kRose;
        canvas.drawPath(tail, fillPaint_);
    }
    for (double side : {-1.0, 1.0}) {
        canvas::Path loop;
        loop.moveTo(0, 0);
        loop.cubicTo(2 * side, -3.8, 5.6 * side, -2.8, 4.8 * side, 0.3);
        loop.cubicTo(4.3 * side, 2.6, 1.6 * side, 1.7, 0, 0);
        loop.close();
        fillPaint_.color = 0xFFF48FB1u;
        canvas.drawPath(loop, fillPaint_);
        threadPaint_.strokeWidth = 0.35;
        threadPaint_.color = kRose;
        canvas.drawPath(loop, threadPaint_);
        fillPaint_.color = 0x80FFFFFFu;
        canvas.drawOval(QRectF(QPointF(2.7 * side - 0.9, -1.95), QPointF(2.7 * side + 0.9, -1.05)),
                        fillPaint_);
    }
    // The knot comes last to hide where the loops and tails meet at the origin.
    fillPaint_.color = kRose;
    canvas.drawCircle(QPointF(0, 0), 1.25, fillPaint_);
    fillPaint_.color = 0xFFFFFFFFu;
    canvas.drawCircle(QPointF(-0.3, -0.35), 0.45, fillPaint_);
    canvas.restore();
}

}  // namespace zt::cosmetics
