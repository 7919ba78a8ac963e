/*
 * Tests the shared pieces of the nameplates (margins, drifting bands, cropped rasters) and then
 * the two plates built on them, the clouds and the scales. A call log canvas answers questions of
 * layout and order, a raster canvas those of pixels. Band rasters are made outside the frame: a
 * first paint asks for them and shows no band, `drainSprites` makes them, and later paints draw
 * them, so the pixel tests run in that order. Finished rasters are shared between objects through
 * a common store, which is why some tests clear it first or pick a size of their own. Faster
 * raster paths are held against plainer drawing of the same frame.
 */
#include "core/cosmetics/nameplates_more.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/cosmetic_kit_test_support.h"
#include "libs/canvas/call_log_canvas.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"

namespace zt::cosmetics {
namespace {

// With the default ratio of 1 a logical pixel is an image pixel, which the loops that compare x
// and y with plate coordinates rely on.
PlateShape plate(double w, double h, double ratio = 1) {
    return PlateShape{QSizeF(w, h), 14, ratio};
}

// Looks at alpha alone, and stops at the first pixel that has any. An image without pixels counts
// as blank.
bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The drawRect calls that fill with an image pattern: the bands.
std::vector<canvas::CanvasCall> bandFills(const canvas::CallLogCanvas& log) {
    std::vector<canvas::CanvasCall> out;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawRect"))) {
        if (call.shader == canvas::Shader::Kind::Image) {
            out.push_back(call);
        }
    }
    return out;
}

// ---- Margins ----

TEST(PlateMargins, FollowTheTableOfWidths) {
    // `from` follows 0.18 w up to 70 and `to` follows 0.62 w up to 340: width 400 would give 72
    // and is held at 70, while its 248 is still free. The room is a smoothstep from 150 to 260: at
    // 200, (200 − 150) / 110 = 0.4545 eases to 0.432, and 0.432 · 46 = 19.87.
    const struct {
        double w;
        double from;
        double to;
        double room;
    } cases[] = {{150, 27, 93, 0},       {200, 36, 124, 19.87}, {240, 43.2, 148.8, 41.99},
                 {260, 46.8, 161.2, 46}, {400, 70, 248, 46},    {600, 70, 340, 46}};
    for (const auto& c : cases) {
        const PlateShape shape = plate(c.w, 64);
        EXPECT_NEAR(artFrom(shape), c.from, 1e-9) << c.w;
        EXPECT_NEAR(artTo(shape), c.to, 1e-9) << c.w;
        // The table gives the room to two decimals, hence the wider tolerance.
        EXPECT_NEAR(buttonsRoom(shape, 46), c.room, 0.005) << c.w;
        EXPECT_LT(artFrom(shape), artTo(shape));
    }
    // No room at all up to 150, exactly x from 260 on.
    EXPECT_EQ(buttonsRoom(plate(120, 40), 46), 0);
    // The full room is reached exactly, not nearly, so wide plates have button gaps free of
    // rounding.
    EXPECT_EQ(buttonsRoom(plate(260, 40), 82), 82);
}

TEST(PlateMargins, NearButtonsNeedsSharedAreaAndTwoHundredPixels) {
    // At 300 × 64 the grown button area is (218, 0.4) to (306, 63.6).
    const struct {
        double w;
        QRectF rect;
        double margin;
        bool near;
    } cases[] = {
        {199, QRectF(150, 20, 10, 10), 6, false},  // inside the buttons, but the plate is narrow
        {200, QRectF(150, 20, 10, 10), 6, true},
        {300, QRectF(200, 20, 18, 10), 6, false},  // its right edge touches the grown area
        {300, QRectF(200, 20, 18.01, 10), 6, true},
        {300, QRectF(250, -10, 10, 10.4), 6, false},  // its bottom edge touches
        {300, QRectF(250, -10, 10, 10.5), 6, true},
        {300, QRectF(306, 20, 10, 10), 6, false},  // right of it, touching
        {300, QRectF(20, 20, 100, 30), 6, false},
        {300, QRectF(214, 20, 10, 10), 0, false},  // no margin: touching the buttons themselves
        {300, QRectF(214, 20, 10.5, 10), 0, true},
    };
    // Rows come in pairs around an edge. With a margin of 6 a right edge at 200 + 18 = 218 only
    // touches and does not count, while 218.01 does. With no margin the left edge of the buttons
    // themselves is 218 + 6 = 224, so 214 + 10 touches and 214 + 10.5 overlaps.
    for (const auto& c : cases) {
        EXPECT_EQ(nearButtons(plate(c.w, 64), c.rect, c.margin), c.near)
            << c.w << " " << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x"
            << c.rect.height();
    }
}

TEST(PlateMargins, FadeInLayerClearsTheNameSideAndClosesTheLayer) {
    const PlateShape shape = plate(200, 20);
    QImage image = canvas::testing::blank(200, 20);
    canvas::RasterCanvas c(image);
    // The caller opens the layer and `fadeInLayer` closes it, so the save count is back at 1
    // afterwards.
    c.saveLayer(shape.rect(), canvas::Paint());
    // The red reaches 5 beyond the plate all round, so any clear pixel in the result comes from
    // the fade and not from a gap in the drawing.
    c.drawRect(QRectF(-5, -5, 210, 30), canvas::Paint::fill(0xFFFF0000u));
    fadeInLayer(c, shape, 50, 150);
    EXPECT_EQ(c.saveCount(), 1);
    c.end();
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(49, 10)), 0);
    // The fade is eased: 0x59 is 89, below the 115 that a straight ramp would have at 45 %.
    EXPECT_NEAR(qAlpha(image.pixel(95, 10)), 0x59, 3);  // 45 % of the way
    EXPECT_EQ(qAlpha(image.pixel(151, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(199, 19)), 255);  // the grown rectangle reaches the corner
}

// ---- Tiled band ----

constexpr double kBandH = 20;

// Ten strips of blue and green over one period, red in the margins that must never show.
TiledBand::Tile stripes(double period) {
    // The period is captured by value because the tile may be called later, when the raster is
    // made, after `stripes` has returned.
    return [period](canvas::Canvas& c, double margin) {
        c.drawRect(QRectF(-margin, 0, margin, kBandH), canvas::Paint::fill(0xFFFF0000u));
        c.drawRect(QRectF(period, 0, margin, kBandH), canvas::Paint::fill(0xFFFF0000u));
        for (int i = 0; i < 10; ++i) {
            // Each strip has its own colour, from (0, 0, 255) to (0, 180, 75), so a shifted
            // pattern can be told from a still one. None has any red, which keeps that channel as
            // a marker for the margins.
            c.drawRect(QRectF(i * period / 10, 0, period / 10, kBandH),
                       canvas::Paint::fill(canvas::Color::fromARGB(255, 0, 20 * i, 255 - 20 * i)));
        }
    };
}

// Gives each band test an empty raster store and one owner plate, and renders a band alone on a
// clear image so that every visible pixel is the band's.
class BandTest : public ::testing::Test {
protected:
    // Without the clearing, a band could find a raster of the same key from an earlier test and
    // the first frame would no longer be blank.
    void SetUp() override {
        zt::cosmetics::testing::freshImages();
        PlateImages::clear();
    }

    // The image is measured in device pixels, rounded up so that a fractional ratio does not cut
    // off the last column or row. The canvas is scaled to match, so `rect`, `period` and `offset`
    // stay in logical units.
    QImage frame(TiledBand& band, const PlateShape& shape, const QRectF& rect, double period, double offset) {
        QImage image = canvas::testing::blank(int(std::ceil(shape.width() * shape.pixelRatio)),
                                              int(std::ceil(kBandH * shape.pixelRatio)));
        canvas::RasterCanvas c(image);
        c.scale(shape.pixelRatio);
        band.paint(c, art, shape, stripes(period), rect, period, offset);
        c.end();
        return image;
    }

    zt::testing::SpyPlate art{nullptr, QStringLiteral("BandOwner")};
};

TEST_F(BandTest, WholePeriodsAndNegativeOffsetsScrollAsTheirRemainder) {
    // The band is new for each ratio, so both rounds go through the blank first frame.
    for (const double ratio : {1.0, 2.0}) {
        TiledBand band(QStringLiteral("strip"));
        const PlateShape shape{QSizeF(300, kBandH), 0, ratio};
        const QRectF rect(0, 0, 300, kBandH);
        // Blank as it is, this frame matters: painting is what asks for the raster that the next
        // line makes.
        EXPECT_TRUE(isBlank(frame(band, shape, rect, 300, 0)));  // not rasterised yet
        EXPECT_EQ(band.boundImage(), nullptr);
        review::drainSprites();
        const QImage still = frame(band, shape, rect, 300, 0);
        EXPECT_FALSE(isBlank(still));
        // 300 · k is exact in a double, so the remainder is exactly zero and the bytes can be
        // compared without tolerance.
        for (const double k : {1.0, 2.0, -1.0, -7.0}) {
            EXPECT_TRUE(canvas::testing::sameBytes(still, frame(band, shape, rect, 300, 300 * k))) << k;
        }
        EXPECT_TRUE(canvas::testing::sameBytes(frame(band, shape, rect, 300, -10),
                                               frame(band, shape, rect, 300, 290)));
        EXPECT_FALSE(canvas::testing::sameBytes(still, frame(band, shape, rect, 300, 10)));
        // The pattern moves right: what was at x = 5 is at x = 15.
        const QImage moved = frame(band, shape, rect, 300, 10);
        // The shift is 10 logical pixels: at ratio 2, device pixel 30 of the moved frame must
        // equal device pixel 10 of the still one.
        EXPECT_EQ(moved.pixel(int(15 * ratio), 5), still.pixel(int(5 * ratio), 5));
    }
}

TEST_F(BandTest, MarginContentNeverShowsAndThePeriodRepeatsAcrossTheRect) {
    TiledBand band(QStringLiteral("short"));
    const PlateShape shape{QSizeF(300, kBandH), 0, 2};
    // The rectangle is three periods long, so it holds seams between copies at any offset.
    const QRectF rect(0, 0, 300, kBandH);
    // Only asks for the raster; the blank image it returns is dropped.
    frame(band, shape, rect, 100, 0);
    review::drainSprites();
    // 33.3 is 66.6 device pixels at ratio 2, so the pattern is sampled between pixels, where a
    // neighbour from the margin could mix in.
    for (const double offset : {0.0, 7.5, 33.3, -51.0}) {
        const QImage image = frame(band, shape, rect, 100, offset);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Any red means a margin was seen.
                ASSERT_EQ(qRed(image.pixel(x, y)), 0) << offset << " at " << x << "," << y;
                // Full alpha everywhere means the copies meet without a gap or a thin seam.
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << offset << " at " << x << "," << y;
                // One period of 100 is 200 device pixels here. The bound keeps the second read
                // inside the image.
                if (x + 200 < image.width()) {
                    ASSERT_EQ(image.pixel(x, y), image.pixel(x + 200, y)) << offset << " at " << x;
                }
            }
        }
    }
}

TEST_F(BandTest, TheBandStaysInsideItsRect) {
    TiledBand band(QStringLiteral("inset"));
    const PlateShape shape{QSizeF(300, kBandH), 0, 1};
    // The period of 300 is longer than the 200 wide rectangle, so the band has to be cut at both
    // sides. At offset 299 the join between two copies falls near the left end of the plate.
    const QRectF rect(60, 5, 200, 10);
    frame(band, shape, rect, 300, 0);
    review::drainSprites();
    for (const double offset : {0.0, 120.0, 299.0}) {
        const QImage image = frame(band, shape, rect, 300, offset);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Works both ways: pixels inside must show and those outside must be clear.
                // Testing the pixel's centre avoids the edges, as whole edges never pass through a
                // centre; columns 60 to 259 and rows 5 to 14 are inside.
                ASSERT_EQ(qAlpha(image.pixel(x, y)) > 0, rect.contains(QPointF(x + 0.5, y + 0.5)))
                    << offset << " at " << x << "," << y;
            }
        }
    }
}

// On a raster canvas the band blends its pattern into an image of its own; a recording canvas draws
// the pattern itself. Both give the same pixels within a rounding step, at every ratio, fractional
// offset and sub-pixel place, and one band moved between rectangles and places keeps nothing stale.
TEST_F(BandTest, ItsOwnImageHasThePixelsOfDrawingThePattern) {
    struct Case {
        double ratio;
        QRectF rect;
        QPointF place;  // device pixels
        double offset;
        double drawnAt = 0;  // the canvas's scale when it is not the plate's ratio
    };
    // The rows change ratio, rectangle, sub-pixel place and offset in turn, with a negative offset
    // and one just short of a full period. The last row draws a raster made for ratio 2 on a
    // canvas scaled by 1.5.
    const Case cases[] = {
        {2, QRectF(0, 0, 300, kBandH), {0, 0}, 37.25},
        {2, QRectF(54, 7.2, 246, 12.8), {0, 0}, 37.25},
        {1, QRectF(54, 7.2, 246, 12.8), {0, 0}, 101.6},
        {1.5, QRectF(54, 7.2, 246, 12.8), {0.3, 0.55}, 5.1},
        {1.5, QRectF(54, 7.2, 246, 12.8), {0, 0}, -13.37},
        {2, QRectF(0, 0, 300, kBandH), {0, 0}, 299.99},
        {2, QRectF(54, 7.2, 246, 12.8), {0.3, 0}, 37.25, 1.5},
    };
    const auto paint = [&](TiledBand& band, const Case& c, bool recorded) {
        const PlateShape shape{QSizeF(300, kBandH), 0, c.ratio};
        // A `drawnAt` of 0 means the canvas uses the plate's own ratio.
        const double scale = c.drawnAt > 0 ? c.drawnAt : c.ratio;
        // The two spare pixels leave room for the sub-pixel place, which moves the band right and
        // down.
        QImage image =
            canvas::testing::blank(int(std::ceil(300 * scale)) + 2, int(std::ceil(kBandH * scale)) + 2);
        canvas::RasterCanvas canvas(image);
        // The translation comes before the scale, so `place` is in device pixels. Swapped, it
        // would be multiplied by the ratio.
        canvas.translate(c.place.x(), c.place.y());
        canvas.scale(scale);
        // Painting into a recording and playing it back onto the same kind of image gives the
        // reference picture.
        if (recorded) {
            canvas::PictureRecorder recorder;
            band.paint(recorder.beginRecording(), art, shape, stripes(300), c.rect, 300, c.offset);
            recorder.endRecording().playback(canvas);
        } else {
            band.paint(canvas, art, shape, stripes(300), c.rect, 300, c.offset);
        }
        canvas.end();
        return image;
    };
    TiledBand kept(QStringLiteral("kept"));
    // One pass over all cases asks for their rasters before the drain, so no case below meets a
    // missing one.
    for (const Case& c : cases) {
        paint(kept, c, false);
    }
    review::drainSprites();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "@" << c.ratio << " offset " << c.offset << " +" << c.place.x());
        // It has the same name as `kept` and therefore finds the rasters that `kept` asked for,
        // but it starts without any image of its own from an earlier case.
        TiledBand fresh(QStringLiteral("kept"));
        const QImage laid = paint(kept, c, false);
        EXPECT_FALSE(isBlank(laid));
        // `kept` has been through other cases with other rectangles and offsets; a single byte it
        // failed to renew would differ from the fresh band.
        EXPECT_TRUE(canvas::testing::sameBytes(laid, paint(fresh, c, false)));
        // The two paths round at different steps, so up to 3 levels of difference are accepted
        // here, while the two direct paints above must match exactly.
        EXPECT_LE(canvas::testing::maxDifference(laid, paint(fresh, c, true)), 3);
    }
}

// A pattern that paints a soft strip across the middle rows only: the rows above and below are left
// alone, on clear and coloured ground, and what the band lays there is what drawing the pattern lays.
TEST_F(BandTest, RowsThePatternLeavesClearAreLeftAlone) {
    // At a band height of 20 the strip fills y 8 to 12 and the oval 6 to 9, so everything above 6
    // and below 12 stays clear. The strip runs through both margins, so it has no break where the
    // copies meet.
    const TiledBand::Tile strip = [](canvas::Canvas& c, double margin) {
        c.drawRect(QRectF(-margin, 0.4 * kBandH, 300 + 2 * margin, 0.2 * kBandH),
                   canvas::Paint::fill(0xB0306090u));
        c.drawOval(QRectF(40, 0.3 * kBandH, 60, 0.15 * kBandH), canvas::Paint::fill(0x80FFC040u));
    };
    // The grounds are premultiplied: clear, opaque and half covered. On the half covered one, rows
    // wrongly cleared or blended twice would change.
    const struct {
        double ratio;
        QPointF place;
        QRgb ground;
    } cases[] = {
        {2, {0, 0}, 0}, {2, {0, 0}, 0xFF102030u}, {1.25, {0.5, 0.25}, 0x80402010u}, {1, {0.3, 0.7}, 0}};
    const auto paint = [&](TiledBand& band, const PlateShape& shape, QPointF place, QRgb ground,
                           bool recorded) {
        QImage image = canvas::testing::blank(int(std::ceil(300 * shape.pixelRatio)) + 2,
                                              int(std::ceil(kBandH * shape.pixelRatio)) + 2, ground);
        canvas::RasterCanvas canvas(image);
        canvas.translate(place.x(), place.y());
        canvas.scale(shape.pixelRatio);
        // It starts at 20, so the columns left of it are also outside the band.
        const QRectF rect(20, 0, 280, kBandH);
        if (recorded) {
            canvas::PictureRecorder recorder;
            band.paint(recorder.beginRecording(), art, shape, strip, rect, 300, 41.5);
            recorder.endRecording().playback(canvas);
        } else {
            band.paint(canvas, art, shape, strip, rect, 300, 41.5);
        }
        canvas.end();
        return image;
    };
    for (const auto& c : cases) {
        TiledBand band(QStringLiteral("rows"));
        const PlateShape shape{QSizeF(300, kBandH), 0, c.ratio};
        // This band is gone before the drain; the raster it asked for stays in the store, where
        // the new band of the same name finds it.
        paint(band, shape, c.place, c.ground, false);
    }
    review::drainSprites();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "@" << c.ratio << " +" << c.place.x());
        TiledBand band(QStringLiteral("rows"));
        const PlateShape shape{QSizeF(300, kBandH), 0, c.ratio};
        const QImage laid = paint(band, shape, c.place, c.ground, false);
        // The top and bottom rows are compared exactly with the ground, since a row the pattern
        // never touches must not even be rounded.
        EXPECT_EQ(canvas::testing::px(laid, laid.width() / 2, 0), c.ground);
        EXPECT_EQ(canvas::testing::px(laid, laid.width() / 2, laid.height() - 1), c.ground);
        EXPECT_LE(canvas::testing::maxDifference(laid, paint(band, shape, c.place, c.ground, true)), 3);
    }
}

// ---- Painted part ----

// A raster clear but for a few soft spots, drawn through its painted part, has the bytes of the whole
// raster drawn, in either mode, on clear and coloured ground, at whole and fractional ratios and on
// whole and sub-pixel places; one part object handed a new raster finds its new part.
TEST(PaintedPart, LaysTheBytesOfTheWholeRaster) {
    // Each spot is a disc of radius 9 whose colour runs out to alpha 0 at its rim, so the painted
    // part has faint edge pixels that a crop taken too tightly would lose.
    const auto raster = [](QSize size, const std::vector<QPoint>& spots) {
        QImage image = canvas::testing::blank(size.width(), size.height());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const QPoint& at : spots) {
            QRadialGradient g(at, 9);
            g.setColorAt(0, QColor(255, 200, 90, 230));
            g.setColorAt(1, QColor(255, 200, 90, 0));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(at), 9.0, 9.0);
        }
        return image;
    };
    const struct Case {
        double ratio;
        QPointF place;
        canvas::BlendMode mode;
        QRgb ground;
    } cases[] = {{2, {0, 0}, canvas::BlendMode::Plus, 0},
                 {2, {0, 0}, canvas::BlendMode::SrcOver, 0xFF203040u},
                 {1.25, {0.5, 0.25}, canvas::BlendMode::SrcOver, 0},
                 {1, {0.37, 0.61}, canvas::BlendMode::Plus, 0x80402010u},
                 {1.5, {3, 1}, canvas::BlendMode::SrcOver, 0}};
    const QSizeF size(120, 40);
    // One object serves all rasters and ratios, so each draw has to notice that the image changed
    // and not reuse the bounds of the previous one.
    PaintedPart kept;
    for (const Case& c : cases) {
        // The raster has the exact device size of the 120 × 40 area, 150 × 50 at ratio 1.25, so it
        // is drawn without being stretched.
        const QSize pixels(int(std::lround(size.width() * c.ratio)),
                           int(std::lround(size.height() * c.ratio)));
        // The spots cover one small part, two opposite corners cut by the raster's edges, nothing
        // at all, and two spots apart. The corners make the part nearly the whole raster; the
        // empty list leaves nothing to draw.
        for (const std::vector<QPoint>& spots :
             {std::vector<QPoint>{{30, 20}},
              std::vector<QPoint>{{2, 2}, {pixels.width() - 3, pixels.height() - 1}}, std::vector<QPoint>{},
              std::vector<QPoint>{{pixels.width() / 2, 12}, {pixels.width() - 20, 30}}}) {
            SCOPED_TRACE(::testing::Message()
                         << "@" << c.ratio << " +" << c.place.x() << " spots " << spots.size());
            const QImage image = raster(pixels, spots);
            canvas::Paint paint;
            paint.blendMode = c.mode;
            paint.filterQuality = canvas::FilterQuality::Medium;
            const auto draw = [&](bool part) {
                // Four spare pixels hold the largest place, (3, 1), without cutting the raster's
                // far edges.
                QImage out = canvas::testing::blank(pixels.width() + 4, pixels.height() + 4, c.ground);
                canvas::RasterCanvas canvas(out);
                canvas.translate(c.place.x(), c.place.y());
                canvas.scale(c.ratio);
                if (part) {
                    kept.draw(canvas, image, QRectF(QPointF(), size), &paint);
                } else {
                    drawImageOver(canvas, image, QRectF(QPointF(), size), &paint);
                }
                canvas.end();
                return out;
            };
            // Equality is to the byte: a crop may save work but must not shift the sampling or
            // change a blend.
            EXPECT_TRUE(canvas::testing::sameBytes(draw(true), draw(false)));
        }
    }
    // A raster with no paint gives an empty rectangle; the margin must not turn nothing into a
    // small box.
    EXPECT_TRUE(PaintedPart::paintedRect(raster(QSize(50, 30), {}), 2).isEmpty());
    // The disc at (25, 15) covers pixels 16 to 33 across and 6 to 23 down. The margin of 2 widens
    // that to 14 to 35 and 4 to 25; `QRect` built from two points includes both corners.
    EXPECT_EQ(PaintedPart::paintedRect(raster(QSize(50, 30), {{25, 15}}), 2),
              QRect(QPoint(14, 4), QPoint(35, 25)));
}

// ---- Sea of clouds ----

TEST(SeaOfClouds, LaysItsMovingLayerOutAsItsSizeSays) {
    // The unit is the smaller of the height and 0.13 w: 39 at width 300, 64 at width 600. So the
    // tint's centre is 300 − 1.55 · 39 = 239.55 and its radius 3.2 · 39 = 124.8. The fade ends at
    // 0.7 w but no later than 380, which width 600 reaches.
    const struct {
        double w;
        QRectF band;
        QPointF tint;
        double radius;
        double fadeEnd;
    } cases[] = {
        {300, QRectF(QPointF(54, 23.04), QPointF(300, 64)), QPointF(239.55, 39.68), 124.8, 210},
        {600, QRectF(QPointF(70, 23.04), QPointF(600, 64)), QPointF(600 - 1.55 * 64, 39.68), 204.8, 380},
    };
    for (const auto& c : cases) {
        const PlateShape shape = plate(c.w, 64);
        // The period is the plate's width, so a band comes back to its start after drifting one
        // full plate.
        EXPECT_EQ(SeaOfCloudsPlate::period(shape), c.w);
        const QRectF R = SeaOfCloudsPlate::bandRect(shape);
        EXPECT_NEAR(R.left(), c.band.left(), 1e-9);
        EXPECT_NEAR(R.top(), c.band.top(), 1e-9);
        EXPECT_EQ(R.bottomRight(), c.band.bottomRight());
        EXPECT_NEAR(SeaOfCloudsPlate::tintCentre(shape).x(), c.tint.x(), 1e-9);
        EXPECT_NEAR(SeaOfCloudsPlate::tintCentre(shape).y(), c.tint.y(), 1e-9);
        EXPECT_NEAR(SeaOfCloudsPlate::tintRadius(shape), c.radius, 1e-9);
        EXPECT_NEAR(SeaOfCloudsPlate::fadeEnd(shape), c.fadeEnd, 1e-9);

        // One layer over the band rect; the tint falls on the square round the tint centre cut to it.
        SeaOfCloudsPlate art;
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, 0);
        ASSERT_EQ(log.count(QStringLiteral("saveLayer")), 1);
        EXPECT_EQ(log.named(QStringLiteral("saveLayer")).front().bounds, R);
        const double r = c.radius;
        // At width 300 the square would run from 114.75 to 364.35 across; the band rectangle cuts
        // it at 300, and at 23.04 and 64 down.
        const QRectF square = QRectF(c.tint.x() - r, c.tint.y() - r, 2 * r, 2 * r).intersected(R);
        // Without this flag the loop would pass when no tint is drawn at all.
        bool tinted = false;
        for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawRect"))) {
            // `SrcATop` colours only what the layer already holds, so the tint falls on the clouds
            // and leaves the gaps between them clear.
            if (call.blendMode == canvas::BlendMode::SrcATop) {
                tinted = true;
                EXPECT_NEAR(call.bounds.left(), square.left(), 1e-9);
                EXPECT_NEAR(call.bounds.top(), square.top(), 1e-9);
                EXPECT_NEAR(call.bounds.right(), square.right(), 1e-9);
            }
        }
        EXPECT_TRUE(tinted);
    }
    // A narrow tall plate scales with its width, a wide one with its height.
    EXPECT_DOUBLE_EQ(SeaOfCloudsPlate::sun(plate(200, 64)).x(), 200 - 1.55 * 26);
    // 0.13 · 800 is 104, more than the height, so the height of 64 is the unit here.
    EXPECT_DOUBLE_EQ(SeaOfCloudsPlate::peakX(plate(800, 64)), 800 - 2.9 * 64);
}

// On pixels the tint's colours and the fade's mask are kept and laid at every frame: the moving layer
// has the pixels of drawing both through the canvas, at whole and fractional ratios and sub-pixel
// places, and one plate moved through the cases lays what a fresh one lays.
TEST(SeaOfClouds, KeptTintAndFadeLayTheirDraws) {
    // Each case is width, height, ratio, place and time.
    const std::vector<zt::testing::LayerCase> cases = {{300, 64, 2, {0, 0}, 1.0},
                                                       {300, 64, 2, {0.37, 0.61}, 7.3},
                                                       {600, 64, 1.25, {0.5, 0.25}, 2.4},
                                                       {240, 48, 1, {0, 0.5}, 40.2}};
    // The bands' rasters made first, so that every frame below draws them.
    for (const zt::testing::LayerCase& c : cases) {
        SeaOfCloudsPlate art;
        zt::testing::movingLayer(art, PlateShape{QSizeF(c.w, c.h), 14, c.ratio}, c.t, c.place, false);
    }
    // The drain has to sit between the two rounds: before it the frames hold no clouds, and tint
    // and fade would have nothing to act on.
    review::drainSprites();
    zt::testing::expectLaidAsDrawn<SeaOfCloudsPlate>(cases, 3);
}

// The banks' rows blended eight pixels at a time lay the bytes of four at a time: on a clear frame and
// over the farther bank, inside the band and on its edges, at whole and sub-pixel places.
TEST(SeaOfClouds, WideAndNarrowRowsLayTheSameBytes) {
    // The wide rows need AVX2, so on a processor without it there are no two paths to compare.
    if (!zt::hasAvx2()) {
        GTEST_SKIP() << "no AVX2";
    }
    const std::vector<zt::testing::LayerCase> cases = {{600, 64, 2, {0, 0}, 1.3},
                                                       {300, 64, 2, {0.37, 0.61}, 7.9},
                                                       {600, 64, 1.25, {0.5, 0.25}, 3.4},
                                                       {240, 48, 1, {0, 0.5}, 40.2}};
    for (const zt::testing::LayerCase& c : cases) {
        SeaOfCloudsPlate art;
        zt::testing::movingLayer(art, PlateShape{QSizeF(c.w, c.h), 14, c.ratio}, c.t, c.place, false);
    }
    review::drainSprites();
    // A reference to a switch shared by all bands, not a copy: what is written here takes effect
    // in every band painted afterwards.
    bool& wide = TiledBand::wideRows();
    for (const zt::testing::LayerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "@" << c.ratio << " +" << c.place.x());
        const PlateShape shape{QSizeF(c.w, c.h), 14, c.ratio};
        // One plate paints both frames, so its size, place and rasters are the same and the row
        // width is the only change.
        SeaOfCloudsPlate art;
        wide = true;
        const QImage eight = zt::testing::movingLayer(art, shape, c.t, c.place, false);
        wide = false;
        const QImage four = zt::testing::movingLayer(art, shape, c.t, c.place, false);
        // Puts the switch back for later tests. Nothing between the two assignments leaves the
        // test early, so keep fatal assertions out of that stretch.
        wide = true;
        // Two blank frames would be equal as well, so the clouds have to be there.
        EXPECT_FALSE(isBlank(four));
        EXPECT_TRUE(canvas::testing::sameBytes(eight, four));
    }
}

TEST(SeaOfClouds, TheBandsArriveAfterTheirRasterAndComeBackToTheirStart) {
    zt::cosmetics::testing::freshImages();
    for (const double h : {64.0, 100.0}) {
        SeaOfCloudsPlate art;
        const PlateShape shape = plate(331, h);  // a width no other test uses
        canvas::CallLogCanvas first;
        art.paintMoving(first, shape, 0);
        EXPECT_TRUE(bandFills(first).empty());  // the rasters are still being made
        EXPECT_EQ(art.band(0).boundImage(), nullptr);
        review::drainSprites();
        const double s = shape.scale();
        for (int i = 0; i < 2; ++i) {
            // The time one band needs for a full period: the width divided by its speed in pixels
            // a second, the speed being given in units of the shape's scale.
            const double back = 331 / (SeaOfCloudsPlate::kMovingLayers[i].speed * s);
            for (const double t : {0.0, back, 3 * back}) {
                canvas::CallLogCanvas log;
                art.paintMoving(log, shape, t);
                const auto fills = bandFills(log);
                ASSERT_EQ(fills.size(), 2u);
                const double dx = fills[i].transform.dx();
                // After whole periods, rounding can leave the remainder just above 0 or just below
                // 331; both mean the start, so the shorter way round is measured.
                EXPECT_LT(std::min(dx, 331 - dx), 1e-6) << h << " band " << i << " t " << t;
            }
        }
        EXPECT_NE(art.band(0).boundImage(), nullptr);
        EXPECT_NE(art.band(0).boundImage(), art.band(1).boundImage());
        // The first frame at a new size draws no band, then the new image is bound.
        const auto old = art.band(1).boundImage();
        canvas::CallLogCanvas resized;
        art.paintMoving(resized, plate(332, h), 1);
        // The old raster has the wrong period for 332, so the band stays away for a moment instead
        // of showing a wrong one.
        EXPECT_TRUE(bandFills(resized).empty());
        review::drainSprites();
        canvas::CallLogCanvas later;
        art.paintMoving(later, plate(332, h), 1);
        EXPECT_EQ(bandFills(later).size(), 2u);
        EXPECT_NE(art.band(1).boundImage(), old);
    }
}

TEST(SeaOfClouds, OneRasterPerClassSizeAndRatio) {
    ShaderImages& images = ShaderImages::instance();
    zt::cosmetics::testing::freshImages();
    const PlateShape shape = plate(287, 64, 2);
    SeaOfCloudsPlate a;
    // The canvas is a throwaway that lives to the end of the statement; the paint is made for the
    // rasters it asks for.
    a.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), shape, 0);
    // One per moving band. The count is exact only because the store was emptied at the top of the
    // test.
    EXPECT_EQ(images.pendingCount(), 2);
    SeaOfCloudsPlate b;
    b.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), shape, 0);
    EXPECT_EQ(images.pendingCount(), 2);  // the same keys
    review::drainSprites();
    // Drained rasters move from pending to the store, still two for the two plates.
    EXPECT_EQ(images.size(), 2);
    SeaOfCloudsPlate c;
    canvas::CallLogCanvas log;
    c.paintMoving(log, shape, 0);
    EXPECT_EQ(bandFills(log).size(), 2u);  // a new plate finds them ready
    c.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), plate(287, 64, 1), 0);
    c.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), plate(288, 64, 2), 0);
    // Two new shapes with two bands each make four. The raster for ratio 2 is not reused at ratio
    // 1, nor that of width 287 at width 288.
    EXPECT_EQ(images.pendingCount(), 4);  // another ratio, another width
}

TEST(SeaOfClouds, NothingOfTheBandsLeftOfArtFromOrAboveTheirTop) {
    for (const double w : {150.0, 300.0, 600.0}) {
        SeaOfCloudsPlate art;
        const PlateShape shape = plate(w, 64);
        art.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), shape, 0);
        review::drainSprites();
        const QRectF R = SeaOfCloudsPlate::bandRect(shape);
        int shown = 0;
        // The times include one before zero, which must scroll as cleanly as the others.
        for (const double t : {0.0, 3.3, 61.0, -7.0}) {
            QImage image = canvas::testing::blank(int(w), 64);
            {
                canvas::RasterCanvas c(image);
                art.paintMoving(c, shape, t);
            }
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < int(w); ++x) {
                    // Takes only pixels wholly left of or above the band, such as rows 0 to 22 for
                    // a top at 23.04. A pixel the edge runs through may carry some colour and
                    // falls to the other branch.
                    if (x + 1 <= R.left() || y + 1 <= R.top()) {
                        ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << w << " t " << t << " at " << x << "," << y;
                    } else {
                        shown += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
                    }
                }
            }
        }
        // A layer that drew nothing would meet the check above, so something has to show.
        EXPECT_GT(shown, 0) << w;
    }
}

TEST(SeaOfClouds, BanksHoldThreeBillowsAtLeastAndTheStillBankWraps) {
    for (const CloudLayer* layer : {&SeaOfCloudsPlate::kStillLayer, &SeaOfCloudsPlate::kMovingLayers[0],
                                    &SeaOfCloudsPlate::kMovingLayers[1]}) {
        // For the still layer, a length of 10 would give 10 / 19.11 = 0.5 billows; any count below
        // three is raised to three.
        EXPECT_EQ(SeaOfCloudsPlate::billowCount(plate(300, 64), *layer, 10), 3);
        EXPECT_EQ(SeaOfCloudsPlate::billowCount(plate(300, 64), *layer, 0.5), 3);
    }
    // 300 / (39 · 0.7 · 0.7) = 15.7.
    EXPECT_EQ(SeaOfCloudsPlate::billowCount(plate(300, 64), SeaOfCloudsPlate::kStillLayer, 300), 16);

    for (const double w : {150.0, 300.0, 800.0}) {
        const PlateShape shape = plate(w, 64);
        const CloudLayer& L = SeaOfCloudsPlate::kStillLayer;
        // The bank is asked for 10 beyond each end of the plate, so the same stretch can be looked
        // at one period apart.
        const canvas::Path path = SeaOfCloudsPlate::billows(shape, L, w, -10, w + 10);
        // Below this line the bank is filled whatever its billows do, so only points above it say
        // something about them.
        const double underside = (L.level + 0.9 * L.depth) * 64;
        int above = 0;
        for (double x = -10; x <= 10; x += 0.5) {
            for (double y = 20; y < 64; y += 0.5) {
                const bool here = path.contains(QPointF(x, y));
                // A point and the one a period further on must both be in or both be out, or the
                // still bank would show a step where it joins itself.
                ASSERT_EQ(here, path.contains(QPointF(x + w, y))) << w << " at " << x << "," << y;
                above += here && y < underside ? 1 : 0;
            }
        }
        EXPECT_GT(above, 0) << w;  // billows, not only the underside, reach both ends
    }
}

// ---- Dragonhide ----

TEST(Dragonhide, FadeBoundsFollowTheWidth) {
    // The calm part ends at 0.6 w, at most 360, and the full part begins at 0.86 w, at most 510:
    // 0.86 · 600 is 516 and is held at 510.
    const struct {
        double w;
        double calm;
        double full;
    } cases[] = {{200, 120, 172}, {300, 180, 258}, {400, 240, 344}, {600, 360, 510}, {800, 360, 510}};
    for (const auto& c : cases) {
        EXPECT_NEAR(DragonhidePlate::calmTo(plate(c.w, 64)), c.calm, 1e-9) << c.w;
        EXPECT_NEAR(DragonhidePlate::fullAt(plate(c.w, 64)), c.full, 1e-9) << c.w;
    }
}

TEST(Dragonhide, TenInterlockingRowsLaidOutOncePerSize) {
    for (const QSizeF size : {QSizeF(300, 64), QSizeF(800, 64), QSizeF(150, 48), QSizeF(600, 100)}) {
        DragonhidePlate art;
        const PlateShape shape{size, 14, 1};
        art.build(shape);
        const auto& scales = art.scales();
        // The horizontal spacing of the scales, which depends on the height alone: 1.18 · 64 / 5.2
        // is about 14.5.
        const double e = 1.18 * size.height() / 5.2;
        std::vector<double> firsts = {scales.front().anchor.x()};
        for (size_t i = 1; i < scales.size(); ++i) {
            // Within a row the anchors run from left to right, so a step back to the left marks
            // the first scale of the next row.
            if (scales[i].anchor.x() < scales[i - 1].anchor.x()) {
                firsts.push_back(scales[i].anchor.x());
            }
            EXPECT_GE(scales[i].tone, 0);
            EXPECT_LE(scales[i].tone, 1);
        }
        // Fatal, because the loop below indexes ten entries.
        ASSERT_EQ(firsts.size(), 10u) << size.width() << "x" << size.height();
        for (int i = 0; i < 10; ++i) {
            // Rows run from 8 down to −1. Odd ones start half a spacing later, which makes the
            // scales interlock. In C++ −1 % 2 is −1, not 0, so the top row counts as odd too. The
            // 0.06 e allows for each anchor's small random shift.
            const int r = 8 - i;  // bottom row first
            const double start = r % 2 == 0 ? -e : -0.5 * e;
            EXPECT_NEAR(firsts[i], start, 0.06 * e + 1e-9) << "row " << r;
        }
        // The bottom row hangs below the plate, the top one above it.
        EXPECT_GT(scales.front().anchor.y(), size.height());
        EXPECT_LT(scales.back().anchor.y(), 0);
    }

    DragonhidePlate art;
    const PlateShape shape = plate(300, 64);
    art.paintStill(*std::make_unique<canvas::CallLogCanvas>(), shape);
    // A copy, since the plate lays its scales out anew below.
    const std::vector<DragonhidePlate::Scale> first = art.scales();
    art.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), shape, 1);
    art.paintStill(*std::make_unique<canvas::CallLogCanvas>(), shape);
    // Still and moving paints of one size share a layout, so three paints cost one.
    EXPECT_EQ(art.layouts(), 1);
    art.paintMoving(*std::make_unique<canvas::CallLogCanvas>(), plate(301, 64), 1);
    EXPECT_EQ(art.layouts(), 2);
    art.paintStill(*std::make_unique<canvas::CallLogCanvas>(), shape);
    // Only the last size is kept: going back from 301 to 300 means laying out again.
    EXPECT_EQ(art.layouts(), 3);

    DragonhidePlate other;
    other.build(shape);
    const auto& again = other.scales();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Another plate of the same size must give exactly equal values, so the irregularities
        // come from the size and fixed seeds, not from chance or from what was painted before.
        EXPECT_EQ(again[i].anchor, first[i].anchor);
        EXPECT_EQ(again[i].angle, first[i].angle);
        EXPECT_EQ(again[i].width, first[i].width);
        EXPECT_EQ(again[i].height, first[i].height);
        EXPECT_EQ(again[i].tone, first[i].tone);
    }
    EXPECT_EQ(art.scales().size(), first.size());
}

TEST(Dragonhide, TheSweepCrossesInFiveSecondsThenRests) {
    const PlateShape shape = plate(300, 64);
    EXPECT_DOUBLE_EQ(*DragonhidePlate::sweepCentre(shape, 0), 52);
    // Half of 5.2 s, and half way: (52 + 556) / 2 = 304, so the sweep moves at a steady speed.
    EXPECT_NEAR(*DragonhidePlate::sweepCentre(shape, 2.6), 304, 1e-9);
    // At 5.2 itself there is no centre, and the optional must not be dereferenced; so the end is
    // read just before it.
    EXPECT_NEAR(*DragonhidePlate::sweepCentre(shape, 5.2 - 1e-9), 556, 1e-6);
    DragonhidePlate art;
    // The cases fit a cycle of 9 s: 9.1 becomes 0.1 and sweeps, 14.5 becomes 5.5 and rests. Before
    // zero, −1 becomes 8 and rests, and −4.5 becomes 4.5 and sweeps.
    const struct {
        double t;
        bool sweeps;
    } cases[] = {{0, true},     {2.4, true}, {5.19, true},  {5.2, false}, {7, false},
                 {8.99, false}, {9.1, true}, {14.5, false}, {-1, false},  {-4.5, true}};
    for (const auto& c : cases) {
        canvas::CallLogCanvas log;
        art.paintMoving(log, shape, c.t);
        // At rest the moving layer makes no call at all, not even an empty layer.
        EXPECT_EQ(!log.calls().empty(), c.sweeps) << c.t;
        EXPECT_EQ(DragonhidePlate::sweepCentre(shape, c.t).has_value(), c.sweeps) << c.t;
        if (c.sweeps) {
            // The gloss is added onto the plate and takes the band's colours where it covers.
            EXPECT_EQ(log.calls().front().name, QStringLiteral("saveLayer"));
            EXPECT_EQ(log.calls().front().blendMode, canvas::BlendMode::Plus);
            EXPECT_EQ(log.named(QStringLiteral("drawRect")).back().blendMode, canvas::BlendMode::SrcIn);
        }
    }
}

// On a raster canvas the sweep's layer covers only the columns its ramp reaches: the layer it lays
// has the pixels of the whole plate's layer as a recording draws it, as the sweep enters, crosses and
// leaves, at whole and fractional ratios and on whole and sub-pixel places.
TEST(Dragonhide, TheSweepsLayerKeepsThePixelsOfTheWholePlates) {
    // The times catch the ramp partly outside the plate, just after 0 and just before 5.2, as well
    // as in the middle; 9.6 lies in the second cycle.
    const std::vector<zt::testing::LayerCase> cases = {
        {600, 64, 2, {0, 0}, 0.1},    {600, 64, 2, {0, 0}, 2.7},       {600, 64, 1.25, {0, 0}, 1.4},
        {300, 64, 1, {0, 0}, 4.9},    {300, 64, 2, {0.37, 0.61}, 2.2}, {600, 64, 1.25, {0.5, 0.25}, 3.3},
        {240, 48, 1.5, {0, 0}, 5.15}, {600, 64, 2, {0, 0}, 9.6}};
    zt::testing::expectLaidAsDrawn<DragonhidePlate>(cases, 2);
}

TEST(Dragonhide, TheGlossIsEmptyLeftOfCalmToAndFullPastFullAt) {
    for (const double w : {300.0, 800.0}) {
        DragonhidePlate art;
        const PlateShape shape = plate(w, 64);
        const QImage gloss = art.gloss(shape);
        // At ratio 1 the gloss has one column per logical pixel, so plate positions serve as
        // column numbers below.
        ASSERT_EQ(gloss.width(), int(w));
        const double a = DragonhidePlate::calmTo(shape);
        const double b = DragonhidePlate::fullAt(shape);
        // Mean alpha over whole columns from x0 up to but not including x1. Averaging evens out
        // the bright and dark parts of single scales.
        const auto mean = [&](double x0, double x1) {
            double sum = 0;
            int n = 0;
            for (int x = int(x0); x < int(x1); ++x) {
                for (int y = 0; y < 64; ++y) {
                    sum += qAlpha(gloss.pixel(x, y));
                    ++n;
                }
            }
            return sum / n;
        };
        // Columns wholly left of the calm end, 0 to 179 at width 300, must have no gloss at all:
        // that is where the name stands.
        for (int x = 0; x + 1 <= int(a); ++x) {
            for (int y = 0; y < 64; ++y) {
                ASSERT_EQ(qAlpha(gloss.pixel(x, y)), 0) << w << " at " << x << "," << y;
            }
        }
        // The first third of the fade, columns 180 to 205 at width 300, against the full part from
        // 258 on without the last four columns.
        const double early = mean(a, a + (b - a) / 3);
        const double full = mean(b, w - 4);
        // The full part needs a real strength of its own, or the comparison of the two means would
        // say little.
        EXPECT_GT(full, 10) << w;
        EXPECT_LT(early, 0.5 * full) << w;
    }
}

}  // namespace
}  // namespace zt::cosmetics
