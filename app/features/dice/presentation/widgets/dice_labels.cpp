/*
 * Scales whatever font is already in effect instead of setting fixed sizes, and reads accent
 * colours from the theme scope around a widget, falling back to the secondary colours of its
 * tokens.
 */
#include "features/dice/presentation/widgets/dice_labels.h"

#include <QLabel>

#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/theme_follow.h"

namespace zt {

QFont diceFont(QFont font, qreal factor, int weight) {
    // The font is a by-value copy, so the caller's stays as it was; 10 pt at factor 0.9 becomes 9
    // pt.
    font.setPointSizeF(font.pointSizeF() * factor);
    if (weight > 0) {
        font.setWeight(QFont::Weight(weight));
    }
    return font;
}

QLabel* diceLabel(const QString& value, QWidget* parent, qreal factor, int weight,
                  std::optional<QColor> colour) {
    auto* label = new QLabel(value, parent);
    // Shown as typed: QLabel's default would detect markup in the value and render it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(diceFont(label->font(), factor, weight));
    if (colour) {
        followRole(label, QPalette::WindowText, *colour);
    }
    return label;
}

QColor diceTertiary(const QWidget* context) {
    const auto theme = ThemeScope::of(context);
    if (theme && theme->scheme.tertiary.isValid()) {
        return theme->scheme.tertiary;
    }
    return zt(context).colors.secondary;
}

QColor diceOnTertiary(const QWidget* context) {
    const auto theme = ThemeScope::of(context);
    if (theme && theme->scheme.tertiary.isValid() && theme->scheme.onTertiary.isValid()) {
        return theme->scheme.onTertiary;
    }
    return zt(context).colors.onSecondary;
}

}  // namespace zt
