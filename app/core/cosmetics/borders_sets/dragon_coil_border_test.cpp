// The dragon-coil border: the shape's stations and profile, the tapered ribbon on coinciding points,
// the blink, sheen and mist timings, the still pose, the sheen waiting for its image, and the whiskers
// live only from radius 30.

#include "core/cosmetics/borders_sets/dragon_coil_border.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>

#include "core/cosmetics/borders_sets/dragon_shape.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

TEST(DragonShape, StationsAndSizes) {
    for (auto [radius, stations] : {std::pair{29.9, 121}, std::pair{30.0, 201}}) {
        SCOPED_TRACE(radius);
        const RingMetrics m(radius);
        const DragonShape shape(m);
        ASSERT_EQ(int(shape.spine().size()), stations);
        EXPECT_EQ(shape.small(), radius < 30);
        EXPECT_DOUBLE_EQ(shape.body(), (radius < 30 ? 1.55 : 1.5) * m.width);
        const DragonStation& tail = shape.spine().front();
        const DragonStation& neck = shape.spine().back();
        EXPECT_NEAR(std::atan2(tail.point.y(), tail.point.x()), 0.12, 1e-12);
        EXPECT_DOUBLE_EQ(tail.halfWidth, 0.08 * shape.body());
        const QPointF end = shape.headAt() + QPointF(-0.42 * shape.head(), 0.12 * shape.head());
        EXPECT_NEAR(distance(neck.point, end), 0, 1e-9);
        EXPECT_NEAR(neck.halfWidth, 0.41 * shape.body(), 1e-12);
        // Stations are evenly spaced along the curve: their chords never exceed total / N and sum
        // to nearly the whole length.
        const double step = shape.total() / (stations - 1);
        double chords = 0;
        for (size_t k = 1; k < shape.spine().size(); ++k) {
            const double d = distance(shape.spine()[k].point, shape.spine()[k - 1].point);
            EXPECT_LE(d, step + 1e-9) << k;
            EXPECT_GT(d, 0.9 * step) << k;
            chords += d;
        }
        EXPECT_GT(chords, 0.995 * shape.total());
        // The normal points away from the avatar along the arc.
        const DragonStation& mid = shape.spine()[size_t(stations / 2)];
        EXPECT_GT(QPointF::dotProduct(mid.normal(), mid.point), 0);
    }
    const DragonShape sixty{RingMetrics(60)};
    EXPECT_NEAR(sixty.head(), 18.04, 0.01);
    EXPECT_DOUBLE_EQ(sixty.half(), 104.75);
}

TEST(DragonShape, Profile) {
    for (auto [u, factor] : {std::pair{0.0, 0.16}, {0.24, 1.0}, {0.5, 1.0}, {0.88, 1.0}, {1.0, 0.82}}) {
        EXPECT_NEAR(DragonShape::profile(u), factor, 1e-12) << u;
    }
}

TEST(DragonShape, TaperedRibbonOnCoincidingPoints) {
    // Three points on one spot: no chord to turn, so the side is (0, 1), not a division by zero.
    const std::array<QPointF, 3> same = {QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
    const canvas::Path ribbon = taperedRibbon(same, 2, 1);
    const QRectF b = ribbon.bounds();
    EXPECT_TRUE(std::isfinite(b.width()) && std::isfinite(b.height()));
    EXPECT_NEAR(b.top(), 4, 1e-9);
    EXPECT_NEAR(b.bottom(), 6, 1e-9);
    // Along a line the ribbon tapers from the start width to the end width.
    const std::array<QPointF, 3> line = {QPointF(0, 0), QPointF(10, 0), QPointF(20, 0)};
    const canvas::Path taper = taperedRibbon(line, 4, 1);
    EXPECT_TRUE(taper.contains(QPointF(0.5, 1.8)));
    EXPECT_FALSE(taper.contains(QPointF(19.5, 1.8)));
    EXPECT_TRUE(taper.contains(QPointF(22.5, 0)));  // the blunt point past the last point (to 23)
    EXPECT_FALSE(taper.contains(QPointF(23.5, 0)));
}

TEST(DragonShape, WhiskerRootStaysPut) {
    const DragonShape shape{RingMetrics(54)};
    canvas::Path still, again, swaying, later;
    shape.whisker(still, 0, std::nullopt);
    shape.whisker(again, 0, std::nullopt);
    EXPECT_EQ(still, again);
    shape.whisker(swaying, 1, 0.4);
    shape.whisker(later, 1, 2.9);
    EXPECT_FALSE(swaying == later);
    const QPointF root0 = swaying.qpath().elementAt(0), root1 = later.qpath().elementAt(0);
    EXPECT_NEAR(distance(root0, root1), 0, 1e-9);
}

TEST(DragonCoilBorder, Blink) {
    // The first cycle's blink starts at g; a single blink when its hash says so.
    for (int a = 0; a < 30; ++a) {
        const double g = 4.3 * a + 1.6 * hash01(a, 401);
        EXPECT_NEAR(DragonCoilBorder::closed(g + 0.035), 0.5, 1e-9) << a;
        for (double s : {0.07, 0.1, 0.12}) {
            EXPECT_NEAR(DragonCoilBorder::closed(g + s), 1, 1e-9) << a;
        }
        if (hash01(a, 402) >= 0.3) {
            EXPECT_NEAR(DragonCoilBorder::closed(g + 0.19), 0.5, 1e-9) << a;
            EXPECT_EQ(DragonCoilBorder::closed(g + 0.261), 0) << a;
        } else {
            EXPECT_NEAR(DragonCoilBorder::closed(g + 0.34 + 0.1), 1, 1e-9) << a;  // the double blink
        }
    }
}

TEST(DragonCoilBorder, SheenAndMistTimings) {
    EXPECT_NEAR(DragonCoilBorder::sheenCentre(0), 1.25, 1e-12);
    EXPECT_NEAR(DragonCoilBorder::sheenCentre(2.8), 0.45, 1e-12);
    EXPECT_NEAR(DragonCoilBorder::sheenCentre(7.8), 1.25 - 1.6 * (7.8 / 5.6 - 1), 1e-12);  // ≈ 0.62
    // At the still time the eye is open and no mist shows.
    EXPECT_EQ(DragonCoilBorder::closed(7.8), 0);
    EXPECT_FALSE(DragonCoilBorder::mistAge(7.8).has_value());
    const double start = 1.2 + 1.5 * hash01(0, 411);
    EXPECT_FALSE(DragonCoilBorder::mistAge(start).has_value());
    EXPECT_NEAR(*DragonCoilBorder::mistAge(start + 1.3), 0.5, 1e-9);
    EXPECT_FALSE(DragonCoilBorder::mistAge(start + 2.61).has_value());
}

TEST(DragonCoilBorder, StillPoseAndWhiskers) {
    // The sheen image may already be cached from another test; count only the paths.
    for (auto [radius, whiskerPaths] : {std::pair{29.9, 0}, std::pair{30.0, 2}}) {
        SCOPED_TRACE(radius);
        DragonCoilBorder dragon;
        canvas::CallLogCanvas log;
        dragon.paintFront(log, QPointF(100, 100), radius, dragon.stillTime());
        EXPECT_EQ(dragon.small(), radius < 30);
        EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
        EXPECT_EQ(log.count(QStringLiteral("drawPath")), whiskerPaths);  // no mist, no lid line
        EXPECT_EQ(log.count(QStringLiteral("drawRect")), 0);             // the eye is open
        canvas::CallLogCanvas back;
        dragon.paintBack(back, QPointF(100, 100), radius, 0);
        dragon.paintOrnaments(back, QPointF(100, 100), radius, 0);
        EXPECT_TRUE(back.calls().empty());
    }
}

TEST(DragonCoilBorder, SheenWaitsForItsImage) {
    DragonCoilBorder dragon;
    canvas::CallLogCanvas first;
    dragon.paintFront(first, QPointF(100, 100), 47.5, 2.0);
    EXPECT_EQ(first.count(QStringLiteral("drawVertices")), 0);  // requested, not ready yet
    EXPECT_EQ(dragon.sheenImage(), nullptr);
    const QString key = QStringLiteral("still-art:dragon-sheen:") + StillArt::number(47.5);
    QElapsedTimer waited;
    waited.start();
    while (ShaderImages::instance().isPending(key) && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    canvas::CallLogCanvas later;
    dragon.paintFront(later, QPointF(100, 100), 47.5, 2.0);
    ASSERT_EQ(later.count(QStringLiteral("drawVertices")), 1);
    EXPECT_NE(dragon.sheenImage(), nullptr);
    EXPECT_EQ(later.named(QStringLiteral("drawVertices"))[0].vertexCount, 2 * 201);
    // The band: strongest near its centre, about 0.9 at most, faint far from it.
    const double c = DragonCoilBorder::sheenCentre(2.0);
    const auto& colours = dragon.stripColors();
    const size_t k = size_t(std::round(c * 200));
    EXPECT_NEAR(quint32(colours[2 * k]) >> 24, 230, 2);
    EXPECT_EQ(quint32(colours[0]) >> 24, 0);  // the tail, far behind the band
}

}  // namespace
}  // namespace zt::cosmetics
