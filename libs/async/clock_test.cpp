/*
 * Checks timers, sleeps and the default clock, first on fake time and then on the real clock. The
 * FakeClock tests move time by hand and can therefore assert exact firing times. The SystemClock
 * tests wait through spinUntil and assert counts, flags and bounds instead. Callbacks capture test
 * locals by reference, so those locals must stay alive for as long as a timer can still fire.
 */
#include "libs/async/clock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"
#include "testing/support/test_support.h"

namespace zt::async {
namespace {

// The LL suffix keeps the arithmetic in 64 bits; 30 of these days already exceed a 32-bit int.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

struct Fired {
    QString name;
    qint64 at;
    bool operator==(const Fired&) const = default;
};

// Lets GoogleTest print a mismatch in readable form, such as b@200.
std::ostream& operator<<(std::ostream& os, const Fired& f) {
    return os << f.name.toStdString() << "@" << f.at;
}

TEST(FakeClock, FiresDueTimersInDeadlineOrderThenArmingOrder) {
    FakeClock clock;
    std::vector<Fired> fired;
    auto make = [&](const char* name) {
        // The pointer `name` is captured by value because the parameter is gone by the time the
        // timer fires.
        return clock.createTimer([&, name] {
            fired.push_back({QString::fromUtf8(name), clock.monotonicMs()});
        });
    };
    // Armed out of order; b and c are due at the same moment (b armed first).
    auto d = make("d");
    auto b = make("b");
    auto c = make("c");
    auto a = make("a");
    auto late = make("late");
    d->startSingleShot(300);
    b->startSingleShot(200);
    c->startSingleShot(200);
    a->startSingleShot(100);
    // Due one millisecond after the end of the step below, to show that advance() does not
    // overshoot.
    late->startSingleShot(1001);

    const qint64 wallBefore = clock.nowMs();
    clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<Fired>{{"a", 100}, {"b", 200}, {"c", 200}, {"d", 300}}));
    EXPECT_EQ(clock.monotonicMs(), 1000);
    EXPECT_EQ(clock.nowMs() - wallBefore, 1000);
    EXPECT_TRUE(late->isActive());
    EXPECT_EQ(late->remainingMs(), 1);
    EXPECT_FALSE(a->isActive());
}

TEST(FakeClock, RepeatingTimerFiresEveryPeriodTheStepCovers) {
    FakeClock clock;
    std::vector<qint64> at;
    auto poll = clock.createTimer([&] { at.push_back(clock.monotonicMs()); });
    poll->startRepeating(10 * 60 * 1000);  // a 10 min poll
    clock.advance(35 * 60 * 1000);
    // The 35 minutes cover the deadlines at 10, 20 and 30 minutes. The next is at 40, which leaves
    // the 5 minutes checked below.
    EXPECT_EQ(at, (std::vector<qint64>{600000, 1200000, 1800000}));
    EXPECT_TRUE(poll->isActive());
    EXPECT_EQ(poll->remainingMs(), 5 * 60 * 1000);
}

TEST(FakeClock, CancelRestartAndDestroy) {
    FakeClock clock;
    int fires = 0;
    auto timer = clock.createTimer([&] { ++fires; });

    timer->startSingleShot(100);
    clock.advance(50);
    timer->cancel();
    // Goes from 50 to 150, past the cancelled deadline at 100.
    clock.advance(100);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(timer->remainingMs(), -1);

    timer->startSingleShot(100);  // a watchdog kicked at t=150 and t=200
    clock.advance(50);
    // Moves the deadline from 250 to 300, so the step of 99 ends at 299 with nothing fired and the
    // next millisecond fires it.
    timer->restart();
    clock.advance(99);
    EXPECT_EQ(fires, 0);
    clock.advance(1);
    EXPECT_EQ(fires, 1);

    timer->startSingleShot(10);
    EXPECT_EQ(clock.armedTimerCount(), 1);
    // Destroying an armed timer must withdraw its request from the clock, not just free the
    // object.
    timer.reset();
    EXPECT_EQ(clock.armedTimerCount(), 0);
    clock.advance(100);
    EXPECT_EQ(fires, 1);

    auto never = clock.createTimer([&] { ++fires; });
    never->restart();  // never started: stays inactive
    EXPECT_FALSE(never->isActive());
}

TEST(FakeClock, CallbackMayRearmCancelOrDestroyItsTimer) {
    FakeClock clock;
    std::vector<qint64> at;

    // A single-shot back-off that re-arms itself with a doubled delay.
    qint64 delay = 100;
    // Declared before it is assigned, so that the callback can refer to the pointer that owns its
    // own timer.
    std::unique_ptr<Timer> backoff;
    backoff = clock.createTimer([&] {
        at.push_back(clock.monotonicMs());
        delay *= 2;
        if (delay <= 800) {
            backoff->startSingleShot(delay);
        }
    });
    backoff->startSingleShot(delay);
    clock.advance(10'000);
    // The delays 100, 200, 400 and 800 add up to these times. The last callback doubles the delay
    // to 1600, which is over the limit, so the chain ends.
    EXPECT_EQ(at, (std::vector<qint64>{100, 300, 700, 1500}));

    // A repeating timer that stops itself on the third tick.
    int ticks = 0;
    std::unique_ptr<Timer> ticker;
    ticker = clock.createTimer([&] {
        if (++ticks == 3) {
            ticker->cancel();
        }
    });
    ticker->startRepeating(10);
    // The step spans 100 periods, so a cancel that took effect only after advance() returned would
    // show as extra ticks.
    clock.advance(1000);
    EXPECT_EQ(ticks, 3);

    // A timer destroyed by its own callback, with another timer due at the same time.
    // The callback reads its own capture after destroying the timer that holds it.
    int others = 0;
    QString seen;
    std::unique_ptr<Timer> selfDestroying;
    selfDestroying = clock.createTimer([&, marker = QStringLiteral("still here")] {
        // This destroys the timer during its own call. `marker` lives inside the callback object,
        // and the read on the next line works because fire() holds its own shared pointer to that
        // object.
        selfDestroying.reset();
        seen = marker;
    });
    auto other = clock.createTimer([&] { ++others; });
    selfDestroying->startSingleShot(5);
    // Armed second for the same moment, so it has to fire after the first timer has vanished in
    // the middle of the step.
    other->startSingleShot(5);
    clock.advance(5);
    EXPECT_EQ(selfDestroying, nullptr);
    EXPECT_EQ(seen, QStringLiteral("still here"));
    EXPECT_EQ(others, 1);
}

TEST(FakeClock, WaitsBeyondTheQTimerLimit) {
    FakeClock clock;
    int single = 0;
    std::vector<qint64> repeats;
    auto month = clock.createTimer([&] { ++single; });
    auto every40Days = clock.createTimer([&] { repeats.push_back(clock.monotonicMs()); });
    month->startSingleShot(30 * kDay);
    every40Days->startRepeating(40 * kDay);

    clock.advance(25 * kDay);  // past 24.8 days: nothing may have fired early
    EXPECT_EQ(single, 0);
    EXPECT_EQ(month->remainingMs(), 5 * kDay);
    clock.advance(5 * kDay);
    EXPECT_EQ(single, 1);
    // Runs from day 30 to day 120. The end of a step is included, so the third repeat falls
    // exactly on it.
    clock.advance(90 * kDay);
    EXPECT_EQ(repeats, (std::vector<qint64>{40 * kDay, 80 * kDay, 120 * kDay}));
}

TEST(FakeClock, WallClockJumpsFireNothingAndNegativeStepsAreRefused) {
    FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(clock.nowUtc(), QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    int fires = 0;
    auto timer = clock.createTimer([&] { ++fires; });
    timer->startSingleShot(1000);
    // Moves wall time forward by years while monotonic time stays at 0, so the pending second is
    // untouched.
    clock.setNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(clock.nowUtc().date(), QDate(2030, 1, 1));

    // The refused step leaves the time at 0 and the full 1000 ms still to wait.
    clock.advance(-500);
    EXPECT_EQ(clock.monotonicMs(), 0);
    EXPECT_EQ(*clock.msUntilNextTimer(), 1000);
    EXPECT_TRUE(clock.advanceToNextTimer());
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(clock.monotonicMs(), 1000);
    // The only timer was single-shot and has fired, so there is nothing left to advance to.
    EXPECT_FALSE(clock.advanceToNextTimer());
}

TEST(FakeClock, TimersMayOutliveTheClock) {
    auto clock = std::make_unique<FakeClock>();
    int fires = 0;
    auto timer = clock->createTimer([&] { ++fires; });
    timer->startSingleShot(10);
    // The timer has been armed but has not fired when its clock goes away; each call after this
    // must cope without one.
    clock.reset();
    timer->cancel();
    timer->startSingleShot(10);  // inert, no crash
    timer.reset();
    EXPECT_EQ(fires, 0);
}

TEST(Sleep, ResumesExactlyWhenTheFakeClockReachesTheDeadline) {
    FakeClock clock;
    std::vector<Fired> resumed;
    // Inputs come as parameters because a coroutine keeps those in its frame, while captures would
    // stay in the lambda object. `name` is taken by value, as the temporary passed for it dies
    // with the calling statement. The two references still rely on `clock` and `resumed` outliving
    // the sleeps.
    auto sleeper = [](FakeClock& clock, qint64 ms, QString name, std::vector<Fired>& out) -> QCoro::Task<> {
        co_await sleep(clock, ms);
        out.push_back({name, clock.monotonicMs()});
        co_await sleep(clock, ms);
        out.push_back({name, clock.monotonicMs()});
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle.
    sleeper(clock, 30'000, QStringLiteral("backoff"), resumed);
    sleeper(clock, 0, QStringLiteral("zero"), resumed);
    EXPECT_TRUE(resumed.empty());  // even a 0 ms sleep suspends
    clock.advance(0);
    // Stops one millisecond before the second back-off sleep ends. That sleep began at 30,000,
    // when the first one resumed, and so is due at 60,000.
    clock.advance(59'999);
    EXPECT_EQ(resumed, (std::vector<Fired>{{"zero", 0}, {"zero", 0}, {"backoff", 30000}}));
    clock.advance(1);
    EXPECT_EQ(resumed.back(), (Fired{"backoff", 60000}));
}

// ---- the real clock ----

TEST(SystemClock, SingleShotRepeatingAndCancel) {
    Clock& clock = systemClock();
    int single = 0;
    int repeats = 0;
    auto once = clock.createTimer([&] { ++single; });
    std::unique_ptr<Timer> ticker;
    ticker = clock.createTimer([&] {
        if (++repeats == 3) {
            ticker->cancel();
        }
    });
    auto cancelled = clock.createTimer([&] { ADD_FAILURE() << "a cancelled timer fired"; });
    once->startSingleShot(5);
    ticker->startRepeating(5);
    cancelled->startSingleShot(5);
    cancelled->cancel();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return single == 1 && repeats == 3; }));
    // The condition never holds, so this just keeps waiting; a late or extra firing would then
    // show in the counts below.
    zt::testing::spinUntil([] { return false; }, 30);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(repeats, 3);
    EXPECT_FALSE(ticker->isActive());
}

TEST(SystemClock, TimerDestroyedByItsOwnCallback) {
    std::unique_ptr<Timer> timer;
    bool fired = false;
    timer = systemClock().createTimer([&, marker = QStringLiteral("x")] {
        // Here the QTimer inside the timer is destroyed while its own timeout signal is being
        // delivered, so nothing in the backend may touch the object afterwards.
        timer.reset();
        fired = marker == QStringLiteral("x");
    });
    timer->startSingleShot(1);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return fired; }));
    EXPECT_EQ(timer, nullptr);
}

TEST(SystemClock, WaitsLongerThanAQTimerHoldAreArmedInPieces) {
    EXPECT_EQ(detail::qtTimerPiece(-5), 0);
    EXPECT_EQ(detail::qtTimerPiece(1234), 1234);
    EXPECT_EQ(detail::qtTimerPiece(detail::kMaxQtTimerIntervalMs), detail::kMaxQtTimerIntervalMs);
    EXPECT_EQ(detail::qtTimerPiece(30 * kDay), detail::kMaxQtTimerIntervalMs);

    // A 30-day wait would overflow an int interval; it must neither fire at once nor lose its deadline.
    bool fired = false;
    auto month = systemClock().createTimer([&] { fired = true; });
    month->startSingleShot(30 * kDay);
    zt::testing::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(month->isActive());
    // The remaining time comes from the 64-bit deadline and not from the armed piece, so it can
    // exceed what one piece holds.
    EXPECT_GT(month->remainingMs(), detail::kMaxQtTimerIntervalMs);
}

TEST(SystemClock, SleepAndDefaultClockSwap) {
    QElapsedTimer elapsed;
    elapsed.start();
    zt::testing::await(sleep(systemClock(), 20));
    // One millisecond of slack, because the steady time drops fractions: a sleep begun at 0.9 ms
    // counts from 0 and may end at 20.0, after only 19.1 ms.
    EXPECT_GE(elapsed.elapsed(), 19);

    EXPECT_EQ(&defaultClock(), &systemClock());
    {
        FakeClock fake;
        // Declared after `fake` and so destroyed before it, which means the default never points
        // to a dead clock.
        ScopedDefaultClock swap(fake);
        EXPECT_EQ(&defaultClock(), &fake);
    }
    EXPECT_EQ(&defaultClock(), &systemClock());
    const qint64 wall = systemClock().nowMs();
    // The two readings are taken at different moments, so they are only required to lie within a
    // second of each other.
    EXPECT_LE(qAbs(wall - QDateTime::currentMSecsSinceEpoch()), 1000);
}

}  // namespace
}  // namespace zt::async
