#pragma once
// Filters a paint can carry: a colour filter (applied to each source colour), a mask filter (a blur of
// the drawn shape's coverage) and an image filter (a blur of everything drawn, as for a layer).

#include <QImage>
#include <array>
#include <memory>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"

namespace zt::canvas {

class ColorFilter {
public:
    // A 4 × 5 matrix by rows (red, green, blue, alpha out), columns red, green, blue, alpha in and an
    // offset. It works on colours that are not premultiplied, channels 0..255, so offsets are in 0..255.
    static ColorFilter matrix(const std::array<float, 20>& rows);
    // The constant `color` drawn over each colour with `mode` (the colour is the source).
    static ColorFilter mode(Color color, BlendMode mode);

    Premul apply(const Premul& premultiplied) const;
    QRgb apply(QRgb premultiplied) const { return apply(Premul::fromRgb(premultiplied)).toRgb(); }
    Color apply(Color color) const;
    void applyTo(QImage& premultipliedImage) const;

    bool operator==(const ColorFilter&) const = default;

private:
    enum class Kind { Matrix, Mode };
    Kind kind_ = Kind::Matrix;
    std::array<float, 20> matrix_{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    Color color_;
    BlendMode mode_ = BlendMode::SrcOver;
};

// A Gaussian blur of a shape's coverage. Sigma is in the canvas's local units, so it scales with the
// transform.
struct MaskFilter {
    BlurStyle style = BlurStyle::Normal;
    double sigma = 0;

    static MaskFilter blur(BlurStyle style, double sigma) { return {style, sigma}; }
    bool operator==(const MaskFilter&) const = default;
};

// A Gaussian blur of a whole layer (or of one draw, as if drawn into its own layer), with sigmas per axis
// in local units and what the blur sees beyond the layer's edges.
struct ImageFilter {
    double sigmaX = 0;
    double sigmaY = 0;
    TileMode edges = TileMode::Clamp;

    static ImageFilter blur(double sigmaX, double sigmaY, TileMode edges = TileMode::Clamp) {
        return {sigmaX, sigmaY, edges};
    }
    bool operator==(const ImageFilter&) const = default;
};

}  // namespace zt::canvas
