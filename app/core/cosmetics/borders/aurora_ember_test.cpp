// The aurora border's ray rows, ray and curtain meshes and their faded edges; the ember border's two
// sizes, tongue heights and palettes (ember and soulfire differ only in colour and sway) and its
// knock-out layer; its frames drawn straight into device pixels against the same frames drawn through
// the canvas.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>

#include "core/cosmetics/borders/aurora_border.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders/ember_border.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// The table gives each row's height to four decimals and its colour packed as ARGB. The heights
// fall in five runs of even steps, 4 + 1 + 2 + 3 + 3 = 13 steps between 14 rows. The first run
// drops from 0.06 to −0.0036 by 0.0159 a row while the alpha climbs 0, 64, 128, 191, 255.
TEST(AuroraBorder, RayRowsFollowTheirFiveSegments) {
    struct Row {
        double y;
        std::uint32_t argb;
    };
    const Row expected[] = {
        {0.0600, 0x0039FF9E},  {0.0441, 0x4060FFB0},  {0.0282, 0x8088FFC3},  {0.0123, 0xBFAFFFD6},
        {-0.0036, 0xFFD6FFE8}, {-0.1520, 0xF239FF9E}, {-0.2845, 0xCC2CEBB1}, {-0.4170, 0xA620D6C4},
        {-0.5230, 0x8D3EADD8}, {-0.6290, 0x755C85EB}, {-0.7350, 0x5C7A5CFF}, {-0.8233, 0x3DA65DF0},
        {-0.9117, 0x1FD35EE1}, {-1.0000, 0x00FF5FD2},
    };
    const AuroraBorder::RayRows& rows = AuroraBorder::rows();
    for (size_t k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        // Half a unit of the table's fourth decimal, as far as its rounding can move a value.
        EXPECT_NEAR(rows.y[k], expected[k].y, 5e-5);
        EXPECT_EQ(rows.rgb[k], expected[k].argb & 0xFFFFFF);
        EXPECT_EQ(std::lround(rows.alpha[k]), long(expected[k].argb >> 24));
    }
    // One of four equal steps from 0 to 255. It rounds to the table's 0x40, so the check in the
    // loop could not tell 63.75 from 64.
    EXPECT_DOUBLE_EQ(rows.alpha[1], 63.75);  // unrounded
}

// The two radii stand on either side of the switch, so 30 itself must already give the larger
// count. A ray has to be clear along its whole outline, since a lit vertex there would show as a
// hard edge.
TEST(AuroraBorder, RaysSwitchAtThirtyAndStartAndEndClear) {
    for (auto [radius, rays] : {std::pair{29.9, 64}, std::pair{30.0, 120}}) {
        SCOPED_TRACE(radius);
        AuroraBorder aurora;
        canvas::CallLogCanvas log(1, true);
        aurora.paintFront(log, QPointF(150, 150), radius, 2.0);
        EXPECT_EQ(aurora.rayCount(), rays);
        const auto meshes = log.named(QStringLiteral("drawVertices"));
        ASSERT_EQ(meshes.size(), 2u);  // the curtain, then the rays
        const canvas::CanvasCall& ray = meshes[1];
        // Four vertices across each row make three quads, so two neighbouring rows are joined by 3
        // × 6 = 18 indices, and 14 rows have 13 such gaps. 64 rays give 3584 vertices and 14976
        // indices, 120 rays 6720 and 28080.
        EXPECT_EQ(ray.vertexCount, 4 * 14 * rays);
        EXPECT_EQ(ray.indexCount, 18 * 13 * rays);
        EXPECT_EQ(ray.blendMode, canvas::BlendMode::Plus);
        EXPECT_EQ(ray.vertexMode, canvas::BlendMode::Modulate);
        const auto& colours = ray.vertices->colors();
        // Vertices run across a row first, then down the rows, then on to the next ray: corner q
        // of row k in ray i is (i × 14 + k) × 4 + q. Corners 0 and 3 are the outer ends of the
        // feathers.
        for (int i = 0; i < rays; ++i) {
            for (int q = 0; q < 4; ++q) {
                EXPECT_EQ(colours[size_t((i * 14) * 4 + q)].a, 0) << "first row";
                EXPECT_EQ(colours[size_t((i * 14 + 13) * 4 + q)].a, 0) << "tip";
            }
            for (int k = 0; k < 14; ++k) {
                EXPECT_EQ(colours[size_t((i * 14 + k) * 4)].a, 0) << "feathered side";
                EXPECT_EQ(colours[size_t((i * 14 + k) * 4 + 3)].a, 0) << "feathered side";
            }
        }
        // Both meshes lie in one layer bounded by 1.8 r + 8.
        const auto layers = log.named(QStringLiteral("saveLayer"));
        ASSERT_EQ(layers.size(), 1u);
        // At radius 30 that is 2 × (54 + 8) = 124 units across.
        EXPECT_NEAR(layers[0].bounds.width(), 2 * (1.8 * radius + 8), 1e-9);
    }
}

// The curtain and rays added by hand on device pixels against the meshes the canvas draws: one painter
// through every pixel case and a fractional ratio (whose places fall between whole pixels of the
// logical grid), so that what it keeps from one place to the next shows too.
TEST(AuroraBorder, HandLaidCurtainAndRaysAreTheMeshes) {
    // This painter is shared by all the cases on purpose. A fresh one for each would never meet
    // curtain pixels left over from another radius, ratio or offset.
    AuroraBorder onPixels;
    testing::expectPixelFramesAreCanvasFrames(onPixels, [] { return std::make_unique<AuroraBorder>(); }, 3);
    for (const testing::PixelCase& c :
         {testing::PixelCase{24, 1.5, {0.2, 0.4}, 2.2}, testing::PixelCase{54, 1.5, {0, 0}, 7.3}}) {
        // The reference painter is new for each case and draws through the canvas's meshes, so it
        // carries nothing over. The two frames may differ by at most 3 levels.
        AuroraBorder vectors;
        vectors.setDrawsOnPixels(false);
        EXPECT_LE(testing::largestDifference(testing::borderFrame(vectors, c.radius, c.ratio, c.offset, c.t),
                                             testing::borderFrame(onPixels, c.radius, c.ratio, c.offset, c.t)),
                  3)
            << "r " << c.radius << " ratio " << c.ratio;
    }
}

// The radii run from 1 to 400 so that the row count is tried against both of its limits, 8 and 64.
TEST(AuroraBorder, CurtainRowsStayWithinTheirLimitsAndFadeAtBothEdges) {
    for (double radius : {1.0, 10.0, 24.0, 54.0, 120.0, 400.0}) {
        SCOPED_TRACE(radius);
        AuroraBorder aurora;
        canvas::CallLogCanvas log(1, true);
        aurora.paintFront(log, QPointF(0, 0), radius, 0.7);
        const int rows = aurora.curtainRows();
        EXPECT_GE(rows, 8);
        EXPECT_LE(rows, 64);
        EXPECT_GE(aurora.rowRadii().front(), 0);
        const canvas::CanvasCall curtain = log.named(QStringLiteral("drawVertices"))[0];
        EXPECT_EQ(curtain.vertexCount, 96 * rows);
        // The 96 columns close into a circle, so a gap between two rows has 96 cells, not 95, of
        // two triangles each. With 8 rows that is 768 vertices and 6 × 96 × 7 = 4032 indices.
        EXPECT_EQ(curtain.indexCount, 6 * 96 * (rows - 1));
        const auto& colours = curtain.vertices->colors();
        for (int i = 0; i < 96; ++i) {
            // Vertices are stored row by row, so the first 96 are the innermost row and the last
            // 96 the outermost. Both must be clear for the curtain to fade out instead of ending
            // in a line.
            EXPECT_EQ(colours[size_t(i)].a, 0);
            EXPECT_EQ(colours[size_t((rows - 1) * 96 + i)].a, 0);
        }
    }
    // The first row sits at radius 0 when the soft inner edge reaches past the centre.
    AuroraBorder tiny;
    canvas::CallLogCanvas log;
    tiny.paintFront(log, QPointF(0, 0), 1, 0);
    EXPECT_EQ(tiny.rowRadii().front(), 0);
}

// The smaller of 0.5 / ratio and width / 4 wins. A ray 4 wide gets 0.5 at ratio 1 and 0.25 at
// ratio 2; a ray 1 wide is held to 0.25, so its two feathers together take no more than half of
// it.
TEST(AuroraBorder, FeatherIsHalfADevicePixelAtMostAQuarterOfTheRay) {
    EXPECT_DOUBLE_EQ(AuroraBorder::feather(1, 4), 0.5);
    EXPECT_DOUBLE_EQ(AuroraBorder::feather(2, 4), 0.25);
    EXPECT_DOUBLE_EQ(AuroraBorder::feather(1, 1), 0.25);
}

// Angle and time advance together, over about four turns of the ring and 740 seconds, so the
// bounds are tried at many unrelated pairs of the two.
TEST(AuroraBorder, CurtainHeightStaysInsideItsBand) {
    for (int i = 0; i < 2000; ++i) {
        const AuroraBorder::Curtain c = AuroraBorder::curtain(0.013 * i, 0.37 * i);
        EXPECT_GE(c.height, 0.02);
        EXPECT_LE(c.height, 0.98);
        EXPECT_GE(c.fold, 0);
    }
}

TEST(AuroraBorder, DrawsNothingBehindTheAvatar) {
    AuroraBorder aurora;
    canvas::CallLogCanvas log;
    // Not even a save or a transform may be recorded, as the log has to stay empty.
    aurora.paintBack(log, QPointF(60, 60), 24, 1);
    EXPECT_TRUE(log.calls().empty());
}

// As with the aurora's rays, the switch belongs to the larger size: 29.9 is still small and 30 is
// detailed.
TEST(EmberBorder, SmallVariantBelowThirty) {
    struct Case {
        double radius;
        size_t sites;
        int tongues;
        bool detailed;
    };
    for (const Case& c : {Case{29.9, 10, 6, false}, Case{30, 18, 14, true}}) {
        SCOPED_TRACE(c.radius);
        EmberBorder ember;
        ember.ensure(c.radius);
        EXPECT_EQ(ember.sites().size(), c.sites);
        EXPECT_EQ(ember.tonguesPerSite(), c.tongues);
        EXPECT_EQ(ember.detailed(), c.detailed);
        for (size_t k = 0; k < c.sites; ++k) {
            // A site may wander over the first 0.6 of its own slot, so sites stay in rising order
            // and two neighbours keep at least 0.4 of a slot apart. With 18 sites a slot is 20
            // degrees, the shift is under 12 and the gap over 8.
            const double spacing = 2 * M_PI / double(c.sites);
            EXPECT_GE(ember.sites()[k], spacing * double(k));
            EXPECT_LT(ember.sites()[k], spacing * (double(k) + 0.6));
        }
        // A tongue in its prime glows at the alpha of its size.
        double strongest = 0;
        // One site is sampled at one moment. The upper bound holds for each of its tongues, while
        // the lower one needs just a single tongue to be bright then.
        for (int i = 0; i < ember.tonguesPerSite(); ++i) {
            strongest = std::max(strongest, ember.tongue(QPointF(), 0, i, 1.0).alpha);
        }
        EXPECT_LE(strongest, c.detailed ? 0.5 : 0.62);
        EXPECT_GT(strongest, 0.3);
    }
}

TEST(EmberBorder, HeightLimitAndFadeOfTheTongues) {
    struct Case {
        double radius, height;
    };
    for (const Case& c : {Case{30, 20.6}, Case{50, 32.5}, Case{60, 39.2}, Case{10, 8.2}}) {
        SCOPED_TRACE(c.radius);
        EmberBorder ember;
        ember.ensure(c.radius);
        EXPECT_NEAR(ember.heightLimit(), c.height, 1e-9);
        EXPECT_DOUBLE_EQ(ember.fadeRadius(), 1.75 * c.radius + 4);
        // The fade is 0.35 of the height limit but never under 2 units. At radius 10 that is 0.35
        // × 8.2 = 2.87, so the share decides there too.
        EXPECT_DOUBLE_EQ(ember.fadeWidth(), std::max(0.35 * c.height, 2.0));
    }
}

TEST(EmberBorder, TonguesRiseAtTheTopAndHugTheRingAtTheBottom) {
    EmberBorder ember;
    ember.ensure(54);
    double top = 0, bottom = 0;
    // Tongues come and go, so the maxima are gathered over several times. A single frame could
    // catch the upper sites with nothing but short tongues.
    for (double t : {0.0, 0.4, 1.3, 2.35, 7.7}) {
        for (size_t k = 0; k < ember.sites().size(); ++k) {
            for (int i = 0; i < ember.tonguesPerSite(); ++i) {
                const EmberBorder::Tongue g = ember.tongue(QPointF(), int(k), i, t);
                EXPECT_GE(g.height, 0);
                EXPECT_LE(g.height, 1.5 * 1.2 * ember.heightLimit());
                // Canvas y grows downwards, so a sine near −1 is the top of the ring and one near
                // 1 the bottom. The limits keep the sites within about 18 degrees of the top and
                // 14 of the bottom.
                const double lowness = std::sin(ember.sites()[k]);
                if (lowness < -0.95) {
                    top = std::max(top, g.height);
                } else if (lowness > 0.97) {
                    bottom = std::max(bottom, g.height);
                }
            }
        }
    }
    EXPECT_GT(top, 0.5 * ember.heightLimit());
    EXPECT_LT(bottom, 0.05 * ember.heightLimit());
}

// The geometry of a frame: every call's name, transform, bounds, widths and vertex counts.
QStringList geometryOf(const canvas::CallLogCanvas& log) {
    QStringList out;
    // Colours are left out so that two palettes can be compared by shape alone. Two lists are
    // equal only if the calls also come in the same order.
    for (const canvas::CanvasCall& c : log.calls()) {
        // Each arg fills the lowest-numbered place still open, so the order of the chain must
        // follow the order of the fields.
        out << QStringLiteral("%1 %2,%3 %4,%5,%6,%7 %8 %9 %10")
                   .arg(c.name)
                   .arg(c.transform.dx())
                   .arg(c.transform.dy())
                   .arg(c.bounds.x())
                   .arg(c.bounds.y())
                   .arg(c.bounds.width())
                   .arg(c.bounds.height())
                   .arg(c.strokeWidth)
                   .arg(c.blurSigma)
                   .arg(c.vertexCount);
    }
    return out;
}

QStringList coloursOf(const canvas::CallLogCanvas& log) {
    QStringList out;
    // One entry for each call keeps the list in step with the list of geometry.
    for (const canvas::CanvasCall& c : log.calls()) {
        out << QString::number(c.color.argb, 16);
    }
    return out;
}

// A third palette, ember's colours with soulfire's wobble, separates the two differences. Against
// soulfire only the colours may change, and against ember the geometry must.
TEST(EmberBorder, SoulfireDiffersOnlyInColourAndSway) {
    // A copy, so that setting the wobble leaves the shared ember palette as it is.
    FirePalette swaying = emberPalette();
    swaying.wobble = 1.7;
    for (double radius : {24.0, 54.0}) {
        for (double t : {0.3, 2.35}) {
            SCOPED_TRACE(QStringLiteral("r %1 t %2").arg(radius).arg(t).toStdString());
            auto frame = [&](const FirePalette& palette) {
                auto log = std::make_unique<canvas::CallLogCanvas>();
                // A new border for each frame, so no palette's frame can depend on what was drawn
                // before it.
                EmberBorder border(palette);
                border.paintBack(*log, QPointF(100, 100), radius, t);
                border.paintFront(*log, QPointF(100, 100), radius, t);
                return log;
            };
            const auto ember = frame(emberPalette());
            const auto sway = frame(swaying);
            const auto soul = frame(soulfirePalette());
            EXPECT_EQ(geometryOf(*sway), geometryOf(*soul));
            EXPECT_NE(coloursOf(*sway), coloursOf(*soul));
            EXPECT_NE(geometryOf(*ember), geometryOf(*sway));
        }
    }
    // The sway moves a tongue sideways only.
    EmberBorder ember(emberPalette());
    EmberBorder soul(soulfirePalette());
    ember.ensure(54);
    soul.ensure(54);
    int moved = 0;
    // Radius 54 is the detailed size, so these are all 14 tongues of site 3.
    for (int i = 0; i < 14; ++i) {
        const EmberBorder::Tongue a = ember.tongue(QPointF(), 3, i, 1.1);
        const EmberBorder::Tongue b = soul.tongue(QPointF(), 3, i, 1.1);
        EXPECT_DOUBLE_EQ(a.head.y(), b.head.y());
        EXPECT_DOUBLE_EQ(a.size, b.size);
        EXPECT_DOUBLE_EQ(a.alpha, b.alpha);
        // Adds one for each tongue whose x differs. A tongue may happen to stand still at this
        // moment, so it is enough that one of them moved.
        moved += a.head.x() != b.head.x();
    }
    EXPECT_GT(moved, 0);
}

TEST(EmberBorder, KnockOutErasesTheFaceInsideTheFireLayer) {
    EmberBorder ember;
    canvas::CallLogCanvas log;
    ember.paintFront(log, QPointF(100, 100), 54, 2.35);
    const RingMetrics m(54);
    // Counts the layers opened so far. The erasing circle must come after exactly one, because
    // DstOut clears whatever its target holds: inside the layer that is the fire, outside it would
    // be the picture already on the canvas.
    int depth = 0, knockOuts = 0;
    for (const canvas::CanvasCall& c : log.calls()) {
        if (c.name == QStringLiteral("saveLayer")) {
            EXPECT_NEAR(c.bounds.width(), 2 * (1.8 * 54 + 8), 1e-9);
            ++depth;
        } else if (c.blendMode == canvas::BlendMode::DstOut) {
            EXPECT_EQ(depth, 1);
            EXPECT_EQ(c.name, QStringLiteral("drawCircle"));
            // The circle covers the avatar and the gap round it, out to where the ring's band may
            // begin.
            EXPECT_NEAR(c.bounds.width(), 2 * (54 + m.gap), 1e-9);
            EXPECT_EQ(c.shader, canvas::Shader::Kind::Radial);
            ++knockOuts;
        }
    }
    EXPECT_EQ(knockOuts, 1);
}

// One painter drawn on pixels through every case in turn, each frame against a painter that draws
// through the canvas. The coals' and shimmers' turned outlines are filled by their area coverage, which
// may land a level from the engine's integer cells: within 5.
TEST(EmberBorder, FramesOnDevicePixelsAreTheCanvasFrames) {
    // The palettes are held by address, which works because both functions return references to
    // lasting objects.
    for (const FirePalette* palette : {&emberPalette(), &soulfirePalette()}) {
        EmberBorder onPixels(*palette);
        testing::drawUntilSpritesReady(onPixels);
        testing::expectPixelFramesAreCanvasFrames(
            onPixels, [&] { return std::make_unique<EmberBorder>(*palette); }, 5,
            [&] { EXPECT_LE(onPixels.places(), 2); });
    }
}

TEST(FireBorders, RegistryRowsCarryTheirPalettes) {
    auto ember = std::dynamic_pointer_cast<EmberBorder>(borderArtFor(QStringLiteral("border.ember")));
    auto soul = std::dynamic_pointer_cast<EmberBorder>(borderArtFor(QStringLiteral("border.soulfire")));
    // The casts give null for a missing row or another type of border, so the test stops here
    // before anything is dereferenced.
    ASSERT_TRUE(ember);
    ASSERT_TRUE(soul);
    EXPECT_EQ(ember->palette(), emberPalette());
    EXPECT_EQ(soul->palette(), soulfirePalette());
    EXPECT_DOUBLE_EQ(soul->palette().wobble, 1.7);
    EXPECT_DOUBLE_EQ(ember->stillTime(), 2.35);
    EXPECT_DOUBLE_EQ(soul->stillTime(), 2.35);
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.aurora"))->stillTime(), 2.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<AuroraBorder>(borderArtFor(QStringLiteral("border.aurora"))));
}

}  // namespace
}  // namespace zt::cosmetics
