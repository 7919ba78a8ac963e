#include "libs/canvas/image_bands.h"

#include <algorithm>
#include <cmath>

namespace zt::canvas {

namespace {

constexpr int kBand = 64;
// Under a path's clip: a band's spans stay under the threads' threshold.
constexpr int kClippedBand = 8;
// A filtered draw at a fraction of a pixel: up to three spans a row. Only draws up to a size are
// banded: over more pixels the threads' share of the blending repays waking them.
constexpr int kFilteredBand = 24;
constexpr double kBandedRows = 256;
constexpr double kBandedPixels = 256 * 1024;

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 1e7;
}

}  // namespace

void drawImageInBands(QPainter& painter, QPoint at, const QImage& image, const QRect& source,
                      bool shapedClip) {
    const QRect from = source.intersected(image.rect());
    if (from.isEmpty()) {
        return;
    }
    // Pixels one to one: a view of the same bits at ratio 1 (setting the ratio on a shared image
    // would copy it).
    const QImage pixels =
        image.devicePixelRatio() == 1.0
            ? image
            : QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    painter.save();
    painter.resetTransform();
    // What is left maps the painter's coordinates to the device's (a widget's offset in its window).
    const QTransform base = painter.deviceTransform();
    painter.setTransform(QTransform::fromTranslate(at.x(), at.y()) * base.inverted());
    const int band = shapedClip ? kClippedBand : kBand;
    for (int y = from.top(); y <= from.bottom(); y += band) {
        const int rows = std::min(band, from.bottom() + 1 - y);
        painter.drawImage(QPoint(0, y - from.top()), pixels, QRect(from.left(), y, from.width(), rows));
    }
    painter.restore();
}

void drawImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source,
                       bool shapedClip) {
    const QTransform device = painter.deviceTransform();
    if (image.height() > (shapedClip ? kClippedBand : kBand) && device.type() <= QTransform::TxScale &&
        device.m11() > 0 && device.m22() > 0 && whole(source.left()) && whole(source.top()) &&
        whole(source.width()) && whole(source.height())) {
        const QRectF onDevice = device.mapRect(target);
        if (whole(onDevice.left()) && whole(onDevice.top()) &&
            std::abs(onDevice.width() - source.width()) < 1e-6 &&
            std::abs(onDevice.height() - source.height()) < 1e-6) {
            drawImageInBands(painter,
                             QPoint(int(std::round(onDevice.left())), int(std::round(onDevice.top()))), image,
                             source.toRect(), shapedClip);
            return;
        }
    }
    // Anywhere else under a transform that only scales and moves (an image at a fraction of a pixel,
    // filtered), each row's pixels are blended from the same source positions whichever rows are drawn
    // with it, so clipping the draw to bands of whole device rows keeps every pixel and keeps each
    // band under the threads' threshold (a row's span, and one for each anti-aliased end).
    const QRectF onDevice = device.mapRect(target);
    if (!shapedClip && device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        onDevice.height() > kFilteredBand && onDevice.height() <= kBandedRows &&
        onDevice.width() * onDevice.height() <= kBandedPixels && std::abs(onDevice.top()) < 1e7 &&
        std::abs(onDevice.bottom()) < 1e7) {
        const QTransform world = painter.transform();
        const int first = int(std::floor(onDevice.top()));
        const int last = int(std::ceil(onDevice.bottom()));
        const int left = int(std::floor(onDevice.left()));
        const int width = int(std::ceil(onDevice.right())) - left;
        for (int y = first; y < last; y += kFilteredBand) {
            painter.save();
            // The band in whole device pixels: the clip is set where the painter's coordinates are
            // the device's, so it is exact.
            painter.resetTransform();
            painter.setTransform(painter.deviceTransform().inverted());
            painter.setClipRect(QRect(left, y, width, std::min(kFilteredBand, last - y)), Qt::IntersectClip);
            painter.setTransform(world);
            painter.drawImage(target, image, source);
            painter.restore();
        }
        return;
    }
    painter.drawImage(target, image, source);
}

}  // namespace zt::canvas
