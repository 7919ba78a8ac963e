/*
 * Finds which theme field, or which colour made from fields, a given colour equals, and returns a
 * function that reads the same one from other tokens. FollowedColour::set does that lookup once,
 * against the theme in effect for its context. FollowedColour::at then only calls the function, so
 * a paint after a theme change gets the new colour. A colour with no match is handed back
 * unchanged.
 */
#include "core/widgets/followed_colour.h"

#include <span>

#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"

namespace zt {

// The returned function holds the member pointer, not a colour, so each call reads the tokens it
// is given. Opacity multiplies: a field that is half opaque, asked for at 0.5, comes out at 0.25.
TokenColour tokenColour(QColor ThemeColors::*field, qreal alpha) {
    return [field, alpha](const ZtTokens& tokens) {
        QColor colour = tokens.colors.*field;
        if (alpha < 1.0) {
            colour.setAlphaF(colour.alphaF() * alpha);
        }
        return colour;
    };
}

TokenColour tokenColourOf(const ZtTokens& tokens, const QColor& taken, bool background) {
    // rgb() leaves opacity out, so white and black are refused at any opacity.
    if (!taken.isValid() || taken.rgb() == qRgb(255, 255, 255) || taken.rgb() == qRgb(0, 0, 0)) {
        return {};
    }
    using F = QColor ThemeColors::*;
    static constexpr F inksFirst[] = {&ThemeColors::ink,
                                      &ThemeColors::inkMuted,
                                      &ThemeColors::primary,
                                      &ThemeColors::onPrimary,
                                      &ThemeColors::onPrimaryContainer,
                                      &ThemeColors::danger,
                                      &ThemeColors::success,
                                      &ThemeColors::warning,
                                      &ThemeColors::secondary,
                                      &ThemeColors::onSecondary,
                                      &ThemeColors::onDanger,
                                      &ThemeColors::bubbleInk,
                                      &ThemeColors::line,
                                      &ThemeColors::surface,
                                      &ThemeColors::bg,
                                      &ThemeColors::surfaceMuted,
                                      &ThemeColors::primaryContainer,
                                      &ThemeColors::navBar,
                                      &ThemeColors::bubbleIc,
                                      &ThemeColors::bubbleOoc,
                                      &ThemeColors::bubbleNarrator};
    static constexpr F surfacesFirst[] = {
        &ThemeColors::surface,          &ThemeColors::bg,        &ThemeColors::surfaceMuted,
        &ThemeColors::primaryContainer, &ThemeColors::navBar,    &ThemeColors::line,
        &ThemeColors::bubbleIc,         &ThemeColors::bubbleOoc, &ThemeColors::bubbleNarrator,
        &ThemeColors::primary,          &ThemeColors::secondary, &ThemeColors::danger,
        &ThemeColors::success,          &ThemeColors::warning,   &ThemeColors::ink,
        &ThemeColors::inkMuted,         &ThemeColors::onPrimary, &ThemeColors::onPrimaryContainer,
        &ThemeColors::onSecondary,      &ThemeColors::onDanger,  &ThemeColors::bubbleInk};
    // The first match wins, so where two fields share a colour the order of the list decides: a
    // text colour equal to both onPrimary and surface is taken for onPrimary.
    for (const F field : background ? std::span<const F>(surfacesFirst) : std::span<const F>(inksFirst)) {
        const QColor own = tokens.colors.*field;
        if (own.isValid() && own.rgb() == taken.rgb()) {
            // The match ignores opacity, so it is carried over as a ratio: 0.25 taken from a field
            // at 0.5 gives 0.5. A fully transparent field would divide by zero and counts as 1.
            const qreal alpha = own.alphaF() > 0 ? taken.alphaF() / own.alphaF() : 1.0;
            return tokenColour(field, alpha);
        }
    }
    // The colours made from the fields (and the colour scheme's fields made so): a widget handed one
    // of them keeps it as the theme changes, as it keeps a field.
    using Made = QColor (*)(const ZtTokens&);
    static constexpr Made made[] = {
        [](const ZtTokens& t) { return t.overlay(); },
        [](const ZtTokens& t) { return t.notice(); },
        [](const ZtTokens& t) { return t.onNotice(); },
        [](const ZtTokens& t) { return t.onWarning(); },
        // The scheme's error container: the danger colour faintly over the surface.
        [](const ZtTokens& t) { return alphaBlend(withAlpha(t.colors.danger, 0.16), t.colors.surface); },
    };
    for (const Made colourOf : made) {
        const QColor own = colourOf(tokens);
        if (own.isValid() && own.rgb() == taken.rgb()) {
            const qreal alpha = own.alphaF() > 0 ? taken.alphaF() / own.alphaF() : 1.0;
            // Captures the function pointer rather than the colour found, so the colour is made
            // afresh from the tokens of each call.
            return [colourOf, alpha](const ZtTokens& t) {
                QColor colour = colourOf(t);
                if (alpha < 1.0) {
                    colour.setAlphaF(colour.alphaF() * alpha);
                }
                return colour;
            };
        }
    }
    return {};
}

void FollowedColour::set(const QWidget* context, std::optional<QColor> colour, bool background) {
    // Kept even when a token is found, as has() answers from it.
    given_ = colour;
    // Without a colour the empty function drops the token of an earlier call.
    token_ = colour ? tokenColourOf(zt(context), *colour, background) : TokenColour();
}

std::optional<QColor> FollowedColour::at(const QWidget* context) const {
    if (token_) {
        return token_(zt(context));
    }
    return given_;
}

}  // namespace zt
