// The cherry-blossom, neon and starlight frames: what keep-clear areas take away (arms, clusters,
// petal sources, tube stretches, stars), the arms' reach on a known card, the finite corner width of an
// arm of reach 0, petals that are not drawn, the neon tube's pieces and electrodes, the windows of its
// pulse and tired stretch, and the starlight's passes, counts and shooting star.

#include "core/cosmetics/card_frames_b.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_art.h"
#include "core/cosmetics/cherry_blossom_frame.h"
#include "core/cosmetics/neon_frame.h"
#include "core/cosmetics/starlight_frame.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

// The surface colour picks a frame's light or dark variant. Starlight, for one, draws nothing
// behind kLight and its sky behind kDark.
const QColor kLight(0xFFFBFE);
const QColor kDark(0x1C1B1F);

// The list moves into a shared, constant vector, so the areas cannot change under a shape that
// holds them. The null default in card() stands for a card without areas.
KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

CardShape card(QSizeF size, KeepClear keepClear = nullptr, QColor surface = kLight, double radius = 24) {
    return CardShape(size, radius, surface, std::move(keepClear));
}

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

TEST(CardRegistryII, TheSevenFramesCarryTheirStillTimesLayersAndBackPasses) {
    struct Row {
        const char* id;
        double still;
        bool layer;
        bool back;  // draws something behind a dark card
    };
    const Row rows[] = {
        {"card.neon", 0.6, true, true},      {"card.starlight", 2.2, true, true},
        {"card.sakura", 3.1, false, true},   {"card.grimoire", 2.6, true, false},
        {"card.cathedral", 3.4, true, true}, {"card.gearworks", 2, false, false},
        {"card.seafoam", 3, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto art = cardArtFor(QString::fromLatin1(row.id));
        ASSERT_NE(art, nullptr);
        // Two lookups of one id must give separate objects: a frame keeps the layout of the card
        // it painted last, so cards sharing an instance would overwrite each other's.
        EXPECT_NE(art, cardArtFor(QString::fromLatin1(row.id)));
        EXPECT_EQ(art->stillTime(), row.still);
        EXPECT_EQ(art->usesLayer(), row.layer);
        canvas::CallLogCanvas log;
        art->paintBack(log, card(QSizeF(340, 480), nullptr, kDark));
        EXPECT_EQ(log.calls().empty(), !row.back);
    }
}

// ---- Cherry blossom ----

TEST(CherryBlossomFrame, TheArmsOfA300By400CardReachTheirCaps) {
    CherryBlossomFrame frame;
    canvas::CallLogCanvas log;
    // Painting one pass is enough to lay the frame out. The accessors below read that layout, so
    // they mean nothing before a paint.
    frame.paintBack(log, card(QSizeF(300, 400)));
    const double s = 300.0 / 340;
    EXPECT_DOUBLE_EQ(frame.reaches()[0], 186);
    EXPECT_NEAR(frame.reaches()[1], 260 * s, 1e-9);
    EXPECT_NEAR(frame.reaches()[1], 229.4, 0.05);
    EXPECT_DOUBLE_EQ(frame.reaches()[2], std::min(0.6 * 300, 220 * s));
    EXPECT_DOUBLE_EQ(frame.reaches()[3], std::min(0.5 * 400, 230 * s));
    EXPECT_GT(frame.twigs().size(), 4u);
    EXPECT_GT(frame.frontRuns(), 0);
    EXPECT_GT(frame.backRuns(), 0);
}

TEST(CherryBlossomFrame, KeepClearAreasShortenOrRemoveArmsAndTakeTheCornerCluster) {
    const QSizeF size(340, 480);
    CherryBlossomFrame plain;
    canvas::CallLogCanvas log;
    plain.paintBack(log, card(size));
    // Counts the clusters centred within 40 px of the top-left corner, which is the origin of card
    // coordinates.
    auto nearCorner = [](const CherryBlossomFrame& f) {
        return std::count_if(f.clusters().begin(), f.clusters().end(),
                             [](const auto& c) { return distance(c.centre, QPointF(0, 0)) < 40; });
    };
    // The corner's own petal source lies 4s before the corner's arc position.
    const frames_b::Rim rim(card(size).rrect());
    // The factor is 1 - sqrt(1/2), so (b, b) is the middle of the corner's arc: for radius 24, b
    // is about 7.03 on both axes.
    const double b = 0.2928932188134524 * 24;
    // The card is 340 wide, so s = 1 and 4s is 4 px. The subtraction can pass the rim's start,
    // hence wrap().
    const double cornerSource = rim.wrap(rim.nearest(QPointF(b, b), 0.5) - 4);
    // Both the direction and the position have to match, since twigs can add petal sources of
    // their own elsewhere on the rim.
    auto fromCorner = [&](const CherryBlossomFrame& f) {
        return std::count_if(f.petalSources().begin(), f.petalSources().end(), [&](const auto& p) {
            return p.dir == -1 && std::abs(p.at - cornerSource) < 1e-9;
        });
    };
    // The plain card must have exactly one of each. Otherwise the zero counts expected further
    // down could come from a filter that matches nothing.
    ASSERT_EQ(nearCorner(plain), 1);
    ASSERT_EQ(fromCorner(plain), 1);

    // An area on the top edge beside the corner shortens the arm along it only.
    CherryBlossomFrame beside;
    // The area spans x from 60 to 140 on the top edge, clear of the corner's arc, which ends at x
    // = 24. The arm therefore keeps a first stretch, and arm 1 must stay exactly equal.
    beside.paintBack(log, card(size, rects({QRectF(60, -40, 80, 60)})));
    EXPECT_GT(beside.reaches()[0], 0);
    EXPECT_LT(beside.reaches()[0], plain.reaches()[0]);
    EXPECT_EQ(beside.reaches()[1], plain.reaches()[1]);
    EXPECT_EQ(nearCorner(beside), 1);

    // An avatar over the corner takes both arms (the branch is left out), the cluster and its source.
    CherryBlossomFrame covered;
    covered.paintBack(log, card(size, rects({QRectF(-30, -30, 80, 80)})));
    EXPECT_EQ(covered.reaches()[0], 0);
    EXPECT_EQ(covered.reaches()[1], 0);
    EXPECT_EQ(nearCorner(covered), 0);
    EXPECT_EQ(fromCorner(covered), 0);
    // On a 340 by 480 card x + y is 0 at the top-left corner and 340 at the top-right one, so a
    // sum over 300 shows that no twig left starts near the covered corner.
    for (const auto& twig : covered.twigs()) {
        EXPECT_GT(twig.points.front().x() + twig.points.front().y(), 300) << twig.points.front().x();
    }
    // The other two arms lie away from the area, so their reaches must be identical, not merely
    // close.
    EXPECT_EQ(covered.reaches()[2], plain.reaches()[2]);
    EXPECT_EQ(covered.reaches()[3], plain.reaches()[3]);
}

TEST(CherryBlossomFrame, WithoutAnyPetalSourceNoPetalFalls) {
    // The top-left corner, both side edges and the bottom-right corner kept clear: no corner cluster,
    // no twig on a side edge, so nothing for petals to fall from.
    const QSizeF size(340, 480);
    // The middle of the top and bottom edges stays open, so the test also shows that whatever
    // grows there is no petal source.
    const CardShape shape = card(size, rects({QRectF(-100, -100, 220, 220), QRectF(-40, 0, 70, 480),
                                              QRectF(310, 0, 70, 480), QRectF(240, 380, 160, 160)}));
    CherryBlossomFrame frame;
    canvas::CallLogCanvas log;
    frame.paintFront(log, shape, 0);
    ASSERT_TRUE(frame.petalSources().empty());
    // A size of 0 is how petalAt() reports that a petal is not showing. It has to hold for all six
    // indices at each sampled time, not just at the still time.
    for (double t = 0; t < 30; t += 0.37) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(frame.petalAt(shape, i, t).size, 0);
        }
    }
    // The first pass was recorded too; clearing leaves the count below to this pass alone.
    log.clear();
    frame.paintFront(log, shape, 3.1);
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 0);
}

TEST(CherryBlossomFrame, AnArmOfReachZeroGivesItsCornerAFiniteWidth) {
    // The arguments are a position, the corner's position, the reach on either side of it and the
    // scale. With reaches 40 and 50 round 100, the width is 1.6s at 100 and has tapered to 0.3s at
    // 140 and at 50.
    const double s = 0.8;
    // A taper measured as distance over reach would be 0 / 0 at the corner of an arm of reach 0.
    // The width of the thin end is expected there instead, whatever the other arm's reach is.
    EXPECT_EQ(CherryBlossomFrame::halfWidth(100, 100, 0, 50, s), 0.3 * s);
    EXPECT_EQ(CherryBlossomFrame::halfWidth(100, 100, 0, 0, s), 0.3 * s);
    EXPECT_DOUBLE_EQ(CherryBlossomFrame::halfWidth(100, 100, 40, 50, s), 1.6 * s);
    EXPECT_DOUBLE_EQ(CherryBlossomFrame::halfWidth(140, 100, 40, 50, s), 0.3 * s);
    EXPECT_DOUBLE_EQ(CherryBlossomFrame::halfWidth(50, 100, 40, 50, s), 0.3 * s);
}

TEST(CherryBlossomFrame, APetalSeenEdgeOnIsNotDrawn) {
    const CardShape shape = card(QSizeF(340, 480));
    CherryBlossomFrame frame;
    canvas::CallLogCanvas log;
    frame.paintBack(log, shape);
    std::optional<std::pair<int, double>> edgeOn, faceOn;
    // Searches up to 300 s in steps of 5 ms for one petal seen edge-on and one seen well from the
    // front, and stops once it has both. Time is computed from the step, so no rounding error
    // builds up.
    for (int step = 0; step < 60000 && !(edgeOn && faceOn); ++step) {
        const double t = step * 0.005;
        for (int i = 0; i < 6; ++i) {
            const auto petal = frame.petalAt(shape, i, t);
            // A petal that is not showing has no meaningful spin, so it must not be taken for
            // either example.
            if (petal.size <= 0) {
                continue;
            }
            const double facing = std::abs(CherryBlossomFrame::facing(i, petal.spin));
            // Values from 0.04 to 0.5 are passed over, which keeps the face-on example well away
            // from the limit.
            if (facing < 0.04 && !edgeOn) {
                edgeOn = {i, t};
            } else if (facing > 0.5 && !faceOn) {
                faceOn = {i, t};
            }
        }
    }
    // Both optionals are dereferenced below, so a search that found nothing has to end the test
    // here.
    ASSERT_TRUE(edgeOn && faceOn);
    log.clear();
    // The return value says whether anything was drawn, and the log must agree with it: false goes
    // with no call at all, not even a save or a transform.
    EXPECT_FALSE(frame.paintPetal(log, shape, edgeOn->first, edgeOn->second));
    EXPECT_TRUE(log.calls().empty());
    EXPECT_TRUE(frame.paintPetal(log, shape, faceOn->first, faceOn->second));
    EXPECT_EQ(log.count(QStringLiteral("drawPath")), 2);  // its face and its outline
}

// ---- Neon ----

TEST(NeonFrame, WithoutKeepClearAreasTheTubeIsClosedInTwoPiecesAndUnclipped) {
    NeonFrame frame;
    canvas::CallLogCanvas log;
    frame.paintFront(log, card(QSizeF(340, 480)), 0.6);
    ASSERT_EQ(frame.pieces().size(), 2u);
    EXPECT_TRUE(frame.pieces()[0].tired);
    EXPECT_FALSE(frame.pieces()[1].tired);
    // The second piece ends where the first began, one full turn later, so the two together cover
    // the tube once without a gap.
    EXPECT_NEAR(frame.pieces()[1].to - frame.pieces()[0].from, frame.tubeLength(), 1e-9);
    EXPECT_NEAR((frame.pieces()[0].to - frame.pieces()[0].from) / frame.tubeLength(), 0.075, 1e-9);
    EXPECT_TRUE(frame.electrodes().empty());
    EXPECT_EQ(log.count(QStringLiteral("clipPath")), 0);
}

TEST(NeonFrame, AKeepClearAreaBreaksTheTubeWithAnElectrodeOnEachSide) {
    // Two areas on the top edge whose grown ellipses leave about 2 px of tube between them.
    NeonFrame frame;
    canvas::CallLogCanvas log;
    const CardShape shape =
        card(QSizeF(340, 480), rects({QRectF(100, -20, 40, 40), QRectF(150, -20, 40, 40)}));
    frame.paintFront(log, shape, 0.6);
    // Two, not four: the sliver of tube between the areas is dropped, and the areas act as a
    // single gap with one electrode at each end.
    ASSERT_EQ(frame.electrodes().size(), 2u);
    for (const NeonFrame::Electrode& e : frame.electrodes()) {
        EXPECT_LT(e.at.y(), 3);
        EXPECT_TRUE(e.at.x() < 100 || e.at.x() > 190) << e.at.x();
        // The cap faces into the gap, away from its stretch.
        EXPECT_GT(e.facing.x() * (145 - e.at.x()), 0);
    }
    for (const NeonFrame::Piece& piece : frame.pieces()) {
        EXPECT_GT(piece.to - piece.from, 0.5);
    }
    // Both kinds must survive the break, so the gap may not swallow the tired stretch or leave it
    // as the only piece.
    bool tired = false, lit = false;
    for (const NeonFrame::Piece& piece : frame.pieces()) {
        (piece.tired ? tired : lit) = true;
    }
    EXPECT_TRUE(tired && lit);
    EXPECT_GT(log.count(QStringLiteral("clipPath")), 0);
}

TEST(NeonFrame, EverySampleBlockedLeavesOnlyTheHalo) {
    NeonFrame frame;
    // The oval inside this rect, centred on (200, 250) with half axes 600 and 650, still covers
    // the card: at corner (0, 0) the sum of squares is about 0.11 + 0.15, well under 1.
    const CardShape shape = card(QSizeF(340, 480), rects({QRectF(-400, -400, 1200, 1300)}));
    canvas::CallLogCanvas back, front;
    frame.paintBack(back, shape);
    // The pulse is at its full strength at 1.2, so an empty front pass shows that it needs tube
    // pieces as well.
    frame.paintFront(front, shape, 1.2);  // inside the pulse's window
    EXPECT_TRUE(frame.pieces().empty());
    EXPECT_TRUE(frame.electrodes().empty());
    EXPECT_EQ(back.count(QStringLiteral("drawImageRect")), 1);
    EXPECT_EQ(front.count(QStringLiteral("drawPath")), 0);
}

TEST(NeonFrame, ThePulseAndTheTiredStretchKeepToTheirWindows) {
    // The pulse repeats every 8.2 s and is over by 2.41. Reduced to one period, 8.2 + 2.5 and -5.7
    // both fall at 2.5, and -0.1 falls at 8.1, so negative times have to wrap upwards.
    for (const double t : {-0.1, 2.41, 5.0, 8.1, 8.2 + 2.5, -5.7}) {
        EXPECT_EQ(NeonFrame::pulseEnvelope(t), 0) << t;
    }
    EXPECT_DOUBLE_EQ(NeonFrame::pulseEnvelope(1.2), 1);
    EXPECT_NEAR(NeonFrame::pulseEnvelope(0.6), 0.5, 1e-12);
    // The tolerance is wider than on the line before because adding and removing the period costs
    // a little precision.
    EXPECT_NEAR(NeonFrame::pulseEnvelope(8.2 + 0.6), 0.5, 1e-9);
    // The stretch has a period of 14 s and flickers between 3.4 and 5.2. 14 + 3.3 and -14 + 2 fall
    // at 3.3 and 2, outside that window, where the brightness is exactly 1.
    for (const double t : {0.0, 3.39, 5.21, 13.9, 14 + 3.3, -14.0 + 2}) {
        EXPECT_EQ(NeonFrame::tired(t), 1) << t;
    }
    int drops = 0;
    // Within the window the brightness is either the fixed drop level 0.06 or somewhere from 0.55
    // to 1. Counting the drops keeps a stretch that never flickers from passing.
    for (double t = 3.4; t <= 5.2; t += 0.01) {
        const double k = NeonFrame::tired(t);
        EXPECT_TRUE(k == 0.06 || (k >= 0.55 && k <= 1)) << t << " " << k;
        drops += k == 0.06 ? 1 : 0;
    }
    EXPECT_GT(drops, 10);

    // Inside the window the pulse strokes eight segments of three passes, outside none.
    NeonFrame frame;
    const CardShape shape = card(QSizeF(340, 480));
    // Just one of a segment's three passes is 9 wide at this scale, so the number of such strokes
    // is the number of segments.
    auto wide = [](const canvas::CallLogCanvas& log) {
        return std::count_if(log.calls().begin(), log.calls().end(),
                             [](const canvas::CanvasCall& c) { return c.strokeWidth == 9; });
    };
    canvas::CallLogCanvas during, after;
    frame.paintFront(during, shape, 1.2);
    // 3 lies after the pulse's window and before the tired stretch's, which opens at 3.4.
    frame.paintFront(after, shape, 3);
    EXPECT_EQ(wide(during), 8);
    EXPECT_EQ(wide(after), 0);
}

// ---- Starlight ----

TEST(StarlightFrame, ALightCardDrawsNoBackPassAndADarkOneItsSky) {
    StarlightFrame frame;
    canvas::CallLogCanvas light, dark;
    frame.paintBack(light, card(QSizeF(340, 480)));
    EXPECT_TRUE(light.calls().empty());
    frame.paintBack(dark, card(QSizeF(340, 480), nullptr, kDark));
    EXPECT_EQ(dark.count(QStringLiteral("drawImageRect")), 1);
}

TEST(StarlightFrame, StarsAndDustStayWithinTheirCounts) {
    struct Case {
        double L, s;
        int stars, dust;
    };
    // 1598.8 is the rim of a 340 by 480 card with radius 24: 2 * (340 + 480) - 8 * 24 + 2 * pi *
    // 24. The length 60 expects the smallest counts, 8 and 20, and 100000 the largest, 64 and 260.
    const Case cases[] = {{100, 0.4, 8, 31}, {1598.8, 1, 47, 200}, {100000, 1.6, 64, 260}, {60, 1, 8, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(StarlightFrame::starPlaces(c.L, c.s), c.stars) << c.L;
        EXPECT_EQ(StarlightFrame::dustGrains(c.L, c.s), c.dust) << c.L;
    }
    StarlightFrame frame;
    canvas::CallLogCanvas log;
    // The radius of 24 is more than half of this card's side, an extreme shape on which the star
    // count must still keep to its bounds.
    const CardShape tiny = card(QSizeF(40, 40));
    frame.paintFront(log, tiny, 0);
    EXPECT_GE(frame.stars().size(), 8u);
    EXPECT_LE(frame.stars().size(), 64u);
}

TEST(StarlightFrame, StarsKeepSixScaleUnitsFromTheKeepClearOvals) {
    StarlightFrame frame;
    canvas::CallLogCanvas log;
    const KeepClear kept = rects({QRectF(110, -60, 120, 120), QRectF(-20, 200, 60, 80)});
    const CardShape shape = card(QSizeF(340, 480), kept);
    frame.paintFront(log, shape, 2.2);
    StarlightFrame plain;
    plain.paintFront(log, card(QSizeF(340, 480)), 2.2);
    // Fewer stars than on the plain card proves that the areas took some; without this the loop
    // below could pass with areas that touch no star.
    EXPECT_LT(frame.stars().size(), plain.stars().size());
    for (const auto& star : frame.stars()) {
        EXPECT_FALSE(frames_b::inClear(shape, star.at, 6)) << star.at.x() << "," << star.at.y();
    }
    // The constellations keep their own points, so they are checked apart from the stars.
    for (const auto& chain : frame.constellations()) {
        for (const QPointF& p : chain) {
            EXPECT_FALSE(frames_b::inClear(shape, p, 6));
        }
    }
}

TEST(StarlightFrame, ItsStillPartFromTheBakedStripsHasThePixelsOfTheDrawingItself) {
    // The pass is the card of 340 by 480 with a margin of 10 on each side, which makes 720 by 1000
    // pixels at scale 2.
    const QSizeF pass(360, 500);
    auto at2 = [&](const std::function<void(canvas::Canvas&)>& draw) {
        QImage image(720, 1000, QImage::Format_ARGB32_Premultiplied);
        // A QImage of this kind starts with undefined pixels, and the comparison below reads every
        // one of them.
        image.fill(0);
        canvas::RasterCanvas c(image);
        c.scale(2);
        draw(c);
        // Painting has to be finished before the image is returned and its pixels are read.
        c.end();
        return image;
    };
    for (const QColor& surface : {kLight, kDark}) {
        // The painter shares the frame, so its stars and constellations can be read after painting
        // to find where the hand-composed pieces lie.
        const auto frame = std::make_shared<StarlightFrame>();
        CardFramePainter painter;
        painter.art = frame;
        painter.front = true;
        painter.surface = surface;
        painter.radius = 24;
        painter.keepClear = rects({QRectF(110, -60, 120, 120), QRectF(-20, 200, 60, 80)});
        const QImage baked = at2([&](canvas::Canvas& c) { painter.paint(c, pass); });
        // A recording has no device scale of its own, so the frame records the still part's drawing.
        canvas::PictureRecorder recorder;
        painter.paint(recorder.beginRecording(), pass);
        const canvas::Picture drawing = recorder.endRecording();
        const QImage drawn = at2([&](canvas::Canvas& c) { c.drawPicture(drawing); });
        // On a light card the glows and stars are composed by hand on a raster canvas, within a few
        // levels of their drawing; every other pixel, the still part's included, is the drawing's.
        std::vector<std::pair<QPointF, double>> pieces;
        for (const auto& chain : frame->constellations()) {
            for (const QPointF& p : chain) {
                pieces.emplace_back(p, 4.2);
            }
        }
        for (const auto& star : frame->stars()) {
            pieces.emplace_back(star.at, 3 * star.size);
        }
        int worst = 0, apart = 0;
        for (int y = 0; y < baked.height(); ++y) {
            for (int x = 0; x < baked.width(); ++x) {
                const QRgb a = baked.pixel(x, y), b = drawn.pixel(x, y);
                // The difference of two pixels is that of their worst channel, alpha included.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                // Card units, the card's corner 10 units into the pass.
                const QPointF at((x + 0.5) / 2 - 10, (y + 0.5) / 2 - 10);
                // A pixel belongs to a piece when its centre is within the piece's radius plus 1
                // unit, which takes in the soft edge. All other pixels count towards apart, where
                // no difference is allowed.
                const bool piece = std::any_of(pieces.begin(), pieces.end(), [&](const auto& q) {
                    return std::hypot(at.x() - q.first.x(), at.y() - q.first.y()) < q.second + 1;
                });
                (piece ? worst : apart) = std::max(piece ? worst : apart, d);
            }
        }
        EXPECT_EQ(apart, 0) << surface.name().toStdString();
        EXPECT_LE(worst, surface == kLight ? 4 : 0) << surface.name().toStdString();
        // Two empty images would match as well. This pixel lies at about (4.25, 390.25) in card
        // units, on the left edge below the area that ends at y = 280.
        EXPECT_NE(baked.pixel(28, 800), 0u);  // the band is there
        // At the scale of the bake the still part comes from the strips: only the stars' clip is made.
        canvas::CallLogCanvas log(2);
        frame->paintFront(log, *painter.shape(), 2.2);
        EXPECT_EQ(log.count(QStringLiteral("clipPath")), 1);
    }
}

// A light card's variant draws source-over alone, so its passes go without a layer and lay what the
// layer laid within rounding, over any ground; a dark card's added light keeps its layer.
TEST(StarlightFrame, OnlyADarkCardIsDrawnInALayer) {
    StarlightFrame frame;
    EXPECT_FALSE(frame.usesLayerOn(card(QSizeF(340, 480))));
    EXPECT_TRUE(frame.usesLayerOn(card(QSizeF(340, 480), nullptr, kDark)));

    const QSizeF pass(360, 500);
    QImage ground(720, 1000, QImage::Format_ARGB32_Premultiplied);
    // The upper half of the ground is opaque and the lower half translucent, so the comparison
    // covers the resulting alpha too. The format is premultiplied, which is why no channel of
    // 0x80402030 exceeds its alpha of 0x80.
    ground.fill(0xFFFFFBFEu);
    for (int y = 500; y < 1000; ++y) {
        std::fill_n(reinterpret_cast<QRgb*>(ground.scanLine(y)), 720, 0x80402030u);
    }
    const auto frameArt = std::make_shared<StarlightFrame>();
    CardFramePainter painter;
    painter.art = frameArt;
    painter.surface = kLight;
    painter.radius = 24;
    painter.keepClear = rects({QRectF(110, -60, 120, 120), QRectF(-20, 200, 60, 80)});
    // 2.2 is the still time, and 10.0 falls into a flight of the shooting star, so both kinds of
    // drawing are compared.
    for (const double t : {2.2, 10.0}) {
        SCOPED_TRACE(t);
        auto drawn = [&](bool layered) {
            QImage image = ground.copy();
            canvas::RasterCanvas c(image);
            c.scale(2);
            // Back before front, each in a layer of its own when layered, so both passes are
            // compared in the order in which they stack.
            for (const bool front : {false, true}) {
                painter.front = front;
                if (layered) {
                    c.saveLayer(QRectF(QPointF(0, 0), pass), canvas::Paint());
                }
                painter.paintAt(c, pass, t);
                if (layered) {
                    c.restore();
                }
            }
            c.end();
            return image;
        };
        const QImage bare = drawn(false);
        // Guards against a painter that draws nothing, for which the layered and the bare image
        // would trivially agree.
        EXPECT_NE(bare, ground);
        EXPECT_LE(canvas::testing::maxDifference(bare, drawn(true)), 2);
    }
}

TEST(StarlightFrame, TheShootingStarFliesOneSecondInTwelveAlternatingCorners) {
    // A flight lasts from 9.5 to 10.5 of each 12 s. For -2.5 the cycle is -1 at 9.5, which gives
    // corner 0; cycles 0, 1 and 2 give 1, 0 and 1. The cycle must be rounded down, not towards
    // zero, for negative times.
    const std::pair<double, std::optional<int>> cases[] = {
        {-2.5, 0},           {-1.6, 0},           {-1.4, std::nullopt},
        {2.2, std::nullopt}, {9.4, std::nullopt}, {9.5, 1},
        {10.4, 1},           {21.5, 0},           {33.9, 1},
        {5, std::nullopt},
    };
    for (const auto& [t, corner] : cases) {
        EXPECT_EQ(StarlightFrame::shootingCorner(t), corner) << t;
    }
}

}  // namespace
}  // namespace zt::cosmetics
