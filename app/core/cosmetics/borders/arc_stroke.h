#pragma once
// A circular arc and its round-capped stroke outline written straight as Bézier curves: the curves
// `canvas::Path::arcTo` makes (quarter circles of the usual kappa, cut at the arc's ends) and the
// outline `strokeOutlineOf` makes of them, without building the arc through the path's arc code or
// the stroker. A painter that strokes many short arcs every frame spends most of their cost there;
// flattened and filled as before, the curves give the same pixels. Pure functions; any thread.

#include <QPointF>
#include <QRectF>
#include <array>
#include <span>

#include "libs/canvas/path.h"

namespace zt::cosmetics {

// A contour of cubic curves: its start, then each curve's two control points and end.
struct CurveContour {
    static constexpr int kMostCurves = 16;
    QPointF start;
    std::array<QPointF, 3 * kMostCurves> points{};
    int curves = 0;

    std::span<const QPointF> curvePoints() const { return {points.data(), size_t(3 * curves)}; }
    // The contour as a new subpath of `path` (nothing without curves).
    void appendTo(canvas::Path& path) const;
};

// The curves of the arc of the circle inscribed in a square `oval` from `start` over `sweep` (radians,
// clockwise on screen, as `canvas::Path::arcTo` takes them), one per quadrant it crosses (at most
// five): `appendTo` appends the elements `arcTo(oval, start, sweep, true)` appends, or none for an
// empty arc.
CurveContour arcCurves(const QRectF& oval, double start, double sweep);

// The outline (winding) `strokeOutlineOf` gives the stroke of `arc` at `width` with round caps, as one
// closed contour in `out`. False, with no curves in `out`, where the stroker would not offset each
// piece by one curve (a piece too short against the width, or one whose offset strays): the caller
// strokes the arc's path then.
bool roundCappedOutline(const CurveContour& arc, double width, CurveContour& out);

}  // namespace zt::cosmetics
