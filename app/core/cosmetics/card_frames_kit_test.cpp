// The card frames' kit: the card shape (radius clamp, scale, dark side, keep-clear ellipses), the
// pass painter (nothing at 20 px, the shape kept until the size changes, the time, the layer over the
// whole pass, the repaint order), the bake ratio, the one-image and band bakes (when they fall back
// to one image, device-pixel snapping, what they keep), the three layout keys, the rim walkers, the
// keep-clear tests and clip paths, turned sprites, the registry with its override map and picture
// fallback, and every painted frame baked on another thread drawing as one baked in its first paint.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/art_painters.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/card_bakes.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/card_frames_c.h"
#include "core/cosmetics/card_test_support.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "core/cosmetics/neon_frame.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

using canvas::testing::px;
using testing::SpyCard;

// Wraps the list in a new shared object on each call, so two calls with equal rects give equal
// contents behind different pointers. Several tests below lean on that to tell comparison by value
// from comparison by identity.
KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

// Defaults to a light surface, a radius of 24 and a null keep-clear pointer, which stands for no
// list at all. Note that the radius comes last here but second in CardShape's own constructor.
CardShape card(QSizeF size, QColor surface = QColor(0xF4F1EA), KeepClear keepClear = nullptr,
               double radius = 24) {
    return CardShape(size, radius, surface, std::move(keepClear));
}

// ---- CardShape ----

TEST(CardShape, ClampsTheRadiusToHalfTheShortSideAndNeverBelowZero) {
    struct Case {
        QSizeF size;
        double asked;
        double radius;
    };
    // A 30 px side allows at most 15, so 24 is cut to 15, and a 1 px side allows 0.5. A width of
    // −5 would make half the side negative, and NaN compares false with everything, so both need
    // the clamp to end at 0 rather than pass the value on.
    const Case cases[] = {{{30, 300}, 24, 15}, {{30, 300}, -3, 0}, {{340, 480}, 24, 24},
                          {{1, 280}, 24, 0.5}, {{-5, 80}, 12, 0},  {{80, 80}, std::nan(""), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(card(c.size, QColor(), nullptr, c.asked).radius(), c.radius)
            << c.size.width() << " " << c.asked;
    }
}

TEST(CardShape, ScalesWithTheShortSideWithinItsBounds) {
    // The scale is the short side over 340, held within 0.4 to 1.6: 204 / 340 = 0.6, while 136 /
    // 340 = 0.4 and 544 / 340 = 1.6 sit exactly on the bounds. 100 and 900 lie beyond them and
    // show the clamp.
    const std::pair<double, double> cases[] = {{100, 0.4}, {136, 0.4}, {204, 0.6},
                                               {340, 1},   {544, 1.6}, {900, 1.6}};
    for (const auto& [side, scale] : cases) {
        // The same side is tried as width and then as height against 2000, which proves that the
        // shorter side decides and not a fixed one.
        EXPECT_DOUBLE_EQ(card(QSizeF(side, 2000)).scale(), scale) << side;
        EXPECT_DOUBLE_EQ(card(QSizeF(2000, side)).scale(), scale) << side;
    }
}

TEST(CardShape, IsDarkBelowALuminanceOfThreeTenths) {
    // Grey 149 has a luminance of 0.3005, grey 148 of 0.2962.
    EXPECT_FALSE(card(QSizeF(100, 100), QColor(149, 149, 149)).isDark());
    EXPECT_TRUE(card(QSizeF(100, 100), QColor(148, 148, 148)).isDark());
    // QColor built from a plain number ignores the alpha bits and is opaque, so the missing top
    // byte does not make this surface transparent.
    EXPECT_TRUE(card(QSizeF(100, 100), QColor(0x1C1B1F)).isDark());
}

TEST(CardShape, KeepsClearOfTheEllipsesInscribedInItsRects) {
    // The first rect holds an ellipse centred at (50, 25) with half-axes 50 and 25. At (100, 25)
    // the normalised distance is exactly 1, which counts as inside; at the corner (0, 0) it is 1 +
    // 1 = 2, so the corner is clear although the rect contains it. The second rect has no width,
    // where a division by the half-axis would have no meaning.
    const CardShape shape =
        card(QSizeF(300, 300), QColor(), rects({QRectF(0, 0, 100, 50), QRectF(0, 200, 0, 40)}));
    EXPECT_FALSE(shape.clearOf(QPointF(100, 25)));  // on the ellipse
    EXPECT_FALSE(shape.clearOf(QPointF(50, 25)));
    EXPECT_TRUE(shape.clearOf(QPointF(0, 0)));  // the rect's corner
    EXPECT_TRUE(shape.clearOf(QPointF(100.5, 25)));
    EXPECT_TRUE(shape.clearOf(QPointF(0, 220)));  // a flat rect holds nothing
    EXPECT_TRUE(card(QSizeF(300, 300)).clearOf(QPointF(50, 25)));
}

// ---- CardFramePainter ----

CardFramePainter painterFor(std::shared_ptr<CardArt> art, bool front, const CosmeticClock* clock = nullptr,
                            bool animating = false) {
    // Each call makes its own keep-clear list. Painters from two calls therefore never share that
    // pointer, while copies of one painter do.
    CardFramePainter p;
    p.art = std::move(art);
    p.front = front;
    p.clock = clock;
    p.animating = animating;
    p.surface = QColor(0xF4F1EA);
    p.radius = 24;
    p.keepClear = rects({QRectF(10, 10, 40, 40)});
    return p;
}

TEST(CardFramePainter, DrawsNothingAtTwentyPixelsAndBuildsTheInnerShapeBeyond) {
    auto spy = std::make_shared<SpyCard>();
    CardFramePainter p = painterFor(spy, true);
    canvas::CallLogCanvas log;
    // The pass is the card with a 10 px margin on each side, so 20 px in either direction leaves a
    // card of no size. The painter has to stop before it builds a shape, which is why the shape
    // and the spy's times are checked as well as the log.
    p.paint(log, QSizeF(20, 300));
    p.paint(log, QSizeF(300, 20));
    EXPECT_TRUE(log.calls().empty());
    EXPECT_FALSE(p.shape().has_value());
    EXPECT_TRUE(spy->times.empty());

    // One pixel more is the smallest pass that paints: 21 − 20 = 1 wide and 300 − 20 = 280 high.
    // The asked radius of 24 must then shrink to half of that single pixel.
    p.paint(log, QSizeF(21, 300));
    ASSERT_TRUE(p.shape().has_value());
    EXPECT_EQ(p.shape()->size(), QSizeF(1, 280));
    EXPECT_LE(p.shape()->radius(), 0.5);
    // The card's corner is the origin: the spy's square at (−10, −10) lands on the pass's corner.
    EXPECT_EQ(log.named(QStringLiteral("drawRect")).front().transform.map(QPointF(-10, -10)), QPointF(0, 0));
}

TEST(CardFramePainter, KeepsItsShapeUntilTheSizeChanges) {
    auto spy = std::make_shared<SpyCard>();
    CardFramePainter p = painterFor(spy, false);
    canvas::CallLogCanvas log;
    p.paint(log, QSizeF(200, 300));
    p.surface = QColor(0x101010);  // a painter's inputs never change; if they did, the shape would not see it
    p.paint(log, QSizeF(200, 300));
    EXPECT_FALSE(p.shape()->isDark());
    // A change of one pixel in width rebuilds the shape, and the rebuild is what picks up the dark
    // surface set above.
    p.paint(log, QSizeF(201, 300));
    EXPECT_TRUE(p.shape()->isDark());
    // Keeping the shape saves the layout and not the drawing: the back pass reaches the art in all
    // three paints. The times stay empty because the back pass is given no time.
    EXPECT_EQ(spy->backs, 3);
    EXPECT_TRUE(spy->times.empty());
}

TEST(CardFramePainter, DrawsTheClocksTimeWhileAnimatingAndTheStillTimeOtherwise) {
    auto spy = std::make_shared<SpyCard>();
    CosmeticClock clock(4.25);
    canvas::CallLogCanvas log;
    // Both painters hold the same clock at 4.25, so the second result of 0.7 shows that a painter
    // which is not animating ignores a clock it has.
    painterFor(spy, true, &clock, true).paint(log, QSizeF(100, 100));
    painterFor(spy, true, &clock, false).paint(log, QSizeF(100, 100));
    EXPECT_EQ(spy->times, (std::vector<double>{4.25, 0.7}));
}

TEST(CardFramePainter, WrapsALayeredFrameInALayerOverTheWholePass) {
    for (bool layered : {false, true}) {
        auto spy = std::make_shared<SpyCard>();
        spy->layer = layered;
        canvas::CallLogCanvas log;
        painterFor(spy, true).paint(log, QSizeF(180, 220));
        const auto layers = log.named(QStringLiteral("saveLayer"));
        ASSERT_EQ(layers.size(), layered ? 1u : 0u);
        if (layered) {
            // The log keeps bounds in the coordinates in force at the call. Mapping them through
            // the transform of that moment gives pass coordinates, so the check does not depend on
            // whether the layer opens before or after the move to the card's corner.
            EXPECT_EQ(layers[0].transform.mapRect(layers[0].bounds), QRectF(0, 0, 180, 220));
        }
        // A canvas starts with a save count of 1, so this finds a save or layer left open, in the
        // layered and the plain case alike.
        EXPECT_EQ(log.saveCount(), 1);
    }
}

TEST(CardFramePainter, RepaintsWhenAnInputDiffersAndNotForAnEqualListInAnotherObject) {
    auto art = std::make_shared<SpyCard>();
    CosmeticClock clock;
    // The cases below change one field in a copy of this painter. Art, clock and list are shared
    // by the copies, so the untouched fields compare equal and a wrong answer points at the field
    // named in the case.
    const CardFramePainter old = painterFor(art, true, &clock, true);
    struct Case {
        const char* what;
        std::function<void(CardFramePainter&)> change;
        bool repaints;
    };
    const Case cases[] = {
        {"nothing", [](CardFramePainter&) {}, false},
        {"an equal list", [](CardFramePainter& p) { p.keepClear = rects({QRectF(10, 10, 40, 40)}); }, false},
        {"no list for an empty one", [](CardFramePainter& p) { p.keepClear = rects({}); }, true},
        {"the art", [](CardFramePainter& p) { p.art = std::make_shared<SpyCard>(); }, true},
        {"the pass", [](CardFramePainter& p) { p.front = false; }, true},
        {"animating", [](CardFramePainter& p) { p.animating = false; }, true},
        {"the surface", [](CardFramePainter& p) { p.surface = QColor(0xF4F1EB); }, true},
        {"the radius", [](CardFramePainter& p) { p.radius = 24.5; }, true},
        {"the rects", [](CardFramePainter& p) { p.keepClear = rects({QRectF(10, 10, 40, 41)}); }, true},
        {"the clock", [](CardFramePainter& p) { p.clock = nullptr; }, true},
    };
    for (const Case& c : cases) {
        CardFramePainter next = old;
        c.change(next);
        EXPECT_EQ(next.shouldRepaint(old), c.repaints) << c.what;
    }
    // Lists are compared element by element, not as sets. Swapping two rects leaves the picture
    // the same but still asks for a repaint, which costs a paint and loses nothing.
    CardFramePainter a = old, b = old;
    a.keepClear = rects({QRectF(0, 0, 5, 5), QRectF(20, 0, 5, 5)});
    b.keepClear = rects({QRectF(20, 0, 5, 5), QRectF(0, 0, 5, 5)});
    EXPECT_TRUE(b.shouldRepaint(a));  // the same rects in another order
}

// ---- Baking ----

TEST(CardBaking, TheRatioIsTheWindowsWithinOneToThreeAndTwoWithoutOne) {
    // Without a window the answer is a fixed 2. Given ratios are clamped, so 4 becomes 3 and 0.75
    // becomes 1, while a fractional 1.5 passes through without rounding.
    EXPECT_EQ(frames_b::bakeRatio(std::nullopt), 2);
    EXPECT_EQ(frames_b::bakeRatio(4.0), 3);
    EXPECT_EQ(frames_b::bakeRatio(0.75), 1);
    EXPECT_EQ(frames_b::bakeRatio(1.5), 1.5);
}

TEST(CardBaking, AWorkerSeesOnlyTheWindowRatioItWasHanded) {
    // Starts with a value so that the empty result checked below must have been written by the
    // thread.
    std::optional<double> seen = 5.0;
    double baked = 0;
    std::thread([&] {
        // Read before the ratio is handed over, as the guard on the next line changes what this
        // thread sees from then on. The bakeRatio call without an argument then picks up 1.5,
        // which lies within the clamp and comes back unchanged.
        seen = PictureImages::windowRatio();
        const PictureImages::WorkerRatio handed(1.5);
        // Writes a local of the test's own thread; the join that follows orders this write before
        // the checks read it.
        baked = frames_b::bakeRatio();
    }).join();
    EXPECT_FALSE(seen.has_value()) << "no window is the worker's";
    EXPECT_EQ(baked, 1.5);
}

// Both passes of a frame round a 340 x 480 card with the avatar kept clear, at its still time.
QImage framed(const std::shared_ptr<CardArt>& art, const CardBakeInputs& inputs) {
    // The image is the 340 x 480 card plus the 10 px margin on each side, the same relation the
    // pass painter uses.
    QImage image = canvas::testing::blank(360, 500);
    canvas::RasterCanvas canvas(image);
    CardBakes::paintPasses(canvas, art, inputs, QSizeF(360, 500));
    // Ends the painting before the image is returned, so the caller gets finished pixels and no
    // canvas still refers to them.
    canvas.end();
    return image;
}

TEST(CardBaking, EveryPaintedFrameBakedOnAnotherThreadDrawsAsOneBakedInItsFirstPaint) {
    CardBakeInputs inputs;
    inputs.card = QSizeF(340, 480);
    inputs.radius = 24;
    inputs.surface = QColor(0x2B2930);
    inputs.keepClear = rects({QRectF(125, 60, 90, 90)});
    inputs.pixelRatio = 1;
    // Read on this thread and carried in the inputs, because a worker has no window ratio of its
    // own. Without it the two bakes could be made at different ratios and would not be comparable.
    inputs.windowRatio = PictureImages::windowRatio();
    for (const CardEntry& entry : cardEntries()) {
        SCOPED_TRACE(entry.id.toStdString());
        ASSERT_TRUE(entry.make);
        const std::shared_ptr<CardArt> away = entry.make();
        EXPECT_TRUE(away->bakesOnWorker());
        // The worker fills the art's bakes and is joined before this thread touches the art, so
        // the object is never used by two threads at once.
        std::thread([&] { CardBakes::paintOnce(away, inputs); }).join();
        const std::shared_ptr<CardArt> here = entry.make();
        framed(here, inputs);  // its first paint lays it out and bakes
        // The art baked here is on its second paint, while the other draws for the first time on
        // this thread from what the worker left in it. The limit of 2 allows for rounding but not
        // for a missing or shifted bake.
        EXPECT_LE(canvas::testing::maxDifference(framed(away, inputs), framed(here, inputs)), 2);
    }
}

TEST(CardBaking, TheOneImageBakeCoversTheCardAndATwelvePixelMargin) {
    // The height of 50.3 is chosen so that height times ratio is not whole: (50.3 + 24) × 2 =
    // 148.6 must be rounded up, or the last row of the margin would be cut.
    const CardShape shape = card(QSizeF(100, 50.3));
    const frames_b::Baked baked(
        shape, [](canvas::Canvas& c) { c.drawRect(QRectF(0, 0, 1, 1), canvas::Paint::fill(0xFFFF0000u)); },
        2);
    EXPECT_EQ(baked.image.size(), QSize(248, 149));  // ceil(124 × 2) × ceil(74.3 × 2)
    EXPECT_EQ(baked.src, QRectF(0, 0, 248, 149));
    // The target follows the rounded image and not the card: 149 px / 2 = 74.5, and −12 + 74.5 =
    // 62.5 instead of 62.3. Using 62.3 would squeeze 149 rows into 148.6 and blur the bake.
    EXPECT_EQ(baked.dst, QRectF(QPointF(-12, -12), QPointF(112, 62.5)));
    // A margin of 12 at ratio 2 puts the card's origin at pixel 24. Pixel 23 is the last of the
    // margin, so the pair of checks fixes the offset exactly.
    EXPECT_EQ(px(baked.image, 24, 24), 0xFFFF0000u);  // the card's corner
    EXPECT_EQ(qAlpha(px(baked.image, 23, 23)), 0);
}

// One bake and the tiles it must give. The size is the card's, and the tile rects are in card
// units with a 10 unit margin, in the order top, bottom, left, right, or a single rect where the
// bake falls back to one image. fileC picks which of the two bakers runs.
struct BandCase {
    const char* what;
    bool fileC;
    QSizeF size;
    double bandTop;
    double bandSide;
    double ratio;
    std::vector<QRectF> tiles;
};

TEST(CardBaking, BandBakersKeepTheBorderStripsOrOneImageWhenTheyWouldMeet) {
    // Strip ends are rounded to device pixels counted from the margin's corner. With a band of
    // 10.2 at ratio 1.5, (10.2 + 10) × 1.5 = 30.3 becomes 30, which is 20 units from −10 and so
    // ends at 10. On a card 102 high, bands of 50 already give one image though 2 units lie
    // between them, and 49.9 keeps four strips. Sides of 60 on a width of 100 overlap: one baker
    // keeps them as strips, the other falls back to one image.
    const BandCase cases[] = {
        {"tops meet", false, {80, 102}, 50, 10, 2, {QRectF(-10, -10, 100, 122)}},
        {"tops almost meet",
         false,
         {80, 102},
         49.9,
         10,
         2,
         {QRectF(QPointF(-10, -10), QPointF(90, 50)), QRectF(QPointF(-10, 52), QPointF(90, 112)),
          QRectF(QPointF(-10, 50), QPointF(10, 52)), QRectF(QPointF(70, 50), QPointF(90, 52))}},
        {"overlapping sides stay strips",
         false,
         {100, 200},
         20,
         60,
         1,
         {QRectF(QPointF(-10, -10), QPointF(110, 20)), QRectF(QPointF(-10, 180), QPointF(110, 210)),
          QRectF(QPointF(-10, 20), QPointF(60, 180)), QRectF(QPointF(40, 20), QPointF(110, 180))}},
        {"sides meet", true, {100, 200}, 20, 60, 1, {QRectF(-10, -10, 120, 220)}},
        {"a snapped whole image",
         true,
         {100.3, 60},
         40,
         10,
         2,
         {QRectF(QPointF(-10, -10), QPointF(110.5, 70))}},
        {"tops meet in either file", true, {80, 102}, 50, 10, 2, {QRectF(-10, -10, 100, 122)}},
        {"strips end on device pixels",
         false,
         {100, 200},
         10.2,
         10.2,
         1.5,
         {QRectF(QPointF(-10, -10), QPointF(110, 10)), QRectF(QPointF(-10, 190), QPointF(110, 210)),
          QRectF(QPointF(-10, 10), QPointF(10, 190)), QRectF(QPointF(90, 10), QPointF(110, 190))}},
    };
    const auto draw = [](canvas::Canvas& c) {
        c.drawRect(QRectF(0, 0, 1, 1), canvas::Paint::fill(0xFFFF0000u));
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.what);
        frames_a::Baked a;
        frames_c::Bake b;
        // The two bakers are different types, so one arm needs a cast to their common base before
        // the conditional can yield a reference. Both are new in each round, so no tile carries
        // over from an earlier case.
        BandBaker& baker = c.fileC ? static_cast<BandBaker&>(b) : a;
        baker.bake(card(c.size), draw, c.bandTop, c.bandSide, c.ratio);
        // Stops the case on a wrong count, since the loop below would otherwise index past the
        // last tile.
        ASSERT_EQ(baker.tiles().size(), c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const BandBaker::Tile& tile = baker.tiles()[i];
            EXPECT_NEAR(tile.rect.left(), c.tiles[i].left(), 1e-9) << i;
            EXPECT_NEAR(tile.rect.top(), c.tiles[i].top(), 1e-9) << i;
            EXPECT_NEAR(tile.rect.right(), c.tiles[i].right(), 1e-9) << i;
            EXPECT_NEAR(tile.rect.bottom(), c.tiles[i].bottom(), 1e-9) << i;
            // The image must hold exactly one pixel per device pixel of its rect, so that drawing
            // it needs no resampling. At ratio 1.5 the top strip of 120 x 20 units is 180 x 30 px.
            EXPECT_EQ(tile.image.size(), QSize(int(std::round(tile.rect.width() * c.ratio)),
                                               int(std::round(tile.rect.height() * c.ratio))));
        }
    }
}

TEST(CardBaking, ABandBakeDropsTheMiddleAndLeavesOutStripsUnderAPixel) {
    frames_a::Baked baked;
    // The drawing fills the whole card, so an empty middle afterwards can come from the bake alone
    // and not from a drawing that left it blank.
    const CardShape shape = card(QSizeF(100, 100));
    baked.bake(
        shape, [&](canvas::Canvas& c) { c.drawRect(shape.rect(), canvas::Paint::fill(0xFFFF0000u)); }, 20, 20,
        1);
    QImage image = canvas::testing::blank(120, 120);
    {
        canvas::RasterCanvas c(image);
        // Puts the card's corner at (10, 10), which makes room for the margin and explains the 10
        // added to the positions read below.
        c.translate(10, 10);
        baked.draw(c);
    }
    EXPECT_EQ(px(image, 10 + 5, 10 + 50), 0xFFFF0000u);   // the left strip
    EXPECT_EQ(px(image, 10 + 50, 10 + 95), 0xFFFF0000u);  // the bottom strip
    EXPECT_EQ(qAlpha(px(image, 10 + 50, 10 + 50)), 0);    // the middle
    EXPECT_EQ(qAlpha(px(image, 5, 5)), 0);                // nothing was drawn outside the card

    // Baking again replaces the four tiles of the first bake. The side strips now run from −10 to
    // −9.8, which is 0.2 px at ratio 1 and rounds to no pixels, so the top and bottom strips alone
    // remain.
    baked.bake(
        shape, [](canvas::Canvas&) {}, 20, -9.8, 1);  // side strips 0.2 px wide
    EXPECT_EQ(baked.tiles().size(), 2u);
    baked.dispose();
    EXPECT_TRUE(baked.tiles().empty());
}

// Laid one to one, a band bake draws only the runs of pixels its strips cover: the same pixels as
// drawing each strip whole, over busy ground, at whole and fractional ratios, moved by whole device
// pixels and (drawn whole and filtered) by a fraction of one.
TEST(CardBaking, ABandBakeLaysTheCoveredRunsAsItsWholeStrips) {
    const CardShape shape = card(QSizeF(180, 260));
    // Sparse marks round the border: dots apart from each other, a soft corner stroke and a run
    // across the top strip's blocks of rows.
    const auto draw = [&](canvas::Canvas& c) {
        for (int i = 0; i < 9; ++i) {
            c.drawCircle(QPointF(7.3 + 19.7 * i, 4.6 + (i % 3) * 11.2), 2.2 + 0.4 * i,
                         canvas::Paint::fill(canvas::Color(0xFF20A0F0u).withOpacity(0.4 + 0.06 * i)));
        }
        c.drawRRect(canvas::RRect::fromRectAndRadius(QRectF(3.5, 3.5, 173, 253), 14),
                    canvas::Paint::stroke(1.7, 0xCCF05020u));
        c.drawRect(QRectF(150.2, 2, 7.3, 58.6), canvas::Paint::fill(0x9040FF40u));
    };
    struct Case {
        const char* what;
        double ratio;   // of the bake and the canvas
        QPointF shift;  // of the card, units
    };
    // A shift counts as whole when it is so in device pixels: at ratio 1.25, (8, 12) becomes (10,
    // 15). In the last case (10.3, 9.8) becomes (20.6, 19.6), which needs filtering, so the strips
    // cannot be copied pixel by pixel.
    const Case cases[] = {
        {"ratio 2, whole pixels", 2, {10, 10}},
        {"ratio 1.25, whole pixels", 1.25, {8, 12}},
        {"ratio 1, whole pixels", 1, {11, 9}},
        {"ratio 2, a fraction of a pixel", 2, {10.3, 9.8}},
    };
    // Made once at the largest ratio; each case cuts its corner out of it. Colour and alpha change
    // from pixel to pixel and alpha stays below 200, so a pixel blended twice, skipped or
    // misplaced changes the result.
    QImage busy(int(210 * 2), int(290 * 2), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < busy.height(); ++y) {
        for (int x = 0; x < busy.width(); ++x) {
            busy.setPixel(x, y,
                          qPremultiply(qRgba((x * 29) & 255, (y * 41) & 255, (x + y) & 255, (x * y) % 200)));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frames_c::Bake baker;
        baker.bake(shape, draw, 40, 20, c.ratio);
        ASSERT_EQ(baker.tiles().size(), 4u);
        // The side strips hold little but the outline: they are laid as runs.
        EXPECT_TRUE(baker.tiles()[2].byRuns && baker.tiles()[3].byRuns);
        QImage ground = busy.copy(0, 0, int(210 * c.ratio), int(290 * c.ratio));
        ground.setDevicePixelRatio(c.ratio);
        // Paints the strips over a copy of the same ground, either through the baker or tile by
        // tile as whole images. The reference path sets no antialiasing and medium filtering, the
        // settings under which the baker's result has to match byte for byte.
        const auto laid = [&](bool runs) {
            return canvas::testing::paintedOn(ground, false, [&](canvas::Canvas& canvas) {
                canvas.translate(c.shift.x(), c.shift.y());
                if (runs) {
                    baker.draw(canvas);
                    return;
                }
                canvas::Paint paint;
                paint.antiAlias = false;
                paint.filterQuality = canvas::FilterQuality::Medium;
                for (const BandBaker::Tile& tile : baker.tiles()) {
                    canvas.drawImageRect(tile.image, QRectF(tile.image.rect()), tile.rect, paint);
                }
            });
        };
        const QImage whole = laid(false);
        // Guards the next check: if neither way drew anything, the two images would be equal and
        // prove nothing.
        EXPECT_FALSE(canvas::testing::sameBytes(whole, ground));
        EXPECT_TRUE(canvas::testing::sameBytes(whole, laid(true)));
    }
}

// The strips but the first are drawn on the pool, each from a copy of the recording: every strip is
// the very image of its own rasterisation on this thread, for a drawing of many small shapes under
// path clips with a blurred ring and a gradient, in both band bakers and at whole and fractional ratios.
TEST(CardBaking, BandBakesOnThePoolGiveEachStripsOwnPixels) {
    const CardShape shape = card(QSizeF(180, 260));
    // Runs several times, once in a bake and again for the reference recording, so it must give
    // the same drawing on each call. The positions come from fixed steps and not from random
    // numbers for that reason.
    const auto draw = [&](canvas::Canvas& c) {
        canvas::Path band;
        band.addRRect(shape.rrect());
        band.addRRect(canvas::RRect::fromRectAndRadius(QRectF(11, 11, 158, 238), 6));
        // With the even-odd rule the inner rounded rect cuts a hole in the outer one, which leaves
        // a ring 11 units wide as the clip. It has to be set before the path is used for clipping.
        band.setFillType(canvas::FillType::EvenOdd);
        c.save();
        c.clipPath(band, canvas::ClipOp::Intersect, true);
        canvas::Paint glow = canvas::Paint::stroke(2.5, 0x90200806u);
        glow.maskFilter = canvas::MaskFilter::blur(canvas::BlurStyle::Normal, 1.4);
        c.drawRRect(canvas::RRect::fromRectAndRadius(QRectF(5, 5, 170, 250), 10), glow);
        canvas::Path pores;
        for (int i = 0; i < 600; ++i) {
            pores.addCircle(QPointF(std::fmod(i * 7.31, 180), std::fmod(i * 13.17, 260)),
                            0.35 + std::fmod(i * 0.11, 0.5));
        }
        c.drawPath(pores, canvas::Paint::fill(0x401A0605u));
        c.restore();
        canvas::Paint gilt = canvas::Paint::stroke(1.1, 0xFFFFFFFFu);
        gilt.shader = canvas::Shader::linear(QPointF(0, 0), QPointF(24, 24), {0xFF8C6A1Eu, 0xFFFFF0C2u}, {},
                                             canvas::TileMode::Mirror);
        c.drawRRect(canvas::RRect::fromRectAndRadius(QRectF(10.5, 10.5, 159, 239), 6), gilt);
    };
    for (const double ratio : {2.0, 1.25}) {
        for (const bool fileC : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << (fileC ? ", file c" : ", file a"));
            frames_a::Baked a;
            frames_c::Bake b;
            BandBaker& baker = fileC ? static_cast<BandBaker&>(b) : a;
            baker.bake(shape, draw, 40, 20, ratio);
            ASSERT_EQ(baker.tiles().size(), 4u);
            // One recording serves all the tiles of this bake, so each expected image starts from
            // identical commands.
            const canvas::Picture whole = frames_b::record(draw);
            for (const BandBaker::Tile& tile : baker.tiles()) {
                // Scale comes first and the move second, so the move is in card units and a point
                // p lands at ratio × (p − the tile's corner). For the top strip at ratio 2, whose
                // corner is (−10, −10), the card's origin falls on pixel (20, 20).
                const canvas::Picture alone = frames_b::record([&](canvas::Canvas& c) {
                    c.scale(ratio, ratio);
                    c.translate(-tile.rect.left(), -tile.rect.top());
                    c.drawPicture(whole);
                });
                const QImage expected = alone.toImage(tile.image.width(), tile.image.height());
                // Equality is exact here, with no tolerance, because a strip's pixels must not
                // depend on the thread that drew it or on its neighbours.
                EXPECT_TRUE(canvas::testing::sameBytes(tile.image, expected))
                    << tile.rect.left() << "," << tile.rect.top();
            }
        }
    }
}

// ---- Layout keys ----

TEST(CardKeys, RecordOnTheFirstChangeAndSeeASurfaceChangeAsTheirKindSays) {
    frames_b::CardCache cache;  // an art without passes of its own
    frames_a::StillCard still;
    frames_c::Built built;
    const KeepClear list = rects({QRectF(0, 0, 80, 80)});
    const CardShape first = card(QSizeF(340, 480), QColor(0xFF202020), list);
    // The call to stale both asks and records: it returns true for a new shape and remembers it,
    // so the same question right after returns false. The order of the checks in this test
    // therefore matters, as each compares with the shape passed just before it.
    EXPECT_TRUE(cache.stale(first));
    EXPECT_TRUE(still.stale(first));
    EXPECT_TRUE(built.stale(first));
    EXPECT_FALSE(cache.stale(first));
    EXPECT_FALSE(still.stale(first));
    EXPECT_FALSE(built.stale(first));

    // Same values with a list in another object. The keys must compare the rects and not the
    // pointer, or a caller that rebuilds its list would cause a new layout each time.
    const CardShape equalRects = card(QSizeF(340, 480), QColor(0xFF202020), rects({QRectF(0, 0, 80, 80)}));
    EXPECT_FALSE(cache.stale(equalRects));
    EXPECT_FALSE(still.stale(equalRects));
    EXPECT_FALSE(built.stale(equalRects));

    // Both greys are dark. The still card's key holds the dark side alone and stays fresh, while
    // the other two hold the exact colour and go stale.
    const CardShape lighter = card(QSizeF(340, 480), QColor(0xFF303030), list);  // still dark
    EXPECT_TRUE(cache.stale(lighter));
    EXPECT_FALSE(still.stale(lighter));
    EXPECT_TRUE(built.stale(lighter));

    const CardShape light = card(QSizeF(340, 480), QColor(0xFFF4F1EA), list);
    EXPECT_TRUE(still.stale(light));
    const CardShape moved = card(QSizeF(340, 480), QColor(0xFFF4F1EA), rects({QRectF(0, 1, 80, 80)}));
    EXPECT_TRUE(still.stale(moved));
    EXPECT_TRUE(still.stale(card(QSizeF(340, 481), QColor(0xFFF4F1EA), list)));
    // Differs from the shape recorded one line above in the radius alone, 20 against 24.
    EXPECT_TRUE(still.stale(CardShape(QSizeF(340, 481), 20, QColor(0xFFF4F1EA), list)));
}

// ---- Rims ----

TEST(CardRims, WalkTheOutlineClockwiseAndWrapPositions) {
    // Radius 0 gives sharp corners and a length that can be checked by hand: 2 × (200 + 100) =
    // 600.
    const frames_b::Rim rim(card(QSizeF(200, 100), QColor(), nullptr, 0).rrect());
    ASSERT_NEAR(rim.length, 600, 1e-6);
    auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6; };
    // Positions wrap in both directions and over more than one turn: −1 is 599, and 1300 − 2 × 600
    // = 100. A plain remainder would leave −1 negative.
    EXPECT_TRUE(near(rim.at(-1), rim.at(599)));
    EXPECT_TRUE(near(rim.at(600), rim.at(0)));
    EXPECT_TRUE(near(rim.at(1300), rim.at(100)));

    // The point lies far outside the card, and the walker still finds the closest place on the
    // outline, (100, 0), and returns its position along the rim.
    const double top = rim.nearest(QPointF(100, -500));
    EXPECT_TRUE(near(rim.at(top), QPointF(100, 0)));
    // The second argument is the step of the positions searched, so the answer is a multiple of 2
    // even for a point that falls between two of them.
    EXPECT_EQ(std::fmod(rim.nearest(QPointF(100.3, -500), 2), 2), 0);
    EXPECT_TRUE(near(rim.tangent(top), QPointF(1, 0)));  // left to right along the top
    // This inward returns a point, the rim moved by the given distance into the card. A negative
    // distance, as in the last check on the left edge, goes outwards.
    EXPECT_TRUE(near(rim.inward(top, 6), QPointF(100, 6)));
    const double left = rim.nearest(QPointF(-500, 50));
    EXPECT_TRUE(near(rim.inward(left, 6), QPointF(6, 50)));
    EXPECT_TRUE(near(rim.inward(left, -6), QPointF(-6, 50)));

    // The other file's walker has a different contract: its inward takes no distance and returns
    // the direction as a unit vector, here (0, 1) at the top edge. Its nearest works in steps of
    // 0.5 when none is given.
    const frames_c::Rim other(card(QSizeF(200, 100), QColor(), nullptr, 0).rrect());
    EXPECT_NEAR(other.length, 600, 1e-6);
    EXPECT_TRUE(near(other.inward(other.nearest(QPointF(100, -500))), QPointF(0, 1)));
    EXPECT_EQ(std::fmod(other.nearest(QPointF(33.3, 150)), 0.5), 0);
}

TEST(CardRims, ExtractAcrossTheStartInOnePiece) {
    const frames_b::Rim rim(card(QSizeF(200, 100), QColor(), nullptr, 12).rrect());
    // The range runs past the end of the outline by 5, so it covers the last 5 units and the first
    // 5. It must be one contour: two would each get their own caps when stroked and show a seam at
    // the start.
    const canvas::Path piece = rim.extract(rim.length - 5, rim.length + 5);
    const canvas::PathMeasure measure(piece);
    ASSERT_EQ(measure.contours().size(), 1u);
    EXPECT_NEAR(measure.contours().front().length(), 10, 1e-3);
    const canvas::Path inside = rim.extract(10, 30);
    EXPECT_NEAR(canvas::PathMeasure(inside).length(), 20, 1e-3);
}

// ---- Keep-clear areas ----

TEST(CardKeepClear, TestsTheGrownEllipses) {
    const CardShape shape = card(QSizeF(300, 300), QColor(), rects({QRectF(0, 0, 100, 50)}));
    struct Case {
        QPointF at;
        double pad;
        bool inside;
    };
    // The pad is added to both half-axes. With 12 the ellipse reaches 25 + 12 = 37 below its
    // centre at y = 25, so y = 60 (35 away) is inside and y = 63 (38 away) is outside.
    const Case cases[] = {{{50, 25}, 0, true},
                          {{50, 25}, 30, true},
                          {{0, 0}, 0, false},
                          {{50, 60}, 12, true},
                          {{50, 63}, 12, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(frames_b::inClear(shape, c.at, c.pad), c.inside)
            << c.at.x() << "," << c.at.y() << " " << c.pad;
        // Both files carry their own test for the same question, so each case is put to both to
        // keep them in agreement.
        EXPECT_EQ(frames_c::inClear(shape, c.at, c.pad), c.inside);
    }
    EXPECT_FALSE(
        frames_b::inClear(card(QSizeF(300, 300), QColor(), rects({QRectF(0, 0, 0, 50)})), QPointF(0, 25), 0));
}

TEST(CardKeepClear, ClipPathsLeaveTheOvalsOut) {
    const CardShape none = card(QSizeF(200, 100));
    // With nothing to keep clear, this helper still returns an area, the card grown by 12 on each
    // side. The other file's helper returns no path instead, and its callers must check for that
    // before they clip.
    EXPECT_EQ(frames_b::clearArea(none, 4).bounds(), QRectF(-12, -12, 224, 124));
    EXPECT_FALSE(frames_c::clearPath(none, 2).has_value());

    // Two ovals of radius 30, centred at (80, 10) and (120, 10), which overlap each other. With a
    // pad of 4 the radius is 34: (80, 43) is 33 from the first centre and is left out, while (52,
    // 38) is about 39.6 away and stays in although it lies inside the rect.
    const CardShape avatar =
        card(QSizeF(200, 100), QColor(), rects({QRectF(50, -20, 60, 60), QRectF(90, -20, 60, 60)}));
    const canvas::Path area = frames_b::clearArea(avatar, 4);
    EXPECT_FALSE(area.contains(QPointF(80, 10)));
    EXPECT_FALSE(area.contains(QPointF(80, 43)));  // inside the grown oval only
    EXPECT_TRUE(area.contains(QPointF(52, 38)));   // in the rect's corner
    const canvas::Path clip = *frames_c::clearPath(avatar, 4);
    EXPECT_FALSE(clip.contains(QPointF(130, 10)));
    // The outer edge of this path lies between 13 and 15 units outside the card, a little wider
    // than the 12 of the helper above.
    EXPECT_TRUE(clip.contains(QPointF(-13, 50)));
    EXPECT_FALSE(clip.contains(QPointF(-15, 50)));
    // This third variant is given the list and no card. Its pad is fixed at 2, so the oval ends 32
    // from its centre, between the 31 and 33 checked here, and its outer edge lies far beyond any
    // card.
    const canvas::Path a = frames_a::clearPath(avatar.keepClear());
    EXPECT_FALSE(a.contains(QPointF(80, 41)));  // grown by 2
    EXPECT_TRUE(a.contains(QPointF(80, 43)));
    EXPECT_TRUE(a.contains(QPointF(5000, 5000)));
}

TEST(CardKeepClear, TheClipCacheMakesAPathOncePerSetOfRects) {
    canvas::CallLogCanvas log;
    // The counter belongs to the whole process and earlier tests may have raised it, so the checks
    // compare with its value at the start.
    const int before = frames_a::clearPathsMade();
    frames_a::clipClear(log, card(QSizeF(200, 100), QColor(), rects({QRectF(1, 2, 30, 40)})));
    // A card of another size with equal rects in a new list object makes no new path: the cache
    // goes by the rects' values and by nothing of the card.
    frames_a::clipClear(log, card(QSizeF(300, 100), QColor(), rects({QRectF(1, 2, 30, 40)})));
    EXPECT_EQ(frames_a::clearPathsMade(), before + 1);
    frames_a::clipClear(log, card(QSizeF(200, 100), QColor(), rects({QRectF(1, 2, 30, 41)})));
    EXPECT_EQ(frames_a::clearPathsMade(), before + 2);
    // Without a list nothing is made and nothing is clipped, which is why four calls leave three
    // clipPath entries in the log.
    frames_a::clipClear(log, card(QSizeF(200, 100)));
    EXPECT_EQ(frames_a::clearPathsMade(), before + 2);
    EXPECT_EQ(log.count(QStringLiteral("clipPath")), 3);
}

// ---- Kept pixels ----

// A striped page, so a drawing laid over it shows how it blends: opaque and translucent stripes, both
// valid premultiplied pixels (a colour channel above its alpha blends differently down each path).
QImage stripedPage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        // The format stores one 32-bit QRgb per pixel, so a row can be written directly as such.
        // The values bypass any conversion and must be premultiplied already.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Alternates blocks 7 px wide and 5 px high. The translucent colour goes through
            // qPremultiply, while the opaque one is the same in both forms.
            line[x] = (x / 7 + y / 5) % 2 == 0 ? 0xFF3A5F8Bu : qPremultiply(0xC0E8D8A0u);
        }
    }
    return image;
}

// A band drawing: a translucent rim stroke, a soft glow in one corner and a badge on an edge.
void bandDrawing(canvas::Canvas& c, const CardShape& shape) {
    canvas::Paint rim = canvas::Paint::stroke(0xB0D04060u, 2.6);
    c.drawRRect(shape.rrect().deflated(1.5), rim);
    canvas::Paint glow = canvas::Paint::fill(0x8040C0FFu);
    glow.maskFilter = cosmetics::glow(4);
    c.drawCircle(QPointF(16, 16), 9, glow);
    // Hangs over the top edge, from y = −6 to 8, so a kept image cut to the card's rect would lose
    // part of it and fail the comparison.
    c.drawOval(QRectF(shape.w() / 2 - 12, -6, 24, 14), canvas::Paint::fill(0xFFFFE08Au));
}

TEST(PlacedStill, LaysTheDrawingAsDrawnStraightOntoTheCanvasAtEveryPlace) {
    struct Case {
        double ratio;  // the image's device pixel ratio
        double scale;  // the canvas's own scale
        QPointF at;    // the card's corner
        double opacity;
    };
    // What counts is the corner's place in device pixels, ratio × scale × position: the third case
    // gives (20.5, 21) and the fourth (15.45, 16.05). Whole and fractional places are both
    // covered, as are opacities below 1.
    const Case cases[] = {{1, 1, {10, 10}, 1},       {2, 1, {10, 10}, 1},     {1, 2, {10.25, 10.5}, 1},
                          {1.5, 1, {10.3, 10.7}, 1}, {1, 1.5, {10, 10}, 0.4}, {2, 1, {10.1, 10}, 0.65}};
    const CardShape shape = card(QSizeF(120, 90));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.ratio << " " << c.scale << " " << c.at.x() << " " << c.opacity);
        // 145 x 115 units hold the card of 120 x 90, its offset of about 10 and some room for what
        // reaches over the far edges.
        const QSize pixels(int(std::ceil(145 * c.ratio * c.scale)), int(std::ceil(115 * c.ratio * c.scale)));
        QImage direct = stripedPage(pixels), kept = direct;
        direct.setDevicePixelRatio(c.ratio);
        kept.setDevicePixelRatio(c.ratio);
        {
            canvas::RasterCanvas canvas(direct);
            canvas.scale(c.scale);
            canvas.translate(c.at.x(), c.at.y());
            canvas::Paint group;
            group.color = canvas::Color(0xFFFFFFFFu).withOpacity(c.opacity);
            // The reference draws into one layer and fades that as a whole. Fading each shape by
            // itself would let overlapping shapes show through one another, and the kept image is
            // to match the group's result.
            canvas.saveLayer(std::nullopt, group);
            bandDrawing(canvas, shape);
            canvas.restore();
        }
        PlacedStill still;
        {
            canvas::RasterCanvas canvas(kept);
            canvas.scale(c.scale);
            canvas.translate(c.at.x(), c.at.y());
            ASSERT_TRUE(still.draw(canvas, shape, c.opacity, canvas::BlendMode::SrcOver,
                                   [&](canvas::Canvas& on) { bandDrawing(on, shape); }));
        }
        // The drawing's own pixels rounded once more on their way through the kept image.
        EXPECT_LE(canvas::testing::maxDifference(direct, kept), 2);
        // Only covered pixels are kept: far less than the card's whole area.
        EXPECT_LT(still.bytes(), qsizetype(pixels.width() * pixels.height() * 4) / 2);
    }
}

TEST(PlacedStill, PaintsOncePerPlaceKeepsTwoAndDrawsNothingWithoutAPlace) {
    const CardShape shape = card(QSizeF(120, 90));
    PlacedStill still;
    // Counts the calls of the drawing callback, so a draw that is served from kept pixels leaves
    // it unchanged.
    int paints = 0;
    QImage image = canvas::testing::blank(300, 240);
    auto drawAt = [&](double x, double scale = 1) {
        canvas::RasterCanvas canvas(image);
        canvas.scale(scale);
        canvas.translate(x, 10);
        return still.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
            ++paints;
            bandDrawing(c, shape);
        });
    };
    // Whole-pixel moves keep the place; a new fraction of a pixel or a new scale is another one.
    struct Step {
        double x;
        double scale;
        int paints;
    };
    // At most two places are kept, and the one used longest ago goes. Steps 1 to 4 keep fractions
    // 0 and 0.5, with 0 used last; scale 2 then pushes out 0.5, so 11.5 has to paint again (the
    // fourth paint) and pushes out 0 at scale 1. The last step finds scale 2 still there and
    // paints nothing.
    const Step steps[] = {{10, 1, 1}, {13, 1, 1},   {10.5, 1, 2}, {10, 1, 2},
                          {10, 2, 3}, {11.5, 1, 4}, {10, 2, 4}};
    for (const Step& step : steps) {
        EXPECT_TRUE(drawAt(step.x, step.scale));
        EXPECT_EQ(paints, step.paints) << step.x << " " << step.scale;
        EXPECT_LE(still.places(), PlacedStill::kPlaces);
    }
    // A recording or a turned canvas takes nothing and paints nothing.
    canvas::CallLogCanvas log;
    // A false result tells the caller that nothing was drawn and that it must draw by itself. The
    // callback must not run in that case, which the unchanged count of 4 confirms.
    EXPECT_FALSE(still.draw(log, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas&) { ++paints; }));
    {
        canvas::RasterCanvas canvas(image);
        // Kept pixels fit a canvas that is moved and scaled; under a rotation they would have to
        // be resampled.
        canvas.rotate(0.1);
        EXPECT_FALSE(
            still.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas&) { ++paints; }));
    }
    EXPECT_EQ(paints, 4);
    EXPECT_TRUE(log.calls().empty());
    still.reset();
    EXPECT_EQ(still.places(), 0);
    EXPECT_EQ(still.bytes(), 0);
}

// The frames that lay kept pixels on a raster canvas draw there what their vector drawing (as a
// recording keeps it) draws, round the profile card with its kept areas, at every ratio, on both
// sides of the dark threshold and through their moving parts: before their sprites are made and once
// they are there (some lay kept pixels only then). (The frost's sparkles size by the canvas's ratio,
// which a recording does not know, so its recording is no reference.)
TEST(PlacedStill, FramesFromKeptPixelsDrawAsTheirVectorDrawing) {
    const char* ids[] = {"card.neon",  "card.foiledge",     "card.gilded",         "card.sakura",
                         "card.briar", "card.stringlights", "card.silverfiligree", "card.gearworks"};
    // One pair of frames lives through all the times, so pixels kept at one time are met again at
    // later ones. The list ends with a step back from 9.0 to 3.05, so time does not merely grow.
    const double times[] = {0.0, 1.0, 2.2, 4.1, 5.0, 9.0, 3.05};
    const KeepClear keepClear =
        rects({QRectF(110, -60, 120, 120), QRectF(281, 9, 50, 50), QRectF(229, 9, 50, 50)});
    // Whatever sprites an earlier test made go first; no event turns below, so none arrives midway.
    zt::cosmetics::testing::freshImages();
    // The round without sprites has to come first: once they are drained they stay for the rest of
    // the test.
    for (bool sprites : {false, true}) {
        if (sprites) {
            zt::cosmetics::testing::drainSprites();
        }
        for (const char* id : ids) {
            for (double ratio : {1.0, 2.0}) {
                for (QColor surface : {QColor(0xFFFBFE), QColor(0x1C1B1F)}) {
                    SCOPED_TRACE(::testing::Message()
                                 << id << " " << ratio << " " << surface.name().toStdString()
                                 << (sprites ? " with sprites" : " before sprites"));
                    // Two separate frames, so that what the raster canvas makes one of them keep
                    // cannot leak into the recording that serves as reference.
                    auto kept = cardArtFor(QString::fromLatin1(id));
                    auto drawn = cardArtFor(QString::fromLatin1(id));
                    const CardShape shape(QSizeF(340, 480), 24, surface, keepClear);
                    for (double t : times) {
                        auto passes = [&](canvas::Canvas& c, CardArt& art) {
                            c.translate(10, 10);
                            art.paintBack(c, shape);
                            art.paintFront(c, shape, t);
                        };
                        QImage direct = stripedPage(QSize(int(360 * ratio), int(500 * ratio)));
                        QImage played = direct;
                        {
                            canvas::RasterCanvas c(direct);
                            c.scale(ratio);
                            passes(c, *kept);
                        }
                        // A recording takes no kept pixels, so the frame falls back to its vector
                        // drawing here. Played at the same scale over the same page, it is the
                        // picture the direct drawing must match.
                        const canvas::Picture picture =
                            frames_b::record([&](canvas::Canvas& c) { passes(c, *drawn); });
                        {
                            canvas::RasterCanvas c(played);
                            c.scale(ratio);
                            c.drawPicture(picture);
                        }
                        EXPECT_LE(canvas::testing::maxDifference(direct, played), 8) << t;
                    }
                }
            }
        }
    }
}

TEST(CardKit, AlphaHelpersClampTheScaledAlpha) {
    // Alpha 0x80 is 128: times 3 gives 384, held at 255, and times 0.5 gives 64, which is 0x40. A
    // negative factor ends at 0, and the colour channels stay as they were, where an unclamped
    // alpha would spill into other bits.
    EXPECT_EQ(frames_c::a(0x80FF0000u, 3).argb, 0xFFFF0000u);
    EXPECT_EQ(frames_a::a(0x80FF0000u, 0.5).argb, 0x40FF0000u);
    EXPECT_EQ(frames_c::a(0x80FF0000u, -1).argb, 0x00FF0000u);
}

// ---- Registry ----

class CardRegistry : public ::testing::Test {
protected:
    // The override map and the picture items are shared by the whole process. Clearing both after
    // each test, also after a failed one, keeps its entries out of the lookups of the next.
    void TearDown() override {
        debugCardArts().clear();
        ArtItems::use({});
    }
};

TEST_F(CardRegistry, ListsTheFourteenIdsInOrder) {
    QStringList ids;
    for (const CardEntry& entry : cardEntries()) {
        ids << entry.id;
    }
    // Comparing the lists as a whole checks order, count and spelling together, so an id added,
    // dropped or moved fails here.
    EXPECT_EQ(ids,
              QStringList({"card.gilded", "card.briar", "card.frost", "card.neon", "card.starlight",
                           "card.sakura", "card.grimoire", "card.cathedral", "card.gearworks", "card.seafoam",
                           "card.questlog", "card.stringlights", "card.silverfiligree", "card.foiledge"}));
}

TEST_F(CardRegistry, MakesANewFrameOnEveryLookupByExactText) {
    auto first = cardArtFor(QStringLiteral("card.gilded"));
    auto second = cardArtFor(QStringLiteral("card.gilded"));
    ASSERT_NE(dynamic_cast<GildedFrame*>(first.get()), nullptr);
    // Each lookup must give an object of its own, because a frame keeps its layout and bakes
    // between paints. Two cards of different sizes sharing one would keep replacing each other's.
    EXPECT_NE(first, second);
    EXPECT_NE(dynamic_cast<BriarRoseFrame*>(cardArtFor(QStringLiteral("card.briar")).get()), nullptr);
    EXPECT_NE(dynamic_cast<HoarfrostFrame*>(cardArtFor(QStringLiteral("card.frost")).get()), nullptr);
    // Case and spaces count, and an unknown id gives null and not a default frame. The
    // decoration's own question must give the same answer as the lookup, or a card would reserve a
    // frame that cannot be made.
    for (const char* id : {"Card.Gilded", "card.gilded ", " card.gilded", "", "card.nope"}) {
        EXPECT_EQ(cardArtFor(QString::fromLatin1(id)), nullptr) << id;
        EXPECT_FALSE(CardFrameDecoration::draws(QString::fromLatin1(id))) << id;
    }
    EXPECT_EQ(cardArtFor(std::nullopt), nullptr);
    EXPECT_FALSE(CardFrameDecoration::draws(std::nullopt));
    EXPECT_TRUE(CardFrameDecoration::draws(QStringLiteral("card.frost")));
}

TEST_F(CardRegistry, TheOverrideMapWinsAndOtherIdsFallThroughToThePictureItems) {
    // The override returns a frame of another type than the built-in one for this id, so the type
    // alone shows which source answered. After the clear the built-in frame must be back.
    debugCardArts().insert(QStringLiteral("card.neon"), [] { return std::make_shared<GildedFrame>(); });
    EXPECT_NE(dynamic_cast<GildedFrame*>(cardArtFor(QStringLiteral("card.neon")).get()), nullptr);
    debugCardArts().clear();
    EXPECT_NE(dynamic_cast<NeonFrame*>(cardArtFor(QStringLiteral("card.neon")).get()), nullptr);
    EXPECT_EQ(cardArtFor(QStringLiteral("card.mosaic")), nullptr);

    ArtItem picture;
    picture.id = QStringLiteral("card.mosaic");
    picture.kind = CosmeticKind::cardFrame;
    picture.animated = true;
    // Its id ends in a space, which the built-in list does not match, so the lookup goes on to the
    // picture items and finds this one. It also covers the still item, whose still time is 0 where
    // the animated one gives −1.
    ArtItem trailing = picture;
    trailing.id = QStringLiteral("card.gilded ");
    trailing.animated = false;
    // Same list but another kind: an item that is no card frame must not be returned for a card,
    // even when its id matches exactly.
    ArtItem bubble = picture;
    bubble.id = QStringLiteral("card.bubbly");
    bubble.kind = CosmeticKind::bubble;
    ArtItems::use({picture, trailing, bubble});
    auto mosaic = cardArtFor(QStringLiteral("card.mosaic"));
    ASSERT_NE(dynamic_cast<ArtCardFrame*>(mosaic.get()), nullptr);
    EXPECT_EQ(mosaic->stillTime(), -1);
    EXPECT_FALSE(mosaic->usesLayer());
    auto spaced = cardArtFor(QStringLiteral("card.gilded "));
    ASSERT_NE(dynamic_cast<ArtCardFrame*>(spaced.get()), nullptr);
    EXPECT_EQ(spaced->stillTime(), 0);
    EXPECT_EQ(cardArtFor(QStringLiteral("card.bubbly")), nullptr);
}

}  // namespace
}  // namespace zt::cosmetics
