#pragma once
// Prism bands: the repeating rainbow gradients of holographic foil (the holo-foil bubble's foil and
// film, and the foil-edge card frame).
//
//     paint.shader = repeatingBands({0xFF72ECFF, 0xFFA894FF, 0xFF72ECFF}, QPointF(148, 60));
//
// The colours repeat without end along the direction of `end`, one whole sequence every |end|, and
// stay constant across it; the band pattern is anchored at the canvas origin, so translating the
// canvas slides it.

#include <QPointF>
#include <memory>
#include <vector>

#include "libs/canvas/color.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

// The evenly spread stops i / (n − 1) of n colours, from 0 to 1 (the kit's `evenStops` of the count;
// fewer than two colours give [0, 1]).
std::vector<double> evenStops(const std::vector<canvas::Color>& colours);

// A linear gradient from (0, 0) to `end` over the colours at even stops, tiled by repeating. Callers
// pass at least two colours.
std::shared_ptr<const canvas::Shader> repeatingBands(std::vector<canvas::Color> colours, QPointF end);

}  // namespace zt::cosmetics
