#pragma once
// The butterflies scene's wings composed per pixel instead of replayed as pictures: a wing's picture
// is some twenty fills under a clip to its curved outline, and the raster engine's set-up, span
// clipping and cell sorting for each of them, at a new tilt every frame, was most of the scene's time.
// Here each fill of the flat species' pictures (`Species::shapes`) is mapped by the wing's transform,
// its area coverage taken as the engine takes it (points on 64ths of a pixel, ⌊256 × area⌋), scaled by
// the clip's coverage as the engine scales a span by its clip's, coloured by its solid colour or its
// gradient's table at the pixel centre, and blended source-over in the engine's byte arithmetic into
// one image over the card, which is laid on the canvas before a body is drawn and at the end. The
// pixels are those of replaying the pictures within a few levels of rounding.
//
//     if (pixels.begin(canvas, area)) {
//         pixels.wing(species, hind, top, wingToCard, shade, sheen, sheenOpacity);
//         pixels.end(canvas);                  // before any other draw, and at the end
//     }
//
// Only a raster canvas whose mapping is a plain scale and shift takes it; `begin` is false on any
// other and the caller replays the pictures. Kept: the image over the card's device pixels (4 bytes a
// pixel) and per-row scratch; per-frame work allocates nothing once sized. One object per scene.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <utility>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/butterflies/butterfly_species.h"
#include "libs/canvas/polygon_coverage.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics::butterflies {

class WingPixels {
public:
    // Starts composing over `bounds` (canvas units); false, with nothing to do, on a canvas that
    // cannot take the image.
    bool begin(canvas::Canvas& canvas, const QRectF& bounds);
    bool open() const { return open_; }
    // One wing of `species` as `ButterfliesScene` draws it: its picture (hind or fore, upper side or
    // underside) under `local` (wing units to canvas units), then its outline filled in `shade`
    // (premultiplied by its alpha; skipped when clear) and in `sheen` at `sheenOpacity` (skipped at 0).
    void wing(const Species& species, bool hind, bool top, const QTransform& local, canvas::Color shade,
              const GradientSpec* sheen, double sheenOpacity);
    // A shape of one solid colour, filled as the canvas fills `path` (its own units) under `local` (to
    // canvas units), composed in turn with the wings. False, with nothing composed, where it reaches the
    // canvas's last device column (see `reachesRightSide`): the caller lays and draws it through the canvas.
    bool solid(const canvas::Path& path, const QTransform& local, canvas::Color colour);
    // Whether the wing under `local` reaches the canvas's last device column: the raster engine folds
    // what lies beyond it into that column, so such a wing is replayed (after `lay`).
    bool reachesRightSide(const Species& species, bool hind, const QTransform& local) const;
    // Lays what was composed since the last call on the canvas given to `begin` and clears it.
    void lay(canvas::Canvas& canvas);
    // `lay`, then closes the pass.
    void end(canvas::Canvas& canvas);

    qsizetype bytes() const { return image_.sizeInBytes(); }

    // The raster engine's coverage of a span under an anti-aliased clip of coverage `clip`.
    static quint32 clipped(quint32 coverage, quint32 clip) {
        const quint32 x = coverage * clip;
        return (x + (x >> 8) + 0x80) >> 8;
    }

private:
    // Fills the polygons (wing units) mapped by `toDevice` over `limit` (image pixels), under the
    // wing's clip when `clip`: a solid premultiplied colour (none when 0), then `shade`'s table (at
    // its `opacity`, 0..255) at the gradient position of each pixel centre, each blended as a fill
    // of its own.
    struct Shade {
        const quint32* table = nullptr;
        bool radial = false;
        // Pixel centre (image pixels) to gradient space: u = ux·x + uy·y + u0, v likewise.
        double ux = 0, uy = 0, u0 = 0, vx = 0, vy = 0, v0 = 0;
        quint32 opacity = 255;
    };
    void fill(const std::vector<std::vector<QPointF>>& polygons, const QTransform& toDevice,
              const QRect& limit, bool clip, bool evenOdd, quint32 solid, const Shade* shade);
    Shade shadeOf(const GradientSpec& gradient, const QTransform& toDevice, double opacity) const;
    void clipTo(const canvas::Path& outline, const QTransform& toDevice);

    bool open_ = false;
    QImage image_;
    QPoint origin_;         // the image's top-left device pixel
    QTransform device_;     // canvas units to image pixels
    QRect area_;            // the image's pixels in use
    double rightSide_ = 0;  // the canvas's last device column, image pixels
    QRect dirty_;           // pixels drawn since the last lay
    canvas::PolygonCoverage coverage_;
    std::vector<quint8> row_;
    std::vector<QPointF> mapped_;
    std::vector<QPointF> flat_;
    std::vector<size_t> starts_;
    std::vector<std::vector<QPointF>> contours_;  // a solid shape's flattened contours
    QRect clipRect_;            // the clip mask's rows and the outline's whole width (image pixels)
    QRect clipBox_;             // the part of it within the image
    std::vector<quint8> clip_;  // the wing outline's coverage over clipRect_
    std::vector<std::pair<int, int>> clipReach_;  // per row of clipRect_, the columns it covers
};

}  // namespace zt::cosmetics::butterflies
