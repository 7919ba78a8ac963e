#pragma once
// Menu entries whose glyph takes its colour from the menu.
//
//     menu->addAction(menuGlyphIcon(Glyph::person, 18), texts.dmViewProfile(), ...);

#include <QColor>
#include <QIcon>
#include <optional>

#include "core/widgets/glyphs.h"

namespace zt {

// The icon of a menu entry that takes its colour from the menu: the application style draws it in
// the icon colour of the theme in effect where the menu opens (the ink; the muted ink over a
// nameplate), so the menu's owner need not know that theme. Drawn anywhere else it is the glyph in
// `fallback`.
QIcon menuGlyphIcon(Glyph glyph, int size = 24, const QColor& fallback = Qt::black);
// The glyph and size of an icon made by menuGlyphIcon; none for any other icon.
struct MenuGlyph {
    Glyph glyph;
    int size;
};
std::optional<MenuGlyph> menuGlyphOf(const QIcon& icon);

}  // namespace zt
