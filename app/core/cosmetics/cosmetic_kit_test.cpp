// The drawing kit's numbers and batches: hash01 bit-exact at the reference values, noise1, rampAt,
// bump and sceneScale at their ends; the glow ramp's steps and packed colours; the glow batch falling
// back to single glows before its sprite is ready and flushing once at the 16-bit vertex bound;
// sparkles dimmed below five feathers, their transparent feather ring, the 1,001st dropped; prism
// glints' halo and sparkle sizes; the soft disc's coverage, levels and early flush; a disc batch on level
// rows against the full grid; soft discs laid by
// hand as drawn, and what is left to the canvas; a sliding glow copied as it was drawn, only onto whole
// pixels.

#include <gtest/gtest.h>

#include <QPainterPathStroker>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::Color;

// The disc atlas, made if no earlier test made it: asked first, then waited for.
std::shared_ptr<const ShaderImage> readyAtlas() {
    SoftDiscBatch::atlas();
    testing::drainSprites();
    return SoftDiscBatch::atlas();
}

// Puts a 96-unit case canvas where a hand-laid path may meet it: behind a round clip, inside a
// layer, or turned (where the kit must draw through the canvas instead).
void enterCase(canvas::Canvas& c, bool clipped, bool layered, bool turned) {
    if (clipped) {
        canvas::Path clip;
        clip.addCircle(QPointF(52.3, 47.9), 31);
        c.clipPath(clip);
    }
    if (layered) {
        c.saveLayer(QRectF(6.5, 5.25, 80, 82), canvas::Paint());
    }
    if (turned) {
        c.translate(48, 48);
        c.rotate(0.3);
        c.translate(-48, -48);
    }
}

TEST(CosmeticArt, HashIsBitExactAtTheReferenceValues) {
    EXPECT_EQ(hashBits(0, 0), 1020716019u);
    EXPECT_EQ(hashBits(1, 0), 2763460210u);
    EXPECT_EQ(hashBits(0, 1), 129135820u);
    EXPECT_EQ(hashBits(-1, 0), 403681470u);
    EXPECT_EQ(hashBits(4294967295LL, 0), 403681470u);
    EXPECT_DOUBLE_EQ(hash01(0, 0), 1020716019.0 / 4294967296.0);
    EXPECT_NEAR(hash01(0, 0), 0.2376540, 1e-7);
    for (int i = -50; i < 5000; ++i) {
        ASSERT_LT(hash01(i, 7), 1.0);
        ASSERT_GE(hash01(i, 7), 0.0);
    }
    EXPECT_DOUBLE_EQ(hashRange(0, 0, 10, 20), 10 + 10 * hash01(0, 0));
}

TEST(CosmeticArt, NoisePassesThroughTheHashAndIsContinuous) {
    EXPECT_NEAR(noise1(0, 0.5), 0.44054, 1e-5);
    EXPECT_DOUBLE_EQ(noise1(4, 3.0), hash01(3, 4));
    EXPECT_NEAR(noise1(4, 3.0 - 1e-9), noise1(4, 3.0 + 1e-9), 1e-7);
    EXPECT_NEAR(noise1(9, -2.0 - 1e-9), noise1(9, -2.0 + 1e-9), 1e-7);
}

TEST(CosmeticArt, RampBumpAndSceneScaleEnds) {
    const Color colors[] = {0xFF000000, 0x80FF0000, 0x0000FF00};
    EXPECT_EQ(rampAt(colors, -1), Color(0xFF000000));
    EXPECT_EQ(rampAt(colors, 2), Color(0x0000FF00));
    EXPECT_EQ(rampAt(colors, 0.5), Color(0x80FF0000));
    const Color two[] = {0xFF000000, 0xFFFFFFFF};
    EXPECT_EQ(rampAt(two, 0.5), Color(0xFF808080));

    EXPECT_EQ(bump(0), 0);
    EXPECT_EQ(bump(1), 0);
    EXPECT_DOUBLE_EQ(bump(0.5), 1);
    EXPECT_EQ(bump(-0.3), 0);
    EXPECT_EQ(bump(7), 0);

    EXPECT_NEAR(sceneScale(QSizeF(1000, 200)), 200.0 / 340, 1e-12);
    EXPECT_DOUBLE_EQ(sceneScale(QSizeF(100, 100)), 0.4);
    EXPECT_DOUBLE_EQ(sceneScale(QSizeF(800, 900)), 1.6);
}

TEST(CosmeticArt, DrawUnitScalesAndMirrors) {
    CallLogCanvas log;
    drawUnit(log, unitLeaf(), fillPaint(), QPointF(10, 20), 0, 3);
    drawUnit(log, unitLeaf(), fillPaint(), QPointF(10, 20), 0, 3, -3);
    const auto paths = log.named(QStringLiteral("drawPath"));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].transform.map(QPointF(0, -1)), QPointF(10, 17));
    EXPECT_EQ(paths[1].transform.map(QPointF(0, -1)), QPointF(10, 23));
    EXPECT_EQ(log.saveCount(), 1);
    EXPECT_EQ(strokePaint().strokeWidth, 1);
    EXPECT_EQ(lightPaint().blendMode, canvas::BlendMode::Plus);
}

// Outlines made one after another, of different widths, caps and joins (a hairline's width among
// them), are each the outline a stroker made afresh for that pen gives.
TEST(CosmeticArt, StrokeOutlinesDoNotDependOnTheOutlinesBeforeThem) {
    canvas::Path arc;
    arc.arcTo(QRectF(10, 10, 80, 80), 0.3, 1.1, true);
    canvas::Path zigzag;
    zigzag.moveTo(0, 0);
    zigzag.lineTo(20, 4);
    zigzag.lineTo(6, 18);
    zigzag.cubicTo(10, 30, 30, 30, 34, 12);
    struct Case {
        const canvas::Path* path;
        double width;
        canvas::StrokeCap cap;
        canvas::StrokeJoin join;
        double miter;
    };
    const Case cases[] = {
        {&arc, 2.3, canvas::StrokeCap::Round, canvas::StrokeJoin::Miter, 4},
        {&zigzag, 5, canvas::StrokeCap::Square, canvas::StrokeJoin::Miter, 1.5},
        {&arc, 0.8, canvas::StrokeCap::Butt, canvas::StrokeJoin::Bevel, 4},
        {&zigzag, 0, canvas::StrokeCap::Round, canvas::StrokeJoin::Round, 4},
        {&arc, 2.3, canvas::StrokeCap::Round, canvas::StrokeJoin::Miter, 4},
        {&zigzag, 3, canvas::StrokeCap::Butt, canvas::StrokeJoin::Miter, 10},
    };
    for (const Case& c : cases) {
        canvas::Paint paint = strokePaint();
        paint.strokeWidth = c.width;
        paint.strokeCap = c.cap;
        paint.strokeJoin = c.join;
        paint.strokeMiterLimit = c.miter;
        const Qt::PenCapStyle cap = c.cap == canvas::StrokeCap::Round    ? Qt::RoundCap
                                    : c.cap == canvas::StrokeCap::Square ? Qt::SquareCap
                                                                         : Qt::FlatCap;
        const Qt::PenJoinStyle join = c.join == canvas::StrokeJoin::Round   ? Qt::RoundJoin
                                      : c.join == canvas::StrokeJoin::Bevel ? Qt::BevelJoin
                                                                            : Qt::SvgMiterJoin;
        QPen pen(QBrush(), c.width, Qt::SolidLine, cap, join);
        pen.setMiterLimit(c.miter);
        const QPainterPath fresh = QPainterPathStroker(pen).createStroke(c.path->qpath());
        const QPainterPath outline = strokeOutlineOf(*c.path, paint).qpath();
        ASSERT_EQ(outline.elementCount(), fresh.elementCount()) << c.width;
        for (int i = 0; i < fresh.elementCount(); ++i) {
            const QPainterPath::Element a = outline.elementAt(i), b = fresh.elementAt(i);
            ASSERT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y) << c.width << " element " << i;
        }
        EXPECT_EQ(outline.fillRule(), Qt::WindingFill);
    }
}

TEST(GlowRamp, StepsPackedColoursAndSkippedGlows) {
    const GlowRamp ramp({0xFF000000, 0xFFFFFFFF}, 0.22, 2);
    EXPECT_EQ(ramp.shaderAt(0.49), ramp.stepShaders()[0]);
    EXPECT_EQ(ramp.shaderAt(0.5), ramp.stepShaders()[1]);
    EXPECT_EQ(ramp.vertexColor(0.49, 1) & 0xFFFFFF, 0);
    EXPECT_EQ(ramp.colorAt(0.25), Color(0xFF404040));
    const std::int32_t opaque = ramp.vertexColor(1, 1);
    EXPECT_LT(opaque, 0);
    EXPECT_EQ(quint32(opaque) >> 24, 255u);
    EXPECT_EQ(quint32(ramp.vertexColor(1, 0)) >> 24, 0u);

    CallLogCanvas log;
    canvas::Paint paint = lightPaint();
    ramp.draw(log, paint, QPointF(5, 5), 10, 0, 0.004);
    ramp.draw(log, paint, QPointF(5, 5), 0.05, 0, 1);
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 0);
    ramp.draw(log, paint, QPointF(5, 5), 10, 0, 1, M_PI / 2, 3);
    const auto circle = log.named(QStringLiteral("drawCircle")).at(0);
    const QPointF tip = circle.transform.map(QPointF(1, 0)) - QPointF(5, 5);
    EXPECT_NEAR(tip.x(), 0, 1e-9);
    EXPECT_NEAR(tip.y(), 30, 1e-9);
    EXPECT_EQ(circle.blendMode, canvas::BlendMode::Plus);
}

TEST(GlowBatch, DrawsOneByOneUntilTheSpriteIsReadyThenBatchesAndFlushesAtTheBound) {
    testing::freshImages();
    const GlowRamp ramp({0x00FF6A14, 0xFFFFAE48}, 0.31);
    GlowBatch batch(ramp);
    CallLogCanvas log;
    batch.begin(log, lightPaint());
    batch.add(QPointF(1, 1), 4, 0.5, 1);
    batch.flush();
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 1);
    EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 0);

    testing::drainSprites();
    log.clear();
    batch.begin(log, lightPaint());
    for (int i = 0; i < 16384; ++i) {
        batch.add(QPointF(i % 100, i / 100), 3, 0.5, 0.8);
    }
    batch.flush();
    const auto batches = log.named(QStringLiteral("drawVertices"));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertexCount, 16383 * 4);
    EXPECT_EQ(batches[1].vertexCount, 4);
    EXPECT_EQ(batches[0].blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(batches[0].vertexMode, canvas::BlendMode::Modulate);
    EXPECT_EQ(batches[0].shader, canvas::Shader::Kind::Image);
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 0);

    // Cores that round to the same ten-thousandth share one sprite.
    EXPECT_EQ(GlowRamp({0xFFFFFFFF, 0xFFFFFFFF}, 0.22).sprite(),
              GlowRamp({0xFFFFFFFF, 0xFFFFFFFF}, 0.2200001).sprite());
}

// Added glows on a raster canvas under a plain scale and shift are laid by hand; played back from a
// recording the batch's quads are rasterised. Both must give the same pixels within a level: turned
// and stretched glows, sub-pixel centres, glows piled until they saturate, at whole and fractional
// ratios, over clear and coloured ground, through a clip and in a layer; laid over (not added) or on a
// turned canvas the batch draws its quads.
TEST(GlowBatch, AddedGlowsLaidByHandMatchTheirQuads) {
    const GlowRamp ramp({0x00200A50, 0xFF3A1A9E, 0xFF6A3CFF, 0xFF3FA8FF, 0xFF7FE8FF, 0xFFE6FDFF}, 0.2);
    ramp.sprite();  // asked for: made on a worker
    testing::drainSprites();
    ASSERT_TRUE(ramp.sprite());
    struct Case {
        double ratio;
        QRgb ground;
        bool clipped, layered, turned, over;
    };
    const Case cases[] = {
        {1, 0, false, false, false, false},
        {1, 0xFF1A2030, false, false, false, false},
        {1.25, 0, false, false, false, false},
        {2, 0xFF302010, false, false, false, false},
        {1.5, 0x80203040, true, false, false, false},
        {1, 0xFF102040, false, true, false, false},
        {1.25, 0xFF000000, false, false, true, false},
        {1, 0xFF1A2030, false, false, false, true},
    };
    GlowBatch batch(ramp);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "ratio " << k.ratio << " ground " << std::hex << k.ground);
        QImage ground =
            canvas::testing::blank(int(std::ceil(96 * k.ratio)), int(std::ceil(96 * k.ratio)), k.ground);
        ground.setDevicePixelRatio(k.ratio);
        const auto draw = [&](canvas::Canvas& c) {
            enterCase(c, k.clipped, k.layered, k.turned);
            canvas::Paint paint = lightPaint();
            if (k.over) {
                paint.blendMode = canvas::BlendMode::SrcOver;
            }
            batch.begin(c, paint);
            for (int i = 0; i < 60; ++i) {
                batch.add(QPointF(hashRange(i, 1, 4, 92), hashRange(i, 2, 4, 92)), hashRange(i, 3, 0.5, 14),
                          hashRange(i, 4, 0, 1), hashRange(i, 5, 0.2, 1), i % 3 ? 0 : hashRange(i, 6, 0, 6),
                          i % 4 ? 1 : hashRange(i, 7, 1, 2.5));
            }
            for (int i = 0; i < 12; ++i) {
                batch.add(QPointF(30.3, 60.6), 9, 0.9, 1);  // piled until they saturate
            }
            batch.flush();
        };
        const QImage byHand = canvas::testing::paintedOn(ground, false, draw);
        const QImage byQuads = canvas::testing::paintedOn(ground, true, draw);
        EXPECT_LE(canvas::testing::maxDifference(byHand, byQuads), 1);
        EXPECT_GT(canvas::testing::maxDifference(byHand, ground), 100);
    }
}

TEST(SlidingGlow, IsCopiedAsItWasDrawnAndOnlyOntoWholePixels) {
    QImage image = testing::transparentImage(200, 100);
    image.setDevicePixelRatio(2);
    {
        canvas::RasterCanvas c(image);
        EXPECT_EQ(SlidingGlow::wholePixelScale(c), 2);
        c.translate(0.5, 0);  // one device pixel
        EXPECT_EQ(SlidingGlow::wholePixelScale(c), 2);
        c.translate(0.25, 0);  // half of one
        EXPECT_EQ(SlidingGlow::wholePixelScale(c), 0);
        c.translate(-0.75, 0);
        c.rotate(0.1);
        EXPECT_EQ(SlidingGlow::wholePixelScale(c), 0);
    }
    CallLogCanvas log;
    EXPECT_EQ(SlidingGlow::wholePixelScale(log), 0);  // a recording may be played back at any scale

    const GlowRamp ramp({0x00A7A3C4, 0xFFA7A3C4}, 0.3, 2);
    canvas::Paint paint = fillPaint();
    const auto glow = [&](canvas::Canvas& c, QPointF at, double alpha) {
        ramp.draw(c, paint, at, 12, 1, alpha, 0, 3);
    };
    SlidingGlow sliding;
    // Rows at a fraction of a pixel, cut off below 48.
    ASSERT_TRUE(sliding.bake(2, QPointF(0, 40.3), 36, 12, 48,
                             [&](canvas::Canvas& c, QPointF at) { glow(c, at, 1); }));
    const auto frame = [&](const std::function<void(canvas::Canvas&)>& draw) {
        QImage out = testing::transparentImage(200, 100);
        out.setDevicePixelRatio(2);
        canvas::RasterCanvas c(out);
        c.clipRect(QRectF(0, 0, 100, 48));
        draw(c);
        c.end();
        return out;
    };
    for (double alpha : {1.0, 0.4}) {
        const QImage drawn = frame([&](canvas::Canvas& c) { glow(c, QPointF(50, 40.3), alpha); });
        const QImage copied = frame([&](canvas::Canvas& c) { sliding.draw(c, 50, alpha); });
        EXPECT_LE(canvas::testing::maxDifference(drawn, copied), alpha == 1 ? 0 : 1) << alpha;
    }
    // Across, the copy lands on the nearest whole device pixel.
    EXPECT_TRUE(canvas::testing::sameBytes(frame([&](canvas::Canvas& c) { sliding.draw(c, 50.2); }),
                                           frame([&](canvas::Canvas& c) { sliding.draw(c, 50); })));
    EXPECT_TRUE(canvas::testing::sameBytes(frame([&](canvas::Canvas& c) { sliding.draw(c, 50.3); }),
                                           frame([&](canvas::Canvas& c) { sliding.draw(c, 50.5); })));
}

TEST(SparkleBatch, SmallSparklesAreDrawnAtFiveFeathersAndDimmed) {
    SparkleBatch batch;
    batch.add(QPointF(0, 0), 0, 2, 0xFFFFFFFF, 0.5);
    CallLogCanvas log(1, true);
    batch.flush(log);
    const auto call = log.named(QStringLiteral("drawVertices")).at(0);
    ASSERT_EQ(call.vertexCount, 65);
    EXPECT_EQ(call.indexCount, 288);
    const auto& v = *call.vertices;
    // The tip of the upper arm (outline point 0) sits at the drawn size 2.5.
    EXPECT_NEAR(v.positions()[1].y(), -2.5, 1e-5);
    const double outerTip = v.positions()[33].y();
    EXPECT_NEAR(outerTip, -2.5 - 0.5, 1e-5);
    EXPECT_EQ(v.colors()[0].toRgb() >> 24, quint32(alphaOf(0.64)));
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(v.colors()[size_t(33 + k)].toRgb() >> 24, 0u);
    }
    EXPECT_EQ(call.blendMode, canvas::BlendMode::SrcOver);
}

TEST(SparkleBatch, LargeSparklesKeepTheirAlphaAndTheBatchCapsAtAThousand) {
    SparkleBatch batch;
    batch.add(QPointF(0, 0), 0.3, 10, 0xFFFFFFFF, 0.5);
    CallLogCanvas log(1, true);
    batch.flush(log);
    const auto v = *log.named(QStringLiteral("drawVertices")).at(0).vertices;
    EXPECT_EQ(v.colors()[0].toRgb() >> 24, 255u);
    // Inner ring at point 4 (mid-arm, thick) is opaque.
    EXPECT_EQ(v.colors()[size_t(1 + 4)].toRgb() >> 24, 255u);

    log.clear();
    batch.flush(log);
    EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 0);
    for (int i = 0; i < 1001; ++i) {
        batch.add(QPointF(i, 0), 0, 4, 0xFFFFFFFF, 0.5);
    }
    EXPECT_EQ(batch.count(), 1000);
    batch.flush(log);
    EXPECT_EQ(log.named(QStringLiteral("drawVertices")).at(0).vertexCount, 65000);
    batch.add(QPointF(0, 0), 0, 4, 0xFFFFFFFF, 0.5);
    EXPECT_EQ(batch.count(), 1);
}

// On a raster canvas under a plain scale and shift each sparkle's pixels find their triangles by hand;
// played back from a recording the mesh is rasterised. Both must give the same pixels within a level
// of rounding: small sparkles drawn at five feathers, large ones, wide feathers, any turn, sub-pixel
// centres, translucent colours, sparkles over each other, at whole and fractional ratios, over clear
// and coloured ground, through a clip and in a layer; a turned canvas draws the mesh.
TEST(SparkleBatch, SparklesLaidByHandMatchTheirMesh) {
    struct Case {
        double ratio;
        QRgb ground;
        bool clipped, layered, turned;
    };
    const Case cases[] = {
        {1, 0, false, false, false},
        {1, 0xFF1A2030, false, false, false},
        {1.25, 0, false, false, false},
        {2, 0xFF302010, false, false, false},
        {1.5, 0x80203040, true, false, false},
        {1, 0, false, true, false},
        {1.25, 0xFF000000, false, false, true},
    };
    SparkleBatch batch;
    const auto sparkles = [&](canvas::Canvas& c, const Case& k) {
        enterCase(c, k.clipped, k.layered, k.turned);
        for (int i = 0; i < 40; ++i) {
            const QPointF at(hashRange(i, 1, 8, 88), hashRange(i, 2, 8, 88));
            const double size = i < 8 ? 0.5 + 0.5 * i : hashRange(i, 3, 1.5, 22);
            const double feather = i % 5 == 0 ? 1.5 : i % 2 ? 0.5 : 0.35;
            const Color colour =
                Color(i % 3 ? 0xFFFFF4C7u : 0xFF9EE7FFu).withOpacity(hashRange(i, 4, 0.3, 1));
            batch.add(at, hashRange(i, 5, 0, 7), size, i % 4 ? colour : Color(0xFFFFFFFFu), feather);
        }
        batch.add(QPointF(40.5, 40.5), 0, 6, 0xFFFFFFFF, 0.5);  // a centre on a pixel's centre
        batch.flush(c);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "ratio " << k.ratio << " ground " << std::hex << k.ground);
        QImage ground =
            canvas::testing::blank(int(std::ceil(96 * k.ratio)), int(std::ceil(96 * k.ratio)), k.ground);
        ground.setDevicePixelRatio(k.ratio);
        const auto draw = [&](canvas::Canvas& c) { sparkles(c, k); };
        const QImage byHand = canvas::testing::paintedOn(ground, false, draw);
        const QImage byMesh = canvas::testing::paintedOn(ground, true, draw);
        EXPECT_LE(canvas::testing::maxDifference(byHand, byMesh), 1);
        EXPECT_GT(canvas::testing::maxDifference(byHand, ground), 100);
    }
}

TEST(PrismGlints, HaloNowSparklesAtFlush) {
    PrismGlints glints;
    CallLogCanvas log(1, true);
    glints.add(log, QPointF(0, 0), 10, 0.019, 0);
    glints.add(log, QPointF(0, 0), 0.29, 1, 0);
    EXPECT_EQ(log.calls().size(), 0u);
    glints.add(log, QPointF(3, 4), 10, 1, 0);
    const auto halo = log.named(QStringLiteral("drawCircle")).at(0);
    EXPECT_NEAR(halo.transform.map(QPointF(1, 0)).x(), 3 + 13, 1e-9);
    EXPECT_EQ(glints.sparkles().count(), 2);
    glints.flush(log);
    const auto v = *log.named(QStringLiteral("drawVertices")).at(0).vertices;
    // Outer feather tips of the upper arm: 11.8 + 0.5 and 10 + 0.35 above the centre.
    EXPECT_NEAR(v.positions()[33].y(), 4 - 11.8 - 0.5, 1e-4);
    EXPECT_NEAR(v.positions()[65 + 33].y(), 4 - 10 - 0.35, 1e-4);
}

TEST(SoftDisc, CoverageLevelsAndGradient) {
    for (double s : {0.01, 0.02}) {
        EXPECT_NEAR(SoftDisc::covered(0, s), 1, 1e-9);
        EXPECT_NEAR(SoftDisc::covered(1, s), 0.5, 0.02);
        EXPECT_NEAR(SoftDisc::covered(1 + 3 * s, s), 0, 0.01);
    }
    EXPECT_EQ(SoftDisc::covered(1.0, 0), 1.0);
    EXPECT_EQ(SoftDisc::covered(1.01, 0), 0.0);
    EXPECT_EQ(SoftDisc::levelOf(100, 51), 10);
    EXPECT_EQ(SoftDisc::levelOf(100, 52), 10);
    EXPECT_EQ(SoftDisc::levelOf(100, 53), 11);
    EXPECT_EQ(SoftDisc::shaderOf(0x80FF0000, 10), SoftDisc::shaderOf(0xFFFF0000, 10));

    CallLogCanvas log;
    canvas::Paint paint = fillPaint();
    SoftDisc::draw(log, paint, QPointF(0, 0), 0xFFFF0000, 5, 5);
    SoftDisc::draw(log, paint, QPointF(0, 0), 0xFFFF0000, 5, 0);
    const auto circles = log.named(QStringLiteral("drawCircle"));
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_NEAR(circles[0].transform.map(QPointF(1, 0)).x(), 20, 1e-9);
    EXPECT_NEAR(circles[1].transform.map(QPointF(1, 0)).x(), 5, 1e-9);
}

TEST(SoftDiscPixels, LaysDiscsAsSoftDiscDrawsThemAndRefusesWhatItCannot) {
    // Overlapping discs of both modes, sharp and soft, stretched, off whole pixels and over a
    // coloured ground, at three pixel ratios: laid by hand within a rounding step of drawn, and a step
    // more where discs laid together overlap.
    const struct {
        double ratio;
        canvas::BlendMode mode;
        QRgb ground;
    } cases[] = {{1, canvas::BlendMode::SrcOver, 0x00000000},
                 {1.5, canvas::BlendMode::Plus, 0xFF141218},
                 {2, canvas::BlendMode::SrcOver, 0xFFFFFBFE},
                 {2, canvas::BlendMode::Plus, 0x80402010}};
    const struct {
        QPointF centre;
        Color colour;
        double radius, sigma, stretch;
    } discs[] = {{{20.3, 21.7}, 0xCC3050B0, 6, 2.4, 1},
                 {{27.5, 24}, 0x40FFFFFF, 9, 0.5, 1},
                 {{40.25, 30.5}, 0xFFFF8040, 4, 4, 0.6},
                 {{48, 12.1}, 0x0A3050B0, 12, 6, 1.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " mode " << int(c.mode));
        QImage drawn(int(64 * c.ratio), int(48 * c.ratio), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(c.ground);
        drawn.setDevicePixelRatio(c.ratio);
        QImage laid = drawn.copy();
        canvas::Paint paint = fillPaint();
        paint.blendMode = c.mode;
        {
            canvas::RasterCanvas canvas(drawn);
            for (const auto& d : discs) {
                SoftDisc::draw(canvas, paint, d.centre, d.colour, d.radius, d.sigma, d.stretch);
            }
        }
        SoftDiscPixels pixels;
        {
            canvas::RasterCanvas canvas(laid);
            ASSERT_TRUE(pixels.begin(canvas, QSizeF(64, 48), c.mode));
            for (const auto& d : discs) {
                EXPECT_TRUE(pixels.add(d.centre, d.colour, d.radius, d.sigma, d.stretch));
            }
            pixels.lay(canvas);
        }
        EXPECT_LE(canvas::testing::maxDifference(drawn, laid), 3);
        EXPECT_NE(drawn.pixel(int(20 * c.ratio), int(21 * c.ratio)), c.ground);
    }

    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    SoftDiscPixels pixels;
    {
        canvas::RasterCanvas canvas(image);
        ASSERT_TRUE(pixels.begin(canvas, QSizeF(64, 48), canvas::BlendMode::SrcOver));
        // A reach under three device pixels is left to the canvas; a clear one draws nothing.
        EXPECT_FALSE(pixels.add(QPointF(10, 10), 0xFFFFFFFF, 1, 0.2));
        EXPECT_TRUE(pixels.add(QPointF(10, 10), 0x00FFFFFF, 8, 1));
        pixels.lay(canvas);
        // A turned canvas, another blend mode or another kind of canvas keep the drawn discs.
        canvas.save();
        canvas.rotate(0.3);
        EXPECT_FALSE(pixels.begin(canvas, QSizeF(64, 48), canvas::BlendMode::SrcOver));
        canvas.restore();
        EXPECT_FALSE(pixels.begin(canvas, QSizeF(64, 48), canvas::BlendMode::Screen));
    }
    EXPECT_EQ(canvas::testing::maxDifference(image, testing::transparentImage(64, 48)), 0);
    CallLogCanvas log;
    EXPECT_FALSE(pixels.begin(log, QSizeF(64, 48), canvas::BlendMode::SrcOver));
}

TEST(SoftDiscBatch, WaitsForTheAtlasAndFlushesOnceBeforeTheBound) {
    testing::freshImages();
    SoftDiscBatch batch;
    CallLogCanvas log;
    EXPECT_FALSE(batch.begin(log, fillPaint()));
    batch.add(QPointF(0, 0), 5, 1, packed(0xFFFFFFFF));
    batch.flush();
    EXPECT_EQ(log.calls().size(), 0u);

    testing::drainSprites();
    for (int grid : {4, 2}) {
        log.clear();
        ASSERT_TRUE(batch.begin(log, fillPaint(), grid));
        for (int i = 0; i < 4096; ++i) {
            batch.add(QPointF(i % 64, i / 64), 2, 0.5, packed(0xFFFFFFFF));
        }
        batch.flush();
        const auto calls = log.named(QStringLiteral("drawVertices"));
        ASSERT_EQ(calls.size(), 2u) << grid;
        EXPECT_EQ(calls[0].vertexCount, 4095 * grid * grid);
        EXPECT_EQ(calls[0].indexCount, 4095 * (grid - 1) * (grid - 1) * 6);
        EXPECT_EQ(calls[1].vertexCount, grid * grid);
    }
}

// Colours that change only with height need a row's two ends alone: a batch on level rows, laid by
// hand on a raster canvas that only scales and moves, lays the pixels the full grid's triangles lay,
// as it does recorded and played back (the triangles of its rows): soft and hard discs off the pixel
// grid, at whole and fractional ratios, on clear and coloured ground, under a clip through the discs
// and on a turned canvas; and it sends 8 vertices and 6 triangles a disc.
TEST(SoftDiscBatch, LevelRowsLayTheFullGridsPixels) {
    ASSERT_TRUE(readyAtlas());
    // A ramp with a kink, so that a cell's rows differ.
    const auto heightColour = [](double, double y) {
        const double u = std::clamp((y + 20) / 40, 0.0, 1.0);
        return packed(Color::lerp(0xFFFFEEDD, u < 0.4 ? 0xFF8090A0 : 0xFF203040, u < 0.4 ? u / 0.4 : 1));
    };
    const auto discs = [&](SoftDiscBatch& batch) {
        batch.add(QPointF(20.3, 24.6), 9, 1.2, 0, heightColour);
        batch.add(QPointF(31.7, 18.2), 6.5, 3, 0, heightColour);
        batch.add(QPointF(26.1, 33.9), 11, 0.4, 0, heightColour);
        batch.add(QPointF(12.45, 14.8), 3, 1, 0, heightColour);
    };
    struct Case {
        double ratio;
        QRgb ground;
        std::optional<QRectF> clip;
        double turn;
    };
    const Case cases[] = {{1, 0, std::nullopt, 0},           {1, 0xFF304050, std::nullopt, 0},
                          {1.25, 0, std::nullopt, 0},        {1.25, 0xFF304050, std::nullopt, 0},
                          {2, 0xFF304050, std::nullopt, 0},  {1.5, 0, QRectF(14.3, 10.6, 17.2, 40), 0},
                          {1, 0xFF304050, std::nullopt, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("ratio %1 ground %2 turn %3")
                         .arg(c.ratio)
                         .arg(c.ground, 8, 16)
                         .arg(c.turn)
                         .toStdString());
        QImage ground(int(50 * c.ratio), int(50 * c.ratio), QImage::Format_ARGB32_Premultiplied);
        ground.fill(c.ground);
        ground.setDevicePixelRatio(c.ratio);
        const auto drawn = [&](bool level, bool recorded) {
            return canvas::testing::paintedOn(ground, recorded, [&](canvas::Canvas& canvas) {
                canvas.save();
                if (c.clip) {
                    canvas.clipRect(*c.clip);
                }
                canvas.translate(25, 25);
                canvas.rotate(c.turn);
                canvas.translate(-25, -25);
                SoftDiscBatch batch;
                EXPECT_TRUE(batch.begin(canvas, fillPaint(), 4, level));
                discs(batch);
                batch.flush();
                canvas.restore();
            });
        };
        const QImage full = drawn(false, false);
        EXPECT_NE(canvas::testing::px(full, int(20 * c.ratio), int(24 * c.ratio)), c.ground);
        EXPECT_LE(canvas::testing::maxDifference(full, drawn(true, false)), 2);
        EXPECT_LE(canvas::testing::maxDifference(full, drawn(true, true)), 1);
    }
    CallLogCanvas log;
    SoftDiscBatch batch;
    ASSERT_TRUE(batch.begin(log, fillPaint(), 4, true));
    discs(batch);
    batch.flush();
    const auto calls = log.named(QStringLiteral("drawVertices"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vertexCount, 4 * 8);
    EXPECT_EQ(calls[0].indexCount, 4 * 18);
}

TEST(SoftDiscBatch, ColorAtShadesAcrossTheDisc) {
    ASSERT_TRUE(readyAtlas());
    SoftDiscBatch batch;
    CallLogCanvas log(1, true);
    ASSERT_TRUE(batch.begin(log, fillPaint()));
    batch.add(QPointF(0, 0), 10, 2, 0,
              [](double x, double) { return packed(x < 0 ? 0xFFFF0000 : 0xFF0000FF); });
    batch.flush();
    const auto v = *log.named(QStringLiteral("drawVertices")).at(0).vertices;
    EXPECT_EQ(v.colors()[0].toRgb(), qPremultiply(0xFFFF0000));
    EXPECT_EQ(v.colors()[3].toRgb(), qPremultiply(0xFF0000FF));
}

}  // namespace
}  // namespace zt::cosmetics
