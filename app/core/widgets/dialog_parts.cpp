#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/theme/theme_scope.h"

namespace zt {

QLabel* dialogText(const QString& text, QWidget* parent, bool muted) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    const auto theme = ThemeScope::of(parent);
    const QColor colour = muted && theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant
                                                                            : theme->scheme.onSurface;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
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
