#include "core/cosmetics/bats/bat_painter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

TEST(BatPainter, BeatPoses) {
    const struct {
        double phase;
        double lift;
        int frame;
    } cases[] = {{M_PI / 2, 1, 0},
                 {0, 0, 5},
                 {M_PI, 0, 0},
                 {std::acos(0.09), std::sin(std::acos(0.09)), 0},
                 {std::acos(0.1), std::sin(std::acos(0.1)), 1},
                 {std::acos(0.95), std::sin(std::acos(0.95)), 5}};
    for (const auto& c : cases) {
        const auto [lift, frame] = BatShape::beat(c.phase);
        EXPECT_NEAR(lift, c.lift, 1e-12) << c.phase;
        EXPECT_EQ(frame, c.frame) << c.phase;
    }
}

TEST(BatPainter, DrawsNothingTooSmallOrFaintAndEyesOnlyWhenBig) {
    const struct {
        double size;
        double alpha;
        int circles;  // the glow, then two eyes
        int paths;
    } cases[] = {{0.3, 1, 0, 0}, {5, 0.01, 0, 0}, {0.31, 0.02, 1, 8}, {6, 1, 1, 8}, {6.01, 1, 3, 8}};
    BatPainter bat;
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        bat.draw(log, QPointF(50, 50), c.size, 0.2, 1.0, c.alpha);
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), c.circles) << c.size;
        EXPECT_EQ(log.count(QStringLiteral("drawPath")), c.paths) << c.size;
        EXPECT_EQ(log.saveCount(), 1);
    }
}

TEST(BatPainter, FoldedWingTipsSitWhereTheRigSays) {
    // The leading tip of the most folded frame lies near (0.5702, 0.0868).
    const QRectF folded = BatShape::bones(5).bounds();
    EXPECT_NEAR(folded.right(), 0.5702, 2e-3);
    const QRectF spread = BatShape::bones(0).bounds();
    EXPECT_NEAR(spread.right(), 0.92, 1e-9);
    EXPECT_NEAR(spread.bottom(), 0.3, 1e-9);
}

}  // namespace
}  // namespace zt::cosmetics
