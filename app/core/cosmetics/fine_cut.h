#pragma once
// Curves cut into lines within a small part of a device pixel, for fills drawn again and again. The
// raster engine halves a path's curves in the path's own units until each piece spans under a quarter
// of a device pixel, so a shape drawn in small units under a large scale (an ear, a cat, in units of
// its size) reaches it as hundreds of lines far shorter than a pixel, which its rasteriser walks one
// by one at every fill. Cut here within a 256th of a pixel of the curves, the same fill lays its pixels
// within a few levels from far fewer lines.
//
//     finecut::cut(path.qpath(), finecut::stretchOf(deviceMatrix), lines);   // `lines` reused

#include <QPainterPath>
#include <QTransform>

#include "libs/canvas/path.h"

namespace zt::cosmetics::finecut {

// The largest part of a device pixel a cut line strays from its curve: a quarter of the raster
// engine's own grid for a fill's points (a sixty-fourth).
constexpr double kTolerance = 1.0 / 256;

// At least how far `m` stretches any unit length (the root of the sum of its four squares).
double stretchOf(const QTransform& m);

// `path` with its curves cut into lines within kTolerance of a device pixel at `scale` device pixels
// per unit, into `out` (reset first; the fill rule is `path`'s).
void cut(const QPainterPath& path, double scale, canvas::Path& out);

}  // namespace zt::cosmetics::finecut
