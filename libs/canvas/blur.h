#pragma once
// Gaussian blur of raster images and coverage masks.
//
// A blur is separable: rows, then columns. Sigmas from 2 up are approximated by three successive box
// filters whose sizes follow the usual rule for a Gaussian (d = ⌊σ · 3√(2π)/4 + 0.5⌋, with the even-size
// variant), each box computed from running sums, so the cost does not grow with sigma. Smaller sigmas,
// where three boxes are too coarse, use the sampled Gaussian kernel directly (at most 13 taps).

#include <QImage>

#include "libs/canvas/canvas_types.h"

namespace zt::canvas {

// The sigma that a blur "radius" stands for: 0.57735 · r + 0.5 (0 for r ≤ 0).
double radiusToSigma(double radius);
// The inverse of radiusToSigma (0 for sigma ≤ 0.5).
double sigmaToRadius(double sigma);

// How far a blur of `sigma` reaches beyond the blurred content, in whole pixels (3σ rounded up).
int blurReach(double sigma);

// Blurs a premultiplied ARGB32 image in place. `edges` says what lies beyond the image: transparency
// (decal), the edge pixels (clamp), the image mirrored or repeated. Sigmas below 0.05 leave that axis.
void blurImage(QImage& image, double sigmaX, double sigmaY, TileMode edges);

// Blurs an 8-bit coverage mask (Format_Alpha8) in place; beyond the mask there is no coverage.
void blurMask(QImage& mask, double sigmaX, double sigmaY);

// The three box filters that stand for a Gaussian of `sigma` (for tests and benchmarks): each box covers
// `size` samples, `left` of them before the output sample.
struct BoxFilter {
    int size = 1;
    int left = 0;
};
struct BoxPasses {
    BoxFilter pass[3];
};
BoxPasses boxPassesForSigma(double sigma);

}  // namespace zt::canvas
