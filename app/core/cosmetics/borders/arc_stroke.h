#pragma once
// A circular arc and its round-capped stroke outline written straight as Bézier curves: the curves
// `canvas::Path::arcTo` makes (quarter circles of the usual kappa, cut at the arc's ends) and the
// outline `strokeOutlineOf` makes of them, without building the arc through the path's arc code or
// the stroker. A painter that strokes many short arcs every frame spends most of their cost there;
// flattened and filled as before, the curves give the same pixels. Pure functions; any thread.

#include <QPointF>
#include <QRectF>
#include <array>

#include "libs/canvas/path.h"

namespace zt::cosmetics {

// The curves of the arc of the circle inscribed in a square `oval` from `start` over `sweep` (radians,
// clockwise on screen, as `canvas::Path::arcTo` takes them), one per quadrant it crosses.
struct ArcCurves {
    static constexpr int kMostPieces = 6;
    QPointF start;
    // Each piece's two control points and end, the first piece starting at `start`.
    std::array<QPointF, 3 * kMostPieces> points{};
    int pieces = 0;

    // The arc as a new contour of `path`: the elements `arcTo(oval, start, sweep, true)` appends.
    void appendTo(canvas::Path& path) const;
};
ArcCurves arcCurves(const QRectF& oval, double start, double sweep);

// The outline (winding) `strokeOutlineOf` gives the stroke of `arc` at `width` with round caps, as one
// contour in `out` (reset first). False, with `out` left empty, where the stroker would not offset
// each piece by one curve (a piece too short against the width, or one whose offset strays): the
// caller strokes the arc's path then.
bool roundCappedOutline(const ArcCurves& arc, double width, canvas::Path& out);

}  // namespace zt::cosmetics
