#include "libs/canvas/clip_coverage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <random>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"

namespace zt::canvas {
namespace {

using testing::sameBytes;

constexpr double kWidth = 120;
constexpr double kHeight = 96;

// Premultiplied pixels, a third clear, a third opaque, the rest of any alpha; clear and opaque ones come
// in runs, so that groups of eight of either occur.
QImage randomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    int kind = 0;
    int left = 0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (left-- <= 0) {
                kind = int(rng() % 3);
                left = int(rng() % 20);
            }
            const quint32 a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
            const auto channel = [&] { return a == 0 ? 0u : quint32(rng() % (a + 1)); };
            line[x] = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
    }
    return image;
}

// Runs `paint` on a canvas over a copy of `ground` at device ratio `ds`, with the clip coverage used as
// `use` says.
QImage painted(ClipCoverage::Use use, const QImage& ground, double ds,
               const std::function<void(RasterCanvas&)>& paint) {
    const ClipCoverage::Use before = ClipCoverage::setUse(use);
    QImage image = ground.copy();
    image.setDevicePixelRatio(ds);
    {
        RasterCanvas canvas(image);
        paint(canvas);
    }
    ClipCoverage::setUse(before);
    return image;
}

// `sprite` laid one to one with its top-left on device pixel `at`, whatever the canvas's transform.
void layAt(Canvas& canvas, const QImage& sprite, QPoint at, const Paint& paint = Paint()) {
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImageRect(sprite, QRectF(sprite.rect()), QRectF(QPointF(at), QSizeF(sprite.size())), paint);
    canvas.restore();
}

// `layAt`, the image's rows laid one at a time where the canvas offers them (the last first, each in two
// pieces); drawn as `layAt` draws it where it does not. Whether rows were laid.
bool layRowsAt(RasterCanvas& canvas, const QImage& sprite, QPoint at, const Paint& paint = Paint()) {
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    const QRectF target(QPointF(at), QSizeF(sprite.size()));
    const std::optional<CoverageRows> rows = canvas.rowsThroughClip(target, sprite.size(), paint);
    if (rows) {
        const int middle = sprite.width() / 3;
        for (int y = sprite.height() - 1; y >= 0; --y) {
            const auto* line = reinterpret_cast<const quint32*>(sprite.constScanLine(y));
            rows->lay(y, line, middle, sprite.width());
            rows->lay(y, line, 0, middle);
        }
    } else {
        canvas.drawImageRect(sprite, QRectF(sprite.rect()), target, paint);
    }
    canvas.restore();
    return rows.has_value();
}

// A pixel to lay over the one at (x, y): of any alpha, clear and opaque included.
quint32 patternAt(int x, int y) {
    const quint32 a = quint32((x * 7 + y * 13) % 300);
    if (a >= 255) {
        return a >= 280 ? 0 : 0xFF3080C0u;
    }
    return a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | (a / 5);
}

void composeOver(RasterCanvas& canvas, const QRect& rect) {
    canvas.composePixels(rect, [](QImage& tile, QPoint topLeft) {
        for (int y = 0; y < tile.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(tile.scanLine(y));
            for (int x = 0; x < tile.width(); ++x) {
                line[x] = sourceOver(patternAt(topLeft.x() + x, topLeft.y() + y), line[x]);
            }
        }
    });
}

RRect rounded(const QRectF& r, double radius) {
    return RRect::fromRectAndRadius(r, radius);
}

Path oval(const QRectF& r) {
    Path p;
    p.addOval(r);
    return p;
}

struct ClipCase {
    const char* name;
    std::function<void(RasterCanvas&)> clip;
};

const ClipCase kClips[] = {
    {"rounded rectangle off whole pixels",
     [](RasterCanvas& c) { c.clipRRect(rounded(QRectF(4.3, 3.7, 100.4, 80.9), 14.5)); }},
    {"ellipse", [](RasterCanvas& c) { c.clipPath(oval(QRectF(10.25, 6.5, 90, 70))); }},
    {"rectangle, then a rounded rectangle",
     [](RasterCanvas& c) {
         c.clipRect(QRectF(8, 6, 90, 70));
         c.clipRRect(rounded(QRectF(2.5, 1.5, 100, 60), 20));
     }},
    {"rectangle off whole pixels", [](RasterCanvas& c) { c.clipRect(QRectF(6.5, 4.25, 80.5, 60.75)); }},
    {"nested saves",
     [](RasterCanvas& c) {
         c.save();
         c.clipRRect(rounded(QRectF(3.5, 2.5, 110, 85), 18));
         c.save();
         c.clipPath(oval(QRectF(-10.5, 20.25, 100, 90)));
     }},
    {"outside an ellipse",
     [](RasterCanvas& c) { c.clipPath(oval(QRectF(30.5, 20.5, 50, 40)), ClipOp::Difference); }},
    {"hard rounded rectangle",
     [](RasterCanvas& c) { c.clipRRect(rounded(QRectF(4.3, 3.7, 100.4, 80.9), 14.5), ClipOp::Intersect, false); }},
    {"under a scale of 2",
     [](RasterCanvas& c) {
         c.scale(2, 2);
         c.clipRRect(rounded(QRectF(2.2, 1.6, 50.3, 40.1), 7.3));
     }},
    {"inside a layer",
     [](RasterCanvas& c) {
         c.saveLayer(QRectF(5.5, 4.5, 100, 80), Paint());
         c.clipRRect(rounded(QRectF(8.3, 6.1, 90, 70), 16));
     }},
    {"a layer under the clip",
     [](RasterCanvas& c) {
         c.clipRRect(rounded(QRectF(4.3, 3.7, 100.4, 80.9), 14.5));
         c.saveLayer(QRectF(9.5, 7.25, 90, 70), Paint());
     }},
    {"a whole-pixel layer under the clip",
     [](RasterCanvas& c) {
         c.clipRRect(rounded(QRectF(4.3, 3.7, 100.4, 80.9), 14.5));
         c.saveLayer(QRectF(9, 7, 90, 70), Paint());
     }},
    {"a layer ending on the clip's edge",
     [](RasterCanvas& c) {
         c.clipRRect(rounded(QRectF(8, 8, 100, 48), 14));
         c.saveLayer(QRectF(35, 33, 73, 23), Paint());
     }},
    {"reaching off the image",
     [](RasterCanvas& c) { c.clipRRect(rounded(QRectF(-20.5, -10.3, 100, 80), 25)); }},
    {"turned rectangle",
     [](RasterCanvas& c) {
         c.translate(60, 48);
         c.rotate(0.3);
         c.clipRect(QRectF(-45.5, -30.25, 90, 60));
     }},
};

struct DrawCase {
    const char* name;
    std::function<void(RasterCanvas&, const QImage& sprite)> draw;
};

std::vector<QPoint> spots(const RasterCanvas& c) {
    const double ds = c.deviceScale();
    const int w = int(kWidth * ds);
    const int h = int(kHeight * ds);
    return {QPoint(-5, -3), QPoint(w / 4, h / 5), QPoint(w / 2 + 3, h / 3), QPoint(w - 30, h - 20)};
}

const DrawCase kDraws[] = {
    {"images",
     [](RasterCanvas& c, const QImage& sprite) {
         for (const QPoint at : spots(c)) {
             layAt(c, sprite, at);
         }
     }},
    {"images laid a row at a time",
     [](RasterCanvas& c, const QImage& sprite) {
         int i = 0;
         for (const QPoint at : spots(c)) {
             layRowsAt(c, sprite, at, Paint::fill(Color::fromARGB(i++ == 2 ? 90 : 255, 255, 255, 255)));
         }
     }},
    {"faded images",
     [](RasterCanvas& c, const QImage& sprite) {
         const int alphas[] = {1, 37, 128, 200, 254};
         int i = 0;
         for (const QPoint at : spots(c)) {
             layAt(c, sprite, at, Paint::fill(Color::fromARGB(alphas[i++ % 5], 255, 255, 255)));
         }
     }},
    {"smoothed images",
     [](RasterCanvas& c, const QImage& sprite) {
         Paint smooth;
         smooth.filterQuality = FilterQuality::Medium;
         for (const QPoint at : spots(c)) {
             layAt(c, sprite, at, smooth);
         }
     }},
    {"an image after a hard fill",
     [](RasterCanvas& c, const QImage& sprite) {
         Paint hard = Paint::fill(0xFF40C020u);
         hard.antiAlias = false;
         c.drawRect(QRectF(20.5, 10.5, 30, 20), hard);
         layAt(c, sprite, spots(c)[1]);
     }},
    {"composed pixels",
     [](RasterCanvas& c, const QImage&) {
         composeOver(c, QRect(-10, -10, 1000, 1000));
         composeOver(c, QRect(13, 9, 37, 29));
     }},
    {"composed pixels and images",
     [](RasterCanvas& c, const QImage& sprite) {
         layAt(c, sprite, spots(c)[2]);
         composeOver(c, QRect(0, 0, 60, 200));
         layAt(c, sprite, spots(c)[0]);
     }},
};

// Every image draw and pixel composition laid by hand through a clip's coverage lands on the bytes
// QPainter lays through the clip, for every kind of clip the canvas holds, at both device ratios.
TEST(ClipCoverageTest, HandLaidPixelsAreThePaintersThroughEveryClip) {
    for (const double ds : {1.0, 2.0}) {
        const QImage ground = randomImage(int(kWidth * ds), int(kHeight * ds), 7);
        const QImage sprite = randomImage(48, 40, 11);
        for (const ClipCase& clip : kClips) {
            const quint64 laidBefore = ClipCoverage::laid();
            for (const DrawCase& draw : kDraws) {
                SCOPED_TRACE(::testing::Message() << "ratio " << ds << ", " << clip.name << ", " << draw.name);
                const auto paint = [&](RasterCanvas& c) {
                    clip.clip(c);
                    draw.draw(c, sprite);
                };
                const QImage byHand = painted(ClipCoverage::Use::Always, ground, ds, paint);
                const QImage byPainter = painted(ClipCoverage::Use::Never, ground, ds, paint);
                EXPECT_TRUE(sameBytes(byHand, byPainter));
                // The drawing changed something, so equal images say something.
                EXPECT_FALSE(sameBytes(byPainter, ground));
            }
            SCOPED_TRACE(clip.name);
            EXPECT_GT(ClipCoverage::laid(), laidBefore);
        }
    }
}

// The painter's opacity scales the clip's coverage in 256ths: every alpha of the paint lays an image
// as the painter does.
TEST(ClipCoverageTest, EveryOpacityIsLaidAsThePainterLaysIt) {
    const QImage ground = randomImage(64, 48, 3);
    const QImage sprite = randomImage(40, 30, 5);
    const auto paint = [&](int alpha) {
        return [&, alpha](RasterCanvas& c) {
            c.clipRRect(rounded(QRectF(2.4, 1.7, 58.3, 43.1), 12.2));
            layAt(c, sprite, QPoint(6, 5), Paint::fill(Color::fromARGB(alpha, 255, 255, 255)));
            layAt(c, sprite, QPoint(20, 14), Paint::fill(Color::fromARGB(255 - alpha, 255, 255, 255)));
        };
    };
    for (int alpha = 0; alpha < 256; ++alpha) {
        SCOPED_TRACE(alpha);
        EXPECT_TRUE(sameBytes(painted(ClipCoverage::Use::Always, ground, 1, paint(alpha)),
                              painted(ClipCoverage::Use::Never, ground, 1, paint(alpha))));
    }
}

// As the canvas uses it: a clip's coverage is made once the pixels asked for through it come to twice its
// mask's (not in a frame that lays little through it), and kept for the canvases made anew frame after
// frame over the same clip; a clip laid anew (moved) is not taken for the old.
TEST(ClipCoverageTest, KeptCoveragesServeCanvasesMadeAnew) {
    const QImage ground = randomImage(120, 96, 9);
    const QImage sprite = randomImage(48, 40, 13);
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        // The plate moves by a fraction of a pixel every third frame.
        const double shift = (frame / 3) * 0.37;
        const auto paint = [&](RasterCanvas& c) {
            c.clipRRect(rounded(QRectF(4.31 + shift, 3.7, 100.4, 80.9), 14.5));
            layAt(c, sprite, QPoint(-4 + frame, 10));
            composeOver(c, QRect(0, 0, 200, 200));
            layAt(c, sprite, QPoint(70 - frame, 50));
        };
        const quint64 before = ClipCoverage::laid();
        const QImage kept = painted(ClipCoverage::Use::Kept, ground, 1, paint);
        // A frame lays a little more than the clip's bounds: the first frame of each clip lays nothing by
        // hand, the third all of it.
        if (frame % 3 == 0) {
            EXPECT_EQ(ClipCoverage::laid(), before);
        } else if (frame % 3 == 2) {
            EXPECT_EQ(ClipCoverage::laid() - before, 3u);
        }
        EXPECT_TRUE(sameBytes(kept, painted(ClipCoverage::Use::Never, ground, 1, paint)));
    }
}

// A layer whose last column is the one the plate's edge ends on: the coverage the mask takes there is
// the clip's, not what a fill reaching past the device's edge would leave.
TEST(ClipCoverageTest, ALayerEndingOnTheClipsEdgeKeepsItsLastColumn) {
    const QImage ground = randomImage(166, 64, 17);
    const QImage sprite = randomImage(123, 23, 3);
    const auto paint = [&](RasterCanvas& c) {
        c.translate(8, 8);
        c.clipRRect(rounded(QRectF(0, 0, 150, 48), 14));
        c.saveLayer(QRectF(27, 25, 123, 23), Paint());
        layAt(c, sprite, QPoint(35, 33));
        composeOver(c, QRect(0, 0, 200, 200));
    };
    const quint64 before = ClipCoverage::laid();
    EXPECT_TRUE(sameBytes(painted(ClipCoverage::Use::Always, ground, 1, paint),
                          painted(ClipCoverage::Use::Never, ground, 1, paint)));
    EXPECT_EQ(ClipCoverage::laid() - before, 2u);
}

// Rows are offered only where the one-to-one draw they stand for would be laid by hand through a path's
// clip: not without a clip or under whole-pixel rectangles (the painter lays those rows as fast), not
// for a paint the painter would blend otherwise, not for a draw that is not one to one, not once
// painting has ended.
TEST(ClipCoverageTest, RowsAreOfferedWhereTheDrawWouldBeLaidByHand) {
    const QImage ground = randomImage(64, 48, 21);
    Paint plus;
    plus.blendMode = BlendMode::Plus;
    Paint blurred;
    blurred.maskFilter = MaskFilter::blur(BlurStyle::Normal, 2);
    struct Case {
        const char* name;
        std::function<void(RasterCanvas&)> clip;
        Paint paint;
        QRectF target;
        bool offered;
    };
    const auto roundedClip = [](RasterCanvas& c) { c.clipRRect(rounded(QRectF(2.4, 1.7, 58.3, 43.1), 12.2)); };
    const Case cases[] = {
        {"through a rounded clip", roundedClip, Paint(), QRectF(3, 4, 20, 10), true},
        {"at an opacity", roundedClip, Paint::fill(0x80FFFFFFu), QRectF(3, 4, 20, 10), true},
        {"no clip", [](RasterCanvas&) {}, Paint(), QRectF(3, 4, 20, 10), false},
        {"whole-pixel rectangle", [](RasterCanvas& c) { c.clipRect(QRectF(2, 3, 40, 30)); }, Paint(),
         QRectF(3, 4, 20, 10), false},
        {"another blend mode", roundedClip, plus, QRectF(3, 4, 20, 10), false},
        {"a mask filter", roundedClip, blurred, QRectF(3, 4, 20, 10), false},
        {"stretched", roundedClip, Paint(), QRectF(3, 4, 30, 10), false},
        {"off whole pixels", roundedClip, Paint(), QRectF(3.5, 4, 20, 10), false},
    };
    const ClipCoverage::Use before = ClipCoverage::setUse(ClipCoverage::Use::Always);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = ground.copy();
        RasterCanvas canvas(image);
        c.clip(canvas);
        EXPECT_EQ(canvas.rowsThroughClip(c.target, QSize(20, 10), c.paint).has_value(), c.offered);
        canvas.end();
        EXPECT_FALSE(canvas.rowsThroughClip(c.target, QSize(20, 10), c.paint).has_value());
    }
    ClipCoverage::setUse(before);
}

}  // namespace
}  // namespace zt::canvas
