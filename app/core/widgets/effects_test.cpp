#include "core/widgets/effects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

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
