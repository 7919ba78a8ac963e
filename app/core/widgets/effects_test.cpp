#include "core/widgets/effects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zt {
namespace {

// A widget that only fills itself with one colour.
class Swatch : public QWidget {
public:
    Swatch(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// What a shadow's paint is held to: the whole mask of its box, neither cut short nor made ahead,
// blurred and laid where the shadow falls.
void layWholeMaskBlurred(QPainter& p, const QRectF& box, qreal radius, const BoxShadow& shadow, qreal ratio) {
    const qreal sigma = effects::shadowSigma(shadow.blurRadius);
    const qreal reach = std::ceil(3 * sigma);
    const qreal s = shadow.spreadRadius;
    const QRectF shape = box.adjusted(-s, -s, s, s);
    const QSizeF cut(std::ceil(shape.width()), std::ceil(shape.height()));
    QImage mask(((cut + QSizeF(2 * reach, 2 * reach)) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        m.setBrush(shadow.color);
        const qreal r = std::max<qreal>(0, radius + s);
        m.drawRoundedRect(QRectF(QPointF(reach, reach), cut), r, r);
    }
    effects::blurImage(mask, sigma * ratio);
    p.drawImage(shape.topLeft() + shadow.offset - QPointF(reach, reach), mask);
}

TEST(EffectsTest, ABoxShadowFallsBelowTheBoxAndIsCached) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const BoxShadow shadow{QColor::fromRgba(0x80000000), QPointF(0, 6), 18, 0};
    const QRectF box(50, 50, 100, 60);
    {
        QPainter painter(&image);
        effects::paintBoxShadow(painter, box, 22, shadow);
    }
    const int before = effects::cachedShadowCount();
    {
        QPainter painter(&image);
        effects::paintBoxShadow(painter, box.translated(0, 10), 22, shadow);  // same size: same mask
    }
    EXPECT_EQ(effects::cachedShadowCount(), before);
    // Darker just below the box than above it, untouched far away.
    EXPECT_LT(qGray(image.pixel(100, 125)), qGray(image.pixel(100, 38)));
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::white).rgb());
    // Room a widget leaves for it: more below than above.
    const QMarginsF margins = effects::shadowMargins(shadow);
    EXPECT_GT(margins.bottom(), margins.top());
    EXPECT_EQ(margins.left(), margins.right());
}

// A long box's shadow is laid from a mask cut short to its corners, its middle stretched: the pixels
// of blurring the whole mask, at every whole ratio, offset, spread and radius, through a clip too.
TEST(EffectsTest, ALongBoxsShadowIsThePixelsOfItsWholeMaskBlurred) {
    struct Case {
        const char* what;
        QRectF box;
        qreal radius;
        BoxShadow shadow;
        qreal ratio;
        bool clipped = false;
    };
    const Case cases[] = {
        {"a page card", QRectF(10, 10, 340, 560.4), 24, {QColor(0, 0, 0, 36), QPointF(0, 2), 6, 0}, 1},
        {"a page card at 2", QRectF(10, 10, 340, 560.4), 24, {QColor(0, 0, 0, 36), QPointF(0, 2), 6, 0}, 2},
        {"a floating card at 3",
         QRectF(25, 25, 340, 500),
         24,
         {QColor(0, 0, 0, 77), QPointF(0, 0), 20, 5},
         3},
        {"wide, square corners", QRectF(5, 8, 400, 40), 0, {QColor(0, 0, 0, 120), QPointF(1, 3), 4, -1}, 2},
        {"tall, through a clip",
         QRectF(12, 6, 60, 300),
         12,
         {QColor(20, 0, 60, 90), QPointF(0, 6), 18, 0},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSize size(int(c.box.right() + 60), int(c.box.bottom() + 60));
        const auto canvas = [&] {
            QImage image(size * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(0xF0E8D8));
            return image;
        };
        const auto clip = [&](QPainter& p) {
            if (c.clipped) {
                p.setClipRect(QRect(0, 0, size.width(), int(c.box.top()) + 40));
            }
        };
        QImage laid = canvas();
        {
            QPainter p(&laid);
            p.setRenderHint(QPainter::Antialiasing);
            clip(p);
            effects::paintBoxShadow(p, c.box, c.radius, c.shadow);
        }
        // The whole mask blurred and laid, as a short box's shadow is.
        QImage whole = canvas();
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            clip(p);
            layWholeMaskBlurred(p, c.box, c.radius, c.shadow, c.ratio);
        }
        EXPECT_EQ(laid, whole);
    }
}

// A shadow asked for ahead is blurred on a worker and the paint that comes for it takes it: the same
// pixels as the whole mask blurred and laid on the UI thread, cut short or not, at whole and
// fractional ratios. Each case's colour is its own, so no mask of it is held before.
TEST(EffectsTest, AShadowMadeAheadIsTakenByItsPaintAndLaysTheSamePixels) {
    struct Case {
        const char* what;
        QRectF box;
        qreal radius;
        BoxShadow shadow;
        qreal ratio;
    };
    const Case cases[] = {
        {"a page card", QRectF(10, 10, 340, 560), 24, {QColor(1, 0, 0, 36), QPointF(0, 2), 6, 0}, 1},
        {"a page card at 2", QRectF(10, 10, 340, 560), 24, {QColor(2, 0, 0, 36), QPointF(0, 2), 6, 0}, 2},
        {"a page card at 1.25",
         QRectF(10, 10, 340, 560),
         24,
         {QColor(3, 0, 0, 36), QPointF(0, 2), 6, 0},
         1.25},
        {"an avatar ring at 2", QRectF(20, 20, 108, 108), 54, {QColor(4, 0, 0, 51), QPointF(0, 4), 8, 0}, 2},
        {"a floating card at 3",
         QRectF(25, 25, 340, 500),
         24,
         {QColor(5, 0, 0, 77), QPointF(0, 0), 20, 5},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSize size(int(c.box.right() + 60), int(c.box.bottom() + 60));
        const auto canvas = [&] {
            QImage image((QSizeF(size) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(0xF0E8D8));
            return image;
        };
        const int ahead = effects::shadowsMakingAhead();
        const int held = effects::cachedShadowCount();
        effects::prepareBoxShadows(c.box.size(), c.radius, {c.shadow}, c.ratio);
        effects::prepareBoxShadows(c.box.size(), c.radius, {c.shadow}, c.ratio);  // once
        EXPECT_EQ(effects::shadowsMakingAhead(), ahead + 1);
        QImage laid = canvas();
        {
            QPainter p(&laid);
            p.setRenderHint(QPainter::Antialiasing);
            effects::paintBoxShadow(p, c.box, c.radius, c.shadow);
        }
        EXPECT_EQ(effects::shadowsMakingAhead(), ahead);
        EXPECT_EQ(effects::cachedShadowCount(), std::min(held + 1, 64));
        // Taken into the cache: asking again starts nothing.
        effects::prepareBoxShadows(c.box.size(), c.radius, {c.shadow}, c.ratio);
        EXPECT_EQ(effects::shadowsMakingAhead(), ahead);

        QImage whole = canvas();
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            layWholeMaskBlurred(p, c.box, c.radius, c.shadow, c.ratio);
        }
        EXPECT_EQ(laid, whole);
    }
}

TEST(EffectsTest, WhatABoxCoversWholeIsUnderItsFillAtEveryRatio) {
    struct Case {
        QRectF box;
        double radius;
    };
    const Case cases[] = {{QRectF(10, 10, 340, 612.37), 24},
                          {QRectF(8.5, 13.25, 120.6, 80.3), 12},
                          {QRectF(3, 4, 60, 40), 0},
                          {QRectF(0.4, 0.7, 51.2, 33.9), 16}};
    for (const Case& c : cases) {
        const QRect covered = effects::boxCoveredWhole(c.box, c.radius);
        ASSERT_FALSE(covered.isEmpty()) << c.box.width() << " x " << c.box.height();
        for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            const QSize pixels = (QSizeF(c.box.right() + 4, c.box.bottom() + 4) * ratio).toSize();
            QImage fill(pixels, QImage::Format_ARGB32_Premultiplied);
            fill.setDevicePixelRatio(ratio);
            fill.fill(Qt::transparent);
            QImage region = fill;
            {
                QPainter painter(&fill);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.drawRoundedRect(c.box, c.radius, c.radius);
            }
            {
                // Every device pixel a painter clipped to the region reaches, as the painter rounds it.
                QPainter painter(&region);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setClipRect(covered);
                painter.fillRect(QRectF(0, 0, c.box.right() + 4, c.box.bottom() + 4), Qt::black);
            }
            int reached = 0;
            int whole = 0;
            for (int y = 0; y < pixels.height(); ++y) {
                for (int x = 0; x < pixels.width(); ++x) {
                    const bool full = qAlpha(fill.pixel(x, y)) == 255;
                    whole += full ? 1 : 0;
                    if (qAlpha(region.pixel(x, y)) == 0) {
                        continue;
                    }
                    ++reached;
                    ASSERT_TRUE(full) << "pixel " << x << ", " << y << " at ratio " << ratio << " of a "
                                      << c.box.width() << " x " << c.box.height() << " box";
                }
            }
            // Of a large box, all but a band along the edges and the corners.
            const bool large = std::min(c.box.width(), c.box.height()) > 6 * (c.radius + 2);
            EXPECT_GT(reached, large ? whole / 2 : 0)
                << c.box.width() << " x " << c.box.height() << " at " << ratio;
        }
    }
    // Too small to hold anything clear of its corners.
    EXPECT_TRUE(effects::boxCoveredWhole(QRectF(0, 0, 40, 40), 24).isEmpty());
    EXPECT_TRUE(effects::boxCoveredWhole(QRectF(0, 0, 3, 3), 0).isEmpty());
}

TEST(EffectsTest, WhatLiesAroundAHoleIsTheRectangleLessTheHoleOnce) {
    const QRect rect(0, 0, 40, 30);
    for (const QRect& hole : {QRect(5, 4, 10, 12), QRect(0, 0, 40, 10), QRect(30, 20, 20, 20),
                              QRect(0, 0, 40, 30), QRect(50, 50, 5, 5)}) {
        const QList<QRect> parts = effects::around(rect, hole);
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                const int in = int(std::count_if(parts.begin(), parts.end(),
                                                 [&](const QRect& part) { return part.contains(x, y); }));
                EXPECT_EQ(in, hole.contains(x, y) ? 0 : 1)
                    << x << ", " << y << " round " << hole.x() << "," << hole.y() << " " << hole.width()
                    << "x" << hole.height();
            }
        }
    }
}

TEST(EffectsTest, AShadowOnAHighDensityImageStaysAroundItsBox) {
    QImage image(QSize(200, 200) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    const BoxShadow shadow{QColor::fromRgba(0x80000000), QPointF(0, 4), 16, 0};
    {
        QPainter painter(&image);
        effects::paintBoxShadow(painter, QRectF(20, 20, 60, 36), 12, shadow);
    }
    // Within the shadow's reach of the box, darkened; past it (right and below), untouched.
    const QMarginsF reach = effects::shadowMargins(shadow);
    EXPECT_LT(qGray(image.pixel(2 * 50, 2 * 60)), 255);
    EXPECT_EQ(image.pixel(2 * static_cast<int>(80 + reach.right() + 2), 2 * 38), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(2 * 50, 2 * static_cast<int>(56 + reach.bottom() + 2)), QColor(Qt::white).rgb());
}

TEST(EffectsTest, BlurSpreadsAndKeepsTheEdges) {
    QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setPixelColor(20, 20, Qt::white);
    effects::blurImage(image, 4);
    EXPECT_GT(qGray(image.pixel(24, 20)), 0);
    EXPECT_LT(qGray(image.pixel(20, 20)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);  // clamped edges: no dark fringe of transparency
}

TEST(EffectsTest, TheCaptureBehindAWidgetHoldsOnlyWhatIsPaintedBeforeIt) {
    QWidget window;
    window.resize(100, 100);
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto* below = new Swatch(Qt::red, &window);
    below->setGeometry(0, 0, 50, 100);
    auto* label = new Swatch(Qt::green, &window);
    label->setGeometry(25, 25, 50, 50);
    auto* above = new Swatch(Qt::blue, &window);  // painted after the label: not behind it
    above->setGeometry(60, 0, 40, 100);
    window.show();

    const QImage behind = effects::captureBehind(label, QRectF(0, 0, 50, 50), 1.0);
    ASSERT_EQ(behind.size(), QSize(50, 50));
    EXPECT_EQ(behind.pixelColor(10, 25), QColor(Qt::red));
    EXPECT_EQ(behind.pixelColor(40, 25), QColor(Qt::white));  // the blue sibling is in front
    const QImage half = effects::captureBehind(label, QRectF(-10, 0, 20, 20), 0.5);
    EXPECT_EQ(half.size(), QSize(10, 10));

    const QImage all = effects::captureArea(&window, QRectF(0, 0, 100, 100), 1.0,
                                            [label](const QWidget* w) { return w == label; });
    EXPECT_EQ(all.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(all.pixelColor(80, 50), QColor(Qt::blue));
}

}  // namespace
}  // namespace zt
