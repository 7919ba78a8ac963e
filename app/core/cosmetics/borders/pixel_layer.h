#pragma once
// A part of a border that does not change from frame to frame (or only fades as a whole), painted
// once into an image laid on the device pixels of the canvas it lands on and drawn from there as one
// image each frame.
//
//     glow_.reset(reach);                                              // in build
//     if (!glow_.draw(canvas, centre, opacity, [&](canvas::Canvas& c) { … about the origin … })) {
//         … draw it as vectors …                                       // a turned canvas
//     }
//
// Unlike `StillLayer`, which records a picture and plays it back, the drawing runs straight on a
// canvas with the destination's device scale and transform, moved by whole device pixels, so every
// routine that sizes by the canvas (soft rings, glows, strokes) makes the very pixels it would have
// made there; composing that image over the destination is src-over of the same pixels. Up to four
// places (device scale and sub-pixel phase) are kept, the least recently used going first. A canvas
// other than a raster one (a recording may be played back at another scale), a turned, skewed or
// unevenly scaled canvas, or an image over 1024 pixels a side, answers false and draws nothing.
// One object is drawn by one thread at a time (each painter object owns its layers).

#include <QImage>
#include <QPointF>
#include <functional>
#include <vector>

#include "core/cosmetics/borders/ring_pixels.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class PixelLayer {
public:
    static constexpr int kPlaces = 4;
    static constexpr int kMaxSide = 1024;

    // Forgets every image; the drawing reaches at most `half` from the origin from now on.
    void reset(double half);
    // The drawing at `opacity` (0..1, as an 8-bit alpha) with its origin at `centre`, laid with
    // `mode`; false (nothing drawn) when the canvas cannot take it as an image. `paint` paints the
    // drawing (on a clear image, so in any blend mode it means) when this place has no image yet.
    bool draw(canvas::Canvas& canvas, QPointF centre, double opacity,
              const std::function<void(canvas::Canvas&)>& paint,
              canvas::BlendMode mode = canvas::BlendMode::SrcOver);

    int images() const { return int(places_.size()); }
    qsizetype bytes() const;

private:
    struct Place {
        ringpx::DevicePlace at;
        QPoint origin;  // the image's top-left pixel, relative to the place's base
        QImage image;
    };

    double half_ = 0;
    std::vector<Place> places_;  // most recent last
    canvas::Paint blit_;
};

}  // namespace zt::cosmetics
