#pragma once
// A colour as painters write it: one 32-bit 0xAARRGGBB value, not premultiplied.

#include <QColor>
#include <QRgb>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace zt::canvas {

struct Color {
    quint32 argb = 0xFF000000u;

    constexpr Color() = default;
    // Implicit on purpose: painters write colours as hex literals (`paint.color = 0x80FF0000;`).
    constexpr Color(quint32 value) : argb(value) {}

    static constexpr Color fromARGB(int a, int r, int g, int b) {
        return Color((quint32(a & 0xFF) << 24) | (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) |
                     quint32(b & 0xFF));
    }
    // Opacity 0..1, rounded to the nearest alpha byte.
    static Color fromRGBO(int r, int g, int b, double opacity) {
        return fromARGB(alphaByte(opacity), r, g, b);
    }
    static Color fromQColor(const QColor& c) { return Color(quint32(c.rgba())); }

    constexpr int alpha() const { return int(argb >> 24); }
    constexpr int red() const { return int((argb >> 16) & 0xFF); }
    constexpr int green() const { return int((argb >> 8) & 0xFF); }
    constexpr int blue() const { return int(argb & 0xFF); }
    double opacity() const { return alpha() / 255.0; }
    constexpr bool isOpaque() const { return alpha() == 0xFF; }

    constexpr Color withAlpha(int a) const { return Color((argb & 0x00FFFFFFu) | (quint32(a & 0xFF) << 24)); }
    // Opacity 0..1 (clamped), rounded to the nearest alpha byte.
    Color withOpacity(double opacity) const { return withAlpha(alphaByte(opacity)); }
    // The colour made fully opaque.
    constexpr Color opaque() const { return withAlpha(0xFF); }

    // Premultiplied ARGB, as the raster images hold it.
    QRgb premultiplied() const { return qPremultiply(QRgb(argb)); }
    QColor toQColor() const { return QColor::fromRgba(QRgb(argb)); }

    // Every channel (alpha included) blended linearly by t (not clamped beyond 0..1 but the bytes are),
    // rounded to the nearest byte.
    static Color lerp(Color a, Color b, double t) {
        auto mix = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
        return fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()), mix(a.green(), b.green()),
                        mix(a.blue(), b.blue()));
    }

    static int alphaByte(double opacity) {
        if (!(opacity > 0)) {
            return 0;
        }
        return std::min(255, int(opacity * 255.0 + 0.5));
    }

    constexpr bool operator==(const Color&) const = default;
};

}  // namespace zt::canvas
