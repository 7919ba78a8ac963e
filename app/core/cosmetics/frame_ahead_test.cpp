// Frames drawn ahead: a frame is handed back only for the time and inputs it was made for, a render no
// worker has started runs on the caller, settling waits and drops, a render that found something
// missing is dropped, renders handed over together all run on the workers, turned off nothing is
// started, and the workers' renders (and the bake worker's bakes) have finished when the event loop ends,
// or, in a program that never ends its loop, before the application object is taken down.

#include "core/cosmetics/frame_ahead.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/cosmetics/bake_queue.h"

namespace zt::cosmetics {
namespace {

// Holds every thread of the pool until released, so what is started next stays queued.
class PoolHold {
public:
    PoolHold() {
        const int threads = ahead::pool().maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            ahead::pool().start([this] {
                std::unique_lock lock(mutex_);
                ++holding_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            });
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_ == threads; });
    }
    ~PoolHold() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        ahead::pool().waitForDone();
    }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int holding_ = 0;
    bool released_ = false;
};

class FrameAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ahead::enabled()) {
            GTEST_SKIP() << "no worker thread on this machine";
        }
    }
    void TearDown() override { ahead::setEnabled(true); }

    // Waits for each item from `first` on to hold its frame, started at time i, and takes it: a frame
    // handed to the workers that never comes back is a lost render.
    static void expectEachDelivered(const std::vector<std::unique_ptr<FrameAhead<int>>>& items, int first) {
        QElapsedTimer waited;
        waited.start();
        for (int i = first; i < int(items.size()); ++i) {
            while (!items[i]->peek(i, 1) && waited.elapsed() < 10'000) {
                QThread::yieldCurrentThread();
            }
            EXPECT_EQ(items[i]->take(i, 1), i * 1000) << "render " << i << " was lost";
        }
    }
};

// The render of a frame: its time in milliseconds, counting its runs.
FrameAhead<int>::Render counting(std::atomic<int>& runs) {
    return [&runs](double seconds) {
        ++runs;
        return int(std::lround(seconds * 1000));
    };
}

// The same, also counting the runs made on the caller instead of a worker; each is busy `busyUs`.
FrameAhead<int>::Render countingWhere(std::atomic<int>& runs, std::atomic<int>& onCaller,
                                      unsigned long busyUs = 0) {
    return [&runs, &onCaller, busyUs](double seconds) {
        ++runs;
        if (!ahead::onWorker()) {
            ++onCaller;
        }
        if (busyUs > 0) {
            QThread::usleep(busyUs);
        }
        return int(std::lround(seconds * 1000));
    };
}

TEST_F(FrameAheadTest, AFrameIsTakenOnlyForItsOwnTimeAndInputs) {
    struct Case {
        const char* name;
        double seconds;
        quint64 inputs;
        std::optional<int> frame;
    };
    for (const Case& c : {Case{"same", 1.5, 7, 1500}, Case{"within a rounding", 1.5 + 1e-9, 7, 1500},
                          Case{"another time", 1.5 + 1 / 60.0, 7, std::nullopt},
                          Case{"other inputs", 1.5, 8, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> runs = 0;
        FrameAhead<int> ahead;
        ahead.start(1.5, 7, counting(runs));
        EXPECT_TRUE(ahead.busy());
        EXPECT_EQ(ahead.pending(), 1.5);
        EXPECT_EQ(ahead.take(c.seconds, c.inputs), c.frame);
        // Either way nothing is out afterwards, and a second take finds nothing.
        EXPECT_FALSE(ahead.busy());
        EXPECT_EQ(ahead.pending(), std::nullopt);
        EXPECT_EQ(ahead.take(1.5, 7), std::nullopt);
        EXPECT_LE(runs.load(), 1);
    }
}

TEST_F(FrameAheadTest, OnlyOneRenderIsOutAtATime) {
    std::atomic<int> first = 0, second = 0;
    FrameAhead<int> ahead;
    ahead.start(1.0, 1, counting(first));
    ahead.start(2.0, 1, counting(second));  // ignored: one is out
    EXPECT_EQ(ahead.pending(), 1.0);
    EXPECT_EQ(ahead.take(1.0, 1), 1000);
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
}

TEST_F(FrameAheadTest, ARenderNoWorkerStartedRunsOnTheCallerWhenWantedAndNotAtAllOtherwise) {
    QThread* ranOn = nullptr;
    bool ranOnWorker = true;
    std::atomic<int> runs = 0;
    auto render = [&](double seconds) {
        ++runs;
        ranOn = QThread::currentThread();
        ranOnWorker = ahead::onWorker();
        return int(seconds * 1000);
    };
    {
        const PoolHold hold;
        FrameAhead<int> ahead;
        ahead.start(0.25, 3, render);
        EXPECT_EQ(ahead.take(0.25, 3), 250);
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(ranOn, QThread::currentThread());
        EXPECT_FALSE(ranOnWorker);

        ahead.start(0.5, 3, render);
        EXPECT_EQ(ahead.take(0.75, 3), std::nullopt);  // not wanted: taken off the queue unrun
        ahead.start(0.5, 3, render);
        ahead.settle();
        EXPECT_EQ(runs.load(), 1);
    }
    // With a worker free the render runs there (a step later, when its frame is taken).
    FrameAhead<int> ahead;
    ahead.start(1.0, 3, render);
    while (!ahead.peek(1.0, 3)) {
        QThread::yieldCurrentThread();
    }
    EXPECT_EQ(ahead.take(1.0, 3), 1000);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_TRUE(ranOnWorker);
}

TEST_F(FrameAheadTest, RendersHandedOverInOneStepAllRunOnTheWorkers) {
    // Items of one step hand their renders over one after another; the workers share the queue,
    // and one paused while still queued goes back on it: none is lost, none runs on the caller.
    constexpr int kItems = 24;
    std::vector<std::unique_ptr<FrameAhead<int>>> items;
    std::atomic<int> onCaller = 0, runs = 0;
    const FrameAhead<int>::Render render = countingWhere(runs, onCaller, 300);
    {
        const PoolHold hold;
        for (int i = 0; i < kItems; ++i) {
            items.push_back(std::make_unique<FrameAhead<int>>());
            items.back()->start(i, 1, render);
        }
        bool used = false;
        items.front()->paused([&] { used = true; });
        EXPECT_TRUE(used);
        EXPECT_EQ(runs.load(), 0);
    }
    expectEachDelivered(items, 0);
    EXPECT_EQ(runs.load(), kItems);
    EXPECT_EQ(onCaller.load(), 0);
}

TEST_F(FrameAheadTest, RendersHandedOverInOnePaintGoToTheWorkersWhenItEnds) {
    constexpr int kItems = 9;
    std::vector<std::unique_ptr<FrameAhead<int>>> items;
    std::atomic<int> runs = 0, onCaller = 0;
    const FrameAhead<int>::Render render = countingWhere(runs, onCaller);
    {
        const ahead::HandOver paint;
        {
            const ahead::HandOver inner;  // only the outermost hands them over
            for (int i = 0; i < kItems; ++i) {
                items.push_back(std::make_unique<FrameAhead<int>>());
                items.back()->start(i, 1, render);
            }
        }
        QThread::msleep(20);
        EXPECT_EQ(runs.load(), 0) << "held until the paint ends";
        // Taken before then, a render runs on the taker.
        EXPECT_EQ(items.front()->take(0, 1), 0);
        EXPECT_EQ(onCaller.load(), 1);
    }
    expectEachDelivered(items, 1);
    EXPECT_EQ(runs.load(), kItems);
    EXPECT_EQ(onCaller.load(), 1);
}

TEST_F(FrameAheadTest, SettleWaitsForTheRenderAndDropsItsFrame) {
    std::atomic<bool> inside = false, finished = false;
    FrameAhead<int> ahead;
    ahead.start(1.0, 1, [&](double) {
        inside = true;
        QThread::msleep(30);
        finished = true;
        return 1;
    });
    while (!inside) {
        QThread::yieldCurrentThread();
    }
    ahead.settle();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(ahead.busy());
    EXPECT_EQ(ahead.take(1.0, 1), std::nullopt);
}

TEST_F(FrameAheadTest, DestructionWaitsForTheRenderThatIsOut) {
    auto owned = std::make_shared<std::vector<int>>();
    std::atomic<bool> finished = false;
    {
        FrameAhead<int> ahead;
        ahead.start(1.0, 1, [owned, &finished](double) {
            QThread::msleep(20);
            owned->push_back(1);
            finished = true;
            return 1;
        });
    }
    // A render still queued at destruction is dropped unrun; one that started has finished.
    EXPECT_TRUE(finished.load() || owned->empty());
    EXPECT_EQ(owned.use_count(), 1);
}

TEST_F(FrameAheadTest, ARenderThatFoundSomethingMissingIsDropped) {
    std::atomic<bool> started = false;
    bool sawWorker = false;
    FrameAhead<int> ahead;
    ahead.start(1.0, 1, [&](double) {
        started = true;
        sawWorker = ahead::onWorker();
        ahead::markIncomplete();
        return 1;
    });
    while (!started) {
        QThread::yieldCurrentThread();
    }
    EXPECT_EQ(ahead.take(1.0, 1), std::nullopt);
    EXPECT_TRUE(sawWorker);
    // Outside a render, marking is a no-op.
    ahead::markIncomplete();
    EXPECT_FALSE(ahead::onWorker());
}

TEST_F(FrameAheadTest, TurnedOffOrWithoutARenderOrATimeNothingStarts) {
    std::atomic<int> runs = 0;
    FrameAhead<int> ahead;
    ahead::setEnabled(false);
    ahead.start(1.0, 1, counting(runs));
    EXPECT_FALSE(ahead.busy());
    ahead::setEnabled(true);
    ahead.start(1.0, 1, FrameAhead<int>::Render());
    EXPECT_FALSE(ahead.busy());
    ahead.start(std::nan(""), 1, counting(runs));
    EXPECT_FALSE(ahead.busy());
    ahead.start(INFINITY, 1, counting(runs));
    EXPECT_FALSE(ahead.busy());
    EXPECT_EQ(ahead.take(1.0, 1), std::nullopt);
    EXPECT_EQ(runs.load(), 0);
}

// The program ends after its event loop: a worker still drawing while the application object tears its
// fonts and widgets down corrupts the heap at exit. So both pools have finished what they run by the
// time the loop returns (worker_end.h); bakes not begun are dropped.
TEST_F(FrameAheadTest, TheWorkersHaveFinishedWhenTheEventLoopReturns) {
    std::atomic<bool> renderEnded = false;
    std::atomic<bool> bakeEnded = false;
    std::atomic<bool> queuedBakeRan = false;
    std::atomic<bool> bakeStarted = false;
    ahead::pool().start([&renderEnded] {
        QThread::msleep(100);
        renderEnded = true;
    });
    cosmetics::runOnBakeWorker([&] {
        bakeStarted = true;
        // Longer than the render, which the loop's end waits for first.
        QThread::msleep(400);
        bakeEnded = true;
        return std::function<void()>();
    });
    cosmetics::runOnBakeWorker([&queuedBakeRan] {
        queuedBakeRan = true;
        return std::function<void()>();
    });
    while (!bakeStarted) {
        QThread::yieldCurrentThread();
    }
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(renderEnded.load());
    EXPECT_TRUE(bakeEnded.load());
    EXPECT_FALSE(queuedBakeRan.load());
    EXPECT_EQ(ahead::pool().activeThreadCount(), 0);
    // The first bake's delivery, posted before the loop ended, is run here rather than after the test.
    QCoreApplication::sendPostedEvents();
}

// Whether what a worker's drawing leans on is still there: the application object, and Qt's own pool
// that a blend's bands go to (the application object deletes it early in its destructor).
bool applicationStands() {
    return QCoreApplication::instance() != nullptr && QThreadPool::globalInstance() != nullptr;
}

// The child: a render and a bake still out when the test program takes its application object down
// without having ended its event loop (as the test programs and the benchmarks' children do). Each
// says from its worker, as it ends, whether the application still stood.
TEST(WorkerEndHelper, DISABLED_WorkersOutWhenTheApplicationGoes) {
    ahead::pool().start([] {
        QThread::msleep(300);
        std::printf("render ended, application standing: %d\n", applicationStands() ? 1 : 0);
        std::fflush(stdout);
    });
    cosmetics::runOnBakeWorker([] {
        QThread::msleep(300);
        std::printf("bake ended, application standing: %d\n", applicationStands() ? 1 : 0);
        std::fflush(stdout);
        return std::function<void()>();
    });
}

// A program whose event loop never ended (a test program, a benchmark's child) still takes its
// application object down: a render or bake still out then drew on while Qt's pool and the fonts went
// (a blend handing its bands to the deleted pool), or the process ended under it. The workers finish
// first, while the application stands.
TEST(WorkerEndTest, TheWorkersFinishBeforeTheApplicationObjectGoes) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WorkerEndHelper.DISABLED_WorkersOutWhenTheApplicationGoes"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("render ended, application standing: 1")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("bake ended, application standing: 1")))
        << output.toStdString();
}

}  // namespace
}  // namespace zt::cosmetics
