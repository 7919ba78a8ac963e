#pragma once
// Rounded rectangles and ellipses filled as QPainter fills them, for painted rows that fill many of a
// frame: a bubble of a few dozen rows is anti-aliased spans enough for QPainter to hand its fill to
// its worker threads and wait for them, which costs more than the blending itself. On a raster
// device under a transform that only scales and moves, these fill the shape's outline with its curves
// flattened exactly as the raster engine flattens them, in bands of device rows that stay under the
// threads' threshold, so the pixels are those of the one draw; anywhere else they are the one draw.

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QRegion>
#include <cstdint>
#include <tuple>

#include "core/widgets/kept_pixels.h"

class QPainter;

namespace zt {

// `path` with its curves flattened into lines as the raster engine flattens them for a fill under a
// device scale of `scale`: filled, it covers the pixels the one fill of `path` covers.
QPainterPath engineFlattened(const QPainterPath& path, double scale);

// What a caller knows of the painter's clip. Under rectangles alone (or no clip) a translucent colour
// is rasterised once into a layer laid onto the device pixels (`canvas::fillPathLaid`) rather than filled
// again for every band: the same pixels at about half the cost.
enum class FillClip { unknown, rectangles };

// `painter.drawRoundedRect(box, xRadius, yRadius)` with no pen and `brush`. The painter's pen and
// brush are left as they were. `covered`: device pixels the caller fills with an opaque colour next
// (`insideRoundedRect` of what it fills), where nothing of this fill would show: under rectangles,
// they are left as they are.
void fillRoundedRect(QPainter& painter, const QRectF& box, double xRadius, double yRadius,
                     const QBrush& brush, FillClip clip = FillClip::unknown, const QRegion& covered = {});

// The device pixels wholly inside `box` rounded by `radius` under the painter's transform (one that
// only scales and moves; else none): a fill of the shape gives each of them its whole colour, so an
// opaque fill hides whatever lies under them.
QRegion insideRoundedRect(const QPainter& painter, const QRectF& box, double radius);

// `painter.drawRoundedRect(box, xRadius, yRadius)` outlined with `pen` and no brush. A pen of a device
// pixel or less is stroked by QPainter on its own path, and is its one draw. The painter's pen and
// brush are left as they were.
void strokeRoundedRect(QPainter& painter, const QRectF& box, double xRadius, double yRadius, const QPen& pen);

// `painter.drawEllipse(box)` with no pen and `brush`. The painter's pen and brush are left as they were.
// `covered`: as for `fillRoundedRect` (`insideEllipse` of what the caller fills next).
void fillEllipse(QPainter& painter, const QRectF& box, const QBrush& brush, FillClip clip = FillClip::unknown,
                 const QRegion& covered = {});

// Device pixels wholly inside the ellipse in `box` under the painter's transform (one that only scales
// and moves; else none), as `insideRoundedRect`: most of its inside, in a few rectangles.
QRegion insideEllipse(const QPainter& painter, const QRectF& box);

// A rounded frame's veil with its outline over it, for a frame drawn over something that moves under it
// (a card on an animated plate): where the fills could be banded, they are baked once per size,
// colours, device scale and place within a device pixel into a kept image that is laid onto the
// device pixels one to one at every frame, from the second frame it stands at that place. Its pixels are
// those of the fills drawn in turn, within a level of rounding (the veil and outline are blended together
// first). One per painter thread.
class KeptFrames {
public:
    explicit KeptFrames(std::int64_t budgetBytes = 8 << 20);

    // `fillRoundedRect(painter, frame, radius, radius, veil)`, then, unless `outline` is no pen,
    // `strokeRoundedRect(painter, frame less `inset` on every side, radius, radius, outline)`.
    void paint(QPainter& painter, const QRectF& frame, double radius, const QColor& veil, const QPen& outline,
               double inset);

    // Frames baked since the cache was made (a paint that found its frame kept, or met it for the first
    // time, bakes none).
    int bakes() const { return pixels_.bakes(); }

private:
    KeptPixels pixels_;
};

}  // namespace zt
