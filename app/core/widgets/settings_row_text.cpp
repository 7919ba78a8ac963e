/*
 * Builds a row's second line as a QLabel that shows its text literally, markup included, and lets
 * the mouse through.
 */
#include "core/widgets/settings_row_text.h"

#include <QLabel>

namespace zt {

QLabel* settingsSubtitleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace zt
