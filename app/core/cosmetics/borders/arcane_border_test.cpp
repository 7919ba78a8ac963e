// The arcane border: its cast timing, rune designs, tick scale, radii and glow still. Frames as such are
// checked by the cosmetics smoke table.

#include "core/cosmetics/borders/arcane_border.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/borders/border_registry.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt::cosmetics {
namespace {

TEST(ArcaneBorder, CastJumpsEveryFourPointTwoSecondsAndFadesInPointNine) {
    const std::pair<double, double> cases[] = {{0, 1},   {0.45, 0.5},    {0.9, 0},   {4.1, 0},
                                               {4.2, 1}, {0.3, 2.0 / 3}, {8.85, 0.5}};
    for (auto [t, k] : cases) {
        EXPECT_NEAR(ArcaneBorder::cast(t), k, 1e-9) << t;
    }
}

TEST(ArcaneBorder, RunesShowNineDesignsFromTheirHashes) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(ArcaneBorder::glyphHasStem(i)) << i;
        EXPECT_EQ(ArcaneBorder::glyph(i), ArcaneBorder::glyph(i)) << i;
        const QRectF bounds = ArcaneBorder::glyph(i).bounds();
        EXPECT_GE(bounds.left(), -0.5 - 1e-9);
        EXPECT_LE(bounds.right(), 0.5 + 1e-9);
        // The stem spans −1..1; a low diagonal or chevron may reach a little beyond its top.
        EXPECT_LE(bounds.top(), -1 + 1e-9);
        EXPECT_GE(bounds.bottom(), 1 - 1e-9);
    }
    struct Case {
        int glyph, mark, kind, side;
        double height;
    };
    const Case cases[] = {
        {0, 0, 3, -1, 0.177}, {0, 1, 1, 0, -0.196}, {7, 0, 3, 1, 0.463}, {7, 1, 4, 1, 0.297}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph * 10 + c.mark);
        const ArcaneBorder::RuneMark mark = ArcaneBorder::glyphMarks(c.glyph)[size_t(c.mark)];
        EXPECT_EQ(mark.kind, c.kind);
        if (c.side != 0) {
            EXPECT_EQ(mark.side, c.side);
        }
        EXPECT_NEAR(mark.height, c.height, 5e-4);
    }
}

TEST(ArcaneBorder, TwelveLongTicksAtMultiplesOfASixthOfPi) {
    ArcaneBorder arcane;
    arcane.ensure(54);
    const RingMetrics m(54);
    EXPECT_DOUBLE_EQ(arcane.inner(), 54 + m.gap + 0.2 * m.width);
    EXPECT_DOUBLE_EQ(arcane.outer(), arcane.inner() + 1.7 * m.width);
    EXPECT_DOUBLE_EQ(arcane.tickR(), arcane.outer() + 0.62 * m.width);
    const QPainterPath& ticks = arcane.ticks().qpath();
    ASSERT_EQ(ticks.elementCount(), 96);
    std::vector<double> longAngles;
    for (int i = 0; i < 48; ++i) {
        const QPointF a = ticks.elementAt(2 * i), b = ticks.elementAt(2 * i + 1);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (length > 0.5 * m.width) {
            EXPECT_NEAR(length, 0.64 * m.width, 1e-9);
            double angle = std::atan2(a.y(), a.x());
            longAngles.push_back(angle < -1e-9 ? angle + 2 * M_PI : angle);
        }
    }
    ASSERT_EQ(longAngles.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(longAngles[i], M_PI / 6 * double(i), 1e-9);
    }
}

// On a raster canvas the runes and ticks are stroked a few at a time: the frame is the recorded one's,
// whose runes and ticks are one stroke each (within the few levels its glows' kept images differ by),
// at both sizes, whole and fractional ratios, before, in and after a cast.
TEST(ArcaneBorder, RunesAndTicksStrokedInGroupsLayTheOneStrokesPixels) {
    for (const double radius : {24.0, 54.0}) {
        for (const double ratio : {1.0, 1.5}) {
            QImage ground = canvas::testing::blank(int(std::ceil(180 * ratio)), int(std::ceil(180 * ratio)));
            ground.setDevicePixelRatio(ratio);
            for (const double t : {1.0, 4.4, 7.7}) {
                SCOPED_TRACE(
                    QStringLiteral("r %1 ratio %2 t %3").arg(radius).arg(ratio).arg(t).toStdString());
                ArcaneBorder fast, plain;
                const auto front = [&](ArcaneBorder& arcane) {
                    return [&](canvas::Canvas& canvas) {
                        arcane.paintFront(canvas, QPointF(90.3, 89.6), radius, t);
                    };
                };
                const QImage a = canvas::testing::paintedOn(ground, false, front(fast));
                const QImage b = canvas::testing::paintedOn(ground, true, front(plain));
                EXPECT_LE(canvas::testing::maxDifference(a, b), 8);
            }
        }
    }
}

TEST(ArcaneBorder, GlowStillIsKeyedByRadiusAndTheRegistryMakesThePainter) {
    ArcaneBorder arcane;
    arcane.ensure(54);
    EXPECT_EQ(arcane.glowKey(), QStringLiteral("arcane-glow:54.0"));
    const RingMetrics m(54);
    EXPECT_DOUBLE_EQ(arcane.glowHalf(), arcane.outer() + m.width + 3 * (0.35 * m.width + 0.4) + 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<ArcaneBorder>(borderArtFor(QStringLiteral("border.arcane"))));
}

}  // namespace
}  // namespace zt::cosmetics
