// The serial queue: strict order, a failure that does not stop the next step, each caller's own
// outcome, and idle().

#include "libs/async/serial_queue.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"

namespace zt::async {
namespace {

// What one caller of run() got back. awaitInto() writes to it through a reference, so it must
// outlive the step it belongs to.
struct Outcome {
    bool done = false;
    int value = 0;
    QString error;
};

// Awaits one queued step and stores its value or its error text, so a failing step does not throw
// into the test. The done flag is set either way, which tells a finished step from one that is
// still waiting.
QCoro::Task<> awaitInto(QCoro::Task<int> task, Outcome& out) {
    try {
        out.value = co_await task;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    out.done = true;
}

class SerialQueueTest : public ::testing::Test {
protected:
    // A step that logs its start and end, waits `ms` on the fake clock and then answers or fails.
    QCoro::Task<int> step(QString name, qint64 ms, int value, bool fail = false) {
        log.append(name + QStringLiteral(" start"));
        co_await sleep(clock, ms);
        log.append(name + QStringLiteral(" end"));
        if (fail) {
            throw std::runtime_error("step failed");
        }
        co_return value;
    }

    FakeClock clock;
    SerialQueue queue;
    QStringList log;
};

TEST_F(SerialQueueTest, StepsRunOneAfterAnotherAndAFailureDoesNotStopTheNext) {
    Outcome a, b, c;
    awaitInto(queue.run([this] { return step(QStringLiteral("a"), 100, 1); }), a);
    awaitInto(queue.run([this] { return step(QStringLiteral("b"), 10, 2, true); }), b);
    awaitInto(queue.run([this] { return step(QStringLiteral("c"), 10, 3); }), c);
    // Three operations are queued, but only the first lambda has been called; the others run when
    // the step before them has finished.
    EXPECT_EQ(log, QStringList{QStringLiteral("a start")});
    EXPECT_FALSE(queue.isIdle());

    // Step a ends at 100 and b starts inside the same call, so b's 10 ms wait ends at 110 and c's
    // at 120. That is why each later advance(10) finishes exactly one step.
    clock.advance(100);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(a.value, 1);
    EXPECT_FALSE(b.done);
    clock.advance(10);
    EXPECT_EQ(b.error, QStringLiteral("step failed"));
    EXPECT_FALSE(c.done);
    clock.advance(10);
    EXPECT_EQ(c.value, 3);
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"),
                           QStringLiteral("b end"), QStringLiteral("c start"), QStringLiteral("c end")}));
    EXPECT_TRUE(queue.isIdle());
    EXPECT_TRUE(queue.idle().isReady());
}

TEST_F(SerialQueueTest, AStepQueuedOnAnIdleQueueStartsAtOnce) {
    EXPECT_TRUE(queue.idle().isReady());
    Outcome a;
    awaitInto(queue.run([this] { return step(QStringLiteral("a"), 0, 7); }), a);
    EXPECT_EQ(log, QStringList{QStringLiteral("a start")});
    // idle() hands out the queue's tail as it is now, so this copy settles when step a finishes.
    const SharedResult<void> idle = queue.idle();
    EXPECT_FALSE(idle.isReady());
    // Even a 0 ms wait suspends the step. Advancing by 0 is enough to end it, because advance()
    // also fires timers due at the current moment.
    clock.advance(0);
    EXPECT_EQ(a.value, 7);
    EXPECT_TRUE(idle.isReady());
}

}  // namespace
}  // namespace zt::async
