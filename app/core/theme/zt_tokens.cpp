/*
 * Builds a token set from a theme spec or from a plain toolkit theme, and works out further
 * colours and shapes from the stored palette. Derived values are computed on each call and not
 * kept, so a changed palette field shows up in the next call. The flash colours build on the
 * tokens: the overlay comes first, because ink and action are then adjusted against it.
 */
#include "core/theme/zt_tokens.h"

#include <algorithm>

#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"
#include "core/theme/toolkit_theme.h"

namespace zt {

namespace {

const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kNearBlack = QColor::fromRgba(0xFF1C1B1F);

// A scheme role that was left out arrives as an invalid QColor, which is what makes the substitute
// apply.
QColor colourOr(const QColor& colour, const QColor& otherwise) {
    return colour.isValid() ? colour : otherwise;
}

}  // namespace

ZtTokens ZtTokens::fromSpec(const ThemeSpec& spec) {
    return ZtTokens{spec.colors, spec.brand, spec.radiusScale, spec.brightness};
}

// Leaves notice and onNotice unset, so the accessors below derive them from primary or secondary.
ZtTokens ZtTokens::fallback(const ToolkitTheme& theme) {
    const ColorScheme& s = theme.scheme;
    const bool dark = theme.brightness == Brightness::dark;
    const QColor highest = colourOr(s.surfaceContainerHighest, s.surface);
    ThemeColors c;
    c.bg = theme.scaffoldBackground;
    c.surface = s.surface;
    c.surfaceMuted = highest;
    c.primary = s.primary;
    c.onPrimary = s.onPrimary;
    c.primaryContainer = colourOr(s.primaryContainer, s.primary);
    c.onPrimaryContainer = colourOr(s.onPrimaryContainer, s.onPrimary);
    c.secondary = s.secondary;
    c.onSecondary = s.onSecondary;
    c.ink = s.onSurface;
    c.inkMuted = colourOr(s.onSurfaceVariant, s.onSurface);
    c.line = s.outlineVariant;
    c.danger = s.error;
    c.onDanger = s.onError;
    c.success = QColor::fromRgba(dark ? 0xFF66BB6A : 0xFF2E7D32);
    c.warning = QColor::fromRgba(dark ? 0xFFFFB74D : 0xFFB26A00);
    c.bubbleIc = QColor::fromRgba(dark ? 0xFF1E3A5F : 0xFFBBDEFB);
    c.bubbleOoc = highest;
    c.bubbleNarrator = QColor::fromRgba(dark ? 0xFF4A3C00 : 0xFFFFECB3);
    c.bubbleInk = s.onSurface;
    c.navBar = colourOr(s.surfaceContainer, s.surface);
    return ZtTokens{c, {s.primary, s.secondary}, 1.0, theme.brightness};
}

bool ZtTokens::nearGrey(const QColor& colour) {
    const QRgb rgb = colour.rgba();
    // Alpha plays no part. A spread of 38 gives 38 / 255 = 0.149, near grey; 39 gives 0.153, which
    // is not.
    const int spread =
        std::max({qRed(rgb), qGreen(rgb), qBlue(rgb)}) - std::min({qRed(rgb), qGreen(rgb), qBlue(rgb)});
    return spread / 255.0 < 0.15;
}

QColor ZtTokens::notice() const {
    if (colors.notice) {
        return *colors.notice;
    }
    return nearGrey(colors.primary) ? colors.secondary : colors.primary;
}

QColor ZtTokens::onNotice() const {
    if (colors.onNotice) {
        return *colors.onNotice;
    }
    // Repeats the test on primary that notice() makes, so that both pick from the same pair. A
    // palette that sets only its notice colour still gets the content colour of primary or
    // secondary here.
    return nearGrey(colors.primary) ? colors.onSecondary : colors.onPrimary;
}

QColor ZtTokens::onWarning() const {
    return onColor(colors.warning);
}

QColor ZtTokens::overlay() const {
    return overlayOf(colors, isDark());
}

QLinearGradient ZtTokens::brandGradient(const QRectF& box) const {
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    const qsizetype count = brand.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A single colour would divide by zero, so it goes at 0. Three colours land on 0, 0.5 and
        // 1. With no colours, no stop is set and Qt falls back to its own black to white.
        gradient.setColorAt(count == 1 ? 0.0 : double(i) / double(count - 1), brand[i]);
    }
    return gradient;
}

QList<BoxShadow> ZtTokens::shadowSoft() const {
    return {BoxShadow{withAlpha(QColor::fromRgba(0xFF000000), isDark() ? 0.35 : 0.08), QPointF(0, 4), 16, 0}};
}

ZtTokens ZtTokens::lerp(const ZtTokens* other, double t) const {
    if (other == nullptr || t < 0.5) {
        return *this;
    }
    return *other;
}

QColor ZtTokens::onColor(const QColor& background) {
    return contrastRatio(kWhite, background) >= contrastRatio(kNearBlack, background) ? kWhite : kNearBlack;
}

QColor ZtTokens::overlayOf(const ThemeColors& c, bool dark) {
    return dark ? c.surface : lerpColor(c.surface, c.navBar, 0.6);
}

FlashColors FlashColors::of(const ZtTokens& tokens, std::optional<QColor> accent) {
    FlashColors colours;
    colours.background = tokens.overlay();
    colours.ink = ensureContrast(tokens.colors.ink, colours.background);
    colours.rim = withAlpha(tokens.colors.primary, tokens.isDark() ? 0.5 : 0.28);
    colours.shadow = withAlpha(QColor::fromRgba(0xFF000000), tokens.isDark() ? 0.5 : 0.16);
    colours.accent = accent.value_or(tokens.colors.primary);
    // Computed from the accent actually used, so a caller's own accent also gets a readable
    // content colour; the palette's onPrimary is not consulted.
    colours.onAccent = ZtTokens::onColor(colours.accent);
    colours.action = ensureContrast(tokens.colors.primary, colours.background);
    return colours;
}

}  // namespace zt
