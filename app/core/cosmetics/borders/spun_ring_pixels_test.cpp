// Spun rings laid into device pixels against the canvas spinning the same rings: a turning stroke (whose
// edge pixels follow the turn), a soft ring's mesh laid over and one added, on a clear and a coloured
// ground, at sub-pixel places and device scales, and added strokes that saturate at their edges; nothing
// drawn on a turned canvas or a recording.

#include "core/cosmetics/borders/spun_ring_pixels.h"

#include <gtest/gtest.h>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::Paint;
using canvas::Shader;

constexpr double kRing = 30;
constexpr double kSigma = 3;

const std::shared_ptr<const Shader>& spectrum() {
    static const auto shader = Shader::sweep(QPointF(0, 0), {0xFF72ECFFu, 0xFFFF93DDu, 0xFFFFDC85u, 0xFF72ECFFu});
    return shader;
}

const std::shared_ptr<const Shader>& sheen() {
    static const auto shader =
        Shader::sweep(QPointF(0, 0), {0x00FFFFFFu, 0xB3FFFFFFu, 0x00FFFFFFu, 0x80FF7AD9u, 0x00FFFFFFu});
    return shader;
}

Paint band(const std::shared_ptr<const Shader>& shader) {
    Paint paint = strokePaint(5);
    paint.shader = shader;
    return paint;
}

Paint glow(const std::shared_ptr<const Shader>& shader, bool additive) {
    Paint paint = additive ? plusBlend(strokePaint(9)) : strokePaint(9);
    paint.shader = shader;
    return paint;
}

// The rings as the canvas spins them: a band over a glow laid over, and a second glow added.
void spin(canvas::Canvas& c, QPointF centre, double t, float alpha) {
    const double turns[] = {t, -0.7 * t, 0.4 * t};
    Paint laid = glow(spectrum(), false);
    laid.color = canvas::Color(0xFFFFFFFFu).withOpacity(alpha);
    Paint stroke = band(sheen());
    stroke.color = laid.color;
    Paint added = glow(sheen(), true);
    added.color = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
        c.save();
        c.translate(centre.x(), centre.y());
        c.rotate(2 * M_PI * turns[i]);
        if (i == 0) {
            SoftRing::shadedGlowOf(c, laid, kRing, kSigma);
        } else if (i == 1) {
            c.drawCircle(QPointF(0, 0), kRing, stroke);
        } else {
            SoftRing::shadedGlowOf(c, added, kRing + 4, kSigma);
        }
        c.restore();
    }
}

void resetRings(SpunRingPixels& rings) {
    static const auto white = Shader::sweep(QPointF(0, 0), {0xFFFFFFFFu, 0xFFFFFFFFu});
    Paint laid = glow(white, false);
    laid.color = 0xFFFFFFFFu;
    Paint stroke = band(white);
    stroke.color = 0xFFFFFFFFu;
    Paint added = glow(white, false);
    rings.reset(kRing + 4 + SoftRing::reachOf(0, 9, kSigma) + 1,
                {{[laid](canvas::Canvas& c) { SoftRing::shadedGlowOf(c, laid, kRing, kSigma); }, spectrum()},
                 SpunRingPixels::Layer::turningStroke(
                     [stroke](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), kRing, stroke); }, sheen(), kRing,
                     stroke),
                 {[added](canvas::Canvas& c) { SoftRing::shadedGlowOf(c, added, kRing + 4, kSigma); }, sheen(),
                  true}});
}

QImage painted(double ratio, QRgb ground, double turn, const std::function<void(canvas::Canvas&)>& draw) {
    QImage image = canvas::testing::blank(int(100 * ratio), int(100 * ratio), ground);
    image.setDevicePixelRatio(ratio);
    canvas::RasterCanvas c(image);
    if (turn != 0) {
        c.translate(50, 50);
        c.rotate(turn);
        c.translate(-50, -50);
    }
    draw(c);
    c.end();
    image.setDevicePixelRatio(1);
    return image;
}

TEST(SpunRingPixels, LaysThePixelsOfTheSpunRings) {
    struct Case {
        QPointF centre;
        double ratio;
        QRgb ground;
        double t;
        float alpha;
    };
    const Case cases[] = {
        {{50, 50}, 1, 0, 0, 1},
        {{50.3, 49.6}, 1, 0xFF203040u, 0.137, 1},
        {{50.3, 49.6}, 1, 0xFF203040u, 0.61, 0.6},  // the same place, turned further, faded
        {{44.3, 53.6}, 1, 0xFF203040u, 0.83, 1},    // the same place for another centre
        {{49.8, 50.45}, 2, 0x80406020u, 0.29, 1},
        {{50.1, 50.2}, 1.5, 0xFFF0EEE8u, -0.33, 0.8},
    };
    SpunRingPixels rings;
    resetRings(rings);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.centre.x() << "," << k.centre.y() << " @" << k.ratio << " t "
                                        << k.t);
        bool drawn = false;
        const QImage laid = painted(k.ratio, k.ground, 0, [&](canvas::Canvas& c) {
            const double turns[] = {k.t, -0.7 * k.t, 0.4 * k.t};
            const float alphas[] = {k.alpha, k.alpha, 1};
            drawn = rings.draw(c, k.centre, turns, alphas);
        });
        ASSERT_TRUE(drawn);
        const QImage spun =
            painted(k.ratio, k.ground, 0, [&](canvas::Canvas& c) { spin(c, k.centre, k.t, k.alpha); });
        EXPECT_LE(canvas::testing::maxDifference(laid, spun), 4);
    }
    EXPECT_EQ(rings.places(), SpunRingPixels::kPlaces);
    EXPECT_GT(rings.bytes(), 0);
}

// Turning strokes: a wide one laid over and two narrow ones added within it, bright enough that the
// sums saturate where the added ones cover their pixels in part (the engine saturates, then mixes by
// the coverage), on grounds opaque and translucent, against the canvas stroking them over the same
// ground.
TEST(SpunRingPixels, AddsTurningStrokesAsTheCanvasAddsThem) {
    const auto bright =
        Shader::sweep(QPointF(0, 0), {0x00FFA040u, 0xE6FFD080u, 0x00FF6010u, 0xFFFFF0A0u, 0x00FFA040u});
    static const auto white = Shader::sweep(QPointF(0, 0), {0xFFFFFFFFu, 0xFFFFFFFFu});
    const auto stroke = [](const std::shared_ptr<const Shader>& shader, double width, bool adds) {
        Paint paint = adds ? plusBlend(strokePaint(width)) : strokePaint(width);
        paint.shader = shader;
        return paint;
    };
    const auto layer = [&](const Paint& paint) {
        Paint coverage = paint;
        coverage.shader = white;
        coverage.blendMode = canvas::BlendMode::SrcOver;
        auto made = SpunRingPixels::Layer::turningStroke(
            [coverage](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), kRing, coverage); }, paint.shader,
            kRing, paint);
        made.additive = paint.blendMode == canvas::BlendMode::Plus;
        return made;
    };
    struct Case {
        double coals, shimmer;  // stroke widths, the shimmers from wide to a little over a device pixel
        bool clear;             // drawn as onto clear pixels
        QPointF centre;
        double ratio;
        QRgb ground;
        double t;
        float alpha;
    };
    const Case cases[] = {
        {6, 2.6, false, {50, 50}, 1, 0, 0.1, 1},
        {6, 2.6, false, {50.3, 49.6}, 1, 0xFFE0A060u, 0.37, 0.8},
        {6, 2.6, false, {49.8, 50.45}, 2, 0x80406020u, -0.29, 1},
        {6, 2.6, false, {50.1, 50.2}, 1.5, 0xFF203040u, 0.83, 0.7},
        // Thin shimmers cover the coals' translucent edge pixels in part, where the sums saturate.
        {6, 2.6, true, {50.3, 49.6}, 1.5, 0, 0.61, 0.9},
        {3.12, 1.31, true, {50.3, 49.6}, 1, 0, 0.37, 0.8},
        {3.12, 1.31, true, {50.1, 50.2}, 1, 0, 1.93, 1},
        {2.2, 1.05, true, {49.7, 50.4}, 2, 0, -0.71, 0.9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.coals << "/" << k.shimmer << (k.clear ? " on clear " : " ") << k.centre.x() << ","
                                        << k.centre.y() << " @" << k.ratio << " t " << k.t);
        const Paint coals = stroke(spectrum(), k.coals, false);
        const Paint shimmer = stroke(bright, k.shimmer, true);
        SpunRingPixels rings;
        rings.setClearGround(k.clear);
        rings.reset(kRing + 5, {layer(coals), layer(shimmer), layer(shimmer)});
        const double turns[] = {k.t, -0.7 * k.t, 0.4 * k.t + 0.3};
        const float alphas[] = {1, k.alpha, k.alpha};
        const QImage spun = painted(k.ratio, k.ground, 0, [&](canvas::Canvas& c) {
            for (int i = 0; i < 3; ++i) {
                Paint paint = i == 0 ? coals : shimmer;
                paint.color = canvas::Color(0xFFFFFFFFu).withOpacity(alphas[i]);
                c.save();
                c.translate(k.centre.x(), k.centre.y());
                c.rotate(2 * M_PI * turns[i]);
                c.drawCircle(QPointF(0, 0), kRing, paint);
                c.restore();
            }
        });
        bool drawn = false;
        const QImage laid = painted(
            k.ratio, k.ground, 0, [&](canvas::Canvas& c) { drawn = rings.draw(c, k.centre, turns, alphas); });
        ASSERT_TRUE(drawn);
        // A level above the other layers': each turned outline's coverage is its area, to a level of
        // the engine's integer cells.
        EXPECT_LE(canvas::testing::maxDifference(laid, spun), 5);
    }
}

TEST(SpunRingPixels, DrawsNothingWhereTheCanvasCannotTakeIt) {
    SpunRingPixels rings;
    resetRings(rings);
    const double turns[] = {0.2, 0.1, 0.3};
    const float alphas[] = {1, 1, 1};
    bool drawn = true;
    const QImage turned =
        painted(1, 0xFF203040u, 0.4, [&](canvas::Canvas& c) { drawn = rings.draw(c, {50, 50}, turns, alphas); });
    EXPECT_FALSE(drawn);
    EXPECT_EQ(canvas::testing::maxDifference(turned, painted(1, 0xFF203040u, 0, [](canvas::Canvas&) {})), 0);

    canvas::PictureRecorder recorder;
    EXPECT_FALSE(rings.draw(recorder.beginRecording(), {50, 50}, turns, alphas));
    EXPECT_EQ(rings.places(), 0);
}

TEST(SpunRingPixels, RefusesAnAdditiveLayerBeforeOneLaidOver) {
    SpunRingPixels rings;
    const auto ring = [](canvas::Canvas&) {};
    EXPECT_THROW(rings.reset(10, {{ring, spectrum(), true}, {ring, spectrum()}}), std::invalid_argument);
}

}  // namespace
}  // namespace zt::cosmetics
