#pragma once
// Ring borders drawn straight into device pixels. Where a border lands on a raster canvas under a
// plain scale and shift, what does not move is baked once per place (the device scale and the
// centre's fraction of a device pixel), and what moves is blended into an image the painter keeps, by
// loops over the pixels it touches, with the sums the canvas makes for the same draws; what must be
// rasterised anew as it moves is drawn through a canvas on that image. The image is then laid onto the
// canvas with one draw: no layer is opened and no glow batch or soft ring goes through the canvas.
//
//     if (const auto place = ringpx::placeOn(canvas, centre)) {
//         QImage still = ringpx::bake(*place, place->around(half), [&](canvas::Canvas& c) { … });
//         …
//     }
//
// Anywhere else (a recording, a turned canvas) the painter draws through the canvas as before. Any
// thread: the little remembered between calls is kept per thread.
//
// A still part that only needs to be drawn once per place and laid as one image, with no pixel loops,
// is a `PixelLayer` (pixel_layer.h); these are for painters that also blend moving parts by hand.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics::ringpx {

// Where a painter's centre lands on a raster canvas's device pixels.
struct DevicePlace {
    double scale = 0;    // device pixels per local unit
    double ratio = 1;    // the canvas's own device scale
    double logical = 1;  // the scale of the canvas's transform
    QPointF centre;      // local
    QPoint base;         // the device pixel the centre lies in
    QPointF fraction;    // the centre within that pixel, 0..1 each way

    // The same device scale, ratio and fraction of a pixel (within 1/512).
    bool sameAs(const DevicePlace& other) const;
    // A local point in device pixels, relative to `base`.
    QPointF device(QPointF local) const { return (local - centre) * scale + fraction; }
    // The device pixels (relative to `base`) that a layer bounded by the square of half side `half`
    // round the centre covers.
    QRect around(double half) const;
    // The square from the corner of `around(half)` whose side is the longer of its two.
    QRect square(double half) const;
    // The local rectangle over device rectangle `r` (relative to `base`).
    QRectF local(const QRect& r) const;
    // The local point whose device position is the middle of the part of the centre's pixel, cut in
    // `steps` × `steps`, that the centre lies in: within half a part of the centre, and one of
    // `steps` × `steps` places in a pixel, none on a pixel's edge (a part that slides is kept for
    // that few places).
    QPointF snapped(int steps) const;
};

// Where `centre` lands under transform `m` on a device of `ratio` pixels per unit: nothing unless `m`
// is a plain scale (the same both ways) and shift, or where the centre lies too far out to place.
std::optional<DevicePlace> placeUnder(const QTransform& m, double ratio, QPointF centre);
// The place on a raster canvas under a plain scale and shift; nothing on any other canvas.
std::optional<DevicePlace> placeOn(canvas::Canvas& canvas, QPointF centre);
// The same, and only where the layer of half side `half` round the centre (`around(half)`) is at
// most `maxSide` device pixels a side.
std::optional<DevicePlace> placeWithin(canvas::Canvas& canvas, QPointF centre, double half,
                                       int maxSide = 1024);

namespace detail {
template <class Place>
Place& placeItem(Place& place) {
    return place;
}
template <class Place>
Place& placeItem(std::unique_ptr<Place>& place) {
    return *place;
}
}  // namespace detail

// Of a painter's kept places (each with its `at`, most recently used last; held by value or by
// unique pointer), the one that is the same as `at`, made the most recent and given this `at` and `centre`;
// else none, and the oldest are dropped so that a new one can be added without keeping more than `keep`.
template <class Item>
auto keptPlace(std::vector<Item>& places, const DevicePlace& at, QPointF centre, size_t keep)
    -> decltype(&detail::placeItem(places.front())) {
    for (auto it = places.begin(); it != places.end(); ++it) {
        if (detail::placeItem(*it).at.sameAs(at)) {
            // The whole place, not just its centre: a place kept from another centre has another
            // base pixel, and what is laid from it is relative to the base it has now.
            detail::placeItem(*it).at = at;
            detail::placeItem(*it).at.centre = centre;
            std::rotate(it, it + 1, places.end());
            return &detail::placeItem(places.back());
        }
    }
    while (!places.empty() && places.size() >= keep) {
        places.erase(places.begin());
    }
    return nullptr;
}

// An image over device rectangle `rect` (relative to the place's base) filled with `fill`, with `draw`
// painted on it by a canvas that maps local units as the place's canvas does.
QImage bake(const DevicePlace& place, const QRect& rect, const std::function<void(canvas::Canvas&)>& draw,
            QRgb fill = 0);

// A canvas on `image` (over device rectangle `rect`, relative to the place's base) that maps local units
// as the place's canvas does; painting ends when it goes.
class PlaceCanvas {
public:
    PlaceCanvas(const DevicePlace& place, QImage& image, const QRect& rect);
    ~PlaceCanvas();
    PlaceCanvas(const PlaceCanvas&) = delete;
    PlaceCanvas& operator=(const PlaceCanvas&) = delete;
    canvas::Canvas& canvas();

private:
    QImage& image_;
    std::unique_ptr<canvas::Canvas> canvas_;
};

// The smallest rectangle of the image's pixels holding every pixel that is not clear (empty: none).
QRect usedBounds(const QImage& image);
// The smallest rectangle holding every pixel where `a` and `b` (of one size, 32 bits a pixel) differ
// (empty: none).
QRect changedBounds(const QImage& a, const QImage& b);

// `source` of `image` (whose top-left pixel is device pixel `origin`, relative to the place's base)
// laid onto the canvas one to one, with the paint's opacity and blend mode.
void drawOnPixels(canvas::Canvas& canvas, const DevicePlace& place, const QImage& image, QPoint origin,
                  const QRect& source, const canvas::Paint& paint);

// A sweep shader's colours as the canvas looks them up: entry i is the colour at i / 1023 of the turn
// from its start angle (the shader's own table).
class SweepTable {
public:
    static constexpr int kSize = 1024;
    explicit SweepTable(const canvas::Shader& sweep);
    // The colour at `turns` round from the start (wrapped into one turn), as the canvas rounds it.
    const canvas::Premul& at(double turns) const {
        double u = turns - double(std::int64_t(turns));
        if (u < 0) {
            u += 1;
        }
        return table_[size_t(std::int64_t(u * (kSize - 1) + 0.5))];
    }

private:
    std::array<canvas::Premul, kSize> table_{};
};

// A stroked circle whose sweep shader turns with it (`Border::spunRing`), laid on a raster canvas under a
// plain scale and shift. Its coverage is drawn turned, in white (the edges of a turned circle move a
// little as it turns), and each covered pixel is then coloured from the sweep's table by its angle, kept
// per place (two places), instead of the raster engine finding the angle of every pixel. The paint must
// have a sweep shader about the origin, be opaque and src-over, with no filters; `draw` answers false
// (drawing nothing) for any other paint or canvas, or a ring over 1024 device pixels a side.
class SweptRing {
public:
    SweptRing();
    ~SweptRing();
    SweptRing(SweptRing&&) noexcept;
    SweptRing& operator=(SweptRing&&) noexcept;

    // Forgets every place: the ring is of `radius`, stroked with `paint` from now on.
    void reset(const canvas::Paint& paint, double radius);
    bool draw(canvas::Canvas& canvas, QPointF centre, double turn);

    int places() const { return int(places_.size()); }
    qsizetype bytes() const;

private:
    struct Place;
    std::vector<std::unique_ptr<Place>> places_;
    std::unique_ptr<SweepTable> colours_;
    canvas::Paint coverage_;
    canvas::Paint blit_;
    double radius_ = 0;
};

// The pixels a painter draws its moving parts into, over a device rectangle relative to the place's
// base; `dirty` grows with every write, and `clear` empties what was written.
struct FramePixels {
    QImage image;
    QRect rect;
    QRect dirty;

    void reset(const QRect& deviceRect);
    void clear();
    QRgb* row(int deviceY) {
        return reinterpret_cast<QRgb*>(image.bits() + image.bytesPerLine() * (deviceY - rect.top())) -
               rect.left();
    }
};

// One glow of a glow batch added into the layer: the sprite (a 128-pixel square image) stretched over
// the quad with corners `corners` (device pixels relative to the base; texel corners (0, 0), (128, 0),
// (128, 128), (0, 128)), bilinear, times `tint`, then added as the canvas's sampled triangles add it (a
// white sprite with clear edges is sampled in floats, so a byte whose sum falls within float error of
// half a level may land one level from the canvas's).
void addGlow(FramePixels& layer, const QImage& sprite, const std::array<QPointF, 4>& corners,
             const canvas::Premul& tint);

// The corners GlowBatch gives the glow at `centre` (local) of `radius`, `stretch` times longer along
// its turned x axis, in device pixels of the place as its rasteriser snaps them.
std::array<QPointF, 4> glowCorners(const DevicePlace& place, QPointF centre, double radius, double angle,
                                   double stretch);

namespace testing {
// Whether `addGlow` adds its rows eight pixels at a time (on by default where the processor has AVX2, never
// while `setPlainLanes` forces the plain twins; the bytes are those of four at a time either way). Tests
// switch it to compare the two.
bool& wideGlowRows();
}  // namespace testing

}  // namespace zt::cosmetics::ringpx
