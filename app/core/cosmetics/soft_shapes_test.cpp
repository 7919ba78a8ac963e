// Soft lines, soft rings and streaks: the capped line's cross-sections and transparent ends, the
// inner side for both orientations, hard edges at σ 0, shared coverage profiles, cdf at its ends;
// rings drawn by gradient and by quarter image agreeing in pixels, their sixteenth-pixel cache keys,
// the shaded mesh; streak outlines and their refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/soft_ring.h"
#include "core/cosmetics/streak.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;
using canvas::Color;

// Points lie 5 apart on y = 20 from x = 10, so the last is at 10 + 5(n − 1): 50 for nine points.
// The cap positions expected below depend on these numbers.
std::vector<QPointF> straight(int n) {
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(10 + 5 * i, 20);
    }
    return points;
}

// A cross-section is 13 vertices, with vertex 6 on the line itself. Nine points and two caps make
// 11 sections, hence 143 vertices; the 10 gaps between them hold 12 quads of 6 indices each, 720
// in all.
TEST(SoftLine, CappedOpenLineHasTwoMoreCrossSectionsWithTransparentEnds) {
    SoftLine line;
    CallLogCanvas log(1, true);
    canvas::Paint paint = fillPaint();
    const auto points = straight(9);
    SoftLine::Options options;
    options.capped = true;
    line.draw(
        log, paint, points, 9, 0xFFFF0000, [](int) { return 2.0; }, 1.0, options);
    const auto call = log.named(QStringLiteral("drawVertices")).at(0);
    EXPECT_EQ(call.vertexCount, 11 * 13);
    EXPECT_EQ(call.indexCount, 10 * 12 * 6);
    const auto& v = *call.vertices;
    for (int j = 0; j < 13; ++j) {
        // The first cap is vertices 0 to 12 and the last starts at 10 * 13 = 130. With all 13 at
        // alpha 0, the line fades out lengthways instead of ending in a cut.
        EXPECT_EQ(v.colors()[size_t(j)].a, 0.0f);
        EXPECT_EQ(v.colors()[size_t(10 * 13 + j)].a, 0.0f);
    }
    // The end cross-sections lie w + 2σ beyond the end points.
    EXPECT_NEAR(v.positions()[6].x(), 10 - 4, 1e-5);
    // Half-width 2 and σ 1 give a cap reach of 2 + 2 · 1 = 4, so the caps stand at x = 6 and x =
    // 54.
    EXPECT_NEAR(v.positions()[10 * 13 + 6].x(), 50 + 4, 1e-5);
    // The centre of an inner section is nearly opaque, its outermost vertices clear.
    EXPECT_GT(v.colors()[13 + 6].a, 0.9f);
    EXPECT_EQ(v.colors()[13 + 0].a, 0.0f);
    // The line was drawn red, yet the caller's paint must come back without a shader and opaque
    // white, so that it can be used for the next shape.
    EXPECT_EQ(paint.shader, nullptr);
    EXPECT_EQ(paint.color, Color(0xFFFFFFFF));

    // The lookups below take the first logged drawVertices, so the log must be emptied before each
    // draw or they would read the earlier line again.
    log.clear();
    // An explicit reach replaces w + 2σ: the first cap now stands at 10 − 7 = 3.
    options.capReach = 7;
    line.draw(
        log, paint, points, 9, 0xFFFF0000, [](int) { return 2.0; }, 1.0, options);
    EXPECT_NEAR(log.named(QStringLiteral("drawVertices")).at(0).vertices->positions()[6].x(), 3, 1e-5);

    log.clear();
    // `capped` is still set here, and `closed` must win: a closed line has no ends, so there are
    // only the nine sections of its points.
    options.closed = true;
    line.draw(
        log, paint, points, 9, 0xFFFF0000, [](int) { return 2.0; }, 1.0, options);
    EXPECT_EQ(log.named(QStringLiteral("drawVertices")).at(0).vertexCount, 9 * 13);
    // The count argument decides, not the vector's size: nine points are passed but only one is to
    // be used, and a single point has no direction to draw along.
    EXPECT_FALSE(line.draw(
        log, paint, points, 1, 0xFFFF0000, [](int) { return 2.0; }, 1.0));
}

TEST(SoftLine, InsideOnlyLiesInsideForBothOrientations) {
    const std::vector<QPointF> clockwise{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    // The same corners in reverse order. The inner side depends on the winding, so a sign fixed
    // for one orientation would put the band outside the square for the other.
    const std::vector<QPointF> counter(clockwise.rbegin(), clockwise.rend());
    for (const auto* square : {&clockwise, &counter}) {
        SoftLine line;
        CallLogCanvas log(1, true);
        canvas::Paint paint = fillPaint();
        SoftLine::Options options;
        options.closed = true;
        options.insideOnly = true;
        line.draw(
            log, paint, *square, 4, 0xFF00FF00, [](int) { return 3.0; }, 1.0, options);
        const auto call = log.named(QStringLiteral("drawVertices")).at(0);
        // Only the inner half of each section is built: the vertex on the line and the six to one
        // side, 7 instead of 13. The closed square has no caps, so four sections.
        EXPECT_EQ(call.vertexCount, 4 * 7);
        // The outline itself runs along 0 and 40, so vertices may lie exactly on the border; the
        // 1e-4 only allows for float rounding.
        for (const QPointF& p : call.vertices->positions()) {
            EXPECT_GE(p.x(), -1e-4);
            EXPECT_LE(p.x(), 40 + 1e-4);
            EXPECT_GE(p.y(), -1e-4);
            EXPECT_LE(p.y(), 40 + 1e-4);
        }
    }
}

TEST(SoftLine, HardEdgesSharedProfilesColourAndCdf) {
    SoftLine line;
    CallLogCanvas log(1, true);
    canvas::Paint paint = fillPaint();
    const auto points = straight(5);
    line.draw(
        log, paint, points, 5, 0x80FFFFFF, [](int) { return 2.5; }, 0.0);
    // `auto` without a reference copies the vertices, so v stays valid after the temporary log
    // record and the later log.clear() are gone.
    const auto v = *log.named(QStringLiteral("drawVertices")).at(0).vertices;
    // σ 0: within the half-width opaque (times the colour's alpha), beyond it clear.
    EXPECT_NEAR(v.colors()[3].a, 128 / 255.0, 1e-3);
    EXPECT_NEAR(v.colors()[1].a, 128 / 255.0, 1e-3);
    EXPECT_EQ(v.colors()[0].a, 0.0f);
    EXPECT_EQ(v.colors()[12].a, 0.0f);

    // The counter is static and goes on counting across lines and tests, so only its growth can be
    // checked.
    const int before = SoftLine::profilesComputed();
    line.draw(
        log, paint, points, 5, 0xFFFFFFFF, [](int) { return 1.75; }, 0.625);
    // Five points of the same half-width and σ need one profile between them. The pair 1.75 and
    // 0.625 must not have been drawn by this line before, or the count would not rise.
    EXPECT_EQ(SoftLine::profilesComputed(), before + 1);
    line.draw(
        log, paint, points, 5, 0xFFFFFFFF, [](int i) { return i % 2 ? 1.75 : 1.25; }, 0.625);
    // The widths alternate between 1.25 and 1.75. Only 1.25 is new, so the count rises by one and
    // not by two or five.
    EXPECT_EQ(SoftLine::profilesComputed(), before + 2);

    log.clear();
    SoftLine::Options options;
    // The alpha byte returned here is 0 on purpose: colorAt supplies only the hue, and opacity
    // still comes from the line's own colour, 0x80.
    options.colorAt = [](double, double) { return std::int32_t(0x00FF0000); };
    line.draw(
        log, paint, points, 5, 0x80FFFFFF, [](int) { return 2.0; }, 0.5, options);
    const auto red = *log.named(QStringLiteral("drawVertices")).at(0).vertices;
    const QRgb centre = red.colors()[6].toRgb();
    EXPECT_GT(qAlpha(centre), 120);
    EXPECT_EQ(qGreen(centre), 0);
    // Vertex colours are premultiplied: full red at alpha 128 is stored as red 128, so the two
    // channels must be equal.
    EXPECT_EQ(qRed(centre), qAlpha(centre));

    // Compared exactly, not nearly: the table must end in a true 0 and 1, or a faint step would
    // remain where the band stops.
    EXPECT_EQ(SoftLine::cdf(-4), 0);
    EXPECT_NEAR(SoftLine::cdf(0), 0.5, 1e-6);
    EXPECT_EQ(SoftLine::cdf(4), 1);
    const double a = SoftLine::cdf(1.0);
    const double b = SoftLine::cdf(1.0 + 1.0 / 128);
    // Between 1 and 1 + 1/128 the value is interpolated linearly, so the midpoint is the mean to
    // 1e-12. A normal curve evaluated directly would differ from that mean by about 2e-6.
    EXPECT_NEAR(SoftLine::cdf(1.0 + 0.5 / 128), (a + b) / 2, 1e-12);
}

TEST(SoftRing, GradientAndQuarterImageAgreeInPixels) {
    const Color colour = 0xFFFFB449;
    QImage byImage = canvas::testing::blank(80, 80);
    QImage byGradient = canvas::testing::blank(80, 80);
    {
        canvas::RasterCanvas c(byImage);
        // Without this, a change of the size limits could turn the test into a comparison of the
        // gradient with itself.
        ASSERT_TRUE(SoftRing::drawsAsImage(c, 28, 5, 2));
        SoftRing::draw(c, QPointF(40, 40), colour, 28, 5, 2);
    }
    {
        canvas::RasterCanvas c(byGradient);
        canvas::Paint paint;
        paint.shader = SoftRing::gradientOf(colour, 28, 5, 2);
        // The gradient is centred on the origin, so the canvas is moved rather than the circle;
        // drawing at (40, 40) would leave the shader behind.
        c.translate(40, 40);
        c.drawCircle(QPointF(0, 0), SoftRing::reachOf(28, 5, 2), paint);
    }
    EXPECT_LE(canvas::testing::maxDifference(byImage, byGradient), 14);
    // Peak on the centre line, nothing at the centre or past the reach.
    EXPECT_GT(qAlpha(canvas::testing::px(byImage, 68, 40)), 150);
    EXPECT_EQ(qAlpha(canvas::testing::px(byImage, 40, 40)), 0);
    // The reach is 28 + 2.5 + 3 · 2 = 36.5, and this pixel is about 39.5 from the centre.
    EXPECT_EQ(qAlpha(canvas::testing::px(byImage, 79, 40)), 0);
}

TEST(SoftRing, WaysCachesAndRefusals) {
    CallLogCanvas log;
    SoftRing::draw(log, QPointF(), 0xFFFFFFFF, 0.5, 0.5, 0.1);  // under 4 px: gradient
    SoftRing::draw(log, QPointF(), 0xFFFFFFFF, 700, 4, 1);      // over 640 px: gradient
    EXPECT_EQ(log.count(QStringLiteral("drawAtlas")), 0);
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 2);
    // Both refusals: a width of 0, then an alpha of 1/255 ≈ 0.0039, just under the 0.004 limit.
    SoftRing::draw(log, QPointF(), 0xFFFFFFFF, 30, 0, 1);
    SoftRing::draw(log, QPointF(), 0x01FFFFFF, 30, 4, 1);
    EXPECT_EQ(log.count(QStringLiteral("drawAtlas")), 0);

    // The caches outlive a test, so sizes are compared with the count taken just before.
    const int quarters = SoftRing::cachedQuarters();
    SoftRing::draw(log, QPointF(3, 4), 0xFFFF0000, 31.01, 4, 1);
    SoftRing::draw(log, QPointF(3, 4), 0x8000FF00, 31.02, 4, 1);  // same sixteenths, other colour
    // 31.01 and 31.02 are 496.16 and 496.32 sixteenths, both 496, so they share one image. The
    // colour is not in the key, as the tint is applied when drawing.
    EXPECT_EQ(SoftRing::cachedQuarters(), quarters + 1);
    const auto atlas = log.named(QStringLiteral("drawAtlas"));
    ASSERT_EQ(atlas.size(), 2u);
    EXPECT_EQ(atlas[0].vertexCount, 4);
    EXPECT_EQ(atlas[1].colors.at(0), Color(0x8000FF00));
    // Entry 1 is the quarter turn (sine 1) and entry 2 the half turn (cosine −1); the scale is 1
    // because this canvas has one device pixel per unit.
    EXPECT_EQ(atlas[0].transforms[1].ssin, 1.0);
    EXPECT_EQ(atlas[0].transforms[2].scos, -1.0);

    const int shaders = SoftRing::cachedShaders();
    SoftRing::draw(log, QPointF(), 0xFFFF0000, 700, 4, 1);
    SoftRing::draw(log, QPointF(), 0xFF0000FF, 700, 4, 1);
    SoftRing::draw(log, QPointF(), 0x80FF0000, 700, 4, 1);  // the opaque colour is the key
    // Three draws, two new gradients: red and blue. The half-transparent red finds the opaque
    // red's gradient, its alpha being applied apart from it.
    EXPECT_EQ(SoftRing::cachedShaders(), shaders + 2);

    // A ring wider than twice its radius has no hole: the gradient starts opaque.
    QImage full = canvas::testing::blank(40, 40);
    {
        canvas::RasterCanvas c(full);
        // The inner edge would be at 5 − 12 / 2 = −1, so nothing is subtracted in the middle and
        // the centre must be filled.
        SoftRing::draw(c, QPointF(20, 20), 0xFFFFFFFF, 5, 12, 1);
    }
    EXPECT_GT(qAlpha(canvas::testing::px(full, 20, 20)), 250);
}

TEST(SoftRing, ShadedGlowIsAMeshOfTheShader) {
    CallLogCanvas log;
    canvas::Paint paint = strokePaint(4);
    SoftRing::shadedGlowOf(log, paint, 30, 1);
    // The paint has no shader yet, so the ring has no colours to take and nothing at all may reach
    // the canvas.
    EXPECT_EQ(log.calls().size(), 0u);
    paint.shader = canvas::Shader::sweep(QPointF(), {0xFFFF0000, 0xFF0000FF, 0xFFFF0000});
    paint.blendMode = canvas::BlendMode::Plus;
    SoftRing::shadedGlowOf(log, paint, 30, 1);
    const auto call = log.named(QStringLiteral("drawVertices")).at(0);
    EXPECT_EQ(call.vertexCount % 96, 0);
    // Each vertex ring has 96 vertices, and n rings leave n − 1 bands of 96 quads, 96 · 6 = 576
    // indices. The last quad joins back to the first vertex, so no vertex is doubled at the seam.
    EXPECT_EQ(call.indexCount, (call.vertexCount / 96 - 1) * 576);
    EXPECT_EQ(call.shader, canvas::Shader::Kind::Sweep);
    EXPECT_EQ(call.blendMode, canvas::BlendMode::Plus);
    // The outermost vertices lie at the reach, 30 + 4 / 2 + 3 · 1 = 35.
    EXPECT_NEAR(call.bounds.right(), SoftRing::reachOf(30, 4, 1), 1e-4);
}

// On a raster canvas a plain ring's quarters are laid by hand; they must give the pixels of the atlas
// of the same quarters (four quarter turns, tinted) within a level of rounding.
TEST(SoftRing, PlainRingByHandMatchesItsAtlas) {
    // `ratio` is device pixels per canvas unit; radius, width, sigma and centre are in canvas
    // units. Fractional centres put the quarters between device pixels.
    struct Case {
        double radius, width, sigma, ratio, turn;
        QPointF centre;
        canvas::BlendMode mode;
        Color colour;
        QRgb ground;
        bool layered, clipped;
    };
    const canvas::BlendMode over = canvas::BlendMode::SrcOver, plus = canvas::BlendMode::Plus;
    const Case cases[] = {
        {26.76, 4.99, 4.63, 1, 0, {48, 48}, over, 0x805CC8FF, 0, false, false},  // the probe's back glow at r
                                                                                 // 24
        {26.76, 4.99, 4.63, 1, 0, {48.3, 47.6}, over, 0x805CC8FF, 0xFF202830, false, false},
        {74,
         4,
         2,
         1,
         0,
         {90.5, 89.25},
         over,
         Color(0xFFFFB449).withOpacity(0.6),
         0xFF14161F,
         false,
         false},  // a hole
        {40, 6, 3, 1.5, 0, {55.25, 54.5}, plus, 0xB0FF8040, 0xFF102040, false, false},
        {5, 14, 1.5, 2, 0, {30.5, 30.5}, over, 0xFFFFFFFF, 0, false, false},           // no hole
        {30, 5, 2, 2, 0.6, {47.2, 46.9}, over, 0xFF40FFA0, 0x60402010, false, false},  // a turned canvas
        {30, 5, 3, 1, 0, {47, 46}, plus, 0xFFFFE0C0, 0, true, false},
        {28, 4, 2, 1, 0, {48.4, 48.1}, over, 0xFFFFFFFF, 0xFF000000, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << k.radius << " ratio " << k.ratio << " centre "
                                          << k.centre.x() << ", " << k.centre.y());
        // In canvas units: the ring's full extent and 16 to spare. Radius 40, width 6 and σ 3
        // reach 52, so side is 120, which at ratio 1.5 becomes a 180-pixel image.
        const int side = int(std::ceil(2 * SoftRing::reachOf(k.radius, k.width, k.sigma) + 16));
        QImage ground =
            canvas::testing::blank(int(std::ceil(side * k.ratio)), int(std::ceil(side * k.ratio)), k.ground);
        ground.setDevicePixelRatio(k.ratio);
        // Clip, layer and transform are shared by both ways, so any difference in pixels comes
        // from the last step alone. The lambda must return void, because ASSERT_TRUE leaves it
        // with a plain return.
        const auto ring = [&](canvas::Canvas& c, bool atlas) {
            if (k.clipped) {
                canvas::Path clip;
                // The clip is shifted off the ring's centre so that its edge crosses the band
                // instead of running along it.
                clip.addCircle(k.centre + QPointF(9.3, -4.1), k.radius);
                c.clipPath(clip);
            }
            if (k.layered) {
                c.saveLayer(QRectF(3.5, 2.25, side - 7, side - 6), canvas::Paint());
            }
            c.translate(k.centre.x(), k.centre.y());
            c.rotate(k.turn);
            ASSERT_TRUE(SoftRing::drawsAsImage(c, k.radius, k.width, k.sigma));
            if (!atlas) {
                SoftRing::draw(c, QPointF(0, 0), k.colour, k.radius, k.width, k.sigma, k.mode);
                return;
            }
            const QImage quarter = SoftRing::quarterOf(k.radius, k.width, k.sigma, k.ratio);
            // The quarter is made in device pixels, so it is shrunk by the ratio to keep its size
            // in canvas units.
            const double r = 1 / k.ratio;
            // Cosine and sine for 0, 90, 180 and 270 degrees with no offset: the image's top left
            // corner is the ring's centre in all four.
            const canvas::RSTransform turns[] = {{r, 0, 0, 0}, {0, r, 0, 0}, {-r, 0, 0, 0}, {0, -r, 0, 0}};
            const QRectF whole(0, 0, quarter.width(), quarter.height());
            const QRectF rects[] = {whole, whole, whole, whole};
            const Color tints[] = {k.colour, k.colour, k.colour, k.colour};
            canvas::Paint paint;
            paint.antiAlias = false;
            paint.filterQuality = canvas::FilterQuality::Low;
            paint.blendMode = k.mode;
            // The quarter is colourless, so modulating it by the tint gives the ring's colour at
            // its coverage.
            c.drawAtlas(quarter, turns, rects, tints, canvas::BlendMode::Modulate, std::nullopt, paint);
        };
        const QImage byHand =
            canvas::testing::paintedOn(ground, false, [&](canvas::Canvas& c) { ring(c, false); });
        const QImage byAtlas =
            canvas::testing::paintedOn(ground, false, [&](canvas::Canvas& c) { ring(c, true); });
        EXPECT_LE(canvas::testing::maxDifference(byHand, byAtlas), 1);
        // Guards against a hollow pass: two images on which nothing was drawn would also agree.
        EXPECT_GT(canvas::testing::maxDifference(byHand, ground), 40);
    }
}

// On a raster canvas a shaded ring's pixels are worked out by hand rather than by rasterising its
// mesh; played back from a recording, the mesh is drawn. Both must give the same pixels within a level
// of rounding, at any size, turn, pixel ratio and sub-pixel place, over any ground, in a layer and
// through a clip.
TEST(SoftRing, ShadedGlowByHandMatchesItsMesh) {
    // The first and last stops are equal, so the sweep closes without a jump; the 0x40 stop also
    // varies the alpha round the ring.
    const auto sweep =
        canvas::Shader::sweep(QPointF(), {0xFFD6F4FF, 0xFF4F9ADB, 0xFFEFFBFF, 0x40FF2060, 0xFFD6F4FF});
    // Centred off the ring's own centre, so the colour changes with both angle and distance, and a
    // wrongly placed pixel shows.
    const auto radial = canvas::Shader::radial(QPointF(3, -2), 40, {0xFFFF0000, 0x8000FF00, 0xFF0000FF});
    struct Case {
        double radius, width, sigma, ratio, turn;
        QPointF centre;
        canvas::BlendMode mode;
        std::shared_ptr<const canvas::Shader> shader;
        Color colour;
        QRgb ground;
        bool layered, clipped, mirrored;
    };
    const canvas::BlendMode over = canvas::BlendMode::SrcOver, plus = canvas::BlendMode::Plus;
    const Case cases[] = {
        {26.76, 3.12, 0.4, 1, 0.7, {48, 48}, over, sweep, 0xFFFFFFFF, 0, false, false, false},  // the probe
                                                                                                // at r 24
        {26.76, 3.12, 0.4, 1, 2.1, {48.3, 47.6}, over, sweep, 0xFFFFFFFF, 0xFF202830, false, false, false},
        {60, 7, 2.5, 1.5, -0.4, {50.25, 49.5}, over, sweep, 0xB0FFFFFF, 0x80402010, false, false, false},
        {30, 6, 1, 2, 1.3, {45.5, 44.75}, plus, sweep, 0x90FFFFFF, 0xFF102040, false, false, false},
        {3, 9, 1.2, 2, 0.2, {40.5, 40.5}, over, radial, 0xFFFFFFFF, 0, false, false, false},  // no hole
        {30, 5, 4, 1, 0.9, {47, 46}, plus, radial, 0xFFFFFFFF, 0, true, false, false},
        {28, 4, 0.8, 1, 0.3, {48.4, 48.1}, over, sweep, 0xFFFFFFFF, 0xFF000000, false, true, false},
        {28, 4, 0.8, 1.5, 0.3, {44, 46}, over, sweep, 0xFFFFFFFF, 0, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "radius " << k.radius << " ratio " << k.ratio << " turn " << k.turn);
        const int side = int(std::ceil(2 * (k.radius + k.width / 2 + 3 * k.sigma) + 16));
        QImage ground =
            canvas::testing::blank(int(std::ceil(side * k.ratio)), int(std::ceil(side * k.ratio)), k.ground);
        ground.setDevicePixelRatio(k.ratio);
        canvas::Paint paint = strokePaint(k.width);
        paint.shader = k.shader;
        paint.color = k.colour;
        paint.blendMode = k.mode;
        const auto ring = [&](canvas::Canvas& c) {
            if (k.clipped) {
                canvas::Path clip;
                clip.addCircle(k.centre + QPointF(9.3, -4.1), k.radius);
                c.clipPath(clip);
            }
            if (k.layered) {
                c.saveLayer(QRectF(3.5, 2.25, side - 7, side - 6), canvas::Paint());
            }
            c.translate(k.centre.x(), k.centre.y());
            // The mirror is set before the turn, so on the device the ring turns the opposite way.
            // Angles worked out by hand have to follow that.
            if (k.mirrored) {
                c.scale(-1, 1);
            }
            c.rotate(k.turn);
            SoftRing::shadedGlowOf(c, paint, k.radius, k.sigma);
        };
        const QImage byHand = canvas::testing::paintedOn(ground, false, ring);
        // The same lambda runs again, but `true` plays it back from a recording, which is what
        // makes the ring come out as its mesh.
        const QImage byMesh = canvas::testing::paintedOn(ground, true, ring);
        EXPECT_LE(canvas::testing::maxDifference(byHand, byMesh), 1);
        EXPECT_GT(canvas::testing::maxDifference(byHand, ground), 40);
    }
}

// A ring spun with its canvas keeps which pixels it covers and their angles per device place and only
// turns them each frame: turn after turn in the same places, two rings of different widths sharing
// them, each frame must still be its mesh's. A stretched canvas finds its pixels anew.
TEST(SoftRing, ShadedGlowSpunInPlaceMatchesItsMeshAtEveryTurn) {
    const auto sweep =
        canvas::Shader::sweep(QPointF(), {0xFFFF2020, 0xFF20FF40, 0xFF2040FF, 0xFFFFE040, 0xFFFF2020});
    struct Place {
        double ratio;
        QPointF centre;
        bool mirrored, stretched;
    };
    const Place places[] = {
        {1, {40, 40}, false, false},
        {1.25, {40.3, 39.8}, false, false},
        {2, {40.5, 40.25}, true, false},
        {1, {40.2, 40.6}, false, true},
    };
    const double widths[] = {3.12, 5};
    for (const Place& place : places) {
        // Loop order matters: all turns of one width run at one place, then the second width
        // follows there, so it meets what the first has left in the cache.
        for (const double width : widths) {
            // The last turn is just short of a full circle, so adding it to a pixel's angle passes
            // 2π: 0.5 + 6.282 must come round to about 0.499.
            for (const double turn : {0.0, 0.4, 1.9, 3.3, 5.1, 2 * M_PI - 1e-3}) {
                SCOPED_TRACE(::testing::Message()
                             << "ratio " << place.ratio << " centre " << place.centre.x() << ", "
                             << place.centre.y() << " width " << width << " turn " << turn);
                const int side = 84;
                QImage ground = canvas::testing::blank(int(std::ceil(side * place.ratio)),
                                                       int(std::ceil(side * place.ratio)), 0xFF182028);
                ground.setDevicePixelRatio(place.ratio);
                canvas::Paint paint = strokePaint(width);
                paint.shader = sweep;
                const auto ring = [&](canvas::Canvas& c) {
                    c.translate(place.centre.x(), place.centre.y());
                    if (place.mirrored) {
                        c.scale(1, -1);
                    }
                    if (place.stretched) {
                        // Unequal scales make the ring an ellipse, so pixel angles kept for a pure
                        // turn and scale no longer apply.
                        c.scale(1.2, 0.85);
                    }
                    c.rotate(turn);
                    SoftRing::shadedGlowOf(c, paint, 26.76, 0.6);
                };
                const QImage byHand = canvas::testing::paintedOn(ground, false, ring);
                const QImage byMesh = canvas::testing::paintedOn(ground, true, ring);
                EXPECT_LE(canvas::testing::maxDifference(byHand, byMesh), 1);
            }
        }
    }
}

TEST(Streak, OutlinesAndRefusals) {
    // Room for four points; the six-point line below runs past it.
    Streak streak(4);
    const std::vector<QPointF> one{{0, 0}};
    EXPECT_FALSE(streak.build(one, 1, 2));
    EXPECT_TRUE(streak.path().isEmpty());
    const std::vector<QPointF> shortOne{{0, 0}, {1.5, 0}, {3, 0}};
    // Three points, but only 3 long at a width of 4: too short for its width. A refusal must also
    // leave the path empty, so nothing stale is drawn.
    EXPECT_FALSE(streak.build(shortOne, 3, 4));
    EXPECT_TRUE(streak.path().isEmpty());

    const std::vector<QPointF> same{{5, 5}, {5, 5}, {5, 5}};
    // Coinciding points have no direction. The normal must still be a unit vector, here (−1, 0),
    // and not the result of dividing by a zero length.
    streak.build(same, 3, 0);
    EXPECT_EQ(streak.normalAt(1), QPointF(-1, 0));

    const std::vector<QPointF> line{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
    ASSERT_TRUE(streak.build(line, 6, 4, 1, 0));  // only the first four points fit
    // The fourth point is at x = 30; those at 40 and 50 are dropped.
    EXPECT_NEAR(streak.path().bounds().right(), 30, 1e-9);
    EXPECT_NEAR(streak.path().bounds().height(), 4, 1e-9);  // no taper: full width to the end
    ASSERT_TRUE(streak.build(line, 4, 4, 0.5, 1));
    // Half the width is 2. The taper takes 1/3 off at the second of four points, leaving 1.333,
    // the widest place: the start is narrowed by 0.5 and the end runs to 0.
    EXPECT_NEAR(streak.path().bounds().top(), -2 * (1 - 1.0 / 3), 1e-9);
    EXPECT_TRUE(streak.path().contains(QPointF(0.01, 0.9)));
    // Beside the start the half-width is about 2 · 0.5 = 1, so 0.9 lies inside and 1.1 outside.
    EXPECT_FALSE(streak.path().contains(QPointF(0.01, 1.1)));
}

}  // namespace
}  // namespace zt::cosmetics
