/*
 * Checks the plates a registry hands out against a table of values, then the ink landscape plate
 * in detail. Layout, timing and draw order are read from a call log canvas; what colour reaches
 * the paper is read from a raster canvas. The mist bands depend on rasters kept outside the plate,
 * so a test that needs them paints once to ask for them, drains the pending work and paints again.
 * Most frames use t = 15, when the crane is away and the log holds just the bands, the near range
 * and the seal.
 */
#include "core/cosmetics/nameplates_more_b.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "core/cosmetics/nameplates_meadow.h"
#include "core/cosmetics/nameplates_neon.h"
#include "core/cosmetics/nameplates_reef.h"
#include "core/cosmetics/nameplates_village.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

// Tells the mist from other rectangle fills by its image shader, keeping the order of drawing: the
// high band comes first, the low one second.
std::vector<canvas::CanvasCall> bandFills(const canvas::CallLogCanvas& log) {
    std::vector<canvas::CanvasCall> out;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawRect"))) {
        if (call.shader == canvas::Shader::Kind::Image) {
            out.push_back(call);
        }
    }
    return out;
}

TEST(CollectionPlates, TheRegistryMakesEachWithItsTableValues) {
    const struct {
        const char* id;
        const char* key;
        canvas::Color calm;
        double strength;
        bool dark;
        bool layered;
        double still;
        canvas::Color ink;
        canvas::Color muted;
    } cases[] = {
        {"nameplate.cloudsea", "SeaOfCloudsPlate", 0xFFEFF3FAu, 0.82, false, false, 2.4, 0xFF1E1A2Cu,
         0xFF4A4458u},
        {"nameplate.dragonhide", "DragonhidePlate", 0xFF04120Eu, 0.7, true, true, 2.4, 0xFFF8F5FFu,
         0xFFD2CCE6u},
        {"nameplate.inkpeaks", "InkPeaksPlate", 0xFFF2EFE6u, 0.85, false, false, 15, 0xFF1A1A1Au,
         0xFF4A4740u},
        {"nameplate.village", "WinterVillagePlate", 0xFF0C1428u, 0.7, true, true, 2.4, 0xFFF8F5FFu,
         0xFFD2CCE6u},
        {"nameplate.neonalley", "NeonAlleyPlate", 0xFF0B0915u, 0.7, true, true, 2.4, 0xFFF8F5FFu,
         0xFFD2CCE6u},
        {"nameplate.reef", "SunkenReefPlate", 0xFF052530u, 0.7, true, true, 2.4, 0xFFF8F5FFu, 0xFFD2CCE6u},
        {"nameplate.meadow", "SummerMeadowPlate", 0xFFFAF2E2u, 0.82, false, false, 2.4, 0xFF1E1A2Cu,
         0xFF4A4458u},
    };
    // Every value is compared exactly, doubles too, since the plates should return the same
    // constants the table spells out.
    for (const auto& c : cases) {
        const auto art = nameplateArtFor(QString::fromLatin1(c.id));
        ASSERT_NE(art, nullptr) << c.id;
        // `art` is still alive here, so the second plate cannot reuse its address, and different
        // pointers prove different objects.
        EXPECT_NE(art, nameplateArtFor(QString::fromLatin1(c.id))) << c.id;  // a new plate each time
        EXPECT_EQ(art->cacheKey(), QLatin1String(c.key));
        EXPECT_EQ(art->calm(), c.calm) << c.id;
        EXPECT_EQ(art->calmStrength(), c.strength) << c.id;
        EXPECT_EQ(art->isDark(), c.dark) << c.id;
        EXPECT_EQ(art->layered(), c.layered) << c.id;
        EXPECT_EQ(art->stillTime(), c.still) << c.id;
        EXPECT_EQ(art->ink(), c.ink) << c.id;
        EXPECT_EQ(art->inkMuted(), c.muted) << c.id;
    }
    // The temporary plate lives to the end of the full expression, so the cast pointer is still
    // valid when it is compared.
    EXPECT_NE(dynamic_cast<InkPeaksPlate*>(nameplateArtFor(QStringLiteral("nameplate.inkpeaks")).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<SunkenReefPlate*>(nameplateArtFor(QStringLiteral("nameplate.reef")).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<SummerMeadowPlate*>(nameplateArtFor(QStringLiteral("nameplate.meadow")).get()),
              nullptr);
}

TEST(InkPeaks, TheMistDriftsAtItsSpeedsAndOnlyTheBandsWaitForTheirRasters) {
    // Start with no rasters, or the first frame below could find bands left by an earlier test and
    // draw them.
    zt::cosmetics::testing::freshImages();
    for (const double h : {64.0, 100.0}) {
        InkPeaksPlate art;
        const PlateShape shape = plate(300, h);
        canvas::CallLogCanvas first;
        art.paintMoving(first, shape, 15);
        EXPECT_TRUE(bandFills(first).empty());
        // These two are there in the very first frame, so a plate without its mist still shows its
        // foreground.
        EXPECT_EQ(first.count(QStringLiteral("drawImageRect")), 2);  // the near range and the seal
        review::drainSprites();
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, 15);
        const auto fills = bandFills(log);
        ASSERT_EQ(fills.size(), 2u);
        const double s = shape.scale();
        // The drift sits in the canvas transform, not in the rectangle. At 15 s, 24 and 39 units
        // mean 1.6 and 2.6 units a second from a start at zero, each unit being the shape's scale.
        EXPECT_NEAR(fills[0].transform.dx(), 24 * s, 1e-9) << h;
        EXPECT_NEAR(fills[1].transform.dx(), 39 * s, 1e-9) << h;
        // Both bands start at the name side: the high one at 0.4 h, the low one at 0.62 h.
        EXPECT_NEAR(fills[0].bounds.left() + fills[0].transform.dx(), artFrom(shape), 1e-9);
        // The tops are read without the transform, as the drift is sideways only.
        EXPECT_NEAR(fills[0].bounds.top(), 0.4 * h, 1e-9);
        EXPECT_NEAR(fills[1].bounds.top(), 0.62 * h, 1e-9);
        // Two bands bound to one image would mean their raster keys collide, and both would show
        // the same mist.
        EXPECT_NE(art.highMist().boundImage(), art.lowMist().boundImage());
    }
}

TEST(InkPeaks, TheCraneFliesTheFirstTenSecondsOfEveryTwentyFour) {
    InkPeaksPlate art;
    const PlateShape shape = plate(300, 64);
    // Time is folded into 0 to 24 s, negative values included: 24.5 becomes 0.5 and −20 becomes 4,
    // both in flight, while −5 becomes 19 and is not. At 9.99 the flight still runs, but the bird
    // has shrunk too small to be drawn.
    const struct {
        double t;
        bool crane;
    } cases[] = {{15, false}, {0, true},     {3, true},    {9.0, true}, {9.99, false},
                 {10, false}, {23.9, false}, {24.5, true}, {-20, true}, {-5, false}};
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, c.t);
        // The near range and the seal arrive as images, which leaves path calls to the crane.
        EXPECT_EQ(log.count(QStringLiteral("drawPath")) > 0, c.crane) << c.t;
    }
}

TEST(InkPeaks, TheCranesHeadKeepsItsCrownInBoundsAndItsCheekForLargeBirds) {
    // The widths follow max(0.04 · size, 1.2 · scale): size 20 gives 0.8 and is raised to 1.2,
    // size 200 gives 8, and size 30 at scale 1.6 gives 1.2, raised to 1.92. The third oval, the
    // cheek, is there at size 41 but not yet at 40.
    const struct {
        double size;
        double scale;
        int ovals;
        double crownWidth;
    } cases[] = {{20, 1, 2, 1.2}, {40, 1, 2, 1.6}, {41, 1, 3, 1.64}, {200, 1, 3, 8}, {30, 1.6, 2, 1.92}};
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        InkPeaksPlate::crane(log, QPointF(100, 30), c.size, 0.3, 0, c.scale);
        const auto ovals = log.named(QStringLiteral("drawOval"));
        ASSERT_EQ(int(ovals.size()), c.ovals) << c.size;
        // The crown has to stay the last oval drawn, since it is found by its place in the log.
        const QRectF crown = ovals.back().bounds;
        EXPECT_NEAR(crown.width(), c.crownWidth, 1e-9) << c.size;
        EXPECT_GE(crown.height(), 0.022 * c.size - 1e-9);
        EXPECT_LE(crown.height(), 0.05 * c.size + 1e-9);
        // The crane must undo each save it makes, or its transform would leak into whatever is
        // drawn next.
        EXPECT_EQ(log.saveCount(), 1);
    }
}

TEST(InkPeaks, TheSealKeepsClearOfTheButtons) {
    // Up to a width of 150 the buttons get no room and the minimum gap of 3 applies; from 260 on
    // the full 82 is kept free.
    const struct {
        double w;
        double gap;  // between the seal's right edge and the plate's
    } cases[] = {{120, 3}, {150, 3}, {260, 82}, {600, 82}};
    for (const auto& c : cases) {
        const PlateShape shape = plate(c.w, 64);
        const QRectF square = InkPeaksPlate::sealSquare(shape);
        EXPECT_NEAR(c.w - square.right(), c.gap, 1e-9) << c.w;
        EXPECT_NEAR(square.width(), 0.15 * 64, 1e-9);
        EXPECT_NEAR(square.top(), 0.68 * 64, 1e-9);
        InkPeaksPlate art;
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, 15);
        // The seal's raster reaches 3 beyond the square on each side. It is the last image of the
        // frame, so it lies above the near range.
        EXPECT_EQ(log.named(QStringLiteral("drawImageRect")).back().bounds, square.adjusted(-3, -3, 3, 3));
    }
}

TEST(InkPeaks, RangesAreOnlyPaperOnTheNameSide) {
    for (const double w : {200.0, 300.0, 600.0}) {
        const PlateShape shape = plate(w, 64);
        for (const InkPeaksPlate::Range& range : {InkPeaksPlate::kFar, InkPeaksPlate::kNearest}) {
            // The ground is the plate's own paper, so a wash that fades into paper leaves no
            // difference to measure.
            QImage image = canvas::testing::blank(int(w), 64, InkPeaksPlate::kPaper.premultiplied());
            {
                // The inner block ends the canvas before the image is read.
                canvas::RasterCanvas c(image);
                InkPeaksPlate::range(c, shape, range, range.seed == 1040);
            }
            const QRgb paper = InkPeaksPlate::kPaper.argb;
            int inked = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < int(w); ++x) {
                    const QRgb p = image.pixel(x, y);
                    const int d =
                        std::max({std::abs(qRed(p) - qRed(paper)), std::abs(qGreen(p) - qGreen(paper)),
                                  std::abs(qBlue(p) - qBlue(paper))});
                    // Tests pixels whose right edge is at or before `artFrom`, columns 0 to 35 at
                    // width 200. One step of difference is allowed for rounding. Columns between
                    // the two margins belong to the fade and are not judged.
                    if (x + 1 <= artFrom(shape)) {
                        ASSERT_LE(d, 1) << w << " range " << range.seed << " at " << x << "," << y;
                    } else if (x >= artTo(shape)) {
                        // A difference above 8 counts as ink, well clear of rounding, so a range
                        // that draws nothing cannot pass.
                        inked += d > 8 ? 1 : 0;
                    }
                }
            }
            EXPECT_GT(inked, 0) << w << " range " << range.seed;
        }
    }
    // Peaks on the name side stand lower than those at the right end.
    const PlateShape shape = plate(600, 64);
    // Heights are measured upwards from the near range's foot line, 0.88 · 64 = 56.32, because y
    // grows downwards. The outer quarters of the plate are compared: 0 to 150 against 450 to 600.
    double left = 0;
    double right = 0;
    for (double x = 0; x < 150; x += 1) {
        left = std::max(left, 0.88 * 64 - InkPeaksPlate::ridge(shape, InkPeaksPlate::kNear, x));
    }
    for (double x = 450; x < 600; x += 1) {
        right = std::max(right, 0.88 * 64 - InkPeaksPlate::ridge(shape, InkPeaksPlate::kNear, x));
    }
    EXPECT_LT(left, 0.6 * right);
}

}  // namespace
}  // namespace zt::cosmetics
