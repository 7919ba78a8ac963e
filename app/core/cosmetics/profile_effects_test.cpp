// The particle scenes of profile effects read back from the call log: where the particles stand at
// known times, what the blink, wobble and crystal floors do, and which size each scene spreads over.

#include "core/cosmetics/profile_effects.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/scene_still.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::CanvasCall;

QPointF centreOf(const CanvasCall& call) {
    return call.transform.map(call.bounds.center());
}

double scaleOf(const CanvasCall& call) {
    return std::sqrt(std::abs(call.transform.determinant()));
}

// The white cores of the soft flakes (drawn without a shader), in flake order.
std::vector<CanvasCall> coresOf(const CallLogCanvas& log) {
    std::vector<CanvasCall> cores;
    for (const CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
        if (!call.shader) {
            cores.push_back(call);
        }
    }
    return cores;
}

TEST(SnowScene, AtTheStartEveryFlakeStandsAtItsPhaseAndEveryNinthIsACrystal) {
    SnowScene scene;
    CallLogCanvas log;
    const QSizeF size(340, 480);
    scene.paint(log, size, 0);
    const std::vector<CanvasCall> cores = coresOf(log);
    ASSERT_EQ(cores.size(), 49u);
    // Seven crystals of two passes, six arms of three lines.
    const std::vector<CanvasCall> lines = log.named(QStringLiteral("drawLine"));
    ASSERT_EQ(lines.size(), 252u);
    size_t core = 0;
    for (int i = 0; i < 56; ++i) {
        SCOPED_TRACE(i);
        const double* s = &scene.table()[size_t(i) * 6];
        const double y = (1.15 * s[2] - 0.08) * size.height();
        if (i % 9 == 0) {
            // The crystal's first line starts at its centre.
            const CanvasCall& first = lines[size_t(i / 9) * 36];
            EXPECT_NEAR(first.transform.map(QPointF(0, 0)).y(), y, 1e-9);
            continue;
        }
        EXPECT_NEAR(centreOf(cores[core]).y(), y, 1e-9);
        EXPECT_EQ(cores[core].color.alpha(), canvas::Color::alphaByte(0.3 + 0.6 * (0.35 + 0.65 * s[0])));
        ++core;
    }
}

TEST(SnowScene, CrystalLinesNeverThinnerThanTheFloorOnASmallCard) {
    SnowScene scene;
    CallLogCanvas log;
    scene.paint(log, QSizeF(44, 44), 1.3);  // scale 0.4: arms of at most 2.8 px
    const std::vector<CanvasCall> lines = log.named(QStringLiteral("drawLine"));
    ASSERT_EQ(lines.size(), 252u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].strokeWidth, (i / 18) % 2 == 0 ? 1.92 : 0.8) << i;
    }
}

TEST(SnowScene, SizesFollowTheCardWhilePositionsSpreadOverThePaintedSize) {
    SnowScene alone;
    CallLogCanvas small;
    alone.paint(small, QSizeF(340, 340), 0);
    SnowScene wide;
    wide.cardRect = QRectF(170, 170, 340, 340);
    CallLogCanvas large;
    wide.paint(large, QSizeF(680, 680), 0);
    const std::vector<CanvasCall> a = coresOf(small);
    const std::vector<CanvasCall> b = coresOf(large);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_DOUBLE_EQ(scaleOf(a[i]) * a[i].bounds.width(), scaleOf(b[i]) * b[i].bounds.width());
        EXPECT_NEAR(centreOf(b[i]).y(), 2 * centreOf(a[i]).y(), 1e-9);
    }
}

// On a raster canvas the crystals fill their lines' stroke outlines; the pixels are the strokes'
// a recording replays, at ratio 1 (where the core lines are hairlines, stroked still), 1.5 and 2,
// on a small card, after the card scale changed, and moved by a part of a pixel.
TEST(SnowScene, FilledCrystalLinesLayTheStrokesPixels) {
    struct Case {
        double ratio;
        QSizeF size;
        QPointF offset;
    };
    SnowScene filled;
    SnowScene stroked;
    for (const Case& c :
         {Case{1, {340, 480}, {0, 0}}, Case{1.5, {340, 480}, {0, 0}}, Case{2, {340, 480}, {0, 0}},
          Case{2, {120, 90}, {0, 0}}, Case{2, {340, 480}, {0.3, 0.45}}}) {
        for (double t : {0.0, 4.1, 17.5}) {
            SCOPED_TRACE(::testing::Message()
                         << "ratio " << c.ratio << " width " << c.size.width() << " t " << t);
            QImage ground(int(std::ceil(c.size.width() * c.ratio)), int(std::ceil(c.size.height() * c.ratio)),
                          QImage::Format_ARGB32_Premultiplied);
            ground.fill(0xFF141218);
            ground.setDevicePixelRatio(c.ratio);
            const auto draw = [&](SnowScene& scene) {
                return [&](canvas::Canvas& canvas) {
                    canvas.translate(c.offset.x(), c.offset.y());
                    scene.paint(canvas, c.size, t);
                };
            };
            EXPECT_TRUE(canvas::testing::sameBytes(canvas::testing::paintedOn(ground, false, draw(filled)),
                                                   canvas::testing::paintedOn(ground, true, draw(stroked))));
        }
    }
}

// A faded frame's canvas draws on the scene's own image, where some scenes compose their pieces by
// hand in drawing order among what the canvas draws; any other canvas gets the vector shapes. Whole
// and fractional ratios, a clear and coloured grounds (opaque and translucent), one scene of each
// kind through all the times.
template <class Scene>
void expectComposedAsDrawn(std::initializer_list<double> times, int bound) {
    struct Case {
        double ratio;
        QRgb ground;
    };
    const QSizeF size(340, 480);
    for (const Case c : {Case{2, 0}, Case{1, 0}, Case{1.25, 0}, Case{2, 0xFF2A3550}, Case{1.5, 0x80402010}}) {
        Scene hand;
        Scene vector;
        for (Scene* scene : {&hand, &vector}) {
            scene->cardRect = QRectF(24, 24, 292, 432);
        }
        for (double t : times) {
            SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " ground " << c.ground << " t " << t);
            const auto frame = [&](Scene& scene, bool onFaded) {
                QImage& image = scene.faded.image;
                image = QImage(int(size.width() * c.ratio), int(size.height() * c.ratio),
                               QImage::Format_ARGB32_Premultiplied);
                image.fill(c.ground);
                image.setDevicePixelRatio(c.ratio);
                canvas::RasterCanvas canvas(image);
                scene.faded.drawing = onFaded;
                scene.paint(canvas, size, t);
                scene.faded.drawing = false;
                canvas.end();
                return image;
            };
            const QImage drawn = frame(vector, false);
            EXPECT_GT(canvas::testing::maxDifference(
                          drawn, canvas::testing::blank(drawn.width(), drawn.height(), c.ground)),
                      100);
            EXPECT_LE(canvas::testing::maxDifference(frame(hand, true), drawn), bound);
        }
    }
}

TEST(SnowScene, FlakesComposedOnTheFadedFrameAreTheVectorFlakes) {
    // Within a level but for a few pixels of the halos (their ramps' opacity rounded apart).
    expectComposedAsDrawn<SnowScene>({0.0, 3.0, 11.3, 47.9}, 3);
}

TEST(FirefliesScene, ADarkFireflyKeepsAFaintSmallGlow) {
    FirefliesScene scene;
    // A time at which firefly 0's blink sine is negative.
    double t = 0;
    while (scene.brightnessAt(0, t) > 0) {
        t += 0.05;
    }
    ASSERT_LT(t, 10);
    CallLogCanvas log;
    scene.paint(log, QSizeF(340, 480), t);
    const std::vector<CanvasCall> circles = log.named(QStringLiteral("drawCircle"));
    ASSERT_EQ(circles.size(), 42u);
    const double s6 = scene.table()[6];
    EXPECT_EQ(circles[0].color.alpha(), canvas::Color::alphaByte(0.15));
    EXPECT_NEAR(scaleOf(circles[0]), (13 + 7 * s6) * 0.6, 1e-9);
    EXPECT_EQ(circles[1].color.alpha(), canvas::Color::alphaByte(0.35));
    EXPECT_NEAR(circles[1].bounds.width(), 2 * 2.2, 1e-9);
    EXPECT_EQ(circles[2].color.alpha(), canvas::Color::alphaByte(0.45));
    EXPECT_NEAR(circles[2].bounds.width(), 2 * 1.6, 1e-9);
}

TEST(FirefliesScene, AtFullBrightnessTheGlowIsFullAndOpaque) {
    FirefliesScene scene;
    const double* s = &scene.table()[0];
    // sin((1.2 + 1.4 s6) t + 2π s7) = 1.
    const double t = (M_PI / 2 - 2 * M_PI * s[7] + 2 * M_PI) / (1.2 + 1.4 * s[6]);
    ASSERT_NEAR(scene.brightnessAt(0, t), 1, 1e-12);
    CallLogCanvas log;
    scene.paint(log, QSizeF(680, 680), t);  // scale 1.6 at the upper clamp
    const std::vector<CanvasCall> circles = log.named(QStringLiteral("drawCircle"));
    EXPECT_EQ(circles[0].color.alpha(), 255);
    EXPECT_NEAR(scaleOf(circles[0]), (13 + 7 * s[6]) * 1.6, 1e-9);
    EXPECT_EQ(circles[1].color.alpha(), canvas::Color::alphaByte(0.65));
    EXPECT_NEAR(circles[2].bounds.width(), 2 * 2.6 * 1.6, 1e-9);
}

TEST(BubblesScene, BubblesRiseFromBelowTheBottomAndWobbleWithoutChangingArea) {
    BubblesScene scene;
    const QSizeF size(340, 480);
    for (double t : {0.0, 2.7}) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        // Per bubble: body, outline, rim, then the glint (the highlight is an oval).
        const std::vector<CanvasCall> circles = log.named(QStringLiteral("drawCircle"));
        ASSERT_EQ(circles.size(), 64u);
        EXPECT_EQ(log.count(QStringLiteral("drawOval")), 16);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            const double* s = &scene.table()[size_t(i) * 6];
            const double r = 7 + 17 * s[0] * s[0];
            const CanvasCall& body = circles[size_t(i) * 4];
            EXPECT_NEAR(std::abs(body.transform.determinant()), r * r, 1e-6);
            const double y = body.transform.map(QPointF(0, 0)).y();
            EXPECT_GE(y, -2 * r - 1e-9);
            EXPECT_LE(y, size.height() + 2 * r + 1e-9);
            if (t == 0) {
                EXPECT_NEAR(y, size.height() + 2 * r - s[2] * (size.height() + 4 * r), 1e-9);
            }
        }
    }
}

// On a raster canvas the rings are filled from outlines made once (at a ratio of 1, where the outline
// is a hairline) or the bubbles composed by hand; they look as the strokes a recording replays, at
// every ratio, placed between device pixels, and at a scale that makes the bubbles large.
TEST(BubblesScene, FilledRingsLookAsTheStrokes) {
    struct Case {
        double ratio;
        QSizeF size;
        QPointF shift;
    };
    for (const Case& c : {Case{1.0, QSizeF(340, 480), {}}, Case{1.5, QSizeF(340, 480), {0.3, 0.7}},
                          Case{2.0, QSizeF(340, 480), {}}, Case{2.0, QSizeF(340, 480), {0.15, 0.4}},
                          Case{3.0, QSizeF(560, 600), {}}}) {
        BubblesScene filled;
        BubblesScene stroked;
        for (double t : {0.0, 4.1, 17.5, 3.3}) {
            SCOPED_TRACE(::testing::Message()
                         << "ratio " << c.ratio << " shift " << c.shift.x() << " t " << t);
            QImage ground(int(c.size.width() * c.ratio), int(c.size.height() * c.ratio),
                          QImage::Format_ARGB32_Premultiplied);
            ground.fill(0);
            ground.setDevicePixelRatio(c.ratio);
            const auto paint = [&](BubblesScene& scene) {
                return [&](canvas::Canvas& canvas) {
                    canvas.translate(c.shift.x(), c.shift.y());
                    scene.paint(canvas, c.size, t);
                };
            };
            const QImage direct = canvas::testing::paintedOn(ground, false, paint(filled));
            const QImage played = canvas::testing::paintedOn(ground, true, paint(stroked));
            EXPECT_LE(canvas::testing::maxDifference(direct, played), 8);
        }
    }
}

std::vector<CanvasCall> coloured(const CallLogCanvas& log, const QString& name, quint32 rgb) {
    std::vector<CanvasCall> found;
    for (const CanvasCall& call : log.named(name)) {
        if ((call.color.argb & 0xFFFFFFu) == rgb) {
            found.push_back(call);
        }
    }
    return found;
}

TEST(EmbersScene, TheStillFrameShowsCycleTwosBurstAndNothingFlashesBeforeABurst) {
    EmbersScene scene;
    EXPECT_NEAR(scene.stillTime(), 8.298, 1e-3);
    const QSizeF size(340, 480);
    // The flash is the one circle stretched to 70 × 38 (at scale 1).
    auto flashes = [&](double t, int* lines) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        *lines = log.count(QStringLiteral("drawLine"));
        int found = 0;
        for (const CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            found += std::abs(call.transform.m11() - 35) < 1e-9 && std::abs(call.transform.m22() - 19) < 1e-9;
        }
        return found;
    };
    int lines = 0;
    EXPECT_EQ(flashes(scene.stillTime(), &lines), 1);
    for (std::int64_t cycle : {0, 1, 2, 5}) {
        const double start = 3.9 * double(cycle) + EmbersScene::burstStart(cycle);
        if (start - 3.9 * double(cycle) < 0.02) {
            continue;
        }
        SCOPED_TRACE(cycle);
        EXPECT_EQ(flashes(start - 0.01, &lines), 0);
        EXPECT_LE(lines, 70);  // embers only, two lines each
        EXPECT_EQ(flashes(start + 0.2, &lines), 1);
        EXPECT_EQ(flashes(start + 0.5, &lines), 0);
    }
}

TEST(EmbersScene, TheHazeIsRebuiltOnlyWhenTheCardMoves) {
    EmbersScene scene;
    CallLogCanvas log;
    for (double t : {0.0, 1.0, 2.0}) {
        scene.paint(log, QSizeF(340, 480), t);
    }
    EXPECT_EQ(scene.hazesBuilt(), 1);
    for (int i = 0; i < 3; ++i) {
        scene.cardRect = QRectF(i, 0, 300, 400);
        scene.paint(log, QSizeF(340, 480), 3);
    }
    EXPECT_EQ(scene.hazesBuilt(), 4);
}

TEST(RainScene, StreaksComposedOnTheFadedFrameAreTheVectorStreaks) {
    // Streaks wide and (at ratio 1) hairline, drops trailing, splashes among them; a few edge pixels
    // where streaks cross round a level further apart.
    expectComposedAsDrawn<RainScene>({0.0, 2.2, 5.9, 13.1, 31.4}, 4);
}

TEST(RainScene, TheMistIsMadeOncePerCardRectangleAndClippedToTheRoundedCard) {
    RainScene scene;
    scene.cornerRadius = 24;
    for (double t : {0.0, 0.5, 2.2}) {
        CallLogCanvas log;
        scene.paint(log, QSizeF(340, 480), t);
        EXPECT_EQ(log.count(QStringLiteral("clipRRect")), 1);
    }
    EXPECT_EQ(scene.mistsBuilt(), 1);
    CallLogCanvas log;
    scene.cardRect = QRectF(10, 10, 320, 460);
    scene.paint(log, QSizeF(340, 480), 2.2);
    scene.paint(log, QSizeF(340, 480), 2.3);
    EXPECT_EQ(scene.mistsBuilt(), 2);
}

TEST(RainScene, OnlyDeepStreaksSplashAndOnlyInTheLastTenthOfTheirFall) {
    RainScene scene;
    const QSizeF size(340, 480);
    int splashing = 0;
    for (int step = 0; step < 60; ++step) {
        const double t = step * 0.137;
        int expected = 0;
        for (int i = 0; i < 48; ++i) {
            const double* p = &scene.streaks()[size_t(i) * 4];
            const double c = p[0] * 0.65 + 0.35;
            const double e = p[1] + (c * 0.9 + 1.3) * t * 0.55;
            if (c > 0.7 && e - std::floor(e) > 0.9) {
                ++expected;
            }
        }
        CallLogCanvas log;
        scene.paint(log, size, t);
        const std::vector<CanvasCall> splashes = coloured(log, QStringLiteral("drawLine"), 0xC8E1FA);
        EXPECT_EQ(splashes.size(), size_t(2 * expected)) << t;
        EXPECT_EQ(log.count(QStringLiteral("drawLine")), 96 + 2 * expected);
        for (const CanvasCall& splash : splashes) {
            EXPECT_LE(splash.color.alpha(), canvas::Color::alphaByte(0.7));
        }
        splashing += expected;
    }
    EXPECT_GT(splashing, 0);
}

TEST(RainScene, ADropStartingToSlideHasATallBodyButNoTrailYet) {
    RainScene scene;
    const double* q = &scene.drops()[0];
    const double period = q[1] * 5 + 5;
    const QSizeF size(340, 480);
    // Drop 0 at phases 0.3 (resting), 0.601 (the slide just begun) and 0.9 (well down).
    for (double phase : {0.3, 0.601, 0.9}) {
        SCOPED_TRACE(phase);
        const double t = (1 + phase - q[2]) * period;
        CallLogCanvas log;
        scene.paint(log, size, t);
        const std::vector<CanvasCall> bodies = log.named(QStringLiteral("drawOval"));
        ASSERT_EQ(bodies.size(), 11u);
        const double rho = q[0] * 3.2 + 2;
        EXPECT_NEAR(bodies[0].bounds.width(), 2 * rho, 1e-9);
        EXPECT_NEAR(bodies[0].bounds.height(), phase > 0.6 ? 2.4 * rho : 2 * rho, 1e-9);
        const QPointF centre = bodies[0].bounds.center();
        bool trailed = false;
        for (const CanvasCall& path : log.named(QStringLiteral("drawPath"))) {
            trailed = trailed || path.bounds.adjusted(-1, -1, 1, 1).contains(centre);
        }
        EXPECT_EQ(trailed, phase > 0.8);
    }
}

// The pieces of a confetti frame, one draw each, in drawing order.
std::vector<CanvasCall> piecesOf(const CallLogCanvas& log) {
    std::vector<CanvasCall> pieces;
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QStringLiteral("drawRect") || call.name == QStringLiteral("drawCircle") ||
            call.name == QStringLiteral("drawPath")) {
            pieces.push_back(call);
        }
    }
    return pieces;
}

TEST(ConfettiScene, BurstsShowAtFullAlphaThenFadeAndAreGoneAtFourPointTwoSeconds) {
    ConfettiScene scene;
    const QSizeF size(340, 480);
    struct Case {
        double t;
        size_t pieces;
        int burstAlpha;  // of every burst piece; -1 when none are drawn
    };
    for (const Case& c :
         {Case{0.9, 103, 255}, Case{3.4, 103, 255}, Case{3.8, 103, canvas::Color::alphaByte(0.5)},
          Case{4.2, 43, -1}, Case{6.0, 43, -1}, Case{6.25 + 0.9, 103, 255}}) {
        SCOPED_TRACE(c.t);
        CallLogCanvas log;
        scene.paint(log, size, c.t);
        const std::vector<CanvasCall> pieces = piecesOf(log);
        ASSERT_EQ(pieces.size(), c.pieces);
        for (size_t i = 43; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].color.alpha(), c.burstAlpha) << i;
        }
    }
}

TEST(ConfettiScene, AtAgeZeroEveryBurstPieceSitsAtItsMuzzle) {
    ConfettiScene scene;
    scene.cardRect = QRectF(20, 30, 300, 420);
    CallLogCanvas log;
    scene.paint(log, QSizeF(340, 480), 6.25);
    const std::vector<CanvasCall> pieces = piecesOf(log);
    ASSERT_EQ(pieces.size(), 103u);
    const double s = 300 / 340.0;
    for (size_t i = 43; i < pieces.size(); ++i) {
        const QPointF at = pieces[i].transform.map(QPointF(0, 0));
        EXPECT_NEAR(at.x(), i < 73 ? 20 + 6 * s : 320 - 6 * s, 1e-9) << i;
        EXPECT_NEAR(at.y(), 450, 1e-9) << i;
    }
}

TEST(ConfettiScene, KindsFollowTheIndexAndBackFacesAreDarker) {
    ConfettiScene scene;
    CallLogCanvas log;
    scene.paint(log, QSizeF(340, 480), 5);  // drifting pieces only
    const std::vector<CanvasCall> pieces = piecesOf(log);
    ASSERT_EQ(pieces.size(), 43u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const char* expected = i % 6 == 4 ? "drawPath" : i % 6 == 2 ? "drawCircle" : "drawRect";
        EXPECT_EQ(pieces[i].name, QString::fromLatin1(expected)) << i;
    }
    auto lightness = [](canvas::Color c) { return c.red() + c.green() + c.blue(); };
    for (int i : {0, 1, 2, 3, 6, 7}) {
        for (double nz : {0.1, 0.6, 1.0}) {
            EXPECT_LT(lightness(ConfettiScene::shadeOf(i, -nz)), lightness(ConfettiScene::shadeOf(i, nz)))
                << i;
        }
    }
    // Metallic strips come in both colours and glint when they face the viewer.
    EXPECT_NE(ConfettiScene::shadeOf(5, 0.5), ConfettiScene::shadeOf(11, 0.5));
    EXPECT_GT(lightness(ConfettiScene::shadeOf(5, 1)), lightness(ConfettiScene::shadeOf(5, 0.3)));
}

// Draw calls that leave a mark (glows are circles, trails paths).
std::vector<CanvasCall> marksOf(const CallLogCanvas& log) {
    std::vector<CanvasCall> marks;
    for (const CanvasCall& call : log.calls()) {
        if (call.name == QStringLiteral("drawCircle") || call.name == QStringLiteral("drawPath")) {
            marks.push_back(call);
        }
    }
    return marks;
}

TEST(FireworksScene, KindsPickTheirRampsAndTheSecondRampDiffers) {
    int kinds[5] = {};
    for (std::int64_t id = 0; id < 400; ++id) {
        const FireworksScene::Shell shell = FireworksScene::shellOf(id + 1000 * (id % 3));
        ++kinds[shell.kind];
        if (shell.kind == 2) {
            EXPECT_EQ(shell.ramp, 4);
        } else if (shell.kind == 3) {
            EXPECT_EQ(shell.ramp, 5);
        } else {
            EXPECT_LT(shell.ramp, 4);
            EXPECT_NE(shell.second, shell.ramp);
            EXPECT_LT(shell.second, 4);
        }
    }
    for (int count : kinds) {
        EXPECT_GT(count, 0);
    }
}

TEST(FireworksScene, AtTheStartLaneZeroLaunchesFromBelowTheCard) {
    FireworksScene scene;
    const QSizeF size(340, 480);
    CallLogCanvas log;
    scene.paint(log, size, 0);
    // Lane 0 draws first: at progress 0 only the rocket's head, at its launch point.
    const std::vector<CanvasCall> marks = marksOf(log);
    ASSERT_FALSE(marks.empty());
    const QPointF head = marks[0].transform.map(QPointF(0, 0));
    EXPECT_NEAR(head.x(), (hash01(0, 903) * 0.6 + 0.2) * size.width(), 1e-9);
    EXPECT_NEAR(head.y(), size.height() + 10, 1e-9);
    EXPECT_NEAR(scaleOf(marks[0]), 4.2, 1e-9);
    EXPECT_EQ(marks[0].color.alpha(), 255);
}

TEST(FireworksScene, AtBurstAgeZeroOnlyTheFlashAndTheWhiteCoreShow) {
    FireworksScene scene;
    const QSizeF size(340, 480);
    CallLogCanvas log;
    scene.paint(log, size, 1);  // lane 0's shell 0 bursts; lane 1 is 1.5 s into its burst
    const std::vector<CanvasCall> marks = marksOf(log);
    ASSERT_GE(marks.size(), 2u);
    const QPointF centre(hash01(0, 903) * 0.6 * 340 + 0.2 * 340 + (hash01(0, 904) * 0.24 - 0.12) * 340,
                         (hash01(0, 905) * 0.38 + 0.12) * 480);
    for (int i : {0, 1}) {
        EXPECT_NEAR(marks[size_t(i)].transform.map(QPointF(0, 0)).x(), centre.x(), 1e-6);
        EXPECT_NEAR(marks[size_t(i)].transform.map(QPointF(0, 0)).y(), centre.y(), 1e-6);
    }
    EXPECT_EQ(marks[0].color.alpha(), canvas::Color::alphaByte(0.3));
    EXPECT_EQ(marks[1].color.alpha(), 255);
    // Lane 1 shows no flash any more: no further mark sits on lane 0's burst point with its sparks.
    for (size_t i = 2; i < marks.size(); ++i) {
        if (marks[i].name == QStringLiteral("drawCircle")) {
            EXPECT_GT(QLineF(marks[i].transform.map(QPointF(0, 0)), centre).length(), 1e-6) << i;
        }
    }
}

TEST(FireworksScene, TrailsComposedOnTheFadedFrameAreTheVectorOnes) {
    // A faded frame's canvas draws on the scene's own image, where the trails are composed by hand
    // between the glows laid over them (added light saturating where a trail's soft edge meets a
    // glow's white core); any other canvas fills them as paths. Whole and fractional ratios, light and
    // dark, times with rockets climbing, fresh flashes, spreading, crackling and fading bursts (at
    // 31.7 a slow spark's trail folds over itself on the inside of its turn).
    const QSizeF size(340, 480);
    struct Case {
        bool dark;
        double ratio;
    };
    for (const Case c : {Case{true, 2}, Case{true, 1}, Case{true, 1.25}, Case{false, 2}, Case{false, 1.5}}) {
        FireworksScene hand;
        FireworksScene vector;
        for (FireworksScene* scene : {&hand, &vector}) {
            scene->surface = c.dark ? canvas::Color(0xFF16181C) : canvas::Color(0xFFF4F2EE);
            scene->pixelRatio = c.ratio;
        }
        int drawn = 0;
        for (double t : {0.5, 1.05, 1.6, 2.3, 3.4, 8.3, 12.9, 31.7, 47.2, 2.0}) {
            SCOPED_TRACE(testing::Message()
                         << (c.dark ? "dark" : "light") << " ratio " << c.ratio << " t " << t);
            const auto frame = [&](FireworksScene& scene, bool onFaded) {
                QImage& image = scene.faded.image;
                image = QImage(int(size.width() * c.ratio), int(size.height() * c.ratio),
                               QImage::Format_ARGB32_Premultiplied);
                image.fill(0);
                image.setDevicePixelRatio(c.ratio);
                canvas::RasterCanvas canvas(image);
                scene.faded.drawing = onFaded;
                scene.paint(canvas, size, t);
                scene.faded.drawing = false;
                canvas.end();
                return image;
            };
            const QImage vectorFrame = frame(vector, false);
            if (vectorFrame != canvas::testing::blank(vectorFrame.width(), vectorFrame.height())) {
                ++drawn;
            }
            EXPECT_LE(canvas::testing::maxDifference(frame(hand, true), vectorFrame), 4);
        }
        EXPECT_GE(drawn, 8);
    }
}

TEST(LanternsScene, LanternsAreDrawnFarToNearFromTheirStartingSlots) {
    LanternsScene scene;
    const QSizeF size(340, 480);
    CallLogCanvas log;
    scene.paint(log, size, 0);  // every lantern in its cycle 0
    const std::vector<int>& order = scene.order();
    ASSERT_EQ(order.size(), 5u);
    const std::vector<CanvasCall> papers = log.named(QStringLiteral("drawPath"));
    ASSERT_EQ(papers.size(), 5u);
    constexpr double kSlots[] = {0.1, 0.5, 0.9, 0.3, 0.7};
    double lastHeight = 0;
    for (size_t r = 0; r < 5; ++r) {
        const int c = order[r];
        SCOPED_TRACE(c);
        const double depth = scene.table()[size_t(c) * 6] * 0.7 + 0.3;
        const double height = depth * 26 + 18;
        EXPECT_NEAR(std::abs(papers[r].transform.determinant()), 0.78 * height * height, 1e-6);
        EXPECT_GT(height, lastHeight);  // ascending depth, whatever the index
        lastHeight = height;
        const double x = papers[r].transform.map(QPointF(0, 0)).x();
        EXPECT_NEAR(x, (kSlots[c] * 0.84 + 0.08) * size.width(),
                    0.04 * 0.84 * size.width() + 10 * depth + 1e-9);
    }
}

TEST(LanternsScene, LanternsFadeInOverEightPercentAndOutOverTwelve) {
    LanternsScene scene;
    const QSizeF size(340, 480);
    const std::vector<int> order = scene.order();
    for (int c = 0; c < 5; ++c) {
        const double* p = &scene.table()[size_t(c) * 6];
        const size_t rank = size_t(std::find(order.begin(), order.end(), c) - order.begin());
        const double full = (p[0] * 0.7 + 0.3) * 0.55 + 0.45;
        struct Case {
            double phase;
            double fade;
        };
        for (const Case& k : {Case{0.04, 0.5}, Case{0.5, 1}, Case{0.94, 0.5}, Case{0.001, 0.0125}}) {
            const double t = 13 * (2 + k.phase - (p[1] * 0.35 + c) / 5);
            CallLogCanvas log;
            scene.paint(log, size, t);
            EXPECT_EQ(log.named(QStringLiteral("drawPath"))[rank].color.alpha(),
                      canvas::Color::alphaByte(full * k.fade))
                << c << " " << k.phase;
        }
    }
}

TEST(PumpkinLanternsScene, TheGroundIsMadeOncePerBandAndFaintSparksAreSkipped) {
    PumpkinLanternsScene scene;
    const QSizeF size(340, 480);
    for (double t : {0.0, 6.0, 7.5}) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        // Each drawn spark: a glow and a core disc without a shader.
        int expected = 0;
        for (int i = 0; i < 20; ++i) {
            const double* q = &scene.sparks()[size_t(i) * 5];
            const double period = q[0] * 4 + 5;
            const double u = (q[1] * period + t) / period;
            const double e = u - std::floor(u);
            const double strength =
                std::min({e / 0.1, (1 - e) / 0.35, 1.0}) * (noise1(1206, 2.3 * i + 5 * t) * 0.4 + 0.6);
            expected += strength >= 0.02;
        }
        int cores = 0;
        for (const CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            cores += !call.shader && call.color.red() == 255 && call.color.blue() == 160;
        }
        EXPECT_EQ(cores, expected) << t;
    }
    EXPECT_EQ(scene.groundsBuilt(), 1);
    // Pumpkins by ascending depth, whatever their index.
    const std::vector<int>& order = scene.order();
    for (size_t r = 1; r < order.size(); ++r) {
        EXPECT_LT(scene.pumpkins()[size_t(order[r - 1]) * 6], scene.pumpkins()[size_t(order[r]) * 6]);
    }
}

TEST(AutumnLeavesScene, EdgeOnTumblersAreSkippedWithTheirStemsAndSmallLeavesHaveNoVeins) {
    AutumnLeavesScene scene;
    auto edgeOn = [&](int c, double t) {
        const AutumnLeavesScene::Pose m = scene.poseAt(c, t);
        return std::abs(m.m11 * m.m22 - m.m12 * m.m21) < 0.05;
    };
    int skippedFrames = 0;
    for (int step = 0; step < 400; ++step) {
        const double t = step * 0.05;
        int expected = 0;
        for (int c = 0; c < 14; ++c) {
            expected += !edgeOn(c, t);
        }
        skippedFrames += expected < 14;
        CallLogCanvas log;
        scene.paint(log, QSizeF(44, 44), t);  // scale 0.4: leaves of about 8 to 12 px
        ASSERT_EQ(log.count(QStringLiteral("drawLine")), expected) << t;
        // After each stem: the veins only for a leaf larger than 9 px.
        const std::vector<CanvasCall>& calls = log.calls();
        size_t rank = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name != QStringLiteral("drawLine")) {
                continue;
            }
            while (edgeOn(scene.order()[rank], t)) {
                ++rank;
            }
            const int c = scene.order()[rank++];
            const double* v = &scene.table()[size_t(c) * 10];
            const double d = 0.35 + 0.65 * v[0];
            const double leafSize = (15 + 17 * d) * (v[2] < 0.4 ? 0.95 : 1.1) * 0.4;
            const bool veins = i + 1 < calls.size() && calls[i + 1].name == QStringLiteral("drawPath");
            EXPECT_EQ(veins, leafSize > 9) << c << " " << t;
        }
    }
    EXPECT_GT(skippedFrames, 0);
}

TEST(AutumnLeavesScene, SwingingLeavesAlwaysShowTheirFrontInTheLightestShades) {
    AutumnLeavesScene scene;
    int swinging = 0;
    for (int c = 0; c < 14; ++c) {
        if (scene.table()[size_t(c) * 10 + 3] >= 0.5) {
            continue;
        }
        ++swinging;
        for (double t = 0; t < 30; t += 0.07) {
            const double facing = scene.poseAt(c, t).facing;
            EXPECT_GE(facing, 0.55);
            EXPECT_LE(facing, 1.0);
            EXPECT_LE(int(std::floor(4 * (1 - facing))), 1);
        }
    }
    EXPECT_GT(swinging, 0);
}

TEST(AutumnLeavesScene, VeinsComposedOnTheFadedFrameAreTheStrokedVeins) {
    // A faded frame's canvas draws on the scene's own image, where the veins' outlines are filled by
    // hand between the leaves the canvas draws; any other canvas strokes them. Whole and fractional
    // ratios, clear and coloured ground, times with leaves tumbling, swinging and entering the card.
    struct Case {
        double ratio;
        quint32 ground;
    };
    for (const Case c : {Case{2, 0}, Case{1, 0}, Case{1.5, 0}, Case{2, 0xFF20304A}, Case{1, 0x80604020}}) {
        AutumnLeavesScene hand;
        AutumnLeavesScene stroked;
        for (double t : {0.0, 1.3, 3.5, 7.77, 21.4}) {
            SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " ground " << c.ground << " t " << t);
            const auto frame = [&](AutumnLeavesScene& scene, bool onFaded) {
                QImage& image = scene.faded.image;
                image = QImage(int(340 * c.ratio), int(480 * c.ratio), QImage::Format_ARGB32_Premultiplied);
                image.fill(c.ground);
                image.setDevicePixelRatio(c.ratio);
                canvas::RasterCanvas canvas(image);
                scene.faded.drawing = onFaded;
                scene.paint(canvas, QSizeF(340, 480), t);
                scene.faded.drawing = false;
                canvas.end();
                return image;
            };
            const QImage drawn = frame(stroked, false);
            QImage ground(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            ground.fill(c.ground);
            EXPECT_GT(canvas::testing::maxDifference(drawn, ground), 0) << "nothing drawn";
            EXPECT_LE(canvas::testing::maxDifference(frame(hand, true), drawn), 2);
        }
    }
}

TEST(PetalStormScene, EdgeOnPetalsAreSkippedAndTheBlossomsComeLast) {
    PetalStormScene scene;
    int skippedFrames = 0;
    for (int step = 0; step < 300; ++step) {
        const double t = step * 0.09;
        int petals = 0;
        int blossoms = 0;
        for (int i = 0; i < 19; ++i) {
            const PetalStormScene::Tumble r = scene.tumbleAt(i, t);
            if (std::abs(r.r00 * r.r11 - r.r01 * r.r10) >= 0.04) {
                (i < 17 ? petals : blossoms) += 1;
            }
        }
        skippedFrames += petals + blossoms < 19;
        CallLogCanvas log;
        scene.paint(log, QSizeF(340, 480), t);
        ASSERT_EQ(log.count(QStringLiteral("drawPath")), petals + blossoms) << t;
        // A blossom: its flower, a centre and five stamens, after every petal.
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 6 * blossoms);
        const std::vector<CanvasCall>& calls = log.calls();
        int pathsBeforeFirstCircle = 0;
        for (const CanvasCall& call : calls) {
            if (call.name == QStringLiteral("drawCircle")) {
                break;
            }
            pathsBeforeFirstCircle += call.name == QStringLiteral("drawPath");
        }
        if (blossoms > 0) {
            EXPECT_EQ(pathsBeforeFirstCircle, petals + 1);
        }
    }
    EXPECT_GT(skippedFrames, 0);
}

TEST(StarfallScene, AtTheStillTimeSlotsOneAndTwoAreInFlight) {
    StarfallScene scene;
    const QSizeF size(340, 480);
    const QRectF card(QPointF(), size);
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        for (std::int64_t e : {-1, 0}) {
            const StarfallScene::Comet c = StarfallScene::comet(j, e, card, 1);
            const double p = (2.4 - c.start) / c.duration;
            const bool flying = p >= 0 && p < 1;
            EXPECT_EQ(flying, e == 0 && (j == 1 || j == 2));
            if (e == 0 && j == 1) {
                EXPECT_NEAR(p, 0.48, 0.02);
                EXPECT_EQ(c.colour, 3);
            }
            if (e == 0 && j == 2) {
                EXPECT_NEAR(p, 0.24, 0.02);
                EXPECT_EQ(c.colour, 6);
            }
        }
    }
    CallLogCanvas log;
    scene.paint(log, size, scene.stillTime());
    int heads = 0;
    for (const CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
        heads += call.blendMode == canvas::BlendMode::Plus && !call.shader;
    }
    EXPECT_EQ(heads, 2);
    // The ten sparkle stars fill the batch: one atlas draw under modulate.
    EXPECT_EQ(scene.sparkles().count(), scene.sparkles().capacity());
    const std::vector<CanvasCall> atlas = log.named(QStringLiteral("drawAtlas"));
    ASSERT_EQ(atlas.size(), 1u);
    EXPECT_EQ(atlas[0].vertexCount, 10);
    EXPECT_EQ(atlas[0].vertexMode, canvas::BlendMode::Modulate);
}

TEST(StarfallScene, HalosLaidByHandLookAsTheDrawnOnes) {
    // A raster frame lays the halos from one image; a recording keeps the drawn discs. Where halos
    // overlap, the ones laid together round differently from one drawn over another.
    const QSizeF size(340, 480);
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (const double t : {0.0, 2.4, 9.35}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " t " << t);
            StarfallScene byHand;
            StarfallScene vector;
            QImage ground(int(340 * ratio), int(480 * ratio), QImage::Format_ARGB32_Premultiplied);
            ground.fill(0xFF141218);
            ground.setDevicePixelRatio(ratio);
            const QImage direct = canvas::testing::paintedOn(
                ground, false, [&](canvas::Canvas& c) { byHand.paint(c, size, t); });
            const QImage played = canvas::testing::paintedOn(
                ground, true, [&](canvas::Canvas& c) { vector.paint(c, size, t); });
            EXPECT_LE(canvas::testing::maxDifference(direct, played), 3);
        }
    }
}

TEST(StarfallScene, AFadedFrameComposedByHandLooksAsTheRecordedOne) {
    // The halos, the comets' streaks and their head glows composed onto the faded frame's image, and
    // the same frame recorded and played back (the vector drawing): comets fading in, flying and
    // fading out, two or three at once. The streaks run out of the card, where the fade hides them.
    const QSizeF size(340, 480);
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const double t : {2.4, 3.05, 4.6, 9.35}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " t " << t);
            QImage ground(int(340 * ratio), int(480 * ratio), QImage::Format_ARGB32_Premultiplied);
            ground.fill(0xFF141218);
            ground.setDevicePixelRatio(ratio);
            StarfallScene byHand;
            StarfallScene vector;
            const auto frame = [&](StarfallScene& scene) {
                return [&](canvas::Canvas& c) {
                    ScenePainter painter;
                    painter.scene = &scene;
                    painter.edgeFade = 24;
                    painter.cornerRadius = 24;
                    painter.pixelRatio = ratio;
                    painter.paintAt(c, size, t);
                };
            };
            const QImage direct = canvas::testing::paintedOn(ground, false, frame(byHand));
            const QImage played = canvas::testing::paintedOn(ground, true, frame(vector));
            EXPECT_GT(canvas::testing::maxDifference(direct, ground), 100);
            EXPECT_LE(canvas::testing::maxDifference(direct, played), 4);
        }
    }
}

TEST(StarfallScene, CometsEndWithinTheNextEpochAndKeepTheirSlope) {
    for (const QRectF card : {QRectF(0, 0, 340, 480), QRectF(0, 0, 1000, 60), QRectF(0, 0, 60, 1000)}) {
        for (int j = 0; j < 8; ++j) {
            for (std::int64_t e = -3; e < 40; ++e) {
                const StarfallScene::Comet c = StarfallScene::comet(j, e, card, 1);
                EXPECT_LT(c.start + c.duration, 7.8 * double(e + 2));  // never found two epochs on
                EXPECT_GE(c.start, 7.8 * double(e));
                const double theta = std::atan2(c.direction.y(), -c.direction.x());
                EXPECT_GE(theta, 0.6 - 1e-12);
                EXPECT_LE(theta, 1.1 + 1e-12);
            }
        }
    }
}

TEST(NightfallScene, AtTheStillTimeFourBatsCrossLeftToRightAndTheMoonKeepsItsCorner) {
    NightfallScene scene;
    for (const QSizeF size : {QSizeF(340, 480), QSizeF(544, 650)}) {
        SCOPED_TRACE(size.width());
        CallLogCanvas log;
        scene.paint(log, size, scene.stillTime());
        const double k = std::clamp(std::min(size.width(), size.height()) / 340, 0.4, 1.6);
        // One dark body per bat; flight 1 is between passes.
        const std::vector<CanvasCall> bodies = coloured(log, QStringLiteral("drawPath"), 0x0E0814);
        ASSERT_EQ(bodies.size(), 4u);
        const double leader = bodies[0].transform.map(QPointF(0, 0)).x();
        EXPECT_GT(leader, 0.4 * size.width());
        EXPECT_LT(leader, 0.5 * size.width());
        for (size_t b = 1; b < bodies.size(); ++b) {
            EXPECT_LT(bodies[b].transform.map(QPointF(0, 0)).x(), leader);  // trailing behind, to the left
        }
        const std::vector<CanvasCall> rims = coloured(log, QStringLiteral("drawCircle"), 0x9DB2DA);
        ASSERT_EQ(rims.size(), 1u);
        const QPointF moon = rims[0].transform.map(QPointF(0, 0));
        EXPECT_NEAR(moon.x(), size.width() - 58 * k, 1e-9);
        EXPECT_NEAR(moon.y(), 50 * k, 1e-9);
    }
}

TEST(NightfallScene, BatsEnterAndLeaveOneAtATimeAndAFlightEndsAtOnce) {
    NightfallScene scene;
    const QSizeF size(340, 480);
    auto batsAt = [&](double t) {
        CallLogCanvas log;
        scene.paint(log, size, t);
        return coloured(log, QStringLiteral("drawPath"), 0x0E0814).size();
    };
    // Flight 0 (period 10.7 s) flies for 6.25 s from t 0; flight 1 (period 14.4 s, 4.3 s ahead) is
    // in the air until 1.95 s and again from 10.1 s. Near its end flight 0 has lost its leader.
    const size_t still = batsAt(2.4);
    EXPECT_EQ(still, 4u);
    EXPECT_GT(batsAt(6.2), 0u);
    EXPECT_LT(batsAt(6.2), still);
    for (double t = 6.26; t < 10.1; t += 0.3) {
        EXPECT_EQ(batsAt(t), 0u) << t;
    }
}

// The dusk shade, the moon and the mist are baked for the card area, corner radius, screen ratio and
// place of the frame: a frame after another area, radius, ratio or sub-pixel place has the pixels of
// a fresh scene's, and those of the vector drawing (a recording played back) within the rounding of
// laying baked images over it.
TEST(NightfallScene, ItsBakedPartsFollowTheCardTheRadiusTheRatioAndThePlace) {
    struct Case {
        QSizeF size;
        double radius;
        double ratio;
        double shift;
    };
    NightfallScene scene;
    for (const Case& c : {Case{{340, 480}, 20, 2, 0}, Case{{260, 360}, 20, 2, 0}, Case{{260, 360}, 20, 1, 0},
                          Case{{260, 360}, 20, 1, 0.5}, Case{{340, 480}, 20, 2, 0.25},
                          Case{{340, 480}, 40, 2, 0}, Case{{340, 480}, 20, 2, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width() << " r" << c.radius << " @" << c.ratio << " +" << c.shift);
        const auto frame = [&](NightfallScene& art, bool recorded) {
            QImage image = canvas::testing::blank(int(std::ceil(c.size.width() * c.ratio)),
                                                  int(std::ceil(c.size.height() * c.ratio)));
            image.setDevicePixelRatio(c.ratio);
            art.cardRect = QRectF(QPointF(0, 0), c.size).adjusted(12, 12, -12, -12);
            art.cornerRadius = c.radius;
            canvas::RasterCanvas target(image);
            target.translate(c.shift, c.shift);
            if (recorded) {
                canvas::PictureRecorder recorder;
                art.paint(recorder.beginRecording(), c.size, 5.3);
                recorder.endRecording().playback(target);
            } else {
                art.paint(target, c.size, 5.3);
            }
            target.end();
            return image;
        };
        const QImage drawn = frame(scene, false);
        NightfallScene fresh;
        EXPECT_TRUE(canvas::testing::sameBytes(drawn, frame(fresh, false)));
        EXPECT_LE(canvas::testing::maxDifference(drawn, frame(fresh, true)), 8);
    }
}

// A soft still that moves is baked once for its size and laid on the nearest device pixels: moved by
// a fraction of a pixel it keeps its pixels, moved by whole pixels they move with it, and it stays
// close to the disc drawn in place; a new size bakes again, and a recording gets the drawing itself.
TEST(SceneStill, AMovingStillIsBakedOncePerSizeAndLaidOnTheNearestPixels) {
    const QImage ground = canvas::testing::blank(120, 100, 0xFF202028);
    canvas::Paint disc = fillPaint();
    disc.shader = canvas::Shader::radial({0, 0}, 1, {0xFFFFE0A0, 0x60FF9040, 0x00FF6010}, {0, 0.5, 1});
    const auto soft = [&](canvas::Canvas& c, QPointF centre, double r, double opacity) {
        disc.color = canvas::Color(0xFFFFFFFF).withOpacity(opacity);
        c.save();
        c.translate(centre.x(), centre.y());
        c.scale(r);
        c.drawCircle({0, 0}, 1, disc);
        c.restore();
    };
    SceneStill still;
    const auto laid = [&](QPointF centre, double r, bool recorded) {
        return canvas::testing::paintedOn(ground, recorded, [&](canvas::Canvas& c) {
            c.scale(2, 2);
            still.drawNear(c, QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), 0.7,
                           canvas::BlendMode::SrcOver,
                           [&](canvas::Canvas& g, double opacity) { soft(g, centre, r, opacity); });
        });
    };
    const auto drawn = [&](QPointF centre, double r) {
        return canvas::testing::paintedOn(ground, false, [&](canvas::Canvas& c) {
            c.scale(2, 2);
            soft(c, centre, r, 0.7);
        });
    };
    const QImage first = laid({30.1, 25.05}, 14, false);
    EXPECT_EQ(still.bakes(), 1);
    EXPECT_LE(canvas::testing::maxDifference(first, drawn({30.1, 25.05}, 14)), 4);
    // A quarter of a device pixel on rounds to the same pixels.
    EXPECT_TRUE(canvas::testing::sameBytes(first, laid({30.1 + 0.125, 25.05 - 0.1}, 14, false)));
    struct Move {
        QPointF by;  // local units: two device pixels each
        int dx;
        int dy;
    };
    for (const Move& move : {Move{{5, 0}, 10, 0}, Move{{0, 7.5}, 0, 15}, Move{{-3.5, 2}, -7, 4}}) {
        SCOPED_TRACE(testing::Message() << move.dx << ", " << move.dy);
        const QImage moved = laid(QPointF(30.1, 25.05) + move.by, 14, false);
        for (int y = 0; y < ground.height(); y += 3) {
            for (int x = 0; x < ground.width(); x += 3) {
                const int fx = x - move.dx;
                const int fy = y - move.dy;
                if (fx >= 0 && fy >= 0 && fx < ground.width() && fy < ground.height()) {
                    ASSERT_EQ(canvas::testing::px(moved, x, y), canvas::testing::px(first, fx, fy))
                        << x << ", " << y;
                }
            }
        }
        EXPECT_LE(canvas::testing::maxDifference(moved, drawn(QPointF(30.1, 25.05) + move.by, 14)), 4);
    }
    EXPECT_EQ(still.bakes(), 1);
    laid({30, 25}, 10, false);
    EXPECT_EQ(still.bakes(), 2);
    const QImage recorded = laid({40.3, 30.3}, 10, true);
    EXPECT_EQ(still.bakes(), 2);
    EXPECT_TRUE(canvas::testing::sameBytes(recorded, drawn({40.3, 30.3}, 10)));
}

// Scenes that keep baked parts or blend glows by hand: a frame after another card area, radius,
// ratio, sub-pixel place, surface or time (a jump ahead, steps back) has the pixels of a fresh scene's,
// and those of the vector drawing (a recording played back) within the rounding of laying finished
// pixels over it.
TEST(ProfileScenes, KeptPartsFollowTheCardTheRadiusTheRatioThePlaceAndTheTime) {
    struct Case {
        QSizeF size;
        double radius;
        double ratio;
        double shift;
        bool dark;
        double t;
    };
    // A jump ahead, two steps back, then other areas, ratios, places, surfaces and radii.
    const Case cases[] = {
        {{340, 480}, 24, 2, 0, true, 8.3},    {{340, 480}, 24, 2, 0, true, 31.7},
        {{340, 480}, 24, 2, 0, true, 31.4},   {{340, 480}, 24, 2, 0, true, 0.9},
        {{260, 360}, 20, 2, 0, true, 2.5},    {{260, 360}, 20, 1, 0, false, 2.5},
        {{260, 360}, 20, 1.5, 0, true, 6.1},  {{260, 360}, 20, 1, 0.5, true, 6.1},
        {{340, 480}, 20, 2, 0.25, false, 12}, {{340, 480}, 40, 2, 0, true, 4.6},
    };
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<SceneArt>()>>> scenes = {
        {"embers", [] { return std::make_unique<EmbersScene>(); }},
        {"pumpkins", [] { return std::make_unique<PumpkinLanternsScene>(); }},
        {"nightfall", [] { return std::make_unique<NightfallScene>(); }},
        {"fireworks", [] { return std::make_unique<FireworksScene>(); }},
        {"lanterns", [] { return std::make_unique<LanternsScene>(); }},
    };
    for (const auto& [name, make] : scenes) {
        std::unique_ptr<SceneArt> scene = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << name << " " << c.size.width() << " r" << c.radius << " @" << c.ratio << " +"
                         << c.shift << (c.dark ? " dark" : " light") << " t " << c.t);
            const auto frame = [&](SceneArt& art, bool recorded) {
                QImage image = canvas::testing::blank(int(std::ceil(c.size.width() * c.ratio)),
                                                      int(std::ceil(c.size.height() * c.ratio)));
                image.setDevicePixelRatio(c.ratio);
                art.cardRect = QRectF(QPointF(0, 0), c.size).adjusted(12, 12, -12, -12);
                art.cornerRadius = c.radius;
                art.surface = c.dark ? canvas::Color(0xFF16181C) : canvas::Color(0xFFF4F2EE);
                art.pixelRatio = c.ratio;
                canvas::RasterCanvas target(image);
                target.translate(c.shift, c.shift);
                if (recorded) {
                    canvas::PictureRecorder recorder;
                    art.paint(recorder.beginRecording(), c.size, c.t);
                    recorder.endRecording().playback(target);
                } else {
                    art.paint(target, c.size, c.t);
                }
                target.end();
                return image;
            };
            const QImage drawn = frame(*scene, false);
            std::unique_ptr<SceneArt> fresh = make();
            EXPECT_TRUE(canvas::testing::sameBytes(drawn, frame(*fresh, false)));
            EXPECT_LE(canvas::testing::maxDifference(drawn, frame(*fresh, true)), 8);
        }
    }
}
}  // namespace
}  // namespace zt::cosmetics
