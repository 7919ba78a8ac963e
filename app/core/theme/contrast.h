#pragma once
// Text contrast of a palette, by the WCAG 2.0 rules: relative luminance, the contrast ratio of two
// colours, and raising a foreground to 4.5:1 against its background by changing only its HSL
// lightness. Pure functions.

#include <QColor>

#include "core/theme/theme_spec.h"

namespace zt {

// The smallest contrast that theme text colours are raised to.
inline constexpr double kMinTextContrast = 4.5;

// 0 (black) .. 1 (white); alpha is ignored.
double relativeLuminance(const QColor& colour);

// 1 .. 21, the same whichever argument comes first.
double contrastRatio(const QColor& a, const QColor& b);

// The foreground itself when it reaches 4.5:1 against the background; else the first lightness
// step of 0.01 (darker on a background brighter than luminance 0.18, lighter otherwise) that
// reaches it, keeping hue, saturation and alpha; else opaque black (darkening) or white.
QColor ensureContrast(const QColor& foreground, const QColor& background);

// The spec with its seven text colours raised against the backgrounds they are drawn on, each by a
// chain of ensureContrast calls: ink against bg, surface, surfaceMuted; inkMuted against surface,
// bg; bubbleInk against the three bubble fills; each on-colour against its colour. A later step may
// lower the contrast reached against an earlier background; the chain is not repeated.
ThemeSpec fixContrast(const ThemeSpec& spec);

// Lightness-based colour model used by the contrast fix (all components 0..1, hue in degrees).
struct Hsl {
    double alpha = 1;
    double hue = 0;
    double saturation = 0;
    double lightness = 0;

    static Hsl fromColor(const QColor& colour);
    QColor toColor() const;
};

}  // namespace zt
