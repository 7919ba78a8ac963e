/*
 * Works on the 8-bit RGBA form of its inputs, computes in doubles, and sends each computed channel
 * through one rounding and clamping helper before packing the result.
 */
#include "core/theme/color_utils.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
int byte(double value) {
    return std::clamp(int(std::lround(value)), 0, 255);
}
}  // namespace

QColor withAlpha(const QColor& colour, double alpha) {
    const QRgb rgb = colour.rgba();
    // Replaces the old alpha instead of scaling it: 0.5 gives 127.5, which rounds to 128.
    return QColor::fromRgba(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), byte(alpha * 255.0)));
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    auto mix = [t](int from, int to) { return byte(from + (to - from) * t); };
    return QColor::fromRgba(qRgba(mix(qRed(x), qRed(y)), mix(qGreen(x), qGreen(y)), mix(qBlue(x), qBlue(y)),
                                  mix(qAlpha(x), qAlpha(y))));
}

QColor alphaBlend(const QColor& foreground, const QColor& background) {
    const QRgb f = foreground.rgba();
    const QRgb b = background.rgba();
    const double fa = qAlpha(f) / 255.0;
    if (fa >= 1.0) {
        return foreground;
    }
    const double ba = qAlpha(b) / 255.0;
    const double outA = fa + ba * (1.0 - fa);
    // Both colours are fully transparent here, and the division below would be by zero.
    if (outA <= 0.0) {
        return QColor::fromRgba(0);
    }
    // Weights each colour by its share of the result, then divides by the result's alpha because
    // the channels are not premultiplied. White at alpha 128 over opaque black gives outA 1 and
    // channels of 128.
    auto channel = [&](int fc, int bc) { return byte((fc * fa + bc * ba * (1.0 - fa)) / outA); };
    return QColor::fromRgba(qRgba(channel(qRed(f), qRed(b)), channel(qGreen(f), qGreen(b)),
                                  channel(qBlue(f), qBlue(b)), byte(outA * 255.0)));
}

}  // namespace zt
