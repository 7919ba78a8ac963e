#pragma once
// The shapes of the World's glyphs (the detail sheet's report flag, the publish question's compass,
// the filter sheet's registered person and adult-content mark), in the 24 × 24 design units of
// glyphs.h.

#include <QPainterPath>

#include "core/widgets/glyphs.h"

namespace zt {

// The area to fill for one of these glyphs; empty for any other glyph.
QPainterPath worldGlyphShape(Glyph glyph);

}  // namespace zt
