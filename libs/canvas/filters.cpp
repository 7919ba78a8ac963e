/*
 * Recolours single colours or whole images, either through a 4 by 5 matrix or by blending a fixed
 * colour with each pixel. The factories set the kind and its data, and the premultiplied `apply`
 * branches on that kind.
 */
#include "libs/canvas/filters.h"

#include <algorithm>

namespace zt::canvas {

ColorFilter ColorFilter::matrix(const std::array<float, 20>& rows) {
    ColorFilter f;
    f.kind_ = Kind::Matrix;
    f.matrix_ = rows;
    return f;
}

ColorFilter ColorFilter::mode(Color color, BlendMode mode) {
    ColorFilter f;
    f.kind_ = Kind::Mode;
    f.color_ = color;
    f.mode_ = mode;
    return f;
}

Premul ColorFilter::apply(const Premul& p) const {
    if (kind_ == Kind::Mode) {
        return blend(mode_, Premul::fromColor(color_), p);
    }
    // Unpremultiply, transform in 0..255, premultiply again.
    const float a = p.a;
    // A clear pixel reads as all zeros instead of dividing by zero, so the fifth column alone
    // decides its result.
    const float inv = a > 0 ? 1.0f / a : 0.0f;
    const float in[4] = {p.r * inv * 255.0f, p.g * inv * 255.0f, p.b * inv * 255.0f, a * 255.0f};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        // The fifth entry is an offset in 0..255 units: 51 adds 0.2 to the channel.
        const float* m = &matrix_[size_t(row) * 5];
        out[row] =
            std::clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4], 0.0f, 255.0f) /
            255.0f;
    }
    // Scaled by the new alpha, not the old, which keeps each channel at or below it.
    return {out[0] * out[3], out[1] * out[3], out[2] * out[3], out[3]};
}

Color ColorFilter::apply(Color color) const {
    return Color(qUnpremultiply(apply(Premul::fromColor(color)).toRgb()));
}

void ColorFilter::applyTo(QImage& image) const {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    for (int y = 0; y < image.height(); ++y) {
        // `scanLine` detaches shared pixels, so other copies of the image keep theirs.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = apply(line[x]);
        }
    }
}

}  // namespace zt::canvas
