/*
 * Translates between the theme and Qt's palette in both directions. Going out, `palette()` spreads
 * the token colours, the scheme and a few control colours over the palette roles and then
 * overrides part of the disabled group. Coming in, `fromPalette()` fills the scheme and theme-wide
 * colours a palette can express and leaves the rest invalid, without tokens. A round trip loses
 * detail: Highlight goes out as the selection wash when there is one, but comes back as the
 * primary colour.
 */
#include "core/theme/toolkit_theme.h"

#include "core/theme/color_utils.h"
#include "core/theme/contrast.h"

namespace zt {

QPalette ToolkitTheme::palette() const {
    // A copy held for the whole method, because `c` refers into it.
    const ZtTokens t = tokensOrFallback();
    const ThemeColors& c = t.colors;
    QPalette p;
    // Writes all three colour groups at once, so a colour meant for disabled widgets has to be set
    // after the call for the same role.
    auto setAll = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
        p.setColor(QPalette::Disabled, role, colour);
    };
    setAll(QPalette::Window, scaffoldBackground);
    setAll(QPalette::WindowText, c.ink);
    setAll(QPalette::Base, c.surface);
    setAll(QPalette::AlternateBase, c.surfaceMuted);
    setAll(QPalette::Text, c.ink);
    setAll(QPalette::PlaceholderText, hint);
    setAll(QPalette::Button, c.surfaceMuted);
    setAll(QPalette::ButtonText, c.ink);
    setAll(QPalette::BrightText, c.onDanger);
    // Selected text and selected menu or list rows: the primary colour as a light wash, text stays ink.
    setAll(QPalette::Highlight, textSelection.selection.isValid() ? textSelection.selection : scheme.primary);
    // Tests the same condition as Highlight so that text and fill stay a pair: ink on the light
    // wash, `onPrimary` on the solid primary colour.
    setAll(QPalette::HighlightedText, textSelection.selection.isValid() ? c.ink : scheme.onPrimary);
    setAll(QPalette::Link, scheme.primary);
    setAll(QPalette::LinkVisited, scheme.primary);
    setAll(QPalette::ToolTipBase, tooltip.background);
    setAll(QPalette::ToolTipText, tooltip.text);
    // The 3-D roles only draw lines and frames here.
    setAll(QPalette::Light, c.surface);
    setAll(QPalette::Midlight, c.surfaceMuted);
    setAll(QPalette::Mid, divider);
    setAll(QPalette::Dark, divider);
    setAll(QPalette::Shadow, scheme.shadow);
    // These overrides come last; an earlier place would let `setAll` overwrite them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(scheme.primary, 0.5));
    return p;
}

ToolkitTheme ToolkitTheme::fromPalette(const QPalette& palette) {
    ToolkitTheme theme;
    const QColor window = palette.color(QPalette::Window);
    // Judged from the window colour alone: black gives dark, white gives light. The error colours
    // below depend on it.
    theme.brightness = relativeLuminance(window) < 0.18 ? Brightness::dark : Brightness::light;
    theme.scaffoldBackground = window;
    theme.canvas = window;
    ColorScheme& s = theme.scheme;
    s.primary = palette.color(QPalette::Highlight);
    s.onPrimary = palette.color(QPalette::HighlightedText);
    s.secondary = palette.color(QPalette::Highlight);
    s.onSecondary = palette.color(QPalette::HighlightedText);
    // A palette has no error role, so a fixed pair is chosen by brightness.
    s.error = QColor::fromRgba(theme.brightness == Brightness::dark ? 0xFFF2B8B5 : 0xFFB3261E);
    s.onError = QColor::fromRgba(theme.brightness == Brightness::dark ? 0xFF601410 : 0xFFFFFFFF);
    s.surface = palette.color(QPalette::Base);
    s.onSurface = palette.color(QPalette::Text);
    s.outlineVariant = palette.color(QPalette::Mid);
    s.outline = palette.color(QPalette::Mid);
    s.shadow = QColor::fromRgba(0xFF000000);
    s.scrim = QColor::fromRgba(0xFF000000);
    theme.card = s.surface;
    theme.divider = s.outlineVariant;
    theme.hint = palette.color(QPalette::PlaceholderText);
    // Read from the disabled group, where `palette()` puts this colour.
    theme.disabled = palette.color(QPalette::Disabled, QPalette::Text);
    theme.icon = s.onSurface;
    theme.tooltip.background = palette.color(QPalette::ToolTipBase);
    theme.tooltip.text = palette.color(QPalette::ToolTipText);
    return theme;
}

}  // namespace zt
