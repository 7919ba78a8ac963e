#pragma once
// How a shape is drawn: fill or stroke, colour or shader, blend mode and filters.
//
// The colour's alpha also scales a shader's output (a white paint at 50 % draws a shader at half
// opacity). Defaults: opaque black fill, anti-aliased, source-over, no shader, no filters, nearest-pixel
// image sampling. A stroke width of 0 draws a hairline one device pixel wide.

#include <memory>
#include <optional>

#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"
#include "libs/canvas/filters.h"
#include "libs/canvas/shader.h"

namespace zt::canvas {

struct Paint {
    Color color{0xFF000000u};
    PaintStyle style = PaintStyle::Fill;
    double strokeWidth = 0;
    StrokeCap strokeCap = StrokeCap::Butt;
    StrokeJoin strokeJoin = StrokeJoin::Miter;
    double strokeMiterLimit = 4;
    bool antiAlias = true;
    BlendMode blendMode = BlendMode::SrcOver;
    FilterQuality filterQuality = FilterQuality::None;
    std::shared_ptr<const Shader> shader;
    std::optional<MaskFilter> maskFilter;
    std::optional<ColorFilter> colorFilter;
    std::optional<ImageFilter> imageFilter;

    static Paint fill(Color color = Color()) {
        Paint p;
        p.color = color;
        return p;
    }
    static Paint stroke(double width, Color color = Color()) {
        Paint p;
        p.style = PaintStyle::Stroke;
        p.strokeWidth = width;
        p.color = color;
        return p;
    }

    // Shaders compare by identity.
    bool operator==(const Paint&) const = default;
};

}  // namespace zt::canvas
