#include "core/cosmetics/nameplates_village.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

bool sameLayout(const WinterVillagePlate& a, const WinterVillagePlate& b) {
    if (a.houses().size() != b.houses().size() || a.pines().size() != b.pines().size()) {
        return false;
    }
    for (size_t i = 0; i < a.houses().size(); ++i) {
        const auto& x = a.houses()[i];
        const auto& y = b.houses()[i];
        if (x.x != y.x || x.width != y.width || x.ground != y.ground || x.index != y.index ||
            x.windows != y.windows || x.smoke != y.smoke || x.chimney != y.chimney) {
            return false;
        }
    }
    return true;
}

TEST(WinterVillagePlate, LaysOutOncePerSizeFromTheButtonsLeftward) {
    WinterVillagePlate art;
    canvas::CallLogCanvas log;
    const PlateShape shape = plate(300, 64);
    art.paintMoving(log, shape, 0);
    art.paintStill(log, shape);
    art.paintMoving(log, shape, 1);
    EXPECT_EQ(art.layouts(), 1);
    ASSERT_FALSE(art.houses().empty());
    // Farthest first; the first house made (index 0, the nearest) ends 46 px short of the edge.
    const auto& nearest = art.houses().back();
    EXPECT_EQ(nearest.index, 0);
    EXPECT_NEAR(nearest.x + nearest.width / 2, 300 - 46, 1e-9);
    for (size_t i = 1; i < art.houses().size(); ++i) {
        EXPECT_LT(art.houses()[i - 1].x, art.houses()[i].x);
        EXPECT_GE(art.houses()[i - 1].depth, art.houses()[i].depth);
    }
    WinterVillagePlate other;
    other.build(shape);
    EXPECT_TRUE(sameLayout(art, other));
    art.build(plate(400, 64));
    EXPECT_EQ(art.layouts(), 2);
    EXPECT_FALSE(sameLayout(art, other));
    // Up to 150 px there is no button room: the first house touches the right edge.
    WinterVillagePlate narrow;
    narrow.build(plate(150, 48));
    EXPECT_NEAR(narrow.houses().back().x + narrow.houses().back().width / 2, 150, 1e-9);
}

TEST(WinterVillagePlate, WindowsOnTheButtonsAreLeftOutFromTwoHundredPixels) {
    for (const double w : {180.0, 200.0, 300.0, 600.0}) {
        WinterVillagePlate art;
        const PlateShape shape = plate(w, 64);
        art.build(shape);
        const QRectF k = shape.controls().adjusted(-6, -6, 6, 6);
        int near = 0;
        for (const auto& house : art.houses()) {
            for (const QRectF& r : house.windows) {
                near += r.intersects(k);
            }
            // The moving layer lights only listed windows; a house without a chimney has no smoke.
            EXPECT_EQ(house.chimney.has_value(), house.smoke.has_value());
        }
        if (w >= 200) {
            EXPECT_EQ(near, 0) << w;
        }
    }
    // On a 180 px plate the room is smaller than the button area, so some window sits on it.
    WinterVillagePlate art;
    art.build(plate(180, 64));
    int kept = 0;
    for (const auto& house : art.houses()) {
        for (const QRectF& r : house.windows) {
            kept += r.right() > 180 - 76 - 6;
        }
    }
    EXPECT_GT(kept, 0);
}

TEST(WinterVillagePlate, FlickerSkipsSteadyWindowsAndDimsWithDepth) {
    WinterVillagePlate::House house{};
    for (int seed = 0; seed < 12; ++seed) {
        house.index = seed;
        for (int i = 0; i < 3; ++i) {
            const bool steady = hash01(920, i + 7 * seed) < 0.4;
            for (const double t : {0.0, 1.3, 40.0}) {
                house.depth = 0;
                const auto near = WinterVillagePlate::flicker(house, i, t);
                house.depth = 1;
                const auto far = WinterVillagePlate::flicker(house, i, t);
                EXPECT_EQ(near.has_value(), !steady);
                if (near) {
                    EXPECT_NEAR(*far, 0.4 * *near, 1e-12);
                    EXPECT_GE(*near, 0.04);
                    EXPECT_LE(*near, 0.3);
                }
            }
        }
    }
    // Smoke of a house at depth 1 is 60 % as bright (and as large) as at depth 0.
    const PlateShape shape = plate(300, 64);
    house.smoke = QPointF(200, 30);
    for (int i = 0; i < 32; i += 5) {
        house.depth = 0;
        const auto a = WinterVillagePlate::puff(shape, house, i, 3);
        house.depth = 1;
        const auto b = WinterVillagePlate::puff(shape, house, i, 3);
        EXPECT_NEAR(b.opacity, 0.6 * a.opacity, 1e-12);
        EXPECT_NEAR(b.radius, 0.6 * a.radius, 1e-12);
    }
}

TEST(WinterVillagePlate, ThirtyTwoPuffsAlreadyRiseAtTimeZero) {
    const PlateShape shape = plate(300, 64);
    WinterVillagePlate::House house{};
    house.index = 3;
    house.smoke = QPointF(220, 28);
    std::vector<double> ages;
    for (int i = 0; i < 32; ++i) {
        const auto p = WinterVillagePlate::puff(shape, house, i, 0);
        ages.push_back(p.rampPos * 6);
        EXPECT_LE(p.centre.y(), 28 + 1e-9);  // every puff is on its way up
    }
    std::sort(ages.begin(), ages.end());
    for (size_t i = 1; i < ages.size(); ++i) {
        EXPECT_NEAR(ages[i] - ages[i - 1], 0.1875, 1e-9);  // evenly spaced over the 6 s life
    }
    int visible = 0;
    for (int i = 0; i < 32; ++i) {
        visible += WinterVillagePlate::puff(shape, house, i, 0).opacity > 0;
    }
    EXPECT_GE(visible, 31);  // only a puff born exactly now would still be clear
}

TEST(WinterVillagePlate, FlakesFadeAndKeepOffTheButtonsFromTwoHundredPixels) {
    // Flake 0 reaches fp = 0 where hash01(926, 0) + (0.05 hash01(925, 0) + 0.08) t is whole.
    const double t0 = (1 - hash01(926, 0)) / (0.05 * hash01(925, 0) + 0.08);
    EXPECT_FALSE(WinterVillagePlate::flake(plate(300, 64), 0, t0).has_value());
    for (const double w : {180.0, 300.0, 800.0}) {
        const PlateShape shape = plate(w, 64);
        const QRectF k = shape.controls().adjusted(-8, -8, 8, 8);
        int onButtons = 0;
        for (double t = 0; t < 120; t += 0.25) {
            for (int i = 0; i < 16; ++i) {
                if (const auto f = WinterVillagePlate::flake(shape, i, t)) {
                    EXPECT_GT(f->centre.x(), artFrom(shape)) << w;
                    EXPECT_GT(f->opacity, 0.02);
                    onButtons += k.contains(f->centre);
                }
            }
        }
        if (w >= 200) {
            EXPECT_EQ(onButtons, 0) << w;
        } else {
            EXPECT_GT(onButtons, 0) << w;
        }
    }
}

// On a raster canvas the glows of the windows, the smoke and the snow are blended by hand; a recording
// draws each glow. Both agree within a few rounding steps (the smoke's puffs are laid over each other
// in an image of their own) at every ratio, sub-pixel place and time.
TEST(WinterVillagePlate, GlowsLaidByHandHaveThePixelsOfDrawingThem) {
    zt::testing::expectLaidAsDrawn<WinterVillagePlate>({{600, 64, 2, {0, 0}, 1.0},
                                                        {300, 64, 2, {0, 0}, 3.7},
                                                        {300, 64, 1, {0.5, 0.25}, 12.4},
                                                        {300, 64, 1.5, {0.3, 0.7}, 2.4},
                                                        {200, 48, 2, {0, 0}, 8.1},
                                                        {800, 100, 1, {0, 0}, 0},
                                                        {600, 64, 2, {0.5, 0.5}, 1.0}},
                                                       4);
}

}  // namespace
}  // namespace zt::cosmetics
