#pragma once
// Per-pixel colour arithmetic of the software paths: premultiplied colours as floats and the blend modes.
//
// The formulas are the usual premultiplied ones; they agree with QPainter's composition modes (up to
// rounding), so drawing a shape through QPainter or through the software paths looks the same.

#include <QPainter>
#include <QRgb>
#include <algorithm>
#include <optional>

#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"

namespace zt::canvas {

// A premultiplied colour, each channel 0..1.
struct Premul {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    static Premul fromRgb(QRgb premultiplied) {
        constexpr float k = 1.0f / 255.0f;
        return {qRed(premultiplied) * k, qGreen(premultiplied) * k, qBlue(premultiplied) * k,
                qAlpha(premultiplied) * k};
    }
    static Premul fromColor(Color c) { return fromRgb(c.premultiplied()); }
    // Rounded to the nearest byte; colour channels never exceed alpha.
    QRgb toRgb() const {
        auto byte = [](float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : int(v * 255.0f + 0.5f); };
        const int av = byte(a);
        return qRgba(std::min(av, byte(r)), std::min(av, byte(g)), std::min(av, byte(b)), av);
    }
    Premul scaled(float k) const { return {r * k, g * k, b * k, a * k}; }
    Premul operator*(const Premul& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Premul&) const = default;
};

// The QPainter composition mode with the same formula; nothing for `Modulate`.
std::optional<QPainter::CompositionMode> qtCompositionMode(BlendMode mode);

// The result of drawing `src` over `dst` with `mode`, at full coverage.
Premul blend(BlendMode mode, const Premul& src, const Premul& dst);

// `dst` blended with `src` at partial coverage: dst + (blend(src, dst) − dst) · coverage, as QPainter
// treats anti-aliased edges.
inline Premul blendCoverage(BlendMode mode, const Premul& src, const Premul& dst, float coverage) {
    const Premul full = blend(mode, src, dst);
    if (coverage >= 1.0f) {
        return full;
    }
    return {dst.r + (full.r - dst.r) * coverage, dst.g + (full.g - dst.g) * coverage,
            dst.b + (full.b - dst.b) * coverage, dst.a + (full.a - dst.a) * coverage};
}

}  // namespace zt::canvas
