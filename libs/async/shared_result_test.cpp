/*
 * Checks that one operation can answer many coroutines and that its producer settles it once.
 * Helper tasks wait on a FakeClock, so a test can look at a result before and after it settles.
 * awaitInto turns whatever a waiter receives into the plain fields of an Outcome, which the test
 * then reads. The Completer tests need no clock: they settle a result by hand, or by letting its
 * Completer go.
 */
#include "libs/async/shared_result.h"

#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>
#include <vector>

#include "libs/async/fake_clock.h"
#include "libs/async/sleep.h"
#include "testing/support/test_support.h"

namespace zt::async {
namespace {

QCoro::Task<int> valueAfter(FakeClock& clock, qint64 ms, int value) {
    co_await sleep(clock, ms);
    co_return value;
}

// The message is taken by value so that the coroutine frame owns it across the wait; a reference
// to the caller's temporary would dangle by the time of the throw.
QCoro::Task<int> failAfter(FakeClock& clock, qint64 ms, QString message) {
    co_await sleep(clock, ms);
    throw std::runtime_error(message.toStdString());
}

// One awaiter: records the value or the exception text it got.
struct Outcome {
    bool done = false;
    int value = 0;
    QString error;
};

// Callers drop the returned task: a QCoro task starts at once and runs on without its Task object.
// The frame owns its copy of the result but only refers to `out`, so the Outcome must live until
// the wait ends.
QCoro::Task<> awaitInto(SharedResult<int> result, Outcome& out) {
    try {
        out.value = co_await result;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    // Reached on both paths, so `done` means settled, not succeeded.
    out.done = true;
}

TEST(SharedResult, DeliversValueOrExceptionToEveryAwaiter) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case& c : {Case{"value", false}, Case{"exception", true}}) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        SharedResult<int> result =
            shared(c.fails ? failAfter(clock, 100, QStringLiteral("boom")) : valueAfter(clock, 100, 42));
        Outcome a, b, c3;
        awaitInto(result, a);
        awaitInto(result, b);
        awaitInto(result, c3);
        EXPECT_FALSE(result.isReady());
        EXPECT_FALSE(a.done || b.done || c3.done);

        // Reaches exactly the 100 ms of the sleep, and the awaiters have resumed by the time
        // advance() returns.
        clock.advance(100);
        ASSERT_TRUE(result.isReady());
        EXPECT_EQ(result.hasError(), c.fails);
        for (const Outcome* o : {&a, &b, &c3}) {
            EXPECT_TRUE(o->done);
            if (c.fails) {
                EXPECT_EQ(o->error, QStringLiteral("boom"));
            } else {
                EXPECT_EQ(o->value, 42);
                EXPECT_TRUE(o->error.isEmpty());
            }
        }

        // A late awaiter gets the same outcome without suspending.
        Outcome late;
        awaitInto(result, late);
        EXPECT_TRUE(late.done);
        // On failure the exception skips the assignment in awaitInto, so the value keeps its
        // initial 0.
        EXPECT_EQ(late.value, c.fails ? 0 : 42);
        EXPECT_EQ(late.error, c.fails ? QStringLiteral("boom") : QString());
    }
}

TEST(SharedResult, TaskGivesAFreshOneShotTaskPerCall) {
    FakeClock clock;
    SharedResult<int> result = shared(valueAfter(clock, 10, 7));
    // Both tasks are taken while the result is still pending; each is then awaited once, and the
    // first must not use up the value for the second.
    QCoro::Task<int> first = result.task();
    QCoro::Task<int> second = result.task();
    clock.advance(10);
    EXPECT_EQ(testing::await(std::move(first)), 7);
    EXPECT_EQ(testing::await(std::move(second)), 7);
}

TEST(SharedResult, AlreadyFinishedTaskIsReadyAtOnce) {
    // Without a co_await the body runs to its end inside the call, so shared() is handed a
    // finished task.
    auto immediate = []() -> QCoro::Task<int> { co_return 5; };
    SharedResult<int> result = shared(immediate());
    EXPECT_TRUE(result.isReady());
    Outcome out;
    awaitInto(result, out);
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.value, 5);
}

TEST(SharedResult, InvalidResultThrowsLogicError) {
    SharedResult<int> none;
    EXPECT_FALSE(none.isValid());
    Outcome out;
    // The exception comes out of the co_await, so awaitInto records it like a failed operation.
    awaitInto(none, out);
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(out.error.isEmpty());
}

TEST(Completer, CompletesOnceAndResumesWaitersInOrder) {
    Completer<void> completer;
    SharedResult<void> result = completer.result();
    std::vector<int> order;
    // The waiter gets everything as parameters, which live in the coroutine frame; captures would
    // live in the lambda object instead.
    auto waiter = [](SharedResult<void> r, std::vector<int>& order, int id) -> QCoro::Task<> {
        co_await r;
        order.push_back(id);
    };
    waiter(result, order, 1);
    waiter(result, order, 2);
    waiter(result, order, 3);
    EXPECT_TRUE(order.empty());

    EXPECT_TRUE(completer.complete());
    // The waiters run inside complete(), so the order can be read without turning an event loop.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(completer.complete());
    // A refused fail() must also leave the settled result as it was, hence the hasError() check
    // after it.
    EXPECT_FALSE(completer.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(result.hasError());
}

TEST(Completer, DestroyedUncompletedFailsItsAwaitersInsteadOfHanging) {
    Outcome out;
    SharedResult<int> result;
    {
        // The inner scope ends the Completer's life while `result` and the waiter live on.
        Completer<int> completer;
        result = completer.result();
        awaitInto(result, out);
        EXPECT_FALSE(out.done);
    }
    EXPECT_TRUE(out.done);
    EXPECT_TRUE(result.hasError());
    EXPECT_EQ(out.error, QString::fromUtf8(AbandonedResult{}.what()));
}

TEST(Completer, MoveAssignAbandonsTheOverwrittenResult) {
    Completer<int> first;
    SharedResult<int> firstResult = first.result();
    // The overwritten result is still pending here and `firstResult` still refers to it, so the
    // assignment has to settle it with an error. The Completer then serves a new, independent
    // result.
    first = Completer<int>{};
    EXPECT_TRUE(firstResult.hasError());
    SharedResult<int> second = first.result();
    EXPECT_TRUE(first.complete(3));
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(second.hasError());
}

TEST(Completer, AwaiterMayDropTheLastResultCopyWhileOthersWait) {
    Completer<int> completer;
    auto holder = std::make_unique<SharedResult<int>>(completer.result());
    Outcome second;
    auto dropper = [](SharedResult<int> r, std::unique_ptr<SharedResult<int>>& holder) -> QCoro::Task<> {
        co_await r;
        holder.reset();
    };
    // The dropper waits first, so it is resumed first and empties `holder` while `second` still
    // waits. Resuming the remaining waiters must not depend on that copy.
    dropper(*holder, holder);
    awaitInto(*holder, second);
    EXPECT_TRUE(completer.complete(9));
    EXPECT_EQ(holder, nullptr);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(second.value, 9);
}

}  // namespace
}  // namespace zt::async
