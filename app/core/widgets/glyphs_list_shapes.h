#pragma once
// The shapes of the chat list's glyphs (rows, the hold menu, the mute sheet), in the 24 × 24 design
// units of glyphs.h; kept apart so the glyph table stays readable.

#include <QPainterPath>

#include "core/widgets/glyphs.h"

namespace zt {

// The area to fill for one of the chat list's glyphs; empty for any other glyph.
QPainterPath listGlyphShape(Glyph glyph);

}  // namespace zt
