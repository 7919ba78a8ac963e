#include "core/cosmetics/nameplates_sky.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <map>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

// The centres of the circles a field drew (glows and cores share them).
std::vector<QPointF> centres(const canvas::CallLogCanvas& log) {
    std::vector<QPointF> out;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
        out.push_back(call.transform.map(call.bounds.center()));
    }
    return out;
}

struct Field {
    int seed;
    int count;
    double depth;
    double start;
};

// The four fields of the night plates.
constexpr Field kFields[] = {
    {610, 10, 0.5, 0.25}, {620, 14, 1.0, 0.25}, {640, 8, 0.5, 0.3}, {680, 8, 0.45, 0.35}};

TEST(Twinkles, NoCentreInTheButtonsCornerNorLeftOfTheStart) {
    const PlateShape shapes[] = {plate(120, 40), plate(300, 64), plate(600, 64), plate(800, 100)};
    int drawn = 0;
    for (const Field& f : kFields) {
        Twinkles field(f.seed, f.count, f.depth);
        for (const PlateShape& shape : shapes) {
            const QRectF grown = shape.controls().adjusted(-4, -4, 4, 4);
            for (double t = 0; t < 40; t += 0.37) {
                canvas::CallLogCanvas log;
                field.paint(log, shape, t, f.start);
                for (const QPointF& c : centres(log)) {
                    ++drawn;
                    EXPECT_FALSE(grown.contains(c)) << f.seed << " at " << c.x() << "," << c.y();
                    EXPECT_GE(c.x(), f.start * shape.width() - 1e-9);
                    EXPECT_LE(c.y(), f.depth * shape.height());
                }
            }
        }
    }
    EXPECT_GT(drawn, 100);
}

TEST(Twinkles, SomeCentresFallInTheCornerAndAreSkipped) {
    // On a short plate most of the field lies in the buttons' corner: the skip is what keeps it dark.
    const Twinkles field(620, 14, 1.0);
    const PlateShape shape = plate(120, 40);
    int inside = 0;
    for (int i = 0; i < field.count; ++i) {
        inside += Twinkles::inButtons(shape, field.position(shape, i, 0.25)) ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    // Left and top edges count as inside, right and bottom ones do not.
    const QRectF k = shape.controls();
    EXPECT_TRUE(Twinkles::inButtons(shape, QPointF(k.left() - 4, k.top() - 4)));
    EXPECT_FALSE(Twinkles::inButtons(shape, QPointF(k.right() + 4, k.center().y())));
    EXPECT_FALSE(Twinkles::inButtons(shape, QPointF(k.center().x(), k.bottom() + 4)));
}

TEST(Twinkles, StartThirtyFivePercentOnThreeHundredLeavesTheFirstHundredAndFiveDark) {
    const Twinkles field(680, 8, 0.45);
    for (int i = 0; i < field.count; ++i) {
        EXPECT_GE(field.position(plate(300, 64), i, 0.35).x(), 105.0);
    }
}

TEST(Twinkles, EqualTimesPaintEqualPicturesAndBrightnessStaysInRange) {
    Twinkles field(640, 8, 0.5);
    const PlateShape shape = plate(600, 64);
    for (const double t : {0.0, 1.3, 77.7}) {
        QImage a = canvas::testing::blank(600, 64);
        QImage b = canvas::testing::blank(600, 64);
        {
            canvas::RasterCanvas c(a);
            field.paint(c, shape, t, 0.3);
        }
        {
            canvas::RasterCanvas c(b);
            field.paint(c, shape, t, 0.3);
        }
        EXPECT_TRUE(canvas::testing::sameBytes(a, b));
        for (int i = 0; i < field.count; ++i) {
            const double v = field.brightness(i, t);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
    }
    // At t = 0 each twinkle shows the noise at phase 3.1i.
    EXPECT_DOUBLE_EQ(field.brightness(2, 0), std::clamp(1.5 * (noise1(642, 6.2) - 0.3), 0.0, 1.0));
}

// The fields' glows, blended by hand on a raster canvas and laid before the cores, agree with drawing
// each glow and core in turn, on the plates that show a field over little else.
TEST(Twinkles, GlowsLaidByHandHaveThePixelsOfDrawingThem) {
    const std::vector<zt::testing::LayerCase> cases = {{600, 64, 2, {0, 0}, 1.0},
                                                       {300, 64, 1, {0.5, 0.25}, 12.4},
                                                       {300, 64, 1.5, {0.3, 0.7}, 2.4},
                                                       {800, 100, 1, {0, 0}, 77.7}};
    zt::testing::expectLaidAsDrawn<NebulaDriftPlate>(cases, 3);
}

// The synthwave's moving layer lays its grid lines by hand (and its twinkles' glows): within a few
// levels of drawing each line in turn (the rows a line covers in part round apart by up to 6 at
// ratio 1, where its core is under a pixel thick), with lines near the horizon crossing, at whole and
// fractional ratios and places; through the plate's rounded clip over a coloured ground, whose edge
// pixels the composed grid meets once rather than line by line, within 8.
TEST(Synthwave, GridLaidByHandHasThePixelsOfDrawingIt) {
    const std::vector<zt::testing::LayerCase> cases = {{600, 64, 2, {0, 0}, 1.0},
                                                       {300, 64, 1, {0.5, 0.25}, 12.4},
                                                       {300, 64, 1.5, {0.3, 0.7}, 2.4},
                                                       {300, 64, 1.25, {0.5, 0.5}, 5.1},
                                                       {800, 100, 1, {0, 0}, 77.7}};
    zt::testing::expectLaidAsDrawn<SynthwavePlate>(cases, 6);
    zt::testing::expectClippedAsDrawn<SynthwavePlate>(cases, 8);
}

// The radius of the cores, by twinkle position across the plate (x / w), at a height.
std::map<int, double> coreRadii(double h) {
    Twinkles field(620, 14, 1.0);
    const PlateShape shape = plate(2000, h);
    std::map<int, double> out;
    for (double t = 0; t < 20; t += 0.5) {
        canvas::CallLogCanvas log;
        field.paint(log, shape, t, 0.25);
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            if (!call.shader) {
                out[int(std::lround(call.transform.map(call.bounds.center()).x() / 2000 * 1e6))] =
                    call.bounds.width() / 2;
            }
        }
    }
    return out;
}

TEST(Twinkles, SizesStopShrinkingAtThirtyTwoAndGrowingAtOneHundredTwentyEightHigh) {
    for (const auto& [low, high] : {std::pair{32.0, 24.0}, std::pair{128.0, 160.0}}) {
        const auto a = coreRadii(low);
        const auto b = coreRadii(high);
        int compared = 0;
        for (const auto& [x, r] : a) {
            if (b.count(x)) {
                EXPECT_NEAR(r, b.at(x), 1e-9);
                ++compared;
            }
        }
        EXPECT_GT(compared, 3);
    }
    // Between the clamps the size follows the height.
    EXPECT_GT(coreRadii(96).begin()->second, coreRadii(64).begin()->second);
}

TEST(AuroraVeil, WithoutItsCurtainsItDrawsTheLandAndTwinklesThenTheCurtainsArrive) {
    AuroraVeilPlate art;
    const PlateShape shape = plate(331, 61, 1);  // a size no other test asks for
    canvas::CallLogCanvas first;
    art.paintMoving(first, shape, 2.4);
    EXPECT_EQ(first.count(QStringLiteral("drawVertices")), 0);
    EXPECT_EQ(first.count(QStringLiteral("drawImageRect")), 1);  // the land over the (absent) curtains
    review::drainSprites();
    canvas::CallLogCanvas later;
    art.paintMoving(later, shape, 2.4);
    ASSERT_EQ(later.count(QStringLiteral("drawVertices")), 1);
    const canvas::CanvasCall mesh = later.named(QStringLiteral("drawVertices")).front();
    EXPECT_EQ(mesh.vertexMode, canvas::BlendMode::Modulate);
    EXPECT_EQ(mesh.vertexCount, 2 * (int(std::ceil(331 / 8.0)) + 1));
    // The mask erases with a destination-in fill after the mesh and before the land.
    const auto& calls = later.calls();
    const auto at = [&](const QString& name) {
        return std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.name == name; }) -
               calls.begin();
    };
    const auto mask = std::find_if(calls.begin(), calls.end(),
                                   [](const auto& c) { return c.blendMode == canvas::BlendMode::DstIn; });
    ASSERT_NE(mask, calls.end());
    EXPECT_LT(at(QStringLiteral("drawVertices")), mask - calls.begin());
    EXPECT_LT(mask - calls.begin(), at(QStringLiteral("drawImageRect")));
}

TEST(AuroraVeil, TheMeshSamplesTheSpriteInImagePixels) {
    AuroraVeilPlate art;
    const PlateShape shape = plate(203, 57, 2);
    canvas::CallLogCanvas warm;
    art.paintMoving(warm, shape, 0);
    review::drainSprites();
    canvas::CallLogCanvas log(2, true);
    art.paintMoving(log, shape, 0);  // sway 0: the window starts at 0.175 w
    const canvas::Vertices mesh = *log.named(QStringLiteral("drawVertices")).front().vertices;
    EXPECT_NEAR(mesh.textureCoordinates()[0].x(), 0.175 * 203 * 2, 1e-9);
    EXPECT_NEAR(mesh.textureCoordinates()[1].y(), 57 * 2, 1e-9);
    EXPECT_NEAR(mesh.positions().back().x(), 203, 1e-9);  // the last column is pinned to the edge
}

// On a raster canvas whose pixels take the sprite's texels one to one, the curtains are sampled and
// masked by hand; a recording draws the mesh and the mask. Both agree within a rounding step at every
// sub-pixel place and time, the sprite scrolled to either end (where it clamps) included. The land,
// stretched onto the plate's pixels once and laid from there, agrees with stretching it at each draw,
// on a plate whose height is not whole pixels (a World card's) too, and through the plate's rounded
// clip there.
TEST(AuroraVeil, TheLaidCurtainsHaveThePixelsOfDrawingThem) {
    const std::vector<zt::testing::LayerCase> cases = {
        {600, 64, 2, {0, 0}, 1.0},       {300, 64, 2, {0, 0}, 26.2},  // scrolled to the right end
        {300, 64, 1, {0.5, 0.25}, 78.5},                              // to the left end
        {300, 64, 1.5, {0.3, 0.7}, 2.4}, {200, 48, 2, {0, 0}, 8.1},      {800, 100, 1, {0, 0}, 1.2},
        {600, 64, 2, {0.5, 0.5}, 1.0},   {552, 157.125, 1, {0, 0}, 3.3},
    };
    AuroraVeilPlate warm;  // the curtain sprites are made once, for every plate of their size
    for (const auto& c : cases) {
        zt::testing::movingLayer(warm, PlateShape{QSizeF(c.w, c.h), 14, c.ratio}, c.t, c.place, false);
    }
    review::drainSprites();
    zt::testing::expectLaidAsDrawn<AuroraVeilPlate>(cases, 2);
    zt::testing::expectClippedAsDrawn<AuroraVeilPlate>(
        {{552, 157.125, 1, {0, 0}, 3.3}, {552, 157.125, 2, {0.5, 0}, 9.1}}, 2);
}

// The glitter and the lamp's glow, blended by hand on a raster canvas, agree with drawing them.
TEST(MoonlitTide, GlowsLaidByHandHaveThePixelsOfDrawingThem) {
    zt::testing::expectLaidAsDrawn<MoonlitTidePlate>({{600, 64, 2, {0, 0}, 1.0},
                                                      {300, 64, 2, {0, 0}, 3.7},
                                                      {300, 64, 1, {0.5, 0.25}, 12.4},
                                                      {300, 64, 1.5, {0.3, 0.7}, 2.4},
                                                      {800, 100, 1, {0, 0}, 0}},
                                                     3);
}

// The lighthouse's blurred beam laid by hand against the same wedge drawn on the canvas: within a
// level at whole and fractional scales and sub-pixel places, wide and narrow, on clear and coloured
// ground, through a rounded clip and one that cuts the beam's blur; a recording canvas draws it.
TEST(MoonlitTide, TheBeamLaidByHandHasThePixelsOfDrawingIt) {
    struct Case {
        double scale;
        QPointF shift;
        double reach;
        double strength;
        QRgb ground;
        int clip;  // 0: none, 1: the plate's rounded outline, 2: a rectangle across the beam
    };
    const Case cases[] = {{2, {0, 0}, 60, 1, 0u, 1},
                          {1, {0.5, 0.25}, 25, 0.6, 0xFF102040u, 0},
                          {1.25, {0.3, 0.7}, 80, 0.2, 0u, 2},
                          {1.5, {0.1, 0.4}, 4, 0.9, 0xFF203040u, 1},
                          {2, {0.75, 0.5}, 45, 0.35, 0x80402010u, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "scale " << c.scale << " reach " << c.reach << " clip " << c.clip);
        const QPointF L(150.3, 15.4);
        const QPointF E = L + QPointF(-c.reach, -1.9);
        const std::vector<QPointF> corners{
            {L.x(), L.y() - 0.8}, {E.x(), E.y() - 6.4}, {E.x(), E.y() + 6.4}, {L.x(), L.y() + 0.8}};
        canvas::Path wedge;
        wedge.addPolygon(corners, true);
        canvas::Paint paint = lightPaint();
        paint.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 2.5);
        paint.shader = linear(L, E, {rgbo(255, 214, 140, 0.4 * c.strength), 0x00FFC878u});
        const auto paintBeam = [&](bool byHand) {
            QImage image =
                canvas::testing::blank(int(std::ceil(180 * c.scale)), int(std::ceil(40 * c.scale)), c.ground);
            canvas::RasterCanvas canvas(image);
            canvas.translate(c.shift.x(), c.shift.y());
            canvas.scale(c.scale);
            if (c.clip == 1) {
                canvas.clipRRect(canvas::RRect::fromRectAndRadius(QRectF(0, 0, 170, 34), 14));
            } else if (c.clip == 2) {
                canvas.clipRect(QRectF(100.4, 0, 70, 12.3));
            }
            MoonlitTidePlate::BeamPixels kept;
            if (byHand) {
                EXPECT_TRUE(MoonlitTidePlate::layBeam(canvas, corners, L, E, paint, kept));
            } else {
                canvas.drawPath(wedge, paint);
            }
            canvas.end();
            return image;
        };
        const QImage laid = paintBeam(true);
        const QImage drawn = paintBeam(false);
        EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 1);
        EXPECT_GT(canvas::testing::maxDifference(
                      drawn, canvas::testing::blank(drawn.width(), drawn.height(), c.ground)),
                  4);
    }
    canvas::PictureRecorder recorder;
    MoonlitTidePlate::BeamPixels kept;
    canvas::Paint paint = lightPaint();
    paint.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 2.5);
    paint.shader = linear(QPointF(0, 0), QPointF(10, 0), {0xFFFFFFFFu, 0x00FFFFFFu});
    const std::vector<QPointF> square{{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    EXPECT_FALSE(MoonlitTidePlate::layBeam(recorder.beginRecording(), square, QPointF(0, 0), QPointF(10, 0),
                                           paint, kept));
}

TEST(AuroraVeil, NoTreeOnTheNameSide) {
    for (const double w : {120.0, 200.0, 300.0, 400.0, 600.0, 1000.0}) {
        for (const double h : {40.0, 64.0, 100.0}) {
            const auto trees = AuroraVeilPlate::trees(plate(w, h));
            EXPECT_FALSE(trees.empty()) << w << "x" << h;
            for (const auto& tree : trees) {
                EXPECT_GT(tree.base.x(), std::min(0.2 * w, 80.0));
            }
        }
    }
}

TEST(AuroraVeil, TheMaskRisesFromTheNameSideAndDipsUnderTheButtons) {
    const auto stops = AuroraVeilPlate::maskStops(plate(600, 64));
    // d = 70, e = 330, f = 600 − 70.4.
    const std::vector<double> expected = {0, 0.55 * 260 / 530, 260.0 / 530, (529.6 - 70) / 530, 1};
    ASSERT_EQ(stops.size(), expected.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        EXPECT_NEAR(stops[i], expected[i], 1e-9);
    }
    for (const double w : {100.0, 150.0, 300.0, 900.0}) {
        const auto s = AuroraVeilPlate::maskStops(plate(w, 48));
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end())) << w;
    }
}

TEST(NebulaDrift, ShootingStarFliesOnlyInTheFirstPartOfEachCycle) {
    NebulaDriftPlate art;
    const PlateShape shape = plate(600, 64);
    const struct {
        double t;
        bool flies;
    } cases[] = {{0.3, true},  {0.84, true}, {0.9, false}, {2.4, false},
                 {7.4, false}, {7.9, true},  {-7.1, true}};
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, c.t);
        EXPECT_EQ(log.count(QStringLiteral("drawLine")), c.flies ? 1 : 0) << c.t;
    }
    EXPECT_NEAR(NebulaDriftPlate::pulse(2.4), 0.129, 1e-3);
}

TEST(NebulaDrift, TheStarIsTransparentAtTheEndsOfItsFlight) {
    NebulaDriftPlate art;
    const PlateShape shape = plate(600, 64);
    const double u = shape.unit();
    for (const double q : {0.0, 1.0}) {
        const double t = 7.5 + 0.85 * q;  // cycle 1
        const QPointF head =
            QPointF(600 - (0.2 + 1.2 * hash01(632, 1)) * u, -0.05 * 64) + q * QPointF(-2.1 * u, 0.95 * 64);
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, t);
        ASSERT_EQ(log.count(QStringLiteral("drawLine")), 1) << q;
        // The head's glow is skipped at brightness 0.
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawCircle"))) {
            const QPointF c = call.transform.map(call.bounds.center());
            EXPECT_GT(std::hypot(c.x() - head.x(), c.y() - head.y()), 1e-6) << q;
        }
    }
}

TEST(MoonlitTide, TheBeamTurnsAwayHalfOfEachTurnAndTheLampNeverDims) {
    const PlateShape shape = plate(600, 64);
    int shown = 0;
    for (double t = 0; t < 2 * M_PI / 0.8; t += 0.05) {
        const double reach = MoonlitTidePlate::beamReach(shape, t);
        if (std::sin(0.8 * t) >= 0) {
            EXPECT_EQ(reach, 0) << t;
        }
        shown += reach > 0 ? 1 : 0;
        const auto [radius, opacity] = MoonlitTidePlate::lampGlow(shape, t);
        EXPECT_GE(opacity, 0.5);
        EXPECT_GE(radius, 0.08 * 64 - 1e-9);
    }
    EXPECT_GT(shown, 40);
    EXPECT_EQ(MoonlitTidePlate::beamReach(shape, 2.4), 0);
    EXPECT_NEAR(MoonlitTidePlate::lampGlow(shape, 2.4).second, 0.5, 1e-12);
    MoonlitTidePlate art;
    canvas::CallLogCanvas log;
    art.paintMoving(log, shape, 2.4);
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 0);  // no wedge at the still time
    canvas::CallLogCanvas turning;
    art.paintMoving(turning, shape, 5);
    EXPECT_EQ(turning.count(QStringLiteral("drawPath")), 1);
    EXPECT_DOUBLE_EQ(turning.named(QStringLiteral("drawPath")).front().blurSigma, 2.5);
}

TEST(Synthwave, AGridLineLeavesTheHorizonAtItsFaintest) {
    const PlateShape shape = plate(600, 64);
    const auto [y, k] = SynthwavePlate::gridLine(shape, 0, 0);
    EXPECT_DOUBLE_EQ(y, 0.62 * 64);
    EXPECT_DOUBLE_EQ(k, 0.15);
    const auto [y2, k2] = SynthwavePlate::gridLine(shape, 0, 5.5);  // f = 0.99
    EXPECT_GT(y2, 63);
    EXPECT_NEAR(k2, 0.15 + 0.8 * 0.99, 1e-9);
}

TEST(Synthwave, NoMovingNeonLeftOfItsStart) {
    SynthwavePlate art;
    for (const double w : {200.0, 300.0, 600.0}) {
        const PlateShape shape = plate(w, 64);
        const int limit = int(std::min(0.3 * w, 130.0));
        for (const double t : {0.0, 1.1, 2.4, 4.7}) {
            QImage image = canvas::testing::blank(int(w), 64);
            {
                canvas::RasterCanvas c(image);
                art.paintMoving(c, shape, t);
            }
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < limit; ++x) {
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << w << " " << t << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zt::cosmetics
