#include "core/cosmetics/scene_still.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

void SceneStill::draw(canvas::Canvas& canvas, const QRectF& bounds,
                      const std::function<void(canvas::Canvas&)>& paint) {
    blit_.filterQuality = canvas::FilterQuality::None;
    if (!drawBaked(canvas, bounds, blit_, paint)) {
        paint(canvas);
    }
}

void SceneStill::draw(canvas::Canvas& canvas, const QRectF& bounds, double opacity, canvas::BlendMode mode,
                      const std::function<void(canvas::Canvas&, double)>& paint) {
    laid_.filterQuality = canvas::FilterQuality::None;
    laid_.blendMode = mode;
    laid_.color = canvas::Color(0xFFFFFFFF).withOpacity(std::clamp(opacity, 0.0, 1.0));
    if (!drawBaked(canvas, bounds, laid_, [&](canvas::Canvas& c) { paint(c, 1.0); })) {
        paint(canvas, opacity);
    }
}

bool SceneStill::drawBaked(canvas::Canvas& canvas, const QRectF& bounds, const canvas::Paint& lay,
                           const std::function<void(canvas::Canvas&)>& paint) {
    const QTransform m = canvas.getTransform();
    const double ratio = canvas.deviceScale();
    const double s = m.m11() * ratio;
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr || m.type() > QTransform::TxScale ||
        !(s > 0) || !(ratio > 0) || std::abs(m.m22() * ratio - s) > 1e-9 * s || bounds.isEmpty()) {
        return false;
    }
    // The local origin in device pixels, and the whole device pixels the bounds touch.
    const QPointF origin(m.dx() * ratio, m.dy() * ratio);
    const double left = std::floor(origin.x() + bounds.left() * s);
    const double top = std::floor(origin.y() + bounds.top() * s);
    const int width = int(std::ceil(origin.x() + bounds.right() * s) - left);
    const int height = int(std::ceil(origin.y() + bounds.bottom() * s) - top);
    if (!(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide)) {
        return false;
    }
    const QPointF phase(origin.x() - left, origin.y() - top);
    const bool same = !image_.isNull() && bounds == bounds_ && s == scale_ && image_.width() == width &&
                      image_.height() == height && std::abs(phase.x() - phase_.x()) < 1.0 / 512 &&
                      std::abs(phase.y() - phase_.y()) < 1.0 / 512;
    if (!same) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.fill(0);
        // The bake's canvas has the frame's device scale, and its device transform is the frame's
        // moved by whole pixels, so every draw lands on the same pixel grid.
        image.setDevicePixelRatio(ratio);
        {
            canvas::RasterCanvas c(image);
            c.translate(phase.x() / ratio, phase.y() / ratio);
            c.scale(m.m11(), m.m22());
            paint(c);
            c.end();
        }
        image.setDevicePixelRatio(1);
        image_ = std::move(image);
        bounds_ = bounds;
        scale_ = s;
        phase_ = phase;
        ++bakes_;
    }
    const QPointF corner = -phase_ / s;
    canvas.drawImageRect(image_, QRectF(0, 0, width, height),
                         QRectF(corner.x(), corner.y(), width / s, height / s), lay);
    return true;
}

}  // namespace zt::cosmetics
