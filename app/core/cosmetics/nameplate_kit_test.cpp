// The nameplate drawing kit: the smooth step either way round, the sampler's points (its last
// interval shorter, a single point for an empty range or a step that would never end), the noises'
// determinism and normalisation, even stops, glows that draw nothing, the pine's paths and the star
// field's survivors.

#include "core/cosmetics/nameplate_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;

TEST(NameplateKit, SmoothstepRisesOrFalls) {
    EXPECT_EQ(smoothstep(6.2, 2.4, 2.4), 1);
    EXPECT_EQ(smoothstep(6.2, 2.4, -10), 1);
    EXPECT_EQ(smoothstep(6.2, 2.4, 6.2), 0);
    EXPECT_EQ(smoothstep(6.2, 2.4, 9), 0);
    EXPECT_DOUBLE_EQ(smoothstep(0, 1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(smoothstep(0, 1, 0.25), 0.25 * 0.25 * 2.5);
    EXPECT_EQ(smoothstep(3, 3, 2.9), 0);
    EXPECT_EQ(smoothstep(3, 3, 3), 1);
}

TEST(NameplateKit, CurveSamplesUpToAndIncludingTheEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x0, x1, dx;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"last interval shorter", 0, 10, 4, {0, 4, 8, 10}},
        {"exact steps", 0, 6, 2, {0, 2, 4, 6}},
        {"empty range", 5, 5, 1, {5}},
        {"reversed range", 8, 2, 1, {2}},
        {"step 0", 0, 10, 0, {10}},
        {"negative step", 0, 10, -1, {10}},
        {"NaN step", 0, 10, nan, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = curve([](double x) { return 2 * x + 1; }, c.x0, c.x1, c.dx);
        ASSERT_EQ(points.size(), c.xs.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].x(), c.xs[i]);
            EXPECT_DOUBLE_EQ(points[i].y(), 2 * c.xs[i] + 1);
        }
    }
    // dx is added step by step, so the samples drift as sums do.
    const auto tenths = curve([](double) { return 0.0; }, 0, 1, 0.1);
    double x = 0;
    for (size_t i = 0; i + 1 < tenths.size(); ++i, x += 0.1) {
        EXPECT_EQ(tenths[i].x(), x);
    }
}

TEST(NameplateKit, SilhouetteClosesTheProfileDownToTheBase) {
    const canvas::Path path = silhouette({QPointF(0, 5), QPointF(10, 2), QPointF(20, 7)}, 30);
    EXPECT_EQ(path.bounds(), QRectF(0, 2, 20, 28));
    EXPECT_TRUE(silhouette({}, 10).isEmpty());
}

TEST(NameplateKit, NoisesAreDeterministicAndNormalised) {
    EXPECT_EQ(fbm(3, 1.7), fbm(3, 1.7));
    EXPECT_EQ(ridged(3, 1.7), ridged(3, 1.7));
    EXPECT_DOUBLE_EQ(fbm(9, 2.35, 1), noise1(9, 2.35));
    const double second = (0.5 * noise1(9, 2.35) + 0.25 * noise1(9 + 31, 2.35 * 2.07)) / 0.75;
    EXPECT_DOUBLE_EQ(fbm(9, 2.35, 2), second);
    const double n = 2 * noise1(4, 0.8) - 1;
    EXPECT_DOUBLE_EQ(ridged(4, 0.8, 1), (1 - std::abs(n)) * (1 - std::abs(n)));
    for (int i = 0; i < 2000; ++i) {
        const double x = i * 0.173 - 40;
        ASSERT_GE(fbm(11, x), 0);
        ASSERT_LT(fbm(11, x), 1);
        ASSERT_GE(ridged(11, x), 0);
        ASSERT_LE(ridged(11, x), 1);
    }
}

TEST(NameplateKit, EvenStops) {
    EXPECT_EQ(evenStops(2), (std::vector<double>{0, 1}));
    EXPECT_EQ(evenStops(3), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(evenStops(5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_TRUE(linear(QPointF(0, 0), QPointF(10, 0), {0xFF000000u, 0xFFFFFFFFu})->isValid());
    EXPECT_TRUE(radial(QPointF(0, 0), {0xFF000000u, 0x80FFFFFFu, 0u}, 4)->isValid());
}

TEST(NameplateKit, GlowsDrawNothingWhenInvisibleOrFlat) {
    struct Case {
        const char* name;
        std::function<void(canvas::Canvas&)> draw;
        int circles;
    };
    const Case cases[] = {
        {"alpha 0", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0x00FFFFFFu, 4); }, 0},
        {"radius 0", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 0); }, 0},
        {"faint but visible", [](canvas::Canvas& c) { softGlow(c, QPointF(5, 5), 0x01FFFFFFu, 4); }, 1},
        {"ellipse rx 0", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 0, 3); }, 0},
        {"ellipse ry 0", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 3, 0); }, 0},
        {"ellipse", [](canvas::Canvas& c) { ellipseGlow(c, QPointF(5, 5), 0xFFFFFFFFu, 6, 3); }, 1},
    };
    for (const Case& c : cases) {
        CallLogCanvas log;
        c.draw(log);
        EXPECT_EQ(log.count(QStringLiteral("drawCircle")), c.circles) << c.name;
        EXPECT_EQ(log.saveCount(), 1) << c.name;
    }
    // A given paint keeps the shader and its own blend.
    canvas::Paint additive;
    additive.blendMode = canvas::BlendMode::Plus;
    CallLogCanvas log;
    softGlow(log, QPointF(0, 0), 0xFFFF8800u, 5, &additive);
    ASSERT_NE(additive.shader, nullptr);
    EXPECT_EQ(log.calls().back().blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(log.calls().back().bounds, QRectF(-5, -5, 10, 10));
}

TEST(NameplateKit, BlurredDrawsInsideOneBlurLayerGrownByThreeSigmas) {
    CallLogCanvas log;
    blurred(
        log, QRectF(10, 10, 20, 20), [&log] { log.drawCircle(QPointF(20, 20), 4, canvas::Paint()); }, 2, 3,
        canvas::BlendMode::Plus);
    ASSERT_EQ(log.calls().size(), 3u);
    EXPECT_EQ(log.calls()[0].name, u"saveLayer");
    EXPECT_EQ(log.calls()[0].bounds, QRectF(1, 1, 38, 38));
    EXPECT_EQ(log.calls()[0].blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(log.calls()[1].name, u"drawCircle");
    EXPECT_EQ(log.saveCount(), 1);
}

TEST(NameplateKit, PineDrawsTrunkTiersAndOnlyWithSnowTheCaps) {
    const canvas::Paint green = canvas::Paint::fill(0xFF103020u);
    const canvas::Paint white = canvas::Paint::fill(0xFFFFFFFFu);
    CallLogCanvas bare;
    pine(bare, QPointF(50, 100), 40, green, 7);
    ASSERT_EQ(bare.calls().size(), 2u);
    EXPECT_EQ(bare.calls()[0].name, u"drawRect");
    EXPECT_EQ(bare.calls()[1].name, u"drawPath");
    for (const auto& call : bare.calls()) {
        EXPECT_EQ(call.color, green.color);
    }
    // The top tier's apex is at the full height.
    EXPECT_NEAR(bare.calls()[1].bounds.top(), 60, 1e-9);
    CallLogCanvas snowy;
    pine(snowy, QPointF(50, 100), 40, green, 7, &white);
    ASSERT_EQ(snowy.calls().size(), 3u);
    EXPECT_EQ(snowy.calls()[2].color, white.color);
}

TEST(NameplateKit, StarfieldKeepsStarsAwayFromTheAvoidedArea) {
    const QRectF area(0, 0, 300, 60);
    const QRectF avoid(224, 6, 76, 48);
    auto stars = [&](int count, const std::function<double(QPointF)>& where) {
        CallLogCanvas log;
        starfield(log, area, avoid, count, 40, 1, 0.015, where);
        return log.named(QStringLiteral("drawCircle"));
    };
    EXPECT_TRUE(stars(0, {}).empty());
    EXPECT_TRUE(stars(200, [](QPointF) { return -0.1; }).empty());
    // With every star allowed, exactly those outside the avoided area grown by 2 px remain (a glow
    // is a circle too, drawn with a shader).
    int outside = 0;
    for (int i = 0; i < 200; ++i) {
        const QPointF p(300 * hash01(40, i), 60 * hash01(41, i));
        const bool inside = p.x() >= 222 && p.x() < 302 && p.y() >= 4 && p.y() < 56;
        outside += inside ? 0 : 1;
    }
    int plain = 0;
    for (const auto& call : stars(200, [](QPointF) { return 1.0; })) {
        plain += call.shader ? 0 : 1;
        EXPECT_FALSE(QRectF(222, 4, 80, 52).contains(call.bounds.center()));
    }
    EXPECT_EQ(plain, outside);
    int noWhere = 0;
    for (const auto& call : stars(200, {})) {
        noWhere += call.shader ? 0 : 1;
    }
    EXPECT_EQ(noWhere, outside);
}

}  // namespace
}  // namespace zt::cosmetics
