#include "core/cosmetics/borders/pixel_layer.h"

#include <algorithm>
#include <cmath>

#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

void PixelLayer::reset(double half) {
    half_ = half;
    places_.clear();
}

qsizetype PixelLayer::bytes() const {
    qsizetype total = 0;
    for (const Place& p : places_) {
        total += p.image.sizeInBytes();
    }
    return total;
}

bool PixelLayer::draw(canvas::Canvas& canvas, QPointF centre, double opacity,
                      const std::function<void(canvas::Canvas&)>& paint, canvas::BlendMode mode) {
    // Only a raster canvas: a recording may be played back at another scale.
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const QTransform m = canvas.getTransform();
    const double device = canvas.deviceScale();
    const double s = m.m11() * device;
    // Only a plain scale and shift keeps the image's pixels on the device's.
    if (m.type() > QTransform::TxScale || !(s > 0) || !(device > 0) ||
        std::abs(m.m22() * device - s) > 1e-9 * s) {
        return false;
    }
    const QPointF at = m.map(centre) * device;
    const double reach = half_ * s;
    const double left = std::floor(at.x() - reach);
    const double top = std::floor(at.y() - reach);
    const int side = int(std::ceil(std::max(at.x() + reach - left, at.y() + reach - top)));
    if (!(side >= 1 && side <= kMaxSide)) {
        return false;
    }
    const QPointF phase(at.x() - left, at.y() - top);
    auto same = [&](const Place& p) {
        return p.scale == s && p.device == device && std::abs(p.phase.x() - phase.x()) < 1.0 / 512 &&
               std::abs(p.phase.y() - phase.y()) < 1.0 / 512;
    };
    auto it = std::find_if(places_.begin(), places_.end(), same);
    if (it == places_.end()) {
        if (int(places_.size()) >= kPlaces) {
            places_.erase(places_.begin());
        }
        Place place{s, device, phase, QImage(side, side, QImage::Format_ARGB32_Premultiplied)};
        place.image.fill(0);
        place.image.setDevicePixelRatio(device);
        {
            canvas::RasterCanvas c(place.image);
            c.translate(phase.x() / device, phase.y() / device);
            c.scale(m.m11(), m.m22());
            paint(c);
            c.end();
        }
        place.image.setDevicePixelRatio(1.0);
        places_.push_back(std::move(place));
        it = places_.end() - 1;
    } else if (it + 1 != places_.end()) {
        std::rotate(it, it + 1, places_.end());
        it = places_.end() - 1;
    }
    blit_.color = canvas::Color(0xFFFFFFFFu).withOpacity(opacity);
    blit_.blendMode = mode;
    if (blit_.color.alpha() == 0) {
        return true;
    }
    const double n = it->image.width();
    const QPointF corner = centre - it->phase / s;
    canvas.drawImageRect(it->image, QRectF(0, 0, n, n), QRectF(corner.x(), corner.y(), n / s, n / s), blit_);
    return true;
}

}  // namespace zt::cosmetics
