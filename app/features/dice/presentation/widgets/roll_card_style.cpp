/*
 * Builds the fonts and colours of the roll cards and paints their text chip, falling back to a
 * second theme colour where the first is invalid.
 */
#include "features/dice/presentation/widgets/roll_card_style.h"

#include <QPainter>

#include "core/theme/zt_tokens.h"

namespace zt::rollcard {

namespace {

QFont font(int px, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

}  // namespace

QFont labelFont() {
    return font(14, QFont::DemiBold);
}

QFont resultFont() {
    return font(22, QFont::ExtraBold);
}

QFont chipFont() {
    return font(11, QFont::Medium);
}

QColor mutedInk(const ZtTokens& tokens) {
    return tokens.colors.inkMuted.isValid() ? tokens.colors.inkMuted : tokens.colors.ink;
}

// Leaves its font, pen and brush set on the painter, so a caller that needs its own afterwards
// must save and restore them.
void paintChip(QPainter& painter, const QRectF& box, const QString& text, const ZtTokens& tokens) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.line);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(chipFont());
    painter.setPen(mutedInk(tokens));
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace zt::rollcard
