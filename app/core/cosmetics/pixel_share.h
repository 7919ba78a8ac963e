#pragma once
// How much of a pixel lies on one side of a straight edge, for coverage worked out by hand.

namespace zt::cosmetics {

// The share of a pixel (the unit square about its centre) inside an edge that runs straight across
// it at signed distance d (device pixels, positive outside) with unit normal (a, b), a ≥ b ≥ 0: where
// the pixel's projection on the normal, a trapezoid of widths a and b, lies below −d.
inline double insideShare(double d, double a, double b) {
    const double t = -d;
    const double h2 = 0.5 * (a + b);
    if (t <= -h2) {
        return 0;
    }
    if (t >= h2) {
        return 1;
    }
    const double h1 = 0.5 * (a - b);
    if (t < -h1) {
        const double u = t + h2;
        return u * u / (2 * a * b);
    }
    if (t > h1) {
        const double u = h2 - t;
        return 1 - u * u / (2 * a * b);
    }
    return 0.5 + t / a;
}

}  // namespace zt::cosmetics
