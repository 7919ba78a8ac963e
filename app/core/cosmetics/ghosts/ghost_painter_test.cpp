// The creature painters' edges: the ghost's thresholds, turns, blinks and clamps, and the pumpkin's
// body cache (the 33rd size, the side cap), its turn and its carving composed by hand.

#include "core/cosmetics/ghosts/ghost_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/pumpkin_painter.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"

namespace zt::cosmetics {
namespace {

struct GhostCase {
    double size = 10, blink = 0, look = 0, alpha = 1, turn = 0, wave = 0;
};

canvas::CallLogCanvas drawGhost(const GhostCase& c) {
    GhostPainter ghost;
    canvas::CallLogCanvas log;
    ghost.draw(log, QPointF(40, 40), c.size, c.blink, 0, c.look, c.alpha, 1.3, c.turn, c.wave);
    return log;
}

TEST(GhostPainter, ThresholdsAndTurns) {
    EXPECT_TRUE(drawGhost({.size = 0.49}).calls().empty());
    EXPECT_TRUE(drawGhost({.alpha = 0.01}).calls().empty());
    const auto faint = drawGhost({.size = 0.5, .alpha = 0.02});
    EXPECT_EQ(faint.count(QStringLiteral("drawPath")), 2);
    EXPECT_EQ(faint.count(QStringLiteral("drawOval")), 5);    // cheeks, eyes, mouth
    EXPECT_EQ(faint.count(QStringLiteral("drawCircle")), 3);  // glow and glints
    EXPECT_EQ(faint.saveCount(), 1);

    const struct {
        double turn;
        double squeeze;
        bool face;
    } turns[] = {{0.25, 0.7, false}, {0.5, 1, false}, {0.05, 0.7 + 0.3 * std::cos(0.1 * M_PI), true}};
    for (const auto& t : turns) {
        const auto log = drawGhost({.turn = t.turn});
        const auto body = log.named(QStringLiteral("drawPath")).at(0);
        EXPECT_NEAR(body.transform.m11(), 10 * t.squeeze, 1e-9) << t.turn;
        const auto ovals = log.named(QStringLiteral("drawOval"));
        EXPECT_EQ(ovals.empty(), !t.face) << t.turn;
        if (t.face) {
            // Full strength, shifted by −0.62 sin θ and squeezed by cos θ.
            EXPECT_EQ(ovals[2].color.alpha(), 255);
            const double c = std::cos(0.1 * M_PI);
            EXPECT_NEAR(ovals[0].transform.m11(), 10 * t.squeeze * c, 1e-9);
            EXPECT_NEAR(ovals[0].transform.dx(), 40 - 10 * t.squeeze * 0.62 * std::sin(0.1 * M_PI), 1e-9);
        }
    }
}

TEST(GhostPainter, BlinksAndClamps) {
    const auto shut = drawGhost({.blink = 1});
    EXPECT_NEAR(shut.named(QStringLiteral("drawOval")).at(2).bounds.height(), 0.036, 1e-12);
    EXPECT_EQ(shut.count(QStringLiteral("drawCircle")), 1);
    EXPECT_EQ(drawGhost({.blink = 0.45}).count(QStringLiteral("drawCircle")), 3);
    EXPECT_EQ(drawGhost({.blink = 7}).named(QStringLiteral("drawOval")).at(2).bounds,
              shut.named(QStringLiteral("drawOval")).at(2).bounds);
    EXPECT_EQ(drawGhost({.blink = -2}).named(QStringLiteral("drawOval")).at(2).bounds.height(), 0.3);
    EXPECT_EQ(GhostPainter::body(0.2, 1, 3), GhostPainter::body(0.2, 1, 1));
    EXPECT_EQ(GhostPainter::body(0.2, 1, -1), GhostPainter::body(0.2, 1, 0));
    EXPECT_NE(GhostPainter::body(0.2, 1, 1), GhostPainter::body(0.2, 1, 0));
}

TEST(PumpkinPainter, TheThirtyThirdSizeDropsTheOldest) {
    std::vector<qint64> keys;
    for (int i = 0; i < 32; ++i) {
        keys.push_back(PumpkinPainter::imageFor(100 + i).cacheKey());
    }
    EXPECT_EQ(PumpkinPainter::cachedImages(), 32);
    EXPECT_EQ(PumpkinPainter::imageFor(100).cacheKey(), keys[0]);  // a hit keeps its age
    PumpkinPainter::imageFor(200);
    EXPECT_EQ(PumpkinPainter::cachedImages(), 32);
    EXPECT_EQ(PumpkinPainter::imageFor(101).cacheKey(), keys[1]);
    EXPECT_NE(PumpkinPainter::imageFor(100).cacheKey(), keys[0]);
}

TEST(PumpkinPainter, HugeBodiesArePaintedAsVectors) {
    EXPECT_FALSE(PumpkinPainter::imageFor(262.5).isNull());  // 2048 pixels a side
    EXPECT_TRUE(PumpkinPainter::imageFor(263).isNull());
    EXPECT_TRUE(PumpkinPainter::imageFor(std::nan("")).isNull());
    PumpkinPainter pumpkin;
    canvas::CallLogCanvas log;
    pumpkin.draw(log, QPointF(), 0, 300, 1, 0, 0);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 0);
    EXPECT_EQ(log.count(QStringLiteral("saveLayer")), 1);
    EXPECT_GT(log.count(QStringLiteral("drawOval")), 5);
    EXPECT_EQ(log.saveCount(), 1);
}

TEST(PumpkinPainter, TurnNarrowsTheBodyAndSlidesTheFace) {
    PumpkinPainter pumpkin;
    canvas::CallLogCanvas log;
    PumpkinPainter::Options options;
    options.turn = 0.5;
    pumpkin.draw(log, QPointF(), 0, 10, 0, 0, 0, options);
    EXPECT_NEAR(log.named(QStringLiteral("drawImageRect")).at(0).transform.m11(), 0.95, 1e-12);
    const auto cavity = log.named(QStringLiteral("drawPath")).at(1);
    EXPECT_NEAR(cavity.transform.m11(), 0.84 * 10, 1e-12);
    EXPECT_NEAR(cavity.transform.dx(), 1.4, 1e-12);
    // No glow: the inner glow is invisible, the flame at half strength.
    EXPECT_EQ(log.named(QStringLiteral("drawCircle")).at(0).color.alpha(), 0);
    EXPECT_EQ(log.named(QStringLiteral("drawPath")).at(2).color.alpha(), 128);
}

// A composed carving against the same pumpkin drawn by the engine's fills: every face, turned both ways and tilted, at a fraction of a pixel, at pixel
// ratios 1, 1.5 and 2, faint and full, over a light and a dark ground. The carving's edges, the
// flame's gradient and the glow within come within a few levels.
TEST(PumpkinPainter, ComposedCarvingsMatchTheDrawnOnes) {
    struct Case {
        double ratio, size, turn, tilt, glow, opacity;
        QPointF at;
    };
    const Case cases[] = {
        {1, 16, 0, 0, 1, 1, {40, 40}},          {1.5, 20, 0.6, 0.08, 0.3, 0.7, {40.3, 39.6}},
        {2, 24, -0.7, -0.1, 0.8, 0.45, {41.7, 40.2}}, {2, 9, 0.2, 0.03, 0, 1, {40.5, 40.5}},
        {1, 30, -0.3, 0.1, 1, 0.02, {39.9, 41.1}},
    };
    for (const QRgb ground : {0xFFF6F0E8u, 0xFF16141Cu}) {
        for (const Case& c : cases) {
            for (int face = 0; face < 3; ++face) {
                QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
                base.setDevicePixelRatio(c.ratio);
                PumpkinPainter pumpkin;
                const auto drawn = [&](bool composed) {
                    PumpkinPainter::Options options;
                    options.turn = c.turn;
                    options.opacity = c.opacity;
                    options.composed = composed;
                    return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                        pumpkin.draw(canvas, c.at, face, c.size, c.glow, c.tilt, 0, options);
                    });
                };
                const QImage composed = drawn(true);
                EXPECT_LE(canvas::testing::maxDifference(composed, drawn(false)), 4)
                    << "ratio " << c.ratio << " size " << c.size << " face " << face << " ground " << std::hex
                    << ground;
                EXPECT_FALSE(canvas::testing::sameBytes(composed, base));
            }
        }
    }
    // On a turned canvas the carving is drawn as it always was.
    const QImage base = canvas::testing::blank(80, 80, 0xFF16141C);
    PumpkinPainter pumpkin;
    const auto turned = [&](bool composed) {
        PumpkinPainter::Options options;
        options.composed = composed;
        return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
            canvas.translate(40, 40);
            canvas.rotate(0.3);
            pumpkin.draw(canvas, QPointF(), 1, 20, 1, 0, 0, options);
        });
    };
    EXPECT_TRUE(canvas::testing::sameBytes(turned(true), turned(false)));
}

}  // namespace
}  // namespace zt::cosmetics
