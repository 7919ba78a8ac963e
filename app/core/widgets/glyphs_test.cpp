// Glyphs laid from their kept fills give the pixels a fill of their shape gives, for every glyph, at
// the sizes, places, device scales, colours and image formats rows draw them with.

#include "core/widgets/glyphs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace zt {
namespace {

// A background that differs in every pixel, so any difference in blending shows.
QImage backdrop(QImage::Format format) {
    QImage image(64, 48, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = format == QImage::Format_RGB32 ? 255 : 96 + (x * 5 + y * 3) % 160;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, a)));
        }
    }
    return image;
}

struct Placement {
    double scale;  // the painter's (a device pixel ratio or a scaled view)
    QRectF box;
};

QImage painted(QImage::Format format, const Placement& p, Glyph glyph, const QColor& colour, bool reference) {
    QImage image = backdrop(format);
    QPainter painter(&image);
    painter.scale(p.scale, p.scale);
    if (reference) {
        // A clip over the whole image changes no pixel of a fill and keeps the glyph from its kept pixels.
        painter.setClipRect(QRectF(0, 0, image.width() / p.scale, image.height() / p.scale));
    }
    paintGlyph(painter, glyph, p.box, colour);
    painter.end();
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

TEST(KeptGlyphs, LayThePixelsAFillOfTheShapeGives) {
    // At a whole device scale the kept fill is the fill. At a fractional one the glyph's device
    // coordinates are worked out from another origin, and the engine's flattening of a curve can fall
    // a hair differently: a few edge pixels of a few glyphs differ by a few 255ths.
    struct Case {
        Placement placement;
        int tolerance;
    };
    const Case cases[] = {
        {{1, QRectF(4, 4, 24, 24)}, 0},       {{1, QRectF(10.5, 3.25, 14, 14)}, 0},
        {{1, QRectF(2.37, 7.81, 11, 11)}, 0}, {{2, QRectF(3, 2.5, 16, 16)}, 0},
        {{2, QRectF(7.3, 1.75, 20, 20)}, 0},  {{1.5, QRectF(5.2, 4, 20, 20)}, 4},
        {{1.25, QRectF(1, 1, 24, 18)}, 4},
    };
    const QColor colours[] = {QColor(0x21, 0x96, 0xF3), QColor(255, 255, 255, 140)};
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32};
    for (int g = 0; g <= int(Glyph::attachFile); ++g) {
        for (const Case& c : cases) {
            const Placement& p = c.placement;
            for (const QColor& colour : colours) {
                for (const QImage::Format format : formats) {
                    SCOPED_TRACE(testing::Message()
                                 << "glyph " << g << " at " << p.box.x() << "," << p.box.y() << " size "
                                 << p.box.width() << " scale " << p.scale << " alpha " << colour.alpha()
                                 << " format " << int(format));
                    const QImage expected = painted(format, p, Glyph(g), colour, true);
                    // The first lay makes the kept pixels, the second uses them.
                    for (int lay = 0; lay < 2; ++lay) {
                        const QImage laid = painted(format, p, Glyph(g), colour, false);
                        if (c.tolerance == 0) {
                            ASSERT_EQ(laid, expected);
                        } else {
                            ASSERT_LE(largestDifference(laid, expected), c.tolerance);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zt
