// The jellyfish scene and its bell read back from the call log and the scene's own geometry: the
// tentacle counts by size, the lanes by lap parity, the pulse where its two formulas meet, the bell's
// rim and apex relaxed and contracted, its 78-point silhouette, strands of one lag sharing a track,
// the far rim inside the body's clip, one glow ramp per accent colour, the strands and rim arcs composed
// by hand on a faded frame against their vector drawing and a zero size.

#include "core/cosmetics/jellyfish.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>
#include <vector>

#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

const QRectF kCard(0, 0, 340, 480);

// The stroked and filled paths drawn outside any saved state before each bell, one count a bell.
std::vector<int> strandPathsPerBell(const CallLogCanvas& log) {
    std::vector<int> counts;
    int depth = 0;
    int paths = 0;
    bool inBell = false;
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QLatin1String("save")) {
            ++depth;
        } else if (call.name == QLatin1String("restore")) {
            if (--depth == 0) {
                inBell = false;
            }
        } else if (call.name == QLatin1String("drawVertices") && depth == 1 && !inBell) {
            counts.push_back(paths);  // the bell's halo opens its frame
            paths = 0;
            inBell = true;
        } else if (call.name == QLatin1String("drawPath") && depth == 0) {
            ++paths;
        }
    }
    return counts;
}

TEST(JellyfishScene, TheSmallestJellyfishHasNineTentaclesTheOthersTwelve) {
    for (QSizeF size : {QSizeF(340, 480), QSizeF(544, 650), QSizeF(120, 900)}) {
        SCOPED_TRACE(size.width());
        JellyfishScene scene;
        CallLogCanvas log;
        // Every jellyfish is on the card at the still time; the bells are drawn 2, 1, 0.
        scene.paint(log, size, scene.stillTime());
        const std::vector<int> counts = strandPathsPerBell(log);
        ASSERT_EQ(counts.size(), 3u);
        // Four ribbons of a fill and two edges each, then the tentacles.
        EXPECT_EQ(counts[0] - 12, 9);
        EXPECT_EQ(counts[1] - 12, 12);
        EXPECT_EQ(counts[2] - 12, 12);
    }
}

TEST(JellyfishScene, SwimsOnTheLeftOrTheRightByTheParityOfLapAndIndex) {
    const double k = 1;
    for (int a = 0; a < 3; ++a) {
        for (std::int64_t lap = -2; lap < 6; ++lap) {
            SCOPED_TRACE(testing::Message() << "jellyfish " << a << " lap " << lap);
            for (double q : {0.1, 0.5, 0.9}) {
                const double t = 30 * (double(lap) + q) - 10 * a;
                const JellyfishScene::Pose pose = JellyfishScene::pose(a, lap, kCard, t, k, 48);
                const double x = pose.centre.x() / kCard.width();
                const double wander = 12 * k / kCard.width();
                if ((lap + a) % 2 != 0) {
                    EXPECT_GE(x, 0.78 - wander);
                    EXPECT_LE(x, 0.9 + wander);
                } else {
                    EXPECT_GE(x, 0.1 - wander);
                    EXPECT_LE(x, 0.22 + wander);
                }
                EXPECT_LE(std::abs(pose.tilt), 0.22);
            }
        }
    }
}

TEST(JellyfishScene, ThePulseMeetsItselfAtFiftyFivePercentAndReturnsToTheMeanRise) {
    EXPECT_DOUBLE_EQ(JellyfishScene::pulse(0), 0);
    EXPECT_NEAR(JellyfishScene::pulse(1), 1, 1e-12);
    EXPECT_NEAR(JellyfishScene::pulse(0.55), 0.865, 1e-12);
    EXPECT_NEAR(JellyfishScene::pulse(std::nextafter(0.55, 0.0)), 0.865, 1e-9);
    // It surges ahead of its mean rise the most near r 0.45.
    EXPECT_GT(JellyfishScene::pulse(0.45) - 0.45, 0.3);
}

TEST(JellyfishScene, TheBellNarrowsAndGrowsTallerAsItContracts) {
    JellyfishScene scene;
    const double s = 48;
    scene.shape(s, 0);
    EXPECT_NEAR(scene.rimRadius(), 0.515 * s, 1e-9);
    EXPECT_NEAR(scene.apexHeight(), 0.58 * s, 1e-9);
    scene.shape(s, 1);
    EXPECT_NEAR(scene.rimRadius(), 0.3268 * s, 1e-9);
    EXPECT_NEAR(scene.apexHeight(), 0.7192 * s, 1e-9);
    EXPECT_DOUBLE_EQ(scene.onBell(21, 0).y(), 0);  // the rim lies in the plane of the origin
}

TEST(JellyfishScene, TheSilhouetteHasSeventyEightPointsMeetingOnTheWidestRing) {
    JellyfishScene scene;
    for (double e : {0.0, 0.4, 1.0}) {
        SCOPED_TRACE(e);
        scene.shape(40, e);
        scene.outline();
        const auto points = scene.silhouette();
        ASSERT_EQ(points.size(), 78u);
        // The ends of the upper edge are where the upper and lower edges of the widest ring meet.
        EXPECT_NEAR(points[0].x(), -points[39].x(), 1e-9);
        EXPECT_NEAR(points[0].y(), points[39].y(), 1e-9);
        for (int i = 40; i < 78; ++i) {
            EXPECT_GE(points[size_t(i)].y(), points[size_t(78 - i)].y() - 1e-9) << i;  // lower below upper
        }
    }
}

TEST(JellyfishScene, StrandsOfOneLagShareATrackOfPastPoses) {
    JellyfishScene scene;
    const double t = 3.3;
    const std::int64_t lap = JellyfishScene::lap(0, t);
    const auto first = scene.strand(0, lap, 0, kCard, t, 1, 48, 1, 0.7, 60, 1.0, 1.0);
    // The root follows the current pose; the tip the pose of one lag earlier.
    const JellyfishScene::Pose now = JellyfishScene::pose(0, lap, kCard, t, 1, 48);
    EXPECT_LT(QLineF(first.front(), now.centre).length(), 0.5 * 48 + 1e-9);
    EXPECT_EQ(scene.tracksFilled(), 1);
    scene.strand(0, lap, 2, kCard, t, 1, 48, 1, 1.3, 70, 1.0, 1.0);
    EXPECT_EQ(scene.tracksFilled(), 1);
    scene.strand(0, lap, 3, kCard, t, 1, 48, 1, 0.7, 20, 0.3, 1.8);
    scene.strand(0, lap, 5, kCard, t, 1, 48, 1, 0.7, 20, 0.3, 1.8);
    EXPECT_EQ(scene.tracksFilled(), 2);
}

TEST(JellyfishScene, TheFarRimIsClippedByTheBodyAndTheOutlineDrawnAfterTheClip) {
    JellyfishScene scene;
    CallLogCanvas log;
    scene.paint(log, kCard.size(), scene.stillTime());
    int depth = 0;
    int arcs = 0;
    bool clipped = false;
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QLatin1String("save")) {
            ++depth;
        } else if (call.name == QLatin1String("restore")) {
            if (depth == 2) {
                clipped = false;
            }
            --depth;
        } else if (call.name == QLatin1String("clipPath")) {
            clipped = true;
        } else if (call.name == QLatin1String("drawArc")) {
            EXPECT_TRUE(clipped);
            ++arcs;
        }
    }
    EXPECT_EQ(arcs, 6);               // a far and a near rim for each bell
    EXPECT_EQ(scene.glowRamps(), 2);  // one ramp per accent colour, shared by the bells
}

TEST(JellyfishScene, AddsLightOnDarkSurfacesAndPaintsNormallyOnLightOnes) {
    JellyfishScene scene;
    for (bool dark : {true, false}) {
        scene.surface = dark ? canvas::Color(0xFF141218) : canvas::Color(0xFFFFFBFE);
        CallLogCanvas log;
        scene.paint(log, kCard.size(), 2.0);
        for (const CanvasCall& call : log.calls()) {
            if (call.name.startsWith(QLatin1String("draw"))) {
                EXPECT_EQ(call.blendMode, dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver)
                    << qPrintable(call.name);
            }
        }
    }
}

TEST(JellyfishScene, StrandsAndRimsComposedOnTheFadedFrameAreTheVectorOnes) {
    // A faded frame's canvas draws on the scene's own image, where the ribbons and tentacles are
    // composed by hand in drawing order (added light saturating over the bells and motes under it as
    // the engine's does), and so are the rim's arcs and the ribs cut by the turned bell's clip; any other
    // canvas gets the vector shapes. Dark and light, whole and fractional ratios, times with the bells
    // relaxed, contracting, tilted and near the card's edges, one scene through all of them.
    struct Case {
        bool dark;
        double ratio;
    };
    for (const Case c : {Case{true, 2}, Case{true, 1}, Case{true, 1.25}, Case{false, 2}, Case{false, 1.5}}) {
        JellyfishScene hand;
        JellyfishScene vector;
        for (JellyfishScene* scene : {&hand, &vector}) {
            scene->surface = c.dark ? canvas::Color(0xFF141218) : canvas::Color(0xFFFFFBFE);
        }
        for (double t : {1.0, 2.5, 6.4, 13.7, 44.4, 3.0}) {
            SCOPED_TRACE(testing::Message()
                         << (c.dark ? "dark" : "light") << " ratio " << c.ratio << " t " << t);
            const auto frame = [&](JellyfishScene& scene, bool onFaded) {
                QImage& image = scene.faded.image;
                image = QImage(int(kCard.width() * c.ratio), int(kCard.height() * c.ratio),
                               QImage::Format_ARGB32_Premultiplied);
                image.fill(0);
                image.setDevicePixelRatio(c.ratio);
                canvas::RasterCanvas canvas(image);
                scene.faded.drawing = onFaded;
                scene.paint(canvas, kCard.size(), t);
                scene.faded.drawing = false;
                canvas.end();
                return image;
            };
            const QImage drawn = frame(vector, false);
            EXPECT_NE(drawn, canvas::testing::blank(drawn.width(), drawn.height()));
            EXPECT_LE(canvas::testing::maxDifference(frame(hand, true), drawn), 4);
        }
    }
}

TEST(JellyfishScene, AZeroSizeDrawsNothing) {
    for (QSizeF size : {QSizeF(0, 480), QSizeF(340, 0), QSizeF(-5, 10)}) {
        JellyfishScene scene;
        CallLogCanvas log;
        scene.paint(log, size, 1.0);
        EXPECT_TRUE(log.calls().empty());
    }
}

}  // namespace
}  // namespace zt::cosmetics
