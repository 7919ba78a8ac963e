/*
 * Builds the text paragraphs and icon rows of dialogs, taking colours from the parent's theme when
 * they are created.
 */
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/theme/theme_scope.h"
#include "core/widgets/clamped_text.h"

namespace zt {

ClampedText* dialogText(const QString& text, QWidget* parent, bool muted) {
    const auto theme = ThemeScope::of(parent);
    // Muted text falls back to the normal text colour when the scheme has no valid
    // onSurfaceVariant, and keeps its smaller size of 13 either way.
    const QColor colour = muted && theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant
                                                                            : theme->scheme.onSurface;
    return new ClampedText(text, 40, muted ? 13 : 14, QFont::Normal, colour, parent);
}

QHBoxLayout* iconRow(Glyph glyph, const QString& text, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const auto theme = ThemeScope::of(parent);
    row->addWidget(new GlyphIcon(glyph, 20, theme->scheme.primary, parent), 0, Qt::AlignTop);
    row->addWidget(dialogText(text, parent), 1);
    return row;
}

}  // namespace zt
