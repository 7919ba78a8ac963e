// The cosmetic clock and its timers: change-only notification, retains, the step timer's period and
// frames per step by refresh rate (odd rates stepped as 60 Hz), whole-frame steps after a late
// frame; an own ticker's times on the display's grid whatever its stamps' jitter; the pace's step listeners
// (a listener removing itself mid-step, the timer following the listener set) and its shared clock; a scope's
// running rule (retains, hidden root, scrolling), its running time across a pause, the move onto a capped
// pace without double steps; the on-screen gate at 40 and 60 px below a list's edge; and the motion and
// effects settings and scopes.

#include "core/cosmetics/cosmetic_clock.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <optional>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_pace.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetic_steps.h"
#include "core/performance/frame_timings.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/paint_count.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Display frames on the fake clock: every requested frame comes at the next vsync after now.
class FakeFrames : public FrameSource {
public:
    explicit FakeFrames(async::FakeClock& clock) : clock_(clock) {}

    double refreshRate(const QWidget*) const override { return rate; }
    int requestFrame(QWidget*, std::function<void(qint64)> onFrame) override {
        pending_.emplace(nextId_, std::move(onFrame));
        ++requests;
        return nextId_++;
    }
    void cancelFrame(int id) override { pending_.erase(id); }

    // Delivers the pending frames at the next vsync (after `lateFrames` more periods).
    void deliver(int lateFrames = 0) {
        const double period = CosmeticSteps::periodForRate(rate);
        const double nowUs = clock_.monotonicMs() * 1000.0;
        const qint64 stamp = qint64(std::ceil(nowUs / period + lateFrames) * period);
        auto due = std::exchange(pending_, {});
        for (auto& [id, onFrame] : due) {
            onFrame(stamp);
        }
    }
    bool hasPending() const { return !pending_.empty(); }

    // Runs timers and frames for `ms` of fake time.
    void run(qint64 ms) {
        const qint64 end = clock_.monotonicMs() + ms;
        while (true) {
            deliver();
            const std::optional<qint64> next = clock_.msUntilNextTimer();
            if (!next || clock_.monotonicMs() + *next > end) {
                break;
            }
            clock_.advance(*next);
        }
        if (clock_.monotonicMs() < end) {
            clock_.advance(end - clock_.monotonicMs());
        }
    }

    double rate = 60;
    int requests = 0;

private:
    async::FakeClock& clock_;
    std::map<int, std::function<void(qint64)>> pending_;
    int nextId_ = 1;
};

TEST(CosmeticClockTest, NotifiesOnlyOnChangeAndCountsRetains) {
    CosmeticClock clock;
    QSignalSpy changes(&clock, &CosmeticClock::changed);
    clock.setSeconds(0);
    clock.setSeconds(1.5);
    clock.setSeconds(1.5);
    clock.setSeconds(std::nan(""));
    clock.setSeconds(std::nan(""));
    EXPECT_EQ(changes.count(), 3);

    int calls = 0;
    SharedCosmeticClock shared([&] { ++calls; });
    shared.release();  // at 0: nothing
    EXPECT_EQ(calls, 0);
    shared.retain();
    shared.retain();
    shared.release();
    EXPECT_EQ(shared.retains(), 1);
    EXPECT_EQ(calls, 3);
}

// The next time is the last step forward again; a jump back, a jump of a second or more, a clock
// that has not stepped and a NaN give none.
TEST(CosmeticClockTest, TheNextTimeRepeatsTheLastStepForward) {
    CosmeticClock clock;
    EXPECT_EQ(clock.next(), std::nullopt);
    clock.setSeconds(0.5);
    ASSERT_TRUE(clock.next().has_value());
    EXPECT_DOUBLE_EQ(*clock.next(), 1.0);
    clock.setSeconds(0.75);
    EXPECT_DOUBLE_EQ(*clock.next(), 1.0);
    clock.setSeconds(0.75);  // no change keeps the step
    EXPECT_DOUBLE_EQ(*clock.next(), 1.0);
    for (const double jump : {0.25, 5.0, std::nan(""), 1.0}) {
        clock.setSeconds(jump);
        EXPECT_EQ(clock.next(), std::nullopt) << jump;
    }
    clock.setSeconds(1.0 + 1.0 / 30);
    EXPECT_NEAR(*clock.next(), 1.0 + 2.0 / 30, 1e-12);
}

TEST(CosmeticStepsTest, PeriodAndFramesFollowTheRefreshRate) {
    const struct {
        double rate;
        int frames;
        qint64 timerUs;
        double stepS;
    } cases[] = {
        {24, 1, 10417, 0.04167},   {50, 2, 25000, 0.04},
        {60, 2, 20833, 0.03333},   {75, 3, 30000, 0.04},
        {120, 4, 27083, 0.03333},  {144, 5, 29514, 0.03472},
        {0, 2, 20833, 0.03333},    {10, 2, 20833, 0.03333},
        {1000, 2, 20833, 0.03333}, {std::nan(""), 2, 20833, 0.03333},
    };
    for (const auto& c : cases) {
        async::FakeClock clock;
        FakeFrames frames(clock);
        frames.rate = c.rate;
        std::vector<double> steps;
        CosmeticSteps timer([&](double dt) { steps.push_back(dt); }, 30, &clock, &frames);
        EXPECT_EQ(timer.framesPerStep(), c.frames) << c.rate;
        EXPECT_EQ(timer.timerUs(), c.timerUs) << c.rate;
        timer.setRunning(true);
        frames.run(200);
        ASSERT_FALSE(steps.empty()) << c.rate;
        EXPECT_NEAR(steps.front(), c.stepS, 1e-4) << c.rate;
    }
}

// Frames at stamps of one's choosing (a display's are a few microseconds off its grid).
class StampedFrames : public FrameSource {
public:
    double refreshRate(const QWidget*) const override { return 60; }
    int requestFrame(QWidget*, std::function<void(qint64)> onFrame) override {
        pending_ = std::move(onFrame);
        return 1;
    }
    void cancelFrame(int) override { pending_ = {}; }
    void deliver(qint64 stampUs) {
        if (auto due = std::exchange(pending_, {})) {
            due(stampUs);
        }
    }

private:
    std::function<void(qint64)> pending_;
};

TEST(CosmeticTickingTest, AnOwnTickerKeepsToTheDisplaysGridSoTheNextTimeIsKnown) {
    StampedFrames frames;
    QWidget owner;
    owner.show();
    CosmeticTicking ticking(&owner, false, &frames);
    ticking.sync(true);
    ASSERT_TRUE(ticking.ownTickerRunning());
    const double period = 1.0 / 60;
    // Start, then frames late or early by up to 40 µs, one of them a whole frame late.
    const std::vector<qint64> stamps = {5'000'000, 5'016'690, 5'033'300, 5'050'040, 5'083'310, 5'100'000};
    const std::vector<int> frame = {0, 1, 2, 3, 5, 6};
    for (size_t i = 0; i < stamps.size(); ++i) {
        frames.deliver(stamps[i]);
        EXPECT_NEAR(ticking.clock().value(), frame[i] * period, 1e-9) << "frame " << i;
        if (i >= 1 && frame[i] - frame[i - 1] == 1 && i + 1 < stamps.size() && frame[i + 1] - frame[i] == 1) {
            ASSERT_TRUE(ticking.clock().next().has_value());
            EXPECT_NEAR(*ticking.clock().next(), (frame[i] + 1) * period, 1e-9)
                << "what is drawn ahead is the frame that comes";
        }
    }
}

TEST(CosmeticStepsTest, TheWindowsFramesRepaintNothingOfTheWindowByThemselves) {
    QWidget window;
    auto* child = new QWidget(&window);
    window.resize(200, 150);
    child->setGeometry(10, 10, 40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    PaintCount paints(&window);
    FrameSource& frames = FrameSource::windows();
    int delivered = 0;
    std::function<void(qint64)> next = [&](qint64) {
        if (++delivered < 5) {
            frames.requestFrame(child, next);
        }
    };
    frames.requestFrame(child, next);
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered == 5; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(paints.paints, 0) << "the frames came and went without painting the window";

    // What a step repaints is its own rectangle, still painted as before.
    child->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.paints > 0; }, 1000));
}

TEST(CosmeticStepsTest, AWhollyCoveredWindowGetsNoFramesUntilItShowsAgain) {
    QWidget covered;
    QWidget other;
    for (QWidget* w : {&covered, &other}) {
        w->resize(120, 90);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    FrameSource& frames = FrameSource::windows();
    FrameSource::setWindowCovered(covered.windowHandle(), true);
    int coveredFrames = 0;
    int otherFrames = 0;
    frames.requestFrame(&covered, [&](qint64) { ++coveredFrames; });
    frames.requestFrame(&other, [&](qint64) { ++otherFrames; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherFrames == 1; }, 2000)) << "another window's frames go on";
    QTest::qWait(100);
    EXPECT_EQ(coveredFrames, 0);

    FrameSource::setWindowCovered(covered.windowHandle(), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return coveredFrames == 1; }, 2000)) << "the frame waited for comes";

    // Covered again, then drawn on screen again: its expose says it shows, whoever said it was covered.
    FrameSource::setWindowCovered(covered.windowHandle(), true);
    frames.requestFrame(&covered, [&](qint64) { ++coveredFrames; });
    QTest::qWait(100);
    EXPECT_EQ(coveredFrames, 1);
    covered.hide();
    covered.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered));
    EXPECT_TRUE(QTest::qWaitFor([&] { return coveredFrames == 2; }, 2000));
}

TEST(CosmeticStepsTest, ALateFrameStepsByWholePeriodsAndStoppingCancels) {
    async::FakeClock clock;
    FakeFrames frames(clock);
    std::vector<double> steps;
    CosmeticSteps timer([&](double dt) { steps.push_back(dt); }, 30, &clock, &frames);
    timer.setRunning(true);
    clock.advance(21);
    frames.deliver();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], 2 / 60.0, 1e-9);  // the first step: frames per step
    clock.advance(21);
    frames.deliver(3);  // three frames late: four periods since the last frame
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[1], 4 / 60.0, 1e-9);

    timer.setRunning(false);
    EXPECT_EQ(clock.armedTimerCount(), 0);
    clock.advance(21);
    EXPECT_FALSE(frames.hasPending());
    timer.setRunning(true);  // starts afresh: frames per step again
    clock.advance(21);
    frames.deliver(4);
    EXPECT_NEAR(steps.back(), 2 / 60.0, 1e-9);
}

class PaceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(u"prefs.json"_s)};
    FrameTimings timings;
    async::FakeClock clock;
    FakeFrames frames{clock};
    int animating = 1;

    std::unique_ptr<CosmeticPace> makePace() {
        return std::make_unique<CosmeticPace>(
            u"1.0+1"_s, &preferences, &timings, [this] { return animating; }, nullptr, &clock, &frames);
    }
    void slowWindows(int count) {
        for (int w = 0; w < count; ++w) {
            timings.deliver(QList<FrameTiming>(60, FrameTiming{0, 0, 0, 30000}));
        }
    }
};

TEST_F(PaceTest, ListenersRemovingThemselvesStillRunThatStep) {
    auto pace = makePace();
    int a = 0;
    int b = 0;
    const int keyA = 0;
    const int keyB = 0;
    pace->addStepListener(&keyA, [&](double) {
        ++a;
        pace->removeStepListener(&keyA);
    });
    pace->addStepListener(&keyB, [&](double) { ++b; });
    pace->addStepListener(&keyB, [&](double) { b += 100; });  // the same key: ignored
    EXPECT_TRUE(pace->steps().running());
    frames.run(100);
    EXPECT_EQ(a, 1);
    EXPECT_GE(b, 2);
    EXPECT_LT(b, 100);
    pace->removeStepListener(&keyB);
    EXPECT_FALSE(pace->steps().running());
    EXPECT_EQ(clock.armedTimerCount(), 0);
}

TEST_F(PaceTest, ItsClockRunsExactlyWhileRetained) {
    auto pace = makePace();
    SharedCosmeticClock& shared = pace->clock();
    shared.retain();
    frames.run(1000);
    EXPECT_NEAR(shared.clock().value(), 1.0, 0.05);
    shared.release();
    EXPECT_FALSE(pace->steps().running());
    const double stopped = shared.clock().value();
    frames.run(1000);
    EXPECT_EQ(shared.clock().value(), stopped);
}

class ScopeTest : public PaceTest {
protected:
    void SetUp() override {
        window.resize(300, 300);
        root = new QWidget(&window);
        new QVBoxLayout(root);
        scope = new CosmeticClockScope(root, 30, clock, &frames);
        window.show();
    }
    // A decoration below the scope that wishes to animate.
    CosmeticTicking* decoration(QWidget* parent = nullptr) {
        auto* owner = new QLabel(u"deco"_s, parent ? parent : root);
        owner->show();
        auto* ticking = new CosmeticTicking(owner, true, &frames);
        ticking->sync(true);
        return ticking;
    }

    QWidget window;
    QWidget* root = nullptr;
    CosmeticClockScope* scope = nullptr;
};

TEST_F(ScopeTest, RunsWhileRetainedShownAndStill) {
    CosmeticTicking* first = decoration();
    CosmeticTicking* second = decoration();
    EXPECT_EQ(scope->shared().retains(), 2);
    EXPECT_TRUE(scope->steps().running());
    EXPECT_TRUE(first->counted());
    delete second->parent();  // one goes away: still running
    EXPECT_TRUE(scope->steps().running());

    scope->scrolled(12);
    EXPECT_FALSE(scope->steps().running());
    clock.advance(CosmeticClockScope::kScrollSettleMs);
    EXPECT_TRUE(scope->steps().running());

    first->sync(false);
    EXPECT_EQ(scope->shared().retains(), 0);
    EXPECT_FALSE(scope->steps().running());
    EXPECT_EQ(clock.armedTimerCount(), 0);
}

TEST_F(ScopeTest, CountsRunningTimeOnlyAcrossAPause) {
    CosmeticTicking* deco = decoration();
    frames.run(10'000);
    const double before = scope->elapsed();
    EXPECT_NEAR(before, 10.0, 0.05);
    root->hide();
    EXPECT_FALSE(scope->steps().running());
    frames.run(5'000);
    root->show();
    frames.run(22);  // the first step after the pause
    EXPECT_NEAR(scope->elapsed(), before + 2 / 60.0, 1e-6);
    EXPECT_NEAR(deco->clock().value(), scope->elapsed(), 1e-9);
}

TEST_F(ScopeTest, MovesOntoACappedPaceWithoutDoubleSteps) {
    auto pace = makePace();
    pace->watch();
    auto* motion = new CosmeticMotionScope(&window, nullptr, pace.get());
    scope->dependenciesChanged();
    decoration();
    frames.run(1000);
    const double uncapped = scope->elapsed();

    slowWindows(2);
    ASSERT_TRUE(pace->capped().value());
    EXPECT_EQ(motion->cappedPace(), pace.get());
    EXPECT_FALSE(scope->steps().running());
    EXPECT_TRUE(scope->onPace());
    EXPECT_TRUE(pace->steps().running());
    frames.run(1000);
    EXPECT_NEAR(scope->elapsed() - uncapped, 1.0, 0.05);
    delete motion;
}

TEST_F(ScopeTest, DecorationsFarBelowTheListEdgeAreParked) {
    auto* area = new QScrollArea(root);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedSize(200, 100);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->resize(200, 1000);
    area->setWidget(content);
    root->layout()->addWidget(area);
    auto* nearOne = new QLabel(u"near"_s, content);
    nearOne->setGeometry(0, 140, 50, 20);  // 40 px below the visible area
    auto* farOne = new QLabel(u"far"_s, content);
    farOne->setGeometry(0, 160, 50, 20);  // 60 px below it
    area->show();
    auto* nearTicking = new CosmeticTicking(nearOne, true, &frames);
    auto* farTicking = new CosmeticTicking(farOne, true, &frames);
    nearTicking->sync(true);
    farTicking->sync(true);
    CosmeticClock& nearClock = nearTicking->clock();
    CosmeticClock& farClock = farTicking->clock();
    frames.run(500);
    EXPECT_GT(nearClock.value(), 0.4);
    EXPECT_EQ(farClock.value(), 0);
    EXPECT_TRUE(static_cast<OnScreenClock&>(farClock).parked());

    area->verticalScrollBar()->setValue(30);  // now 30 px below: catches up at once
    EXPECT_FALSE(static_cast<OnScreenClock&>(farClock).parked());
    EXPECT_EQ(farClock.value(), scope->shared().clock().value());
}

TEST_F(PaceTest, SettingsAndScopes) {
    CosmeticMotion motion(preferences);
    CosmeticEffects effects(preferences);
    EXPECT_TRUE(motion.enabled().value());  // first start
    EXPECT_FALSE(effects.hidden().value());

    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_TRUE(CosmeticMotionScope::animatesOf(child));  // no scopes: animates, shows effects
    EXPECT_TRUE(CosmeticEffectsScope::shownOf(child));
    EXPECT_EQ(CosmeticMotionScope::cappedPaceOf(child), nullptr);

    auto pace = makePace();
    auto* motionScope = new CosmeticMotionScope(&root, &motion, pace.get());
    new CosmeticEffectsScope(&root, false, &effects);
    auto* forcedArea = new QWidget(&root);
    new CosmeticEffectsScope(forcedArea, true, &effects);
    auto* forcedChild = new QWidget(forcedArea);
    QSignalSpy motionChanges(motionScope, &CosmeticMotionScope::changed);

    motion.set(false);
    EXPECT_FALSE(CosmeticMotionScope::animatesOf(child));
    effects.set(true);
    EXPECT_FALSE(CosmeticEffectsScope::shownOf(child));
    EXPECT_TRUE(CosmeticEffectsScope::shownOf(forcedChild));

    EXPECT_EQ(CosmeticMotionScope::cappedPaceOf(child), nullptr);  // never an uncapped pace
    pace->watch();
    slowWindows(2);
    EXPECT_EQ(CosmeticMotionScope::cappedPaceOf(child), pace.get());
    EXPECT_EQ(motionChanges.count(), 2);

    // Stored for the next start.
    CosmeticMotion again(preferences);
    CosmeticEffects hiddenAgain(preferences);
    EXPECT_FALSE(again.enabled().value());
    EXPECT_TRUE(hiddenAgain.hidden().value());
}

}  // namespace
}  // namespace zt
