/*
 * Works out what one premultiplied source pixel gives over one destination pixel, and names the
 * QPainter mode to use for the same formula. blend() picks the formula by mode: the coverage-style
 * modes are written out in place, while modes that mix colours channel by channel pass a function
 * to separable(), which runs it on red, green and blue and sets alpha itself. Nothing is stored
 * between calls. Inputs are expected as valid premultiplied colours, with no channel above its
 * alpha, since the channel functions compare colours against alpha to choose their branch.
 */
#include "libs/canvas/blend.h"

#include <algorithm>
#include <cmath>

namespace zt::canvas {

namespace {

// Separable blend modes: each colour channel from (s, sa, d, da); alpha is always sa + da − sa·da.
template <typename F>
Premul separable(const Premul& s, const Premul& d, F channel) {
    return {channel(s.r, s.a, d.r, d.a), channel(s.g, s.a, d.g, d.a), channel(s.b, s.a, d.b, d.a),
            s.a + d.a - s.a * d.a};
}

// The base term holds the parts where only one layer covers; the rest is the overlap. Both
// branches give sa * d in the overlap at 2 * s == sa, so there is no jump. With opaque layers and
// d = 0.5, s = 0.25 gives 2 * 0.25 * 0.5 = 0.25, and s = 0.75 gives 1 - 2 * 0.5 * 0.25 = 0.75.
float hardLight(float s, float sa, float d, float da) {
    const float base = s * (1 - da) + d * (1 - sa);
    if (2 * s <= sa) {
        return base + 2 * s * d;
    }
    return base + sa * da - 2 * (da - d) * (sa - s);
}

float colorDodge(float s, float sa, float d, float da) {
    // Tested before the source, so an opaque black destination stays black even under a
    // full-strength source.
    if (d <= 0) {
        return s * (1 - da);
    }
    // Keeps the divisor sa - s below above zero. A clear source (s = sa = 0) also lands here and
    // leaves d unchanged.
    if (s >= sa) {
        return sa * da + s * (1 - da) + d * (1 - sa);
    }
    // Opaque s = 0.5, d = 0.25 gives 0.25 / 0.5 = 0.5; s = 0.75, d = 0.5 would give 2 and is
    // capped at da = 1.
    const float v = std::min(da, d * sa / (sa - s));
    return v * sa + s * (1 - da) + d * (1 - sa);
}

float colorBurn(float s, float sa, float d, float da) {
    // Comes before the s test, so a full-strength destination stays full even under black. A clear
    // destination (d = da = 0) also lands here and yields s.
    if (d >= da) {
        return sa * da + s * (1 - da) + d * (1 - sa);
    }
    // Guards the division by s; the terms holding s would be zero anyway.
    if (s <= 0) {
        return d * (1 - sa);
    }
    // Opaque s = 0.5, d = 0.75 gives 1 - 0.25 / 0.5 = 0.5; s = 0.25, d = 0.5 would give -1 and is
    // held at 0.
    const float v = std::max(0.0f, da - (da - d) * sa / s);
    return v * sa + s * (1 - da) + d * (1 - sa);
}

// m is the destination colour with its alpha divided out, taken as 0 when the destination is clear
// to avoid dividing by zero. Opaque s = 0.5 leaves d as it was.
float softLight(float s, float sa, float d, float da) {
    // The W3C compositing formula in premultiplied form.
    const float m = da > 0 ? d / da : 0;
    const float base = s * (1 - da) + d * (1 - sa);
    if (2 * s <= sa) {
        return base + d * (sa + (2 * s - sa) * (1 - m));
    }
    // The polynomial and the square root meet at m = 0.25, where both give 0.5.
    const float g = 4 * d <= da ? ((16 * m - 12) * m + 4) * m : std::sqrt(m);
    return base + d * sa + da * (2 * s - sa) * (g - m);
}

}  // namespace

std::optional<QPainter::CompositionMode> qtCompositionMode(BlendMode mode) {
    switch (mode) {
        case BlendMode::Clear:
            return QPainter::CompositionMode_Clear;
        case BlendMode::Src:
            return QPainter::CompositionMode_Source;
        case BlendMode::Dst:
            return QPainter::CompositionMode_Destination;
        case BlendMode::SrcOver:
            return QPainter::CompositionMode_SourceOver;
        case BlendMode::DstOver:
            return QPainter::CompositionMode_DestinationOver;
        case BlendMode::SrcIn:
            return QPainter::CompositionMode_SourceIn;
        case BlendMode::DstIn:
            return QPainter::CompositionMode_DestinationIn;
        case BlendMode::SrcOut:
            return QPainter::CompositionMode_SourceOut;
        case BlendMode::DstOut:
            return QPainter::CompositionMode_DestinationOut;
        case BlendMode::SrcATop:
            return QPainter::CompositionMode_SourceAtop;
        case BlendMode::DstATop:
            return QPainter::CompositionMode_DestinationAtop;
        case BlendMode::Xor:
            return QPainter::CompositionMode_Xor;
        case BlendMode::Plus:
            return QPainter::CompositionMode_Plus;
        // Modulate multiplies alpha too, unlike Multiply, so it must not be mapped to
        // CompositionMode_Multiply. Callers have to test the result before using it.
        case BlendMode::Modulate:
            return std::nullopt;
        case BlendMode::Screen:
            return QPainter::CompositionMode_Screen;
        case BlendMode::Overlay:
            return QPainter::CompositionMode_Overlay;
        case BlendMode::Darken:
            return QPainter::CompositionMode_Darken;
        case BlendMode::Lighten:
            return QPainter::CompositionMode_Lighten;
        case BlendMode::ColorDodge:
            return QPainter::CompositionMode_ColorDodge;
        case BlendMode::ColorBurn:
            return QPainter::CompositionMode_ColorBurn;
        case BlendMode::HardLight:
            return QPainter::CompositionMode_HardLight;
        case BlendMode::SoftLight:
            return QPainter::CompositionMode_SoftLight;
        case BlendMode::Difference:
            return QPainter::CompositionMode_Difference;
        case BlendMode::Exclusion:
            return QPainter::CompositionMode_Exclusion;
        case BlendMode::Multiply:
            return QPainter::CompositionMode_Multiply;
    }
    return std::nullopt;
}

Premul blend(BlendMode mode, const Premul& s, const Premul& d) {
    switch (mode) {
        case BlendMode::Clear:
            return {};
        case BlendMode::Src:
            return s;
        case BlendMode::Dst:
            return d;
        case BlendMode::SrcOver:
            return {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a),
                    s.a + d.a * (1 - s.a)};
        case BlendMode::DstOver:
            return {d.r + s.r * (1 - d.a), d.g + s.g * (1 - d.a), d.b + s.b * (1 - d.a),
                    d.a + s.a * (1 - d.a)};
        case BlendMode::SrcIn:
            return s.scaled(d.a);
        case BlendMode::DstIn:
            return d.scaled(s.a);
        case BlendMode::SrcOut:
            return s.scaled(1 - d.a);
        case BlendMode::DstOut:
            return d.scaled(1 - s.a);
        case BlendMode::SrcATop:
            // Alpha is just d.a because s.a * d.a + d.a * (1 - s.a) reduces to it.
            return {s.r * d.a + d.r * (1 - s.a), s.g * d.a + d.g * (1 - s.a), s.b * d.a + d.b * (1 - s.a),
                    d.a};
        case BlendMode::DstATop:
            return {d.r * s.a + s.r * (1 - d.a), d.g * s.a + s.g * (1 - d.a), d.b * s.a + s.b * (1 - d.a),
                    s.a};
        case BlendMode::Xor:
            return {s.r * (1 - d.a) + d.r * (1 - s.a), s.g * (1 - d.a) + d.g * (1 - s.a),
                    s.b * (1 - d.a) + d.b * (1 - s.a), s.a * (1 - d.a) + d.a * (1 - s.a)};
        case BlendMode::Plus:
            // Sums can pass 1, for example 0.75 + 0.5, so each channel is capped, alpha included.
            return {std::min(1.0f, s.r + d.r), std::min(1.0f, s.g + d.g), std::min(1.0f, s.b + d.b),
                    std::min(1.0f, s.a + d.a)};
        case BlendMode::Modulate:
            return s * d;
        case BlendMode::Screen:
            return {s.r + d.r - s.r * d.r, s.g + d.g - s.g * d.g, s.b + d.b - s.b * d.b,
                    s.a + d.a - s.a * d.a};
        case BlendMode::Overlay:
            // Overlay is hard light with the layers swapped: the destination now picks the branch.
            return separable(
                s, d, [](float sc, float sa, float dc, float da) { return hardLight(dc, da, sc, sa); });
        case BlendMode::Darken:
            return separable(s, d, [](float sc, float sa, float dc, float da) {
                // Subtracting the larger cross product leaves the smaller colour in the overlap:
                // opaque 0.25 and 0.75 give 1 - 0.75 = 0.25.
                return sc + dc - std::max(sc * da, dc * sa);
            });
        case BlendMode::Lighten:
            return separable(s, d, [](float sc, float sa, float dc, float da) {
                return sc + dc - std::min(sc * da, dc * sa);
            });
        case BlendMode::ColorDodge:
            return separable(s, d, colorDodge);
        case BlendMode::ColorBurn:
            return separable(s, d, colorBurn);
        case BlendMode::HardLight:
            return separable(s, d, hardLight);
        case BlendMode::SoftLight:
            return separable(s, d, softLight);
        case BlendMode::Difference:
            return separable(s, d, [](float sc, float sa, float dc, float da) {
                return sc + dc - 2 * std::min(sc * da, dc * sa);
            });
        case BlendMode::Exclusion:
            // The alphas cancel out of the full formula, so they are left unnamed.
            return separable(s, d, [](float sc, float, float dc, float) { return sc + dc - 2 * sc * dc; });
        case BlendMode::Multiply:
            return separable(s, d, [](float sc, float sa, float dc, float da) {
                return sc * (1 - da) + dc * (1 - sa) + sc * dc;
            });
    }
    // A mode value without a case leaves the destination as it is.
    return d;
}

}  // namespace zt::canvas
