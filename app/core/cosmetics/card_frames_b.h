#pragma once
// The painter of one card frame pass, and the baking kit the frame files share: the resolution of
// baked images, recording a drawing into a picture, the one-image bake and the band bake that keeps
// only the card's border strips, the cache key of frames that keep their layout in themselves, the
// rim walker and the keep-clear tests.
//
//     CardFramePainter painter;            // one per pass, remade at every build of the view
//     painter.art = art; painter.front = true; painter.clock = &clock; painter.animating = true;
//     painter.paint(canvas, passSize);     // the card plus 10 px on every side
//
// Helpers that several frame files have under one name live in a namespace named after their file
// (`frames_a::Baked` is the band baker, `frames_b::Baked` the one-image bake). Baking rasterises
// synchronously, at `bakeRatio()` device pixels per logical pixel. A frame and its painter belong to
// one thread at a time: the UI thread, or a worker baking a frame no one else holds yet.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/card_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/picture.h"

namespace zt {
class CosmeticClock;
}

namespace zt::cosmetics {

// One pass of one card frame.
class CardFramePainter {
public:
    std::shared_ptr<CardArt> art;
    bool front = false;
    const CosmeticClock* clock = nullptr;  // its value is the time while animating
    bool animating = false;
    QColor surface;
    double radius = 0;
    KeepClear keepClear;

    // Paints the pass into a canvas of `size` (the card plus 10 px on every side): nothing at 20 px
    // or less either way; the card's shape is made again only when that size changes; the canvas is
    // moved to the card's corner and, for a frame that `usesLayerOn` the card, wrapped in a layer
    // over the whole pass.
    void paint(canvas::Canvas& canvas, QSizeF size);
    // The same at time `t` (reads no clock, so a copy of the painter may draw on a worker).
    void paintAt(canvas::Canvas& canvas, QSizeF size, double t);
    // True when the art (by identity), the pass, the animating flag, the surface, the radius, the
    // keep-clear rects (by value) or the clock (by identity) differ, tested in that order.
    bool shouldRepaint(const CardFramePainter& old) const;
    const std::optional<CardShape>& shape() const { return shape_; }

private:
    std::optional<CardShape> shape_;
};

using CardDraw = std::function<void(canvas::Canvas&)>;

// The border band of a card baked as up to four strips (top and bottom across the whole width, the
// sides between them), or as one image of the whole card and its 10 px margin when the strips would
// meet. Whatever a drawing puts in the middle of the card is dropped.
class BandBaker {
public:
    // When the single image is used, and whether its edges are snapped to device pixels.
    enum class Whole {
        topAndBottomMeet,  // 2 × bandTop ≥ h − 2; the image is not snapped
        anyBandsMeet,      // also when 2 × bandSide ≥ w − 2; snapped like the strips
    };
    struct Tile {
        QRectF rect;  // card coordinates
        QImage image;
        std::vector<QRect> covered;  // the image's pixels that are not clear, in runs
        bool byRuns = false;         // laid one to one, drawn as its runs (false: mostly covered)
    };

    explicit BandBaker(Whole whole);

    // Releases the tiles it had and bakes `draw` anew; `ratio` defaults to `bakeRatio()`. Strip edges
    // sit on device-pixel lines; a strip under one device pixel is left out. `draw` is recorded once,
    // on this thread; every strip but the first is rasterised on the application's thread pool while
    // this thread rasterises the first (a drawing with text, all here), and the call returns with all.
    void bake(const CardShape& shape, const CardDraw& draw, double bandTop, double bandSide,
              std::optional<double> ratio = std::nullopt);
    // Each tile into its rectangle, without anti-aliasing, filtered at medium quality (laid one to one,
    // only the runs of pixels it covers).
    void draw(canvas::Canvas& canvas) const;
    void dispose();
    const std::vector<Tile>& tiles() const { return tiles_; }

private:
    Whole whole_;
    std::vector<Tile> tiles_;
    canvas::Paint paint_;
};

// Where a card lands on the device pixels of a raster canvas under a plain scale and shift: the area
// of the card and 12 px round it, on whole device pixels.
struct CardPlace {
    static constexpr int kMaxSide = 4096;

    double scale = 0;     // device pixels per card unit
    double device = 1;    // the canvas's own device scale
    double logicalX = 1;  // the scale of the canvas's transform
    double logicalY = 1;
    QSizeF card;
    QPoint corner;  // the area's top-left device pixel
    QPointF phase;  // the card's corner from the area's, device pixels
    QSize size;     // of the area, device pixels

    // The place on a raster canvas under a plain, even scale and shift; none on any other canvas or
    // for an area over kMaxSide pixels a side.
    static std::optional<CardPlace> on(canvas::Canvas& canvas, const CardShape& shape);
    // The same scale, card size and fraction of a device pixel (within 1/512).
    bool sameAs(const CardPlace& other) const;
    // A card point in device pixels of the area (its top-left pixel spans 0..1).
    QPointF toDevice(QPointF local) const { return phase + local * scale; }
    // A clear image of the area's pixels `pixels` (the whole area by default) with `draw` painted on
    // it in card coordinates by a canvas that maps them as the place's canvas does.
    QImage paint(const CardDraw& draw, std::optional<QRect> pixels = std::nullopt) const;
    // The area's pixels that hold `bounds` (card coordinates), within the area.
    QRect pixelsOf(const QRectF& bounds) const;
    // Draws through `draw` (called with the canvas) with the canvas moved to device pixels one to one
    // (units are pixels of the area: (0, 0) is its top-left corner).
    template <class Draw>
    void onPixels(canvas::Canvas& canvas, const Draw& draw) const {
        toPixels(canvas);
        draw(canvas);
        canvas.restore();
    }
    // Saves the canvas and moves it to device pixels one to one, as `onPixels` draws.
    void toPixels(canvas::Canvas& canvas) const;
};

// A still drawing of a card laid on the device pixels of the raster canvas it lands on. It is painted
// once per place (`CardPlace`) on a canvas set up as the destination is, so every routine that sizes
// by the canvas makes the very pixels it would make there; only the pixels it covers are kept, as
// tiles (in blocks of rows, split where a wide run of columns is clear), and each frame lays them one
// to one with an opacity and blend mode, as drawing the image of the whole drawing would. Up to two
// places are kept, the least recently used going first. Where there is no place (a recording, which
// may be played back at another scale, or a turned, skewed or unevenly scaled canvas) it answers
// false and draws nothing. One object is drawn by one thread at a time.
class PlacedStill {
public:
    static constexpr int kPlaces = 2;

    // Forgets every place (the drawing changed).
    void reset();
    // The drawing at `opacity` (0..1, as an 8-bit alpha) laid with `mode`; `paint` paints it, in card
    // coordinates on a clear image, when this place has none yet. A drawing that lies within `bounds`
    // (card coordinates) is painted over those pixels alone.
    // (`paint` is taken by reference: a frame's call makes no function object.)
    template <class Paint>
    bool draw(canvas::Canvas& canvas, const CardShape& shape, double opacity, canvas::BlendMode mode,
              const Paint& paint, std::optional<QRectF> bounds = std::nullopt) {
        return drawWith(canvas, shape, opacity, mode, CardDraw(std::cref(paint)), bounds);
    }

    int places() const { return int(places_.size()); }
    qsizetype bytes() const;

private:
    bool drawWith(canvas::Canvas& canvas, const CardShape& shape, double opacity, canvas::BlendMode mode,
                  const CardDraw& paint, std::optional<QRectF> bounds);

    struct Tile {
        QPoint at;  // device pixels from the area's corner
        QImage image;
    };
    struct Place {
        CardPlace at;
        std::vector<Tile> tiles;
    };

    std::vector<Place> places_;  // most recent last
    canvas::Paint blit_;
};

// Same length and pairwise equal rects.
bool sameRects(const std::vector<QRectF>& a, const std::vector<QRectF>& b);

namespace frames_b {

// The device pixel ratio of the application's first window (2 without one), within 1..3; on a
// worker the one its bake was handed (`PictureImages::WorkerRatio`).
double bakeRatio();
double bakeRatio(std::optional<double> windowRatio);

// `draw` recorded on a fresh canvas without bounds.
canvas::Picture record(const CardDraw& draw);

// The whole card and a 12 px margin baked into one image at `ratio`.
class Baked {
public:
    Baked(const CardShape& shape, const CardDraw& draw, double ratio);

    // The image into `dst` with the caller's paint.
    void draw(canvas::Canvas& canvas, const canvas::Paint& paint) const;
    void dispose();

    double ratio;
    QImage image;
    QRectF src;  // pixels
    QRectF dst;  // card coordinates
};

// The layout key of a card frame: size, radius, surface and a copy of the keep-clear rects.
class CardLayoutKey {
public:
    // True, with the shape's key recorded, when any of them differs (the first call always).
    bool stale(const CardShape& shape);

private:
    std::optional<QSizeF> size_;
    double radius_ = -1;
    std::optional<QColor> surface_;
    std::vector<QRectF> keepClear_;
};

// A card art that keeps its layout key in itself.
class CardCache : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    // As CardLayoutKey::stale.
    bool stale(const CardShape& shape) { return key_.stale(shape); }

private:
    CardLayoutKey key_;
};

// An arc-length walker round a card's rounded rectangle, clockwise on screen from where the path's
// rounded rectangle begins; (−dy, dx) of a direction points into the card.
class Rim {
public:
    explicit Rim(const canvas::RRect& rrect);

    double length = 0;

    // d wrapped into [0, length).
    double wrap(double d) const;
    canvas::Tangent tangentAt(double d) const;
    QPointF at(double d) const { return tangentAt(d).position; }
    QPointF tangent(double d) const { return tangentAt(d).vector; }
    // The point `depth` inside the outline at d (outside for a negative depth).
    QPointF inward(double d, double depth) const;
    // The first sample (every `step`) closest to the point; 0 without samples.
    double nearest(QPointF point, double step = 1) const;
    // The outline from `from` to `to`, in one piece across the start.
    canvas::Path extract(double from, double to) const;

private:
    std::optional<canvas::PathMetric> metric_;
};

// Inside or on the ellipse inscribed in some keep-clear rect grown by `pad`.
bool inClear(const CardShape& shape, QPointF point, double pad);
// The card grown by 12 px less the ovals of the keep-clear rects grown by `pad`.
canvas::Path clearArea(const CardShape& shape, double pad);

}  // namespace frames_b

}  // namespace zt::cosmetics
