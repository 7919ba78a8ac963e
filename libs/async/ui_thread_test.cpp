/*
 * Checks on which thread and when posted calls run, and which ones are dropped. The test body runs
 * on the UI thread, so a posted call can run only while the test lets the event loop turn.
 */
#include "libs/async/ui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

#include "testing/support/test_support.h"

namespace zt::async {
namespace {

TEST(UiThread, PostFromAWorkerRunsOnTheUiThreadLater) {
    EXPECT_TRUE(isUiThread());
    // Starts as true, so false afterwards proves that the worker wrote it.
    std::atomic<bool> workerSawUi{true};
    bool ranOnUi = false;
    bool ran = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerSawUi = isUiThread();
        postToUiThread([&] {
            ranOnUi = isUiThread();
            ran = true;
        });
    }));
    worker->start();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return ran; }));
    // The worker uses these locals by reference, so it must have ended before they go away.
    worker->wait();
    EXPECT_FALSE(workerSawUi);
    EXPECT_TRUE(ranOnUi);
}

TEST(UiThread, NeverRunsInsideTheCaller) {
    bool ran = false;
    EXPECT_TRUE(postToUiThread([&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return ran; }));
}

TEST(UiThread, CallForADestroyedContextIsDropped) {
    auto context = std::make_unique<QObject>();
    bool ran = false;
    bool other = false;
    EXPECT_TRUE(postToUiThread(context.get(), [&] { ran = true; }));
    // Queued behind the first call on the same thread, so once it has run, the first has had its
    // turn.
    postToUiThread([&] { other = true; });
    context.reset();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return other; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(postToUiThread(nullptr, [] {}));
    // The explicit type picks the overload without a context and passes an empty callable.
    EXPECT_FALSE(postToUiThread(std::function<void()>{}));
}

}  // namespace
}  // namespace zt::async
