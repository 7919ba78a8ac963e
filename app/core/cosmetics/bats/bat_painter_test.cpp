#include "core/cosmetics/bats/bat_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/cosmetics/decoration_pass.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt::cosmetics {
namespace {

// How many pixels of `a` differ from `b` by more than `levels` in some channel.
int pixelsOff(const QImage& a, const QImage& b, int levels) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = canvas::testing::px(a, x, y);
            const QRgb q = canvas::testing::px(b, x, y);
            count += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > levels;
        }
    }
    return count;
}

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
    } cases[] = {{2, 9, 0.2, 0.3, 1, {40, 40}},
                 {2, 14, -0.35, 1.9, 0.6, {40.3, 39.7}},
                 {1.5, 12, 0.1, M_PI, 1, {41.5, 40}},
                 {1, 30, 0.35, 2.6, 1, {40.2, 40.6}},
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

// A bat composed by hand against one drawn through the canvas: at every pose, a fraction of a pixel
// off, turned, at pixel ratios 1, 1.25 and 2, faint and full, over a clear, a light and a dark ground,
// whole and cut by a disc or by the outside of one (the lent clip against the canvas's clip): within
// six levels on a few edge pixels, within two on the rest. On a turned canvas the composing painter
// draws as the other.
TEST(BatPainter, ComposedBatMatchesTheDrawnOne) {
    const struct {
        double ratio, size, angle, phase, alpha;
        QPointF at;
    } cases[] = {{1, 15, 0.2, 0.3, 1, {40, 40}},        {1, 6.5, -0.35, 1.9, 0.62, {40.3, 39.7}},
                 {1.25, 12, 0.1, M_PI, 1, {41.5, 40}},  {2, 9, 0.35, 2.6, 0.8, {40.2, 40.6}},
                 {2, 16.6, 0, 0, 1, {39.75, 40.25}},    {1, 4.6, 0.4, 4.1, 0.7, {40.5, 40.5}},
                 {1.25, 20, -0.4, 5.2, 1, {40.1, 39.9}}};
    canvas::Path disc;
    disc.addCircle(QPointF(46, 36), 8);  // its rim runs across every bat
    const struct {
        const canvas::Path* path;
        QPointF offset;
    } clips[] = {{nullptr, {}}, {&disc, {}}, {&outsideOf(8), {46, 36}}};
    BatPainter composed;
    composed.setComposed(true);
    BatPainter drawn;
    for (const QRgb ground : {0x00000000u, 0xFFEDE8F4u, 0xFF1A1626u}) {
        for (const auto& clip : clips) {
            for (const auto& c : cases) {
                QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
                base.setDevicePixelRatio(c.ratio);
                const auto paint = [&](BatPainter& bat) {
                    return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                        bat.draw(canvas, c.at, c.size, c.angle, c.phase, c.alpha, 0.42, 0.8, clip.path,
                                 clip.offset);
                    });
                };
                const QImage laid = paint(composed);
                const QImage vector = paint(drawn);
                SCOPED_TRACE(::testing::Message()
                             << "ratio " << c.ratio << " size " << c.size << " ground " << std::hex << ground
                             << " clip " << (clip.path != nullptr));
                ASSERT_FALSE(canvas::testing::sameBytes(vector, base));
                EXPECT_LE(canvas::testing::maxDifference(laid, vector), 6);
                EXPECT_LE(pixelsOff(laid, vector, 2), pixelsOff(vector, base, 0) / 16);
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
        EXPECT_TRUE(canvas::testing::sameBytes(turned(composed), turned(drawn)));
    }
}

// A fitted composing painter asks the clip to hold only its pose's bounds: those hold every pixel the
// drawn bat touches at every pose, and bats beside the canvas's edge (where the widest reach would run
// past it) come out as drawn, within six levels on a few edge pixels and two on the rest, at pixel
// ratios 1, 1.25 and 2, faint and full, over a clear, a light and a dark ground, on a canvas clipped
// to whole pixels or not at all.
TEST(BatPainter, FittedBatBesideTheEdgeMatchesTheDrawnOne) {
    const struct {
        double ratio, size, angle, phase, alpha;
    } cases[] = {{1, 15, 0.2, 0.3, 1},   {1, 6.5, -0.25, 1.9, 0.62}, {1.25, 12, 0.1, M_PI, 1},
                 {2, 9, 0.25, 2.6, 0.8}, {2, 16.6, 0, 0, 1},         {1.25, 7.7, -0.2, 4.1, 0.7},
                 {1, 8, 0.15, 5.2, 1}};
    BatPainter drawn;
    for (const auto& c : cases) {
        // Every pixel the drawn bat touches lies within its pose's bounds.
        const QPointF mid(40.3, 39.6);
        QImage clear = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), 0x00000000u);
        clear.setDevicePixelRatio(c.ratio);
        const QImage alone = canvas::testing::paintedOn(clear, false, [&](canvas::Canvas& canvas) {
            drawn.draw(canvas, mid, c.size, c.angle, c.phase, c.alpha, 0.42, 0.8);
        });
        const QRectF bounds = BatPainter::poseBounds(mid, c.size, c.angle, c.phase);
        const QRectF device(bounds.topLeft() * c.ratio, bounds.size() * c.ratio);
        int touched = 0;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                if (canvas::testing::px(alone, x, y) != 0) {
                    ++touched;
                    ASSERT_TRUE(device.contains(QRectF(x, y, 1, 1)))
                        << "ratio " << c.ratio << " size " << c.size << " at " << x << "," << y;
                }
            }
        }
        ASSERT_GT(touched, 0);
    }
    BatPainter fitted;
    fitted.setComposed(true);
    fitted.setFitted(true);
    for (const QRgb ground : {0x00000000u, 0xFFEDE8F4u, 0xFF1A1626u}) {
        for (const bool clipped : {false, true}) {
            for (const auto& c : cases) {
                // Just below the top edge: its pose's bounds inside, its widest reach beyond.
                const double top =
                    40 - BatPainter::poseBounds(QPointF(40, 40), c.size, c.angle, c.phase).top();
                const QPointF at(40.3, top + 0.4);
                ASSERT_LT(at.y(), 1.5 * c.size + 2);
                QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
                base.setDevicePixelRatio(c.ratio);
                const auto paint = [&](BatPainter& bat) {
                    return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                        if (clipped) {
                            canvas.clipRect(QRectF(0, 0, 64, 80));
                        }
                        bat.draw(canvas, at, c.size, c.angle, c.phase, c.alpha, 0.42, 0.8);
                    });
                };
                const QImage laid = paint(fitted);
                const QImage vector = paint(drawn);
                SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " size " << c.size << " ground "
                                                  << std::hex << ground << " clipped " << clipped);
                ASSERT_FALSE(canvas::testing::sameBytes(vector, base));
                EXPECT_LE(canvas::testing::maxDifference(laid, vector), 6);
                EXPECT_LE(pixelsOff(laid, vector, 2), pixelsOff(vector, base, 0) / 16);
            }
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
