// The clockwork border: the gear train's layout (counts by radius, the closing offset search, the
// meshing of every pair at every t), its palette and rivets, and a light that stays put on screen.

#include "core/cosmetics/borders_sets/clockwork_border.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

// Teeth out of step along the line of centres of a and b at t: an integer when a's tooth meets b's gap.
double pairMiss(const ClockworkBorder::Gear& a, const ClockworkBorder::Gear& b, double t) {
    const double dir = std::atan2(b.centre.y() - a.centre.y(), b.centre.x() - a.centre.x());
    const double v = (dir - ClockworkBorder::rotationAt(a, t)) * a.toothCount / (2 * M_PI) +
                     (dir + M_PI - ClockworkBorder::rotationAt(b, t)) * b.toothCount / (2 * M_PI) - 0.5;
    return v - std::round(v);
}

TEST(ClockworkBorder, GearCountsByRadius) {
    for (auto [radius, count] : {std::pair{10.0, 14},
                                 {20.0, 18},
                                 {29.9, 18},
                                 {30.0, 26},
                                 {50.0, 26},
                                 {56.0, 28},
                                 {60.0, 30},
                                 {64.0, 32},
                                 {80.0, 38}}) {
        SCOPED_TRACE(radius);
        ClockworkBorder clock;
        clock.ensure(radius);
        ASSERT_EQ(int(clock.gears().size()), count);
        EXPECT_EQ(clock.small(), radius < 30);
        const double w = RingMetrics(radius).width;
        const ClockworkBorder::Gear& first = clock.gears().front();
        // The module stays near its nominal size: w small, 0.55 w large.
        EXPECT_NEAR(first.module / w, radius < 30 ? 1.0 : 0.55, 0.3 * (radius < 30 ? 1.0 : 0.55));
        for (const ClockworkBorder::Gear& g : clock.gears()) {
            EXPECT_EQ(g.windows.has_value(), !clock.small() && g.toothCount >= 12) << g.toothCount;
        }
    }
}

TEST(ClockworkBorder, TrainClosesAndEveryPairMeshes) {
    for (double radius : {16.0, 24.0, 54.0, 60.0}) {
        SCOPED_TRACE(radius);
        ClockworkBorder clock;
        clock.ensure(radius);
        const auto& gears = clock.gears();
        EXPECT_EQ(gears.front().spin, 1);
        EXPECT_EQ(gears.front().phase, 0);
        for (size_t j = 0; j + 1 < gears.size(); ++j) {
            EXPECT_LT(gears[j].spin * gears[j + 1].spin, 0) << j;  // neighbours turn opposite ways
            EXPECT_EQ(gears[j].copper, j % 3 == 1) << j;
            // Centres lie exactly a pitch radius sum apart, and the teeth stay meshed as they turn.
            const QPointF d = gears[j + 1].centre - gears[j].centre;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), gears[j].pitchRadius + gears[j + 1].pitchRadius, 1e-6);
            for (double t : {0.0, 1.3, 7.7}) {
                EXPECT_NEAR(pairMiss(gears[j], gears[j + 1], t), 0, 1e-6) << j << " at " << t;
            }
        }
        EXPECT_LT(gears.back().spin * gears.front().spin, 0);  // the last (odd) gear opposite to the first
        // The train goes once round: the last gear meets the first.
        const QPointF d = gears.front().centre - gears.back().centre;
        EXPECT_NEAR(std::hypot(d.x(), d.y()), gears.back().pitchRadius + gears.front().pitchRadius, 1e-6);
        // The rivets: one between each pair, the last beyond 2π.
        ASSERT_EQ(clock.rivets().size(), gears.size());
        EXPECT_GT(clock.rivets().back(), 2 * M_PI);
        EXPECT_DOUBLE_EQ(clock.rivets()[0], (gears[0].angle + gears[1].angle) / 2);
    }
}

TEST(ClockworkBorder, OffsetSearch) {
    {
        ClockworkBorder clock;  // closes at offset 0: no search
        clock.ensure(60);
        EXPECT_EQ(clock.searchLays(), 0);
        EXPECT_EQ(clock.offset(), 0);
        EXPECT_LT(std::abs(clock.closingMiss()), 1e-4);
    }
    {
        ClockworkBorder clock;  // no zero bracketed within ±0.3 w: offset 0, a quarter tooth off
        clock.ensure(80);
        EXPECT_GT(clock.searchLays(), 0);
        EXPECT_EQ(clock.offset(), 0);
        EXPECT_NEAR(std::abs(clock.closingMiss()), 0.25, 0.1);
    }
    for (double radius : {16.0, 24.0, 54.0}) {
        ClockworkBorder clock;
        clock.ensure(radius);
        if (clock.offset() != 0) {  // a found zero closes the train
            EXPECT_LT(std::abs(clock.closingMiss()), 1e-4) << radius;
            EXPECT_LE(std::abs(clock.offset()), 0.3 * RingMetrics(radius).width) << radius;
        }
    }
}

TEST(ClockworkBorder, FirstGearTurnsOnceIn16Seconds) {
    ClockworkBorder clock;
    clock.ensure(40);
    const ClockworkBorder::Gear& g = clock.gears().front();
    EXPECT_DOUBLE_EQ(ClockworkBorder::rotationAt(g, 0), g.phase);
    EXPECT_NEAR(ClockworkBorder::rotationAt(g, 16) - g.phase, 2 * M_PI, 1e-12);
    EXPECT_EQ(clock.stillTime(), 1.3);
}

TEST(ClockworkBorder, SmallBordersDrawNoBevelsOrRivets) {
    for (double radius : {24.0, 54.0}) {
        SCOPED_TRACE(radius);
        ClockworkBorder clock;
        canvas::CallLogCanvas log;
        clock.paintFront(log, QPointF(100, 100), radius, 0.5);
        const int n = int(clock.gears().size());
        int spoked = 0;
        for (const auto& g : clock.gears()) {
            spoked += g.windows.has_value();
        }
        if (clock.small()) {
            EXPECT_EQ(log.count(QStringLiteral("drawPath")), n);            // bodies only
            EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2 + 2 * n);  // track, edge, hubs, axles
        } else {
            EXPECT_GT(spoked, 0);
            EXPECT_EQ(log.count(QStringLiteral("drawPath")), 2 * n + spoked);  // bodies, rims, windows
            EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2 + 2 * n + spoked + n);  // disc rims, rivets
        }
    }
}

TEST(ClockworkBorder, LightStaysPutOnScreen) {
    // When the first gear turns one tooth, every gear turns a whole number of its teeth: with the
    // light fixed on screen the two frames are the same picture (the small border: no five-spoked
    // windows, which only repeat every fifth of a turn).
    const double radius = 24;
    ClockworkBorder clock;
    clock.ensure(radius);
    const double tooth = 16.0 / clock.gears().front().toothCount;
    auto frame = [&](double t) {
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        canvas::RasterCanvas c(image);
        clock.paintFront(c, QPointF(40, 40), radius, t);
        c.end();
        return image;
    };
    const QImage a = frame(0.7), b = frame(0.7 + tooth), turned = frame(0.7 + tooth / 2);
    auto differs = [](const QImage& x, const QImage& y) {
        int n = 0;
        for (int yy = 0; yy < x.height(); ++yy) {
            for (int xx = 0; xx < x.width(); ++xx) {
                const QRgb p = x.pixel(xx, yy), q = y.pixel(xx, yy);
                n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) > 24;
            }
        }
        return n;
    };
    EXPECT_LT(differs(a, b), 40);
    EXPECT_GT(differs(a, turned), 400);  // half a tooth on: the teeth have visibly moved
}

}  // namespace
}  // namespace zt::cosmetics
