#pragma once
// Colours a widget takes from the theme, kept up with the theme. A screen that copies tokens into a
// palette, an icon or a style sheet while it builds keeps the old colours after a theme picked at run
// time (dark ink on a dark page, light cards on dark); with these the widget itself copies them again
// after each palette change that reaches it: a new application theme, a chat's theme installed above
// it, a move under another theme scope.
//
//     paintRole(title, QPalette::WindowText, &ThemeColors::ink);
//     paintRole(hint, QPalette::WindowText, &ThemeColors::ink, 0.6);
//     setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
//     setThemedStyleSheet(fab, [](const ZtTokens& t) { return fabSheet(t); });
//     followTheme(clock, [clock](const ZtTokens& t) { clock->setColor(t.colors.primary); }, "colour");
//
// Each `apply` runs at once and again after each change, with the tokens in effect for the widget. A
// later call for the same widget and slot replaces the earlier one (a role painted in another colour,
// an icon swapped); an empty slot always adds. What is applied lives as long as the widget. UI thread
// only.

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <functional>
#include <optional>

#include "core/theme/zt_tokens.h"
#include "core/widgets/followed_colour.h"
#include "core/widgets/glyphs.h"

class QAbstractButton;
class QString;
class QLabel;
class QWidget;

namespace zt {

using ThemeApply = std::function<void(const ZtTokens&)>;

void followTheme(QWidget* widget, ThemeApply apply, QByteArray slot = {});
// Forgets what was applied under `slot` (it stays as it was last applied).
void unfollowTheme(QWidget* widget, const QByteArray& slot);

// The widget's palette `role` (all colour groups) in the theme's colour. Once the widget's own code
// paints the role another colour (a state: an error, a selection), a theme change leaves it to that.
void paintRole(QWidget* widget, QPalette::ColorRole role, TokenColour colour);
void paintRole(QWidget* widget, QPalette::ColorRole role, QColor ThemeColors::*field, qreal alpha = 1.0);

// The widget's palette `role` in `taken`, a colour just read from the tokens in effect for the widget,
// kept up as that token: the first of the theme's colours that it is (texts look among the inks first,
// backgrounds among the surfaces), at its opacity. For helpers handed a colour by their callers. Pure
// white and black, and a colour the theme does not have, stay as they are: pictures and marks use them
// whatever the theme.
void followRole(QWidget* widget, QPalette::ColorRole role, const QColor& taken);

// The button's icon: `glyph` at `size` in the theme's colour. Once the button's own code sets another
// icon (a state: playing, selected), a theme change leaves it to that.
void setThemedIcon(QAbstractButton* button, Glyph glyph, TokenColour colour, int size = 24);
void setThemedIcon(QAbstractButton* button, Glyph glyph, QColor ThemeColors::*field, int size = 24);
// The button's icon: `glyph` at `size` in `taken`, a colour just read from the tokens in effect for
// the button, kept up as that token (see followRole).
void followIcon(QAbstractButton* button, Glyph glyph, const QColor& taken, int size = 24);
// The label's picture: `glyph` at `size` in the theme's colour.
void setThemedPixmap(QLabel* label, Glyph glyph, TokenColour colour, int size = 24);
void setThemedPixmap(QLabel* label, Glyph glyph, QColor ThemeColors::*field, int size = 24);

// The widget's style sheet, made by `sheet` from the tokens in effect for the widget, now and after
// each change. For sheets that carry colours; a sheet without any needs no following. Once the
// widget's own code sets another sheet (a state: selected, pressed), a theme change leaves it to that;
// a later call replaces the earlier one.
using ThemedSheet = std::function<QString(const ZtTokens&)>;
void setThemedStyleSheet(QWidget* widget, ThemedSheet sheet);

}  // namespace zt
