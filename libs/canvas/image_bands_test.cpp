#include "libs/canvas/image_bands.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/path.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {
namespace {

using testing::sameBytes;

// Premultiplied pixels of every opacity, from a fixed seed.
QImage noise(int w, int h, double ratio, quint32 seed) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = int(random.bounded(256));
            row[x] =
                qRgba(int(random.bounded(a + 1)), int(random.bounded(a + 1)), int(random.bounded(a + 1)), a);
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

struct Case {
    const char* name;
    double deviceRatio;                  // of the image drawn on
    double imageRatio;                   // of the image drawn
    std::function<void(QPainter&)> set;  // the painter's state before the draw
    QRectF target;                       // logical, under that state
    QRectF source;                       // image pixels
    bool shapedClip = false;             // told that the clip is a path's
};

// Whatever the painter's state, the image lands as one `QPainter::drawImage` lays it.
TEST(ImageBandsTest, DrawsThePixelsOfOneDraw) {
    const auto none = [](QPainter&) {};
    const std::vector<Case> cases = {
        {"one to one", 1, 1, none, QRectF(5, 3, 70, 200), QRectF(0, 0, 70, 200)},
        {"one to one, fewer rows than a band", 1, 1, none, QRectF(5, 3, 70, 40), QRectF(0, 0, 70, 40)},
        {"moved by whole pixels", 1, 1, [](QPainter& p) { p.translate(11, -4); }, QRectF(5, 9, 70, 200),
         QRectF(0, 0, 70, 200)},
        {"part of the image", 1, 1, none, QRectF(20, 30, 40, 130), QRectF(10, 17, 40, 130)},
        {"smooth hint, half opacity", 1, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.setOpacity(0.5);
         },
         QRectF(5, 3, 70, 200), QRectF(0, 0, 70, 200)},
        {"plus", 1, 1, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); },
         QRectF(5, 3, 70, 200), QRectF(0, 0, 70, 200)},
        {"clipped softly", 1, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             QPainterPath oval;
             oval.addEllipse(QRectF(10.5, 20.25, 60, 170));
             p.setClipPath(oval);
         },
         QRectF(5, 3, 70, 200), QRectF(0, 0, 70, 200)},
        // A ring with cut-outs: many spans to every row, laid in the low bands.
        {"clipped by a ring's path", 1, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             QPainterPath ring;
             ring.addEllipse(QRectF(3.5, 10.25, 70, 190));
             ring.addEllipse(QRectF(15.25, 30.5, 45, 140));
             for (int i = 0; i < 6; ++i) {
                 ring.addEllipse(QRectF(8 + 9.3 * i, 5.5 + 31.7 * i, 7.5, 11.25));
             }
             ring.setFillRule(Qt::OddEvenFill);
             p.setClipPath(ring);
             p.setOpacity(0.7);
         },
         QRectF(5, 3, 70, 200), QRectF(0, 0, 70, 200), true},
        {"hi-dpi image on a hi-dpi device", 2, 2, [](QPainter& p) { p.translate(3, 1); },
         QRectF(2.5, 4, 35, 100), QRectF(0, 0, 70, 200)},
        {"plain image on a hi-dpi device", 2, 1, none, QRectF(2, 4, 35, 100), QRectF(0, 0, 70, 200)},
        // Not one to one: drawn as QPainter draws it.
        {"between pixels", 1, 1, [](QPainter& p) { p.translate(0.5, 0.25); }, QRectF(5, 3, 70, 200),
         QRectF(0, 0, 70, 200)},
        {"scaled", 1, 1, [](QPainter& p) { p.setRenderHint(QPainter::SmoothPixmapTransform); },
         QRectF(5, 3, 63, 190), QRectF(0, 0, 70, 200)},
        {"turned", 1, 1, [](QPainter& p) { p.rotate(7); }, QRectF(25, 3, 70, 200), QRectF(0, 0, 70, 200)},
        // Filtered between pixels, drawn in bands of rows: each row as the one draw lays it.
        {"smooth between pixels, faded, on a hi-dpi device", 2, 2,
         [](QPainter& p) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.setOpacity(0.45);
             p.translate(0.3, 0.35);
         },
         QRectF(-3.25, 4.7, 35, 100), QRectF(0, 0, 70, 200)},
        {"smooth, scaled and between pixels, inside a clip of whole pixels", 1, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.setClipRect(QRect(9, 14, 55, 170));
             p.setCompositionMode(QPainter::CompositionMode_Plus);
         },
         QRectF(5.6, 3.3, 77.5, 213.9), QRectF(0, 0, 70, 200)},
        {"smooth between pixels under a path's clip, ratio 2", 2, 2,
         [](QPainter& p) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.setRenderHint(QPainter::Antialiasing);
             QPainterPath plate;
             plate.addRoundedRect(QRectF(3.5, 6.25, 100, 90.5), 14, 14);
             p.setClipPath(plate);
             p.setOpacity(0.45);
         },
         QRectF(-20.3, 4.7, 140.6, 95.2), QRectF(0, 0, 70, 200), true},
        {"smooth part of the image past the device's top", 1.25, 1,
         [](QPainter& p) { p.setRenderHint(QPainter::SmoothPixmapTransform); }, QRectF(8.4, -20.7, 40, 150),
         QRectF(10, 17, 40, 150)},
    };
    const QImage image = noise(70, 200, 1, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage drawn = [&] {
            QImage copy = image.copy();
            copy.setDevicePixelRatio(c.imageRatio);
            return copy;
        }();
        QImage expected = noise(int(120 * c.deviceRatio), int(230 * c.deviceRatio), c.deviceRatio, 3);
        QImage actual = expected.copy();
        actual.setDevicePixelRatio(c.deviceRatio);
        {
            QPainter p(&expected);
            c.set(p);
            p.drawImage(c.target, drawn, c.source);
        }
        {
            QPainter p(&actual);
            c.set(p);
            drawImageOnPixels(p, c.target, drawn, c.source, c.shapedClip);
            // The painter's transform is its own again.
            QPainter reference(&expected);
            c.set(reference);
            EXPECT_EQ(p.transform(), reference.transform());
        }
        EXPECT_TRUE(sameBytes(expected, actual));
    }
}

// `noise` with its outermost `rim` pixels clear on every side.
QImage rimmed(int w, int h, double ratio, int rim, quint32 seed) {
    QImage image = noise(w, h, ratio, seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (std::min({x, y, w - 1 - x, h - 1 - y}) < rim) {
                row[x] = 0;
            }
        }
    }
    return image;
}

// An image one to one in size at a fraction of a device pixel lands as one `QPainter::drawImage`
// lays it, whatever the fraction, clip and opacity; with a clear rim, it is laid one to one.
TEST(ImageBandsTest, ARimmedImageBetweenPixelsLandsAsOneDrawLaysIt) {
    struct Rimmed {
        const char* name;
        double ratio;  // of the device and the image
        int rim;       // clear pixels round the image
        std::function<void(QPainter&)> set;
    };
    const auto none = [](QPainter&) {};
    const std::vector<Rimmed> cases = {
        {"ratio 2, anti-aliased", 2, 1, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"ratio 1, aliased", 1, 1, none},
        {"ratio 1.5, a wide rim", 1.5, 4, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"ratio 2, faded, clipped to whole pixels", 2, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setOpacity(0.6);
             p.setClipRect(QRectF(14, 12.5, 40.5, 31));
         }},
        {"ratio 2, clipped to two rectangles", 2, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setClipRegion(QRegion(QRect(0, 0, 30, 200)) + QRegion(QRect(45, 20, 60, 15)));
         }},
        // Drawn as the engine draws them.
        {"no rim", 2, 0, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"smooth", 2, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setRenderHint(QPainter::SmoothPixmapTransform);
         }},
        {"its source replacing what is there", 2, 1,
         [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setCompositionMode(QPainter::CompositionMode_Source);
         }},
    };
    QRandomGenerator random(11);
    for (const Rimmed& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = rimmed(60, 90, c.ratio, c.rim, 5);
        const QRectF size(QPointF(0, 0), QSizeF(image.size()) / c.ratio);
        for (int i = 0; i < 40; ++i) {
            // Every fraction of a device pixel, the halves among them.
            const QPointF at =
                i < 4 ? QPointF(10 + 0.5 * i / c.ratio, 7 + 0.5 / c.ratio)
                      : QPointF(5 + 30 * random.generateDouble(), 3 + 30 * random.generateDouble());
            const QRectF target = size.translated(at);
            SCOPED_TRACE(at.x());
            SCOPED_TRACE(at.y());
            QImage expected = noise(int(110 * c.ratio), int(130 * c.ratio), c.ratio, 3);
            QImage actual = expected.copy();
            actual.setDevicePixelRatio(c.ratio);
            bool oneToOne = false;
            {
                QPainter p(&expected);
                c.set(p);
                p.drawImage(target, image, QRectF(image.rect()));
            }
            {
                QPainter p(&actual);
                c.set(p);
                oneToOne = nearestPlacement(p.deviceTransform(), target, image.size()).has_value();
                if (clearRim(image, 1) == 1) {
                    drawRimmedImageOnPixels(p, target, image);
                } else {
                    drawImageOnPixels(p, target, image);
                }
            }
            EXPECT_TRUE(sameBytes(expected, actual));
            const QPointF onDevice = at * c.ratio;
            const auto half = [](double v) { return std::abs(v - std::floor(v) - 0.5) < 1e-3; };
            EXPECT_EQ(oneToOne, !half(onDevice.x()) && !half(onDevice.y()));
        }
    }
}

// The clear rim is read from the rows and columns along the sides, as deep as it is asked for.
TEST(ImageBandsTest, AClearRimIsTheNearestCoveredPixelsDistanceFromASide) {
    struct Covered {
        QPoint at;
        int rim;  // with at most 5 asked for
    };
    const Covered cases[] = {
        {{0, 20}, 0},  {{39, 20}, 0}, {{20, 0}, 0},  {{20, 29}, 0}, {{2, 20}, 2},
        {{36, 20}, 3}, {{20, 4}, 4},  {{20, 26}, 3}, {{20, 15}, 5}, {{7, 6}, 5},
    };
    for (const Covered& c : cases) {
        SCOPED_TRACE(c.at.x());
        SCOPED_TRACE(c.at.y());
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        image.setPixel(c.at, qRgba(0, 0, 0, 1));
        EXPECT_EQ(clearRim(image, 5), c.rim);
    }
    QImage clear(40, 30, QImage::Format_ARGB32_Premultiplied);
    clear.fill(0);
    EXPECT_EQ(clearRim(clear, 5), 5);
    EXPECT_EQ(clearRim(clear, 100), 15);
}

// Turned, the bands lay the one draw's pixels but for a few, which stay within a few levels.
TEST(ImageBandsTest, TurnedBandsDifferFromOneDrawInFewPixelsAndLittle) {
    constexpr int kLevels = 6;
    struct Turned {
        const char* name;
        double ratio;
        std::function<void(Canvas&)> set;
        QRectF target;
        QRectF source;
        double opacity = 1;
        bool antiAlias = true;
    };
    const double deg = M_PI / 180;
    const std::vector<Turned> cases = {
        {"turned, between pixels", 1,
         [&](Canvas& c) {
             c.translate(60.3, 110.45);
             c.rotate(-23 * deg);
         },
         QRectF(-35.2, -99.6, 70, 200), QRectF(0, 0, 70, 200)},
        {"turned a little, scaled, part of the image, ratio 1.25", 1.25,
         [&](Canvas& c) {
             c.translate(48.7, 90.2);
             c.rotate(2 * deg);
         },
         QRectF(-42.1, -81.3, 84.2, 162.6), QRectF(10, 17, 55, 170), 0.6},
        {"turned a quarter and flipped, ratio 2", 2,
         [&](Canvas& c) {
             c.translate(60.25, 50.5);
             c.rotate(90 * deg);
             c.scale(1, -1);
         },
         QRectF(-20.5, -30.75, 40, 55), QRectF(5, 9, 60, 100)},
        {"sheared", 1,
         [&](Canvas& c) {
             c.translate(12.6, 8.3);
             c.skew(0.3, 0.05);
         },
         QRectF(0.4, 0.7, 60, 190), QRectF(0, 0, 70, 200)},
        {"turned inside clips of whole pixels", 1,
         [&](Canvas& c) {
             c.clipRect(QRectF(9, 14, 85, 170), ClipOp::Intersect, false);
             c.clipRect(QRectF(0, 31, 120, 157), ClipOp::Intersect, false);
             c.translate(55.5, 100.3);
             c.rotate(-4.5 * deg);
         },
         QRectF(-38.2, -95.9, 76.4, 191.8), QRectF(0, 0, 70, 200)},
        {"turned past the device's corner, ratio 1.25", 1.25,
         [&](Canvas& c) {
             c.translate(-10.3, 15.1);
             c.rotate(31 * deg);
         },
         QRectF(-30, -60, 70, 200), QRectF(0, 0, 70, 200)},
        {"turned under a soft clip", 1,
         [&](Canvas& c) {
             Path oval;
             oval.addOval(QRectF(12.3, 25.6, 80, 170.5));
             c.clipPath(oval, ClipOp::Intersect, true);
             c.translate(55.5, 100.3);
             c.rotate(12 * deg);
         },
         QRectF(-35, -100, 70, 200), QRectF(0, 0, 70, 200)},
        // Hard edges would move whole pixels: drawn once.
        {"turned, hard edges", 1, [&](Canvas& c) { c.rotate(7 * deg); }, QRectF(25, 3, 70, 200),
         QRectF(0, 0, 70, 200), 1, false},
    };
    const QImage image = noise(70, 200, 1, 7);
    for (const Turned& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage ground = noise(int(120 * c.ratio), int(230 * c.ratio), c.ratio, 3);
        QPolygonF outline;
        const auto drawn = [&](bool banded) {
            return testing::paintedOn(ground, false, [&](Canvas& canvas) {
                c.set(canvas);
                Paint paint;
                paint.filterQuality = FilterQuality::Medium;
                paint.antiAlias = c.antiAlias;
                paint.color = Color(0xFFFFFFFFu).withOpacity(c.opacity);
                const double ds = canvas.deviceScale();
                outline = (canvas.getTransform() * QTransform::fromScale(ds, ds)).map(QPolygonF(c.target));
                if (banded) {
                    drawTurnedImageInBands(canvas, image, c.source, c.target, paint);
                } else {
                    canvas.drawImageRect(image, c.source, c.target, paint);
                }
            });
        };
        const QImage expected = drawn(false);
        const QImage actual = drawn(true);
        EXPECT_FALSE(sameBytes(expected, ground));
        EXPECT_LE(testing::maxDifference(expected, actual), kLevels);
        // Fewer pixels differ than the outline crosses.
        double perimeter = 0;
        for (int i = 0; i < 4; ++i) {
            const QPointF d = outline[i + 1] - outline[i];
            perimeter += std::hypot(d.x(), d.y());
        }
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y) {
            const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            for (int x = 0; x < expected.width(); ++x) {
                differing += e[x] != a[x];
            }
        }
        EXPECT_LT(differing, perimeter);
    }
}

// A sprite drawn turned lays the pixels of one draw: turned at whole and fractional device ratios,
// between pixels, shrunk and grown, over clear and busy ground, under a path's clip, with a clear
// rim (drawn without soft edges) and without one.
TEST(ImageBandsTest, TurnedSpritesDrawAsOneDraw) {
    // A soft blob `margin` pixels clear of every side, or shaded to the edges for a margin of 0.
    auto sprite = [](int side, int margin) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF inside = QRectF(image.rect()).adjusted(margin, margin, -margin, -margin);
        QRadialGradient shade(inside.center() - QPointF(4, 7), inside.width() / 2);
        shade.setColorAt(0, QColor(255, 240, 200, 250));
        shade.setColorAt(0.6, QColor(200, 40, 90, 180));
        shade.setColorAt(1, QColor(20, 10, 60, margin > 0 ? 0 : 120));
        if (margin > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawEllipse(inside);
        } else {
            p.fillRect(image.rect(), shade);
        }
        return image;
    };
    QImage busy(240, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < busy.height(); ++y) {
        for (int x = 0; x < busy.width(); ++x) {
            busy.setPixel(
                x, y, qPremultiply(qRgba((x * 37) & 255, (y * 53) & 255, (x * y) & 255, 90 + (x + y) % 160)));
        }
    }
    struct Case {
        const char* name;
        double ratio;    // device pixels per unit
        double angle;    // degrees
        QPointF centre;  // units
        double half;     // of the target, units
        int margin;      // of the sprite, pixels
        bool busyGround;
        bool clipped;
    };
    const Case cases[] = {
        {"a slight sway, ratio 2", 2, 2, {50.3, 50.7}, 30, 6, false, false},
        {"a quarter turn less a bit, ratio 1.25", 1.25, 83, {61.6, 58.2}, 40, 6, true, false},
        {"shrunk to a third, ratio 1", 1, 31, {60.45, 61.1}, 20, 8, true, false},
        {"grown, ratio 2", 2, -47, {58.1, 55.9}, 50, 4, false, false},
        {"under a path's clip, ratio 2", 2, 17, {60.2, 60.6}, 45, 6, true, true},
        {"shaded to its edges, ratio 1.25", 1.25, 12, {70.7, 69.2}, 40, 0, true, false},
        {"too thin a rim for its shrinking, ratio 1", 1, 9, {60.3, 60.3}, 15, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = sprite(60, c.margin);
        const int rim = clearRim(image);
        EXPECT_EQ(rim, c.margin);
        QImage ground = c.busyGround ? busy.copy() : QImage(240, 240, QImage::Format_ARGB32_Premultiplied);
        if (!c.busyGround) {
            ground.fill(0);
        }
        ground.setDevicePixelRatio(c.ratio);
        const QRectF target(-c.half, -c.half, 2 * c.half, 2 * c.half);
        Paint paint;
        paint.filterQuality = FilterQuality::Medium;
        paint.color = Color(0xFFFFFFFFu).withOpacity(0.8);
        const auto drawn = [&](bool turned) {
            return testing::paintedOn(ground, false, [&](Canvas& canvas) {
                if (c.clipped) {
                    Path oval;
                    oval.addOval(QRectF(c.centre.x() - 35.3, c.centre.y() - 48.6, 70.2, 90.1));
                    canvas.clipPath(oval, ClipOp::Intersect, true);
                }
                canvas.translate(c.centre.x(), c.centre.y());
                canvas.rotate(c.angle * M_PI / 180);
                if (turned) {
                    drawTurnedImageInBands(canvas, image, QRectF(image.rect()), target, paint, rim,
                                           c.clipped);
                } else {
                    canvas.drawImageRect(image, QRectF(image.rect()), target, paint);
                }
            });
        };
        const QImage expected = drawn(false);
        EXPECT_FALSE(sameBytes(expected, ground));
        // Under a path's clip, the band's rectangle joins the clip, whose soft edge pixels then round
        // once more.
        EXPECT_LE(testing::maxDifference(expected, drawn(true)), c.clipped ? 4 : 2);
    }
}

// A path drawn in bands lays the one draw's pixels: fills and strokes, squeezed, sheared and between
// pixels, shaded, added, clear or busy ground, inside clips of rectangles and of paths.
TEST(ImageBandsTest, PathsInBandsDrawThePixelsOfOneDraw) {
    // A leaf-like outline of lines and curves, tall enough for many bands, and spokes with caps.
    Path leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(0.55, -0.1, 0.62, -0.6, 0, -1);
    leaf.lineTo(-0.2, -0.8);
    leaf.quadraticBezierTo(-0.7, -0.4, 0, 0);
    leaf.close();
    Path spokes;
    for (int i = 0; i < 6; ++i) {
        spokes.moveTo(0, -0.05);
        spokes.lineTo(0.5 * std::cos(0.5 * i - 2.8), -0.5 + 0.5 * std::sin(0.5 * i - 2.8));
    }
    spokes.moveTo(0, 0);
    spokes.lineTo(0, -0.9);
    // The spokes in device pixels, for strokes drawn under a plain shift.
    const Path pixelSpokes(QTransform::fromScale(150, 150).map(spokes.qpath()));
    const auto shade = Shader::linear({0, 0.1}, {0, -1},
                                      {Color(0xFF8E1620), Color(0xFFF07F3C), Color(0x80FBC75A)}, {0, 0.5, 1});
    struct PathCase {
        const char* name;
        double ratio;
        std::function<void(Canvas&)> set;
        const Path* path;
        std::function<void(Paint&)> paint;
        bool busyGround = false;
        bool shapedClip = false;
    };
    const auto squeezed = [](Canvas& c) {
        c.translate(60.3, 110.45);
        Matrix4 m{};
        m[0] = 0.3 * 80;
        m[1] = 0.8 * 80;
        m[4] = -0.9 * 80;
        m[5] = 0.45 * 80;
        m[10] = 1;
        m[15] = 1;
        c.transform(m);
    };
    const auto shaded = [&](Paint& p) {
        p.shader = shade;
        p.color = Color(0xFFFFFF).withOpacity(0.8);
    };
    const auto veins = [](Paint& p) {
        p.style = PaintStyle::Stroke;
        p.strokeWidth = 0.035;
        p.strokeCap = StrokeCap::Round;
        p.strokeJoin = StrokeJoin::Round;
        p.color = Color(0x461C08).withOpacity(0.4);
    };
    const std::vector<PathCase> cases = {
        {"shaded fill, squeezed and turned", 1, squeezed, &leaf, shaded},
        {"shaded fill, squeezed, ratio 1.25, busy ground", 1.25, squeezed, &leaf, shaded, true},
        {"added fill, ratio 2, between pixels", 2,
         [](Canvas& c) {
             c.translate(30.3, 100.7);
             c.scale(40, 90);
         },
         &leaf,
         [](Paint& p) {
             p.color = Color(0xC0FF8040);
             p.blendMode = BlendMode::Plus;
         },
         true},
        {"round-capped strokes, squeezed", 1, squeezed, &spokes, veins},
        {"round-capped strokes, squeezed, ratio 2, busy ground", 2, squeezed, &spokes, veins, true},
        {"mitred strokes, sheared, ratio 1.25", 1.25,
         [](Canvas& c) {
             c.translate(50.5, 150.2);
             c.skew(0.4, 0.1);
             c.scale(70, 120);
         },
         &spokes,
         [](Paint& p) {
             p.style = PaintStyle::Stroke;
             p.strokeWidth = 0.05;
             p.color = Color(0xB0204080);
         }},
        // Stroked on the device by QPainter: drawn as one draw.
        {"strokes scaled evenly", 1,
         [](Canvas& c) {
             c.translate(60, 200);
             c.scale(150);
         },
         &spokes, veins},
        // A stroke a device pixel wide or less under a plain shift QPainter lays with its hairline
        // stroker, not as the outline filled.
        {"thin strokes shifted between pixels", 1, [](Canvas& c) { c.translate(60.3, 200.45); }, &pixelSpokes,
         [](Paint& p) {
             p.style = PaintStyle::Stroke;
             p.strokeWidth = 0.8;
             p.color = Color(0xB0204080);
         }},
        {"shaded fill inside a clip of whole pixels", 1,
         [&](Canvas& c) {
             c.clipRect(QRectF(9, 44, 85, 120), ClipOp::Intersect, false);
             squeezed(c);
         },
         &leaf, shaded, true},
        {"strokes under a soft clip", 1,
         [&](Canvas& c) {
             Path oval;
             oval.addOval(QRectF(12.3, 25.6, 80, 170.5));
             c.clipPath(oval, ClipOp::Intersect, true);
             squeezed(c);
         },
         &spokes, veins, true, true},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected = c.busyGround ? noise(int(120 * c.ratio), int(230 * c.ratio), c.ratio, 5)
                                       : QImage(int(120 * c.ratio), int(230 * c.ratio),
                                                QImage::Format_ARGB32_Premultiplied);
        if (!c.busyGround) {
            expected.fill(0);
            expected.setDevicePixelRatio(c.ratio);
        }
        const QImage ground = expected.copy();
        QImage actual = expected.copy();
        actual.setDevicePixelRatio(c.ratio);
        Paint paint;
        c.paint(paint);
        for (auto [image, banded] : {std::pair{&expected, false}, std::pair{&actual, true}}) {
            RasterCanvas canvas(*image);
            c.set(canvas);
            if (banded) {
                drawPathInBands(canvas, *c.path, paint, c.shapedClip);
            } else {
                canvas.drawPath(*c.path, paint);
            }
            canvas.end();
        }
        EXPECT_TRUE(sameBytes(expected, actual)) << testing::maxDifference(expected, actual);
        EXPECT_GT(testing::maxDifference(ground, expected), 0) << "nothing drawn";
    }
}

// A shape drawn in bands of device rows lays the pixels of its one fill, wherever it sits between
// pixels, whatever the device ratio, turn, clip, blend and ground.
TEST(ImageBandsTest, ShapesInPixelBandsLayTheirOneFill) {
    struct Shape {
        const char* name;
        double ratio;
        std::function<void(Canvas&)> set;  // the canvas's state before the draw
        BlendMode mode = BlendMode::SrcOver;
        bool colouredGround = true;
    };
    const double deg = M_PI / 180;
    const std::vector<Shape> cases = {
        {"between pixels, ratio 1", 1, [](Canvas& c) { c.translate(40.3, 60.45); }},
        {"ratio 1.25, added, clear ground", 1.25, [](Canvas& c) { c.translate(41.7, 58.2); }, BlendMode::Plus,
         false},
        {"ratio 2, stretched", 2,
         [](Canvas& c) {
             c.translate(40.25, 61.1);
             c.scale(1.6, 1);
         }},
        {"turned and stretched, ratio 1.25", 1.25,
         [&](Canvas& c) {
             c.translate(45.6, 62.3);
             c.rotate(-31 * deg);
             c.scale(2.4, 1);
         }},
        {"under a soft clip, added", 1,
         [](Canvas& c) {
             Path oval;
             oval.addOval(QRectF(22.3, 35.6, 50, 40.5));
             c.clipPath(oval, ClipOp::Intersect, true);
             c.translate(40.5, 60.3);
         },
         BlendMode::Plus},
        // Wider than tall, its sides cut by the clip's soft edge: bands of rows, never of columns.
        {"wide, across a soft clip's edge", 1,
         [](Canvas& c) {
             Path oval;
             oval.addOval(QRectF(30.3, 45.6, 40, 30.5));
             c.clipPath(oval, ClipOp::Intersect, true);
             c.translate(50.5, 60.3);
             c.scale(2.0, 0.8);
         }},
        {"under a soft clip with holes, ratio 2", 2,
         [](Canvas& c) {
             Path area;
             area.addRect(QRectF(0, 0, 100, 130));
             Path hole;
             hole.addOval(QRectF(30.2, 40.7, 22.5, 18.25));
             c.clipPath(Path::combine(PathOp::Difference, area, hole), ClipOp::Intersect, true);
             c.translate(39.8, 57.35);
         }},
    };
    for (const Shape& c : cases) {
        SCOPED_TRACE(c.name);
        QImage ground = c.colouredGround ? noise(int(100 * c.ratio), int(130 * c.ratio), c.ratio, 5)
                                         : QImage(int(100 * c.ratio), int(130 * c.ratio),
                                                  QImage::Format_ARGB32_Premultiplied);
        if (!c.colouredGround) {
            ground.fill(0);
            ground.setDevicePixelRatio(c.ratio);
        }
        const auto drawn = [&](bool banded) {
            return testing::paintedOn(ground, false, [&](Canvas& canvas) {
                c.set(canvas);
                Paint paint;
                paint.blendMode = c.mode;
                paint.shader =
                    Shader::radial(QPointF(0, 0), 1, {0xFFFFE0A0u, 0x8CFF9040u, 0x00FF6010u}, {0, 0.3, 1});
                const auto one = [&] { canvas.drawCircle(QPointF(0, 0), 1, paint); };
                canvas.scale(23.4, 23.4);
                if (banded) {
                    drawInPixelBands(canvas, QRectF(-1, -1, 2, 2), 8, one);
                } else {
                    one();
                }
            });
        };
        const QImage expected = drawn(false);
        EXPECT_FALSE(sameBytes(expected, ground));
        EXPECT_TRUE(sameBytes(expected, drawn(true)));
    }
}

// A large anti-aliased fill, laid in bands of rows or not, gives the pixels of one `QPainter::fillPath`:
// whole and fractional ratios, centres between pixels, both fill rules, solid and shaded brushes,
// under clips of rectangles and of paths, over clear and coloured ground.
// The fill cases' shapes, made when a case runs.
std::function<QPainterPath()> disc(QPointF centre, double radius) {
    return [=] {
        QPainterPath p;
        p.addEllipse(centre, radius, radius);
        return p;
    };
}

std::function<QPainterPath()> rounded(QRectF box, double radius) {
    return [=] {
        QPainterPath p;
        p.addRoundedRect(box, radius, radius);
        return p;
    };
}

// How far `fill`'s pixels of `path` are from one `QPainter::fillPath`'s, on a 120 × 104 image of the
// format at the ratio, clear or with a coloured ground; `fill` must leave the painter's transform and
// clip as it found them.
int differenceFromOneFill(double ratio, QImage::Format format, bool ground, quint32 seed,
                          const std::function<void(QPainter&)>& set, const QPainterPath& path,
                          const QBrush& brush,
                          const std::function<void(QPainter&, const QPainterPath&)>& fill) {
    const int w = int(std::ceil(120 * ratio));
    const int h = int(std::ceil(104 * ratio));
    QImage expected = ground ? noise(w, h, ratio, seed) : QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (!ground) {
        expected.fill(Qt::transparent);
    }
    expected = expected.convertToFormat(format);
    expected.setDevicePixelRatio(ratio);
    QImage actual = expected.copy();
    actual.setDevicePixelRatio(ratio);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        set(p);
        p.fillPath(path, brush);
    }
    {
        QPainter p(&actual);
        p.setRenderHint(QPainter::Antialiasing);
        set(p);
        const QTransform before = p.transform();
        const QRectF clip = p.clipBoundingRect();
        fill(p, path);
        EXPECT_EQ(p.transform(), before);
        EXPECT_EQ(p.clipBoundingRect(), clip);
    }
    return testing::maxDifference(expected, actual);
}

TEST(ImageBandsTest, FillsThePixelsOfOneFill) {
    struct Fill {
        const char* name;
        double ratio;
        std::function<void(QPainter&)> set;
        std::function<QPainterPath()> path;
        QBrush brush;
        bool shapedClip = false;
    };
    const auto none = [](QPainter&) {};
    // A five-pointed star drawn in one stroke: its middle is wound twice.
    const auto star = [](Qt::FillRule rule) {
        return [=] {
            QPainterPath p;
            const QPointF centre(61.3, 52.7);
            for (int i = 0; i < 5; ++i) {
                const double a = -M_PI / 2 + i * 4 * M_PI / 5;
                const QPointF at = centre + 48.6 * QPointF(std::cos(a), std::sin(a));
                i == 0 ? p.moveTo(at) : p.lineTo(at);
            }
            p.closeSubpath();
            p.setFillRule(rule);
            return p;
        };
    };
    QRadialGradient glow(QPointF(60.4, 50.2), 45.5);
    glow.setColorAt(0, QColor::fromRgba(0xE0FFF0C0u));
    glow.setColorAt(0.6, QColor::fromRgba(0x60FF8040u));
    glow.setColorAt(1, QColor::fromRgba(0x00FF8040u));
    QLinearGradient down(QPointF(0, 3.3), QPointF(0, 97.1));
    down.setColorAt(0, QColor::fromRgba(0xFF2040A0u));
    down.setColorAt(1, QColor::fromRgba(0x8040E0C0u));
    const QBrush solid(QColor::fromRgba(0xB0E05020u));
    // Filled as one fill, not in bands.
    const QBrush opaque(QColor::fromRgba(0xFF3080E0u));
    const std::vector<Fill> cases = {
        {"disc between pixels", 1, none, disc(QPointF(60.3, 55.45), 48.2), solid},
        {"faded glow, ratio 2", 2, none, disc(QPointF(60.4, 50.2), 45.5), QBrush(glow)},
        {"rectangle between pixels, shaded, ratio 1.25", 1.25, [](QPainter& p) { p.translate(0.35, 0.6); },
         [] {
             QPainterPath p;
             p.addRect(QRectF(4.3, 3.3, 110.6, 93.8));
             return p;
         },
         QBrush(down)},
        {"star by the winding rule, ratio 1.25", 1.25, none, star(Qt::WindingFill), solid},
        {"star by the odd-even rule, mirrored, ratio 2", 2,
         [](QPainter& p) {
             p.translate(0, 104);
             p.scale(1, -1);
         },
         star(Qt::OddEvenFill), QBrush(down)},
        {"ring with holes by the odd-even rule", 1, none,
         [] {
             QPainterPath p;
             p.addEllipse(QRectF(5.25, 3.5, 110.5, 98.75));
             p.addEllipse(QRectF(30.6, 25.3, 60.2, 52.1));
             p.addRect(QRectF(12.2, 40.7, 8.4, 20.9));
             p.setFillRule(Qt::OddEvenFill);
             return p;
         },
         solid},
        {"added under a clip of whole pixels, ratio 1.25", 1.25,
         [](QPainter& p) {
             p.setCompositionMode(QPainter::CompositionMode_Plus);
             p.setClipRect(QRect(9, 14, 85, 70));
         },
         disc(QPointF(58.7, 49.9), 47.1), QBrush(glow)},
        {"under a path's clip at half opacity, ratio 2", 2,
         [](QPainter& p) {
             QPainterPath oval;
             oval.addEllipse(QRectF(10.5, 20.25, 95.5, 60.75));
             p.setClipPath(oval);
             p.setOpacity(0.5);
         },
         star(Qt::WindingFill), solid, true},
        // Edges of the fill and of the clip share pixels all along the clip's top and bottom rows.
        {"slanted band under a rounded clip between pixels", 1,
         [](QPainter& p) {
             p.translate(12.37, 7.5);
             QPainterPath plate;
             plate.addRoundedRect(QRectF(0, 0, 100, 80), 8, 8);
             p.setClipPath(plate);
         },
         [] {
             QPainterPath p;
             p.moveTo(31.3, -1);
             p.lineTo(49.3, -1);
             p.lineTo(9.3, 81);
             p.lineTo(-8.7, 81);
             p.closeSubpath();
             return p;
         },
         QBrush(down), true},
        {"turned glow, filled once, ratio 1.25", 1.25,
         [](QPainter& p) {
             p.translate(60.3, 52.1);
             p.rotate(-17);
             p.scale(1.6, 1);
             p.translate(-60.4, -50.2);
         },
         disc(QPointF(60.4, 50.2), 30.5), QBrush(glow)},
        {"opaque disc between pixels, ratio 2", 2, none, disc(QPointF(60.3, 55.45), 48.2), opaque},
        {"opaque star under a path's clip, ratio 1.25", 1.25,
         [](QPainter& p) {
             QPainterPath oval;
             oval.addEllipse(QRectF(10.5, 20.25, 95.5, 60.75));
             p.setClipPath(oval);
         },
         star(Qt::WindingFill), opaque, true},
        {"opaque disc at half opacity, ratio 2", 2, [](QPainter& p) { p.setOpacity(0.5); },
         disc(QPointF(60.3, 55.45), 48.2), opaque},
        // A long shallow edge: one fill, as QPainter fills it.
        {"wide flat oval", 2, none,
         [] {
             QPainterPath p;
             p.addEllipse(QRectF(2.3, 40.6, 115.2, 9.3));
             return p;
         },
         solid},
    };
    for (const Fill& c : cases) {
        for (const bool ground : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ground ? ", on coloured ground" : ", on clear ground"));
            const int difference =
                differenceFromOneFill(c.ratio, QImage::Format_ARGB32_Premultiplied, ground, 5, c.set,
                                      c.path(), c.brush, [&c](QPainter& p, const QPainterPath& path) {
                                          fillPathInBands(p, path, c.brush, c.shapedClip);
                                      });
            EXPECT_LE(difference, 1);
        }
    }
}

// A translucent colour laid through a layer under a clip of rectangles gives exactly the pixels of one
// `QPainter::fillPath`: whole and fractional ratios, edges between pixels, curves, clips between pixels,
// premultiplied and opaque 32-bit images, over clear and coloured ground. What it does not lay (an opaque
// colour, a shaded brush, an opacity, a turned transform, another format) is filled as
// `fillPathInBands` fills it.
TEST(ImageBandsTest, LaidFillsThePixelsOfOneFill) {
    struct Fill {
        const char* name;
        double ratio;
        std::function<void(QPainter&)> set;
        std::function<QPainterPath()> path;
        QBrush brush;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        bool laid = true;
    };
    const auto none = [](QPainter&) {};
    const QBrush shadow(QColor(0, 0, 0, 12));
    const QBrush tint(QColor::fromRgba(0x80204080u));
    QLinearGradient down(QPointF(0, 3.3), QPointF(0, 97.1));
    down.setColorAt(0, QColor::fromRgba(0xFF2040A0u));
    down.setColorAt(1, QColor::fromRgba(0x8040E0C0u));
    const std::vector<Fill> cases = {
        {"bubble's shadow between pixels", 1, none, rounded(QRectF(5.3, 7.7, 108.4, 60.2), 15), shadow},
        {"bubble's shadow, ratio 2", 2, none, rounded(QRectF(4.6, 20.35, 110.2, 34.1), 15), shadow},
        {"tinted disc, ratio 1.25, moved between pixels", 1.25, [](QPainter& p) { p.translate(0.35, 0.6); },
         disc(QPointF(58.7, 49.9), 47.1), tint},
        {"under a clip between pixels, ratio 1.5", 1.5,
         [](QPainter& p) { p.setClipRect(QRectF(9.3, 14.1, 85.2, 70.4)); }, disc(QPointF(60.3, 52.45), 48.2),
         tint},
        {"scaled and mirrored, ratio 2", 2,
         [](QPainter& p) {
             p.translate(0, 104);
             p.scale(1.5, -1);
         },
         rounded(QRectF(3.1, 10.6, 70.3, 80.9), 12), shadow},
        {"on an opaque image", 2, none, rounded(QRectF(4.6, 20.35, 110.2, 60.1), 15), tint,
         QImage::Format_RGB32},
        {"opaque colour", 2, none, disc(QPointF(60.3, 55.45), 48.2), QBrush(QColor(48, 128, 224)),
         QImage::Format_ARGB32_Premultiplied, false},
        {"shaded brush", 1.25, none, rounded(QRectF(5.3, 7.7, 108.4, 90.2), 15), QBrush(down),
         QImage::Format_ARGB32_Premultiplied, false},
        {"at half opacity", 2, [](QPainter& p) { p.setOpacity(0.5); }, disc(QPointF(60.3, 55.45), 48.2), tint,
         QImage::Format_ARGB32_Premultiplied, false},
        {"turned", 1,
         [](QPainter& p) {
             p.translate(60, 52);
             p.rotate(-17);
             p.translate(-60, -52);
         },
         rounded(QRectF(20.3, 20.7, 80.4, 60.2), 15), tint, QImage::Format_ARGB32_Premultiplied, false},
    };
    for (const Fill& c : cases) {
        for (const bool ground : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ground ? ", on coloured ground" : ", on clear ground"));
            const int difference = differenceFromOneFill(
                c.ratio, c.format, ground, 7, c.set, c.path(), c.brush,
                [&c](QPainter& p, const QPainterPath& path) { fillPathLaid(p, path, c.brush); });
            EXPECT_LE(difference, c.laid ? 0 : 1);
        }
    }
}

// A shape with straight sides between its corners, rasterised narrowed and lowered and laid again from
// its kept columns and rows, lays the one fill's pixels: bubbles wide, tall and both, on and off whole
// pixels, a chip whose radius is its half height, a radius past half, a shape too small to cut, the
// inside covered and not, a clip cutting into it (filled whole), at whole and fractional ratios, over
// clear and coloured ground. A shape that is not the one named fills as named (what the caller says
// is the shape is laid).
TEST(ImageBandsTest, ALaidFillOfStraightSidesLaysTheOneFillsPixels) {
    const QBrush shadow(QColor(0, 0, 0, 12));
    const QBrush tint(QColor(40, 90, 200, 120));
    struct Case {
        const char* name;
        QRectF box;
        double radius;
        bool coveredInside = false;
        bool clipped = false;
    };
    const Case cases[] = {
        {"a wide bubble", QRectF(5.3, 7.7, 300.4, 40.2), 15},
        {"a tall bubble", QRectF(6, 4.5, 60, 190.5), 12},
        {"a large bubble, its inside covered", QRectF(7.25, 6.75, 290.5, 180.5), 15, true},
        {"a chip", QRectF(10.5, 20, 240, 26), 13},
        {"a radius past half", QRectF(9, 11.5, 200, 30), 20},
        {"too small to cut", QRectF(9.4, 12.2, 40, 36), 12},
        {"cut by the clip", QRectF(5.3, 7.7, 300.4, 150.2), 15, false, true},
    };
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (const Case& c : cases) {
            for (const QBrush& brush : {shadow, tint}) {
                for (const bool ground : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ratio) +
                                 (ground ? ", on coloured ground" : ", on clear ground"));
                    const int w = int(std::ceil(320 * ratio));
                    const int h = int(std::ceil(210 * ratio));
                    QImage before =
                        ground ? noise(w, h, ratio, 5) : QImage(w, h, QImage::Format_ARGB32_Premultiplied);
                    if (!ground) {
                        before.fill(Qt::transparent);
                    }
                    before.setDevicePixelRatio(ratio);
                    QImage expected = before.copy();
                    QImage actual = before.copy();
                    const auto set = [&](QPainter& p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setClipRect(c.clipped ? QRectF(9.3, 14.1, 285.2, 100.4) : QRectF(0, 0, 320, 210));
                        p.translate(2, 1.5);
                    };
                    QRegion covered;
                    {
                        QPainter p(&expected);
                        set(p);
                        if (c.coveredInside) {
                            const QRectF inside = p.deviceTransform().mapRect(c.box.adjusted(16, 16, -16, -16));
                            covered = QRegion(inside.toAlignedRect().adjusted(1, 1, -1, -1));
                        }
                        p.fillPath(rounded(c.box, c.radius)(), brush);
                    }
                    {
                        QPainter p(&actual);
                        set(p);
                        StraightSides sides;
                        sides.box = c.box;
                        sides.corner = c.radius;
                        sides.shape = [&c](const QRectF& box) { return rounded(box, c.radius)(); };
                        fillPathLaid(p, rounded(c.box, c.radius)(), brush, covered, sides);
                    }
                    for (const QRect& r : covered.intersected(QRect(0, 0, w, h))) {
                        for (int y = r.top(); y <= r.bottom(); ++y) {
                            std::memcpy(expected.scanLine(y) + r.left() * 4,
                                        before.constScanLine(y) + r.left() * 4, size_t(r.width()) * 4);
                        }
                    }
                    EXPECT_EQ(testing::maxDifference(expected, actual), 0);
                }
            }
        }
    }
}

// Pixels a caller covers next are left as they were, and every other pixel is the one fill's: the
// inside of the shape, a region reaching out of it and out of the painter's clip, all of it, none; whole
// and fractional ratios, over clear and coloured ground.
TEST(ImageBandsTest, LaidFillLeavesTheCoveredPixelsAsTheyWere) {
    const QPainterPath path = rounded(QRectF(5.3, 7.7, 108.4, 80.2), 15)();
    const QBrush shadow(QColor(0, 0, 0, 12));
    struct Case {
        const char* name;
        double ratio;
        QRegion covered;  // device pixels
        bool clipped = false;
    };
    const Case cases[] = {
        {"the inside", 1, QRegion(QRect(21, 8, 78, 80)).united(QRect(6, 23, 108, 50))},
        {"the inside at ratio 2", 2, QRegion(QRect(41, 16, 156, 160)).united(QRect(11, 46, 216, 100))},
        {"reaching out of the shape and the clip, ratio 1.25", 1.25,
         QRegion(QRect(-5, 30, 60, 200)).united(QRect(80, 0, 300, 12)), true},
        {"all of it", 2, QRegion(QRect(0, 0, 240, 208))},
        {"none", 1.5, QRegion()},
    };
    for (const Case& c : cases) {
        for (const bool ground : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ground ? ", on coloured ground" : ", on clear ground"));
            const int w = int(std::ceil(120 * c.ratio));
            const int h = int(std::ceil(104 * c.ratio));
            QImage before =
                ground ? noise(w, h, c.ratio, 11) : QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            if (!ground) {
                before.fill(Qt::transparent);
            }
            before.setDevicePixelRatio(c.ratio);
            QImage expected = before.copy();
            QImage actual = before.copy();
            const auto set = [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                if (c.clipped) {
                    p.setClipRect(QRectF(9.3, 14.1, 85.2, 70.4));
                }
            };
            {
                QPainter p(&expected);
                set(p);
                p.fillPath(path, shadow);
            }
            {
                QPainter p(&actual);
                set(p);
                fillPathLaid(p, path, shadow, c.covered);
            }
            for (const QRect& r : c.covered.intersected(QRect(0, 0, w, h))) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    std::memcpy(expected.scanLine(y) + r.left() * 4, before.constScanLine(y) + r.left() * 4,
                                size_t(r.width()) * 4);
                }
            }
            EXPECT_EQ(testing::maxDifference(expected, actual), 0);
        }
    }
}

// A small blurred backdrop's slice drawn up to a pill under the row's clip and the pill's rounded clip
// (a time pill's frost): in the low bands, every pixel within a level of the one draw's, wherever the
// pill stands between pixels, at whole and fractional ratios.
TEST(ImageBandsTest, AnUpscaledSliceUnderARoundedClipStaysWithinALevelOfOneDraw) {
    const QImage backdrop = noise(400, 300, 1, 13);
    QRandomGenerator placements(7);
    for (const double ratio : {1.0, 1.25, 2.0}) {
        for (int k = 0; k < 60; ++k) {
            const QRectF pill(10 + placements.bounded(400) * 0.37, 8 + placements.bounded(300) * 0.29,
                              30 + placements.bounded(200), 14 + placements.bounded(20));
            SCOPED_TRACE(::testing::Message() << "pill " << pill.x() << ", " << pill.y() << " at " << ratio);
            QImage images[2];
            for (int banded = 0; banded < 2; ++banded) {
                images[banded] = noise(int(420 * ratio), int(260 * ratio), ratio, 3);
                QPainter p(&images[banded]);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.setClipRect(QRectF(0, 0, 420, 260));
                p.translate(3, 5 + k * 0.1);
                const QRectF at = p.transform().mapRect(pill);
                const QRectF source(at.left() / 2, at.top() / 2, at.width() / 2, at.height() / 2);
                QPainterPath rounded;
                rounded.addRoundedRect(pill, 10, 10);
                p.setClipPath(rounded, Qt::IntersectClip);
                if (banded) {
                    drawImageOnPixels(p, pill, backdrop, source, true);
                } else {
                    p.drawImage(pill, backdrop, source);
                }
            }
            EXPECT_LE(testing::maxDifference(images[0], images[1]), 1);
        }
    }
}

// A rounded rectangle's path filled in bands lays the pixels of `QPainter::drawRoundedRect`, a small
// translucent chip and the opaque one over it (a status badge), between pixels, at whole and fractional
// ratios.
TEST(ImageBandsTest, ARoundedRectsPathInBandsLaysThePixelsOfDrawRoundedRect) {
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (int k = 0; k < 40; ++k) {
            const QRectF box(10 + (k % 7) * 0.37, 8 + (k % 11) * 0.29, 18 + (k % 13) * 3.1,
                             20 + (k % 5) * 1.5);
            SCOPED_TRACE(::testing::Message() << "box " << box.x() << ", " << box.y() << " at " << ratio);
            const double radius = box.height() / 2;
            QImage images[2];
            for (int banded = 0; banded < 2; ++banded) {
                images[banded] = noise(int(120 * ratio), int(80 * ratio), ratio, 5);
                QPainter p(&images[banded]);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                const QColor colours[] = {QColor(0, 0, 0, 30), QColor(250, 250, 255)};
                const QRectF boxes[] = {box.translated(0, 1), box};
                for (int i = 0; i < 2; ++i) {
                    if (banded) {
                        QPainterPath shape;
                        shape.addRoundedRect(boxes[i], radius, radius);
                        fillPathInBands(p, shape, colours[i]);
                    } else {
                        p.setBrush(colours[i]);
                        p.drawRoundedRect(boxes[i], radius, radius);
                    }
                }
            }
            EXPECT_TRUE(sameBytes(images[0], images[1]));
        }
    }
}

}  // namespace
}  // namespace zt::canvas
