// The gold, galaxy and neon borders: the neon tubes' hum and flicker, the gold rims, ruby, twinkle
// and laurel cache, the galaxy band's edges, and their registry rows; and every border that lays
// still parts from images, drawn on after a change against a fresh one. Frames as such are checked
// by the cosmetics smoke table.

#include "core/cosmetics/borders/band_borders.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>

#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

double hum(double t, double phase) {
    return 0.72 + 0.28 * std::sin(2 * M_PI * 0.55 * t + phase);
}

bool inWindow(double t) {
    const double x = std::fmod(t, 4.7);
    return x > 3.55 && x < 3.95;
}

TEST(NeonBorder, TubesHumAndFlickerInTheirWindowsOnly) {
    int dark = 0, humming = 0;
    for (int i = 0; i < 26 * 47 * 3; ++i) {
        const double t = (i + 0.5) / 26.0;  // one sample inside every 1/26 s step
        for (double phase : {0.0, M_PI}) {
            const double l = NeonBorder::lit(t, phase);
            if (!inWindow(t)) {
                EXPECT_DOUBLE_EQ(l, hum(t, phase)) << t;
                EXPECT_GE(l, 0.44) << t;
            } else if (l == 0.22) {
                ++dark;
            } else {
                EXPECT_DOUBLE_EQ(l, hum(t, phase)) << t;
                ++humming;
            }
        }
        // The inner tube runs 0.8 s ahead: its windows never meet the outer tube's.
        EXPECT_FALSE(inWindow(t) && inWindow(t + 0.8)) << t;
        EXPECT_FALSE(NeonBorder::lit(t, 0) == 0.22 && NeonBorder::lit(t + 0.8, M_PI) == 0.22) << t;
    }
    // Within the windows the tubes jump between dark and their hum from step to step.
    EXPECT_GT(dark, 0);
    EXPECT_GT(humming, 0);
    // The window's edges are open.
    EXPECT_DOUBLE_EQ(NeonBorder::lit(3.55, 0), hum(3.55, 0));
    EXPECT_DOUBLE_EQ(NeonBorder::lit(3.95, 0), hum(3.95, 0));
}

TEST(NeonBorder, TubeRadiiSitEitherSideOfTheRing) {
    for (double r : {16.0, 54.0}) {
        NeonBorder neon;
        neon.ensure(r);
        const RingMetrics m(r);
        EXPECT_DOUBLE_EQ(neon.outerR(), m.ring() + 0.34 * m.width);
        EXPECT_DOUBLE_EQ(neon.innerR(), m.ring() - 0.4 * m.width);
    }
}

TEST(GoldBorder, RimsAndStemKeepTheirLeastWidths) {
    struct Case {
        double radius, outer, inner, stem;
    };
    const RingMetrics big(54);
    const Case cases[] = {
        {8, 0.5, 0.5, 0.6},  // width 1.8: every floor holds
        {54, 0.16 * big.width, 0.14 * big.width, 0.22 * big.width},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        GoldBorder gold;
        gold.ensure(c.radius);
        EXPECT_DOUBLE_EQ(gold.outerRimWidth(), c.outer);
        EXPECT_DOUBLE_EQ(gold.innerRimWidth(), c.inner);
        EXPECT_DOUBLE_EQ(gold.stemWidth(), c.stem);
    }
}

TEST(GoldBorder, RubyIsARhombusWithItsTopFacet) {
    GoldBorder gold;
    gold.ensure(54);
    const double k = 0.95 * RingMetrics(54).width;
    const QRectF gem = gold.gemPath().bounds();
    EXPECT_NEAR(gem.left(), -0.8 * k, 1e-9);
    EXPECT_NEAR(gem.right(), 0.8 * k, 1e-9);
    EXPECT_NEAR(gem.top(), -k, 1e-9);
    EXPECT_NEAR(gem.bottom(), k, 1e-9);
    const QRectF facet = gold.gemFacet().bounds();
    EXPECT_NEAR(facet.top(), -0.85 * k, 1e-9);
    EXPECT_NEAR(facet.bottom(), 0.1 * k, 1e-9);
    EXPECT_NEAR(facet.width(), 0.9 * k, 1e-9);
}

TEST(GoldBorder, TwinkleIsDarkAtItsCycleStartAndSkippedWhileFaint) {
    EXPECT_EQ(GoldBorder::twinkle(0), 0);
    EXPECT_EQ(GoldBorder::twinkle(2.7), 0);
    EXPECT_EQ(GoldBorder::twinkle(0.02 * 2.7), 0);  // sin² ≈ 0.004
    EXPECT_DOUBLE_EQ(GoldBorder::twinkle(1.35), 1);
    // A frame at the cycle's start draws one sparkle (the glint star), mid-cycle two.
    auto sparkles = [](double t) {
        GoldBorder gold;
        canvas::CallLogCanvas log;
        gold.paintFront(log, QPointF(100, 100), 54, t);
        int paths = 0;
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawPath"))) {
            paths += call.color.alpha() > 0 && call.color.red() == 255 && call.color.green() == 255 &&
                     call.color.blue() == 255;
        }
        return paths;
    };
    EXPECT_EQ(sparkles(1.35) - sparkles(0), 1);
}

TEST(GoldBorder, LaurelIsBuiltOncePerRadiusAndBackIsStill) {
    GoldBorder gold;
    canvas::CallLogCanvas log;
    for (double t : {0.0, 0.5, 3.0}) {
        gold.paintFront(log, QPointF(60, 60), 24, t);
    }
    EXPECT_EQ(gold.laurelBuilds(), 1);
    gold.paintFront(log, QPointF(60, 60), 54, 0);
    EXPECT_EQ(gold.laurelBuilds(), 2);

    auto back = [&](double t) {
        canvas::CallLogCanvas c;
        gold.paintBack(c, QPointF(60, 60), 54, t);
        std::vector<QString> calls;
        for (const canvas::CanvasCall& call : c.calls()) {
            calls.push_back(
                QStringLiteral("%1 %2 %3").arg(call.name).arg(call.color.argb).arg(call.strokeWidth));
        }
        return calls;
    };
    EXPECT_FALSE(back(0).empty());
    EXPECT_EQ(back(0), back(7.3));
}

// The leaf highlights coloured over coverages kept per place are the very fills of the canvas: through
// the pixel cases (radii, ratios, sub-pixel places, a radius change and a step back, so a place kept
// from before shows), and through a loop of the clock at one place, where only their colours change.
TEST(GoldBorder, HighlightsLaidFromKeptCoveragesAreTheCanvasFills) {
    GoldBorder onPixels;
    const auto fresh = [] { return std::make_unique<GoldBorder>(); };
    testing::expectPixelFramesAreCanvasFrames(onPixels, fresh, 0, [&onPixels] {
        EXPECT_GE(onPixels.highlightPlaces(), 1);
        EXPECT_LE(onPixels.highlightPlaces(), PixelLayer::kPlaces);
    });
    const int laid = onPixels.highlightsLaid();
    EXPECT_GE(laid, 2 * int(testing::pixelCases().size()) - 4);  // not a frame drawn the slow way

    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (int step = 0; step < 80; ++step) {
            const double t = 40 + step / 30.0;  // more than a cycle of every highlight's pulse
            const std::unique_ptr<GoldBorder> reference = fresh();
            reference->setDrawsOnPixels(false);
            const QPointF offset(0.37, 0.81);
            EXPECT_EQ(testing::largestDifference(testing::borderFrame(*reference, 24, ratio, offset, t),
                                                 testing::borderFrame(onPixels, 24, ratio, offset, t)),
                      0)
                << "ratio " << ratio << " t " << t;
        }
    }
    EXPECT_GE(onPixels.highlightsLaid() - laid, 2 * 3 * 80);
}

TEST(GalaxyBorder, BandStartsAtTheGapAndIsWiderThanTheRing) {
    for (double r : {16.0, 24.0, 54.0, 120.0}) {
        SCOPED_TRACE(r);
        GalaxyBorder galaxy;
        galaxy.ensure(r);
        const RingMetrics m(r);
        EXPECT_DOUBLE_EQ(galaxy.bandWidth(), 1.45 * m.width);
        EXPECT_NEAR(galaxy.bandRadius() - galaxy.bandWidth() / 2, r + m.gap, 1e-9);
        EXPECT_NEAR(galaxy.bandRadius() + galaxy.bandWidth() / 2, r + m.gap + 1.45 * m.width, 1e-9);
    }
}

// The band coloured pixel by pixel over its turned coverage, and the soft clouds laid from images at a
// quarter of a device pixel, against the same frames drawn through the canvas.
TEST(GalaxyBorder, FramesOnDevicePixelsAreTheCanvasFrames) {
    GalaxyBorder onPixels;
    testing::expectPixelFramesAreCanvasFrames(onPixels, [] { return std::make_unique<GalaxyBorder>(); }, 4);
}

TEST(BandBorders, RegistryRowsMakeThePainters) {
    EXPECT_TRUE(std::dynamic_pointer_cast<GoldBorder>(borderArtFor(QStringLiteral("border.gold"))));
    EXPECT_TRUE(std::dynamic_pointer_cast<GalaxyBorder>(borderArtFor(QStringLiteral("border.galaxy"))));
    EXPECT_TRUE(std::dynamic_pointer_cast<NeonBorder>(borderArtFor(QStringLiteral("border.neon"))));
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.gold"))->stillTime(), 0.35);
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.galaxy"))->stillTime(), 1.0);
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.neon"))->stillTime(), 1.2);
}

}  // namespace
}  // namespace zt::cosmetics

namespace zt::cosmetics {
namespace {

// One border through a run of radii, device scales, places and times (a jump, a step back) against a
// fresh border at each step: the images its still parts are laid from follow every change.
TEST(BandBorders, ABorderDrawnOnAfterAnyChangeShowsWhatAFreshOneDraws) {
    struct Step {
        double radius;
        double ratio;
        QPointF centre;
        double t;
        bool headwear;  // a keep-clear region moves the bulbs and clusters
    };
    const Step steps[] = {
        {24, 1, {50, 50}, 1.0, false},   {24, 1, {50.3, 49.8}, 1.033, false},
        {54, 1, {50, 50}, 1.067, false}, {24, 2, {50.6, 50.2}, 5.3, false},
        {16, 2, {50, 50}, 2.1, true},    {24, 1, {50, 50}, 1.0, true},
        {24, 1, {50, 50}, 37.45, false},
    };
    for (const char* id :
         {"border.fairylights", "border.frost", "border.storm", "border.aurora", "border.neon",
          "border.jackolantern", "border.galaxy", "border.gold", "border.sweetheart", "border.sakura"}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<AvatarArt> kept = borderArtFor(QString::fromLatin1(id));
        ASSERT_NE(kept, nullptr);
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message()
                         << "r " << step.radius << " @" << step.ratio << " t " << step.t);
            const auto paint = [&](AvatarArt& art) {
                art.room = step.headwear ? cosmetics::testing::wedge(step.radius, -2.2, -0.9) : nullptr;
                const int side = int(std::ceil(2 * (step.radius + AvatarArt::reachBeyond(step.radius)))) + 40;
                QImage image(int(side * step.ratio), int(side * step.ratio),
                             QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(step.ratio);
                image.fill(0);
                canvas::RasterCanvas canvas(image);
                const QPointF centre = step.centre + QPointF(side / 2.0 - 50, side / 2.0 - 50);
                art.paintBack(canvas, centre, step.radius, step.t);
                art.paintFront(canvas, centre, step.radius, step.t);
                art.paintOrnaments(canvas, centre, step.radius, step.t);
                canvas.end();
                return image;
            };
            const std::shared_ptr<AvatarArt> fresh = borderArtFor(QString::fromLatin1(id));
            EXPECT_EQ(canvas::testing::maxDifference(paint(*kept), paint(*fresh)), 0);
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
