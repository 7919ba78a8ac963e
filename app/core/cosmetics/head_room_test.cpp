// Head rooms: the empty room answers nothing blocked; cell sizes; back outlines block only outside
// the avatar circle and front ones anywhere, every cell as its point is held; crossing spans merge within 0.6; clearTurn's order
// (+0.01 before −0.01) and its give-up; clearTurns per cluster and spread apart; spreadClear over a
// free three quarters.

#include "core/cosmetics/head_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {
namespace {

using Polygon = HeadRoom::Polygon;

Polygon box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(HeadRoom, EmptyRoomBlocksNothing) {
    HeadRoom room({}, 40);
    EXPECT_TRUE(room.isEmpty());
    EXPECT_FALSE(room.touches(QPointF(0, 0), 100));
    EXPECT_EQ(room.clearTurn({{0, 40, 5}}), 0);
    EXPECT_EQ(room.clearTurns({{{0, 40, 5}}, {{1, 40, 5}}}), (std::vector<double>{0, 0}));
    const auto spread = room.spreadClear(4, 0, 40, 3);
    ASSERT_EQ(spread.size(), 4u);
    EXPECT_NEAR(spread[1], 1.5 / 4 * 2 * M_PI, 1e-12);
    EXPECT_TRUE(room.crossings.empty());
}

TEST(HeadRoom, CellsAndWhatBlocks) {
    EXPECT_EQ(HeadRoom({box(-50, -50, 50, 50)}, 30).cell(), 0.5);
    EXPECT_EQ(HeadRoom({box(-50, -50, 50, 50)}, 90).cell(), 1.0);

    // A back outline inside the avatar circle blocks nothing and crosses nothing; a front one blocks.
    HeadRoom back({box(-10, -10, 10, 10)}, 30);
    EXPECT_FALSE(back.touches(QPointF(0, 0), 5));
    EXPECT_TRUE(back.crossings.empty());
    HeadRoom front({}, 30, {box(-10, -10, 10, 10)});
    EXPECT_TRUE(front.touches(QPointF(0, 0), 5));

    // A hat over the top: blocked beyond the circle only.
    HeadRoom hat({box(-20, -60, 20, -20)}, 30);
    EXPECT_TRUE(hat.touches(QPointF(0, -40), 1));
    EXPECT_FALSE(hat.touches(QPointF(0, -22), 1));
    EXPECT_FALSE(hat.touches(QPointF(0, 40), 10));
    ASSERT_EQ(hat.crossings.size(), 1u);
}

// Every cell is blocked exactly where a back outline holds it beyond the circle (radius − 0.5) or a
// front outline holds it anywhere, by `inside` of the cell's point: outlines whose corners and sides lie
// on the cells' lines, a concave one, overlapping ones and one turning the other way.
TEST(HeadRoom, EveryCellBlockedAsItsPointIsHeld) {
    const Polygon star = [] {
        Polygon p;
        for (int i = 0; i < 14; ++i) {
            p.push_back(polar({}, i * M_PI / 7 - 0.05, i % 2 == 0 ? 44 : 17));
        }
        return p;
    }();
    const Polygon reversed = {{-30, -31}, {-30, -5}, {12, -5}, {12, -31}};
    const struct {
        const char* name;
        double radius;
        std::vector<Polygon> back;
        std::vector<Polygon> front;
    } cases[] = {
        {"sides and corners on the cells' lines", 30, {box(-20, -60, 20, -20), box(-5, -45, 35, -25)}, {}},
        {"a concave star over the rim", 24, {star}, {}},
        {"front outlines anywhere, one turning the other way", 30, {box(10, -50, 40, -10)},
         {reversed, Polygon{{0, 0}, {25, 10}, {5, 25}}}},
        {"a cell of a ninetieth of the radius", 54, {star, box(-60, -70, -20, -30)}, {star}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeadRoom room(c.back, c.radius, c.front);
        ASSERT_FALSE(room.isEmpty());
        double minX = 1e9;
        double minY = 1e9;
        for (const auto* list : {&c.back, &c.front}) {
            for (const Polygon& polygon : *list) {
                for (const QPointF& p : polygon) {
                    minX = std::min(minX, p.x());
                    minY = std::min(minY, p.y());
                }
            }
        }
        int blocked = 0;
        int wrong = 0;
        for (int j = 0; j < room.rows(); ++j) {
            for (int k = 0; k < room.columns(); ++k) {
                const QPointF s(minX + k * room.cell(), minY + j * room.cell());
                bool held = false;
                if (std::hypot(s.x(), s.y()) >= c.radius - 0.5) {
                    for (const Polygon& polygon : c.back) {
                        held = held || HeadRoom::inside(polygon, s);
                    }
                }
                for (const Polygon& polygon : c.front) {
                    held = held || HeadRoom::inside(polygon, s);
                }
                blocked += held ? 1 : 0;
                if (room.touches(s, 0) != held && ++wrong <= 5) {
                    ADD_FAILURE() << "cell " << k << ", " << j << " at " << s.x() << ", " << s.y() << " held "
                                  << held;
                }
            }
        }
        EXPECT_GT(blocked, 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(HeadRoom, CrossingSpansWithinPointSixMerge) {
    // Two ears crossing the circle at about −2.0 and −1.2 rad: the second span's midpoint lies within
    // 0.6 of the first, so they merge; a chin strap at the bottom stays apart.
    auto wedge = [](double a) {
        return Polygon{polar({}, a - 0.1, 25), polar({}, a + 0.1, 25), polar({}, a + 0.1, 40),
                       polar({}, a - 0.1, 40)};
    };
    HeadRoom room({wedge(-2.0), wedge(-1.4), wedge(M_PI / 2)}, 30);
    ASSERT_EQ(room.crossings.size(), 2u);
    EXPECT_LT(room.crossings[0].first, -1.95);
    EXPECT_GT(room.crossings[0].second, -1.45);
}

TEST(HeadRoom, ClearTurnPrefersSmallPositiveTurns) {
    // A narrow post straight up; a disc at the top clears the same distance either way: +0.01
    // steps come first.
    HeadRoom room({box(-1, -80, 1, -31)}, 30);
    const double turn = room.clearTurn({{-M_PI / 2, 40, 2}});
    EXPECT_GT(turn, 0);
    const double same = room.clearTurn({{-M_PI / 2, 40, 2}});
    EXPECT_EQ(turn, same);
    // Already clear: 0 even though larger turns are clear too.
    EXPECT_EQ(room.clearTurn({{M_PI / 2, 40, 2}}), 0);
    // Nothing clears a ring of discs all round: 0.
    std::vector<RoomItem> ring;
    for (int i = 0; i < 24; ++i) {
        ring.push_back({2 * M_PI * i / 24, 40, 4});
    }
    EXPECT_EQ(room.clearTurn(ring), 0);
    EXPECT_FALSE(room.clearAt(ring, 0));
}

TEST(HeadRoom, ClearTurnsByClusterAndSpreadApart) {
    HeadRoom room({box(-12, -80, 12, -31)}, 30);
    const std::vector<RoomItem> a{{-M_PI / 2 + 0.25, 40, 2}};
    const std::vector<RoomItem> b{{-M_PI / 2 + 0.4, 40, 2}};
    EXPECT_EQ(room.clearTurns({a}), std::vector<double>{room.clearTurn(a)});
    const auto together = room.clearTurns({a, b}, {7, 7});
    EXPECT_EQ(together[0], together[1]);
    // Turned on their own, both land just right of the post, on top of each other; the spread keeps
    // each clear of the post and pushes the second further round.
    ASSERT_NEAR(a[0].angle + room.clearTurn(a), b[0].angle + room.clearTurn(b), 0.02);
    const auto apart = room.clearTurns({a, b});
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_TRUE(room.clearAt(a, apart[0]));
    EXPECT_TRUE(room.clearAt(b, apart[1]));
    const QPointF pa = polar({}, a[0].angle + apart[0], 40);
    const QPointF pb = polar({}, b[0].angle + apart[1], 40);
    EXPECT_GE(std::hypot(pa.x() - pb.x(), pa.y() - pb.y()), 4);
}

TEST(HeadRoom, SpreadClearUsesTheFreeThreeQuarters) {
    // The whole top-left quarter (angles −π..−π/2) is blocked beyond the circle.
    HeadRoom room({box(-100, -100, 0, 0)}, 20);
    const auto angles = room.spreadClear(4, -M_PI / 2, 50, 2);
    ASSERT_EQ(angles.size(), 4u);
    for (double a : angles) {
        EXPECT_FALSE(room.touches(polar({}, a, 50), 2 + room.margin()));
    }
    // Evenly over the free arc: neighbours about equally far apart.
    const double first = angles[1] - angles[0];
    EXPECT_NEAR(angles[2] - angles[1], first, 0.02);
    EXPECT_NEAR(angles[3] - angles[2], first, 0.02);
    EXPECT_LT(first, M_PI / 2);
}

}  // namespace
}  // namespace zt::cosmetics
