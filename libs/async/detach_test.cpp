/*
 * Checks that detach() logs and drops a task's exception, whether it is thrown after a wait or
 * before the first one, and that a task runs on after the call that started it. The waiting
 * coroutines sleep on a FakeClock, so they resume and end inside advance(), and the tests can read
 * the LogCapture or a flag right afterwards without running an event loop.
 */
#include "libs/async/detach.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "libs/async/fake_clock.h"
#include "libs/async/guard.h"
#include "libs/async/log_capture_for_tests.h"
#include "libs/async/sleep.h"

namespace zt::async {
namespace {

using testing::LogCapture;

QCoro::Task<int> failing(FakeClock& clock, int kind) {
    co_await sleep(clock, 5);
    switch (kind) {
        case 0:
            throw std::runtime_error("disk full");
        case 1:
            throw OwnerGone{};
        case 2:
            throw 17;  // not a std::exception
        default:
            co_return 1;
    }
}

TEST(Detach, LogsAndDropsFailures) {
    struct Case {
        const char* name;
        int kind;
        int warnings;  // warning lines with "[Outbox]"
        int debugs;    // debug lines with "[Outbox]" (all levels counted)
        const char* text;
    };
    const Case cases[] = {
        {"std exception", 0, 1, 1, "[Outbox] failed: disk full"},
        {"owner gone is quiet", 1, 0, 1, "[Outbox] ended: its owner is gone"},
        {"non-standard exception", 2, 1, 1, "[Outbox] failed with a non-standard exception"},
        {"success logs nothing", 3, 0, 0, "[Outbox]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        LogCapture log;
        detach(failing(clock, c.kind), QStringLiteral("Outbox"));
        EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[Outbox]")), 0);  // nothing before it ends
        EXPECT_NO_THROW(clock.advance(5));
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Outbox]")), c.warnings);
        // This counts debug level and above, so a warning is included: the runtime_error row
        // expects 1 in both columns, while OwnerGone gives 0 warnings and 1 here.
        EXPECT_EQ(log.count(QtDebugMsg, QString::fromUtf8(c.text)), c.debugs);
    }
}

TEST(Detach, SynchronousFailureIsCaughtToo) {
    LogCapture log;
    auto throwsAtOnce = []() -> QCoro::Task<> {
        throw std::logic_error("bad state");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the lambda call itself, before detach() is entered.
        co_return;
    };
    EXPECT_NO_THROW(detach(throwsAtOnce(), QStringLiteral("Sync")));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Sync] failed: bad state")), 1);
}

TEST(Detach, TaskKeepsRunningAfterTheCallerLetGo) {
    FakeClock clock;
    bool finished = false;
    auto work = [](FakeClock& clock, bool& finished) -> QCoro::Task<> {
        co_await sleep(clock, 1000);
        co_await sleep(clock, 1000);
        finished = true;
    };
    detach(work(clock, finished), QStringLiteral("Work"));
    // The first step ends only the first wait; the second sleep is then armed for 2000, so the
    // flag must still be false at 1000.
    clock.advance(1000);
    EXPECT_FALSE(finished);
    clock.advance(1000);
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace zt::async
