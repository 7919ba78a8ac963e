// The gilded, briar-rose and hoarfrost frames: ornaments that avoid the keep-clear areas, what small
// cards drop (s < 0.6), the gilded glint's window and strength, the rebuild rule of their still
// layers (a dark flip rebuilds, a colour change on the same side does not), and the frost zone.

#include "core/cosmetics/card_frames_a.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

const QColor kLight(0xF4F1EA);
const QColor kDark(0x1C1B1F);

// At width 340 the avatar covers x 120 to 220 and y -40 to 60, and the badge x 270 to 330 and y
// 420 to 460. The badge's y is fixed, so it suits the 480 px tall cards used here.
KeepClear avatar(double width) {
    // The profile card's avatar overlapping the top edge, and a badge at the bottom right.
    return std::make_shared<const std::vector<QRectF>>(
        std::vector<QRectF>{QRectF(width / 2 - 50, -40, 100, 100), QRectF(width - 70, 420, 60, 40)});
}

CardShape card(QSizeF size, QColor surface = kLight, KeepClear keepClear = nullptr) {
    return CardShape(size, 24, surface, std::move(keepClear));
}

// Counts stroke calls whose colour matches exactly, alpha included, so a single ornament can be
// picked out of a whole frame by the colour it is drawn in.
int strokesOf(const canvas::CallLogCanvas& log, canvas::Color colour) {
    int n = 0;
    for (const canvas::CanvasCall& call : log.calls()) {
        n += call.style == canvas::PaintStyle::Stroke && call.color == colour ? 1 : 0;
    }
    return n;
}

TEST(GildedFrame, BeadsStayOutOfKeepClearAreasAndSmallCardsDropBeadsAndLozenges) {
    GildedFrame frame;
    canvas::CallLogCanvas log;
    const CardShape full = card(QSizeF(340, 480));
    frame.paintBack(log, full);
    // The bead count without keep-clear areas is the baseline. The same frame object then takes
    // other cards, so each paint must replace the beads of the one before.
    const size_t all = frame.beads().size();
    EXPECT_GT(all, 20u);
    EXPECT_TRUE(frame.hasLozenges());
    EXPECT_TRUE(frame.hasRuby());

    const CardShape framed = card(QSizeF(340, 480), kLight, avatar(340));
    frame.paintBack(log, framed);
    EXPECT_LT(frame.beads().size(), all);
    EXPECT_GT(frame.beads().size(), 0u);
    for (const QPointF& p : frame.beads()) {
        EXPECT_TRUE(framed.clearOf(p)) << p.x() << "," << p.y();
    }

    // 150 / 340 gives the 0.44, under the 0.6 where beads and lozenges go. The ruby stays, as 150
    // is well over 152 × 0.44 = 67.
    frame.paintBack(log, card(QSizeF(150, 180)));  // s = 0.44
    EXPECT_TRUE(frame.beads().empty());
    EXPECT_FALSE(frame.hasLozenges());
    EXPECT_TRUE(frame.hasRuby());
    // 60 / 340 would be 0.18, but s stops at 0.4, so the ruby's limit is 152 × 0.4 = 60.8 and a
    // width of 60 falls just under it.
    frame.paintBack(log, card(QSizeF(60, 200)));  // s held at 0.4, w ≤ 152s
    EXPECT_FALSE(frame.hasRuby());
}

TEST(GildedFrame, TheGlintRunsDuringItsShareOfEachCycle) {
    GildedFrame frame;
    canvas::CallLogCanvas log;
    frame.paintFront(log, card(QSizeF(340, 480)), 0);
    // A cycle lasts 8.2, and the window closes between 0.43 and 0.44 of it, that is between about
    // 3.53 and 3.61. Past that there is no glint at all, whereas at time 0 there is one with
    // strength 0.
    EXPECT_FALSE(frame.glint(8.2 * 0.44).has_value());
    EXPECT_FALSE(frame.glint(8.2 * 0.9).has_value());
    ASSERT_TRUE(frame.glint(8.2 * 0.43).has_value());
    EXPECT_EQ(frame.glint(0)->strength, 0);
    EXPECT_NEAR(frame.glint(1.5)->strength, 0.94, 0.01);
    // One full cycle later the strength must repeat; the tolerance only absorbs the rounding of
    // the longer time.
    EXPECT_NEAR(frame.glint(8.2 + 1.5)->strength, frame.glint(1.5)->strength, 1e-9);
}

TEST(GildedFrame, RebuildsOnADarkFlipButNotOnAColourOfTheSameSide) {
    GildedFrame frame;
    canvas::CallLogCanvas log;
    frame.paintBack(log, card(QSizeF(340, 480), QColor(0x202020)));
    // The back pass has already built the layers for a dark card, so the front pass on another
    // dark colour must reuse them: the count stays at 1 across both passes.
    frame.paintFront(log, card(QSizeF(340, 480), QColor(0x303030)), 1);
    EXPECT_EQ(frame.builds(), 1);
    frame.paintFront(log, card(QSizeF(340, 480), kLight), 1);
    EXPECT_EQ(frame.builds(), 2);
    EXPECT_EQ(frame.frontLayer().tiles().size(), 4u);
    EXPECT_EQ(frame.backLayer().tiles().size(), 4u);
}

TEST(BriarRoseFrame, RosesStayOutOfKeepClearAreasAndSmallCardsDropTendrilsAndSideRoses) {
    BriarRoseFrame frame;
    canvas::CallLogCanvas log;
    frame.paintBack(log, card(QSizeF(340, 480)));
    EXPECT_EQ(frame.roses().size(), 8u);
    canvas::CallLogCanvas still;
    frame.paintFrontStill(still, card(QSizeF(340, 480)));
    // Strokes in this colour stand for the tendrils; the small card below must have none of them.
    EXPECT_EQ(strokesOf(still, 0xFF2A1520u), 1);  // the tendrils

    // A keep-clear rect over the top-left cluster.
    const CardShape framed =
        card(QSizeF(340, 480), kLight,
             std::make_shared<const std::vector<QRectF>>(std::vector<QRectF>{QRectF(0, 0, 70, 70)}));
    frame.paintBack(log, framed);
    EXPECT_LT(frame.roses().size(), 8u);
    for (const auto& rose : frame.roses()) {
        EXPECT_TRUE(framed.clearOf(rose.centre));
    }

    frame.paintBack(log, card(QSizeF(180, 220)));  // s = 0.53
    // 180 / 340 gives the 0.53. Clusters numbered 2 and up are dropped, which takes the eight
    // roses down to six.
    for (const auto& rose : frame.roses()) {
        EXPECT_LT(rose.cluster, 2);
    }
    EXPECT_EQ(frame.roses().size(), 6u);
    canvas::CallLogCanvas small;
    frame.paintFrontStill(small, card(QSizeF(180, 220)));
    EXPECT_EQ(strokesOf(small, 0xFF2A1520u), 0);
}

TEST(BriarRoseFrame, TheWindingStemSwingsAcrossTheCalmOne) {
    BriarRoseFrame frame;
    canvas::CallLogCanvas log;
    frame.paintBack(log, card(QSizeF(340, 480)));
    // The starting values lie far outside the offsets expected, so the first sample replaces both.
    double lowest = 100, highest = -100;
    for (double a = 0; a < 1000; a += 1) {
        // The second argument picks the stem: -1 the calm one, which stays within 1.4 ± 0.18, and
        // 1 the winding one, which must reach both below 2 and above 5 to pass over it.
        const double calm = frame.offset(a, -1);
        EXPECT_NEAR(calm, 1.4, 0.18);
        lowest = std::min(lowest, frame.offset(a, 1));
        highest = std::max(highest, frame.offset(a, 1));
    }
    EXPECT_LT(lowest, 2);
    EXPECT_GT(highest, 5);
}

TEST(HoarfrostFrame, FrostGrowsOnlyInItsZoneAndLeavesKeepClearAreasFree) {
    for (const QColor& surface : {kLight, kDark}) {
        HoarfrostFrame frame;
        canvas::CallLogCanvas log;
        const CardShape framed = card(QSizeF(340, 480), surface, avatar(340));
        frame.paintFront(log, framed, 1.3);
        ASSERT_GT(frame.fronds().size(), 10u);
        for (const auto& frond : frame.fronds()) {
            // The check starts at the second point: a frond's first point is not held to the zone
            // or the keep-clear areas.
            for (size_t i = 1; i < frond.size(); ++i) {
                ASSERT_TRUE(frame.ok(frond[i]));
                ASSERT_TRUE(framed.clearOf(frond[i]));
            }
        }
        EXPECT_FALSE(frame.tips().empty());
        for (const auto& flake : frame.flakes()) {
            EXPECT_TRUE(frame.ok(flake.centre));
            // The rotation is a pure function of the rounded centre, so exact equality is expected
            // and a flake keeps its angle from one layout to the next.
            EXPECT_EQ(flake.rotation, hash01(std::llround(flake.centre.x()), 61));
        }
        EXPECT_FALSE(frame.ok(QPointF(170, 240)));  // the middle of the card
        EXPECT_FALSE(frame.ok(QPointF(170, 1)));    // outside the rim
        EXPECT_TRUE(frame.ok(QPointF(10, 240)));    // the edge band
        EXPECT_FALSE(frame.ok(QPointF(170, 10)));   // under the avatar
    }
}

TEST(HoarfrostFrame, SparklesAreOneStarOnDarkCardsAndTwoOnLightOnes) {
    for (const QColor& surface : {kLight, kDark}) {
        HoarfrostFrame frame;
        canvas::CallLogCanvas log(1, true);
        const CardShape shape = card(QSizeF(340, 480), surface);
        frame.paintFront(log, shape, 0);
        const int tips = int(frame.tips().size());
        ASSERT_GT(tips, 2);
        // The paint at time 0 lays the frame out so that its tips can be counted. Its calls are
        // cleared so that only those of the paint at 1.3 are counted.
        log.clear();
        frame.paintFront(log, shape, 1.3);
        int sparkles = 0;
        for (const auto& call : log.named(QStringLiteral("drawVertices"))) {
            // A star takes 65 vertices and one call may hold several, so a call with 130 counts as
            // two.
            sparkles += call.vertexCount / 65;
        }
        int shown = 0;
        for (int i = 0; i < tips; ++i) {
            // Each tip has its own phase in a cycle of 3.2, and a sparkle whose bump is under 0.06
            // is not drawn. The expected count repeats that rule for every tip at time 1.3.
            shown += bump(frac(hash01(i, 43) + 1.3 / 3.2)) >= 0.06 ? 1 : 0;
        }
        EXPECT_EQ(sparkles, shown * (surface == kDark ? 1 : 2));
    }
}

}  // namespace
}  // namespace zt::cosmetics
