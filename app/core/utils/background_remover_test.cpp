// White-background removal on pictures drawn here: a black disc on white at 0.15 (background clear,
// disc opaque, pale edge pixels partly clear and un-blended darker, a semi-transparent colour inside
// kept exactly), a white blob enclosed by the drawing kept, a light-grey background at 0.03 (the
// detected colour is the border's, not white; stripes clear, ramped and kept by their distance),
// tolerance 0, a wholly transparent border, 16-bit input, the size table, the box filter against a
// direct sum, and undecodable bytes on the worker.
#include "core/utils/background_remover.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <random>

#include "core/errors/app_exception.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using background_remover::colorDistance;

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One fixed format for the comparisons: whole-image equality needs equal formats.
QImage decoded(const QByteArray& bytes) {
    return QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
}

// Goes through PNG both ways, with maxSide left at 512.
QImage removed(const QImage& image, double tolerance) {
    return decoded(removeWhiteBackgroundToPng({png(image), tolerance}));
}

// The disc spans 40 to 160 on both axes, clear of the border; antialiasing supplies the pale edge
// pixels, and the centre holds one semi-transparent colour.
QImage discOnWhite() {
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(100, 100), 60, 60);
    painter.end();
    image.setPixel(100, 100, qRgba(200, 100, 50, 128));  // drawn into the ARGB32 as it is, not premultiplied
    return image;
}

double distanceFromWhite(QRgb c) {
    return colorDistance(qRed(c), qGreen(c), qBlue(c), 255, 255, 255);
}

// Sorts the pixels by their source distance and checks the rule for each band. Along greys, at
// about 3 per level, 236 and lighter fall in the cleared half, 217 to 235 in the ramp, and darker
// ones must keep their alpha.
TEST(BackgroundRemover, ClearsTheBackgroundAndRampsThePaleEdge) {
    const QImage source = discOnWhite();
    const QImage out = removed(source, 0.15);
    const double t = 0.15 * 765;
    EXPECT_EQ(out.pixel(0, 0), 0u) << "background written as (0, 0, 0, 0)";
    EXPECT_EQ(out.pixel(199, 150), 0u);
    EXPECT_EQ(qAlpha(out.pixel(100, 60 + 10)), 255);
    EXPECT_EQ(out.pixel(100, 100), qRgba(200, 100, 50, 128)) << "a semi-transparent colour keeps its values";
    int ramped = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb in = source.pixel(x, y);
            const QRgb o = out.pixel(x, y);
            const double d = distanceFromWhite(in);
            if (d > t) {
                EXPECT_EQ(qAlpha(o), qAlpha(in)) << x << "," << y << ": darker edge pixels stay opaque";
            } else if (d > t / 2 && qAlpha(o) > 0 && qAlpha(o) < 255) {
                // Smoothing and snapping can turn an outer-half pixel fully clear or opaque, so
                // just the partial ones are counted.
                ++ramped;
                EXPECT_LE(qRed(o), qRed(in)) << x << "," << y << ": un-blended from white, so darker";
            } else if (d <= t / 2) {
                EXPECT_EQ(qAlpha(o), 0) << x << "," << y;
            }
        }
    }
    // Without a minimum, the un-blending check could pass by meeting no pixel at all.
    EXPECT_GT(ramped, 10);
}

// The 12-wide pen at radius 40 paints black from about 34 to 46 from the centre, a closed wall:
// the middle has distance 0, yet the fill cannot reach it.
TEST(BackgroundRemover, KeepsWhiteThatTheDrawingEncloses) {
    QImage ring(120, 120, QImage::Format_ARGB32);
    ring.fill(Qt::white);
    QPainter painter(&ring);
    painter.setPen(QPen(Qt::black, 12));
    painter.drawEllipse(QPointF(60, 60), 40, 40);
    painter.end();
    const QImage out = removed(ring, 0.15);
    EXPECT_EQ(qAlpha(out.pixel(2, 2)), 0);
    EXPECT_EQ(out.pixel(60, 60), qRgba(255, 255, 255, 255)) << "not connected to the border";
}

// At 0.03 the threshold is 22.95 and its half 11.475; the stripes lie about 6, 18 and 30 from grey
// 230, one for each outcome.
TEST(BackgroundRemover, ALightGreyBackgroundGoesByItsOwnColour) {
    QImage grey(100, 100, QImage::Format_ARGB32);
    grey.fill(qRgb(230, 230, 230));
    QPainter painter(&grey);
    painter.fillRect(20, 0, 10, 100, QColor(232, 232, 232));  // within T/2: clear
    painter.fillRect(40, 0, 10, 100, QColor(236, 236, 236));  // between T/2 and T: ramped
    painter.fillRect(60, 0, 10, 100, QColor(240, 240, 240));  // beyond T: kept
    painter.end();
    const QImage rgba = grey.convertToFormat(QImage::Format_RGBA8888);
    std::vector<quint8> r, g, b, a;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb c = grey.pixel(x, y);
            r.push_back(quint8(qRed(c)));
            g.push_back(quint8(qGreen(c)));
            b.push_back(quint8(qBlue(c)));
            a.push_back(255);
        }
    // 230 falls in level 28 (224 to 231) while 232 starts level 29, so the stripes on the border
    // do not pull the mean away from 230.
    EXPECT_EQ(background_remover::detectBackgroundColor(r, g, b, a, 100, 100),
              (background_remover::Rgb{230, 230, 230}));

    const QImage out = decoded(png(removeWhiteBackground(rgba, 0.03)));
    EXPECT_EQ(qAlpha(out.pixel(5, 50)), 0);
    EXPECT_EQ(qAlpha(out.pixel(25, 50)), 0);
    // The stripe's middle is out of the filter's reach from either side, so the ramp is unchanged
    // there: (17.996 - 11.475) / 11.475 = 0.568, giving alpha 145 and red 230 + 6 / 0.568, about
    // 241.
    const int ramp = qAlpha(out.pixel(45, 50));
    EXPECT_GT(ramp, 100);
    EXPECT_LT(ramp, 200);
    EXPECT_GT(qRed(out.pixel(45, 50)), 236) << "the grey's share taken out";
    EXPECT_EQ(out.pixel(65, 50), qRgba(240, 240, 240, 255));
}

// The stripe shares white's bin and takes 10 of the 160 border visits, so the mean red is 254.94;
// rounding brings it back to 255, and the stripe, about 1.7 away, is over the zero threshold.
TEST(BackgroundRemover, ToleranceZeroTakesOnlyTheExactColour) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 0, 5, 40, QColor(254, 255, 255));
    painter.end();
    const QImage out = removed(image, 0);
    EXPECT_EQ(qAlpha(out.pixel(2, 20)), 0);
    EXPECT_EQ(out.pixel(12, 20), qRgba(254, 255, 255, 255));
}

// With no visible border pixel the fill has no seed, so even the white square stays at a high
// tolerance. The clear rim compares equal because its pixels are all zeros, as cleared pixels are
// written.
TEST(BackgroundRemover, AWhollyTransparentBorderLeavesThePictureAsItIs) {
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    QPainter painter(&image);
    painter.fillRect(2, 2, 46, 46, Qt::white);
    painter.fillRect(20, 20, 10, 10, Qt::black);
    painter.end();
    EXPECT_EQ(removed(image, 0.45), image);
}

TEST(BackgroundRemover, SixteenBitPicturesAreReducedFirst) {
    QImage deep = discOnWhite().convertToFormat(QImage::Format_RGBA64);
    const QImage out = removed(deep, 0.15);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(100, 70), qRgba(0, 0, 0, 255));
}

// The short sides come from 600 * 512 / 1000 = 307.2 and 300 * 512 / 800 = 192; 400x400 fits and
// stays.
TEST(BackgroundRemover, PicturesLargerThan512AreScaledByTheirLongerSide) {
    const struct {
        QSize in;
        QSize out;
    } cases[] = {{{1000, 600}, {512, 307}}, {{300, 800}, {192, 512}}, {{400, 400}, {400, 400}}};
    for (const auto& c : cases) {
        QImage image(c.in, QImage::Format_ARGB32);
        image.fill(Qt::white);
        EXPECT_EQ(removed(image, 0.15).size(), c.out) << c.in.width() << "x" << c.in.height();
    }
    // Bilinear between two columns: the middle pixel of a 2→3 scale is their mean.
    QImage two(2, 1, QImage::Format_RGBA8888);
    two.setPixel(0, 0, qRgba(0, 0, 0, 255));
    two.setPixel(1, 0, qRgba(200, 100, 50, 255));
    // Target column 1 maps to 1.5 * 2 / 3 - 0.5 = 0.5, so both source columns weigh a half.
    const QImage three = background_remover::resizeBilinear(two, QSize(3, 1));
    EXPECT_EQ(three.pixel(1, 0), qRgba(100, 50, 25, 255));
}

// The fixed seed makes runs repeat. Radius 20 exceeds the 13x9 grid, so there each window is
// clipped to the whole grid.
TEST(BackgroundRemover, TheBoxFilterIsTheMeanOfTheClippedWindow) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0, 1);
    const int w = 13, h = 9;
    std::vector<double> values(w * h);
    for (double& v : values)
        v = value(random);
    for (const int r : {1, 2, 5, 20}) {
        const std::vector<double> box = background_remover::boxFilter(values, w, h, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                int n = 0;
                for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                    for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
                        sum += values[yy * w + xx];
                        ++n;
                    }
                EXPECT_NEAR(box[y * w + x], sum / n, 1e-12) << r << " at " << x << "," << y;
            }
    }
    EXPECT_NEAR(colorDistance(0, 0, 0, 255, 255, 255), 764.8, 0.1);
}

// The first wait must rethrow the worker's failure with its text intact; the second run shows the
// same path returning a picture, whose 200x200 is under the size limit.
TEST(BackgroundRemover, UndecodableBytesFailOnTheWorker) {
    try {
        testing::await(removeWhiteBackgroundInBackground({QByteArray("not a picture"), 0.15}));
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Failed to decode image for background removal"_s);
    }
    const QByteArray ok = testing::await(removeWhiteBackgroundInBackground({png(discOnWhite()), 0.15}));
    EXPECT_EQ(decoded(ok).size(), QSize(200, 200));
}

}  // namespace
}  // namespace zt
