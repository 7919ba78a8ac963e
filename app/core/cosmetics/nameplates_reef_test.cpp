#include "core/cosmetics/nameplates_reef.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>

#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

TEST(SunkenReefPlate, PlacesItsMovingPiecesFromTheRightEdge) {
    // 300 × 64: u = 39; shafts before their sway, the anemone and both vents.
    const PlateShape shape = plate(300, 64);
    const double shafts[] = {268.8, 222, 175.2, 128.4};
    for (int i = 0; i < 4; ++i) {
        for (const double t : {0.0, 2.4, 13.0}) {
            EXPECT_NEAR(SunkenReefPlate::shaftX(shape, i, t), shafts[i], 0.2 * 39 + 1e-9) << i;
        }
    }
    // The sway is a sine of 0.2 u: at t where 1.9 i + 0.21 t = π it vanishes.
    EXPECT_NEAR(SunkenReefPlate::shaftX(shape, 0, kPi / 0.21), 268.8, 1e-9);
    EXPECT_DOUBLE_EQ(SunkenReefPlate::anemoneX(shape), 223.95);
    EXPECT_NEAR(SunkenReefPlate::ventX(shape, 0), 172.9, 1e-9);
    EXPECT_NEAR(SunkenReefPlate::ventX(shape, 1), 208, 1e-9);
    // Under 150 px there is no button room: 0.9 u and 0.3 u from the edge.
    const PlateShape narrow = plate(140, 48);
    EXPECT_NEAR(SunkenReefPlate::ventX(narrow, 0), 140 - 0.9 * 18.2, 1e-9);
    EXPECT_NEAR(SunkenReefPlate::ventX(narrow, 1), 140 - 0.3 * 18.2, 1e-9);
}

TEST(SunkenReefPlate, BubblesGrowFromNothingAndTinyOnesAreSkipped) {
    const PlateShape shape = plate(300, 64);
    int skipped = 0;
    int drawn = 0;
    for (double t = 0; t < 12; t += 0.01) {
        for (int vent = 0; vent < 2; ++vent) {
            for (int j = 0; j < 2; ++j) {
                const auto b = SunkenReefPlate::bubble(shape, vent, j, t);
                if (b) {
                    EXPECT_GE(b->radius, 0.2);
                    EXPECT_LE(b->radius, 1.7 * 1.35 + 1e-9);
                    ++drawn;
                } else {
                    ++skipped;
                }
            }
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(skipped, 0);  // every bubble's first moments
    // At 255 px vent 0 sits at 255 − 91.43 − 29.84 ≈ 133.7, left of 0.85 artTo ≈ 134.4: never used.
    const PlateShape tight = plate(255, 64);
    bool vent1 = false;
    for (double t = 0; t < 12; t += 0.1) {
        EXPECT_FALSE(SunkenReefPlate::bubble(tight, 0, 0, t).has_value());
        EXPECT_FALSE(SunkenReefPlate::bubble(tight, 0, 1, t).has_value());
        vent1 = vent1 || SunkenReefPlate::bubble(tight, 1, 0, t).has_value();
    }
    EXPECT_TRUE(vent1);
}

TEST(SunkenReefPlate, NothingMovesLeftOfTheFadeStart) {
    for (const QSizeF size : {QSizeF(150, 48), QSizeF(300, 64), QSizeF(800, 100)}) {
        const PlateShape shape{size, 14, 1};
        SunkenReefPlate art;
        for (const double t : {0.0, 2.4, 7.7}) {
            QImage image = canvas::testing::blank(int(size.width()), int(size.height()));
            canvas::RasterCanvas c(image);
            art.paintMoving(c, shape, t);
            c.end();
            const int from = int(std::floor(artFrom(shape)));
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < from; ++x) {
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 0)
                        << size.width() << " t " << t << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(SunkenReefPlate, CausticsStayOnTheSandAndSkipCellsBeforeTheFade) {
    SunkenReefPlate art;
    const PlateShape shape = plate(300, 64);
    canvas::CallLogCanvas log;
    art.caustics(log, shape, 2.4, artFrom(shape), artTo(shape));
    ASSERT_EQ(log.count(QStringLiteral("clipPath")), 1);
    const std::vector<canvas::CanvasCall> cells = log.named(QStringLiteral("drawPath"));
    ASSERT_FALSE(cells.empty());
    for (const canvas::CanvasCall& cell : cells) {
        EXPECT_EQ(cell.blendMode, canvas::BlendMode::Plus);
        EXPECT_EQ(cell.style, canvas::PaintStyle::Stroke);
        // A drawn cell's point lies right of where smoothstep(54, 186, x) reaches 0.03.
        EXPECT_GT(cell.bounds.right(), 54 + 0.1 * 132);
        EXPECT_GT(cell.bounds.top(), 0.6 * 64);  // squashed onto the floor
    }
    // With the fade moved past the plate nothing is drawn.
    canvas::CallLogCanvas none;
    art.caustics(none, shape, 2.4, 400, 500);
    EXPECT_EQ(none.count(QStringLiteral("drawPath")), 0);
}

// What `draw` paints of the plate's moving layer at t on an image of the plate's device pixels plus one
// each way filled with `ground`, the plate moved by `place` (device pixels) and clipped to its rectangle
// (and rounded corners when `rounded`), in a layer whose corner lies whole device pixels into the plate
// when `layered`: on the raster canvas, or recorded and played back there.
QImage movingPartAt(const PlateShape& shape, QPointF place, bool recorded, bool rounded, QRgb ground,
                    bool layered, const std::function<void(canvas::Canvas&)>& draw) {
    QImage image = zt::testing::clearPlateImage(shape);
    image.fill(ground);
    canvas::RasterCanvas canvas(image);
    canvas.translate(place.x(), place.y());
    canvas.scale(shape.pixelRatio);
    // As the moving layer is clipped (the painter smooth before the clip is laid).
    canvas.drawRect(QRectF(), canvas::Paint::fill(0x00000000u));
    if (rounded) {
        canvas.clipRRect(canvas::RRect::fromRectAndRadius(shape.rect(), shape.radius),
                         canvas::ClipOp::Intersect, true);
    }
    canvas.clipRect(shape.rect());
    if (layered) {
        canvas.saveLayer(QRectF(QPointF(3, 2) / shape.pixelRatio, shape.size), canvas::Paint());
    }
    zt::testing::paintOrPlay(canvas, recorded, draw);
    if (layered) {
        canvas.restore();
    }
    canvas.end();
    return image;
}

// The caustics alone at t, as `movingPartAt` lays them (recorded: each cell stroked through the sand's
// clip).
QImage causticsAt(SunkenReefPlate& art, const PlateShape& shape, double t, QPointF place, bool recorded,
                  bool rounded = true, QRgb ground = 0, bool layered = false) {
    return movingPartAt(shape, place, recorded, rounded, ground, layered, [&](canvas::Canvas& c) {
        art.caustics(c, shape, t, artFrom(shape), artTo(shape));
    });
}

// On pixels the caustics are drawn into the rows the sand covers and scaled there by its coverage:
// within a rounding step of stroking each cell through the sand's clip (a few where the strokes are
// laid by hand), inside a rounded and a square
// plate, at sizes, ratios and sub-pixel places that move the sand's rows and the plate's edges, and
// across a jump of the clock and a step back; one plate moved through all of them lays what a fresh
// one lays.
TEST(SunkenReefPlate, CausticsLaidOnTheSandHaveThePixelsOfClippingThem) {
    const zt::testing::LayerCase cases[] = {{600, 64, 2, {0, 0}, 1.0},      {300, 64, 2, {0.5, 0.25}, 2.4},
                                            {300, 64, 1, {0.3, 0.7}, 40.2}, {300, 48, 1.5, {0, 0.5}, 12.4},
                                            {800, 100, 1, {0, 0}, 11.9},    {240, 64, 2, {0.75, 0}, 3.3}};
    SunkenReefPlate kept;
    for (const zt::testing::LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t);
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        // Inside a rounded and a square clip on a clear image; on a ground where Plus saturates green and
        // blue inside a layer whose pixels are the device's moved by whole pixels.
        const struct {
            bool rounded;
            QRgb ground;
            bool layered;
        } grounds[] = {{true, 0, false}, {false, 0, false}, {true, 0xFF40F8F0u, true}};
        for (const auto& g : grounds) {
            SCOPED_TRACE(::testing::Message() << (g.rounded ? "rounded" : "square") << " ground " << std::hex
                                              << g.ground << (g.layered ? " in a layer" : ""));
            const QImage laid = causticsAt(kept, shape, c.t, c.place, false, g.rounded, g.ground, g.layered);
            SunkenReefPlate fresh;
            EXPECT_TRUE(canvas::testing::sameBytes(
                laid, causticsAt(fresh, shape, c.t, c.place, false, g.rounded, g.ground, g.layered)));
            const QImage clipped =
                causticsAt(fresh, shape, c.t, c.place, true, g.rounded, g.ground, g.layered);
            // From two device pixels a unit the strokes are laid by hand too (each pixel's share of
            // the band a cell's outline sweeps): within 10/255 of the engine's strokes on a clear
            // layer (8/255 over the plate).
            EXPECT_LE(canvas::testing::maxDifference(laid, clipped), c.ratio >= 2 ? 10 : 3);
            QImage plain(clipped.size(), clipped.format());
            plain.fill(g.ground);
            // The net shows (on the ground in its red only: four fifths of its light's alpha).
            EXPECT_GT(canvas::testing::maxDifference(clipped, plain), g.ground == 0 ? 20 : 15);
        }
    }
}

// The light shafts alone at t, as `movingPartAt` lays them inside the rounded clip, on `ground`.
QImage shaftsAt(SunkenReefPlate& art, const PlateShape& shape, double t, QPointF place, bool recorded,
                QRgb ground, bool layered) {
    return movingPartAt(shape, place, recorded, true, ground, layered,
                        [&](canvas::Canvas& c) { art.lightShafts(c, shape, t); });
}

// On pixels each shaft is kept once for its place across a device pixel and added by hand at the
// frame's opacity, all four in one composition: within a few levels of each glow drawn through the
// canvas at its opacity (the engine shades a glow drawn at an opacity from a ramp made at it), at whole
// and fractional ratios and sub-pixel places, on a clear and a coloured ground (where Plus saturates),
// in a layer moved by whole pixels too; one plate moved through all of them adds what a fresh one adds.
TEST(SunkenReefPlate, ShaftsAddedByHandHaveThePixelsOfTheirGlows) {
    const zt::testing::LayerCase cases[] = {{300, 64, 2, {0, 0}, 1.0},         {300, 64, 2, {0.5, 0.25}, 2.4},
                                            {240, 48, 1.5, {0.5, 0.25}, 0.7},  {600, 64, 2, {0, 0}, 13.3},
                                            {300, 64, 1.25, {0.3, 0.6}, 40.2}, {800, 100, 1, {0, 0}, 2.4}};
    SunkenReefPlate kept;
    for (const zt::testing::LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t);
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        for (const QRgb ground : {0x00000000u, 0xFF40F8F0u}) {
            for (const bool layered : {false, true}) {
                SCOPED_TRACE(::testing::Message() << std::hex << ground << (layered ? " in a layer" : ""));
                const QImage laid = shaftsAt(kept, shape, c.t, c.place, false, ground, layered);
                SunkenReefPlate fresh;
                EXPECT_TRUE(canvas::testing::sameBytes(
                    laid, shaftsAt(fresh, shape, c.t, c.place, false, ground, layered)));
                const QImage drawn = shaftsAt(fresh, shape, c.t, c.place, true, ground, layered);
                // Straight onto an opaque ground the engine adds an image at an opacity as the sum
                // (saturated) mixed back by the opacity, not the glow's light scaled first: up to 14
                // levels apart where the ground's green saturates.
                EXPECT_LE(canvas::testing::maxDifference(laid, drawn), ground != 0 && !layered ? 15 : 3);
                EXPECT_GT(canvas::testing::maxDifference(
                              drawn, canvas::testing::blank(drawn.width(), drawn.height(), ground)),
                          10);
            }
        }
    }
}

// The kelp alone at t, as `causticsAt` draws the caustics, on `ground`.
QImage kelpAt(SunkenReefPlate& art, const PlateShape& shape, double t, QPointF place, bool recorded,
              QRgb ground) {
    QImage image = zt::testing::clearPlateImage(shape);
    image.fill(ground);
    canvas::RasterCanvas canvas(image);
    canvas.translate(place.x(), place.y());
    canvas.scale(shape.pixelRatio);
    canvas.drawRect(QRectF(), canvas::Paint::fill(0x00000000u));
    canvas.clipRRect(canvas::RRect::fromRectAndRadius(shape.rect(), shape.radius), canvas::ClipOp::Intersect,
                     true);
    canvas.clipRect(shape.rect());
    zt::testing::paintOrPlay(canvas, recorded, [&](canvas::Canvas& c) { art.kelp(c, shape, t); });
    canvas.end();
    return image;
}

// On pixels the blades are filled by hand: within a few levels of their fills on the canvas at whole
// and fractional ratios and sub-pixel places, on a clear and a coloured ground, through the plate's
// rounded clip. Where a blade's tip crosses a row the clip covers in part (the plate's top edge inside
// a device pixel) and meets another blade, each must pass through the clip by itself.
TEST(SunkenReefPlate, KelpFilledByHandHasThePixelsOfItsFills) {
    const zt::testing::LayerCase cases[] = {{300, 64, 2, {0.5, 0.25}, 0.7},    {300, 64, 2, {0.5, 0.25}, 2.4},
                                            {240, 48, 1.5, {0.5, 0.25}, 0.7},  {600, 64, 2, {0, 0}, 13.3},
                                            {300, 64, 1.25, {0.3, 0.6}, 40.2}, {800, 100, 1, {0, 0}, 2.4}};
    SunkenReefPlate art;
    for (const zt::testing::LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t);
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        for (const QRgb ground : {0x00000000u, 0xFF30405Cu}) {
            const QImage laid = kelpAt(art, shape, c.t, c.place, false, ground);
            const QImage filled = kelpAt(art, shape, c.t, c.place, true, ground);
            EXPECT_LE(canvas::testing::maxDifference(laid, filled), 3);
            EXPECT_GT(
                canvas::testing::maxDifference(filled, kelpAt(art, shape, c.t + 1, c.place, true, ground)),
                20);
        }
    }
}

// The bubbles alone at t, as `kelpAt` draws the kelp.
QImage bubblesAt(SunkenReefPlate& art, const PlateShape& shape, double t, QPointF place, bool recorded,
                 QRgb ground) {
    QImage image = zt::testing::clearPlateImage(shape);
    image.fill(ground);
    canvas::RasterCanvas canvas(image);
    canvas.translate(place.x(), place.y());
    canvas.scale(shape.pixelRatio);
    canvas.drawRect(QRectF(), canvas::Paint::fill(0x00000000u));
    canvas.clipRRect(canvas::RRect::fromRectAndRadius(shape.rect(), shape.radius), canvas::ClipOp::Intersect,
                     true);
    canvas.clipRect(shape.rect());
    zt::testing::paintOrPlay(canvas, recorded, [&](canvas::Canvas& c) { art.bubbles(c, shape, t); });
    canvas.end();
    return image;
}

// The first time after `from` at which a bubble reaches past the plate's top edge.
double risenPastTop(const PlateShape& shape, double from) {
    for (double t = from;; t += 0.05) {
        for (int vent = 0; vent < 2; ++vent) {
            for (int j = 0; j < 2; ++j) {
                const auto b = SunkenReefPlate::bubble(shape, vent, j, t);
                if (b && b->centre.y() - b->radius < 0) {
                    return t;
                }
            }
        }
    }
}

// On pixels the bubbles' discs, rims and gleams are filled by hand into one pass: within a few levels
// of drawing each through the canvas at whole and fractional ratios and sub-pixel places, on a clear
// and a coloured ground, also where a bubble rises out past the plate's top (cut there on whole device
// rows, drawn through the canvas where that edge falls inside a row).
TEST(SunkenReefPlate, BubblesFilledByHandHaveThePixelsOfTheirDiscs) {
    const zt::testing::LayerCase cases[] = {{300, 64, 2, {0, 0}, 1.0},         {300, 64, 2, {0.5, 0.25}, 2.4},
                                            {240, 48, 1.5, {0.5, 0.25}, 0.7},  {600, 64, 2, {0, 0}, 13.3},
                                            {300, 64, 1.25, {0.3, 0.6}, 40.2}, {800, 100, 1, {0, 0}, 2.4}};
    SunkenReefPlate art;
    for (const zt::testing::LayerCase& c : cases) {
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        for (const double t : {c.t, risenPastTop(shape, c.t)}) {
            SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << t);
            for (const QRgb ground : {0x00000000u, 0xFF30405Cu}) {
                const QImage laid = bubblesAt(art, shape, t, c.place, false, ground);
                const QImage drawn = bubblesAt(art, shape, t, c.place, true, ground);
                EXPECT_LE(canvas::testing::maxDifference(laid, drawn), 3);
                EXPECT_GT(canvas::testing::maxDifference(
                              drawn, canvas::testing::blank(drawn.width(), drawn.height(), ground)),
                          60);
            }
        }
    }
}

// The anemone alone at t standing on the rock, as `kelpAt` draws the kelp, on `ground` at `opacity`:
// in one pass of pixels, or recorded (each piece drawn through the canvas, in a layer when it fades).
// `cut` clips the canvas further to the plate's left half.
QImage anemoneAt(SunkenReefPlate& art, const PlateShape& shape, double t, QPointF place, bool recorded,
                 QRgb ground, double opacity, bool cut = false, bool* laid = nullptr) {
    QImage image = zt::testing::clearPlateImage(shape);
    image.fill(ground);
    canvas::RasterCanvas canvas(image);
    canvas.translate(place.x(), place.y());
    canvas.scale(shape.pixelRatio);
    canvas.drawRect(QRectF(), canvas::Paint::fill(0x00000000u));
    canvas.clipRRect(canvas::RRect::fromRectAndRadius(shape.rect(), shape.radius), canvas::ClipOp::Intersect,
                     true);
    canvas.clipRect(shape.rect());
    const double size = 0.24 * shape.height();
    const double x = SunkenReefPlate::anemoneX(shape);
    const QPointF base(x, SunkenReefPlate::rock(shape, x) + 0.03 * shape.height());
    if (cut) {
        canvas.clipRect(QRectF(0, 0, base.x() + 0.3, shape.height()));
    }
    zt::testing::paintOrPlay(canvas, recorded, [&](canvas::Canvas& c) {
        const bool onPixels = art.anemoneOnPixels(c, base, size, t, opacity);
        if (laid != nullptr) {
            *laid = onPixels;
        }
        if (onPixels) {
            return;
        }
        if (opacity < 1) {
            c.saveLayer(shape.rect(), canvas::Paint::fill(canvas::Color(0xFF000000u).withOpacity(opacity)));
        }
        SunkenReefPlate::anemone(c, base, size, t);
        if (opacity < 1) {
            c.restore();
        }
    });
    canvas.end();
    return image;
}

// On pixels the anemone's overlapping pieces are filled in one pass and laid at once: within a few
// levels of drawing each through the canvas (in a fading layer) at whole and fractional ratios and
// sub-pixel places, on a clear and a coloured ground. Where the clip cuts into its box it is drawn
// through the canvas, piece by piece.
TEST(SunkenReefPlate, AnemoneInOnePassHasThePixelsOfItsPieces) {
    const zt::testing::LayerCase cases[] = {{300, 64, 2, {0, 0}, 1.0},         {300, 64, 2, {0.5, 0.25}, 2.4},
                                            {240, 48, 1.5, {0.5, 0.25}, 0.7},  {600, 64, 2, {0, 0}, 13.3},
                                            {300, 64, 1.25, {0.3, 0.6}, 40.2}, {800, 100, 1, {0, 0}, 2.4}};
    SunkenReefPlate art;
    for (const zt::testing::LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "@" << c.ratio << " t " << c.t);
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        for (const QRgb ground : {0x00000000u, 0xFF30405Cu}) {
            for (const double opacity : {1.0, 0.45}) {
                SCOPED_TRACE(::testing::Message() << std::hex << ground << std::dec << " at " << opacity);
                bool laid = false;
                const QImage pass = anemoneAt(art, shape, c.t, c.place, false, ground, opacity, false, &laid);
                EXPECT_TRUE(laid);
                const QImage drawn = anemoneAt(art, shape, c.t, c.place, true, ground, opacity);
                EXPECT_LE(canvas::testing::maxDifference(pass, drawn), 3);
                EXPECT_GT(canvas::testing::maxDifference(
                              drawn, canvas::testing::blank(drawn.width(), drawn.height(), ground)),
                          opacity < 1 ? 40 : 80);
            }
        }
        bool laid = true;
        const QImage cut = anemoneAt(art, shape, c.t, c.place, false, 0, 1, true, &laid);
        EXPECT_FALSE(laid);
        EXPECT_TRUE(canvas::testing::sameBytes(cut, anemoneAt(art, shape, c.t, c.place, true, 0, 1, true)));
    }
}

TEST(SunkenReefPlate, CoralsAndBrainGrooves) {
    // Brain grooves: at least 8 and at most 40.
    const struct {
        double rx;
        double ry;
        double s;
        int n;
    } grooves[] = {{3, 3, 1, 8}, {11.7, 7.68, 1, 10}, {30, 20, 1, 40}, {31.2, 19.2, 1.6, 26}};
    for (const auto& g : grooves) {
        EXPECT_EQ(SunkenReefPlate::grooveCount(g.rx, g.ry, g.s), g.n) << g.rx << " " << g.ry;
    }
    // A stem has two pieces and up to two branches of two; its first piece starts at the base.
    for (const int stems : {4, 6}) {
        const auto pieces = SunkenReefPlate::coralPieces(QPointF(100, 50), 20, 950, stems);
        EXPECT_GE(pieces.size(), size_t(2 * stems));
        EXPECT_LE(pieces.size(), size_t(6 * stems));
        EXPECT_EQ(pieces.front().from, QPointF(100, 50));
        EXPECT_DOUBLE_EQ(pieces.front().w0, 4);
        EXPECT_DOUBLE_EQ(pieces[1].w1, 0.72 * 4);
    }
    // Left of w − 3.6 u the rock is the sand; from w − 2 u on it stands above it.
    const PlateShape shape = plate(300, 64);
    EXPECT_DOUBLE_EQ(SunkenReefPlate::rock(shape, 100), SunkenReefPlate::floor(shape, 100));
    EXPECT_LT(SunkenReefPlate::rock(shape, 250), SunkenReefPlate::floor(shape, 250) - 0.12 * 64);
}

}  // namespace
}  // namespace zt::cosmetics
