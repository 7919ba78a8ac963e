#pragma once
// The springs of the conversation's motion, and the tracks that move a value with one of them.
//
//     const SpringCurve& spring = ChatSprings::received();
//     MotionTrack pop = MotionTrack::still(0).toward(now, spring, 1);
//     double v = pop.valueAt(motion.now());     // may pass above 1 before it settles on it
//
// A `SpringCurve` is an easing curve over 0..1 made from a damping ratio and a stiffness (mass 1): it
// runs for its own settle duration, the time after which the spring stays within 0.2 % of its target,
// plus one frame. transform(0) is 0 and transform(1) is 1 exactly, so a finished track lands on its
// target without a rounding step.
//
// A `MotionTrack` is a value, not an animation object: it is evaluated against the chat's motion clock
// whenever a row is laid out or painted, so any repaint shows the right frame and nothing ticks per value.
// Times are microseconds on that clock (`MotionTime`).

#include <chrono>
#include <optional>

namespace zt {

using MotionTime = std::chrono::microseconds;

class SpringCurve {
public:
    SpringCurve(double dampingRatio, double stiffness);

    double dampingRatio() const { return ratio_; }
    double stiffness() const { return stiffness_; }
    double mass() const { return 1.0; }
    // 2 × ratio × √stiffness.
    double damping() const { return damping_; }
    // −ln(0.002) / (ratio × √stiffness) s + 1/60 s, to the nearest microsecond.
    MotionTime settle() const { return settle_; }

    // The spring's position, drawn from 0 toward 1 without initial velocity, at t × settle(); exactly t
    // at 0 and 1. Under-damped springs (ratio < 1) pass above 1 on the way.
    double transform(double t) const;

    static MotionTime settlingTime(double stiffness, double dampingRatio);

    bool operator==(const SpringCurve&) const = default;

private:
    double positionAt(double seconds) const;

    double ratio_;
    double stiffness_;
    double damping_;
    MotionTime settle_;
};

// The named springs (damping ratio, stiffness), each made once on first use.
struct ChatSprings {
    static const SpringCurve& line();          // 1.0, 220
    static const SpringCurve& received();      // 0.78, 220
    static const SpringCurve& fromTyping();    // 0.85, 190
    static const SpringCurve& sent();          // 0.84, 115
    static const SpringCurve& typing();        // 0.74, 240
    static const SpringCurve& characterPop();  // 0.6, 300
    static const SpringCurve& stepBack();      // 0.8, 260
    static const SpringCurve& tuck();          // 1.0, 380
};

struct MotionTrack {
    double from = 0;
    double to = 0;
    MotionTime startedAt{0};
    std::optional<SpringCurve> curve;  // none: the track rests at `from`

    // A track resting at `value`.
    static MotionTrack still(double value) { return MotionTrack{value, value, MotionTime{0}, std::nullopt}; }

    // `from` without a curve or up to the start; `to` once the settle duration has passed; in between the
    // curve's way from one to the other.
    double valueAt(MotionTime t) const;
    // A track heading from wherever this one is at `t` to `target`, starting after `delay`; a track
    // already at the target gives a still track there (the delay then does not matter).
    MotionTrack toward(MotionTime t, const SpringCurve& spring, double target,
                       MotionTime delay = MotionTime{0}) const;
    // A curve is set and `t` is before the start plus its settle duration.
    bool isMovingAt(MotionTime t) const;

    bool operator==(const MotionTrack&) const = default;
};

}  // namespace zt
