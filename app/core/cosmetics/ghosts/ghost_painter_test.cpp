// The creature painters' edges: the ghost's thresholds, turns, blinks and clamps, and the pumpkin's
// body cache (the 33rd size, the side cap), its turn, its carving and halo composed by hand, its thin
// carving outlines stroked as the engine strokes them and its body drawn in bands.

#include "core/cosmetics/ghosts/ghost_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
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

// A ghost composed by hand on a raster canvas against the same ghost replayed from a recording:
// whole and fractional ratios, sub-pixel centres, leaning both ways, side-on, from behind, blinking
// and waving, faint and full, on clear, dark and light ground, and under a clip across it.
TEST(GhostPainter, ComposedGhostsMatchTheirVectorDrawing) {
    struct Case {
        double ratio, size, lean, look, blink, turn, wave, alpha;
        QPointF at;
        bool clipped;
    };
    const Case cases[] = {
        {1, 10, 0, 0, 0, 0, 0, 1, {40, 40}, false},
        {1, 5.3, 0.25, -0.8, 0.3, 0.05, 0.6, 0.8, {40.3, 39.6}, false},
        {1.25, 11.9, -0.3, 1, 1, 0.2, 1, 0.6, {39.7, 40.45}, true},
        {2, 12, 0.12, 0.4, 0, 0.5, 0.3, 1, {40.5, 40.25}, false},
        {2, 8, -0.08, -0.2, 0.6, 0.9, 0, 0.05, {40.1, 39.9}, true},
        {1.5, 24, 0.3, 0, 0, 0.4, 0.8, 0.9, {41.2, 40.7}, false},
    };
    canvas::Path clip;
    clip.addCircle(QPointF(12, 8), 36);
    for (const QRgb ground : {0x00000000u, 0xFF16141Cu, 0xFFF6F0E8u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " size " << c.size << " turn "
                                              << c.turn << " ground " << std::hex << ground);
            QImage base =
                canvas::testing::blank(int(std::ceil(80 * c.ratio)), int(std::ceil(80 * c.ratio)), ground);
            base.setDevicePixelRatio(c.ratio);
            GhostPainter ghost;
            const auto paint = [&](canvas::Canvas& canvas) {
                ghost.draw(canvas, c.at, c.size, c.blink, c.lean, c.look, c.alpha, 1.7, c.turn, c.wave,
                           c.clipped ? &clip : nullptr, QPointF(10, 14));
            };
            const QImage composed = canvas::testing::paintedOn(base, false, paint);
            const QImage vector = canvas::testing::paintedOn(base, true, paint);
            ASSERT_FALSE(canvas::testing::sameBytes(vector, base));
            EXPECT_LE(canvas::testing::maxDifference(composed, vector), 6);
            int drawn = 0, off = 0;
            for (int y = 0; y < base.height(); ++y) {
                for (int x = 0; x < base.width(); ++x) {
                    const QRgb v = canvas::testing::px(vector, x, y);
                    const QRgb p = canvas::testing::px(composed, x, y);
                    drawn += v != canvas::testing::px(base, x, y);
                    off += std::max({std::abs(qRed(p) - qRed(v)), std::abs(qGreen(p) - qGreen(v)),
                                     std::abs(qBlue(p) - qBlue(v)), std::abs(qAlpha(p) - qAlpha(v))}) > 2;
                }
            }
            EXPECT_LE(off, drawn / 16);
        }
    }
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

// A composed carving against the same pumpkin drawn by the engine's fills: every face, turned both ways and
// tilted, at a fraction of a pixel, at pixel ratios 1, 1.5 and 2, faint and full, over a light and a dark
// ground. The carving's edges, the flame's gradient and the glow within come within a few levels.
TEST(PumpkinPainter, ComposedCarvingsMatchTheDrawnOnes) {
    struct Case {
        double ratio, size, turn, tilt, glow, opacity;
        QPointF at;
    };
    const Case cases[] = {
        {1, 16, 0, 0, 1, 1, {40, 40}},
        {1.5, 20, 0.6, 0.08, 0.3, 0.7, {40.3, 39.6}},
        {2, 24, -0.7, -0.1, 0.8, 0.45, {41.7, 40.2}},
        {2, 9, 0.2, 0.03, 0, 1, {40.5, 40.5}},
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

// Drawn straight on the raster canvas, composed or not, against the same pumpkin recorded and played back,
// where the engine strokes the carving's outline itself: a stroke a device pixel wide or less it lays
// with its hairline stroker, unlike the stroke's outline filled, and a wider one, or one under a squeeze,
// as that outline. Every face, at sizes and pixel ratios either side of a device pixel, over a light and
// a dark ground (a filled outline in place of a hairline is some 30/255 off).
TEST(PumpkinPainter, ThinCarvingOutlinesAreStrokedAsTheEngineStrokesThem) {
    struct Case {
        double ratio, size, turn, tilt;
        QPointF at;
    };
    const Case cases[] = {
        {1, 8, 0, 0, {40, 40}},             // 0.4 device pixels
        {1, 12.5, 0, -0.12, {40.3, 39.6}},  // 0.63, tilted
        {1.5, 13, 0, 0.14, {39.7, 40.4}},   // 0.98
        {2, 9.5, 0, 0.05, {40.5, 40.5}},    // 0.95
        {1, 20, 0, 0, {40, 40}},            // exactly 1
        {2, 11, 0, 0, {40, 40}},            // 1.1: the filled outline
        {1, 12, 0.4, 0, {40.2, 39.8}},      // squeezed: the engine fills the outline too
    };
    for (const QRgb ground : {0xFFF6F0E8u, 0xFF16141Cu}) {
        for (const Case& c : cases) {
            for (int face = 0; face < 3; ++face) {
                SCOPED_TRACE(testing::Message()
                             << "ratio " << c.ratio << " size " << c.size << " turn " << c.turn << " face "
                             << face << " ground " << std::hex << ground);
                QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
                base.setDevicePixelRatio(c.ratio);
                PumpkinPainter pumpkin;
                const auto drawn = [&](bool recorded, bool composed) {
                    PumpkinPainter::Options options;
                    options.turn = c.turn;
                    options.composed = composed;
                    return canvas::testing::paintedOn(base, recorded, [&](canvas::Canvas& canvas) {
                        pumpkin.draw(canvas, c.at, face, c.size, 0.8, c.tilt, 0, options);
                    });
                };
                const QImage engine = drawn(true, false);
                EXPECT_LE(canvas::testing::maxDifference(drawn(false, false), engine), 2);
                // The composed glow, flame and fills are a few levels off the engine's anyway.
                EXPECT_LE(canvas::testing::maxDifference(drawn(false, true), engine), 4);
            }
        }
    }
}

// A halo laid by hand against the engine's fill of it: at pixel ratios 1, 1.5 and 2, small and large,
// on sub-pixel centres, faint and strong, over a light and a dark ground.
TEST(PumpkinPainter, HandLaidHalosMatchTheDrawnOnes) {
    struct Case {
        double ratio, size, glow;
        QPointF at;
    };
    const Case cases[] = {
        {1, 9, 1, {40, 40}},
        {1.5, 14, 0.3, {40.3, 39.6}},
        {2, 18, 0.8, {41.7, 40.2}},
        {1, 30, 0, {39.9, 41.1}},
    };
    for (const QRgb ground : {0xFFF6F0E8u, 0xFF16141Cu}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "ratio " << c.ratio << " size " << c.size << " ground " << std::hex << ground);
            QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), ground);
            base.setDevicePixelRatio(c.ratio);
            PumpkinPainter pumpkin;
            const auto halo = [&](bool composed) {
                return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                    pumpkin.halo(canvas, c.at, c.size, c.glow, 1, 2.3, composed);
                });
            };
            const QImage laid = halo(true);
            EXPECT_LE(canvas::testing::maxDifference(laid, halo(false)), 4);
            EXPECT_FALSE(canvas::testing::sameBytes(laid, base));
        }
    }
}

// A turned and squeezed body drawn in bands of rows lays the pixels of one draw of it, within the level
// the transform's round trip may move a sample by: whole and fractional pixel ratios, sub-pixel
// places, faint, and under a soft clip already on the canvas.
TEST(PumpkinPainter, BodiesDrawnInBandsAreTheOneDrawsPixels) {
    struct Case {
        const char* name;
        double ratio, size, tilt, squeeze, opacity;
        QPointF at;
        bool clipped;
    };
    const Case cases[] = {
        {"small and tilted", 1, 9, -0.12, 1, 1, {40, 40}, false},
        {"fractional ratio, squeezed", 1.5, 14, 0.08, 0.95, 1, {40.3, 39.6}, false},
        {"doubled, faint", 2, 18, 0.17, 0.93, 0.45, {41.7, 40.2}, false},
        {"large, under a soft clip", 1, 30, -0.05, 1, 1, {39.9, 41.1}, true},
        {"a few rows", 1, 3.5, 0.3, 1, 1, {40.5, 40.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage body = PumpkinPainter::imageFor(c.size);
        ASSERT_FALSE(body.isNull());
        QImage base = canvas::testing::blank(int(80 * c.ratio), int(80 * c.ratio), 0xFF16141Cu);
        base.setDevicePixelRatio(c.ratio);
        const auto drawn = [&](bool banded) {
            return canvas::testing::paintedOn(base, false, [&](canvas::Canvas& canvas) {
                if (c.clipped) {
                    canvas::Path oval;
                    oval.addOval(QRectF(12.3, 15.6, 50, 47.5));
                    canvas.clipPath(oval, canvas::ClipOp::Intersect, true);
                }
                canvas.translate(c.at.x(), c.at.y());
                canvas.rotate(c.tilt);
                canvas.scale(c.squeeze, 1);
                canvas::Paint paint;
                paint.filterQuality = canvas::FilterQuality::Medium;
                paint.color = canvas::Color(0xFFFFFFFFu).withOpacity(c.opacity);
                const QRectF target(-1.3 * c.size, -1.3 * c.size, 2.6 * c.size, 2.6 * c.size);
                if (banded) {
                    PumpkinPainter::drawBodyImage(canvas, body, target, paint);
                } else {
                    canvas.drawImageRect(body, QRectF(QPointF(), QSizeF(body.size())), target, paint);
                }
            });
        };
        const QImage banded = drawn(true);
        EXPECT_LE(canvas::testing::maxDifference(banded, drawn(false)), 1);
        EXPECT_FALSE(canvas::testing::sameBytes(banded, base));
    }
}

}  // namespace
}  // namespace zt::cosmetics
