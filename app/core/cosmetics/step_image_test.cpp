// Step images and still snapshots: the image at the device scale with its left and top snapped
// (21 pixels drawn 10.5 wide at ratio 2), no snapping under a rotation, nothing for an empty box,
// live painting while the flag is off (releasing the image), reuse while held until the child
// changes; a snapshot kept until the sprite registry's `ready` or a pixel-ratio change.

#include "core/cosmetics/step_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <cmath>

#include "core/cosmetics/shader_images.h"
#include "core/utils/bool_notifier.h"

namespace zt::cosmetics {
namespace {

QImage surface(double ratio) {
    QImage image(int(40 * ratio), int(40 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

TEST(StepImage, ImagesAtTheDeviceScaleSnappedToWholePixels) {
    StepImage step;
    QImage target = surface(2);
    int paints = 0;
    auto child = [&](QPainter& p) {
        ++paints;
        p.fillRect(QRectF(0, 0, 10.3, 4), Qt::red);
    };
    {
        QPainter painter(&target);
        step.paint(painter, QRectF(0, 0, 10.3, 4), child);
    }
    EXPECT_EQ(step.image().width(), 21);
    EXPECT_EQ(step.image().height(), 8);
    EXPECT_DOUBLE_EQ(step.imageTarget().width(), 10.5);
    EXPECT_EQ(paints, 1);

    // Half a device pixel off the grid: the left edge moves back onto it, the right edge stays.
    QImage one = surface(1);
    {
        QPainter painter(&one);
        painter.translate(0.3, 0.6);
        step.setOverhang(QMarginsF(2, 2, 2, 2));
        step.paint(painter, QRectF(0, 0, 10, 10), child);
    }
    EXPECT_NEAR(step.imageTarget().left(), -2.3, 1e-9);
    EXPECT_NEAR(step.imageTarget().top(), -2.6, 1e-9);
    EXPECT_EQ(step.image().width(), int(std::ceil(14.3)));

    // Rotated: not snapped, scale √(m00² + m10²).
    {
        QPainter painter(&target);
        painter.translate(0.3, 0.3);
        painter.rotate(30);
        step.setOverhang(QMarginsF());
        step.paint(painter, QRectF(0, 0, 10, 10), child);
    }
    EXPECT_DOUBLE_EQ(step.imageTarget().left(), 0);
    EXPECT_EQ(step.image().width(), 20);

    const int before = paints;
    {
        QPainter painter(&target);
        step.paint(painter, QRectF(0, 0, 0, 10), child);
        step.paint(painter, QRectF(0, 0, 10, 0), child);
    }
    EXPECT_EQ(paints, before);
}

TEST(StepImage, LiveWhileTheFlagIsOffAndReusedWhileHeld) {
    BoolNotifier held(true);
    StepImage step;
    step.setHeld(&held);
    QImage target = surface(1);
    int paints = 0;
    QPainter* live = nullptr;
    auto child = [&](QPainter& p) {
        ++paints;
        live = &p;
        p.fillRect(QRectF(0, 0, 5, 5), Qt::blue);
    };
    QPainter painter(&target);
    step.paint(painter, QRectF(0, 0, 5, 5), child);
    step.paint(painter, QRectF(0, 0, 5, 5), child);
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(step.image().isNull());
    step.markChanged();
    step.paint(painter, QRectF(0, 0, 5, 5), child);
    EXPECT_EQ(paints, 2);

    held.setValue(false);
    step.paint(painter, QRectF(0, 0, 5, 5), child);
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(live, &painter);
    EXPECT_TRUE(step.image().isNull());
    held.setValue(true);
    step.paint(painter, QRectF(0, 0, 5, 5), child);
    EXPECT_EQ(paints, 4);
    EXPECT_FALSE(step.image().isNull());
}

TEST(StillSnapshot, RetakenAfterReadyAndOnAnotherPixelRatio) {
    QWidget host;
    StillSnapshot snapshot(&host);
    int paints = 0;
    auto child = [&](QPainter& p) {
        ++paints;
        p.fillRect(QRectF(0, 0, 8, 8), Qt::green);
    };
    QImage one = surface(1);
    QImage two = surface(2);
    {
        QPainter painter(&one);
        snapshot.paint(painter, QRectF(0, 0, 8, 8), child);
        snapshot.paint(painter, QRectF(0, 0, 8, 8), child);
    }
    EXPECT_EQ(paints, 1);
    Q_EMIT ShaderImages::instance().ready();
    EXPECT_FALSE(snapshot.hasSnapshot());
    {
        QPainter painter(&one);
        snapshot.paint(painter, QRectF(0, 0, 8, 8), child);
    }
    EXPECT_EQ(paints, 2);
    {
        QPainter painter(&two);
        snapshot.paint(painter, QRectF(0, 0, 8, 8), child);
    }
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(qAlpha(two.pixel(15, 15)), 255);
}

}  // namespace
}  // namespace zt::cosmetics
