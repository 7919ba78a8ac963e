/*
 * Checks when a blurred label gives up its blur for a plain tint and how it returns, and what it
 * really paints. The fixture puts striped content and a clock scope in one window; tests drive
 * scrolling through the scope and time through a fake clock shared by scope and label, so fades
 * are read at exact milliseconds. Low-end mode is opt-in per test and registered before the label
 * is made. Painting tests grab the window and read single pixels, whose expected grey follows from
 * the stripe positions.
 */
#include "core/widgets/settled_blur.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/performance/low_end_mode.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

class Stripes : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Stripes repeat every 8 px: x % 8 of 0 to 3 is black, 4 to 7 white. Pixel tests rely on this,
    // so 81 (remainder 1) is black and 85 (remainder 5) white.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 8) {
            painter.fillRect(QRect(x, 0, 4, height()), Qt::black);
            painter.fillRect(QRect(x + 4, 0, 4, height()), Qt::white);
        }
    }
};

// A window with striped content under a cosmetic clock scope and a blurred label over it.
class SettledBlurTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.resize(200, 120);
        content_ = new Stripes(&window_);
        content_->setGeometry(window_.rect());
        scope_ = new CosmeticClockScope(&window_, 30, clock_);
    }

    // The locator outlives a test, so the mode must go before the notifier it points to is
    // destroyed with the fixture.
    void TearDown() override { locator::locator().unregister<LowEndMode>(); }

    void registerLowEnd(bool on) {
        thirtyFps_.setValue(on);
        locator::locator().registerSingleton<LowEndMode>(
            std::make_shared<LowEndMode>(&thirtyFps_, QString(), nullptr));
    }

    SettledBlur* makeBlur(QWidget* parent) {
        auto* blur = new SettledBlur(6, QColor::fromRgba(0xCC202020), false, nullptr, parent, clock_);
        // Covers x 40 to 119 and y 30 to 69 of the parent; the sampled pixels depend on it.
        blur->setGeometry(40, 30, 80, 40);
        return blur;
    }

    // Declared before the window, so it is destroyed after the scope and labels that were given
    // it.
    async::FakeClock clock_;
    BoolNotifier thirtyFps_;
    QWidget window_;
    Stripes* content_ = nullptr;
    CosmeticClockScope* scope_ = nullptr;
};

TEST_F(SettledBlurTest, WithoutLowEndModeTheBlurStaysWhileScrolling) {
    SettledBlur* blur = makeBlur(&window_);
    window_.show();
    scope_->scrolled(12);
    EXPECT_TRUE(scope_->scrolling().value());
    EXPECT_FALSE(blur->held());
    EXPECT_EQ(blur->blurValue(), 1.0);
    EXPECT_EQ(blur->effectiveSigma(), 6);
    EXPECT_EQ(blur->effectiveTint().alpha(), 0);
}

TEST_F(SettledBlurTest, LowEndModeDropsTheBlurWhileScrollingAndFadesItBack) {
    registerLowEnd(true);
    SettledBlur* blur = makeBlur(&window_);
    window_.show();
    EXPECT_EQ(blur->blurValue(), 1.0);

    // The count is static, shared beyond this scope, so it is compared with its earlier value
    // rather than with zero.
    const int before = CosmeticClock::scrollingCount();
    scope_->scrolled(-3);
    EXPECT_EQ(CosmeticClock::scrollingCount(), before + 1);
    EXPECT_TRUE(blur->held());
    EXPECT_EQ(blur->blurValue(), 0.0);  // at once
    EXPECT_EQ(blur->effectiveSigma(), 0);
    EXPECT_EQ(blur->effectiveTint().alpha(), 0xCC);

    clock_.advance(100);
    scope_->scrolled(5);  // still scrolling: the settle time starts again
    // Now 249 ms after the first step but 149 after the second: still held only because the second
    // step restarted the wait.
    clock_.advance(149);
    EXPECT_TRUE(blur->held());
    clock_.advance(1);  // 150 ms after the last step
    EXPECT_FALSE(scope_->scrolling().value());
    EXPECT_EQ(CosmeticClock::scrollingCount(), before);
    EXPECT_LT(blur->blurValue(), 0.01);
    // Halfway through a 220 ms fade, blur and tint are both partly present.
    clock_.advance(110);
    EXPECT_GT(blur->blurValue(), 0.4);
    EXPECT_GT(blur->effectiveTint().alpha(), 0);
    EXPECT_LT(blur->effectiveSigma(), 6);
    clock_.advance(110);
    EXPECT_EQ(blur->blurValue(), 1.0);
    EXPECT_EQ(blur->effectiveTint().alpha(), 0);
    scope_->scrolled(0);  // no movement: no scroll
    EXPECT_FALSE(blur->held());
}

TEST_F(SettledBlurTest, OutsideAnyScopeTheBlurIsNeverHeld) {
    registerLowEnd(true);
    QWidget elsewhere;
    elsewhere.resize(120, 60);
    SettledBlur* blur = makeBlur(&elsewhere);
    elsewhere.show();
    scope_->scrolled(10);
    EXPECT_FALSE(blur->held());
    EXPECT_EQ(blur->blurValue(), 1.0);

    // Moved under the scope, it follows the scope's flag.
    blur->setParent(&window_);
    // Qt hides a widget when its parent changes, so it must be shown again. The clock has not
    // moved, so the scope still counts as scrolling.
    blur->show();
    EXPECT_TRUE(blur->held());
    EXPECT_EQ(blur->blurValue(), 0.0);
}

TEST_F(SettledBlurTest, PaintsABlurredCaptureOfWhatLiesBehind) {
    SettledBlur* blur = makeBlur(&window_);
    window_.show();
    window_.grab();  // the first paint asks for the capture
    ASSERT_TRUE(zt::testing::spinUntil([blur] { return blur->captureCount() > 0; }));
    QCoreApplication::processEvents();
    const QImage drawn = window_.grab().toImage();
    // The stripes under the label are smoothed to grey; beside it they stay sharp.
    const int inside = qGray(drawn.pixel(80, 50));
    // x 80 starts a black stripe, which would read 0 without the blur.
    EXPECT_GT(inside, 60);
    EXPECT_LT(inside, 200);
    EXPECT_EQ(qGray(drawn.pixel(10, 50)), 0);
    // Over the whole label, not a part of it.
    EXPECT_GT(qGray(drawn.pixel(44, 34)), 40);
    // Both corner samples lie 4 px inside the label on white stripes, so an unblurred corner would
    // read 255 and fail the upper bound.
    EXPECT_LT(qGray(drawn.pixel(44, 34)), 215);
    EXPECT_GT(qGray(drawn.pixel(116, 66)), 40);
    EXPECT_LT(qGray(drawn.pixel(116, 66)), 215);
}

TEST_F(SettledBlurTest, HeldTheTintShowsOverTheSharpContent) {
    registerLowEnd(true);
    SettledBlur* blur = makeBlur(&window_);
    window_.show();
    scope_->scrolled(1);
    ASSERT_EQ(blur->blurValue(), 0.0);
    const QImage drawn = window_.grab().toImage();
    // 0xCC202020 over a white stripe and over a black one: no blur between them.
    EXPECT_NEAR(qGray(drawn.pixel(85, 50)), 77, 3);
    // Alpha 0xCC is 0.8 and 0x20 is 32: white gives 0.2 * 255 + 0.8 * 32, about 77, and black 0.8
    // * 32, about 26.
    EXPECT_NEAR(qGray(drawn.pixel(81, 50)), 26, 3);
}

}  // namespace
}  // namespace zt
