// The whiskers bubble ("bubble.whiskers").

#include <QMutex>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// `q` is the tilt in radians, `dy` the offset from whiskerY and `length` the part beyond the root.
// `curl` and `amplitude` are sideways offsets at the tip, and `frequency` counts swings per unit
// of time during a twitch.
struct Whisker {
    double q, dy, length, curl, frequency, amplitude;
};
constexpr std::array<Whisker, 3> kWhiskers = {{
    {0.25, -2.4, 4.8, -0.6, 2.6, 1.7},
    {0.03, 0.0, 5.8, 0.25, 2.3, 2.0},
    {-0.19, 2.4, 4.6, 0.6, 2.8, 1.6},
}};

// The ear stands on y = 0, the bubble's edge, and its sides run on to y = 5 so that the base
// reaches into the bubble. It is slightly lopsided; placeEar mirrors it for the other side.
const canvas::Path& earShape() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(-6.6, 5);
        p.lineTo(-5.3, 0);
        p.cubicTo(-4.6, -2.8, -2.6, -5.6, -0.8, -6.7);
        p.quadraticBezierTo(0, -7.2, 0.8, -6.7);
        p.cubicTo(2.4, -5.4, 4, -2.8, 4.9, 0);
        p.lineTo(6, 5);
        p.close();
        return p;
    }();
    return path;
}

const canvas::Path& innerEar() {
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(-3.6, 0.2);
        p.cubicTo(-3.1, -2.2, -1.9, -4.4, -0.45, -5.4);
        p.quadraticBezierTo(0.1, -5.75, 0.55, -5.3);
        p.cubicTo(1.7, -4.1, 2.6, -2.1, 3, 0.2);
        p.close();
        return p;
    }();
    return path;
}

const std::shared_ptr<const canvas::Shader>& innerShade() {
    // The fade ends at 0.88 of the way, about y = -0.51, before the shape's lower edge at 0.2, so
    // no hard line shows there. The last colour keeps the pink and drops its alpha, so the tint
    // holds as it fades.
    static const auto shader = canvas::Shader::linear(
        QPointF(-0.3, -5.75), QPointF(-0.3, 0.2), {0xFFF7A0BDu, 0xF2F59AB9u, 0x00F59AB9u}, {0, 0.5, 0.88});
    return shader;
}

// The whisker shaders by (dark, index), made on demand and kept.
const std::shared_ptr<const canvas::Shader>& inkFor(bool dark, int j) {
    // Bubbles on several threads share them; entries stay, so the reference outlives the lock.
    static QMutex lock;
    // Adding to a std::map leaves its other entries in place, which the returned references depend
    // on.
    static std::map<std::pair<bool, int>, std::shared_ptr<const canvas::Shader>> inks;
    const QMutexLocker locked(&lock);
    auto& slot = inks[{dark, j}];
    if (!slot) {
        const canvas::Color ink = dark ? 0xFFF4ECE6u : 0xFF47352Fu;
        const double k = dark ? 0.85 : 0.8;
        // The whole whisker including its root of 2.5, the same sum as in paintFront. For the
        // first whisker it is 7.3, so the ink fades in up to 2.5 / 7.3 = 0.34.
        const double total = 2.5 + kWhiskers[size_t(j)].length;
        slot = canvas::Shader::linear(
            QPointF(0, 0), QPointF(total, 0),
            {ink.withOpacity(0), ink.withOpacity(k), ink.withOpacity(k), ink.withOpacity(0.8 * k)},
            {0, 2.5 / total, 0.8, 1});
    }
    return slot;
}

}  // namespace

WhiskersBubble::WhiskersBubble()
    : fill_(fillPaint()), shadow_(fillPaint()), stroke_(strokePaint(0.7)), innerFill_(fillPaint()) {
    shadow_.color = 0x42000000u;
    shadow_.maskFilter = glow(0.9);
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    innerFill_.shader = innerShade();
}

double WhiskersBubble::whiskerY(const BubbleShape& shape) {
    const double h = shape.h();
    // Normally 10 to 15 above the bottom, but no higher than the middle. With height 40 and radius
    // 16, 15.2 is capped to 15 and gives 25; a height of 20 gives 10.
    return std::max(0.5 * h, h - std::clamp(0.45 * shape.radius() + 8, 10.0, 15.0));
}

// One double flick every 6.4, the second weaker, with the ears taking turns. At t = 3.4, u is 6.5,
// k is 1 and x is 0.1: ear 1 at its peak. The shift of 3.1 makes t = 0 fall in a quiet stretch.
WhiskersBubble::Flick WhiskersBubble::flick(double t) {
    const double u = t + 3.1;
    const double k = std::floor(u / 6.4);
    const double x = u - 6.4 * k;
    const auto sq = [](double v) { return v * v; };
    const double amount = std::exp(-sq((x - 0.1) / 0.06)) + 0.55 * std::exp(-sq((x - 0.3) / 0.07));
    // The remainder is taken as a double before the cast, since a huge or non-finite k would not
    // fit an int.
    const int ear = std::isfinite(k) ? int(std::fmod(std::abs(k), 2.0)) : 0;
    return {ear, amount};
}

// Sideways offset of a whisker's tip: a constant gentle sway, plus a dying swing on one side at a
// time. The sides change every 5.2.
double WhiskersBubble::bend(int side, int j, double t) {
    const double sway =
        0.28 * std::sin(1.5 * t + 1.9 * side + 1.3 * j) + 0.12 * std::sin(3.3 * t + 2.2 * j + 0.7 * side);
    const double c = std::floor(t / 5.2);
    const int twitching = std::isfinite(c) ? int(std::fmod(std::abs(c), 2.0)) : 0;
    if (side != twitching) {
        return sway;
    }
    // Each whisker starts 0.045 after the one before, so the twitch ripples through them. Until
    // its own start x is negative and it just sways.
    const double x = t - 5.2 * c - 0.045 * j;
    if (!(x >= 0 && x <= 1.6)) {
        return sway;
    }
    const Whisker& w = kWhiskers[size_t(j)];
    // The sine is 0 at x = 0, so the swing starts without a jump. By the cut-off at 1.6 it has
    // decayed to under 1% of its amplitude.
    return sway + w.amplitude * std::exp(-x / 0.32) * std::sin(2 * M_PI * w.frequency * x);
}

void WhiskersBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void WhiskersBubble::build(const BubbleShape& shape) {
    // The ears move inwards as the corners get rounder: radius 16 puts them 13.2 from each side,
    // and 7 is the least.
    const double xe = std::max(0.5 * shape.radius() + 5.2, 7.0);
    ears_ = {QPointF(xe, shape.topAt(xe)), QPointF(shape.w() - xe, shape.topAt(shape.w() - xe))};
    canvas::Path box, bubble;
    // A box 30 larger on all sides minus the bubble leaves a clip for what lies outside. The
    // margin has to exceed the reach of the ears and their shadow, or they would be cut.
    box.addRect(shape.rect().adjusted(-30, -30, 30, 30));
    bubble.addRRect(shape.rrect());
    outside_ = canvas::Path::combine(canvas::PathOp::Difference, box, bubble);
}

WhiskersBubble::EarPose WhiskersBubble::earPose(int ear, double t) {
    const Flick f = flick(t);
    const double twitch = ear == f.ear ? f.amount : 0;
    // A full flick turns the ear from -0.45 to -0.65 and narrows it from 1.2 to about 1.01.
    return {-0.45 - 0.2 * twitch, (1 - 0.16 * twitch) * 1.2};
}

// For an unchanged shape, time reaches paintBack through earPose alone, so equal poses mean an
// equal picture. Anything else there that moves with t must be compared here too.
bool WhiskersBubble::sameBack(double a, double b) const {
    // Between flicks the twitch is far below what moves the ears' transforms by a bit.
    return earPose(0, a) == earPose(0, b) && earPose(1, a) == earPose(1, b);
}

void WhiskersBubble::placeEar(canvas::Canvas& canvas, int ear, const EarPose& pose) const {
    canvas.translate(ears_[size_t(ear)].x(), ears_[size_t(ear)].y());
    if (ear == 1) {
        // Mirrored before the rotation, so the same negative turn leans both ears outwards.
        canvas.scale(-1, 1);
    }
    canvas.rotate(pose.turn);
    canvas.scale(pose.stretch, 1);
}

void WhiskersBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool opaque = shape.colour().alphaF() > 0.99;
    const bool dark = shape.dark();
    const canvas::Color colour = bubble::colourOf(shape.colour());
    const canvas::Color outline =
        dark ? canvas::Color(0x33FFFFFFu)
             : canvas::Color::lerp(colour.opaque(), 0xFF000000u, 0.22).withOpacity(0.55);
    for (int ear = 0; ear < 2; ++ear) {
        const EarPose v = earPose(ear, t);
        canvas.save();
        // Clipped before the shadow is shifted, so the clip itself stays on the bubble's edge.
        canvas.clipPath(outside_);
        canvas.translate(0, 1.1);
        placeEar(canvas, ear, v);
        canvas.drawPath(earShape(), shadow_);
        canvas.restore();

        canvas.save();
        // The ear's base lies within the bubble and would show through a translucent one, so there
        // the fill stops at the edge.
        if (!opaque) {
            canvas.clipPath(outside_);
        }
        placeEar(canvas, ear, v);
        fill_.color = colour.opaque();
        canvas.drawPath(earShape(), fill_);
        canvas.restore();

        canvas.save();
        canvas.clipPath(outside_);
        placeEar(canvas, ear, v);
        stroke_.color = outline;
        canvas.drawPath(earShape(), stroke_);
        canvas.restore();

        canvas.save();
        canvas.clipPath(outside_);
        placeEar(canvas, ear, v);
        innerFill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(dark ? 0.82 : 1.0);
        canvas.drawPath(innerEar(), innerFill_);
        canvas.restore();
    }
}

void WhiskersBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const double y0 = whiskerY(shape);
    const double w = shape.w();
    const bool dark = shape.dark();
    for (int side = 0; side < 2; ++side) {
        for (int j = 0; j < 3; ++j) {
            const Whisker& wk = kWhiskers[size_t(j)];
            const double y = y0 + wk.dy;
            const double inset = shape.leftAt(y);  // the corner arc's depth at that height
            const double x = side == 0 ? inset : w - inset;
            const double b = bend(side, j, t);
            const double total = 2.5 + wk.length;
            std::array<QPointF, 13> upper, lower;
            for (int k = 0; k <= 12; ++k) {
                const double l = k / 12.0;
                // Stays 0 along the root and grows to 1 at the tip, so the curl begins past the
                // root. For length 5.8, l = 0.25 gives a negative value, raised to 0.
                const double u = std::max((total * l - 2.5) / wk.length, 0.0);
                // The bend grows with the square of l, which holds the root still while the tip
                // moves most.
                const double c = -wk.curl * u * u + b * l * l;
                const double half = 0.45 * std::pow(1 - l, 0.8) + 0.17;
                upper[size_t(k)] = QPointF(total * l, c - half);
                lower[size_t(k)] = QPointF(total * l, c + half);
            }
            whisker_.reset();
            whisker_.moveTo(upper[0]);
            // Out along the upper side and back along the lower one, making a single closed
            // outline.
            for (int k = 1; k <= 12; ++k) {
                whisker_.lineTo(upper[size_t(k)]);
            }
            for (int k = 12; k >= 0; --k) {
                whisker_.lineTo(lower[size_t(k)]);
            }
            whisker_.close();
            canvas.save();
            canvas.translate(x, y);
            if (side == 1) {
                canvas.scale(-1, 1);
            }
            // Turned by about half a circle, the whisker's x axis points out of the left edge; the
            // mirroring above does the same for the right. The shift after it sinks the root 2.5
            // into the bubble, so the ink reaches full strength at the edge.
            canvas.rotate(M_PI + wk.q);
            canvas.translate(-2.5, 0);
            fill_.color = 0xFFFFFFFFu;
            fill_.shader = inkFor(dark, j);
            canvas.drawPath(whisker_, fill_);
            canvas.restore();
        }
    }
    // paintBack fills the ears with this same paint and sets just its colour, so the whisker's
    // shader must not stay in it.
    fill_.shader.reset();
}

}  // namespace zt::cosmetics
