#pragma once
// Prism bands: the repeating rainbow gradients of holographic foil (the holo-foil bubble's foil and
// film, and the foil-edge card frame).
//
//     paint.shader = repeatingBands({0xFF72ECFF, 0xFFA894FF, 0xFF72ECFF}, QPointF(148, 60));
//
// The colours repeat without end along the direction of `end`, one whole sequence every |end|, and
// stay constant across it; the band pattern is anchored at the canvas origin, so translating the
// canvas slides it.
//
// Both painters lay the same two patterns, a saturated foil under a mostly clear film, each sliding
// along x; on a raster canvas they compose them from kept coverages (`CoverageStack`, layers 0 and
// 1 the foil and the film) with the ramps and shifts below.

#include <QPointF>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {
class Canvas;
}  // namespace zt::canvas

namespace zt::cosmetics {

// The evenly spread stops i / (n − 1) of n colours, from 0 to 1 (the kit's `evenStops` of the count;
// fewer than two colours give [0, 1]).
std::vector<double> evenStops(const std::vector<canvas::Color>& colours);

// A linear gradient from (0, 0) to `end` over the colours at even stops, tiled by repeating. Callers
// pass at least two colours.
std::shared_ptr<const canvas::Shader> repeatingBands(std::vector<canvas::Color> colours, QPointF end);

// The holographic foil's colours, and the film's (mostly clear, tinted in four places).
inline constexpr std::array<canvas::Color, 11> kFoilBands = {
    0xFF72ECFFu, 0xFFA894FFu, 0xFFFF93DDu, 0xFFFFDC85u, 0xFF8CFFCBu, 0xFF72ECFFu,
    0xFFC9A2FFu, 0xFFFF8CC2u, 0xFFFFEA9Cu, 0xFF86E0FFu, 0xFF72ECFFu};
inline constexpr std::array<canvas::Color, 9> kFilmBands = {0x00FFFFFFu, 0x99FF7AD9u, 0x00FFFFFFu,
                                                            0x8C5CE1FFu, 0x00FFFFFFu, 0x99FFD86Bu,
                                                            0x00FFFFFFu, 0x999C7BFFu, 0x00FFFFFFu};
// `repeatingBands` of those colours.
std::shared_ptr<const canvas::Shader> foilBands(QPointF end);
std::shared_ptr<const canvas::Shader> filmBands(QPointF end);

// A point's place along a pattern that repeats from the origin along `end`, in periods.
double alongBands(QPointF p, QPointF end);
// x mod period within [0, period); a time that is not finite leaves the bands where they start.
double wrappedShift(double x, double period);
// The foil's and the film's sources (layers 0 and 1 of a coverage stack) with their patterns
// repeating along `foilEnd` and `filmEnd`, slid along x by `foilShift` and `filmShift`; the ramps are
// built once and read by every thread.
void setFoilSources(std::span<CoverageStack::Source> sources, QPointF foilEnd, double foilShift, QPointF filmEnd,
                    double filmShift);
// Strokes `rrect` where it is with the paint's shader slid by d (the canvas moved, the outline moved
// back), the vector form of a sliding band.
void strokeSlid(canvas::Canvas& canvas, const canvas::RRect& rrect, const canvas::Paint& paint, QPointF d);

}  // namespace zt::cosmetics
