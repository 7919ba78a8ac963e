/*
 * Exercises when join() shares a running operation and when it starts another. Operations wait on
 * a FakeClock, so a test can place a second join() before or after the end of the first, and
 * distinct values show which operation answered a caller. Operations that end inside join() itself
 * cover the case where the slot is freed before the result could be stored.
 */
#include "libs/async/single_flight.h"

#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>

#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"

namespace zt::async {
namespace {

struct Outcome {
    bool done = false;
    int value = 0;
    QString error;
};

QCoro::Task<> awaitInto(SharedResult<int> result, Outcome& out) {
    try {
        out.value = co_await result;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    out.done = true;
}

// The failure comes after the wait, so callers have already joined when it is thrown.
QCoro::Task<int> after(FakeClock& clock, qint64 ms, int value, bool fail = false) {
    co_await sleep(clock, ms);
    if (fail) {
        throw std::runtime_error("failed");
    }
    co_return value;
}

QCoro::Task<int> immediately(int value) {
    co_return value;
}

TEST(SingleFlight, CallersWhileRunningShareOneOperationAndTheSlotFreesAtItsEnd) {
    FakeClock clock;
    SingleFlight<int> flight;
    int starts = 0;
    auto start = [&] {
        ++starts;
        // `starts` is copied at the call, so the first operation answers 1 and the second 2.
        return after(clock, 100, starts);
    };
    Outcome a, b;
    awaitInto(flight.join(start), a);
    awaitInto(flight.join(start), b);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(flight.isRunning());
    clock.advance(100);
    ASSERT_TRUE(a.done && b.done);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 1);
    EXPECT_FALSE(flight.isRunning());

    Outcome c;
    awaitInto(flight.join(start), c);
    clock.advance(100);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(c.value, 2);
}

TEST(SingleFlight, AFailureReachesEveryCallerAndFreesTheSlot) {
    FakeClock clock;
    SingleFlight<int> flight;
    Outcome a, b;
    awaitInto(flight.join([&] { return after(clock, 10, 0, true); }), a);
    // This callable would succeed with 0; the error seen in `b` shows that it was not started.
    awaitInto(flight.join([&] { return after(clock, 10, 0); }), b);
    clock.advance(10);
    EXPECT_EQ(a.error, QStringLiteral("failed"));
    EXPECT_EQ(b.error, QStringLiteral("failed"));
    EXPECT_FALSE(flight.isRunning());
}

// The operation runs to its end inside join(): finish() sets `active` to 0 before join() compares
// it with the id, so the result is not stored. Were it kept, the second join() would answer 1
// instead of 2.
TEST(SingleFlight, AnOperationThatEndsAtOnceLeavesNoStaleResultBehind) {
    SingleFlight<int> flight;
    Outcome a, b;
    awaitInto(flight.join([] { return immediately(1); }), a);
    EXPECT_FALSE(flight.isRunning());
    awaitInto(flight.join([] { return immediately(2); }), b);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 2);
}

QCoro::Task<int> failsAtOnce() {
    throw std::runtime_error("refused at once");
    // Never reached, but the co_return makes this function a coroutine. Without it the exception
    // would leave the call itself instead of being stored in the task.
    co_return 0;
}

TEST(SingleFlight, AnOperationThatFailsBeforeItWaitsIsNotKeptAndTheNextCallSucceeds) {
    FakeClock clock;
    SingleFlight<int> flight;
    Outcome failed, next;
    awaitInto(flight.join([] { return failsAtOnce(); }), failed);
    EXPECT_EQ(failed.error, QStringLiteral("refused at once"));
    EXPECT_FALSE(flight.isRunning());
    awaitInto(flight.join([&] { return after(clock, 10, 7); }), next);
    clock.advance(10);
    ASSERT_TRUE(next.done);
    EXPECT_EQ(next.value, 7);
    EXPECT_TRUE(next.error.isEmpty());
}

TEST(SingleFlight, ADroppedOperationStillAnswersItsCallersAndNeverFreesItsSuccessor) {
    FakeClock clock;
    SingleFlight<int> flight;
    Outcome old, fresh, joined;
    awaitInto(flight.join([&] { return after(clock, 10, 1); }), old);
    flight.drop();
    // The dropped operation has id 1 and is due at 10 ms; this one has id 2 and is due at 20 ms.
    // When the first ends, finish() compares 1 with the active 2 and leaves the slot alone.
    awaitInto(flight.join([&] { return after(clock, 20, 2); }), fresh);
    clock.advance(10);  // the dropped one ends: the new one must stay joinable
    EXPECT_EQ(old.value, 1);
    EXPECT_TRUE(flight.isRunning());
    // Joins at 10 ms, so its own callable, which would answer 3, is not called; the value 2
    // arrives at 20 ms.
    awaitInto(flight.join([&] { return after(clock, 5, 3); }), joined);
    clock.advance(10);
    EXPECT_EQ(fresh.value, 2);
    EXPECT_EQ(joined.value, 2);
}

}  // namespace
}  // namespace zt::async
