// The pixel layer against the drawing it holds: the same pixels at sub-pixel places and device
// scales (a soft ring sizes itself by the canvas, so a recording played back would not do), one
// image per place, none for a turned canvas or a recording, a fade as the drawing's alpha, and
// nothing stale after a reset. The swept ring against the turned ring it stands for, wide and about
// a device pixel wide. Glows added by hand against the same glows drawn as a vertex batch. The inked
// and changed bounds of images whose rows are padded.

#include "core/cosmetics/borders/pixel_layer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {
namespace {

// A soft glow ring round the origin at `alpha`, and over it a stroked arc.
void drawGlow(canvas::Canvas& c, double radius, int alpha) {
    SoftRing::draw(c, QPointF(), canvas::Color(0xFFFFC46Eu).withAlpha(alpha), radius, 5, 4.5);
}

void drawRing(canvas::Canvas& c, double radius, int alpha) {
    drawGlow(c, radius, alpha);
    canvas::Paint arc = strokePaint(1.3);
    arc.color = canvas::Color(0xFF3B5E36u).withAlpha(alpha);
    c.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0.4, 2.2, false, arc);
}

struct Frame {
    QPointF centre;
    double ratio = 1;
    double turn = 0;
};

QImage painted(const Frame& f, const std::function<void(canvas::Canvas&)>& draw) {
    QImage image = canvas::testing::blank(int(100 * f.ratio), int(100 * f.ratio), 0xFF203040u);
    image.setDevicePixelRatio(f.ratio);
    canvas::RasterCanvas c(image);
    if (f.turn != 0) {
        c.translate(50, 50);
        c.rotate(f.turn);
        c.translate(-50, -50);
    }
    draw(c);
    c.end();
    image.setDevicePixelRatio(1);
    return image;
}

TEST(PixelLayer, DrawsThePixelsOfItsDrawingAtEveryPlaceAndScale) {
    struct Case {
        Frame frame;
        bool drawn;  // false: the canvas is turned, the caller draws the vectors
        int images;  // held after the case
    };
    const Case cases[] = {
        {{{50, 50}, 1}, true, 1},           {{{50.25, 49.6}, 1}, true, 2},
        {{{50.25, 49.6}, 1}, true, 2},  // the same place again
        {{{50.3, 50.7}, 2}, true, 3},       {{{49.9, 50.1}, 1.5}, true, 4},
        {{{50.5, 50.5}, 1}, true, 4},  // the oldest goes
        {{{50.2, 50.4}, 1, 0.3}, false, 4},
    };
    PixelLayer layer;
    layer.reset(SoftRing::reachOf(30, 5, 4.5) + 1);
    for (const Case& k : cases) {
        const Frame& f = k.frame;
        SCOPED_TRACE(testing::Message()
                     << f.centre.x() << "," << f.centre.y() << " @" << f.ratio << " turn " << f.turn);
        bool drawn = false;
        const QImage fromLayer = painted(f, [&](canvas::Canvas& c) {
            drawn = layer.draw(c, f.centre, 1, [](canvas::Canvas& b) { drawRing(b, 30, 255); });
        });
        EXPECT_EQ(drawn, k.drawn);
        EXPECT_EQ(layer.images(), k.images);
        if (!drawn) {
            EXPECT_EQ(canvas::testing::maxDifference(fromLayer, painted(f, [](canvas::Canvas&) {})), 0);
            continue;
        }
        const QImage direct = painted(f, [&](canvas::Canvas& c) {
            c.translate(f.centre.x(), f.centre.y());
            drawRing(c, 30, 255);
        });
        // Composed as one image instead of shape by shape: a rounding apart at most.
        EXPECT_LE(canvas::testing::maxDifference(fromLayer, direct), 2);
    }
    // A recording may be played back at any scale: it gets the vectors.
    canvas::PictureRecorder recorder;
    EXPECT_FALSE(layer.draw(recorder.beginRecording(), QPointF(50, 50), 1,
                            [](canvas::Canvas& b) { drawRing(b, 30, 255); }));
    EXPECT_TRUE(recorder.endRecording().isEmpty());
}

TEST(PixelLayer, AFadeIsTheDrawingAtThatAlphaAndAResetDropsTheOldDrawing) {
    const Frame f{{50.3, 49.8}, 2};
    PixelLayer layer;
    layer.reset(SoftRing::reachOf(30, 5, 4.5) + 1);
    // One shape faded as an image is that shape at the fade's alpha (shapes over one another are
    // not: the fade would not show the lower one through the upper).
    for (int alpha : {255, 140, 56, 1}) {
        SCOPED_TRACE(alpha);
        const QImage faded = painted(f, [&](canvas::Canvas& c) {
            EXPECT_TRUE(
                layer.draw(c, f.centre, alpha / 255.0, [](canvas::Canvas& b) { drawGlow(b, 30, 255); }));
        });
        const QImage direct = painted(f, [&](canvas::Canvas& c) {
            c.translate(f.centre.x(), f.centre.y());
            drawGlow(c, 30, alpha);
        });
        EXPECT_LE(canvas::testing::maxDifference(faded, direct), 2);
    }
    EXPECT_EQ(layer.images(), 1);  // one place, every fade drawn from the same image

    // A new radius: the old image must not show again at the same place.
    layer.reset(SoftRing::reachOf(34, 5, 4.5) + 1);
    EXPECT_EQ(layer.images(), 0);
    const QImage wider = painted(f, [&](canvas::Canvas& c) {
        layer.draw(c, f.centre, 1, [](canvas::Canvas& b) { drawRing(b, 34, 255); });
    });
    const QImage direct = painted(f, [&](canvas::Canvas& c) {
        c.translate(f.centre.x(), f.centre.y());
        drawRing(c, 34, 255);
    });
    EXPECT_LE(canvas::testing::maxDifference(wider, direct), 2);
}

canvas::Paint sweptPaint() {
    canvas::Paint p = strokePaint(6.5);
    p.color = 0xFFFFFFFFu;
    p.shader = canvas::Shader::sweep(QPointF(), {0xFF170A33, 0xFFC03CD8, 0xFF2E6BFF, 0xFF1FD1F9, 0xFF170A33});
    return p;
}

// A kept place found again from another centre (a painter shared by two avatars, or one moved by a
// whole pixel) is that place as it is now: its base pixel is the new one, not the one it was made at.
TEST(KeptPlace, APlaceFoundFromAnotherCentreTakesThatCentresBase) {
    struct Item {
        ringpx::DevicePlace at;
    };
    std::vector<Item> places;
    const auto first = ringpx::placeUnder(QTransform(), 2, QPointF(10.25, 20.5));
    const auto moved = ringpx::placeUnder(QTransform(), 2, QPointF(31.25, 7.5));
    ASSERT_TRUE(first && moved);
    ASSERT_TRUE(first->sameAs(*moved));
    EXPECT_EQ(ringpx::keptPlace(places, *first, first->centre, 2), nullptr);
    places.push_back({*first});
    Item* kept = ringpx::keptPlace(places, *moved, moved->centre, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->at.base, moved->base);
    EXPECT_EQ(kept->at.centre, moved->centre);
}

TEST(SweptRing, ColoursTheTurnedRingAsTheShaderDoesAtEveryPlaceAndTurn) {
    struct Case {
        Frame frame;
        double turn;
        bool drawn;  // false: the canvas is turned, the caller draws the ring
        int places;  // held after the case
    };
    const Case cases[] = {
        {{{50, 50}, 1}, 0, true, 1},           {{{50, 50}, 1}, 0.7, true, 1},
        {{{50, 50}, 1}, -2.9, true, 1},        {{{50.3, 49.6}, 1}, 1.1, true, 2},
        {{{50.3, 50.7}, 2}, 4.0, true, 2},     {{{49.9, 50.1}, 1.5}, 0.02, true, 2},
        {{{50.2, 50.4}, 1, 0.3}, 1, false, 2},
    };
    // A wide ring, and rings about a device pixel wide: 0.8 is a hairline at ratio 1 (the engine blends
    // its steps one by one, which only an opaque colour laid after the coverage matches), wider above.
    for (const double width : {6.5, 1.05, 0.8}) {
        canvas::Paint paint = sweptPaint();
        paint.strokeWidth = width;
        ringpx::SweptRing ring;
        ring.reset(paint, 36);
        for (const Case& k : cases) {
            const Frame& f = k.frame;
            SCOPED_TRACE(testing::Message()
                         << "width " << width << " " << f.centre.x() << "," << f.centre.y() << " @" << f.ratio
                         << " turn " << k.turn << " canvas turned " << f.turn);
            bool drawn = false;
            const QImage swept =
                painted(f, [&](canvas::Canvas& c) { drawn = ring.draw(c, f.centre, k.turn); });
            EXPECT_EQ(drawn, k.drawn);
            EXPECT_EQ(ring.places(), k.places);
            if (!drawn) {
                EXPECT_EQ(canvas::testing::maxDifference(swept, painted(f, [](canvas::Canvas&) {})), 0);
                continue;
            }
            const QImage turned =
                painted(f, [&](canvas::Canvas& c) { Border::spunRing(c, f.centre, paint, 36, k.turn); });
            // The shader's colours from the canvas's table rather than the raster engine's: a few 255ths.
            EXPECT_LE(canvas::testing::maxDifference(swept, turned), 4);
        }
    }
    ringpx::SweptRing ring;
    ring.reset(sweptPaint(), 36);
    canvas::PictureRecorder recorder;
    EXPECT_FALSE(ring.draw(recorder.beginRecording(), QPointF(50, 50), 0));
}

TEST(SweptRing, TakesOnlyAnOpaqueSweepLaidOver) {
    const auto refuses = [](const std::function<void(canvas::Paint&)>& change) {
        canvas::Paint paint = sweptPaint();
        change(paint);
        ringpx::SweptRing ring;
        ring.reset(paint, 36);
        bool drawn = true;
        painted({{50, 50}, 1}, [&](canvas::Canvas& c) { drawn = ring.draw(c, QPointF(50, 50), 0.5); });
        return !drawn && ring.places() == 0;
    };
    EXPECT_FALSE(refuses([](canvas::Paint&) {}));
    EXPECT_TRUE(refuses([](canvas::Paint& p) { p.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.6); }));
    EXPECT_TRUE(refuses([](canvas::Paint& p) { p.blendMode = canvas::BlendMode::Plus; }));
    EXPECT_TRUE(refuses([](canvas::Paint& p) {
        p.shader = canvas::Shader::linear({0, 0}, {1, 1}, {0xFF000000, 0xFFFFFFFF});
    }));
    EXPECT_TRUE(refuses([](canvas::Paint& p) { p.shader.reset(); }));
    EXPECT_TRUE(refuses([](canvas::Paint& p) { p.maskFilter = glow(2); }));
}

// Small and large, turned and stretched, hanging over each edge of the layer, and a stack deep enough
// to saturate: each run is added four or eight pixels at a time, so runs that end short of that, or at
// the layer's right edge, show whether a lane past the run writes.
TEST(AddGlow, AddsWhatTheGlowBatchDrawsThroughTheCanvas) {
    const GlowRamp ramp({0x00500A02, 0xFFE23E0C, 0xFFFFCF66, 0xFFFFF4D8}, 0.42);
    std::shared_ptr<const ShaderImage> sprite = ramp.sprite();
    for (int i = 0; i < 500 && !sprite; ++i) {
        QCoreApplication::processEvents();
        sprite = ramp.sprite();
    }
    ASSERT_TRUE(sprite);
    struct Glow {
        QPointF centre;
        double radius, heat, alpha, angle, stretch;
    };
    std::vector<Glow> stack;
    for (int i = 0; i < 60; ++i) {
        stack.push_back({QPointF(48 + 0.37 * (i % 7), 51 - 0.29 * (i % 5)), 5.0 + i % 6, 0.1 * (i % 10), 0.9,
                         0.21 * i, 1 + 0.04 * i});
    }
    struct Case {
        const char* what;
        double ratio;
        QPointF centre;
        std::vector<Glow> glows;
    };
    const std::vector<Case> cases{
        {"tiny",
         1,
         {50.3, 50.6},
         {{{50.3, 50.6}, 0.4, 0.5, 0.8, 0, 1}, {{61.1, 40.2}, 1.3, 0.9, 0.5, 0.3, 2.2}}},
        {"large, turned and stretched", 2, {50.25, 50.5}, {{{50, 50}, 17, 0.7, 0.6, 0.8, 3.1}}},
        {"over the left and top edges", 1.5, {50, 50}, {{{2, 3}, 9, 0.4, 0.7, 2.4, 1.6}}},
        {"over the right and bottom edges", 1, {50.5, 50.5}, {{{99, 97.5}, 9, 0.6, 0.7, 0.9, 1.3}}},
        {"a stack that saturates", 1, {50.7, 50.2}, stack},
    };
    for (const Case& c : cases) {
        const std::optional<ringpx::DevicePlace> at = ringpx::placeUnder(QTransform(), c.ratio, c.centre);
        ASSERT_TRUE(at);
        const QRect rect = at->around(48);
        QImage drawn(rect.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(0);
        {
            // Recorded and played back: the batch's own quads through the canvas (on a raster canvas
            // the batch would add them by hand).
            ringpx::PlaceCanvas k(*at, drawn, rect);
            canvas::PictureRecorder recorder;
            GlowBatch batch(ramp);
            batch.begin(recorder.beginRecording(), lightPaint());
            for (const Glow& g : c.glows) {
                batch.add(g.centre, g.radius, g.heat, g.alpha, g.angle, g.stretch);
            }
            batch.flush();
            k.canvas().drawPicture(recorder.endRecording());
        }
        // Rows added eight pixels at a time (where the processor can) and four at a time: the same bytes.
        const auto addAll = [&](bool wide) {
            const bool was = ringpx::testing::wideGlowRows();
            ringpx::testing::wideGlowRows() = wide && was;
            ringpx::FramePixels layer;
            layer.reset(rect);
            for (const Glow& g : c.glows) {
                ringpx::addGlow(
                    layer, sprite->image(), ringpx::glowCorners(*at, g.centre, g.radius, g.angle, g.stretch),
                    canvas::Premul::fromColor(canvas::Color(quint32(ramp.vertexColor(g.heat, g.alpha)))));
            }
            ringpx::testing::wideGlowRows() = was;
            return layer;
        };
        const ringpx::FramePixels added = addAll(true);
        const ringpx::FramePixels narrow = addAll(false);
        EXPECT_EQ(added.image, narrow.image) << c.what;
        EXPECT_EQ(added.dirty, narrow.dirty) << c.what;
        EXPECT_LE(canvas::testing::maxDifference(drawn, added.image), 1) << c.what;
        // Nothing lit outside what the layer says it wrote.
        const QRect dirty = added.dirty.translated(-rect.topLeft());
        int outside = 0;
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                outside += !dirty.contains(x, y) && added.image.pixel(x, y) != 0;
            }
        }
        EXPECT_EQ(outside, 0) << c.what;
        EXPECT_FALSE(dirty.isEmpty()) << c.what;
    }
}

// The inked and the changed bounds, read in images whose rows are padded past their pixels (an image
// over a buffer of its own stride) with ink in the padding that belongs to no pixel: the bounds hold
// exactly the pixels set, wherever in the image they are.
TEST(Bounds, HoldTheOutermostPixelsSetWhateverTheRowsStride) {
    constexpr int w = 37, h = 23, stride = (w + 5) * 4;
    struct Case {
        const char* what;
        std::vector<QPoint> pixels;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"top left", {{0, 0}}},
        {"bottom right", {{w - 1, h - 1}}},
        {"top right and bottom left", {{w - 1, 0}, {0, h - 1}}},
        {"a middle row's ends", {{0, 11}, {w - 1, 11}}},
        {"one in the middle", {{18, 11}}},
        {"wider below than above", {{18, 3}, {2, 20}, {30, 21}}},
    };
    for (const Case& c : cases) {
        std::vector<uchar> clearBytes(size_t(stride) * h, 0), inkedBytes(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y) {
            // The padding after each row holds ink in one image and not the other.
            std::fill_n(inkedBytes.begin() + y * stride + w * 4, stride - w * 4, uchar(0xff));
        }
        QImage clear(clearBytes.data(), w, h, stride, QImage::Format_ARGB32_Premultiplied);
        QImage inked(inkedBytes.data(), w, h, stride, QImage::Format_ARGB32_Premultiplied);
        QRect expected;
        for (const QPoint& p : c.pixels) {
            reinterpret_cast<QRgb*>(inked.bits() + p.y() * stride)[p.x()] = 0xff336699;
            expected |= QRect(p, QSize(1, 1));
        }
        EXPECT_EQ(ringpx::usedBounds(inked), expected) << c.what;
        EXPECT_EQ(ringpx::changedBounds(inked, clear), expected) << c.what;
        EXPECT_EQ(ringpx::changedBounds(clear, inked), expected) << c.what;
        EXPECT_TRUE(ringpx::usedBounds(clear).isEmpty()) << c.what;
    }
}

}  // namespace
}  // namespace zt::cosmetics
