#include "core/cosmetics/bats/bat_painter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"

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

// Composed wing rims against stroked ones, at every pose, a fraction of a pixel off, turned, at pixel
// ratios 1, 1.5 and 2 (rims a device pixel wide or less stay strokes), faint and full, over a light
// and a dark ground; then again once the outlines are kept, and on a turned canvas, which strokes.
TEST(BatPainter, ComposedRimsMatchTheStrokedOnes) {
    const struct {
        double ratio, size, angle, phase, alpha;
        QPointF at;
    } cases[] = {{2, 9, 0.2, 0.3, 1, {40, 40}},     {2, 14, -0.35, 1.9, 0.6, {40.3, 39.7}},
                 {1.5, 12, 0.1, M_PI, 1, {41.5, 40}}, {1, 30, 0.35, 2.6, 1, {40.2, 40.6}},
                 {1, 9, 0, 0, 1, {40, 40}}};
    for (const QRgb ground : {0xFFEDE8F4u, 0xFF1A1626u}) {
        BatPainter composed;
        composed.setComposedRims(true);
        BatPainter stroked;
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& c : cases) {
                QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
                base.setDevicePixelRatio(c.ratio);
                const auto drawn = [&](BatPainter& bat) {
                    return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                        bat.draw(canvas, c.at, c.size, c.angle, c.phase, c.alpha);
                    });
                };
                EXPECT_LE(canvas::testing::maxDifference(drawn(composed), drawn(stroked)), 3)
                    << "ratio " << c.ratio << " size " << c.size << " pass " << pass;
            }
        }
        const QImage base = canvas::testing::blank(80, 80, ground);
        const auto turned = [&](BatPainter& bat) {
            return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                canvas.translate(40, 40);
                canvas.rotate(0.4);
                canvas.scale(2, 2);
                bat.draw(canvas, QPointF(), 12, 0.1, 1.2, 1);
            });
        };
        EXPECT_TRUE(canvas::testing::sameBytes(turned(composed), turned(stroked)));
    }
}

}  // namespace
}  // namespace zt::cosmetics
