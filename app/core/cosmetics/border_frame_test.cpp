// The border frame: ring metrics and their clamps; a painter builds once per radius (20, 20, 21)
// and paintOrnaments runs ornaments then movers; the head room loan cleared even when a painter
// throws, and clearTurn(s) without a room; softArc's sampling; GradientLut's ends; the registry's
// 27 ids in order and an unknown id's reach and gap; StillArt's sharing, insertion-order eviction,
// key numbers and unitAt; StillLayer's images against the vector drawing at sub-pixel places, ratio
// 2 and a turned canvas, and its four places.

#include "core/cosmetics/borders/border_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/borders/border_palettes.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::CallLogCanvas;

// A border that records instead of drawing: `build` keeps the radii it was built for and the
// overridden hooks log their names in call order. `back` is not overridden, so the base's own
// version runs. With `throwInFront` set, `front` logs first and then throws.
struct Probe final : Border {
    std::vector<QString> events;
    std::vector<double> builds;
    bool throwInFront = false;
    void build(const RingMetrics& m) override { builds.push_back(m.radius); }
    void front(canvas::Canvas&, QPointF, double) override {
        events.push_back(QStringLiteral("front"));
        if (throwInFront) {
            throw std::runtime_error("painter failed");
        }
    }
    void ornaments(canvas::Canvas&, QPointF, double) override {
        events.push_back(QStringLiteral("ornaments"));
    }
    void movers(canvas::Canvas&, QPointF, double) override { events.push_back(QStringLiteral("movers")); }
};

TEST(RingMetrics, WidthGapAndRing) {
    struct Case {
        double r, width, gap, ring;
    };
    // The middle cases follow 0.13·r for the width and 0.05·r for the gap (20 gives 2.6 and 1.0);
    // radius 10 meets the lower clamps and 60 and 120 the upper ones. The ring line runs through
    // the middle of the band, at r + gap + width / 2: 24 + 1.2 + 1.56 = 26.76.
    for (const Case& c : {Case{10, 1.8, 0.8, 11.7}, Case{20, 2.6, 1.0, 22.3}, Case{24, 3.12, 1.2, 26.76},
                          Case{60, 6.5, 2.5, 65.75}, Case{120, 6.5, 2.5, 125.75}}) {
        const RingMetrics m(c.r);
        EXPECT_NEAR(m.width, c.width, 1e-12) << c.r;
        EXPECT_NEAR(m.gap, c.gap, 1e-12) << c.r;
        EXPECT_NEAR(m.ring(), c.ring, 1e-12) << c.r;
    }
}

TEST(Border, BuildsOncePerRadiusAndDrawsOrnamentsThenMovers) {
    Probe probe;
    // Before the first paint the built radius is -1 and the metrics can't be read: `m()` throws
    // rather than hand out unset ones.
    EXPECT_EQ(probe.builtRadius(), -1);
    EXPECT_THROW(probe.m(), std::logic_error);
    CallLogCanvas log;
    // The paint calls do the building: the first at 20 builds, the second at 20 reuses that, and
    // 21 builds again. `movers` is never asked for here; it is logged because `paintOrnaments`
    // runs it.
    probe.paintBack(log, {}, 20, 0);
    probe.paintFront(log, {}, 20, 0);
    probe.paintOrnaments(log, {}, 21, 0);
    EXPECT_EQ(probe.builds, (std::vector<double>{20, 21}));
    EXPECT_EQ(probe.events, (std::vector<QString>{QStringLiteral("front"), QStringLiteral("ornaments"),
                                                  QStringLiteral("movers")}));
    EXPECT_EQ(probe.m().radius, 21);
    EXPECT_EQ(log.calls().size(), 0u);  // the default back draws nothing

    const AvatarArt plain;
    EXPECT_EQ(plain.stillTime(), 1.2);
    EXPECT_FALSE(plain.hasHeadRoom());
    EXPECT_TRUE(plain.canCache());
}

TEST(Border, TheRoomLoanEndsEvenWhenAPainterThrows) {
    Probe probe;
    probe.throwInFront = true;
    CallLogCanvas log;
    // A box 10 wide above the centre, from 20 to 60 up (y grows downward). The item asked about
    // below, at angle -π/2 and distance 35, is centred at (0, -35), inside the box, so with the
    // room lent it has to turn by more than 0.
    auto room = std::make_shared<HeadRoom>(
        std::vector<HeadRoom::Polygon>{{{-5, -60}, {5, -60}, {5, -20}, {-5, -20}}}, 30);
    try {
        // The loan lives inside the `try`, so unwinding destroys it before the handler is entered.
        // The local `room` still holds the object afterwards, so a null `probe.room` shows that
        // the loan reset the pointer.
        AvatarArt::RoomLoan loan(probe, room);
        EXPECT_EQ(probe.room, room);
        EXPECT_GT(probe.clearTurn({{-M_PI / 2, 35, 3}}), 0);
        probe.paintFront(log, {}, 30, 0);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(probe.room, nullptr);
    EXPECT_EQ(probe.clearTurn({{-M_PI / 2, 35, 3}}), 0);
    // Without a room there is one zero per group, the empty group included, so results still line
    // up with the groups by index.
    EXPECT_EQ(probe.clearTurns({{{0, 1, 1}}, {{1, 1, 1}}, {}}), (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(probe.clearTurns({}).empty());
}

TEST(Border, SoftArcSamplesFourToTwentyFourPoints) {
    // A zero sweep is not lengthened: four coincident points.
    const auto still = Border::softArcPoints(30, 0.5, 0, 3, 1);
    // Lengthening would have added (3 - 1.25) / 30, about 0.058 rad, at both ends and spread the
    // points; all four stay at x = 30·cos 0.5.
    ASSERT_EQ(still.size(), 4u);
    for (const QPointF& p : still) {
        EXPECT_NEAR(p.x(), 30 * std::cos(0.5), 1e-12);
    }
    // A sweep of 6 rad at radius 60 is 360 units long, enough to meet the upper limit on the
    // samples.
    EXPECT_EQ(Border::softArcPoints(60, 0, 6, 2, 1).size(), 24u);
    // Lengthened by (h − 1.25 σ) / r at both ends, in the sweep's direction.
    const auto back = Border::softArcPoints(20, 1, -0.5, 3, 0.8);
    // Here e = (3 - 1) / 20 = 0.1. The sweep is negative, so the start moves up to 1.1 rad and the
    // end down to 0.4.
    const double e = (3 - 1.25 * 0.8) / 20;
    EXPECT_NEAR(std::atan2(back.front().y(), back.front().x()), 1 + e, 1e-12);
    EXPECT_NEAR(std::atan2(back.back().y(), back.back().x()), 1 - 0.5 - e, 1e-12);

    CallLogCanvas log;
    canvas::Paint paint = strokePaint(4);
    paint.color = 0xFFFF2BD6;
    paint.blendMode = canvas::BlendMode::Plus;
    // The arc goes out as a mesh with the paint's blend mode carried over, its vertices a multiple
    // of 13. From 0 to 1 rad at radius 40 it stays right of its centre, hence a left bound beyond
    // 100.
    Border::softArc(log, QPointF(100, 100), paint, 40, 0, 1, 1);
    const auto call = log.named(QStringLiteral("drawVertices")).at(0);
    EXPECT_EQ(call.blendMode, canvas::BlendMode::Plus);
    EXPECT_EQ(call.vertexCount % 13, 0);
    EXPECT_GT(call.bounds.left(), 100);

    log.clear();
    Border::spunRing(log, QPointF(5, 6), paint, 10, M_PI / 2);
    const auto ring = log.named(QStringLiteral("drawCircle")).at(0);
    // A quarter turn takes local (1, 0) to (0, 1), and the move to the centre (5, 6) makes that
    // (5, 7). The save count of 1 below shows the transform was undone.
    EXPECT_NEAR(ring.transform.map(QPointF(1, 0)).y(), 7, 1e-12);
    EXPECT_EQ(log.saveCount(), 1);
}

TEST(GradientLut, EntriesAndClampedLookups) {
    const canvas::Color colors[] = {0xFF000000, 0xFFFF0000, 0x00FFFFFF};
    const double stops[] = {0, 0.5, 1};
    // The table has 257 entries, so that 0, 0.5 and 1 fall exactly on entries 0, 128 and 256.
    // Entry 64 is halfway from black to red: 127.5 rounds to 0x80. The last stop keeps its white
    // channels at zero alpha, so the entries are not premultiplied.
    const GradientLut lut(colors, stops);
    EXPECT_EQ(lut.at(-3), lut.entry(0));
    EXPECT_EQ(lut.at(7), lut.entry(256));
    EXPECT_EQ(quint32(lut.entry(0)), 0xFF000000u);
    EXPECT_EQ(quint32(lut.entry(128)), 0xFFFF0000u);
    EXPECT_EQ(quint32(lut.entry(256)), 0x00FFFFFFu);
    EXPECT_EQ(quint32(lut.entry(64)), 0xFF800000u);
}

TEST(BorderRegistry, TwentySevenIdsInOrderAndAnUnknownIdReachesNothing) {
    const auto& entries = borderEntries();
    ASSERT_EQ(entries.size(), 27u);
    EXPECT_EQ(entries.front().id, QStringLiteral("border.aurora"));
    EXPECT_EQ(entries[7].id, QStringLiteral("border.storm"));
    EXPECT_EQ(entries[21].id, QStringLiteral("border.lunarhalo"));
    EXPECT_FALSE(entries[21].reach.has_value());
    EXPECT_EQ(entries.back().id, QStringLiteral("border.whitethorn"));

    // A missing id and an unregistered one behave alike: no art, no reach, and a gap of 8.
    for (const std::optional<QString>& id :
         {std::optional<QString>(), std::optional(QStringLiteral("border.nope"))}) {
        EXPECT_EQ(borderArtFor(id), nullptr);
        EXPECT_EQ(borderReachBelow(id, 54), 0);
        EXPECT_EQ(gapBelowDressedAvatar(id, 54), 8);
    }
    EXPECT_EQ(whitethornPalette().petalDeep, canvas::Color(0xFF5A2634));
    EXPECT_EQ(soulfirePalette().wobble, 1.7);
    EXPECT_EQ(soulfirePalette().shimmer.back(), canvas::Color(0x004A6CFF));
}

TEST(StillArt, SharedByKeyEvictedLeastRecentlyUsedFirst) {
    // The cache is shared by the whole process, so the counts below hold only from an empty one.
    StillArt::clearCache();
    int draws = 0;
    auto draw = [&](canvas::Canvas& c) {
        ++draws;
        c.drawCircle(QPointF(0, 0), 2, fillPaint());
    };
    // A still has three pixels per unit and spans twice its half extent: 4 gives 24 pixels a side,
    // 1.5 gives 9 and 105 gives 630.
    const auto first = StillArt::of(QStringLiteral("k:0"), draw, 4);
    EXPECT_EQ(first->image().size(), QSize(24, 24));
    // The key alone decides a hit: the 9 is ignored and the still keeps its half of 4. Whatever
    // changes the picture or its extent must therefore be part of the key.
    const auto again = StillArt::of(QStringLiteral("k:0"), draw, 9);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->half(), 4);
    EXPECT_EQ(draws, 1);
    // Holding this pointer keeps the evicted still alive, so its replacement can't reuse the
    // address and the inequality below means something.
    const auto second = StillArt::of(QStringLiteral("k:1"), draw, 1.5);
    for (int i = 2; i < StillArt::kCapacity; ++i) {
        StillArt::of(QStringLiteral("k:") + QString::number(i), draw, 1.5);
    }
    EXPECT_EQ(StillArt::cachedCount(), StillArt::kCapacity);
    EXPECT_EQ(StillArt::cachedBytes(), 24 * 24 * 4 + (StillArt::kCapacity - 1) * 9 * 9 * 4);
    StillArt::of(QStringLiteral("k:0"), draw, 4);  // just used: the oldest is now k:1
    StillArt::of(QStringLiteral("k:new"), draw, 1.5);
    EXPECT_EQ(StillArt::cachedCount(), StillArt::kCapacity);
    int before = draws;
    EXPECT_EQ(StillArt::of(QStringLiteral("k:0"), draw, 4), first);
    EXPECT_EQ(draws, before);
    EXPECT_NE(StillArt::of(QStringLiteral("k:1"), draw, 1.5), second);
    EXPECT_EQ(draws, before + 1);

    // The byte budget holds too: stills of 1.5 MiB each overflow 48 MiB long before 512 entries.
    StillArt::clearCache();
    for (int i = 0; i < 40; ++i) {
        StillArt::of(QStringLiteral("big:") + QString::number(i), draw, 105);  // 630 × 630 pixels
    }
    EXPECT_LE(StillArt::cachedBytes(), StillArt::kBudgetBytes);
    // A still takes 630 · 630 · 4 = 1,587,600 bytes, so 31 fit in 48 MiB. Of the 40 made, 9 to 39
    // remain: asking for 39 draws nothing, while 0 is drawn again.
    EXPECT_EQ(StillArt::cachedCount(), int(StillArt::kBudgetBytes / (630 * 630 * 4)));
    before = draws;
    StillArt::of(QStringLiteral("big:39"), draw, 105);
    EXPECT_EQ(draws, before);
    StillArt::of(QStringLiteral("big:0"), draw, 105);
    EXPECT_EQ(draws, before + 1);

    CallLogCanvas log;
    first->draw(log, QPointF(10, 10));
    // The image is laid at its size in units, 8 across around (10, 10), not at its 24 pixels.
    EXPECT_EQ(log.named(QStringLiteral("drawImageRect")).at(0).bounds, QRectF(6, 6, 8, 8));

    EXPECT_EQ(StillArt::number(40), QStringLiteral("40.0"));
    EXPECT_EQ(StillArt::number(26.76), QStringLiteral("26.76"));
    // Numbers keep all the digits needed to tell doubles apart, and whole ones end in ".0", so
    // different values don't fall on the same key.
    EXPECT_EQ(StillArt::number(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(StillArt::number(3), QStringLiteral("3.0"));
    EXPECT_EQ(unitAt(0), QPointF(1, 0));
    EXPECT_NEAR(unitAt(-M_PI / 2).y(), -1, 1e-15);
    StillArt::clearCache();
}

}  // namespace
}  // namespace zt::cosmetics

namespace zt::cosmetics {
namespace {

// Thin strokes and a filled path with anti-aliased edges: what the sub-pixel place changes most.
void drawStems(canvas::Canvas& c) {
    // The farthest point of this drawing, the thorn's tip, is about 34.1 from the origin, within
    // the 36 the layer is recorded with below. Keep additions inside that.
    canvas::Paint stroke = strokePaint();
    stroke.strokeWidth = 0.7;
    stroke.color = 0xE68A4563;
    c.drawCircle(QPointF(0, 0), 20.3, stroke);
    canvas::Path thorn;
    thorn.moveTo(QPointF(3.2, -24.1));
    thorn.quadraticBezierTo(7.9, -30.4, 5.1, -33.7);
    thorn.lineTo(1.3, -23.9);
    thorn.close();
    canvas::Paint fill = fillPaint();
    fill.color = 0xFF14070E;
    c.drawPath(thorn, fill);
}

// Draws the stems on an opaque ground, through `layer` when `still` is set and directly otherwise;
// `layer` is read only in the first case and may be null in the second.
QImage drawn(bool still, QPointF centre, double ratio, double turn, StillLayer* layer) {
    QImage image = canvas::testing::blank(int(100 * ratio), int(100 * ratio), 0xFF203040u);
    canvas::RasterCanvas c(image);
    c.scale(ratio);
    if (turn != 0) {
        // Turns about the middle of the picture: (50, 50) stays where it is, so the drawing
        // remains in view.
        c.translate(50, 50);
        c.rotate(turn);
        c.translate(-50, -50);
    }
    if (still) {
        layer->draw(c, centre);
    } else {
        c.translate(centre.x(), centre.y());
        drawStems(c);
    }
    return image;
}

TEST(StillLayer, DrawsThePixelsOfTheVectorDrawingAtEveryPlace) {
    struct Case {
        QPointF centre;
        double ratio;
        double turn;
        int images;  // held after the case
    };
    // One layer serves all the cases in turn, so the expected image counts build on the cases
    // before them and depend on their order.
    StillLayer layer;
    layer.record(36, [](canvas::Canvas& c) { drawStems(c); });
    const Case cases[] = {
        {{50, 50}, 1, 0, 1},        {{50.25, 49.6}, 1, 0, 2}, {{50.25, 49.6}, 1, 0, 2},  // the same place again
        {{50.3, 50.7}, 2, 0, 3},    {{49.9, 50.1}, 1.5, 0, 4}, {{50.5, 50.5}, 1, 0, 4},  // the oldest goes
        {{50.2, 50.4}, 1, 0.3, 4},  // turned: the vector drawing, nothing made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x() << "," << c.centre.y() << " @" << c.ratio << " turn "
                                        << c.turn);
        const QImage still = drawn(true, c.centre, c.ratio, c.turn, &layer);
        const QImage vector = drawn(false, c.centre, c.ratio, c.turn, nullptr);
        // Composited as one image instead of shape by shape: a rounding apart at most.
        EXPECT_LE(canvas::testing::maxDifference(still, vector), 2);
        EXPECT_EQ(layer.images(), c.images);
    }
    layer.record(36, [](canvas::Canvas& c) { drawStems(c); });
    EXPECT_EQ(layer.images(), 0);  // a new recording drops the old images
}

}  // namespace
}  // namespace zt::cosmetics
