// The butterflies: the species and the wing-painting vocabulary, the scene's courses, lanes,
// attitudes and wing culling, placement by the card area, and the monarch effect's visits, timeline,
// wing opening and resting shadow and legs.

#include <gtest/gtest.h>

#include <QPointF>
#include <cmath>
#include <optional>

#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/butterflies/butterflies_scene.h"
#include "core/cosmetics/butterflies/butterfly_species.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/monarch/monarch_effect.h"
#include "core/cosmetics/profile_effect_registry.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using butterflies::Species;
using butterflies::WingPainter;

TEST(ButterflySpecies, FourSpeciesInOrderWithTheirValues) {
    const auto& all = Species::all();
    ASSERT_EQ(all.size(), 4u);
    const struct {
        double size, beatRate, iridescence;
        canvas::Color body;
    } table[] = {{1.0, 4.6, 0, 0xFF16100C},
                 {1.2, 3.4, 1, 0xFF221A16},
                 {1.1, 4.2, 0, 0xFF15120E},
                 {0.95, 5.2, 0, 0xFF1C1210}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].size, table[i].size);
        EXPECT_EQ(all[i].beatRate, table[i].beatRate);
        EXPECT_EQ(all[i].iridescence, table[i].iridescence);
        EXPECT_EQ(all[i].body, table[i].body);
        for (const canvas::Picture* p :
             {&all[i].foreTop, &all[i].foreUnder, &all[i].hindTop, &all[i].hindUnder}) {
            EXPECT_FALSE(p->isEmpty());
        }
        EXPECT_FALSE(all[i].foreTop == all[i].foreUnder);
    }
    // The swallowtail's tail reaches v ≈ 1.
    EXPECT_NEAR(all[2].hindPath.bounds().bottom(), 1.0, 0.02);
}

TEST(ButterflySpecies, WingPainterPlacesAlongTheOutline) {
    const canvas::Path outline = butterflies::foreRounded();
    canvas::CallLogCanvas log;
    WingPainter wing(log, outline);
    // Fractions outside 0..1 are the contour's ends.
    EXPECT_EQ(wing.inside(-0.4, 0.05), wing.inside(0, 0.05));
    EXPECT_EQ(wing.inside(1.7, 0.05), wing.inside(1, 0.05));
    // A small inset lands inside; one too large for either side lands outside, on the far side.
    EXPECT_TRUE(outline.contains(wing.inside(0.5, 0.05)));
    const canvas::PathMeasure measure(outline);
    const canvas::PathMetric& contour = measure.contours().front();
    const auto tangent = contour.tangentForOffset(0.5 * contour.length());
    const QPointF n(-tangent->vector.y(), tangent->vector.x());
    const QPointF far = wing.inside(0.5, 5);
    EXPECT_NEAR(far.x(), (tangent->position - 5 * n).x(), 1e-9);
    EXPECT_NEAR(far.y(), (tangent->position - 5 * n).y(), 1e-9);
    // A band from 0 to 1 runs the whole way round, closing segment included.
    EXPECT_NEAR(canvas::PathMeasure(wing.part(0, 1)).length(), contour.length(), 1e-6);
    // Eyes: squash 1 gives circles, 0.9 a flatter oval.
    wing.eye({0.5, -0.2}, {{0.1, 0xFF000000}});
    wing.eye({0.5, -0.2}, {{0.1, 0xFF000000}}, 0.9);
    const auto ovals = log.named(QStringLiteral("drawOval"));
    ASSERT_EQ(ovals.size(), 2u);
    EXPECT_NEAR(ovals[0].bounds.height(), ovals[0].bounds.width(), 1e-12);
    EXPECT_NEAR(ovals[1].bounds.height(), 0.9 * ovals[1].bounds.width(), 1e-12);
}

// The scene's flattened table draws what the vector one does: every picture and outline of every
// species, at a small wing and the scene's large ones (up to 130 device pixels), upright and tilted
// (the transform a banked wing gets), at ratios 1 to 3.
TEST(ButterflySpecies, FlattenedPicturesDrawAsTheCurves) {
    const auto& curved = Species::all();
    const auto& flat = Species::flattened();
    ASSERT_EQ(flat.size(), curved.size());
    const struct {
        double size, ratio, shear, turn;
    } cases[] = {{24, 1, 0, 0}, {65, 2, 0.35, 0.5}, {42, 3, -0.2, 2.4}};
    auto render = [](const Species& species, int which, double size, double ratio, double shear,
                     double turn) {
        QImage image = canvas::testing::blank(int(150 * ratio), int(150 * ratio));
        image.setDevicePixelRatio(ratio);
        canvas::RasterCanvas c(image);
        c.translate(75.3, 75.6);
        c.rotate(turn);
        c.skew(shear, 0);
        c.scale(size, 0.8 * size);
        const canvas::Picture* pictures[] = {&species.foreTop, &species.foreUnder, &species.hindTop,
                                             &species.hindUnder};
        if (which < 4) {
            c.drawPicture(*pictures[which]);
        } else {
            c.drawPath(which == 4 ? species.forePath : species.hindPath, canvas::Paint::fill(0xC0305080));
        }
        c.end();
        return image;
    };
    for (size_t i = 0; i < curved.size(); ++i) {
        for (int which = 0; which < 6; ++which) {
            for (const auto& k : cases) {
                SCOPED_TRACE(testing::Message() << "species " << i << " part " << which << " size " << k.size
                                                << " ratio " << k.ratio);
                const QImage a = render(curved[i], which, k.size, k.ratio, k.shear, k.turn);
                const QImage b = render(flat[i], which, k.size, k.ratio, k.shear, k.turn);
                EXPECT_LE(canvas::testing::maxDifference(a, b), 8);
            }
        }
    }
}

TEST(ButterfliesScene, WingBeatsAndGlides) {
    const struct {
        double phase, glide, angle, lift;
    } cases[] = {{0, 0, 1.36, 1},      {0.42, 0, -0.4, 0}, {3.42, 0, -0.4, 0},
                 {0.71, 0, 0.48, 0.5}, {0.3, 1, 0.26, -1}, {0.9, 1, 0.26, -1}};
    for (const auto& c : cases) {
        const auto [angle, lift] = ButterfliesScene::flap(c.phase, c.glide);
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.phase << " " << c.glide;
        if (c.lift >= 0) {
            EXPECT_NEAR(lift, c.lift, 1e-9) << c.phase;
        }
    }
}

TEST(ButterfliesScene, DirectionsLanesAndSpecies) {
    const double dirs[] = {1, -1, 1, -1, -1, 1};
    int laneHolder[6];
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ButterfliesScene::dir(i), dirs[i]) << i;
        laneHolder[ButterfliesScene::laneOf(i)] = i;
    }
    EXPECT_EQ(std::vector<int>(laneHolder, laneHolder + 6), (std::vector<int>{0, 2, 4, 1, 3, 5}));
    // Entering a quarter card beyond one side, leaving a quarter beyond the other, on its lane.
    ButterfliesScene scene;
    for (int i = 0; i < 6; ++i) {
        for (double t = 0; t < 40; t += 0.37) {
            const QPointF p = scene.course(i, t);
            EXPECT_GE(p.x(), -0.25 - 0.031);
            EXPECT_LE(p.x(), 1.25 + 0.031);
            const double lane = 0.1 + 0.8 * (ButterfliesScene::laneOf(i) + 0.5) / 6;
            EXPECT_LE(std::abs(p.y() - lane), 0.05 + 0.045 + 1e-9);
        }
    }
}

TEST(ButterfliesScene, PitchStaysWithinHalfARadianAndFramesAreOrthonormal) {
    ButterfliesScene scene;
    for (int i = 0; i < 6; ++i) {
        for (double t = 0; t < 30; t += 0.23) {
            const auto a = scene.attitudeOf(i, t, 20, 2000);  // a tall, narrow card: steep courses
            EXPECT_LE(std::abs(a.pitch), 0.5);
        }
    }
    for (double facing : {1.0, -1.0}) {
        for (double pitch : {0.0, 0.3, -0.5}) {
            scene.setFrame(facing, pitch, 0.8);
            const auto& f = scene.frame();
            const double h[3] = {f.hx, f.hy, 0}, d[3] = {f.dx, f.dy, f.dz}, l[3] = {f.lx, f.ly, f.lz};
            auto dot = [](const double* a, const double* b) {
                return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            };
            EXPECT_NEAR(dot(h, d), 0, 1e-12);
            EXPECT_NEAR(dot(h, l), 0, 1e-12);
            EXPECT_NEAR(dot(d, l), 0, 1e-12);
            EXPECT_NEAR(dot(d, d), 1, 1e-12);
            EXPECT_NEAR(dot(l, l), 1, 1e-12);
            EXPECT_LT(f.dy, 0.0) << "the back rolls towards the top of the screen";
        }
    }
}

TEST(ButterfliesScene, EdgeOnWingsCostNothingAndOnlyTheMorphoTopShinesStrongly) {
    ButterfliesScene scene;
    canvas::CallLogCanvas log;
    // Seen from straight above with the wings upright: every wing is edge-on.
    scene.paintOne(log, QPointF(50, 50), 1, 30, M_PI / 2, 0, M_PI / 2, 0);
    EXPECT_EQ(scene.wingsSkipped(), 4);
    EXPECT_EQ(scene.wingsDrawn(), 0);
    EXPECT_EQ(log.count(QStringLiteral("drawPicture")), 0);
    scene.resetCounts();
    scene.paintOne(log, QPointF(50, 50), 1, 30, 0.1, 0, 0.1, 0);
    EXPECT_EQ(scene.wingsDrawn(), 4);
    EXPECT_EQ(log.count(QStringLiteral("drawPicture")), 4);

    EXPECT_NEAR(ButterfliesScene::sheenStrength(1, true, 0.9), 0.6 * std::pow(0.9, 5), 1e-12);
    EXPECT_NEAR(ButterfliesScene::sheenStrength(1, false, 0.9), 0.3 * std::pow(0.9, 10), 1e-12);
    EXPECT_NEAR(ButterfliesScene::sheenStrength(0, true, 0.9), 0.3 * std::pow(0.9, 10), 1e-12);
}

std::vector<QPointF> wingOrigins(ButterfliesScene& scene, std::optional<QRectF> card, QSizeF size, double t) {
    canvas::CallLogCanvas log;
    scene.cardRect = card;
    scene.paint(log, size, t);
    std::vector<QPointF> out;
    for (const auto& call : log.named(QStringLiteral("drawPicture"))) {
        out.emplace_back(call.transform.dx(), call.transform.dy());
    }
    return out;
}

TEST(ButterfliesScene, PlacedByTheCardArea) {
    ButterfliesScene scene;
    for (double t : {0.0, 2.2, 17.5}) {
        const auto alone = wingOrigins(scene, std::nullopt, QSizeF(340, 480), t);
        const auto framed = wingOrigins(scene, QRectF(100, 50, 340, 480), QSizeF(800, 900), t);
        ASSERT_EQ(alone.size(), framed.size());
        ASSERT_FALSE(alone.empty());
        for (size_t i = 0; i < alone.size(); ++i) {
            EXPECT_NEAR(framed[i].x() - alone[i].x(), 100, 1e-9);
            EXPECT_NEAR(framed[i].y() - alone[i].y(), 50, 1e-9);
            EXPECT_GE(framed[i].x(), 100 - 340 * 0.28 - 60);
            EXPECT_LE(framed[i].x(), 440 + 340 * 0.28 + 60);
        }
    }
    EXPECT_NE(
        dynamic_cast<ButterfliesScene*>(profileEffectArtFor(QStringLiteral("profile.butterflies")).get()),
        nullptr);
}

// On a raster canvas the scene composes its wings by hand; played back (the vector drawing) it
// replays the pictures. Both over a clear card and a coloured one, at several ratios, sub-pixel
// placements, card areas and times (a jump and a step back included).
TEST(ButterfliesScene, WingsComposedByHandAreTheReplayedPictures) {
    const struct {
        double ratio;
        QSizeF size;
        std::optional<QRectF> card;
        QPointF shift;
        QRgb ground;
    } cases[] = {{2, QSizeF(340, 480), std::nullopt, QPointF(), 0},
                 {1, QSizeF(340, 480), std::nullopt, QPointF(0.3, 0.6), 0xFF203048},
                 {1.5, QSizeF(300, 400), QRectF(20, 30, 260, 340), QPointF(0.25, 0), 0},
                 {2, QSizeF(200, 280), std::nullopt, QPointF(), 0xFFF0E8D8}};
    ButterfliesScene scene;
    for (const auto& k : cases) {
        scene.cardRect = k.card;
        for (double t : {0.0, 2.2, 9.75, 31.4, 30.9, 4.05}) {
            SCOPED_TRACE(testing::Message()
                         << "ratio " << k.ratio << " width " << k.size.width() << " t " << t);
            QImage ground = canvas::testing::blank(int(std::ceil(k.size.width() * k.ratio)),
                                                   int(std::ceil(k.size.height() * k.ratio)), k.ground);
            ground.setDevicePixelRatio(k.ratio);
            const auto paint = [&](canvas::Canvas& c) {
                c.translate(k.shift.x(), k.shift.y());
                scene.paint(c, k.size, t);
            };
            const QImage replayed = canvas::testing::paintedOn(ground, true, paint);
            const QImage composed = canvas::testing::paintedOn(ground, false, paint);
            EXPECT_GT(scene.keptBytes(), 0);
            EXPECT_FALSE(canvas::testing::sameBytes(composed, ground));
            EXPECT_LE(canvas::testing::maxDifference(replayed, composed), 6);
        }
    }
    // A canvas that is not a raster canvas replays the pictures.
    canvas::CallLogCanvas log;
    scene.paint(log, QSizeF(340, 480), 2.2);
    EXPECT_GT(log.count(QStringLiteral("drawPicture")), 0);
}

// One flattened monarch, as the monarch effect draws it, its wings and body composed by hand on a
// raster canvas and drawn through the canvas when recorded: flying and resting attitudes, both ways
// round, at whole and fractional ratios and sub-pixel centres, over a clear and a coloured ground, and
// across the canvas's right side (where what reaches it is drawn through the canvas, in order).
TEST(ButterfliesScene, OneButterflyComposedByHandIsTheReplayedPictures) {
    const struct {
        double ratio;
        QPointF centre;
        double size;
        QRgb ground;
    } places[] = {{1, QPointF(40, 40), 12.5, 0},
                  {1.25, QPointF(40.3, 39.6), 22.7, 0xFF203048},
                  {2, QPointF(41.5, 40.25), 9, 0},
                  {1.5, QPointF(39.8, 40.1), 30, 0xFFF0E8D8},
                  {1.25, QPointF(74.6, 40.3), 24, 0xFF203048},
                  {2, QPointF(79.2, 39.7), 16, 0}};
    const struct {
        double facing, fore, heading, hind, bank;
    } attitudes[] = {{1, 1.2, 0.1, 1.1, 0.78},
                     {-1, 0.06, -1.17 - M_PI / 2, 0.1, 0.92},
                     {1, -0.4, 0.4, -0.3, 0.86},
                     {-1, 1.47, 2.8, 1.4, 0.92}};
    const Species& monarch = Species::flattened()[0];
    for (const auto& k : places) {
        for (const auto& a : attitudes) {
            SCOPED_TRACE(testing::Message()
                         << "ratio " << k.ratio << " size " << k.size << " fore " << a.fore);
            ButterfliesScene scene;
            QImage ground =
                canvas::testing::blank(int(std::ceil(80 * k.ratio)), int(std::ceil(80 * k.ratio)), k.ground);
            ground.setDevicePixelRatio(k.ratio);
            const auto paint = [&](canvas::Canvas& c) {
                scene.paintOne(c, monarch, k.centre, a.facing, k.size, a.fore, a.heading, a.hind, a.bank);
            };
            const QImage replayed = canvas::testing::paintedOn(ground, true, paint);
            const QImage composed = canvas::testing::paintedOn(ground, false, paint);
            EXPECT_GT(scene.keptBytes(), 0);
            EXPECT_FALSE(canvas::testing::sameBytes(composed, ground));
            EXPECT_LE(canvas::testing::maxDifference(replayed, composed), 6);
        }
    }
}

// ---- The monarch ----

TEST(MonarchEffect, TheStillFrameRestsOnTheUpperRightWithWingsOpen) {
    const auto [slot, facing] = MonarchEffect::visit(0);
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(facing, -1);
    const auto st = MonarchEffect::stateAt(40, 6.6);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->angle, -1.17);
    EXPECT_EQ(st->flight, 0);
    EXPECT_EQ(st->scale, 1);
    MonarchEffect monarch;
    canvas::CallLogCanvas log;
    monarch.paintFront(log, QPointF(0, 0), 40, monarch.stillTime());
    EXPECT_NEAR(monarch.lastForeAngle(), 0.06, 1e-9);
    EXPECT_EQ(log.count(QStringLiteral("clipPath")), 1);  // the shadow falls on the picture only
    EXPECT_EQ(log.count(QStringLiteral("drawLine")), 6);  // three legs of two segments
    EXPECT_NE(dynamic_cast<MonarchEffect*>(avatarEffectArtFor(QStringLiteral("avatar.monarch")).get()),
              nullptr);
}

TEST(MonarchEffect, AVisitMovesOnFromThePreviousChoice) {
    auto raw = [](long long c) { return int(std::floor(5 * hash01(c, 951))); };
    int repeats = 0;
    for (long long c = 1; c < 400; ++c) {
        const int slot = MonarchEffect::visit(c).first;
        EXPECT_NE(slot, raw(c - 1)) << c;
        if (raw(c) == raw(c - 1)) {
            EXPECT_EQ(slot, (raw(c) + 2) % 5) << c;
        }
        if (slot == MonarchEffect::visit(c - 1).first) {
            ++repeats;
            EXPECT_NE(MonarchEffect::visit(c - 1).first, raw(c - 1)) << "only after a moved visit";
        }
        const double angle = MonarchEffect::kSlots[slot];
        const double facing = MonarchEffect::visit(c).second;
        if (angle < -M_PI / 2 - 0.01) {
            EXPECT_EQ(facing, 1);
        } else if (angle > -M_PI / 2 + 0.01) {
            EXPECT_EQ(facing, -1);
        }
    }
    EXPECT_LT(repeats, 100);
}

TEST(MonarchEffect, AwayAtTheEndsOfEveryCycle) {
    MonarchEffect monarch;
    for (double t : {0.0, 0.19, 14.71, 14.99, 15.1, 29.8, 44.75, -0.1}) {
        EXPECT_FALSE(MonarchEffect::stateAt(40, t)) << t;
        canvas::CallLogCanvas log;
        monarch.paintFront(log, QPointF(0, 0), 40, t);
        EXPECT_TRUE(log.calls().empty()) << t;
    }
    for (int k = 0; k < 20; ++k) {
        const double t = 14.5 + 0.01 * k;
        const auto st = MonarchEffect::stateAt(40, t);
        ASSERT_TRUE(st) << t;
        canvas::CallLogCanvas log;
        monarch.paintFront(log, QPointF(0, 0), 40, t);
        EXPECT_EQ(log.calls().empty(), st->scale <= 0.01) << t;
    }
}

TEST(MonarchEffect, SizeTimelineAndFlight) {
    EXPECT_EQ(MonarchEffect::sizeFactor(30), 0.42);
    EXPECT_EQ(MonarchEffect::sizeFactor(29.9), 0.52);
    // Arrival: a tenth of its size at first, full by 1.78 s, resting from 3.7 s; the perch is on the
    // resting circle.
    EXPECT_NEAR(MonarchEffect::stateAt(40, 15.201)->scale, 0.1, 1e-3);
    EXPECT_NEAR(MonarchEffect::stateAt(40, 15 + 1.78)->scale, 1, 1e-3);
    const auto rest = MonarchEffect::stateAt(40, 20);
    EXPECT_NEAR(std::hypot(rest->offset.x(), rest->offset.y()), 40 + 0.12 * 0.42 * 40, 1e-9);
    // The wings: closed until 4.9 s, open 6.1 to 7.2 s, closed again by 8.2 s.
    const double opening[][2] = {{4.8, 0}, {6.3, 1}, {8.3, 0}, {10.0, 1}, {11.5, 0}};
    for (const auto& o : opening) {
        EXPECT_NEAR(MonarchEffect::opening(o[0]), o[1], 1e-9) << o[0];
    }
    // While flying there is no shadow and there are no legs.
    MonarchEffect monarch;
    for (double t : {16.0, 17.0, 27.0}) {
        const auto st = MonarchEffect::stateAt(40, t);
        ASSERT_TRUE(st);
        ASSERT_EQ(st->flight, 1) << t;
        canvas::CallLogCanvas log;
        monarch.paintFront(log, QPointF(0, 0), 40, t);
        EXPECT_EQ(log.count(QStringLiteral("clipPath")), 0) << t;
        EXPECT_EQ(log.count(QStringLiteral("drawLine")), 0) << t;
        EXPECT_GT(log.count(QStringLiteral("drawPicture")), 0) << t;
    }
}

TEST(MonarchEffect, TheCurvePassesThroughItsPoints) {
    const QPointF points[] = {{0, 0}, {1, 2}, {3, 1}, {4, 4}, {6, 0}};
    for (int i = 0; i < 5; ++i) {
        const QPointF p = MonarchEffect::spline(points, i / 4.0);
        EXPECT_NEAR(p.x(), points[i].x(), 1e-6) << i;
        EXPECT_NEAR(p.y(), points[i].y(), 1e-6) << i;
    }
    EXPECT_EQ(MonarchEffect::spline(points, -1), MonarchEffect::spline(points, 0));
}

}  // namespace
}  // namespace zt::cosmetics
