/*
 * Measures how well two colours contrast and shifts text colours until they can be read.
 * fixContrast runs each text colour through ensureContrast, which converts it to HSL once, walks
 * the lightness in small steps, and converts every candidate back to RGB to measure it. Since the
 * measurement uses the rounded 8-bit colour, the one returned is exactly the one that passed.
 */
#include "core/theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

double linear(int channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB curve. Channels up to 10 (10/255 is about 0.0392) take the straight part, 11
    // and above the power curve.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int toByte(double unit) {
    return std::clamp(int(std::lround(unit * 255.0)), 0, 255);
}

}  // namespace

double relativeLuminance(const QColor& colour) {
    const QRgb rgb = colour.rgba();
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black and sets the upper limit: 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Hsl Hsl::fromColor(const QColor& colour) {
    const QRgb rgb = colour.rgba();
    const double red = qRed(rgb) / 255.0;
    const double green = qGreen(rgb) / 255.0;
    const double blue = qBlue(rgb) / 255.0;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;

    double hue = 0;
    // Greys have no hue and keep 0; the divisions by delta below need it to be non-zero.
    if (max != 0 && delta != 0) {
        if (max == red) {
            hue = 60.0 * std::fmod((green - blue) / delta, 6.0);
        } else if (max == green) {
            hue = 60.0 * ((blue - red) / delta + 2.0);
        } else {
            hue = 60.0 * ((red - green) / delta + 4.0);
        }
    }
    // std::fmod keeps the sign of its first argument, so reds with more blue than green come out
    // negative. FF4FA3 gives 60 * (79 - 163) / 176, about -28.6, which becomes 331.4.
    if (hue < 0) {
        hue += 360.0;
    }
    const double lightness = (max + min) / 2.0;
    const double saturation =
        lightness == 1.0 ? 0.0 : std::clamp(delta / (1.0 - std::fabs(2.0 * lightness - 1.0)), 0.0, 1.0);
    // For black the division above is 0 / 0; the NaN passes through std::clamp and is turned into
    // 0 here.
    return Hsl{qAlpha(rgb) / 255.0, hue, std::isfinite(saturation) ? saturation : 0.0, lightness};
}

QColor Hsl::toColor() const {
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    const double secondary = chroma * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
    // Added to all three channels, so that the largest and smallest average out to the wanted
    // lightness.
    const double match = lightness - chroma / 2.0;
    double red = 0;
    double green = 0;
    double blue = 0;
    if (hue < 60.0) {
        red = chroma;
        green = secondary;
    } else if (hue < 120.0) {
        red = secondary;
        green = chroma;
    } else if (hue < 180.0) {
        green = chroma;
        blue = secondary;
    } else if (hue < 240.0) {
        green = secondary;
        blue = chroma;
    } else if (hue < 300.0) {
        red = secondary;
        blue = chroma;
    } else {
        red = chroma;
        blue = secondary;
    }
    return QColor::fromRgba(
        qRgba(toByte(red + match), toByte(green + match), toByte(blue + match), toByte(alpha)));
}

QColor ensureContrast(const QColor& foreground, const QColor& background) {
    if (contrastRatio(foreground, background) >= kMinTextContrast) {
        return foreground;
    }
    Hsl hsl = Hsl::fromColor(foreground);
    // Near this threshold both ends can still reach 4.5: at luminance 0.18 black gives 0.23 / 0.05
    // = 4.6 and white 1.05 / 0.23, about 4.57.
    const bool darken = relativeLuminance(background) > 0.18;
    const double step = darken ? -0.01 : 0.01;
    for (int i = 0; i < 100; ++i) {
        // Steps from the unrounded lightness, not from the last candidate, so 8-bit rounding does
        // not build up. Grey 119 starts at 0.4667, and one step down gives 0.4567, which is grey
        // 116.
        hsl.lightness = std::clamp(hsl.lightness + step, 0.0, 1.0);
        const QColor candidate = hsl.toColor();
        if (contrastRatio(candidate, background) >= kMinTextContrast) {
            return candidate;
        }
        // std::clamp returns the exact limit, so comparing doubles for equality works; further
        // steps would repeat the same colour.
        if (hsl.lightness == 0.0 || hsl.lightness == 1.0) {
            break;
        }
    }
    return QColor::fromRgba(darken ? 0xFF000000 : 0xFFFFFFFF);
}

ThemeSpec fixContrast(const ThemeSpec& spec) {
    const ThemeColors& c = spec.colors;
    // Each background receives the colour already adjusted for the ones before it, so the order of
    // the list can affect the result.
    auto chain = [](QColor colour, std::initializer_list<QColor> backgrounds) {
        for (const QColor& background : backgrounds) {
            colour = ensureContrast(colour, background);
        }
        return colour;
    };
    ThemeColors::TextColors fixed;
    fixed.ink = chain(c.ink, {c.bg, c.surface, c.surfaceMuted});
    fixed.inkMuted = chain(c.inkMuted, {c.surface, c.bg});
    fixed.bubbleInk = chain(c.bubbleInk, {c.bubbleIc, c.bubbleOoc, c.bubbleNarrator});
    fixed.onPrimary = ensureContrast(c.onPrimary, c.primary);
    fixed.onPrimaryContainer = ensureContrast(c.onPrimaryContainer, c.primaryContainer);
    fixed.onSecondary = ensureContrast(c.onSecondary, c.secondary);
    fixed.onDanger = ensureContrast(c.onDanger, c.danger);
    return spec.copyWith(c.copyWith(fixed));
}

}  // namespace zt
