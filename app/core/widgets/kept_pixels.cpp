#include "core/widgets/kept_pixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <cmath>

#include "libs/canvas/image_bands.h"

namespace zt {

KeptPixels::KeptPixels(std::int64_t budgetBytes) : images_(256, budgetBytes), seen_(512), pieces_(512) {}

void KeptPixels::paint(QPainter& painter, const QRectF& extent, quint64 look,
                       const std::function<void(QPainter&)>& draw, std::optional<quint64> placeless) {
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(extent);
    const QPaintEngine* engine = painter.paintEngine();
    // Kept only where an image laid one to one blends as the piece would: a raster device under a
    // plain scale and shift, painted over at full opacity.
    if (!keeping_ || engine == nullptr || engine->type() != QPaintEngine::Raster ||
        device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0 ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !(onDevice.width() >= 1) || !(onDevice.height() >= 1) ||
        !(onDevice.width() * onDevice.height() < 4e6) || !(std::abs(onDevice.left()) < 1e6) ||
        !(std::abs(onDevice.top()) < 1e6)) {
        draw(painter);
        return;
    }
    // A pixel's margin round the extent holds the anti-aliased edges; the image's pixels depend only on
    // where the extent falls within its first device pixel.
    const QPoint origin(int(std::floor(onDevice.left())) - 1, int(std::floor(onDevice.top())) - 1);
    const QPointF phase = onDevice.topLeft() - QPointF(origin);
    const Key key{look, extent.width(), extent.height(), device.m11(), device.m22(), phase.x(), phase.y()};
    const QImage* image = images_.find(key);
    if (image == nullptr) {
        // A piece new at this size and scale is baked at once; one seen before, at a place it was not
        // seen at, waits for its second paint there.
        bool fresh = false;
        if (placeless) {
            const Piece piece{*placeless, extent.width(), extent.height(), device.m11(), device.m22()};
            fresh = pieces_.find(piece) == nullptr;
            if (fresh)
                pieces_.insert(piece, true);
        }
        if (!fresh && seen_.find(key) == nullptr) {
            seen_.insert(key, true);
            draw(painter);
            return;
        }
        QImage baked(int(std::ceil(onDevice.right())) - origin.x() + 1,
                     int(std::ceil(onDevice.bottom())) - origin.y() + 1, QImage::Format_ARGB32_Premultiplied);
        baked.fill(Qt::transparent);
        {
            QPainter p(&baked);
            p.setRenderHints(painter.renderHints());
            p.setFont(painter.font());
            p.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
            draw(p);
        }
        ++bakes_;
        const std::int64_t bytes = baked.sizeInBytes();
        image = &images_.insert(key, std::move(baked), bytes);
    }
    ++laid_;
    canvas::drawImageInBands(painter, origin, *image);
}

}  // namespace zt
