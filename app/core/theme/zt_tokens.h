#pragma once
// The design tokens every screen reads: the current theme's full palette, brand colours, corner
// radius scale and light or dark, plus the colours and shapes derived from them. The theme engine
// attaches one set to every theme it builds; `zt(widget)` finds the set in effect for a widget.
//
//     const ZtTokens tokens = zt(this);
//     painter.setBrush(tokens.colors.surface);
//     painter.drawRoundedRect(box, tokens.borderRadius(12), tokens.borderRadius(12));

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "core/theme/theme_spec.h"

class QWidget;

namespace zt {

struct ToolkitTheme;

// One drop shadow: the colour, how far it falls, and how soft it is (blur radius in pixels).
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;

    bool operator==(const BoxShadow&) const = default;
};

struct ZtTokens {
    ThemeColors colors;
    QList<QColor> brand;
    double radiusScale = 1.0;
    Brightness brightness = Brightness::light;

    bool operator==(const ZtTokens&) const = default;

    bool isDark() const { return brightness == Brightness::dark; }

    static ZtTokens fromSpec(const ThemeSpec& spec);
    // Tokens derived from a theme that carries none (its colour scheme, with fixed bubble, success
    // and warning colours).
    static ZtTokens fallback(const ToolkitTheme& theme);

    // Unread and new-item marks: the palette's own, else primary (secondary when primary is near
    // grey), with the matching content colour.
    QColor notice() const;
    QColor onNotice() const;
    QColor onWarning() const;
    // The background of dialogs, sheets, menus and snackbars.
    QColor overlay() const;
    // From the top-left to the bottom-right corner of `box` through the brand colours.
    QLinearGradient brandGradient(const QRectF& box) const;
    QList<BoxShadow> shadowSoft() const;
    // A designed corner radius scaled by the theme.
    qreal borderRadius(qreal r) const { return r * radiusScale; }

    // Theme changes are animated by the root; tokens do not blend: the other set from t = 0.5 on.
    ZtTokens lerp(const ZtTokens* other, double t) const;

    // White or 0xFF1C1B1F, whichever contrasts more with the background (ties give white).
    static QColor onColor(const QColor& background);
    // Dark: surface; light: surface blended 60 % towards navBar.
    static QColor overlayOf(const ThemeColors& colors, bool dark);
    // The spread of the channels is below 0.15.
    static bool nearGrey(const QColor& colour);
};

// The colours of a top snackbar pill.
struct FlashColors {
    QColor background;
    QColor ink;
    QColor rim;
    QColor shadow;
    QColor accent;
    QColor onAccent;
    QColor action;

    bool operator==(const FlashColors&) const = default;

    // `accent` colours the icon disc; absent: the theme's primary.
    static FlashColors of(const ZtTokens& tokens, std::optional<QColor> accent = std::nullopt);
};

// The tokens in effect for a widget: those of the nearest theme scope above it, else the
// application's theme; a theme without tokens gives its fallback tokens (built anew each call).
ZtTokens zt(const QWidget* widget);

}  // namespace zt
