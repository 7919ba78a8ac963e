/*
 * Exercises the stepper with real widget events and a fake clock, so holds of several seconds take
 * no real time. The fixture's action records the clock's time at each step, which lets the tests
 * check when steps ran as well as how many.
 */
#include "core/widgets/repeat_stepper_button.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include "libs/async/fake_clock.h"

namespace zt {
namespace {

TEST(RepeatStepperGaps, ShrinkByAFifthDownToFiftyMilliseconds) {
    const std::pair<qint64, qint64> cases[] = {
        {400'000, 320'000}, {320'000, 256'000}, {256'000, 204'800}, {204'800, 163'840},
        {62'600, 50'080},   {62'500, 50'000},   {60'000, 50'000},   {50'000, 50'000},
    };
    for (const auto& [gap, next] : cases) {
        EXPECT_EQ(RepeatStepperButton::gapAfter(gap), next) << gap;
    }
    // Rounded to the nearest microsecond, halves away from zero: 163840 × 0.8 = 131072.
    EXPECT_EQ(RepeatStepperButton::gapAfter(163'840), 131'072);
    // The exact product is 104857.6, which rounds up.
    EXPECT_EQ(RepeatStepperButton::gapAfter(131'072), 104'858);
}

class RepeatStepperTest : public ::testing::Test {
protected:
    void SetUp() override {
        stepper_ = std::make_unique<RepeatStepperButton>(
            Glyph::add, QStringLiteral("More"), [this] { steps_.push_back(clock_.monotonicMs()); }, clock_);
        stepper_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stepper_.get()));
    }
    QAbstractButton* button() { return stepper_->iconButton(); }
    QPoint centre() { return button()->rect().center(); }

    void press() { QTest::mousePress(button(), Qt::LeftButton, {}, centre()); }
    // A null point, which (0, 0) also is, means the centre.
    void release(QPoint at = {}) {
        QTest::mouseRelease(button(), Qt::LeftButton, {}, at.isNull() ? centre() : at);
    }
    // Built by hand so that the left button counts as held and the global position, which the
    // stepper measures, is set.
    void moveBy(int dx) {
        QMouseEvent move(QEvent::MouseMove, QPointF(centre() + QPoint(dx, 0)),
                         QPointF(button()->mapToGlobal(centre() + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button(), &move);
    }

    // Declared before the stepper so that it is destroyed after it: the stepper keeps a reference
    // to the clock.
    async::FakeClock clock_;
    std::vector<qint64> steps_;
    std::unique_ptr<RepeatStepperButton> stepper_;
};

TEST_F(RepeatStepperTest, ATapRunsExactlyOneStep) {
    press();
    clock_.advance(100);
    release();
    EXPECT_EQ(steps_.size(), 1u);
    clock_.advance(5000);
    EXPECT_EQ(steps_.size(), 1u);
}

TEST_F(RepeatStepperTest, AOneSecondHoldRunsThreeRepeatsAndTheReleaseAddsNone) {
    press();
    clock_.advance(1000);
    // The gaps add up as 400, then 400 + 320, then 720 + 256. The next deadline, 1180.8 ms, lies
    // beyond the hold.
    EXPECT_EQ(steps_, (std::vector<qint64>{400, 720, 976}));
    release();
    EXPECT_EQ(steps_.size(), 3u);
    clock_.advance(2000);
    EXPECT_EQ(steps_.size(), 3u) << "released: no more repeats";
}

TEST_F(RepeatStepperTest, ALongHoldSettlesAtFiftyMilliseconds) {
    press();
    clock_.advance(3000);
    // The tenth repeat is due at about 1785 ms and the gaps after it are 50 ms, so twelve steps
    // ensure that the last gap is at the floor.
    ASSERT_GE(steps_.size(), 12u);
    const size_t n = steps_.size();
    EXPECT_EQ(steps_[n - 1] - steps_[n - 2], 50);
    release();
}

TEST_F(RepeatStepperTest, MovingMoreThanEighteenPixelsStopsTheRepeats) {
    press();
    moveBy(18);
    clock_.advance(500);
    EXPECT_EQ(steps_.size(), 1u) << "a move of 18 keeps repeating";
    // The clock stands at 500 and the second repeat is due at 720, so this move must cancel a
    // pending timer.
    moveBy(19);
    clock_.advance(1000);
    EXPECT_EQ(steps_.size(), 1u);
    EXPECT_FALSE(stepper_->isRepeating());
}

TEST_F(RepeatStepperTest, LosingTheActionStopsAtOnceAndDisables) {
    press();
    clock_.advance(450);
    ASSERT_EQ(steps_.size(), 1u);
    // Clears the action between the first repeat at 400 and the second due at 720.
    stepper_->setOnPressed({});
    EXPECT_FALSE(button()->isEnabled());
    clock_.advance(2000);
    EXPECT_EQ(steps_.size(), 1u);
}

}  // namespace
}  // namespace zt
