/*
 * Drives the recovery with a fake clock and a scripted restart callback, so that the number of
 * restarts, their spacing and the failure handed to the caller can be checked exactly. Actions
 * count their own runs and fail stuck a chosen number of times, which makes the returned value
 * tell how often the action ran. One case holds the restart open to let two callers meet in it.
 */
#include "core/services/auth/amplify_recovery.h"

#include <gtest/gtest.h>

#include "libs/async/fake_clock.h"
#include "libs/cognito/cognito_exception.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using cognito::CognitoException;

// The callback captures `this` and the recovery keeps a reference to the clock, so the clock, gate
// and flags are declared before `recovery` and outlive it.
struct Harness {
    async::FakeClock clock;
    int restarts = 0;
    bool restartFails = false;
    async::Completer<void> restartGate;
    bool holdRestart = false;
    AmplifyRecovery recovery{[this](std::exception_ptr) -> QCoro::Task<void> {
                                 ++restarts;
                                 if (holdRestart) {
                                     const async::SharedResult<void> open = restartGate.result();
                                     co_await open;
                                 }
                                 if (restartFails) {
                                     throw std::runtime_error("reset failed");
                                 }
                             },
                             clock};
};

// An action that fails stuck the first `failures` times it runs.
std::function<QCoro::Task<int>()> stuckFor(int failures, int& runs) {
    // `runs` is held by reference and must outlive the action. With `failures` 1, run 1 throws and
    // run 2 returns 2.
    return [failures, &runs]() -> QCoro::Task<int> {
        if (++runs <= failures) {
            throw CognitoException::invalidState(QStringLiteral("Cannot add event after closing"));
        }
        co_return runs;
    };
}

TEST(AmplifyRecovery, AStuckCallRestartsTheClientOnceAndRunsAgain) {
    Harness h;
    int runs = 0;
    EXPECT_EQ(zt::testing::await(h.recovery.run<int>(stuckFor(1, runs))), 2);
    EXPECT_EQ(h.restarts, 1);
    EXPECT_EQ(h.recovery.restartCount(), 1u);
}

TEST(AmplifyRecovery, TwoCallsStuckAtOnceShareOneRestart) {
    Harness h;
    // Keeps the first restart unfinished, so the second caller finds it running and joins it.
    h.holdRestart = true;
    // Both calls are under way when the client breaks down: both fail stuck before any restart.
    async::Completer<void> breakdown;
    const async::SharedResult<void> broken = breakdown.result();
    int runsA = 0, runsB = 0;
    const auto action = [broken](int& runs) -> std::function<QCoro::Task<int>()> {
        return [broken, &runs]() -> QCoro::Task<int> {
            // Only the first run waits for the breakdown and fails; the repeat after the restart
            // returns 2 at once.
            if (++runs == 1) {
                co_await broken;
                throw CognitoException::invalidState(QStringLiteral("Cannot add event after closing"));
            }
            co_return runs;
        };
    };
    std::optional<int> a, b;
    const auto start = [](Harness& h, std::function<QCoro::Task<int>()> f,
                          std::optional<int>& out) -> QCoro::Task<void> {
        out = co_await h.recovery.run<int>(f);
    };
    start(h, action(runsA), a);
    start(h, action(runsB), b);
    breakdown.complete();
    EXPECT_EQ(h.restarts, 1);
    h.restartGate.complete();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return a && b; }));
    EXPECT_EQ(*a, 2);
    EXPECT_EQ(*b, 2);
    EXPECT_EQ(h.restarts, 1);
}

TEST(AmplifyRecovery, RestartsAreAtLeastAMinuteApart) {
    Harness h;
    int runs = 0;
    zt::testing::await(h.recovery.run<int>(stuckFor(1, runs)));
    // 30 s after the restart is inside the 60 s gap, so the call gets its own stuck failure back
    // and no restart happens.
    h.clock.advance(30'000);
    runs = 0;
    EXPECT_THROW(zt::testing::await(h.recovery.run<int>(stuckFor(1, runs))), CognitoException);
    EXPECT_EQ(h.restarts, 1);
    // 30000 + 31000 = 61000 ms since the last restart, just past the gap.
    h.clock.advance(31'000);
    runs = 0;
    EXPECT_EQ(zt::testing::await(h.recovery.run<int>(stuckFor(1, runs))), 2);
    EXPECT_EQ(h.restarts, 2);
}

TEST(AmplifyRecovery, OtherFailuresAndAFailedRestartPassTheFirstFailureOn) {
    Harness h;
    const auto throwing = [](std::exception_ptr failure) {
        return [failure]() -> QCoro::Task<int> {
            std::rethrow_exception(failure);
            co_return 0;
        };
    };
    EXPECT_THROW(
        zt::testing::await(h.recovery.run<int>(throwing(std::make_exception_ptr(CognitoException::fromService(
            400, QStringLiteral("NotAuthorizedException"), QStringLiteral("x")))))),
        CognitoException);
    // Not a Cognito exception, so `isStuck` finds no kind to look at and the failure passes
    // through with its type intact.
    EXPECT_THROW(zt::testing::await(h.recovery.run<int>(throwing(std::make_exception_ptr(std::bad_cast())))),
                 std::bad_cast);
    EXPECT_EQ(h.restarts, 0);

    h.restartFails = true;
    int runs = 0;
    EXPECT_THROW(zt::testing::await(h.recovery.run<int>(stuckFor(5, runs))), CognitoException);
    // The action would fail up to five times, but after a failed restart it is not run again, and
    // the caller sees the stuck failure instead of "reset failed".
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(h.recovery.restartCount(), 0u);
}

}  // namespace
}  // namespace zt
