// The headwear: the kit (raster sides and ratio keys of `PictureImages`, the rig and room caches,
// tube geometry), then each item's timing and the values its rig and passes must hold: the horns'
// variants and sheen, the goggles' glints, gear steps and head room, the antlers' tubes and bounds,
// the rain cloud's loop, rain and bow; and, through the real decoration pass, a ring giving way
// under every headwear and back-drawn ears where they cross the rim.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cmath>

#include "core/cosmetics/animal_ears/ear_pages.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_headwear/antlers_effect.h"
#include "core/cosmetics/avatar_headwear/goggles_effect.h"
#include "core/cosmetics/avatar_headwear/headwear_kit.h"
#include "core/cosmetics/avatar_headwear/horns_effect.h"
#include "core/cosmetics/avatar_headwear/raincloud_effect.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using headwear::Tube;

// A filled square of side 2·half about the origin. The tests pass the same half to PictureImages,
// so the picture exactly fills the extent it is given.
canvas::Picture square(double half) {
    return frames_b::record([half](canvas::Canvas& c) {
        c.drawRect(QRectF(-half, -half, 2 * half, 2 * half), canvas::Paint::fill(0xFF336699));
    });
}

int drawn(const canvas::CallLogCanvas& log, const char* name) {
    return log.count(QString::fromLatin1(name));
}

// The side in device pixels is 2·half·scale, here 2048, 2048.5, 0 and 0.4. The last still becomes
// an image, as a fraction of a pixel counts as a whole one, while 2048.5 is already too large.
// Where no image fits, the picture is drawn as vectors and no key is stored.
TEST(PictureImages, RastersOnlySidesFrom1To2048) {
    const struct {
        double half;
        double scale;
        bool raster;
    } cases[] = {{1024, 1, true}, {1024.25, 1, false}, {10, 0, false}, {0.2, 1, true}};
    for (const auto& c : cases) {
        PictureImages images(square(c.half), c.half);
        canvas::CallLogCanvas log;
        log.scale(c.scale);
        images.draw(log);
        EXPECT_EQ(drawn(log, "drawImageRect"), c.raster ? 1 : 0) << c.half;
        EXPECT_EQ(drawn(log, "drawPicture"), c.raster ? 0 : 1) << c.half;
        EXPECT_EQ(images.keys().size(), c.raster ? 1u : 0u) << c.half;
    }
}

TEST(PictureImages, NearRatiosShareAnImageThatKeepsItsSize) {
    PictureImages images(square(10), 10);
    const auto drawAt = [&](double ratio) {
        canvas::CallLogCanvas log;
        log.scale(ratio);
        images.draw(log);
        return log.named(QStringLiteral("drawImageRect")).at(0).bounds;
    };
    drawAt(1.0004);  // side 21
    // This draw needs a side of 20 (19.992 rounded up) but finds the image of side 21 under the
    // same key. The image is reused as it is, and only the target rectangle follows the new ratio.
    const QRectF shared = drawAt(0.9996);
    EXPECT_EQ(images.keys(), std::vector<int>{1000});
    EXPECT_EQ(images.imageAt(1000).width(), 21);
    EXPECT_NEAR(shared.width(), 20 / 0.9996, 1e-9);  // its own side and ratio
    EXPECT_DOUBLE_EQ(shared.left(), -10);
    drawAt(1.0005);
    EXPECT_EQ(images.keys(), (std::vector<int>{1000, 1001}));
}

// Three images are held at once. The order is that of creation, not of last use, so drawing at
// ratio 1 again does not save key 1000 from being the one dropped.
TEST(PictureImages, AFourthKeyReleasesTheFirstAndHitsKeepTheOrder) {
    PictureImages images(square(10), 10);
    const auto drawAt = [&](double ratio) {
        canvas::CallLogCanvas log;
        log.scale(ratio);
        images.draw(log);
    };
    drawAt(1);
    drawAt(2);
    drawAt(3);
    // The cache key of an image changes when it is made anew, so finding the same value after the
    // eviction shows that the image at ratio 2 was kept and not rasterised again.
    const qint64 second = images.imageAt(2000).cacheKey();
    drawAt(1);  // a hit
    EXPECT_EQ(images.keys(), (std::vector<int>{1000, 2000, 3000}));
    drawAt(4);
    EXPECT_EQ(images.keys(), (std::vector<int>{2000, 3000, 4000}));
    EXPECT_EQ(images.imageAt(2000).cacheKey(), second);
    EXPECT_EQ(images.imageAt(4000).width(), 80);
}

TEST(HeadwearKit, RigsArePerExactRadiusAndClearedWholePast32) {
    headwear::RigCache<double> cache;
    int built = 0;
    const auto of = [&](double r) {
        return cache.of(r, [&] {
            ++built;
            return std::make_shared<const double>(r);
        });
    };
    // Radii 10 to 42 make 33 rigs, one more than the bound, because the size is checked before the
    // new rig is added and 32 is not yet over it.
    for (int i = 0; i < 33; ++i) {
        of(10 + i);
    }
    EXPECT_EQ(cache.size(), 33);
    of(10);  // a hit
    EXPECT_EQ(built, 33);
    // This miss finds 33 rigs, drops them all and stores only its own, the 34th build. The two
    // radii compared next are then both misses, which brings the count to 36.
    of(100);  // the 34th radius
    EXPECT_EQ(cache.size(), 1);
    EXPECT_NE(of(24), of(24.0000001));
    EXPECT_EQ(built, 36);

    const auto build = [] { return std::vector<HeadRoom::Polygon>{{{-5, -40}, {5, -40}, {0, -10}}}; };
    // Holding the first room keeps it alive, so the pointer comparisons below cannot be misled by
    // a freed address being used again.
    const auto a = headwear::roomFor(QStringLiteral("test"), build, 24);
    EXPECT_EQ(headwear::roomFor(QStringLiteral("test"), build, 24), a);
    EXPECT_NE(headwear::roomFor(QStringLiteral("test"), build, 24.0000001), a);
}

TEST(HeadwearKit, RoomsAreClearedWholePast64) {
    // The rooms belong to the thread and outlive a single test, so the map must be emptied before
    // its size can be counted.
    headwear::clearRooms();
    const auto build = [] { return std::vector<HeadRoom::Polygon>{}; };
    // Radii 0 to 64 under one name give 65 separate keys, the most the map can hold. The next
    // miss, at radius 99, clears them and leaves one room.
    for (int i = 0; i < 65; ++i) {
        headwear::roomFor(QStringLiteral("r"), build, i);
    }
    EXPECT_EQ(headwear::roomCount(), 65);
    headwear::roomFor(QStringLiteral("r"), build, 0);  // a hit
    EXPECT_EQ(headwear::roomCount(), 65);
    headwear::roomFor(QStringLiteral("r"), build, 99);
    EXPECT_EQ(headwear::roomCount(), 1);
}

TEST(HeadwearKit, TubeGeometry) {
    const QPointF p(3, 4);
    // Four equal control points make the slope zero at each sample, so the tangents fall back to
    // straight up. With y pointing down, the normal of an upward tangent points right.
    const Tube still(p, p, p, p, 2, 1, 1, 4);
    for (int i = 0; i < still.count(); ++i) {
        EXPECT_EQ(still.tangents()[size_t(i)], QPointF(0, -1));
        EXPECT_EQ(still.normals()[size_t(i)], QPointF(1, 0));
    }
    // An outline has 2n + 5 points: 121 spine points give 247 for a horn, and 21 give 47 for a
    // strap.
    EXPECT_EQ(HornsEffect::hornsFor(40)->tubes[0].outlinePoints().size(), 247u);
    EXPECT_EQ(GogglesEffect::gogglesFor(40)->straps[0].outlinePoints().size(), 47u);

    // Evenly spaced control points on a straight line make the curve run at constant speed, so
    // sample i lies at (0, -3i) and the half-width falls from 4 to 1 by 0.3 a step.
    const Tube line(QPointF(0, 0), QPointF(0, -10), QPointF(0, -20), QPointF(0, -30), 4, 1, 1, 10);
    EXPECT_EQ(headwear::cubic({0, 0}, {0, -10}, {0, -20}, {0, -30}, 0.5), QPointF(0, -15));
    // 0.26 of ten steps is 2.6, which rounds to 3. Fractions outside 0 to 1 are clamped to the
    // ends first.
    EXPECT_EQ(line.index(0.26), 3);
    EXPECT_EQ(line.index(-1), 0);
    EXPECT_EQ(line.index(2), 10);
    EXPECT_DOUBLE_EQ(line.widths().front(), 4);
    EXPECT_DOUBLE_EQ(line.widths().back(), 1);
    // Both ends of the band round to index 5, so the strip has no length: it goes from the spine
    // to the side and closes.
    const auto sliver = line.band(0, 1, 0.5, 0.5).qpath().toSubpathPolygons();
    ASSERT_EQ(sliver.size(), 1u);
    EXPECT_LE(sliver[0].size(), 3);  // two points and the closing one
    // Sample 5 has half-width 2.5 and a normal pointing right, so the expected point is (2.5,
    // -15).
    EXPECT_EQ(line.side(5, 1), QPointF(line.widths()[5], -15));

    // Normals that cancel exactly face the light by rule.
    const Tube folded = Tube::along({{0, 0}, {1, 0}, {1, 0}, {0, 0}}, {1, 1, 1, 1});
    // The tangents are (1, 0) twice and then (-1, 0) twice, so the normals point down twice and up
    // twice. Their sum is zero, which counts as lit on the positive side.
    EXPECT_EQ(folded.litSide(), 1);
    const Tube down = Tube::along({{0, 0}, {0, 10}}, {1, 1});  // normals (−1, 0): away from the light
    EXPECT_EQ(down.litSide(), 1);
    // The same line run the other way has normals (1, 0). Each adds -0.55, so the sum is -1.1 and
    // the lit side flips, though it is the same edge on screen.
    const Tube up = Tube::along({{0, 10}, {0, 0}}, {1, 1});
    EXPECT_EQ(up.litSide(), -1);
}

TEST(HornsEffect, VariantsAndSheen) {
    EXPECT_TRUE(HornsEffect::hornsFor(29.9)->small);
    EXPECT_FALSE(HornsEffect::hornsFor(30)->small);
    // NaN compares false with 30, so it takes the large variant.
    EXPECT_FALSE(HornsEffect::hornsFor(std::nan(""))->small);
    // The sheen lasts 1.4 of each 7.5 seconds. 1.4 itself is already outside, and 7.49 is the end
    // of the pause before the next one.
    for (double t : {3.0, 1.4, 7.49}) {
        EXPECT_FALSE(HornsEffect::sheenAt(t)) << t;
    }
    ASSERT_TRUE(HornsEffect::sheenAt(8.2));
    EXPECT_NEAR(*HornsEffect::sheenAt(8.2), 0.5, 1e-12);
    // The window is 0.8·s + 0.03 to 0.8·s + 0.21, a strip of 0.18 of the length that climbs the
    // horn. At s 0.999 the upper end would be 1.0092 and is held at 1.
    const auto [from, to] = HornsEffect::sheenWindow(0.5);
    EXPECT_NEAR(from, 0.43, 1e-12);
    EXPECT_NEAR(to, 0.61, 1e-12);
    EXPECT_NEAR(HornsEffect::sheenWindow(0.001).first, 0.0308, 1e-12);
    EXPECT_EQ(HornsEffect::sheenWindow(0.999).second, 1);
    // A negative time is wrapped into the period: -7 becomes 0.5 seconds into a sheen.
    EXPECT_NEAR(*HornsEffect::sheenAt(-7), 0.5 / 1.4, 1e-12);

    // One effect paints all the frames, so the paint it keeps for the sheen is also reused after
    // frames that had none.
    HornsEffect horns(canvas::Paint::fill());
    const struct {
        double r, t;
        // One strip for each horn, or none: radius 29.9 is the small variant without sheen, t 3
        // falls in the pause, and at 7.5 the sheen has just begun and its strength is still zero.
        int sheens;
    } frames[] = {{30, 8.2, 2}, {29.9, 8.2, 0}, {30, 3, 0}, {30, 7.5, 0}};
    for (const auto& f : frames) {
        canvas::CallLogCanvas log;
        horns.paintBack(log, QPointF(50, 50), f.r, f.t);
        EXPECT_EQ(drawn(log, "drawImageRect"), 1);
        const auto paths = log.named(QStringLiteral("drawPath"));
        EXPECT_EQ(int(paths.size()), f.sheens) << f.r << " " << f.t;
        for (const auto& call : paths) {
            // At t 8.2 the sheen is halfway, where the squared sine is 1, so the alpha is 0.32·255
            // = 81.6, rounded to 82.
            EXPECT_EQ(call.color.alpha(), 82);  // 0.32 at the peak
            EXPECT_DOUBLE_EQ(call.blurSigma, HornsEffect::hornsFor(30)->sheenSigma);
        }
    }
}

TEST(HornsEffect, HeadRoomHoldsBothHornOutlines) {
    HornsEffect horns(canvas::Paint::fill());
    const auto rig = HornsEffect::hornsFor(48);
    ASSERT_EQ(rig->outlines.size(), 2u);
    const auto room = horns.headRoom(48);
    // Equal pointers show that the second call was answered from the room cache.
    EXPECT_EQ(horns.headRoom(48), room);
    // The second tube is the horn on the right. Its tip must lie in the room, while a point below
    // the chin, outside the rim of radius 48, must not.
    const QPointF tip = rig->tubes[1].points().back();
    EXPECT_TRUE(room->touches(tip, 1));
    EXPECT_FALSE(room->touches(QPointF(0, 60), 1));
}

TEST(GogglesEffect, GlintsAndGearAtTheListedTimes) {
    ASSERT_TRUE(GogglesEffect::glintAt(0, 6.62) && GogglesEffect::glintAt(1, 6.62));
    // Glints repeat every 6.4 seconds and sweep for 0.6. The second lens starts 0.14 later, so at
    // 6.62 the first is 0.22 into its sweep and the second 0.08.
    EXPECT_NEAR(*GogglesEffect::glintAt(0, 6.62), 0.22 / 0.6, 1e-9);
    EXPECT_NEAR(*GogglesEffect::glintAt(1, 6.62), 0.08 / 0.6, 1e-9);
    // Step 5 starts at 5.75 and has come to rest by 6.07, so at 6.62 six teeth have been turned,
    // counting the step at time zero.
    EXPECT_NEAR(GogglesEffect::gearTurn(8, 6.62), 6 * 2 * M_PI / 8, 1e-12);
    // A sweep ending on the instant may be a rounding step short of 1: then it is already invisible.
    const auto gone = [](std::optional<double> p) { return !p || std::pow(std::sin(M_PI * *p), 2) < 1e-20; };
    for (int m : {0, 1, 3}) {
        EXPECT_TRUE(gone(GogglesEffect::glintAt(0, 6.4 * m + 0.6))) << m;
        ASSERT_TRUE(GogglesEffect::glintAt(1, 6.4 * m + 0.6)) << m;
        EXPECT_NEAR(*GogglesEffect::glintAt(1, 6.4 * m + 0.6), 0.46 / 0.6, 1e-9);
        // 0.74 is 0.14 + 0.6, where the second lens ends. The first must be gone for good by then,
        // so no rounding allowance is needed for it.
        EXPECT_FALSE(GogglesEffect::glintAt(0, 6.4 * m + 0.74)) << m;
        EXPECT_TRUE(gone(GogglesEffect::glintAt(1, 6.4 * m + 0.74))) << m;
    }
    // (t, teeth turned): a step starts at 1.15 k, overshoots, and rests from 1.15 k + 0.32.
    const struct {
        double t, teeth;
    } steps[] = {{0, 0}, {0.32, 1}, {1.0, 1}, {2.3, 2}, {2.3 + 0.33, 3}, {2.3 + 0.8, 3}, {11.5 + 0.5, 11}};
    for (const auto& s : steps) {
        EXPECT_NEAR(GogglesEffect::gearTurn(6, s.t), s.teeth * 2 * M_PI / 6, 1e-9) << s.t;
    }
    // 0.3 into a step of 0.32 the gear is still moving and stands past the two teeth it will
    // settle at.
    EXPECT_GT(GogglesEffect::gearTurn(6, 1.15 + 0.3), 2 * 2 * M_PI / 6);  // the springy overshoot
}

TEST(GogglesEffect, SmallAndLargeGearsAndTheHeadRoom) {
    const struct {
        double r;
        double gearR;
        int circles;       // ring, holes and hub
        int rivetCircles;  // two circles per rivet, six rivets per lens
    } cases[] = {{29, 3.045, 1, 0}, {30, 2.4, 6, 24}};
    for (const auto& c : cases) {
        const auto rig = GogglesEffect::gogglesFor(c.r);
        EXPECT_NEAR(rig->gearR, c.gearR, 1e-12);
        GogglesEffect goggles;
        canvas::CallLogCanvas log;
        goggles.paintFront(log, QPointF(), c.r, 3);  // no glint at t 3
        EXPECT_EQ(drawn(log, "drawCircle"), c.circles) << c.r;
        const auto paths = log.named(QStringLiteral("drawPath"));
        ASSERT_EQ(paths.size(), 3u);
        // The gear's teeth reach R from its centre: the path's bounds are at most 2R across.
        EXPECT_LE(paths[2].bounds.width(), 2 * c.gearR + 1e-9);
        // The lower limit keeps the check above from passing with a gear that has shrunk or lost
        // its teeth.
        EXPECT_GT(paths[2].bounds.width(), 1.6 * c.gearR);
        canvas::CallLogCanvas body;
        // Plays the recorded body into a log of its own, so that its circles are not mixed with
        // those of the gear.
        rig->body.playback(body);
        EXPECT_EQ(drawn(body, "drawCircle") - 2, c.rivetCircles) << c.r;  // besides a glass highlight each
    }
    const auto rig = GogglesEffect::gogglesFor(40);
    std::vector<size_t> sizes;
    for (const auto& polygon : rig->outlines) {
        sizes.push_back(polygon.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{40, 40, 16, 47, 47}));
    for (const auto& strap : rig->straps) {
        // The straps must end at 34.4 from the centre, inside the rim of radius 40.
        EXPECT_NEAR(std::hypot(strap.points().back().x(), strap.points().back().y()), 0.86 * 40, 1e-9);
    }
}

// Tubes are stored with the left antler first, leftCount marking where the right one begins. There
// is a polygon for each tube and each blossom and one more, of five points, at the end: 3 + 3 + 2
// + 1 = 9 for the small rig and 5 + 4 + 3 + 1 = 13 for the large.
TEST(AntlersEffect, RigsAndBounds) {
    const struct {
        double r;
        int left, right, blossoms;
    } cases[] = {{29.9, 3, 3, 2}, {30, 5, 4, 3}};
    for (const auto& c : cases) {
        const auto rig = AntlersEffect::antlersFor(c.r);
        EXPECT_EQ(rig->leftCount, c.left);
        EXPECT_EQ(int(rig->tubes.size()) - rig->leftCount, c.right);
        EXPECT_EQ(int(rig->blossoms.size()), c.blossoms);
        EXPECT_EQ(rig->polygons.size(), rig->tubes.size() + rig->blossoms.size() + 1);
        EXPECT_EQ(rig->polygons.back().size(), 5u);
    }
    const auto tiny = AntlersEffect::antlersFor(8);
    EXPECT_EQ(tiny->glow, 3);
    AntlersEffect antlers;
    canvas::CallLogCanvas log;
    antlers.paintBack(log, QPointF(), 8, 0.8);
    EXPECT_EQ(log.named(QStringLiteral("drawLine")).at(0).strokeWidth, 0.5);
    // The sway does not start from zero. The second check fixes the number itself, so a change of
    // both phase and formula would still be noticed.
    EXPECT_NEAR(AntlersEffect::sway(0), 0.035 * std::sin(1.1), 1e-12);
    EXPECT_NEAR(AntlersEffect::sway(0), 0.0312, 1e-4);
}

TEST(RaincloudEffect, TheLoop) {
    const double r = 40;
    EXPECT_EQ(RaincloudEffect::rain(2), 0);
    EXPECT_FALSE(RaincloudEffect::rainbow(2));
    // Rain and bow repeat every 13 seconds, but the sideways drift has a period of 6.1 and runs on
    // the unwrapped time. The same loop phase therefore finds the cloud at a slightly different x,
    // by exactly this difference.
    EXPECT_NEAR(RaincloudEffect::cloudAt(r, 13 + 2).x(),
                RaincloudEffect::cloudAt(r, 2).x() +
                    0.02 * r * (std::sin(2 * M_PI * 15 / 6.1 + 1) - std::sin(2 * M_PI * 2 / 6.1 + 1)),
                1e-9);
    for (double m : {6.9, 9.6, 5.0, 10.0}) {
        EXPECT_EQ(RaincloudEffect::rain(m), 0) << m;
    }
    EXPECT_GT(RaincloudEffect::rain(8), 0.99);
    // The bow lasts across the end of the loop: it is full at 12, still fading at 1.49 of the next
    // round and gone at 1.5. At 9.29 it has not yet begun.
    const auto late = RaincloudEffect::rainbow(1.49);
    ASSERT_TRUE(late);
    EXPECT_GT(late->second, 0);
    EXPECT_LT(late->second, 0.01);
    EXPECT_FALSE(RaincloudEffect::rainbow(1.5));
    EXPECT_FALSE(RaincloudEffect::rainbow(9.29));
    ASSERT_TRUE(RaincloudEffect::rainbow(12));
    EXPECT_EQ(RaincloudEffect::rainbow(12)->first, 1);
    EXPECT_EQ(RaincloudEffect::rainbow(12)->second, 1);
    // Time -1 is phase 12 of the loop before zero, so the bow must show there as well.
    EXPECT_TRUE(RaincloudEffect::rainbow(-13 + 12));
}

TEST(RaincloudEffect, DropsStayRightOfTheAvatar) {
    RaincloudEffect cloud;
    int drops = 0;
    // One radius on either side of 30, so both the small and the large cloud are tried.
    for (double r : {20.0, 48.0}) {
        for (int k = 0; k < 400; ++k) {
            // The times run from 6.5 to about 10.2 in steps of 0.0093, which covers the shower
            // from before its first drop to after its last.
            const double t = 6.5 + k * 0.0093;
            for (int slot = 0; slot < 9; ++slot) {
                if (const auto start = cloud.dropStart(slot, r, t)) {
                    ++drops;
                    EXPECT_GE(start->x(), 1.08 * r);
                }
            }
        }
    }
    // Without this the position check could pass simply because no slot ever had a drop.
    EXPECT_GT(drops, 100);
    EXPECT_FALSE(cloud.dropStart(0, 40, 2));
}

TEST(RaincloudEffect, SmallAndLargeCloudsAndTheBowMesh) {
    const RaincloudEffect::CloudShape small(29.9), large(30);
    EXPECT_TRUE(small.small);
    EXPECT_EQ(small.layers.at(0).size(), 6u);
    EXPECT_EQ(large.layers.at(0).size(), 9u);
    EXPECT_GE(RaincloudEffect::CloudShape(10).bowWidth, 5.5);
    EXPECT_FALSE(RaincloudEffect::CloudShape(std::nan("")).small);
    EXPECT_EQ(RaincloudEffect::bandsOf(true).size(), 5u);

    RaincloudEffect cloud;
    // The same effect goes from small to large and back, so a shape kept from the previous radius
    // would show up as a wrong row count.
    for (const auto& [r, bands] : {std::pair{29.9, 5}, std::pair{30.0, 6}, std::pair{29.9, 5}}) {
        canvas::CallLogCanvas log(1, true);
        cloud.paintFront(log, QPointF(), r, 12);
        EXPECT_EQ(cloud.shapeRadius(), r);
        const auto meshes = log.named(QStringLiteral("drawVertices"));
        ASSERT_EQ(meshes.size(), 1u);
        const int rows = bands + 2;
        // The mesh has 49 points across each row and 48 cells of six indexes between two rows.
        // Five bands make 7 rows, 343 vertices and 1728 indexes; six make 8 rows, 392 and 2016.
        EXPECT_EQ(meshes[0].vertexCount, 49 * rows);
        EXPECT_EQ(meshes[0].indexCount, 288 * (rows - 1));
        EXPECT_EQ(meshes[0].vertexMode, canvas::BlendMode::Modulate);
    }

    // The pale band fades out past either end of the bow.
    const auto& six = RaincloudEffect::bandsOf(false);
    EXPECT_EQ(RaincloudEffect::paleAt(six, 2).second, 1);
    // The second value is the strength: whole at position 2, half at 2.3, and zero at -2.6 beyond
    // the other end. The first is the colour, here midway between two neighbours.
    EXPECT_NEAR(RaincloudEffect::paleAt(six, 2.3).second, 0.5, 1e-9);
    EXPECT_EQ(RaincloudEffect::paleAt(six, -2.6).second, 0);
    EXPECT_EQ(RaincloudEffect::paleAt(six, 0).first, canvas::Color::lerp(0xFFFFF0B0, 0xFFC8F2C6, 0.5));
}

// An opaque pure green ring whose middle line runs at r + 1, the radius at which the pixels are
// later read.
class GreenRing final : public AvatarArt {
public:
    void paintFront(canvas::Canvas& c, QPointF centre, double r, double) override {
        c.drawCircle(centre, r + 1, canvas::Paint::stroke(3, 0xFF00FF00));
    }
};

// Through the real pass the ring gives way where the headwear crosses the rim: at the middle of each
// rim span the ring is erased or covered, and far below the head it is whole.
// The cloud laid by hand on a raster canvas against its vector drawing (recorded and played back):
// small and large clouds, whole and fractional device ratios, sub-pixel places, dry, raining and
// under the bow, on a clear and a coloured ground, straight, clipped and inside a layer.
TEST(RaincloudEffect, HandLaidCloudMatchesItsDrawing) {
    struct Case {
        double radius;
        double ratio;
        double t;
        QRgb ground;
        int frame;  // 0 straight, 1 under a clip with fractional edges, 2 inside a moved layer
    };
    const Case cases[] = {
        {24, 1, 2, 0, 0},       {24, 1.25, 8, 0xFF20242C, 0},
        {24, 2, 12.3, 0, 1},    {54, 1, 8.2, 0xFFF2F4F8, 0},
        {54, 1.25, 3.7, 0, 2},  {54, 2, 10.1, 0x80406080, 0},
        {29.9, 1.5, 6.1, 0, 1}, {30, 1, 0.4, 0xFF20242C, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "r " << c.radius << " ratio " << c.ratio << " t " << c.t << " frame " << c.frame);
        const double side = 6 * c.radius;
        // The image is sized in device pixels, 180 for radius 24 at ratio 1.25, and its device
        // pixel ratio is set afterwards so that painting still uses logical units.
        QImage ground(int(std::ceil(side * c.ratio)), int(std::ceil(side * c.ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        ground.fill(c.ground);
        ground.setDevicePixelRatio(c.ratio);
        const QPointF centre(2.6 * c.radius + 0.37, 3.4 * c.radius + 0.61);
        // Two effects, so that neither drawing can use anything the other has left behind.
        RaincloudEffect laid;
        RaincloudEffect drawn;
        const auto paint = [&](RaincloudEffect& cloud) {
            return [&](canvas::Canvas& canvas) {
                canvas.save();
                if (c.frame == 1) {
                    canvas.clipRect(QRectF(0.3 * side + 0.35, 0.1 * side + 0.6, 0.5 * side, 0.45 * side));
                } else if (c.frame == 2) {
                    canvas.translate(1.3, -0.45);
                    canvas.saveLayer(QRectF(0, 0, side, side), fillPaint());
                }
                cloud.paintFront(canvas, centre, c.radius, c.t);
                // The layer needs a restore of its own before the one that matches the outer save.
                if (c.frame == 2) {
                    canvas.restore();
                }
                canvas.restore();
            };
        };
        const QImage byHand = canvas::testing::paintedOn(ground, false, paint(laid));
        const QImage vector = canvas::testing::paintedOn(ground, true, paint(drawn));
        // No channel of any pixel may differ by more than 4.
        EXPECT_LE(canvas::testing::maxDifference(byHand, vector), 4);
        int painted = 0;
        int over = 0;
        for (int y = 0; y < vector.height(); ++y) {
            for (int x = 0; x < vector.width(); ++x) {
                const QRgb p = canvas::testing::px(byHand, x, y);
                const QRgb q = canvas::testing::px(vector, x, y);
                // A pixel counts as painted when the vector drawing has changed the ground there.
                // A pixel is over when some channel differs by more than 2.
                painted += q != c.ground;
                over += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > 2;
            }
        }
        // Two blank images would agree perfectly, so the cloud must have left a mark first. Then
        // at most one painted pixel in fifty may be over.
        EXPECT_GT(painted, 100);
        EXPECT_LE(over, painted / 50);
    }
}

TEST(Headwear, ARingGivesWayUnderTheHeadwearBeyondTheRim) {
    constexpr double r = 40;
    const QPointF centre(120, 120);
    for (const char* id : {"avatar.horns", "avatar.goggles", "avatar.antlers", "avatar.wolfears",
                           "avatar.foxears", "avatar.bunnyears", "avatar.catears"}) {
        SCOPED_TRACE(id);
        auto effect = avatarEffectArtFor(QString::fromLatin1(id));
        ASSERT_TRUE(effect && effect->hasHeadRoom());
        const auto room = effect->headRoom(r);
        // With no crossings the loop at the end would check nothing.
        ASSERT_FALSE(room->crossings.empty());
        GreenRing ring;
        QImage image = canvas::testing::blank(240, 240);
        {
            // The ears' pages load and rasterise over a few turns of the event loop.
            canvas::RasterCanvas c(image);
            // This first pass only sets the loading of the ears' pages going; its picture is
            // thrown away.
            paintDecorationPass(c, centre, &ring, effect.get(), true, r, 0, effect->stillTime());
        }
        // They decode on the pool: their load ends when its worker is done, after any number of turns.
        const QDeadlineTimer deadline(5000);
        // Waits for both the pages and the pending images, but for five seconds at most, so a load
        // that never ends makes the checks fail rather than hang the run.
        while ((!EarPages::finished() || ShaderImages::instance().pendingCount() > 0) &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        // A fresh image, as anything left from the first pass would otherwise show through where
        // the ring is erased.
        image = canvas::testing::blank(240, 240);
        {
            canvas::RasterCanvas c(image);
            paintDecorationPass(c, centre, &ring, effect.get(), true, r, 0, effect->stillTime());
        }
        // Reads the pixel on the middle line of the ring. Angles start at the right and grow
        // clockwise, since y points down.
        const auto at = [&](double angle) {
            const QPointF p = centre + QPointF(std::cos(angle), std::sin(angle)) * (r + 1);
            return canvas::testing::px(image, int(std::floor(p.x())), int(std::floor(p.y())));
        };
        for (const auto& [from, to] : room->crossings) {
            const QRgb mid = at((from + to) / 2);
            // Low green means that the headwear covers the ring, low alpha that the ring has been
            // erased.
            EXPECT_TRUE(qGreen(mid) < 200 || qAlpha(mid) < 200) << (from + to) / 2;
        }
        // A quarter turn is straight below the centre, where none of these items reaches.
        EXPECT_EQ(qGreen(at(M_PI / 2)), 255);
    }
}

}  // namespace
}  // namespace zt::cosmetics
