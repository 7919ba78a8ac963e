#pragma once
// Small colour operations on 32-bit ARGB colours, rounded to 8 bits per channel like the values of
// the theme files.

#include <QColor>

namespace zt {

// The colour with its alpha set to `alpha` (0..1).
QColor withAlpha(const QColor& colour, double alpha);

// Every channel, alpha included, moved linearly `t` (0..1) of the way from `a` to `b`.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// `foreground` composited over `background` (source-over), as an opaque result when the
// background is opaque.
QColor alphaBlend(const QColor& foreground, const QColor& background);

}  // namespace zt
