/*
 * Drives the low-end judge, the cosmetics pace and the paint timer through a FrameTimings object
 * of their own, so no real painting decides the result. Synthetic batches with known costs are
 * delivered by hand, and the tests then read strikes, verdict and stored preference. Most windows
 * hold exactly 60 samples, the number at which a window is judged. The last test instead times
 * real scopes and needs the event loop to deliver them.
 */
#include "core/performance/low_end_mode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/cosmetics/cosmetic_pace.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Costs are in microseconds and the cheap phase always takes 10. Two costs of 30000 give {0,
// 30000, 30000, 30010} and then {30100, 30110, 30110, 60110}, so both phases get to be the
// expensive one.
QList<FrameTiming> frames(const QList<qint64>& costs) {
    QList<FrameTiming> batch;
    qint64 t = 0;
    for (qint64 cost : costs) {
        // Alternate which phase is the expensive one: the larger span is the cost.
        if (batch.size() % 2 == 0) {
            batch.append(FrameTiming{t, t + cost, t + cost, t + cost + 10});
        } else {
            batch.append(FrameTiming{t, t + 10, t + 10, t + 10 + cost});
        }
        t += cost + 100;
    }
    return batch;
}

QList<qint64> repeat(qint64 value, int count) {
    return QList<qint64>(count, value);
}

// 60 samples whose 54th smallest (index 53) is `pivot`.
QList<FrameTiming> windowWithPivot(qint64 pivot) {
    // Sorted, the 1000s fill indexes 0 to 52 and the 50000s fill 54 to 59. The judged index is
    // round(59 * 0.9) = 53, so the pivot alone decides, provided it lies between those two values.
    return frames(repeat(1000, 53) + QList<qint64>{pivot} + repeat(50000, 6));
}

QList<FrameTiming> slowWindow() {
    return frames(repeat(30000, 60));
}
QList<FrameTiming> fastWindow() {
    return frames(repeat(5000, 60));
}

// Declare it before the mode under test: the mode keeps pointers to these members and its
// destructor may still remove a callback from timings. The scrolling lambda captures this, so the
// fixture must stay where it was built.
struct Fixture {
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    FrameTimings timings;
    int scrolling = 1;
    BoolNotifier thirtyFps;

    std::unique_ptr<LowEndMode> make(const QString& build = QStringLiteral("1.18.0+7")) {
        return std::make_unique<LowEndMode>(&thirtyFps, build, &preferences, &timings,
                                            [this] { return scrolling; });
    }
};

TEST(LowEndModeTest, FramesOutsideAScrollingCosmeticListNeverCount) {
    Fixture f;
    auto mode = f.make();
    mode->watch();
    // Set after watch() on purpose: the count is asked for on each batch, so the four slow windows
    // are dropped before they reach the judge.
    f.scrolling = 0;
    for (int i = 0; i < 4; ++i) {
        f.timings.deliver(slowWindow());
    }
    EXPECT_EQ(mode->strikes(), 0);
    EXPECT_FALSE(mode->active().value());
    EXPECT_TRUE(mode->watching());
}

TEST(LowEndModeTest, NinetiethPercentileMustExceedTwentyMilliseconds) {
    struct Case {
        qint64 pivot;
        int strikes;
    };
    // Exactly 20000 is not slow and resets the first strike to 0, while 20001 adds a second strike
    // and so completes the verdict.
    for (const Case c : {Case{20000, 0}, Case{20001, 1}, Case{19999, 0}}) {
        Fixture f;
        auto mode = f.make();
        mode->watch();
        f.timings.deliver(slowWindow());  // one strike first, so a reset is visible
        ASSERT_EQ(mode->strikes(), 1);
        f.timings.deliver(windowWithPivot(c.pivot));
        EXPECT_EQ(mode->strikes(), c.strikes == 0 ? 0 : 2) << c.pivot;
        EXPECT_EQ(mode->detected(), c.strikes != 0) << c.pivot;
    }
}

TEST(LowEndModeTest, TwoConsecutiveSlowWindowsSwitchOnForGood) {
    Fixture f;
    auto mode = f.make();
    int changes = 0;
    QObject::connect(&mode->active(), &BoolNotifier::valueChanged, [&] { ++changes; });
    mode->watch();
    // The strikes go 1, 0, 1 over these three windows, and only the fourth brings them to 2.
    f.timings.deliver(slowWindow());
    f.timings.deliver(fastWindow());
    f.timings.deliver(slowWindow());
    EXPECT_FALSE(mode->active().value());  // the strikes must be consecutive
    f.timings.deliver(slowWindow());
    EXPECT_TRUE(mode->active().value());
    EXPECT_TRUE(mode->detected());
    EXPECT_FALSE(mode->watching());
    EXPECT_FALSE(f.timings.hasListeners());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.preferences.getString(QString::fromLatin1(LowEndMode::kBuildKey)),
              QStringLiteral("1.18.0+7"));

    // The same build starts detected and does not watch; another build starts unjudged.
    auto again = f.make();
    EXPECT_TRUE(again->active().value());
    again->watch();
    EXPECT_FALSE(again->watching());
    auto newer = f.make(QStringLiteral("1.19.0+8"));
    EXPECT_FALSE(newer->active().value());
}

TEST(LowEndModeTest, ABatchCrossingSixtyIsJudgedWhole) {
    Fixture f;
    auto mode = f.make();
    mode->watch();
    // Once the next batch arrives, the 57 fast samples hold sorted indexes 0 to 56 and the 7 slow
    // ones 57 to 63, so the judged index lands on the first slow one.
    f.timings.deliver(frames(repeat(1000, 57) + repeat(30000, 2)));  // 59: not judged yet
    EXPECT_EQ(mode->strikes(), 0);
    // 64 samples: index round(63 * 0.9) = 57 is slow; judging only 60 of them (index 53) would not be.
    f.timings.deliver(frames(repeat(30000, 5)));
    EXPECT_EQ(mode->strikes(), 1);
}

TEST(LowEndModeTest, EmptyBuildHoldsTheVerdictForThisRunOnly) {
    Fixture f;
    // An empty build skips both the lookup in the constructor and the write after the verdict, yet
    // detected_ is still set.
    auto mode = f.make(QString());
    mode->watch();
    f.timings.deliver(slowWindow());
    f.timings.deliver(slowWindow());
    EXPECT_TRUE(mode->active().value());
    EXPECT_FALSE(f.preferences.contains(QString::fromLatin1(LowEndMode::kBuildKey)));
}

TEST(LowEndModeTest, CappedCosmeticsCountAsLowEnd) {
    Fixture f;
    auto mode = f.make();
    EXPECT_FALSE(mode->active().value());
    f.thirtyFps.setValue(true);
    EXPECT_TRUE(mode->active().value());
    EXPECT_FALSE(mode->detected());
    // The value can fall again because detected_ stayed false; the switch never writes a verdict.
    f.thirtyFps.setValue(false);
    EXPECT_FALSE(mode->active().value());
}

TEST(LowEndModeTest, MaybeAnswersOnlyARegisteredInstance) {
    locator::locator().reset();
    EXPECT_EQ(LowEndMode::maybe(), nullptr);
    Fixture f;
    auto mode = std::make_shared<LowEndMode>(nullptr, QString(), &f.preferences, &f.timings);
    locator::locator().registerSingleton<LowEndMode>(mode);
    EXPECT_EQ(LowEndMode::maybe(), mode.get());
    // Without this reset the registry would go on answering an instance whose preferences and
    // timings died with the fixture.
    locator::locator().reset();
}

TEST(CosmeticPaceTest, CapsAfterTwoSlowWindowsWhileCosmeticsAnimate) {
    Fixture f;
    int animating = 0;
    CosmeticPace pace(QStringLiteral("1.18.0+7"), &f.preferences, &f.timings, [&] { return animating; });
    pace.watch();
    f.timings.deliver(slowWindow());
    f.timings.deliver(slowWindow());
    EXPECT_FALSE(pace.capped().value());  // nothing animated
    // The two earlier slow windows must not have counted, so two more are delivered before the cap
    // is expected.
    animating = 1;
    f.timings.deliver(slowWindow());
    f.timings.deliver(slowWindow());
    EXPECT_TRUE(pace.capped().value());
    EXPECT_FALSE(pace.watching());
    CosmeticPace next(QStringLiteral("1.18.0+7"), &f.preferences, &f.timings, [&] { return animating; });
    EXPECT_TRUE(next.capped().value());
}

TEST(FrameTimingsTest, PaintsAreTimedOnlyWhileSomebodyListensAndArriveInOneBatch) {
    // The unheard timer ends before any callback is added, which is why the batch below holds two
    // timings and not three.
    FrameTimings timings;
    { PaintTimer unheard(timings); }
    QList<QList<FrameTiming>> batches;
    const int id =
        timings.addTimingsCallback([&](const QList<FrameTiming>& batch) { batches.append(batch); });
    { PaintTimer first(timings); }
    { PaintTimer second(timings); }
    EXPECT_TRUE(batches.isEmpty());  // delivered on the next turn of the event loop
    ASSERT_TRUE(testing::spinUntil([&] { return !batches.isEmpty(); }));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first().size(), 2);
    // An empty scope can take less than a microsecond, so zero is a valid cost.
    EXPECT_GE(batches.first().first().costUs(), 0);
    timings.removeTimingsCallback(id);
    EXPECT_FALSE(timings.hasListeners());
}

}  // namespace
}  // namespace zt
