#pragma once
// Pieces of the explaining dialogs (AI consent, AI choice, content filter): a wrapped paragraph, in
// the text colour or the muted one, and a row of a 20-point icon in the primary colour beside its
// text, top-aligned. Colours follow the theme of `parent`.

#include <QString>

#include "core/widgets/glyphs.h"

class QHBoxLayout;
class QWidget;

namespace zt {

class ClampedText;

// Wrapped in full (it measures its own height for a width, so a dialog sizes itself right).
ClampedText* dialogText(const QString& text, QWidget* parent, bool muted = false);
QHBoxLayout* iconRow(Glyph glyph, const QString& text, QWidget* parent);

}  // namespace zt
