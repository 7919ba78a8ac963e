// Neon, starlit, pixel, circuit, runes, stained glass and love letter against the values their
// layouts and passes are defined by: the neon's hum at its still time and where its heart hangs; the
// starlit's star count, constellation and the shooting star's absence at rest; the sakura's
// branches and clusters by size and its petals; the ember's walk and mesh caches; the pixel arrow's
// blink and bob; which circuit traces a bubble gets and the trace lookup; the runes' glyph count and
// order; the stained-glass pieces by edge length and their colours; the love letter's hearts, dashes
// and floating hearts.

#include "core/cosmetics/bubble_painters_more.h"

#include <gtest/gtest.h>

#include <cmath>

#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// The lightness of these two colours picks the painters' variant. The additive neon strokes are
// expected for the dark one, and the cached spills and meshes further down sit at index 0 for
// light and 1 for dark.
const QColor kLight(0xE4E8FF);
const QColor kDark(0x1C1B1F);

// Takes the radius before the colour, unlike the BubbleShape constructor, so that the colour can
// default to the light one. A test that names no colour therefore runs the light variant.
BubbleShape shapeOf(double w, double h, double r, const QColor& colour = kLight) {
    return BubbleShape(QSizeF(w, h), colour, r);
}

TEST(NeonBubble, HumsAtRestAndHangsItsHeartBesideTheUpperRightEdge) {
    NeonBubble neon;
    EXPECT_NEAR(NeonBubble::power(5, neon.stillTime()), 0.944, 0.001);
    EXPECT_NEAR(NeonBubble::power(9, neon.stillTime() + 0.37), 0.933, 0.001);

    // About one slot in twenty flickers, always dimmer than the hum.
    int flickers = 0;
    // Samples the middle of 7000 consecutive sevenths of a second, so no sample lands on a slot
    // boundary. The 0.9 limit separates hum from flicker, since a flicker must lie in 0.35 to
    // 0.65. The tolerance of 0.01 around 0.049 admits roughly 273 to 413 flickers.
    for (int k = 0; k < 7000; ++k) {
        const double p = NeonBubble::power(5, (k + 0.5) / 7);
        if (p < 0.9) {
            ++flickers;
            EXPECT_GE(p, 0.35);
            EXPECT_LT(p, 0.65);
        }
    }
    EXPECT_NEAR(flickers / 7000.0, 0.049, 0.01);

    // At height 40 the heart hangs at 12.8, which is 0.32 of the height. The same share of 60
    // would be 19.2, but 13 is expected there, so the drop is capped. The horizontal place is
    // measured from the outline at that very height, with a gap of 5.6.
    const QPointF low = NeonBubble::heartAt(shapeOf(200, 40, 12));
    EXPECT_NEAR(low.y(), 12.8, 1e-12);
    EXPECT_NEAR(low.x(), shapeOf(200, 40, 12).rightAt(12.8) + 5.6, 1e-12);
    EXPECT_NEAR(NeonBubble::heartAt(shapeOf(200, 60, 12)).y(), 13, 1e-12);
    // Inside the corner band the heart follows the arc.
    EXPECT_LT(NeonBubble::heartAt(shapeOf(200, 30, 15)).x(), 205.6);
}

TEST(NeonBubble, DrawsAdditivelyOnlyOnDarkBubbles) {
    for (const auto& [colour, mode] :
         {std::pair{kDark, canvas::BlendMode::Plus}, std::pair{kLight, canvas::BlendMode::SrcOver}}) {
        NeonBubble neon;
        canvas::CallLogCanvas log;
        neon.paintFront(log, shapeOf(120, 40, 12, colour), 0.4);
        // The counts are asserted before the loop because a loop over no calls would check no
        // blend mode at all. All three paths have to carry the mode, not just the first.
        ASSERT_EQ(log.count("drawRRect"), 4);
        ASSERT_EQ(log.count("drawPath"), 3);
        for (const canvas::CanvasCall& call : log.named("drawPath")) {
            EXPECT_EQ(call.blendMode, mode);
        }
        EXPECT_TRUE(neon.layered());
    }
}

TEST(StarlitBubble, StarsFollowTheOutlineLength) {
    struct Row {
        double length;
        int stars;
    } rows[] = {{100, 6}, {50, 6}, {300, 17}, {500, 24}, {2000, 24}};
    // The rows pin both ends of the count: 50 and 100 share the floor of 6, 500 and 2000 share the
    // ceiling of 24, and 300 falls between them with 17.
    for (const Row& row : rows) {
        EXPECT_EQ(StarlitBubble::starCount(row.length), row.stars) << row.length;
    }
    StarlitBubble starlit;
    starlit.ensure(shapeOf(304, 85, 12));
    const Perimeter p(shapeOf(304, 85, 12));
    ASSERT_EQ(int(starlit.stars().size()), StarlitBubble::starCount(p.length()));
    for (const StarlitBubble::Star& star : starlit.stars()) {
        // The distance from the outline is signed, so the two bounds describe a band reaching 2.2
        // to one side of the edge and 3.4 to the other. The 1e-6 only absorbs rounding.
        const double out = shapeOf(304, 85, 12).outside(star.position);
        EXPECT_GE(out, -2.2 - 1e-6);
        EXPECT_LE(out, 3.4 + 1e-6);
    }
}

TEST(StarlitBubble, TheConstellationKeepsThePointsRightOfTheRadius) {
    StarlitBubble square;
    square.ensure(shapeOf(120, 40, 0));
    EXPECT_EQ(square.constellation().size(), 5u);
    // Reusing the same painter for a narrower bubble also checks that ensure() lays the
    // constellation out again for the new size instead of keeping the five points of the wide one.
    square.ensure(shapeOf(18, 40, 0));
    EXPECT_EQ(square.constellation().size(), 4u);

    StarlitBubble round;
    round.ensure(shapeOf(49, 60, 24));
    ASSERT_EQ(round.constellation().size(), 4u);
    // The factor is 1 − 1/√2, the inset of a rounded corner's 45° point from the square corner.
    // Here 24 × 0.2929 is about 7.03, so the first point lies at 49 − 7.03 − 8.5, about 33.47,
    // which is right of the radius of 24 and is kept.
    EXPECT_NEAR(round.constellation()[0].x(), 49 - 24 * 0.2928932188134524 - 8.5, 1e-9);
}

TEST(StarlitBubble, AtRestNoShootingStarShows) {
    StarlitBubble starlit;
    const BubbleShape shape = shapeOf(304, 85, 12, kDark);
    canvas::CallLogCanvas log;
    starlit.paintFront(log, shape, starlit.stillTime());
    // The streak is filled at alpha 0 and the head's glow is left out.
    for (const canvas::CanvasCall& call : log.named("drawPath")) {
        // With y growing downwards, a path whose top is below the bubble's height lies wholly
        // under the bubble. That is how the streak is told apart from the paths drawn on or around
        // the outline.
        if (call.bounds.top() > shape.h()) {
            EXPECT_EQ(call.color.alpha(), 0);
        }
    }
    // Circles are located by mapping their local origin through the transform. The limit of 3.5
    // below the bubble just clears the 3.4 that a star may reach outside, so stars pass while a
    // glow down at the streak would fail.
    for (const canvas::CanvasCall& call : log.named("drawCircle")) {
        const QPointF at = call.transform.map(QPointF(0, 0));
        EXPECT_LT(at.y(), shape.h() + 3.5) << at.x();
    }

    // Mid-flight the streak shows and the trail runs from the head backwards.
    canvas::CallLogCanvas flying;
    // Three periods of 8.5 s plus 0.45 s falls inside a flight, and half a second later the flight
    // is over. The trail is read only after this paint, and its entry 0 is the head, so the larger
    // x there means that the star travels to the right.
    starlit.paintFront(flying, shape, 8.5 * 3 + 0.45);
    ASSERT_TRUE(StarlitBubble::flight(8.5 * 3 + 0.45));
    EXPECT_FALSE(StarlitBubble::flight(8.5 * 3 + 0.95));
    EXPECT_GT(starlit.trail()[0].x(), starlit.trail()[9].x());
    bool streak = false;
    for (const canvas::CanvasCall& call : flying.named("drawPath")) {
        streak = streak || (call.bounds.top() > shape.h() && call.color.alpha() > 100);
    }
    EXPECT_TRUE(streak);
}

TEST(PixelBubble, TheArrowBlinksAndBobs) {
    struct Row {
        double t;
        bool shown;
        double drop;
    } rows[] = {{0.3, true, 0}, {0.0, true, 0}, {0.4, true, 2}, {0.66, false, 0}, {0.9, false, 0}};
    // The drop is compared exactly because the bob jumps between whole pixels, 0 at 0.3 s and 2 at
    // 0.4 s. For a hidden arrow the drop is not compared, so the zeros in the last two rows are
    // only fillers.
    for (const Row& row : rows) {
        const PixelBubble::Arrow a = PixelBubble::arrow(row.t);
        EXPECT_EQ(a.shown, row.shown) << row.t;
        if (a.shown) {
            EXPECT_EQ(a.drop, row.drop) << row.t;
        }
    }
    PixelBubble pixel;
    canvas::CallLogCanvas log;
    pixel.paintFront(log, shapeOf(120, 40, 12), pixel.stillTime());
    // The index 4 used below depends on the drawing order, in which four other rectangles precede
    // the arrow's first body row. Reordering the front pass would make it pick a different
    // rectangle.
    ASSERT_EQ(log.count("drawRect"), 8);
    // The first body row of the undropped arrow starts 3 px above the bottom.
    EXPECT_NEAR(log.named("drawRect")[4].bounds.top(), 37, 1e-12);
}

TEST(PixelBubble, SquareCornersNeedNoFillingButTheFrameStays) {
    PixelBubble pixel;
    canvas::CallLogCanvas log;
    // Both still passes draw into one log, so the 14 rectangles are the sum of back and front. The
    // back pass comes first because it brings the corner path up to date for the shape.
    pixel.paintBackStill(log, shapeOf(120, 40, 0));
    EXPECT_TRUE(pixel.corners().isEmpty());
    pixel.paintFrontStill(log, shapeOf(120, 40, 0));
    EXPECT_EQ(log.count("drawRect"), 14);

    pixel.paintBackStill(log, shapeOf(120, 40, 12));
    EXPECT_FALSE(pixel.corners().isEmpty());
    // The corner path covers what the rounding cuts away. The first pixel's centre is about 16.3
    // from the arc's centre at (12, 12), beyond the radius of 12, so it is covered, while the
    // middle of the bubble is not.
    EXPECT_TRUE(pixel.corners().contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(pixel.corners().contains(QPointF(60, 20)));
}

TEST(CircuitBubble, TracesBySize) {
    // At height 40 and radius 12, the widths 48 and 50 bracket the point where the top trace
    // appears, and 54 and 60 do the same for the bottom trace. A changed limit shows up as a wrong
    // trace count for one of these rows.
    struct Row {
        QSizeF size;
        double radius;
        bool top;
        bool bottom;
    } rows[] = {
        {{304, 85}, 12, true, true}, {{48, 40}, 12, false, false},  // min(24, 70) ≤ 24; 48 − 16 − 33.6 ≤ 14
        {{50, 40}, 12, true, false},                                // 25 > 24
        {{80, 40}, 12, true, true},                                 // 80 − 16 − 36 = 28
        {{60, 40}, 12, true, true},                                 // 60 − 16 − 27 = 17
        {{54, 40}, 12, true, false},                                // 54 − 16 − 24.3 = 13.7
    };
    for (const Row& row : rows) {
        CircuitBubble circuit;
        circuit.ensure(BubbleShape(row.size, kLight, row.radius));
        const int expected = 1 + int(row.top) + int(row.bottom);
        ASSERT_EQ(int(circuit.traces().size()), expected) << row.size.width();
        // The right trace is always there, first when there is no top trace.
        const CircuitBubble::Trace& right = circuit.traces()[row.top ? 1 : 0];
        EXPECT_EQ(right.points.front().x(), row.size.width() - 0.5);
    }
}

TEST(CircuitBubble, TheTraceLookupClampsAndWalksByLength) {
    // The first leg is a 3-4-5 triangle and the last is 6 long, giving 11 in all. The repeated
    // point adds a leg of length zero, seen as the two equal distances of 5, and the lookup has to
    // cope with it without dividing by that length.
    const CircuitBubble::Trace trace({{0, 0}, {3, 4}, {3, 4}, {3, 10}});
    EXPECT_EQ(trace.length, 11);
    EXPECT_EQ(trace.distances, (std::vector<double>{0, 5, 5, 11}));
    EXPECT_EQ(trace.at(0), QPointF(0, 0));
    EXPECT_EQ(trace.at(1), QPointF(3, 10));
    EXPECT_EQ(trace.at(-2), QPointF(0, 0));
    EXPECT_EQ(trace.at(7), QPointF(3, 10));
    // The lookup takes a fraction of the whole length, not a distance. 2.5 of 11 is halfway along
    // the first leg, hence (1.5, 2), and 8 of 11 is 3 into the last leg, hence y = 4 + 3 = 7.
    const QPointF half = trace.at(2.5 / 11);
    EXPECT_NEAR(half.x(), 1.5, 1e-12);
    EXPECT_NEAR(half.y(), 2, 1e-12);
    EXPECT_NEAR(trace.at(8.0 / 11).y(), 7, 1e-12);
    EXPECT_EQ(CircuitBubble::Trace({{4, 5}}).at(0.7), QPointF(4, 5));
}

TEST(RunesBubble, AShortOutlineStillCarriesFourGlyphs) {
    EXPECT_EQ(RunesBubble::glyphCount(40), 4);
    EXPECT_EQ(RunesBubble::glyphCount(62.4), 4);
    EXPECT_EQ(RunesBubble::glyphCount(100), 8);
    RunesBubble runes;
    canvas::CallLogCanvas log;
    // The outline of this sharp bubble is 2 × (12 + 10) = 44 long, between the lengths 40 and 62.4
    // that both give the minimum of four glyphs.
    runes.paintFront(log, shapeOf(12, 10, 0), 0);
    EXPECT_EQ(log.count("drawPath"), 2 * 4);  // a glow and an ink stroke each
}

// Slots 0, 1, 2 and 3 show glyphs 3, 8, 13 and 4. Since 5 and 14 share no factor, fourteen
// consecutive slots show fourteen different glyphs before the order repeats.
TEST(RunesBubble, AtRestSlotsShowTheGlyphsInTheirOrder) {
    const double length = Perimeter(shapeOf(304, 85, 12)).length();
    for (int i = 0; i < RunesBubble::glyphCount(length); ++i) {
        EXPECT_EQ(RunesBubble::glyphAt(i, 1.0, length), (5 * i + 3) % 14) << i;
    }
    // Each wrap of the drift moves every slot on by one glyph.
    const double spacing = length / RunesBubble::glyphCount(length);
    // The drift covers 4 px a second, so spacing / 4 seconds carries a glyph over one whole slot,
    // and slot 0 then shows what slot 1 had, 5 × 1 + 3 = 8. Just before time zero the slot counts
    // as −1, and adding 14 keeps the remainder positive, giving 12 instead of −2.
    EXPECT_EQ(RunesBubble::glyphAt(0, spacing / 4 + 0.01, length), 8);
    EXPECT_EQ(RunesBubble::glyphAt(0, -0.01, length), (5 * -1 + 3 + 14) % 14);
    EXPECT_EQ(RunesBubble::runes().size(), 14u);
}

TEST(StainedGlassBubble, PiecesByEdgeLength) {
    const double g = 4.8;
    EXPECT_TRUE(StainedGlassBubble::straight(0, 2.9, g).empty());
    EXPECT_EQ(StainedGlassBubble::straight(5, 3, g).size(), 1u);
    EXPECT_EQ(StainedGlassBubble::straight(5, 13.9, g).size(), 1u);
    EXPECT_EQ(StainedGlassBubble::straight(5, 14, g).size(), 1u);  // round(18.8 / 17.3) = 1
    // Six panes with five squares between them make 11 pieces. The squares take 5 × 4.8 = 24 of
    // the 100, leaving about 12.67 a pane. Positions are the pieces' starts, so the first square
    // is at about 22.67 and the second pane at about 27.47.
    const auto many = StainedGlassBubble::straight(10, 100, g);    // round(104.8 / 17.3) = 6 panes
    ASSERT_EQ(many.size(), 11u);
    const double pane = (100 - 5 * g) / 6;
    for (size_t k = 0; k < many.size(); ++k) {
        EXPECT_EQ(many[k].kind, k % 2 ? StainedGlassBubble::Kind::Square : StainedGlassBubble::Kind::Pane);
        EXPECT_NEAR(many[k].at, 10 + (k / 2) * (pane + g) + (k % 2) * pane, 1e-9);
    }

    // A corner gives nothing below half a pixel, then one piece up to a length of 9, two just
    // above it and three at 18. The middle square is centred on the arc, so it starts half its
    // width before 20 + 18 / 2, at 26.6.
    EXPECT_TRUE(StainedGlassBubble::corner(0, 0.49, g).empty());
    EXPECT_EQ(StainedGlassBubble::corner(0, 9, g).size(), 1u);
    EXPECT_EQ(StainedGlassBubble::corner(0, 9.1, g).size(), 2u);
    const auto three = StainedGlassBubble::corner(20, 18, g);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].kind, StainedGlassBubble::Kind::Square);
    EXPECT_NEAR(three[1].at, 29 - g / 2, 1e-12);

    // Both expected depths are the height divided by 5.5.
    EXPECT_NEAR(StainedGlassBubble::depth(QSizeF(300, 29.7)), 5.4, 1e-12);
    EXPECT_NEAR(StainedGlassBubble::depth(QSizeF(300, 22)), 4, 1e-12);
    EXPECT_NEAR(StainedGlassBubble::sweepAt(2.0, 300), 80, 1e-9);
}

TEST(StainedGlassBubble, TinyRadiiHaveNoCornerPiecesAndNeighbouringPanesDiffer) {
    StainedGlassBubble tiny;
    canvas::CallLogCanvas log;
    // A quarter arc of radius 0.3 is about 0.47 long, under the 0.49 for which corner() returns no
    // pieces, so no ruby may turn up among the kinds.
    tiny.paintBackStill(log, shapeOf(200, 60, 0.3));
    for (StainedGlassBubble::Kind kind : tiny.kinds()) {
        EXPECT_NE(kind, StainedGlassBubble::Kind::Ruby);
    }

    const std::array<canvas::Color, 4> palette = {0xFFC8102Eu, 0xFF1D4FD6u, 0xFF0B7A45u, 0xFF7B2CC6u};
    // Maps a pane to the palette entry with the smallest summed channel difference, so that panes
    // may vary in shade and two shades of one base colour still count as the same. On a tie the
    // earlier entry wins.
    auto nearest = [&](canvas::Color c) {
        int best = 0;
        double bestDistance = 1e9;
        for (int j = 0; j < 4; ++j) {
            const double d = std::abs(c.red() - palette[size_t(j)].red()) +
                             std::abs(c.green() - palette[size_t(j)].green()) +
                             std::abs(c.blue() - palette[size_t(j)].blue());
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        return best;
    };
    for (const QSizeF& size : {QSizeF(304, 85), QSizeF(600, 240), QSizeF(120, 34)}) {
        StainedGlassBubble glass;
        glass.paintBackStill(log, BubbleShape(size, kLight, 12));
        ASSERT_EQ(glass.panes().size(), glass.colours().size());
        // The start value −1 matches no palette index, so the first pane passes. Other kinds are
        // skipped without touching the previous index, which means that panes on both sides of a
        // square or a corner piece are still compared with each other.
        int previous = -1, panes = 0;
        for (size_t i = 0; i < glass.kinds().size(); ++i) {
            if (glass.kinds()[i] != StainedGlassBubble::Kind::Pane) {
                continue;
            }
            const int j = nearest(glass.colours()[i]);
            EXPECT_NE(j, previous) << size.width() << " piece " << i;
            previous = j;
            ++panes;
        }
        EXPECT_GT(panes, 4);
        // The lead lines: two joints a piece.
        EXPECT_EQ(glass.joints().size(), 2 * glass.panes().size());
    }
}

TEST(StainedGlassBubble, EachVariantBuildsItsSpillOnceAndAResizeDropsBoth) {
    StainedGlassBubble glass;
    canvas::CallLogCanvas log;
    glass.paintBackStill(log, shapeOf(200, 60, 12, kLight));
    ASSERT_TRUE(glass.spill(0));
    EXPECT_FALSE(glass.spill(1));
    glass.paintBackStill(log, shapeOf(200, 60, 12, kDark));
    ASSERT_TRUE(glass.spill(1));
    // The light spill is read after the dark one was built, so painting the other variant must
    // leave it in place.
    const int vertices = glass.spill(0)->vertexCount();
    glass.paintBackStill(log, shapeOf(200, 60, 12, kLight));
    EXPECT_EQ(glass.spill(0)->vertexCount(), vertices);
    // The front pass is used for the resize because it notices the new width and clears both
    // spills without building one. A back pass would at once refill the light slot and hide the
    // drop.
    glass.paintFront(log, shapeOf(210, 60, 12, kLight), 0);
    EXPECT_FALSE(glass.spill(0));
    EXPECT_FALSE(glass.spill(1));
}

TEST(LoveLetterBubble, HeartsSitInTheStitchingWithRoomAroundThem) {
    for (const QSizeF& size : {QSizeF(40, 30), QSizeF(120, 34), QSizeF(600, 240)}) {
        LoveLetterBubble letter;
        canvas::CallLogCanvas log;
        letter.paintBackStill(log, BubbleShape(size, kLight, 12));
        const double length = letter.contourLength();
        EXPECT_EQ(int(letter.hearts().size()), std::max(2, int(std::round(length / 54))));
        ASSERT_GE(letter.hearts().size(), 2u);
        ASSERT_FALSE(letter.dashMiddles().empty());
        for (double middle : letter.dashMiddles()) {
            for (double heart : letter.heartArcs()) {
                // Arc positions run around a closed outline, so the gap is the shorter way round.
                // On a length of 300, a dash at 298 and a heart at 2 differ by 296 but are really
                // 4 apart, which would be too close.
                const double d = std::abs(middle - heart);
                EXPECT_GE(std::min(d, length - d), 5.4) << size.width();
            }
        }
    }
    EXPECT_EQ(LoveLetterBubble::heartCount(10), 2);
    EXPECT_EQ(LoveLetterBubble::heartCount(189), 4);  // 3.5 rounds away from zero
}

TEST(LoveLetterBubble, HeartsFloatOnlyWhenTheSealSitsLowEnough) {
    struct Row {
        QSizeF size;
        double radius;
        bool floating;
    } rows[] = {{{200, 60}, 12, true}, {{200, 16}, 8, false}, {{200, 20}, 8, true}, {{40, 30}, 12, true}};
    for (const Row& row : rows) {
        LoveLetterBubble letter;
        canvas::CallLogCanvas log;
        letter.paintFront(log, BubbleShape(row.size, kLight, row.radius), letter.stillTime());
        // The rise and the seal's place are read after painting, which lays them out. Both limits
        // must agree: hearts float when the rise exceeds 6, and exactly then the seal's centre
        // lies below 16. At the still time two floating hearts show, which makes 5 paths into 7.
        EXPECT_EQ(letter.rise() > 6, row.floating) << row.size.height();
        EXPECT_EQ(letter.sealCentre().y() <= 16, !row.floating) << row.size.height();
        // The seal: shadow, wax, rim and two hearts; each floating heart adds one.
        EXPECT_EQ(log.count("drawPath"), row.floating ? 7 : 5) << row.size.height();
    }
    EXPECT_LT(LoveLetterBubble::beat(0.9), 0.001);
    // The beat has a full peak near 0.224 s and a weaker one of 0.7 near 0.56 s. Shifting one by
    // 3.5 s forwards and the other by 3.5 s backwards checks that the pulse repeats and that
    // negative times wrap.
    EXPECT_NEAR(LoveLetterBubble::beat(0.224 + 3.5), 1, 0.01);
    EXPECT_NEAR(LoveLetterBubble::beat(-3.5 + 0.56), 0.7, 0.01);
}

TEST(SakuraBubble, BranchesByBubbleSize) {
    for (double h : {10.0, 25.0, 40.0}) {
        // The radius follows the height within limits: 10 is raised to 20, 25 stays and 40 is cut
        // to 30.
        EXPECT_EQ(SakuraBubble::glowRadius(shapeOf(200, h, 5)), std::clamp(h, 20.0, 30.0));
    }
    // Too short for a branch: only the corner cluster and its bud.
    SakuraBubble tiny;
    tiny.ensure(shapeOf(10, 10, 4));
    EXPECT_TRUE(tiny.backRuns().empty());
    EXPECT_TRUE(tiny.frontRuns().empty());
    EXPECT_TRUE(tiny.twigs().empty());
    EXPECT_TRUE(tiny.endBuds().empty());
    ASSERT_EQ(tiny.clusters().size(), 1u);
    EXPECT_TRUE(tiny.clusters()[0].bud);

    // The second branch needs a width of at least 120 and a height of at least 34. The two middle
    // rows each miss one of these by a single pixel, and each branch that grows adds two end buds.
    struct Row {
        QSizeF size;
        bool second;
    } rows[] = {{{120, 34}, true}, {{119, 60}, false}, {{300, 33}, false}, {{304, 85}, true}};
    for (const Row& row : rows) {
        SakuraBubble sakura;
        const BubbleShape shape(row.size, kLight, 12);
        sakura.ensure(shape);
        EXPECT_EQ(sakura.endBuds().size(), row.second ? 4u : 2u) << row.size.width();
        const auto& clusters = sakura.clusters();
        ASSERT_GE(clusters.size(), 2u);
        // The fixed clusters come last: three blossoms at the top right, two at the bottom left.
        EXPECT_EQ(clusters.back().blossoms.size(), row.second ? 2u : 3u) << row.size.width();
        for (const SakuraBubble::Cluster& c : clusters) {
            for (const SakuraBubble::Blossom& b : c.blossoms) {
                // Blossom offsets are relative to their cluster's anchor. Taken with their size,
                // the blossoms may overhang the bubble by 11 at the sides, 6.4 at the top and 13
                // at the bottom.
                const QPointF at = c.anchor + b.offset;
                EXPECT_GE(at.x() - b.size, -11 - 1e-9);
                EXPECT_LE(at.x() + b.size, row.size.width() + 11 + 1e-9);
                EXPECT_GE(at.y() - b.size, -6.4 - 1e-9);
                EXPECT_LE(at.y() + b.size, row.size.height() + 13 + 1e-9);
            }
        }
        EXPECT_EQ(sakura.petalOrigin(), sakura.glowCentre() + QPointF(3, 4));
    }
}

TEST(SakuraBubble, AtMostThreePetalsFallAndEdgeOnOnesAreLeftOut) {
    const BubbleShape shape = shapeOf(200, 40, 12);
    SakuraBubble sakura;
    sakura.ensure(shape);
    int edgeOn = 0;
    // Covers 19 seconds in steps of 0.01. The expected number is worked out from the petals
    // themselves: size 0 marks a resting petal, and one turned so far that its facing is under
    // 0.04 would be a mere sliver and is not drawn.
    for (int k = 0; k < 1900; ++k) {
        const double t = k * 0.01;
        int expected = 0;
        for (int i = 0; i < 3; ++i) {
            const SakuraBubble::Petal petal = sakura.petalAt(shape, i, t);
            if (petal.size > 0) {
                if (std::abs(SakuraBubble::tumble(i, petal.spin).facing()) >= 0.04) {
                    ++expected;
                } else {
                    ++edgeOn;
                }
            }
        }
        canvas::CallLogCanvas log;
        sakura.paintFront(log, shape, t);
        ASSERT_EQ(log.count("drawPath"), 2 * expected) << t;  // a fill and an outline each
    }
    // Without this the loop could pass without ever having met an edge-on petal, and the rule for
    // leaving them out would go untested.
    EXPECT_GT(edgeOn, 0);
    // Each petal rests for at least a second of its cycle.
    for (int i = 0; i < 3; ++i) {
        int hidden = 0;
        // The 940 samples span 9.4 s, so 100 hidden ones make up one second of rest.
        for (int k = 0; k < 940; ++k) {
            hidden += sakura.petalAt(shape, i, k * 0.01).size > 0 ? 0 : 1;
        }
        EXPECT_GE(hidden, 100) << i;
    }
}

TEST(EmberBubble, TheWalkClimbsTheSidesByTheBubblesHeight) {
    // The reach is 0.4 of the height up to a cap of 16: 20 gives 8, while 50 would give 20 and is
    // held at 16. The walk starts that far up the right side, runs along the bottom and ends on
    // the left, 0.8 outside the bubble.
    struct Row {
        double h;
        double reach;
    } rows[] = {{20, 8}, {50, 16}, {100, 16}};
    for (const Row& row : rows) {
        EmberBubble ember;
        ember.ensure(shapeOf(200, row.h, 0));
        ASSERT_FALSE(ember.edge().empty());
        EXPECT_NEAR(ember.edge().front().x(), 200.8, 1e-6);
        EXPECT_NEAR(ember.edge().front().y(), row.h - row.reach, 1e-6);
        EXPECT_NEAR(ember.edge().back().x(), -0.8, 1e-6);
        // Glow and soot lean into the bubble, never outward.
        for (size_t i = 0; i < ember.edge().size(); ++i) {
            EXPECT_LE(ember.glowTop()[i].y(), row.h + 1e-9);
            EXPECT_GE(ember.glowTop()[i].x(), -1e-9);
            EXPECT_LE(ember.glowTop()[i].x(), 200 + 1e-9);
        }
        EXPECT_FALSE(ember.fire().isEmpty());
    }
}

TEST(EmberBubble, ATinyEdgeGivesEmptyBandsAndMeshes) {
    EmberBubble ember;
    canvas::CallLogCanvas log;
    const BubbleShape shape = shapeOf(0.5, 0.5, 0, kDark);
    ember.paintBackStill(log, shape);
    ember.paintFrontStill(log, shape);
    // Even this edge keeps one ember, while the bands have no area. The meshes are still built, so
    // the pointer is set and the mesh merely holds no vertices, which differs from the null of a
    // variant that was never painted.
    ASSERT_EQ(ember.embers().size(), 1u);
    EXPECT_TRUE(ember.fire().isEmpty());
    EXPECT_TRUE(ember.core().isEmpty());
    ASSERT_TRUE(ember.glowMesh(1));
    EXPECT_EQ(ember.glowMesh(1)->vertexCount(), 0);
    EXPECT_EQ(ember.charMesh(1)->vertexCount(), 0);
    EXPECT_EQ(EmberBubble::mesh({}, {}, {}, 0, 0, 0).vertexCount(), 0);
}

TEST(EmberBubble, EachVariantKeepsItsMeshesUntilAResize) {
    EmberBubble ember;
    canvas::CallLogCanvas log;
    ember.paintBackStill(log, shapeOf(200, 50, 12, kLight));
    ASSERT_TRUE(ember.glowMesh(0));
    EXPECT_FALSE(ember.glowMesh(1));
    const int vertices = ember.glowMesh(0)->vertexCount();
    // Two quads of two triangles with three vertices each make 12 a step, and a walk of n points
    // has n − 1 steps. Fifty points would give 12 × 49 = 588.
    EXPECT_EQ(vertices, 12 * (int(ember.edge().size()) - 1));  // two quads a step
    ember.paintBackStill(log, shapeOf(200, 50, 12, kDark));
    ASSERT_TRUE(ember.glowMesh(1));
    ASSERT_TRUE(ember.charMesh(1));
    ember.paintBackStill(log, shapeOf(200, 50, 12, kLight));
    EXPECT_EQ(ember.glowMesh(0)->vertexCount(), vertices);
    EXPECT_TRUE(ember.glowMesh(1));
    // One pixel of extra height is enough to count as a resize. All four meshes go, including
    // those of the variant not being painted, since a dark mesh kept here would later be drawn
    // along the old outline.
    ember.paintFront(log, shapeOf(200, 51, 12, kLight), 0);
    EXPECT_FALSE(ember.glowMesh(0));
    EXPECT_FALSE(ember.glowMesh(1));
    EXPECT_FALSE(ember.charMesh(0));
    EXPECT_FALSE(ember.charMesh(1));
}

}  // namespace
}  // namespace zt::cosmetics
