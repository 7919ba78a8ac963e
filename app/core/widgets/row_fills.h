#pragma once
// Rounded rectangles and ellipses filled as QPainter fills them, for painted rows that fill many of a
// frame: a bubble of a few dozen rows is anti-aliased spans enough for QPainter to hand its fill to
// its worker threads and wait for them, which costs more than the blending itself. On a raster
// device under a transform that only scales and moves, these fill the shape's outline with its curves
// flattened exactly as the raster engine flattens them, in bands of device rows that stay under the
// threads' threshold, so the pixels are those of the one draw; anywhere else they are the one draw.

#include <QBrush>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace zt {

// `path` with its curves flattened into lines as the raster engine flattens them for a fill under a
// device scale of `scale`: filled, it covers the pixels the one fill of `path` covers.
QPainterPath engineFlattened(const QPainterPath& path, double scale);

// `painter.drawRoundedRect(box, xRadius, yRadius)` with no pen and `brush`. The painter's pen and
// brush are left as they were.
void fillRoundedRect(QPainter& painter, const QRectF& box, double xRadius, double yRadius,
                     const QBrush& brush);

// `painter.drawEllipse(box)` with no pen and `brush`. The painter's pen and brush are left as they were.
void fillEllipse(QPainter& painter, const QRectF& box, const QBrush& brush);

}  // namespace zt
