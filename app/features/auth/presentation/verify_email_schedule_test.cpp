// The link-check cadence of the verification page, on a fake clock.

#include "features/auth/presentation/verify_email_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "libs/async/fake_clock.h"

namespace zt {
namespace {

// Each limit is tested on both sides, one millisecond before it and exactly on it, since the limit
// itself belongs to the slower step.
TEST(VerificationCheckDelay, FallsAtTwoTenAndThirtyMinutes) {
    const std::vector<std::pair<qint64, std::optional<qint64>>> cases = {
        {0, 3'000},        {119'999, 3'000},    {120'000, 10'000},         {599'999, 10'000},
        {600'000, 30'000}, {1'799'999, 30'000}, {1'800'000, std::nullopt}, {5'000'000, std::nullopt},
    };
    for (const auto& [elapsed, delay] : cases) {
        EXPECT_EQ(verificationCheckDelay(elapsed), delay) << elapsed;
    }
}

// The member order matters: the schedule keeps a reference to clock_ and its callback uses the
// members above it, so schedule_ is made last and destroyed first.
class VerificationScheduleTest : public ::testing::Test {
protected:
    // The times (seconds since start) at which checks ran.
    std::vector<qint64> checks_;
    bool hasPassword_ = true;
    async::FakeClock clock_;
    qint64 origin_ = clock_.monotonicMs();
    VerificationCheckSchedule schedule_{clock_, [this] {
                                            // Answers before recording, so checks_ holds only the
                                            // checks made with a password.
                                            if (!hasPassword_) {
                                                return false;
                                            }
                                            checks_.push_back((clock_.monotonicMs() - origin_) / 1000);
                                            return true;
                                        }};
};

TEST_F(VerificationScheduleTest, ChecksEveryThreeThenTenThenThirtySecondsAndStopsAtThirtyMinutes) {
    schedule_.start();
    // Two hours, well past the 30 minutes, to show that nothing runs after the end.
    clock_.advance(2 * 3600 * 1000);
    ASSERT_FALSE(checks_.empty());
    EXPECT_EQ(checks_[0], 3);
    EXPECT_EQ(checks_[1], 6);
    // Every 3 s up to 2 minutes, every 10 s up to 10, every 30 s up to 30.
    EXPECT_EQ(std::count_if(checks_.begin(), checks_.end(), [](qint64 t) { return t <= 120; }), 40);
    // 130 s and 630 s are the first checks after the cadence slows: the one at 120 s already waits
    // 10 s, the one at 600 s already waits 30 s.
    EXPECT_NE(std::find(checks_.begin(), checks_.end(), 130), checks_.end());
    EXPECT_NE(std::find(checks_.begin(), checks_.end(), 630), checks_.end());
    EXPECT_EQ(checks_.back(), 1800);
    // 3 to 120 s in steps of 3 gives 40, 130 to 600 s in steps of 10 gives 48, and 630 to 1800 s
    // in steps of 30 gives 40. The check at 1800 s still runs but finds no further delay.
    EXPECT_EQ(checks_.size(), 40u + 48u + 40u);
    EXPECT_FALSE(schedule_.pendingInMs());
}

TEST_F(VerificationScheduleTest, PausingCancelsAndResumingChecksAtOnceWithAFreshCadence) {
    schedule_.start();
    clock_.advance(700'000);  // into the 30 s cadence
    const size_t before = checks_.size();
    schedule_.paused();
    EXPECT_FALSE(schedule_.pendingInMs());
    clock_.advance(3'600'000);
    EXPECT_EQ(checks_.size(), before);

    schedule_.resumed();
    ASSERT_EQ(checks_.size(), before + 1);  // at once
    // 3 s and not 30 s: the elapsed time counts from the resume, not from the start.
    EXPECT_EQ(schedule_.pendingInMs(), 3'000);
    clock_.advance(3'000);
    EXPECT_EQ(checks_.size(), before + 2);
}

TEST_F(VerificationScheduleTest, WithoutAPasswordNoCheckIsEverSentAndTheScheduleEnds) {
    hasPassword_ = false;
    schedule_.start();
    // The first wait runs out, the callback answers false and nothing is armed again.
    clock_.advance(3'000);
    EXPECT_FALSE(schedule_.pendingInMs());
    clock_.advance(3'600'000);
    // A resume asks the callback once more, and its false answer ends the schedule again.
    schedule_.resumed();
    EXPECT_TRUE(checks_.empty());
    EXPECT_FALSE(schedule_.pendingInMs());
}

TEST_F(VerificationScheduleTest, StoppingLeavesNothingArmed) {
    schedule_.start();
    schedule_.stop();
    clock_.advance(60'000);
    EXPECT_TRUE(checks_.empty());
    // Asks the clock itself, so a timer left armed would show even if the schedule did not report
    // it.
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

}  // namespace
}  // namespace zt
