/*
 * Draws small scenes through RasterCanvas and checks the pixels that land in a QImage, either one
 * by one against worked-out values or by comparing two whole images. A typical test fills an image
 * with a known colour, draws through a canvas that lives in an inner block, and reads the pixels
 * once that block has destroyed the canvas. Where the image is returned while the canvas is still
 * in scope, end() is called first. The scenes reach the canvas both directly on an image and
 * through a QPainter on an image or a pixmap, and the results are expected to agree.
 */
#include "libs/canvas/raster_canvas.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <numbers>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/image_bytes.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/vertices.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::maxDifference;
using testing::px;
using testing::sameBytes;

constexpr double kPi = std::numbers::pi;
// Opaque, so its premultiplied and straight forms are the same number and a raw comparison is
// exact. The three channels differ, which makes a change to a single channel visible.
constexpr QRgb kBackdrop = 0xFF204060;

// True when every pixel outside `inside` (device pixels) still has the backdrop.
bool untouchedOutside(const QImage& image, const QRect& inside, QRgb backdrop = kBackdrop) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QRect::contains counts whole pixels: QRect(10, 12, 30, 20) holds x from 10 to 39 and
            // y from 12 to 31.
            if (!inside.contains(x, y) && px(image, x, y) != backdrop) {
                return false;
            }
        }
    }
    return true;
}

TEST(RasterCanvasTest, LayerOpacityCompositesTheLayerOnce) {
    QImage image = blank(60, 40);
    {
        RasterCanvas canvas(image);
        Paint half;
        // The discs are opaque, so this alpha of 0x80 = 128 alone decides how opaque the finished
        // layer comes out.
        half.color = Color(0x80000000);
        canvas.saveLayer(std::nullopt, half);
        // The centres are 16 apart and the radius is 15, so the discs overlap from x = 23 to x =
        // 37. Pixel 30 lies in both and pixel 15 in the left one alone.
        canvas.drawCircle(QPointF(22, 20), 15, Paint::fill(0xFFFF0000));
        canvas.drawCircle(QPointF(38, 20), 15, Paint::fill(0xFFFF0000));
        canvas.restore();
    }
    // The overlap is no darker than either disc alone: both were drawn opaque, then faded together.
    EXPECT_EQ(px(image, 30, 20), px(image, 15, 20));
    // Fading each disc on its own would give the overlap 1 - (127/255)², an alpha of about 192
    // instead of 128.
    EXPECT_NEAR(qAlpha(px(image, 30, 20)), 128, 1);
    EXPECT_EQ(px(image, 2, 2), 0u);
}

TEST(RasterCanvasTest, NothingIsDrawnOutsideALayersRectangle) {
    struct Case {
        const char* name;
        QTransform transform;
        QRectF bounds;
        QRect allowed;  // device pixels that may change
    };
    // Each allowed rectangle is the layer's bounds after the transform, grown to whole pixels. The
    // fractional one spans x from 10.5 to 40.5 and y from 12.25 to 32.25, so it touches columns 10
    // to 40 and rows 12 to 32, which is 31 by 21 pixels. The rotated square has a half diagonal of
    // 10 * sqrt(2), about 14.1, around (40, 30), so it stays within 25 to 55 across and 15 to 45
    // down.
    const Case cases[] = {
        {"whole pixels", QTransform(), QRectF(10, 12, 30, 20), QRect(10, 12, 30, 20)},
        {"fractional", QTransform(), QRectF(10.5, 12.25, 30, 20), QRect(10, 12, 31, 21)},
        {"scaled", QTransform::fromScale(2, 2), QRectF(5, 6, 15, 10), QRect(10, 12, 30, 20)},
        {"rotated", QTransform().translate(40, 30).rotateRadians(kPi / 4), QRectF(-10, -10, 20, 20),
         QRect(25, 15, 31, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = blank(80, 60, kBackdrop);
        {
            RasterCanvas canvas(image);
            canvas.transform(c.transform);
            canvas.saveLayer(c.bounds, Paint());
            // In each case the circle reaches past the layer's bounds on all sides, so the bounds
            // alone stop it from covering the backdrop.
            canvas.drawCircle(QPointF(20, 20), 200, Paint::fill(0xFFFFFFFF));
            Paint blurred = Paint::fill(0xFF00FF00);
            // The blurred rectangle repeats the check for a mask-filtered draw, whose soft edge
            // also has to be held by the layer.
            blurred.maskFilter = MaskFilter::blur(BlurStyle::Normal, 4);
            canvas.drawRect(QRectF(-100, -100, 300, 300), blurred);
            canvas.restore();
        }
        EXPECT_TRUE(untouchedOutside(image, c.allowed));
    }
    // For the rotated layer: the corners of its bounding box stay untouched as well.
    QImage image = blank(80, 60, kBackdrop);
    {
        RasterCanvas canvas(image);
        canvas.translate(40, 30);
        canvas.rotate(kPi / 4);
        canvas.saveLayer(QRectF(-10, -10, 20, 20), Paint());
        // drawPaint has no shape of its own, so what shows here is exactly the outline of the
        // layer.
        canvas.drawPaint(Paint::fill(0xFFFFFFFF));
        canvas.restore();
    }
    // The turned square holds points with |dx| + |dy| up to about 14.1 from (40, 30). Pixel (28,
    // 18) is about 11.5 away on both axes, a sum of 23, so it is outside the square though inside
    // its bounding box.
    EXPECT_EQ(px(image, 28, 18), kBackdrop);
    EXPECT_EQ(px(image, 40, 30), 0xFFFFFFFFu);
}

TEST(RasterCanvasTest, LayersCompositeWithTheirPaint) {
    struct Case {
        const char* name;
        Paint paint;
        QRgb expected;
    };
    Paint redOnly;
    // Four rows of five factors, one row per output channel. The first row passes red, the next
    // two give zero for green and blue, and the last passes alpha, so 0xFFC0C060 becomes
    // 0xFFC00000.
    redOnly.colorFilter = ColorFilter::matrix({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    Paint tinted;
    // With SrcIn the filter's colour replaces the layer's and takes over its alpha, so an opaque
    // layer turns plain blue whatever was drawn in it.
    tinted.colorFilter = ColorFilter::mode(0xFF0000FF, BlendMode::SrcIn);
    Paint screen;
    screen.blendMode = BlendMode::Screen;
    Paint modulate;
    modulate.blendMode = BlendMode::Modulate;
    Paint mask;  // a transparent layer with destination-in clears what lies under it
    mask.blendMode = BlendMode::DstIn;
    // The expected colours combine the layer's 0xC0C060 with the backdrop's 0x204060 channel by
    // channel. Screen is a + b - a * b / 255, so red is 192 + 32 - 24 = 200. Modulate is a * b /
    // 255, so red is 24. The filtered layers are opaque and simply replace the backdrop.
    const Case cases[] = {
        {"red only", redOnly, 0xFFC00000},
        {"constant colour", tinted, 0xFF0000FF},
        {"screen", screen,
         qRgb(0xC0 + 0x20 - 0xC0 * 0x20 / 255, 0xC0 + 0x40 - 0xC0 * 0x40 / 255,
              0x60 + 0x60 - 0x60 * 0x60 / 255)},
        {"modulate", modulate, qRgb(0xC0 * 0x20 / 255, 0xC0 * 0x40 / 255, 0x60 * 0x60 / 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = blank(20, 20, kBackdrop);
        {
            RasterCanvas canvas(image);
            canvas.saveLayer(QRectF(0, 0, 10, 20), c.paint);
            // Twice as wide as the layer, so that pixel (15, 10) shows the layer's bounds holding
            // the draw back.
            canvas.drawRect(QRectF(0, 0, 20, 20), Paint::fill(0xFFC0C060));
            canvas.restore();
        }
        const QRgb got = px(image, 5, 10);
        // One level of slack leaves room for rounding, since the expected values use truncating
        // integer division.
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1);
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1);
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1);
        EXPECT_EQ(px(image, 15, 10), kBackdrop);
    }
    QImage image = blank(20, 20, kBackdrop);
    {
        RasterCanvas canvas(image);
        canvas.saveLayer(QRectF(0, 0, 10, 20), mask);
        // Fills the left half of the layer and leaves x from 5 to 10 transparent. DstIn multiplies
        // the backdrop by the layer's alpha, so it needs both kinds of pixel to show both
        // outcomes.
        canvas.drawRect(QRectF(0, 0, 5, 20), Paint::fill(0xFFFFFFFF));
        canvas.restore();
    }
    EXPECT_EQ(px(image, 2, 10), kBackdrop);   // kept where the mask is opaque
    EXPECT_EQ(px(image, 7, 10), 0u);          // cleared where it is empty
    EXPECT_EQ(px(image, 15, 10), kBackdrop);  // outside the layer
}

TEST(RasterCanvasTest, ClipsAreAntiAliasedAsAsked) {
    // A fractional rectangle clip covers its edge pixel by half; whole-pixel and non-anti-aliased
    // rectangles are sharp.
    struct Case {
        QRectF rect;
        bool antiAlias;
        int edgeAlpha;  // of pixel (10, 5)
    };
    // An edge at 10.5 covers half of pixel 10, and half of 255 is about 128. Without anti-aliasing
    // that pixel is either in or out as a whole, and here it is expected to be out.
    const Case cases[] = {{QRectF(10.5, 0, 10, 20), true, 128},
                          {QRectF(10, 0, 10, 20), true, 255},
                          {QRectF(10.5, 0, 10, 20), false, 0}};
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: 106, 101 and 105.
        SCOPED_TRACE(c.rect.left() * 10 + c.antiAlias);
        QImage image = blank(30, 20);
        {
            RasterCanvas canvas(image);
            canvas.clipRect(c.rect, ClipOp::Intersect, c.antiAlias);
            canvas.drawPaint(Paint::fill(0xFFFFFFFF));
        }
        EXPECT_NEAR(qAlpha(px(image, 10, 5)), c.edgeAlpha, 2);
        EXPECT_EQ(qAlpha(px(image, 15, 5)), 255);
    }
    // A circular clip leaves a soft rim, on QPainter's paths and on the software paths alike.
    for (BlendMode mode : {BlendMode::SrcOver, BlendMode::Modulate}) {
        SCOPED_TRACE(int(mode));
        // On white, black gives black both when painted over and when multiplied in, so one set of
        // expectations serves both blend modes.
        QImage image = blank(40, 40, 0xFFFFFFFF);
        {
            RasterCanvas canvas(image);
            Path circle;
            circle.addCircle(QPointF(20, 20), 15.3);
            canvas.clipPath(circle);
            Paint paint = Paint::fill(0xFF000000);
            paint.blendMode = mode;
            canvas.drawRect(QRectF(0, 0, 40, 40), paint);
        }
        int partial = 0;
        for (int x = 0; x < 40; ++x) {
            // Red stands for coverage: 255 is untouched white, 0 is full black, and a value
            // between them is a pixel the clip's edge cuts through.
            const int a = qRed(px(image, x, 20));
            partial += a > 0 && a < 255;
        }
        // Along this row the circle runs from about 20 - 15.3 = 4.7 to 20 + 15.3 = 35.3. It cuts
        // pixels 4 and 35 and fills those between, which makes one partial pixel on each side.
        EXPECT_EQ(partial, 2);
        EXPECT_EQ(px(image, 20, 20), 0xFF000000u);
        EXPECT_EQ(px(image, 2, 20), 0xFFFFFFFFu);
    }
    // Asked without anti-aliasing, the same clip keeps whole pixels even for an anti-aliased fill.
    QImage hard = blank(40, 40, 0xFFFFFFFF);
    {
        RasterCanvas canvas(hard);
        Path circle;
        circle.addCircle(QPointF(20, 20), 15.3);
        canvas.clipPath(circle, ClipOp::Intersect, false);
        canvas.drawRect(QRectF(0, 0, 40, 40), Paint::fill(0xFF000000));
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int r = qRed(px(hard, x, y));
            // ASSERT stops at the first bad pixel, where EXPECT could report up to 1600 of them.
            ASSERT_TRUE(r == 0 || r == 255) << x << "," << y;
        }
    }
    EXPECT_EQ(px(hard, 20, 20), 0xFF000000u);
}

// Pixels composed by hand are written back as they are only through rectangles of whole pixels: a
// rectangle on whole device pixels (after the transform) is one, one between pixels, a rounded
// rectangle or a path are not, whichever way they were asked for; a restore takes the clip back.
TEST(RasterCanvasTest, OnlyWholePixelRectanglesClipOnWholePixels) {
    struct Case {
        const char* name;
        std::function<void(RasterCanvas&)> clip;
        // The expected answer of clipsOnWholePixels() once the clip is in force.
        bool whole;
    };
    // What counts is the resulting clip, not just the last call. A difference is not whole even
    // when its rectangle is, because what remains is no longer a single rectangle. A path is not
    // whole even when it traces a whole-pixel rectangle. An aliased rectangle is, since it never
    // covers a pixel in part.
    const Case cases[] = {
        {"none", [](RasterCanvas&) {}, true},
        {"whole pixels", [](RasterCanvas& c) { c.clipRect(QRectF(1, 2, 10, 8)); }, true},
        {"whole after scaling",
         [](RasterCanvas& c) {
             c.scale(2);
             // Doubled by the scale this is (1, 2, 10, 8) in device pixels, so the half unit
             // disappears.
             c.clipRect(QRectF(0.5, 1, 5, 4));
         },
         true},
        {"aliased between pixels",
         [](RasterCanvas& c) { c.clipRect(QRectF(1.5, 2, 10, 8), ClipOp::Intersect, false); }, true},
        {"between pixels", [](RasterCanvas& c) { c.clipRect(QRectF(1.5, 2, 10, 8)); }, false},
        {"two, one between",
         [](RasterCanvas& c) {
             c.clipRect(QRectF(1, 2, 10, 8));
             // The intersection runs from x = 1 to x = 7.5 and cuts pixel 7 in half, so the first
             // clip's whole edges do not help.
             c.clipRect(QRectF(0, 0, 7.5, 7));
         },
         false},
        {"difference", [](RasterCanvas& c) { c.clipRect(QRectF(1, 2, 10, 8), ClipOp::Difference); }, false},
        {"rounded", [](RasterCanvas& c) { c.clipRRect(RRect::fromRectAndRadius(QRectF(1, 2, 10, 8), 3)); },
         false},
        {"path",
         [](RasterCanvas& c) {
             Path p;
             p.addRect(QRectF(1, 2, 10, 8));
             c.clipPath(p);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        RasterCanvas canvas(image);
        // The clip has to be set after this save, or the restore below would have nothing to take
        // back.
        canvas.save();
        c.clip(canvas);
        EXPECT_EQ(canvas.clipsOnWholePixels(), c.whole);
        canvas.restore();
        EXPECT_TRUE(canvas.clipsOnWholePixels());
        canvas.end();
    }
}

TEST(RasterCanvasTest, DifferenceClipsAndRestoredClips) {
    QImage image = blank(40, 40);
    {
        RasterCanvas canvas(image);
        canvas.save();
        Path hole;
        // The hole spans 12 to 28 on both axes, so the centre pixel is well inside it and pixel
        // (35, 35), about 22 away, is well outside.
        hole.addCircle(QPointF(20, 20), 8);
        canvas.clipPath(hole, ClipOp::Difference);
        canvas.drawPaint(Paint::fill(0xFF0000FF));
        // Brings back the clip from before the hole, so the rectangle that follows is drawn
        // without it.
        canvas.restore();
        canvas.drawRect(QRectF(0, 0, 4, 4), Paint::fill(0xFFFF0000));
    }
    EXPECT_EQ(px(image, 20, 20), 0u);
    EXPECT_EQ(px(image, 35, 35), 0xFF0000FFu);
    EXPECT_EQ(px(image, 1, 1), 0xFFFF0000u);
}

TEST(RasterCanvasTest, SoftwareDrawingStaysInsideTheClip) {
    // Modulate, a blur and a non-repeating image shader all go through software; the clip still holds.
    QImage tex = blank(4, 4, 0xFF808080);
    Paint modulate = Paint::fill(0xFF808080);
    modulate.blendMode = BlendMode::Modulate;
    Paint blurred = Paint::fill(0xFFFFFFFF);
    blurred.maskFilter = MaskFilter::blur(BlurStyle::Normal, 3);
    Paint textured;
    textured.shader = Shader::image(tex);
    for (const Paint& paint : {modulate, blurred, textured}) {
        QImage image = blank(40, 40, kBackdrop);
        {
            RasterCanvas canvas(image);
            canvas.clipRect(QRectF(10, 10, 20, 20));
            // The farthest corner of the image is about 28.3 from the centre, less than the radius
            // of 30, so the circle's shape alone spares no pixel and the clip has to protect the
            // surroundings.
            canvas.drawCircle(QPointF(20, 20), 30, paint);
        }
        EXPECT_TRUE(untouchedOutside(image, QRect(10, 10, 20, 20)));
        // Guards against passing by drawing nothing at all.
        EXPECT_NE(px(image, 20, 20), kBackdrop);
    }
    // A layer composited in software and a vertex batch, which change a whole-pixel clip's pixels in
    // place and write a fractional clip's back through the painter; then an unclipped batch.
    for (const QRectF& clip : {QRectF(10, 10, 20, 20), QRectF(10.5, 10.5, 19, 19)}) {
        QImage image = blank(40, 40, kBackdrop);
        {
            RasterCanvas canvas(image);
            canvas.save();
            canvas.clipRect(clip);
            Paint layer;
            layer.blendMode = BlendMode::Modulate;
            canvas.saveLayer(std::nullopt, layer);
            canvas.drawRect(QRectF(0, 0, 40, 40), Paint::fill(0xFF808080));
            // Ends the layer, which is composited here under the clip that is still in force. The
            // second restore below is the one that drops the clip.
            canvas.restore();
            canvas.drawVertices(Vertices::make(VertexMode::Triangles, {{0, 0}, {40, 0}, {0, 40}}),
                                BlendMode::Modulate, modulate);
            canvas.restore();
            // Covers the upper right half of the 4 by 4 corner block, where x is at least y. Its
            // place outside the earlier clip shows that the restore really lifted it.
            canvas.drawVertices(Vertices::make(VertexMode::Triangles, {{36, 36}, {40, 36}, {40, 40}}),
                                BlendMode::Modulate, Paint::fill(0xFF00FF00));
        }
        // The last batch is meant to change the corner, so a copy with the backdrop put back there
        // is what the outside check looks at. The drawn image itself stays as it is for the checks
        // that follow.
        QImage outsideCorner = image.copy();
        for (int y = 36; y < 40; ++y) {
            for (int x = 36; x < 40; ++x) {
                outsideCorner.setPixel(x, y, kBackdrop);
            }
        }
        EXPECT_TRUE(untouchedOutside(outsideCorner, QRect(10, 10, 20, 20)));
        // Pixel (20, 12) is inside the clip and also inside the large triangle, which covers x + y
        // < 40.
        EXPECT_NE(px(image, 20, 12), kBackdrop);
        // With no vertex colours the batch shows the paint's own green unchanged.
        EXPECT_EQ(px(image, 39, 37), 0xFF00FF00u);
    }
}

TEST(RasterCanvasTest, MaskBlurStyles) {
    struct Case {
        BlurStyle style;
        bool centreOpaque;
        bool haloOutside;
    };
    // Outer empties the shape and keeps the halo, Inner does the reverse, and Normal and Solid
    // keep both.
    const Case cases[] = {{BlurStyle::Normal, true, true},
                          {BlurStyle::Solid, true, true},
                          {BlurStyle::Outer, false, true},
                          {BlurStyle::Inner, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        QImage image = blank(80, 80);
        {
            RasterCanvas canvas(image);
            Paint paint = Paint::fill(0xFFFFFFFF);
            paint.maskFilter = MaskFilter::blur(c.style, 4);
            canvas.drawCircle(QPointF(40, 40), 20, paint);
        }
        // The centre is 20 pixels from the edge, five times the blur's sigma of 4, so blurring
        // barely lowers it.
        EXPECT_EQ(qAlpha(px(image, 40, 40)) > 250, c.centreOpaque);
        // The circle's edge is at x = 60. The centre of pixel 63 is 3.5 outside it, less than one
        // sigma, so a halo is still clearly visible there.
        EXPECT_EQ(qAlpha(px(image, 40 + 23, 40)) > 20, c.haloOutside);
        // Solid keeps the shape itself sharp at its edge, inside.
        if (c.style == BlurStyle::Solid) {
            // The centre of pixel 58 is 1.5 inside the edge. A plain blur would already have
            // lowered it to roughly two thirds, so a full 255 tells Solid from Normal.
            EXPECT_EQ(qAlpha(px(image, 40 + 18, 40)), 255);
        }
    }
}

TEST(RasterCanvasTest, ImageFiltersOnDrawsAndFarAwayShapes) {
    // A draw with a blur image filter equals the same shape with a blur mask of the same sigma.
    QImage filtered = blank(60, 60);
    QImage masked = blank(60, 60);
    {
        RasterCanvas canvas(filtered);
        Paint p = Paint::fill(0xFFFF8000);
        // Decal treats what lies outside the drawn content as transparent, so the filtered shape
        // fades into nothing just as the blurred mask does.
        p.imageFilter = ImageFilter::blur(3, 3, TileMode::Decal);
        canvas.drawCircle(QPointF(30, 30), 12, p);
    }
    {
        RasterCanvas canvas(masked);
        Paint p = Paint::fill(0xFFFF8000);
        p.maskFilter = MaskFilter::blur(BlurStyle::Normal, 3);
        canvas.drawCircle(QPointF(30, 30), 12, p);
    }
    EXPECT_LE(maxDifference(filtered, masked), 3);
    EXPECT_GT(qAlpha(px(filtered, 30, 44)), 0);  // the blur reaches beyond the circle

    // Shapes reaching far beyond the image neither overflow nor draw wrongly.
    QImage image = blank(20, 20, 0xFFFFFFFF);
    {
        RasterCanvas canvas(image);
        Paint modulate = Paint::fill(0xFF808080);
        modulate.blendMode = BlendMode::Modulate;
        modulate.maskFilter = MaskFilter::blur(BlurStyle::Normal, 1);
        // Coordinates of this size do not fit a 32-bit integer, so the shape has to be cut to the
        // image before its bounds become pixel numbers. The blur's margin is far away as well, so
        // the image sees the plain inside of the rectangle.
        canvas.drawRect(QRectF(-1e12, -1e12, 2e12, 2e12), modulate);
        const std::vector<QPointF> far = {{-1e9, 0}, {1e9, 0}, {0, 1e9}};
        canvas.drawVertices(Vertices::make(VertexMode::Triangles, far), BlendMode::Modulate, Paint());
    }
    EXPECT_EQ(px(image, 10, 10), qRgb(128, 128, 128));
}

TEST(RasterCanvasTest, StrokesHairlinesAndPoints) {
    QImage image = blank(40, 40);
    {
        RasterCanvas canvas(image);
        canvas.scale(4);
        // A hairline is one device pixel whatever the scale.
        canvas.drawLine(QPointF(0, 2.125), QPointF(10, 2.125), Paint::stroke(0, 0xFFFFFFFF));
        Paint dots = Paint::stroke(2, 0xFFFF0000);
        dots.strokeCap = StrokeCap::Round;
        const QPointF points[] = {{3, 6}, {7, 6}};
        canvas.drawPoints(PointMode::Points, points, dots);
    }
    int lit = 0;
    // Stops at row 16, above the dots, which begin at row 24 - 4 = 20.
    for (int y = 0; y < 16; ++y) {
        lit += qAlpha(px(image, 20, y)) > 0;
    }
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(px(image, 12, 24), 0xFFFF0000u);  // the centre of the first dot (radius 4 device pixels)
    EXPECT_EQ(qAlpha(px(image, 12, 30)), 0);    // beyond its round edge
    // The dots reach from 8 to 16 and from 24 to 32 across, so the pixel at 20 lies in the gap.
    EXPECT_EQ(qAlpha(px(image, 20, 24)), 0);    // between the dots
}

TEST(RasterCanvasTest, AThinStrokeOnATurnedCanvasLaysTheSamePixelsWhateverTheTurnLeavesInItsScale) {
    // A stroke of at most a device pixel is laid at the opacity its device width gives it: a canvas
    // turned once or in two halves (the two transforms a rounding apart in their scale, under or over
    // one) lays the same pixels.
    const auto stroke = [](double width, double scale, const std::vector<double>& turns) {
        QImage image = blank(64, 64);
        RasterCanvas canvas(image);
        canvas.scale(scale);
        canvas.translate(32 / scale, 32 / scale);
        for (const double turn : turns) {
            canvas.rotate(turn);
        }
        canvas.drawLine(QPointF(4 / scale, 0), QPointF(28 / scale, 0), Paint::stroke(width, 0xFFFFFFFF));
        // The canvas is still alive at the return, so drawing is ended before the image is handed
        // out.
        canvas.end();
        return image;
    };
    struct Case {
        double width;
        double scale;
    };
    // The device widths are width times scale: 0.5, 0.5, 1 and 1. At exactly 1, a rounding in the
    // scale can put the width on either side of one pixel.
    for (const Case& c : {Case{0.5, 1}, Case{0.25, 2}, Case{0.5, 2}, Case{1, 1}}) {
        int differing = 0;
        for (int degrees = 1; degrees < 90; ++degrees) {
            const double turn = degrees * kPi / 180;
            const QImage once = stroke(c.width, c.scale, {turn});
            // Two half turns give the same angle mathematically but multiply the matrix once more,
            // which can change its last bits.
            const QImage halves = stroke(c.width, c.scale, {turn / 2, turn / 2});
            // Counts the angles that differ, so a failure gives one number for the case instead of
            // a message per angle.
            differing += maxDifference(once, halves) > 0 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.width << " at scale " << c.scale;
    }
}

TEST(RasterCanvasTest, MiterLimitBevelsJoinsSharperThanItAllows) {
    // With the default limit of 4 a join keeps its miter while 1 / sin(angle / 2) stays within 4
    // (angles down to about 29°).
    struct Case {
        double degrees;
        bool mitered;
    };
    // 1 / sin(angle / 2) is about 2.9 at 40°, 3.9 at 30° and 4.6 at 25°, so the limit of 4 falls
    // between the last two.
    for (const Case& c : {Case{40, true}, Case{30, true}, Case{25, false}}) {
        SCOPED_TRACE(c.degrees);
        QImage image = blank(200, 300);
        {
            RasterCanvas canvas(image);
            Paint p = Paint::stroke(10, 0xFFFFFFFF);
            // Each arm drops 100 and moves this far sideways, which puts half of the wanted angle
            // on either side of the vertical.
            const double spread = 100 * std::tan(c.degrees / 2 * kPi / 180);
            Path path;
            path.moveTo(100 - spread, 250);
            path.lineTo(100, 150);
            path.lineTo(100 + spread, 250);
            canvas.drawPath(path, p);
        }
        int top = 0;
        // Walks down the column through the vertex to the first pixel at least half covered. The
        // bound keeps the scan inside the image if nothing was drawn there.
        while (top < 300 && qAlpha(px(image, 100, top)) < 128) {
            ++top;
        }
        const double tip = 150 - top;  // the full miter reaches 5 / sin(angle / 2) above the vertex
        // A full miter reaches about 14.6 at 40° and 19.3 at 30°, while a bevel rises just 5 *
        // sin(angle / 2), about 1.1, at 25°. A threshold of 8 separates them even though the thin
        // tip is less than half covered in its first pixels.
        EXPECT_EQ(tip > 8, c.mitered) << tip;
    }
}

TEST(RasterCanvasTest, ImagesAreDrawnPixelForUnit) {
    QImage tex = blank(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Red holds the column and green the row, in steps of 60, so a drawn pixel tells which
            // texel it came from.
            reinterpret_cast<QRgb*>(tex.scanLine(y))[x] = qRgb(60 * x, 60 * y, 0);
        }
    }
    QImage hidpi = tex;
    // The same pixels marked as 2x. They must still take one unit per pixel: at half size the
    // image would end at x = 3 and pixel (4, 1) would be empty.
    hidpi.setDevicePixelRatio(2);
    for (const QImage& source : {tex, hidpi}) {
        SCOPED_TRACE(source.devicePixelRatio());
        QImage image = blank(20, 20);
        {
            RasterCanvas canvas(image);
            canvas.drawImage(source, QPointF(1, 1), Paint());
            // The lower-right texel quarter, scaled up by 4 without smoothing.
            canvas.drawImageRect(source, QRectF(2, 2, 2, 2), QRectF(10, 10, 8, 8), Paint());
        }
        EXPECT_EQ(px(image, 4, 1), qRgb(180, 0, 0));
        EXPECT_EQ(px(image, 5, 1), 0u);
        // Each texel becomes a 4 by 4 block, so (10, 10) shows texel (2, 2) and (17, 17) shows
        // texel (3, 3), with no mixed colours between.
        EXPECT_EQ(px(image, 10, 10), qRgb(120, 120, 0));
        EXPECT_EQ(px(image, 17, 17), qRgb(180, 180, 0));
    }
    // Through software (modulate), a sub-rectangle never samples its neighbours even when smoothed.
    QImage image = blank(20, 20, 0xFFFFFFFF);
    {
        RasterCanvas canvas(image);
        Paint paint;
        paint.blendMode = BlendMode::Modulate;
        paint.filterQuality = FilterQuality::Medium;
        canvas.drawImageRect(tex, QRectF(0, 0, 1, 4), QRectF(0, 0, 10, 20), paint);
    }
    // Pixel 9 falls 0.95 of the way across the first texel. Smoothing without a limit would take
    // about 45% of the next column, whose red is 60, and leave some 27 here instead of 0.
    EXPECT_EQ(qRed(px(image, 9, 10)), 0);
}

TEST(RasterCanvasTest, TransformsAndSaveCounts) {
    QImage image = blank(10, 10);
    RasterCanvas canvas(image);
    EXPECT_EQ(canvas.saveCount(), 1);
    canvas.restore();  // nothing saved: nothing happens
    EXPECT_EQ(canvas.saveCount(), 1);
    canvas.save();
    canvas.translate(3, 4);
    canvas.rotate(kPi / 2);
    canvas.saveLayer(std::nullopt, Paint());
    canvas.scale(2, 3);
    EXPECT_EQ(canvas.saveCount(), 3);
    // The latest transform applies first: (1, 1) is scaled to (2, 3), turned a quarter to (-3, 2)
    // and moved by (3, 4) to (0, 6).
    const QPointF p = canvas.getTransform().map(QPointF(1, 1));
    EXPECT_NEAR(p.x(), 3 - 3, 1e-12);
    EXPECT_NEAR(p.y(), 4 + 2, 1e-12);
    const Matrix4 m = toMatrix4(canvas.getTransform());
    // Compared exactly, so the conversion to Matrix4 and back may not lose even a last bit.
    EXPECT_EQ(toQTransform(m), canvas.getTransform());
    // Unwinds the layer and the plain save in one call, and the transform goes back to what it was
    // before either.
    canvas.restoreToCount(1);
    EXPECT_EQ(canvas.saveCount(), 1);
    EXPECT_TRUE(canvas.getTransform().isIdentity());
    EXPECT_EQ(canvas.localClipBounds(), QRectF(0, 0, 10, 10));
}

TEST(RasterCanvasTest, DrawsThroughAPainterInPlaceOrBuffered) {
    auto scene = [](Canvas& c) {
        c.drawCircle(QPointF(20, 20), 12, Paint::fill(0xFF3060C0));
        Paint p = Paint::fill(0x80FF8000);
        p.maskFilter = MaskFilter::blur(BlurStyle::Normal, 2);
        c.drawRect(QRectF(15, 5, 20, 10), p);
    };
    QImage direct = blank(40, 40);
    {
        RasterCanvas canvas(direct);
        scene(canvas);
    }
    QImage viaPainter = blank(40, 40);
    {
        QPainter painter(&viaPainter);
        painter.translate(5, 0);
        // Set after the translation, so on the device this clip starts at x = 5. The circle begins
        // at 8 and the blurred rectangle at 15, so it cuts off nothing that the direct drawing
        // has.
        painter.setClipRect(QRect(0, 0, 40, 40));
        {
            RasterCanvas canvas(painter);
            // Cancels the painter's shift, which the canvas takes as its starting transform, so
            // the scene lands on the same pixels as the direct one.
            canvas.translate(-5, 0);
            scene(canvas);
        }
        // The painter's own state is back.
        EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(5, 0));
    }
    EXPECT_TRUE(sameBytes(direct, viaPainter));
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        RasterCanvas canvas(painter);
        scene(canvas);
    }
    // One level of difference is allowed here, unlike the exact match on an image, because the
    // pixmap's pixels also go through a format conversion.
    EXPECT_LE(maxDifference(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct),
              1);
}

// On a device it cannot draw on in place, the canvas draws into a buffer of the painter's clip alone
// (a list row's dirty part, not the whole viewport): what shows is what the canvas draws in place on an
// image through the same clip, layers, blurs and blend modes included, and nothing outside the clip,
// at whole-pixel and fractional clips and at two pixel ratios.
TEST(RasterCanvasTest, ABufferedCanvasCoversThePaintersClipAndDrawsAsInPlace) {
    auto scene = [](Canvas& c) {
        c.drawCircle(QPointF(30, 30), 18, Paint::fill(0xFF3060C0));
        Paint glow = Paint::fill(0xC0FF8000);
        glow.maskFilter = MaskFilter::blur(BlurStyle::Normal, 3);
        c.drawRect(QRectF(20, 8, 40, 16), glow);
        Paint layer;
        layer.blendMode = BlendMode::Screen;
        c.saveLayer(QRectF(10, 30, 50, 25), layer);
        c.drawCircle(QPointF(40, 42), 14, Paint::fill(0xFF30C060));
        c.restore();
    };
    struct Case {
        const char* name;
        double ratio;
        QRectF clip;  // logical, before the painter's translation
    };
    // At 1.25x the clip, moved by (2, 3), covers x from 18 to 56.5 and y from 16.25 to 61.25 in
    // device pixels, so some of its edges cut through pixels. The last clip lies wholly off the 64
    // by 64 device and must draw nothing without failing.
    const Case cases[] = {
        {"whole pixels", 1, QRectF(12, 10, 30, 36)},
        {"whole pixels at 2x", 2, QRectF(12, 10, 30, 36)},
        {"fractional at 1.25x", 1.25, QRectF(12.4, 10, 30.8, 36)},
        {"outside the device", 1, QRectF(70, 70, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paint = [&](QPaintDevice& device) {
            QPainter painter(&device);
            painter.translate(2, 3);
            painter.setClipRect(c.clip);
            // Declared after the painter and so destroyed before it, while the painter it draws
            // through is still active.
            RasterCanvas canvas(painter);
            scene(canvas);
        };
        QPixmap pixmap(QSize(64, 64) * c.ratio);
        pixmap.setDevicePixelRatio(c.ratio);
        pixmap.fill(Qt::transparent);
        paint(pixmap);
        // Sized in device pixels, 80 by 80 at 1.25x, and then given the same ratio, so that both
        // devices are painted in the same logical units.
        QImage inPlace = blank(pixmap.width(), pixmap.height());
        inPlace.fill(Qt::transparent);
        inPlace.setDevicePixelRatio(c.ratio);
        paint(inPlace);
        const QImage buffered = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_LE(maxDifference(buffered, inPlace), 1);
        // Follows the painter's own steps: translate in logical units first, then multiply by the
        // ratio. toAlignedRect then grows the result to whole pixels, so partly covered edge
        // pixels count as inside.
        const QRectF device = QRectF(c.clip.translated(2, 3).topLeft() * c.ratio, c.clip.size() * c.ratio);
        EXPECT_TRUE(untouchedOutside(buffered, device.toAlignedRect(), 0));
        if (QRectF(0, 0, 64, 64).contains(c.clip)) {
            // The clip's centre is close to (27, 28) in the scene, inside the first circle, so an
            // empty pixel there would mean nothing was drawn.
            EXPECT_NE(px(buffered, int(device.center().x()), int(device.center().y())), 0u);
        }
    }
}

TEST(RasterCanvasTest, HiDpiImagesScaleLogicalUnits) {
    QImage image = blank(40, 40);
    image.setDevicePixelRatio(2);
    {
        RasterCanvas canvas(image);
        EXPECT_EQ(canvas.deviceScale(), 2);
        canvas.drawRect(QRectF(5, 5, 5, 5), Paint::fill(0xFFFFFFFF));
        Paint modulate = Paint::fill(0xFFFF0000);
        modulate.blendMode = BlendMode::Modulate;
        // 2.5 units are 5 device pixels, so red multiplied into white covers columns 10 to 14 and
        // column 15 is the first to stay white.
        canvas.drawRect(QRectF(5, 5, 2.5, 5), modulate);
    }
    EXPECT_EQ(px(image, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(px(image, 15, 15), 0xFFFFFFFFu);
    // The square spans device pixels 10 to 19 on both axes; this check and the next look just
    // outside its opposite corners.
    EXPECT_EQ(px(image, 9, 9), 0u);
    EXPECT_EQ(px(image, 20, 20), 0u);
}

TEST(RasterCanvasTest, RendersAreDeterministic) {
    // Puts blurs, a layer with an image filter, a gradient and coloured vertices into one picture.
    // Rendering it twice in a row and comparing the bytes without tolerance also shows state that
    // one render leaves behind for the next.
    auto render = [] {
        QImage image = blank(120, 120, 0xFF101010);
        RasterCanvas canvas(image);
        Paint glow = Paint::fill(0xC0FFB000);
        glow.maskFilter = MaskFilter::blur(BlurStyle::Normal, 5);
        glow.blendMode = BlendMode::Plus;
        canvas.drawCircle(QPointF(60, 60), 30, glow);
        Paint layer;
        layer.imageFilter = ImageFilter::blur(3, 1.5, TileMode::Mirror);
        canvas.saveLayer(QRectF(10, 10, 100, 50), layer);
        canvas.drawRect(QRectF(20, 20, 30, 30), Paint::fill(0xFF00FFFF));
        canvas.restore();
        Paint sweep;
        sweep.shader =
            Shader::sweep(QPointF(60, 90), {0xFFFF0000, 0xFF0000FF, 0xFFFF0000}, {}, TileMode::Decal);
        sweep.blendMode = BlendMode::Modulate;
        canvas.drawCircle(QPointF(60, 90), 25, sweep);
        const std::vector<QPointF> pos = {{5, 115}, {60, 70}, {115, 115}};
        const std::vector<Color> colors = {0xFFFF0000, 0x8000FF00, 0xFF0000FF};
        canvas.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, colors), BlendMode::Modulate,
                            Paint::fill(0xFFFFFFFF));
        canvas.end();
        return image;
    };
    EXPECT_TRUE(sameBytes(render(), render()));
}

TEST(RasterCanvasTest, RgbaBytesRoundTrip) {
    QImage image = blank(3, 2);
    // A valid premultiplied pixel: red 0x40, green 0x20 and blue 0x10 are all no larger than the
    // alpha of 0x80.
    reinterpret_cast<QRgb*>(image.scanLine(0))[0] = 0x80402010;
    // The last pixel of the second row, so a mistake in how rows follow one another would show up
    // in the round trip.
    reinterpret_cast<QRgb*>(image.scanLine(1))[2] = 0xFFFFFFFF;
    const QByteArray premul = toRgbaBytes(image);
    // ASSERT rather than EXPECT, because the bytes are indexed right after this.
    ASSERT_EQ(premul.size(), 3 * 2 * 4);
    EXPECT_EQ(quint8(premul[0]), 0x40);
    EXPECT_EQ(quint8(premul[3]), 0x80);
    const QByteArray straight = toRgbaBytes(image, false);
    // Dividing the alpha back out gives 64 * 255 / 128 = 127.5, which may round either way.
    EXPECT_NEAR(quint8(straight[0]), 0x80, 1);
    EXPECT_TRUE(sameBytes(fromRgbaBytes(premul, 3, 2), image));
    // 10 bytes are fewer than the 24 that 3 by 2 pixels need, and the answer is a null image
    // rather than a partly filled one.
    EXPECT_TRUE(fromRgbaBytes(premul.left(10), 3, 2).isNull());
    EXPECT_TRUE(fromRgbaBytes(premul, 0, 2).isNull());
}

// Pixels composed by hand under a rounded clip are a copy of the image's, written back through the
// clip: one composition after another of growing, shrinking and very large rectangles each gets
// exactly the pixels under it and leaves what QPainter lays of the changed tile through that clip.
TEST(RasterCanvas, ComposedPixelsUnderAPathClipAreTheImagesOwnWrittenBackThroughIt) {
    // Small after large and large after small, so pixels kept from an earlier and differently
    // sized composition would be noticed. The 1100 by 1000 rectangle reaches beyond the rounded
    // clip on all sides.
    const QRect rects[] = {
        {3, 4, 30, 20}, {0, 0, 120, 90}, {10, 8, 7, 5}, {0, 0, 1100, 1000}, {40, 30, 50, 60}};
    QImage image(1100, 1000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The colour encodes the position, so pixels taken from the wrong place stand out:
            // (300, 10) gives red 44, green 10 and blue 54.
            row[x] = qRgba(x & 255, y & 255, (x + y) & 255, 255);
        }
    }
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(1.5, 2.25, 1000, 900), 17, 17);
    for (const QRect& rect : rects) {
        SCOPED_TRACE(::testing::Message()
                     << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height());
        // Copied afresh each round, because the image carries the results of the earlier
        // compositions forward.
        QImage expected = image.copy();
        QImage changed = image.copy(rect);
        for (int y = 0; y < changed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(changed.scanLine(y));
            for (int x = 0; x < changed.width(); ++x) {
                // Inverts the three colour channels and keeps the pixel opaque: 0xFF2C0A36 becomes
                // 0xFFD3F5C9. The callback below applies the same change, so both sides start from
                // equal tiles.
                row[x] = (row[x] ^ 0x00FFFFFFu) | 0xFF000000u;
            }
        }
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setClipPath(rounded);
            // Source replaces pixels instead of painting over them, and along the clip's soft edge
            // it mixes old and new by coverage, which is the result expected of the canvas.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(rect.topLeft(), changed);
        }
        bool seen = true;
        {
            RasterCanvas canvas(image);
            Path clip;
            clip.addRRect(RRect::fromRectAndRadius(QRectF(1.5, 2.25, 1000, 900), 17));
            canvas.clipPath(clip);
            canvas.composePixels(rect, [&](QImage& pixels, QPoint origin) {
                for (int y = 0; y < pixels.height(); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
                    for (int x = 0; x < pixels.width(); ++x) {
                        // The callback's pixels start at zero, and the origin says where in the
                        // image they belong.
                        const QPoint at = origin + QPoint(x, y);
                        // Has to come before the inversion on the next line, since it checks that
                        // the callback was handed the image's current pixels. The image is opaque,
                        // so pixel() returns the stored value unchanged.
                        seen = seen && row[x] == image.pixel(at);
                        row[x] = (row[x] ^ 0x00FFFFFFu) | 0xFF000000u;
                    }
                }
            });
        }
        EXPECT_TRUE(seen);
        EXPECT_LE(maxDifference(image, expected), 1);
    }
}

}  // namespace
}  // namespace zt::canvas
