/*
 * Drives the animation with a FakeClock, so values and end signals can be checked to the
 * millisecond, and samples the easing curves for their ends, direction and shape.
 */
#include "core/widgets/timed_animation.h"

#include <gtest/gtest.h>

#include "libs/async/fake_clock.h"

namespace zt {
namespace {

TEST(TimedAnimationTest, RunsOnTheClockAndLandsOnTheEnd) {
    async::FakeClock clock;
    TimedAnimation animation(clock);
    QList<TimedAnimation::Direction> finished;
    QObject::connect(&animation, &TimedAnimation::finished,
                     [&](TimedAnimation::Direction d) { finished.append(d); });

    animation.forward(260);
    clock.advance(128);  // eight frames
    EXPECT_DOUBLE_EQ(animation.value(), 128.0 / 260.0);
    // 128 + 131 = 259 ms, one short of the end.
    clock.advance(131);
    EXPECT_LT(animation.value(), 1.0);
    clock.advance(1);
    EXPECT_DOUBLE_EQ(animation.value(), 1.0);
    EXPECT_EQ(finished, QList<TimedAnimation::Direction>{TimedAnimation::Direction::forward});
    EXPECT_EQ(clock.armedTimerCount(), 0);  // ticks only while moving

    // Reversing from halfway takes half the reverse duration.
    animation.setValue(0.5);
    // 110 ms × 0.5 leaves 55 ms to run, so after 54 the value is still above 0.
    animation.reverse(110);
    clock.advance(54);
    EXPECT_GT(animation.value(), 0.0);
    clock.advance(1);
    EXPECT_DOUBLE_EQ(animation.value(), 0.0);
    EXPECT_EQ(finished.last(), TimedAnimation::Direction::reverse);

    // Nothing to go: done at once.
    animation.reverse(180);
    // setValue(0.5) sent no finished, so the three are the forward run, the half reverse and this
    // one, sent from within reverse() without the clock moving.
    EXPECT_EQ(finished.size(), 3);
}

TEST(TimedAnimationTest, CurvesRunFromZeroToOne) {
    for (auto curve : {&easeOut, &easeOutCubic, &easeInCubic}) {
        EXPECT_DOUBLE_EQ(curve(0), 0);
        EXPECT_DOUBLE_EQ(curve(1), 1);
        double last = 0;
        for (double t = 0.05; t < 1; t += 0.05) {
            EXPECT_GE(curve(t), last);
            last = curve(t);
        }
    }
    EXPECT_GT(easeOutCubic(0.5), 0.8);  // fast first
    EXPECT_LT(easeInCubic(0.5), 0.2);   // slow first
}

}  // namespace
}  // namespace zt
