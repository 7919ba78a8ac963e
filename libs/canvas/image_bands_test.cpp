#include "libs/canvas/image_bands.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <functional>

#include "libs/canvas/canvas_test_support.h"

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

}  // namespace
}  // namespace zt::canvas
