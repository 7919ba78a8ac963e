#pragma once
// A colour of the theme named by its token, so that it can be read again in another theme: the
// pieces theme_follow.h builds on, and a colour holder for widgets that paint with a colour they are
// handed (glyphs, clamped texts, bars).

#include <QColor>
#include <functional>
#include <optional>

#include "core/theme/theme_spec.h"

class QWidget;

namespace zt {

struct ZtTokens;

// A colour taken from the tokens.
using TokenColour = std::function<QColor(const ZtTokens&)>;

// `field` of the theme's colours, at `alpha` of its own opacity.
TokenColour tokenColour(QColor ThemeColors::*field, qreal alpha = 1.0);

// The token `taken` is in `tokens` (texts look among the inks first, backgrounds among the
// surfaces), at the opacity `taken` has; none for white, black and colours it does not have.
TokenColour tokenColourOf(const ZtTokens& tokens, const QColor& taken, bool background = false);

// A colour handed to a widget that paints with it. One read from the theme in effect stays that token
// of the theme in effect at each paint (see tokenColourOf); any other stays as given.
//
//     colour_.set(this, colour);                  // in the constructor or a setter
//     painter.setPen(colour_.at(this).value_or(palette().color(QPalette::WindowText)));
class FollowedColour {
public:
    void set(const QWidget* context, std::optional<QColor> colour, bool background = false);
    std::optional<QColor> at(const QWidget* context) const;
    bool has() const { return given_.has_value(); }

private:
    std::optional<QColor> given_;
    TokenColour token_;
};

}  // namespace zt
