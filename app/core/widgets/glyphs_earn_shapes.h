#pragma once
// The shapes of the glyphs of slots and earning credits (the slot kinds, the sheet's notes, the earn
// page's cards and rows), in the 24 × 24 design units of glyphs.h.

#include <QPainterPath>

#include "core/widgets/glyphs.h"

namespace zt {

// The area to fill for one of these glyphs; empty for any other glyph.
QPainterPath earnGlyphShape(Glyph glyph);

}  // namespace zt
