#pragma once
// Images laid onto device pixels one to one, without QPainter's hand-off to its worker threads.
//
// QPainter hands a draw of more than about 96 rows to its worker threads and waits for them. For the
// layers and frames drawn many times a frame (a decoration's frame, a bubble's layers, a card's
// scene), waking them costs more than the blending they do, on the thread that draws. Where an image's
// pixels land on whole device pixels one to one, these draw it in bands of 64 rows instead: every
// pixel is blended as by one draw. A draw of up to 256 rows filtered between pixels under a transform
// that only scales and moves is drawn in bands of whole device rows, each clipped to its rows, which
// blends every pixel as the one draw does. Anywhere else they draw as QPainter does.
//
// Under a path's clip QPainter blends a draw as spans, a few for every row (each anti-aliased edge
// pixel is one), and hands a batch of more than about 96 spans to its threads whatever the rows: the
// bands are then 8 rows.
//
// An anti-aliased fill is blended as such spans too, so a fill of more than a few dozen rows wakes the
// threads, unless its brush is one opaque colour on a 32-bit image (that one it blends on the thread
// that draws); `fillPathInBands` fills the others in bands of whole device rows instead.

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <optional>

#include "libs/canvas/canvas.h"
#include "libs/canvas/path.h"

namespace zt::canvas {

// `source` (in the image's pixels) of `image` with its top-left on device pixel `at`, one to one, as
// `painter.drawImage` would lay it there under a transform that only moves by whole device pixels.
// The painter's transform is restored. `shapedClip`: the painter's clip is not made of rectangles (a
// path's), so the bands are lower.
void drawImageInBands(QPainter& painter, QPoint at, const QImage& image, const QRect& source,
                      bool shapedClip = false);
inline void drawImageInBands(QPainter& painter, QPoint at, const QImage& image, bool shapedClip = false) {
    drawImageInBands(painter, at, image, image.rect(), shapedClip);
}

// Where `drawImageOnPixels` lays `source` into `target` under the painter's `device` transform one to
// one with `drawImageInBands`: the device pixel of the source's top-left, or none where it draws
// otherwise.
std::optional<QPoint> bandedPlacement(const QTransform& device, const QRectF& target, const QRectF& source,
                                      bool shapedClip);

// `source` of `image` into `target` (logical, under the painter's transform), as
// `painter.drawImage(target, image, source)` draws it; in bands when the source's pixels land on
// device pixels one to one at a whole-pixel position, or when the draw is up to 256 rows and 256 K
// pixels under a transform that only scales and moves.
void drawImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source,
                       bool shapedClip = false);
inline void drawImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image) {
    drawImageOnPixels(painter, target, image, QRectF(image.rect()));
}
inline void drawImageOnPixels(QPainter& painter, QPointF topLeft, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    drawImageOnPixels(painter, QRectF(topLeft, QSizeF(image.size()) / ratio), image);
}

// Where an image of `pixels`, laid whole into `target` under the painter's `device` transform, lands
// one to one in size, at a whole or a fractional device pixel: the device pixel its top-left pixel
// lands on, as `QPainter::drawImage` lays it there, for an image whose outermost pixels are clear on
// every side; none anywhere else, or where a side falls within a thousandth of halfway between pixels.
// Unfiltered (no smooth pixmap transform), each device pixel of such a draw takes the source pixel
// nearest its centre, and only the pixels along its sides are covered in part: those lie on the clear
// rim, where any coverage lays nothing.
std::optional<QPoint> nearestPlacement(const QTransform& device, const QRectF& target, QSize pixels);
// `image`, whose outermost pixels are clear on every side (`clearRim(image, 1)` is 1), into `target`
// as `drawImageOnPixels(painter, target, image)` draws it, under a painter whose clip, if any, is made
// of rectangles (a path's clip covers the rim's neighbours in part): in bands one to one at
// `nearestPlacement`, where there is one and the draw is unfiltered and source-over, rather than
// sampled through the engine's transformed fill.
void drawRimmedImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image);
// The same for an image clear outside `inked` (its pixels): laid one to one, only that part of it is
// laid, as what is clear lays nothing; drawn otherwise, the whole image.
void drawRimmedImageOnPixels(QPainter& painter, const QRectF& target, const QImage& image, const QRect& inked);

// `source` of `image` into `target` as `canvas.drawImageRect` draws it, for a small image drawn turned
// (or sheared) whose anti-aliased edges would make the one draw's spans enough to wake the threads:
// on a raster canvas, in bands of whole device rows each clipped to its rows. Not exact: a few pixels
// may differ from the one draw's by a few levels (a turned edge's coverage depends a little on where
// the clip begins); every other pixel is the one draw's. `rim`: how many of the source's outer pixels
// are clear on every side (`clearRim(image)` for a whole image); where that keeps every edge pixel's
// filtered texels clear, the anti-aliased edges blend nothing, so it is drawn without them, one span a
// row, in fewer bands. `shapedClip`: the canvas's clip is a path's, whose spans count too. Without
// anti-aliasing, under a plain scale and shift (which bands itself), under perspective, or on any
// other canvas, it is the one draw.
void drawTurnedImageInBands(Canvas& canvas, const QImage& image, const QRectF& source, const QRectF& target,
                            const Paint& paint, int rim = 0, bool shapedClip = false);
// How many outer pixels of `image` are clear on every side (at most `most`; 0 for an image of another
// format than premultiplied ARGB32).
int clearRim(const QImage& image, int most = 16);

// `path` drawn with `paint` as `canvas.drawPath` draws it. An anti-aliased shape's rows hold a span for
// each pixel an edge crosses, so a shape of a few dozen rows is enough to wake the threads: on a raster
// canvas, a fill or stroke QPainter draws itself is drawn once for each band of whole device rows whose
// spans stay under the threshold, each clipped to its rows, which keeps every pixel of the one draw
// (a pixel's coverage does not depend on the rows drawn with it). A stroke's outline is made once and
// filled in the bands, as QPainter fills it, except under a transform that scales evenly (QPainter
// strokes those on the device) or for a stroke at most a device pixel wide under one that keeps
// angles (QPainter lays those with its hairline stroker): those are the one draw. Each band
// rasterises the whole shape again, so this pays for shapes of a few bands. `shapedClip`: the canvas's clip
// is a path's, whose spans count too, so the bands are lower. Anywhere else it is the one draw.
void drawPathInBands(Canvas& canvas, const Path& path, const Paint& paint, bool shapedClip = false);

// What `draw` paints inside `bounds` (local, under the canvas's transform), drawn once for each band
// of whole device rows (at most `most` each), each clipped to its rows and spanning every column the
// draw touches: for a small anti-aliased fill (a glow's gradient disc) whose one draw would be spans enough
// to wake QPainter's threads. The raster engine lays every pixel of a fill as the one fill does whatever
// whole pixels the clip keeps, so the pixels are the one draw's. On any canvas but a raster one, under
// perspective, for up to `most` rows, or over more than 256 rows or 256 K pixels in all (where the threads'
// share of the blending repays waking them), `draw` runs once. `area` lowers that 256 K: a fill dearer per
// pixel than an image's repays the threads sooner. Bands are never columns: under a path's clip, a clip
// cutting into the fill from the side keeps only the fill's coverage on pixels where both edges are
// soft.
template <class Draw>
void drawInPixelBands(Canvas& canvas, const QRectF& bounds, int most, const Draw& draw,
                      double area = 256 * 1024);

namespace detail {
// The device rows of the bands of `bounds` (at most `most` each), or none when it is drawn once.
struct PixelBands {
    QTransform undo;   // the canvas's transform undone
    QTransform local;  // and set again
    double ds = 1;
    QRect box;      // device pixels the draw may touch, a pixel's margin round it
    int first = 0;  // the first band's first row
    int last = 0;   // one past the last band's
};
bool pixelBands(Canvas& canvas, const QRectF& bounds, int most, double area, PixelBands& out);
void clipToBand(Canvas& canvas, const PixelBands& bands, int from, int count);
}  // namespace detail

template <class Draw>
void drawInPixelBands(Canvas& canvas, const QRectF& bounds, int most, const Draw& draw, double area) {
    detail::PixelBands bands;
    if (!detail::pixelBands(canvas, bounds, most, area, bands)) {
        draw();
        return;
    }
    for (int from = bands.first; from < bands.last; from += most) {
        canvas.save();
        detail::clipToBand(canvas, bands, from, std::min(most, bands.last - from));
        draw();
        canvas.restore();
    }
}

// `painter.fillPath(path, brush)`. An anti-aliased fill of up to 256 rows and 256 K pixels under a
// transform that only scales and moves, whose spans would be enough to wake the threads, is filled once
// for each band of whole device rows, each clipped to its rows: the rasteriser's coverage of a pixel does not
// depend on the clip, so every pixel is the one fill's (a gradient, stepped along each span, may round a
// level apart where a path's clip cuts the spans otherwise). An opaque colour over an image of 32-bit
// pixels is the one fill: QPainter blends it on this thread, and the path is not rasterised again for
// every band. `shapedClip`: the painter's clip is not made of rectangles (a path's), whose spans add to
// the fill's, so the bands are lower.
void fillPathInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush,
                     bool shapedClip = false);

// `painter.fillPath(path, brush)` for a painter whose clip is made of rectangles alone, or none (the
// caller knows it). A translucent colour laid over its ground on an image of 32-bit pixels, anti-aliased
// under a transform that only scales and moves, is rasterised once into a layer that replaces what it
// holds (QPainter does that on the drawing thread) and the layer is laid onto the device pixels one to
// one in bands: every pixel blends as in the one fill, without waking the threads and without
// rasterising the path again for every band. Anywhere else, `fillPathInBands`. `covered`: device pixels
// the caller paints over with an opaque colour next (the inside of the shape a shadow lies under):
// nothing of this fill would show there, so where it is laid they are neither rasterised nor laid.
void fillPathLaid(QPainter& painter, const QPainterPath& path, const QBrush& brush,
                  const QRegion& covered = {});

// A shape whose outline runs straight between its corners (a rounded rectangle's): every device column
// between its corners holds the pixels of the one beside it, and so does every row.
struct StraightSides {
    QRectF box;          // the shape's box, in the painter's coordinates
    double corner = 0;   // how far in from each side of the box its outline curves
    // The same shape in another box, made as the path filled was (its curves flattened alike).
    std::function<QPainterPath(const QRectF& box)> shape;
};

// `fillPathLaid(painter, path, brush, covered)` for `path`, the shape `sides` describes in its box: where
// the box is wide or tall enough, the layer is rasterised for the shape narrowed and lowered by whole
// device pixels between its corners (its corners stand on the same pixels' fractions, and the rasteriser
// covers a pixel by what crosses it alone), and the columns and rows cut out are laid again from the
// one beside them: the same pixels for a fraction of the rasterising.
void fillPathLaid(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QRegion& covered,
                  const StraightSides& sides);

}  // namespace zt::canvas
