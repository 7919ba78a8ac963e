// The toadstool border: its two clump tables and ground sizes, the bank's ends, the shared stills,
// the clumps sliding off headwear with their turn cache, and the glowcaps' halo, light and spores.

#include "core/cosmetics/borders_sets/toadstool_border.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_test_support.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

TEST(ToadstoolBorder, SmallAndLargeTables) {
    struct Case {
        double radius;
        int stems, glowcaps;
        std::vector<int> glowcapClumps;
        int dots, strands;
    };
    for (const Case& c : {Case{29.9, 4, 2, {2, 3}, 170, 70}, Case{30, 9, 5, {2, 2, 2, 3, 3}, 600, 220}}) {
        SCOPED_TRACE(c.radius);
        ToadstoolBorder toad;
        toad.ensure(c.radius);
        EXPECT_EQ(toad.small(), c.radius < 30);
        int stems = 0, caps = 0;
        for (const auto& clump : toad.clumps()) {
            stems += int(clump.stems.size());
            for (const auto& s : clump.stems) {
                caps += s.glowcap;
            }
        }
        EXPECT_EQ(stems, c.stems);
        EXPECT_EQ(caps, c.glowcaps);
        std::vector<int> owners;
        for (const auto& g : toad.glowcaps()) {
            owners.push_back(g.clump);
        }
        EXPECT_EQ(owners, c.glowcapClumps);
        // Dots and strands where the moss is thin are skipped: fewer than the counts are drawn, the
        // same ones at every radius.
        const ToadstoolPainter painter(RingMetrics(c.radius), toad.small());
        EXPECT_EQ(painter.mossDots(), c.dots);
        EXPECT_EQ(painter.strands(), c.strands);
        canvas::CallLogCanvas log;
        painter.ground(log);
        const int circles = log.count(QStringLiteral("drawCircle"));
        const int lines = log.count(QStringLiteral("drawLine"));
        EXPECT_LT(circles, c.dots);
        EXPECT_GT(circles, c.dots / 2);
        EXPECT_LT(lines, c.strands);
        EXPECT_GT(lines, c.strands / 2);
    }
}

TEST(ToadstoolBorder, GroundProfile) {
    const RingMetrics m(54);
    EXPECT_DOUBLE_EQ(ToadstoolPainter::moss(M_PI / 2), 1);
    EXPECT_DOUBLE_EQ(ToadstoolPainter::edge(m, M_PI / 2),
                     m.ring() + m.width * (1.65 + ToadstoolPainter::mound(M_PI / 2)));
    // The bank ends where sin φ < −0.25: above that only the root braid shows.
    const double end = std::asin(-0.25);  // ≈ −0.2527 on the right; π − end on the left
    for (double a : {end - 0.001, M_PI - end + 0.001, -M_PI / 2}) {
        EXPECT_EQ(ToadstoolPainter::moss(a), 0) << a;
    }
    EXPECT_GT(ToadstoolPainter::moss(end + 0.01), 0);
    EXPECT_GT(ToadstoolPainter::moss(M_PI - end - 0.01), 0);
    // The mounds lift the ground about 0.85 w under the agaric clumps.
    for (double a : {1.02, 2.12}) {
        EXPECT_NEAR(ToadstoolPainter::mound(a), 0.85, 0.05) << a;
    }
}

TEST(ToadstoolBorder, BordersAtOneRadiusShareTheirStills) {
    ToadstoolBorder a, b;
    a.ensure(44);
    b.ensure(44);
    EXPECT_EQ(a.ground(), b.ground());
    ASSERT_EQ(a.clumpArt().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.clumpArt()[i], b.clumpArt()[i]);
    }
    canvas::CallLogCanvas log;
    a.paintBack(log, QPointF(80, 80), 44, 0);
    EXPECT_TRUE(log.calls().empty());  // nothing behind the avatar
    a.paintFront(log, QPointF(80, 80), 44, 0);
    EXPECT_EQ(log.count(QStringLiteral("drawImageRect")), 1);
}

TEST(ToadstoolBorder, ClumpsSlideOffHeadwearWithACachePerHeadRoom) {
    const double r = 54;
    const QPointF centre(200, 200);
    ToadstoolBorder toad;
    toad.ensure(r);
    auto feet = [&] {
        canvas::CallLogCanvas log;
        toad.paintOrnaments(log, centre, r, 1);
        std::vector<QPointF> at;
        for (const auto& call : log.named(QStringLiteral("drawImageRect"))) {
            at.push_back(call.bounds.center());
        }
        return at;
    };
    const std::vector<QPointF> home = feet();
    ASSERT_EQ(home.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const QPointF expected = centre + ToadstoolPainter::foot(RingMetrics(r), toad.clumps()[i].angle);
        EXPECT_NEAR(home[i].x(), expected.x(), 1e-3) << i;
        EXPECT_NEAR(home[i].y(), expected.y(), 1e-3) << i;
    }
    EXPECT_EQ(toad.cachedTurns(), 0);

    // Headwear over the right glowcap clump (angle 0.4) moves it; the others, clear at T0 = 0, keep 0.
    auto hat = testing::wedge(r, 0.3, 0.5);
    {
        AvatarArt::RoomLoan loan(toad, hat);
        EXPECT_NE(toad.clumpTurn(3), 0);
        EXPECT_EQ(toad.clumpTurn(1), 0);
        EXPECT_EQ(toad.cachedTurns(), 2);
        const std::vector<QPointF> moved = feet();
        EXPECT_NE(moved[3], home[3]);
        EXPECT_EQ(moved[0], home[0]);
        EXPECT_EQ(toad.cachedTurns(), 4);
    }
    {
        AvatarArt::RoomLoan loan(toad, hat);  // the same head room again: the cache stays
        EXPECT_EQ(toad.cachedTurns(), 4);
        toad.clumpTurn(0);
        EXPECT_EQ(toad.cachedTurns(), 4);
    }
    {
        AvatarArt::RoomLoan loan(toad, testing::wedge(r, 0.3, 0.5));  // a new one: emptied
        toad.clumpTurn(0);
        EXPECT_EQ(toad.cachedTurns(), 1);
    }
    EXPECT_EQ(toad.clumpTurn(3), 0);  // without a head room
}

TEST(ToadstoolBorder, GlowcapsLightAndSpores) {
    const double r = 54, w = RingMetrics(r).width;
    const QPointF centre(200, 200);
    ToadstoolBorder toad;
    toad.ensure(r);
    canvas::CallLogCanvas log;
    toad.paintOrnaments(log, centre, r, toad.stillTime());
    ASSERT_EQ(log.count(QStringLiteral("saveLayer")), 1);
    // Five caps, all up the sides (not 0.8 r below the centre) and outside r + 1: one halo disc and
    // one light each, three spores (a dot and a light) each.
    int low = 0;
    for (const auto& g : toad.glowcaps()) {
        const QPointF p =
            ToadstoolPainter::foot(RingMetrics(r), toad.clumps()[size_t(g.clump)].angle) + g.offset;
        low += p.y() > 0.8 * r;
        EXPECT_GT(std::hypot(p.x(), p.y()), r + 1);
    }
    ASSERT_EQ(low, 0);
    const int spores = 5 * 3;
    EXPECT_EQ(log.count(QStringLiteral("drawCircle")), 5 + 5 + 2 * spores);
    // Every spore dot stays outside r + 0.6 w.
    int dots = 0;
    for (const auto& call : log.named(QStringLiteral("drawCircle"))) {
        if (call.bounds.width() > 0 && std::abs(call.bounds.width() - 0.2 * w) < 1e-9) {
            const QPointF s = call.bounds.center() - centre;
            EXPECT_GE(std::hypot(s.x(), s.y()), r + 0.6 * w - 1e-9);
            ++dots;
        }
    }
    EXPECT_EQ(dots, spores);
    // Headwear everywhere hides every spore; the caps still glow.
    AvatarArt::RoomLoan loan(toad, testing::everywhere(r));
    canvas::CallLogCanvas hidden;
    toad.paintOrnaments(hidden, centre, r, toad.stillTime());
    EXPECT_EQ(hidden.count(QStringLiteral("drawCircle")), 5 + 5);
}

}  // namespace
}  // namespace zt::cosmetics
