/*
 * Computes spring motion in closed form, so a value depends on the time asked for and not on
 * earlier frames. SpringCurve maps a fraction of its settling time to a position from 0 to 1,
 * ChatSprings holds the shared curves, and MotionTrack stretches a curve between two values from a
 * starting time.
 */
#include "features/chat/presentation/motion/spring_curve.h"

#include <cmath>

namespace zt {

namespace {

// −ln(0.002): the spring is within 0.2 % of its target after this many time constants.
const double kSettleTolerance = -std::log(0.002);

}  // namespace

SpringCurve::SpringCurve(double dampingRatio, double stiffness)
    : ratio_(dampingRatio),
      stiffness_(stiffness),
      damping_(2.0 * dampingRatio * std::sqrt(stiffness)),
      settle_(settlingTime(stiffness, dampingRatio)) {}

// Both arguments must be above zero, as their product is the divisor. For line(), 6.2146 / (1.0 *
// 14.832) + 1/60 is about 0.4357 s, or 435656 microseconds.
MotionTime SpringCurve::settlingTime(double stiffness, double dampingRatio) {
    const double seconds = kSettleTolerance / (dampingRatio * std::sqrt(stiffness)) + 1.0 / 60.0;
    // std::llround rounds halves away from zero.
    return MotionTime{std::llround(seconds * 1'000'000.0)};
}

double SpringCurve::positionAt(double seconds) const {
    // The displacement from the target starts at −1 with no velocity; the position is 1 + displacement.
    const double omega = std::sqrt(stiffness_);
    const double d0 = -1.0;
    // Below a ratio of 1 the spring swings, so positions can go past 1 before they settle.
    if (ratio_ < 1.0) {
        const double wd = omega * std::sqrt(1.0 - ratio_ * ratio_);
        const double r = -ratio_ * omega;
        const double c2 = (0.0 - r * d0) / wd;
        return 1.0 + std::exp(r * seconds) * (d0 * std::cos(wd * seconds) + c2 * std::sin(wd * seconds));
    }
    // Needs its own formula: at exactly 1 both wd and root would be zero, and the other branches
    // divide by them.
    if (ratio_ == 1.0) {
        const double r = -omega;
        const double c2 = 0.0 - r * d0;
        return 1.0 + (d0 + c2 * seconds) * std::exp(r * seconds);
    }
    // Over-damped: two real roots.
    const double root = omega * std::sqrt(ratio_ * ratio_ - 1.0);
    const double r1 = -ratio_ * omega - root;
    const double r2 = -ratio_ * omega + root;
    const double c2 = (0.0 - r1 * d0) / (r2 - r1);
    const double c1 = d0 - c2;
    return 1.0 + c1 * std::exp(r1 * seconds) + c2 * std::exp(r2 * seconds);
}

double SpringCurve::transform(double t) const {
    // The formula still leaves a small remainder at the settling time, so the ends are returned
    // exactly.
    if (t == 0.0 || t == 1.0) {
        return t;
    }
    return positionAt(t * static_cast<double>(settle_.count()) / 1'000'000.0);
}

const SpringCurve& ChatSprings::line() {
    static const SpringCurve spring(1.0, 220);
    return spring;
}
const SpringCurve& ChatSprings::received() {
    static const SpringCurve spring(0.78, 220);
    return spring;
}
const SpringCurve& ChatSprings::fromTyping() {
    static const SpringCurve spring(0.85, 190);
    return spring;
}
const SpringCurve& ChatSprings::sent() {
    static const SpringCurve spring(0.84, 115);
    return spring;
}
const SpringCurve& ChatSprings::typing() {
    static const SpringCurve spring(0.74, 240);
    return spring;
}
const SpringCurve& ChatSprings::characterPop() {
    static const SpringCurve spring(0.6, 300);
    return spring;
}
const SpringCurve& ChatSprings::stepBack() {
    static const SpringCurve spring(0.8, 260);
    return spring;
}
const SpringCurve& ChatSprings::tuck() {
    static const SpringCurve spring(1.0, 380);
    return spring;
}

// Holds from until startedAt, which covers a delay, and gives exactly to once the curve has
// settled.
double MotionTrack::valueAt(MotionTime t) const {
    if (!curve || t <= startedAt) {
        return from;
    }
    const double fraction =
        static_cast<double>((t - startedAt).count()) / static_cast<double>(curve->settle().count());
    if (fraction >= 1.0) {
        return to;
    }
    return from + (to - from) * curve->transform(fraction);
}

// Starts from wherever the track is now, so a change of target does not jump: a track from 0 to 1
// caught at 0.6 and sent back goes from 0.6 to 0. The speed is not carried over; the new curve
// starts at rest.
MotionTrack MotionTrack::toward(MotionTime t, const SpringCurve& spring, double target,
                                MotionTime delay) const {
    const double current = valueAt(t);
    if (current == target) {
        return still(target);
    }
    return MotionTrack{current, target, t + delay, spring};
}

// Also true during the delay, before the value changes. It turns false at the moment valueAt()
// reaches its final value.
bool MotionTrack::isMovingAt(MotionTime t) const {
    return curve && t < startedAt + curve->settle();
}

}  // namespace zt
