/*
 * Keeps a still picture as an image and lays it on the canvas pixel for pixel, painting it again
 * when the bounds or the mapping no longer fit. The public methods set up the paint that lays the
 * image and try the baked way first; when that returns false they run the painter straight on the
 * canvas. Both baked ways share one image and its key of bounds, scale and phase, so an object
 * holds one picture at a time.
 */
#include "core/cosmetics/scene_still.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

// The canvas's mapping where a kept image can be laid on it pixel for pixel: a raster canvas that only
// moves and scales, alike on both axes.
struct PlainMapping {
    QTransform m;
    double ratio = 1;  // the device's pixel ratio
    double s = 1;      // device pixels per local unit
};

// Gives nothing for empty bounds or a canvas that cannot take the image pixel for pixel. As the
// axes scale alike, `m11` stands for both: a scale of 1.5 on a device of ratio 2 gives s = 3.
std::optional<PlainMapping> plainMappingOf(canvas::Canvas& canvas, const QRectF& bounds) {
    const QTransform m = canvas.getTransform();
    const double ratio = canvas.deviceScale();
    const double s = m.m11() * ratio;
    if (!handLaidDevice(canvas, {.evenScale = true, .withinReach = false}) || bounds.isEmpty()) {
        return std::nullopt;
    }
    return PlainMapping{m, ratio, s};
}

}  // namespace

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
    // Baked at 1 and dimmed when laid, so a new opacity does not bake again. The fallback gets the
    // opacity as it was passed, not clamped.
    if (!drawBaked(canvas, bounds, laid_, [&](canvas::Canvas& c) { paint(c, 1.0); })) {
        paint(canvas, opacity);
    }
}

void SceneStill::drawNear(canvas::Canvas& canvas, const QRectF& bounds, double opacity,
                          canvas::BlendMode mode, const std::function<void(canvas::Canvas&, double)>& paint) {
    laid_.filterQuality = canvas::FilterQuality::None;
    laid_.blendMode = mode;
    laid_.color = canvas::Color(0xFFFFFFFF).withOpacity(std::clamp(opacity, 0.0, 1.0));
    if (!drawBakedNear(canvas, bounds, laid_, [&](canvas::Canvas& c) { paint(c, 1.0); })) {
        paint(canvas, opacity);
    }
}

bool SceneStill::drawBakedNear(canvas::Canvas& canvas, const QRectF& bounds, const canvas::Paint& lay,
                               const std::function<void(canvas::Canvas&)>& paint) {
    const std::optional<PlainMapping> plain = plainMappingOf(canvas, bounds);
    if (!plain) {
        return false;
    }
    const QTransform& m = plain->m;
    const double ratio = plain->ratio, s = plain->s;
    // The bounds' corner in device pixels now.
    const QPointF corner(m.dx() * ratio + bounds.left() * s, m.dy() * ratio + bounds.top() * s);
    // Far-off, infinite and NaN corners end here, before they are rounded to whole pixels.
    if (!(std::abs(corner.x()) < 1e7 && std::abs(corner.y()) < 1e7)) {
        return false;
    }
    // The width of a moving rectangle may differ in its last bits from place to place, and an
    // exact test would bake again for that noise. The place itself is left out of the comparison.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    const bool same = !image_.isNull() && s == scale_ && near(bounds.width(), bounds_.width()) &&
                      near(bounds.height(), bounds_.height());
    if (!same) {
        // Baked with the corner on a pixel's corner, whatever place it was first drawn at, so that a
        // frame's pixels do not depend on the frames before it.
        const int width = int(std::ceil(bounds.width() * s));
        const int height = int(std::ceil(bounds.height() * s));
        if (!(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide)) {
            return false;
        }
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.fill(0);
        image.setDevicePixelRatio(ratio);
        {
            canvas::RasterCanvas c(image);
            // A local point p lands at (p − corner) × scale, which puts the bounds' corner on the
            // image's corner.
            c.scale(m.m11(), m.m22());
            c.translate(-bounds.left(), -bounds.top());
            paint(c);
            c.end();
        }
        image.setDevicePixelRatio(1);
        image_ = std::move(image);
        bounds_ = bounds;
        scale_ = s;
        phase_ = QPointF();
        ++bakes_;
    }
    // A corner at 41.3 is laid at 41. The next line takes that back to local units: with dx = 10,
    // ratio 2 and s = 3 it gives (41 − 20) / 3 = 7, which the canvas maps to 41 again.
    const QPointF at(std::round(corner.x()), std::round(corner.y()));
    const QPointF local((at.x() - m.dx() * ratio) / s, (at.y() - m.dy() * ratio) / s);
    canvas.drawImageRect(image_, QRectF(0, 0, image_.width(), image_.height()),
                         QRectF(local.x(), local.y(), image_.width() / s, image_.height() / s), lay);
    return true;
}

bool SceneStill::drawBaked(canvas::Canvas& canvas, const QRectF& bounds, const canvas::Paint& lay,
                           const std::function<void(canvas::Canvas&)>& paint) {
    const std::optional<PlainMapping> plain = plainMappingOf(canvas, bounds);
    if (!plain) {
        return false;
    }
    const QTransform& m = plain->m;
    const double ratio = plain->ratio, s = plain->s;
    // The local origin in device pixels, and the whole device pixels the bounds touch.
    const QPointF origin(m.dx() * ratio, m.dy() * ratio);
    // With the origin at 10.25 and bounds from 4 device pixels before it to 4 after, left is 6,
    // the width is 15 − 6 = 9 and the phase is 4.25.
    const double left = std::floor(origin.x() + bounds.left() * s);
    const double top = std::floor(origin.y() + bounds.top() * s);
    const int width = int(std::ceil(origin.x() + bounds.right() * s) - left);
    const int height = int(std::ceil(origin.y() + bounds.bottom() * s) - top);
    if (!(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide)) {
        return false;
    }
    const QPointF phase(origin.x() - left, origin.y() - top);
    // A canvas moved by whole pixels keeps its phase and so its image, and a drift under 1/512 of
    // a pixel is let pass too.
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
            // The phase is in device pixels and the canvas counts logical ones, hence the
            // division. The move comes before the scale so that it is not scaled itself.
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
    // Takes the phase the image was baked at, not this frame's. In the example above the corner
    // lies 4.25 pixels before the origin at 10.25, which is pixel 6.
    const QPointF corner = -phase_ / s;
    canvas.drawImageRect(image_, QRectF(0, 0, width, height),
                         QRectF(corner.x(), corner.y(), width / s, height / s), lay);
    return true;
}

}  // namespace zt::cosmetics
