// The springs and tracks of the conversation's motion: the settle durations to the microsecond, the exact
// ends of the curve, overshoot by damping ratio, and how tracks rest, run, finish and retarget.

#include "features/chat/presentation/motion/spring_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zt {
namespace {

struct SettleCase {
    const char* name;
    std::function<const SpringCurve&()> spring;
    double ratio;
    double stiffness;
    long long micros;
};

TEST(SpringCurveTest, NamedSpringsSettleToTheMicrosecond) {
    const SettleCase cases[] = {
        {"line", ChatSprings::line, 1.0, 220, 435'655},
        {"received", ChatSprings::received, 0.78, 220, 553'832},
        {"fromTyping", ChatSprings::fromTyping, 0.85, 190, 547'084},
        {"sent", ChatSprings::sent, 0.84, 115, 706'566},
        {"typing", ChatSprings::typing, 0.74, 240, 558'763},
        {"characterPop", ChatSprings::characterPop, 0.6, 300, 614'668},
        {"stepBack", ChatSprings::stepBack, 0.8, 260, 498'434},
        {"tuck", ChatSprings::tuck, 1.0, 380, 335'469},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpringCurve& spring = c.spring();
        EXPECT_EQ(spring.dampingRatio(), c.ratio);
        EXPECT_EQ(spring.stiffness(), c.stiffness);
        EXPECT_EQ(spring.settle().count(), c.micros);
        EXPECT_EQ(SpringCurve::settlingTime(c.stiffness, c.ratio).count(), c.micros);
        // Made once: the same object every time.
        EXPECT_EQ(&c.spring(), &spring);
    }
    EXPECT_NEAR(ChatSprings::characterPop().damping(), 20.7846, 1e-4);
    EXPECT_NEAR(ChatSprings::stepBack().damping(), 25.7992, 1e-4);
    EXPECT_NEAR(ChatSprings::tuck().damping(), 38.9872, 1e-4);
}

TEST(SpringCurveTest, EndsAreExactAndTheCurveSettlesWithinTolerance) {
    for (const SpringCurve* spring : {&ChatSprings::line(), &ChatSprings::received(), &ChatSprings::sent(),
                                      &ChatSprings::characterPop(), &ChatSprings::tuck()}) {
        EXPECT_EQ(spring->transform(0.0), 0.0);
        EXPECT_EQ(spring->transform(1.0), 1.0);
        // Just before the end the spring is close to its target, so landing on 1 shows no visible jump.
        EXPECT_NEAR(spring->transform(0.999), 1.0, 0.015);
        EXPECT_GT(spring->transform(0.01), 0.0);
    }
    // An over-damped spring still starts at rest at 0 and heads for 1.
    const SpringCurve slow(1.5, 200);
    EXPECT_EQ(slow.transform(1.0), 1.0);
    EXPECT_GT(slow.transform(0.5), slow.transform(0.25));
    EXPECT_LT(slow.transform(0.5), 1.0);
}

TEST(SpringCurveTest, OnlyUnderDampedSpringsPassAboveOne) {
    auto peak = [](const SpringCurve& spring) {
        double best = 0;
        for (int i = 1; i < 1000; ++i) {
            best = std::max(best, spring.transform(i / 1000.0));
        }
        return best;
    };
    EXPECT_GT(peak(ChatSprings::received()), 1.0);
    EXPECT_GT(peak(ChatSprings::characterPop()), 1.0);
    EXPECT_LE(peak(ChatSprings::line()), 1.0);
    EXPECT_LE(peak(ChatSprings::tuck()), 1.0);
}

TEST(MotionTrackTest, RestsRunsAndLands) {
    const MotionTime start{100'000};
    const MotionTrack still = MotionTrack::still(0.4);
    EXPECT_EQ(still.valueAt(MotionTime{0}), 0.4);
    EXPECT_EQ(still.valueAt(MotionTime{10'000'000}), 0.4);
    EXPECT_FALSE(still.isMovingAt(MotionTime{0}));

    const MotionTrack track{0, 1, start, ChatSprings::tuck()};
    const MotionTime end = start + ChatSprings::tuck().settle();
    EXPECT_EQ(track.valueAt(MotionTime{0}), 0.0);  // before the start
    EXPECT_EQ(track.valueAt(start), 0.0);          // at the start
    EXPECT_EQ(track.valueAt(end), 1.0);            // at the end
    EXPECT_EQ(track.valueAt(end * 2), 1.0);
    const double mid = track.valueAt(start + ChatSprings::tuck().settle() / 2);
    EXPECT_GT(mid, 0.0);
    EXPECT_LT(mid, 1.0);
    EXPECT_NEAR(mid, ChatSprings::tuck().transform(0.5), 1e-5);
    EXPECT_TRUE(track.isMovingAt(start));
    EXPECT_TRUE(track.isMovingAt(end - MotionTime{1}));
    EXPECT_FALSE(track.isMovingAt(end));

    // Downward tracks run the other way.
    const MotionTrack down{1, 0, start, ChatSprings::tuck()};
    EXPECT_NEAR(down.valueAt(start + ChatSprings::tuck().settle() / 2), 1.0 - mid, 1e-12);
}

TEST(MotionTrackTest, TowardRetargetsFromWhereTheTrackIs) {
    const MotionTime start{0};
    const MotionTrack rising{0, 1, start, ChatSprings::stepBack()};
    const MotionTime t = ChatSprings::stepBack().settle() / 3;
    const double here = rising.valueAt(t);

    const MotionTrack back = rising.toward(t, ChatSprings::tuck(), 0, MotionTime{40'000});
    EXPECT_EQ(back.from, here);  // no jump
    EXPECT_EQ(back.to, 0.0);
    EXPECT_EQ(back.startedAt, t + MotionTime{40'000});
    EXPECT_EQ(back.valueAt(t + MotionTime{20'000}), here);  // holds still through the delay
    EXPECT_TRUE(back.curve == ChatSprings::tuck());

    // Already at the target: a still track there, even with a delay.
    const MotionTrack atOne = MotionTrack::still(1).toward(t, ChatSprings::tuck(), 1, MotionTime{40'000});
    EXPECT_FALSE(atOne.curve.has_value());
    EXPECT_EQ(atOne.valueAt(t), 1.0);
    const MotionTrack done = rising.toward(ChatSprings::stepBack().settle(), ChatSprings::tuck(), 1);
    EXPECT_FALSE(done.curve.has_value());
}

}  // namespace
}  // namespace zt
