#pragma once
// Rings coloured by a sweep shader that spins while the ring stays put (a spectrum turning round the
// avatar, caustics drifting in a band of water), laid straight into device pixels. Where the rings land
// on a raster canvas under a plain scale and shift, each ring's coverage and each covered pixel's angle
// are found once per place (the device scale and the centre's fraction of a device pixel); a frame then
// only looks each pixel's colour up in the shader's table at its turned angle and blends it in with the
// engine's byte arithmetic, in layer order, and lays the result over the pixels the rings cover (in
// bands of rows short enough that the engine blends them on the calling thread).
//
//     rings_.reset(half, {{[&](canvas::Canvas& c) { c.drawCircle({}, ring, white); }, sweep}});  // build
//     const double turns[] = {t / 12};
//     const float alphas[] = {1};
//     if (!rings_.draw(canvas, centre, turns, alphas)) { … spin the rings on the canvas … }
//
// A layer paints its ring about the origin in opaque white (its coverage, whatever the ring is: a stroke,
// a soft ring's mesh); it is coloured by its sweep, turned clockwise by its turn, at its opacity. A
// stroked ring that turns is filled each frame from its outline (flattened once per place, filled by hand,
// no gradient), since its edge pixels follow the turn. Layers that add (plus) come after those laid
// over (src-over); where the ones laid over leave a pixel less than opaque, what is added goes into a
// second image added onto the canvas, so it lands on what is there as it would have. A place keeps
// its images (one, two with additive layers), a mask per turning stroke, and 6 bytes and one per layer for
// each covered pixel. Anywhere else (a recording, a turned canvas, an image over 1024 pixels a side, a
// turning stroke at most a device pixel wide, which the engine lays as a hairline) `draw` answers false
// and draws nothing. Two places are kept, the least recently used going first. One
// object is drawn by one thread at a time (each painter object owns its rings).

#include <QImage>
#include <QPointF>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/polygon_coverage.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

class SpunRingPixels {
public:
    static constexpr int kMaxLayers = 3;
    static constexpr int kPlaces = 2;
    static constexpr int kMaxSide = 1024;

    struct Layer {
        Layer(std::function<void(canvas::Canvas&)> ring, std::shared_ptr<const canvas::Shader> colours,
              bool adds = false)
            : paint(std::move(ring)), sweep(std::move(colours)), additive(adds) {}
        // A stroke of `stroke` along the circle of `radius`, turning its shape (below); `ring` paints it.
        static Layer turningStroke(std::function<void(canvas::Canvas&)> ring,
                                   std::shared_ptr<const canvas::Shader> colours, double radius,
                                   const canvas::Paint& stroke) {
            Layer layer(std::move(ring), std::move(colours));
            layer.strokeRadius = radius;
            layer.stroke = stroke;
            return layer;
        }

        std::function<void(canvas::Canvas&)> paint;   // the ring about the origin, opaque white
        std::shared_ptr<const canvas::Shader> sweep;  // its colours
        bool additive = false;                        // plus, else src-over
        // A stroked circle of this radius (with `stroke`'s width, cap and join) turns its shape with the
        // canvas: the engine flattens the stroke's edges where they lie on the turned canvas, so its edge
        // pixels change with the turn. Such a layer's coverage is filled anew each frame from the
        // stroke's outline, made once per place as the engine makes it, turned with the layer. The stroke
        // is anti-aliased.
        double strokeRadius = 0;
        canvas::Paint stroke;
    };

    SpunRingPixels();
    ~SpunRingPixels();
    SpunRingPixels(const SpunRingPixels&) = delete;
    SpunRingPixels& operator=(const SpunRingPixels&) = delete;

    // Forgets every place; the rings reach at most `half` from the origin from now on. At most
    // `kMaxLayers` layers, the additive ones last.
    void reset(double half, std::vector<Layer> layers);
    // Layer i turned by `turns[i]` of a full turn at opacity `alphas[i]` (0..1) about `centre`; false
    // (nothing drawn) when the canvas cannot take it. One entry per layer in each span.
    bool draw(canvas::Canvas& canvas, QPointF centre, std::span<const double> turns,
              std::span<const float> alphas);

    // Whether the rings are drawn onto clear pixels (a layer of their own; off by default). An added
    // turning stroke that covers part of a pixel the layers below leave translucent lands on what is
    // beneath as the engine adds it only if what is beneath is known: on clear pixels it is blended with
    // what the layers below left; otherwise it is added over what is there, which differs where the sum
    // saturates.
    void setClearGround(bool clear) { clearGround_ = clear; }

    int places() const { return int(places_.size()); }
    qsizetype bytes() const;

private:
    struct Place;
    Place* placeFor(canvas::Canvas& canvas, QPointF centre);

    double half_ = 0;
    std::vector<Layer> layers_;
    int overLayers_ = 0;
    // Per layer, the sweep's colours as the canvas looks them up, premultiplied.
    std::vector<std::array<quint32, 1024>> tables_;
    std::vector<std::unique_ptr<Place>> places_;  // most recent last
    canvas::Paint overPaint_;
    canvas::Paint plusPaint_;
    bool clearGround_ = false;
    // A turning stroke's points this frame and their coverage (reused from frame to frame).
    std::vector<QPointF> turned_;
    canvas::PolygonCoverage coverage_;
};

}  // namespace zt::cosmetics
