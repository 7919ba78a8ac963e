/*
 * Keeps a drawing as device-pixel images, one per place, and blits the matching one. draw finds
 * the canvas's place, paints an image if none is kept there, then lays it at the asked opacity.
 * Opacity and blend mode stay out of the image, so fades reuse it.
 */
#include "core/cosmetics/borders/pixel_layer.h"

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
    const std::optional<ringpx::DevicePlace> at = ringpx::placeOn(canvas, centre);
    if (!at) {
        return false;
    }
    const QRect rect = at->square(half_);
    if (!(rect.width() >= 1 && rect.width() <= kMaxSide)) {
        return false;
    }
    Place* place = ringpx::keptPlace(places_, *at, centre, kPlaces);
    if (place == nullptr) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        image.setDevicePixelRatio(at->ratio);
        {
            // Puts the drawing's origin at its sub-pixel position inside the image; the division
            // by ratio undoes the scaling the image's pixel ratio brings.
            canvas::RasterCanvas c(image);
            c.translate((at->fraction.x() - rect.left()) / at->ratio,
                        (at->fraction.y() - rect.top()) / at->ratio);
            c.scale(at->logical, at->logical);
            paint(c);
            c.end();
        }
        image.setDevicePixelRatio(1.0);
        places_.push_back(Place{*at, rect.topLeft(), std::move(image)});
        place = &places_.back();
    }
    blit_.color = canvas::Color(0xFFFFFFFFu).withOpacity(opacity);
    blit_.blendMode = mode;
    // Fully faded still counts as drawn, since false would send the caller to its vector fallback.
    if (blit_.color.alpha() == 0) {
        return true;
    }
    ringpx::drawOnPixels(canvas, place->at, place->image, place->origin, place->image.rect(), blit_);
    return true;
}

}  // namespace zt::cosmetics
