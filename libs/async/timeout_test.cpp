/*
 * Races a result against a deadline on a FakeClock and checks what the waiter gets: a value, an
 * exception or a time-out. The table covers the orders in which the two can happen, including a
 * tie and a result settled beforehand. The void test also follows the deadline timer, which must
 * not stay armed once the result has won.
 */
#include "libs/async/timeout.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "libs/async/fake_clock.h"

namespace zt::async {
namespace {

struct Outcome {
    bool done = false;
    std::optional<int> value;
    QString error;
};

// Keeps the three endings apart: a value fills `value`, an exception fills `error`, and a time-out
// leaves both empty with `done` set.
QCoro::Task<> waitInto(FakeClock& clock, qint64 ms, SharedResult<int> result, Outcome& out) {
    try {
        out.value = co_await waitAtMost(clock, ms, result);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    out.done = true;
}

TEST(WaitAtMost, ValueInTimeTimeOutOrError) {
    struct Case {
        const char* name;
        qint64 settleAfter;  // -1: already settled before the wait
        bool fails;
        bool inTime;
    };
    const Case cases[] = {
        {"settles in time", 100, false, true},
        {"settles exactly at the deadline is too late", 1000, false, false},
        {"times out", 5000, false, false},
        {"fails in time", 100, true, true},
        {"fails after the deadline: still a time-out", 5000, true, false},
        {"already settled", -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Completer<int> completer;
        auto settle = [&] {
            if (c.fails) {
                completer.fail(std::make_exception_ptr(std::runtime_error("refused")));
            } else {
                completer.complete(42);
            }
        };
        // Settling before the wait takes the early return in settlesWithin(), which creates no
        // timer.
        if (c.settleAfter < 0) {
            settle();
        }
        auto timer = clock.createTimer(settle);
        Outcome out;
        waitInto(clock, 1000, completer.result(), out);
        if (c.settleAfter >= 0) {
            timer->startSingleShot(c.settleAfter);  // armed after the deadline: a tie goes to the deadline
        }
        // Goes past the 1000 ms deadline and the latest settling at 5000 ms, so a late operation
        // also ends and isCompleted() holds in every case.
        clock.advance(10'000);

        ASSERT_TRUE(out.done);
        if (!c.inTime) {
            EXPECT_FALSE(out.value.has_value());
            EXPECT_TRUE(out.error.isEmpty());
            // Both timers have fired by now: the deadline and the one that settles late.
            EXPECT_EQ(clock.armedTimerCount(), 0);
        } else if (c.fails) {
            EXPECT_EQ(out.error, QStringLiteral("refused"));
        } else {
            // An empty optional does not equal 42, so this also checks that a value is there.
            EXPECT_EQ(out.value, 42);
        }
        EXPECT_TRUE(completer.isCompleted());  // the operation went on after a time-out
    }
}

TEST(WaitAtMost, VoidResultAndDeadlineTimerIsReleasedWhenInTime) {
    FakeClock clock;
    Completer<void> cleanup;
    bool inTime = false;
    bool done = false;
    auto waiter = [](FakeClock& clock, SharedResult<void> r, bool& inTime, bool& done) -> QCoro::Task<> {
        inTime = co_await waitAtMost(clock, 15'000, r);
        done = true;
    };
    waiter(clock, cleanup.result(), inTime, done);
    // The one armed timer is the 15 s deadline. The result settles at 3 s, and the waiter releases
    // the timer before it returns.
    EXPECT_EQ(clock.armedTimerCount(), 1);
    clock.advance(3'000);
    cleanup.complete();
    EXPECT_TRUE(done);
    EXPECT_TRUE(inTime);
    EXPECT_EQ(clock.armedTimerCount(), 0);

    // Stays alive until the test ends; destroying it earlier would settle its result as abandoned,
    // and the deadline would no longer decide. `inTime` is still true from the first wait, so
    // false must come from this one.
    Completer<void> never;
    done = false;
    waiter(clock, never.result(), inTime, done);
    clock.advance(15'000);
    EXPECT_TRUE(done);
    EXPECT_FALSE(inTime);
}

}  // namespace
}  // namespace zt::async
