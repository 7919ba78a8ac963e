/*
 * Paints one rounded rectangle from the stored fill and optional border, converting the radius
 * through the theme at each paint.
 */
#include "core/widgets/rounded_panel.h"

#include <QPainter>

#include "core/theme/zt_tokens.h"

namespace zt {

RoundedPanel::RoundedPanel(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void RoundedPanel::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void RoundedPanel::setBorder(std::optional<QColor> border) {
    border_ = border;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = zt(this).borderRadius(radius_);
    // The 1-pixel pen straddles its path, so this half-pixel inset keeps the outline inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, r, r);
}

}  // namespace zt
